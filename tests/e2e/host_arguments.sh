#!/usr/bin/env bash
# The real driftglow binary: command-line checks, exit codes and messages.
set -u
build=$1
exe="$build/driftglow"
failures=0

check() {  # name, expected exit code, expected output (exact), command words...
  local name=$1 want_code=$2 want_out=$3
  shift 3
  local out code
  out=$("$exe" "$@" </dev/null 2>&1)
  code=$?
  if [ "$code" != "$want_code" ] || [ "$out" != "$want_out" ]; then
    echo "FAIL $name: exit $code (want $want_code)"
    echo "--- got";  printf '%s\n' "$out"
    echo "--- want"; printf '%s\n' "$want_out"
    failures=$((failures + 1))
  fi
}

quote_msg='Syntax error: Embedded " found. Don'"'"'t end quoted paths with a \ character'
check "quote in a word" 4 "$quote_msg" 'a"b'
check "quote before /?" 4 "$quote_msg" 'x"' '/?'
check "eleven plain words" 1 "Too many parameters: use Driftglow /? for help" 1 2 3 4 5 6 7 8 9 10 11
check "slash words are not counted" 1 "Too many parameters: use Driftglow /? for help" /a 1 2 3 4 5 6 7 8 9 10 /b 11

out=$("$exe" '/?' 'x"' </dev/null 2>&1); code=$?
if [ $code -ne 0 ] || ! grep -q "Panewander. A demonstration Vexa Tcl Graphics screensaver" <<<"$out" \
   || ! grep -q "https://driftglow.example.org/" <<<"$out" || grep -q -e "-- More" -e "-- End" <<<"$out"; then
  echo "FAIL /? shows the whole usage text unpaged and exits 0 (got $code)"; failures=$((failures + 1))
fi

out=$("$exe" /ECHO </dev/null 2>&1); code=$?
if [ $code -ne 0 ] || ! grep -q "win create -fullscreen" <<<"$out" || ! grep -q "lib vexa_win -unload" <<<"$out"; then
  echo "FAIL /ECHO prints the prepared script (got $code)"; failures=$((failures + 1))
fi

out=$("$exe" /echo </dev/null 2>&1); code=$?
if [ $code -ne 0 ] || ! grep -q "254" <<<"$out" || grep -qi "0xfe" <<<"$out"; then
  echo "FAIL /echo shows the radix literals rewritten into decimal (got $code)"; failures=$((failures + 1))
fi

# A screensaver manager's words are taken out before the other checks: they are
# neither counted nor passed on, and an unreadable window id ends the program.
check "bad window id" 1 "Bad window id 'zz': use Driftglow /? for help" -window-id zz
check "window id missing" 1 "Bad window id '': use Driftglow /? for help" /x -window-id
out=$(XSCREENSAVER_WINDOW=0x "$exe" --root </dev/null 2>&1); code=$?
if [ $code -ne 1 ] || [ "$out" != "Bad window id '0x': use Driftglow /? for help" ]; then
  echo "FAIL bad XSCREENSAVER_WINDOW: exit $code, $out"; failures=$((failures + 1))
fi
out=$("$exe" 1 2 3 4 5 6 7 8 9 10 --root -window-id 0x2a -root /echo </dev/null 2>&1); code=$?
if [ $code -ne 0 ] || ! grep -q "win create -fullscreen" <<<"$out"; then
  echo "FAIL manager words are not counted as parameters (got $code)"; failures=$((failures + 1))
fi

# The Linux words are answered before anything else is looked at: a word that
# would end the program otherwise, or the script, never comes into it.
release=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
version_text="driftglow $release
Vexa Tcl 1.27"
check "--version" 0 "$version_text" --version
check "--version before a bad window id" 0 "$version_text" -window-id zz --version
check "the first information word wins" 0 "$version_text" /s --version --help
forms=(/s /c "/p ID" /echo "/?" --root -root "-window-id ID" WORD --help -h --version)
for words in --help -h "-h --version" "a\"b --help" "/? -h" "1 2 3 4 5 6 7 8 9 10 11 --help"; do
  # shellcheck disable=SC2086 # the case's words
  out=$(env -u DISPLAY "$exe" $words </dev/null 2>&1); code=$?
  missing=""
  for form in "${forms[@]}"; do grep -qF -- "$form" <<<"$out" || missing="$missing $form"; done
  if [ $code -ne 0 ] || [ "$(head -1 <<<"$out")" != "Usage: driftglow [/s | /c | /p ID] [WORD...]" ] \
     || [ -n "$missing" ] || grep -q "Panewander" <<<"$out"; then
    echo "FAIL $words shows the Linux usage text and exits 0 (got $code; missing:$missing)"
    printf '%s\n' "$out"
    failures=$((failures + 1))
  fi
done

echo "$((20 - failures)) passed, $failures failed"
[ $failures -eq 0 ]
