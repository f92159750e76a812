#!/usr/bin/env bash
# vexa_script as a script interpreter: where the script comes from (a file,
# standard input, -e, a terminal), the words it sees, and its exit codes and
# messages in every mode.
set -u
build=$(cd "$1" && pwd)
exe="$build/vexa_script"
work=$(mktemp -d)
trap 'chmod -R u+rwx "$work"; rm -rf "$work"' EXIT
cd "$work" || exit 1
passed=0 failures=0

# name, expected exit code, expected standard output, expected standard error,
# the command line (run by bash in the work folder, standard input /dev/null
# unless it says otherwise). Carriage returns are left out of the output.
check() {
  local name=$1 want_code=$2 want_out=$3 want_err=$4 command=$5 out err code
  out=$(bash -c "$command" </dev/null 2>"$work/err" | tr -d '\r'; exit "${PIPESTATUS[0]}")
  code=$?
  err=$(tr -d '\r' <"$work/err")
  if [ "$code" != "$want_code" ] || [ "$out" != "$want_out" ] || [ "$err" != "$want_err" ]; then
    echo "FAIL $name: exit $code (want $want_code)"
    echo "--- out";  printf '%s\n' "$out"
    echo "--- want"; printf '%s\n' "$want_out"
    echo "--- err";  printf '%s\n' "$err"
    echo "--- want"; printf '%s\n' "$want_err"
    failures=$((failures + 1))
  else
    passed=$((passed + 1))
  fi
}

printf 'puts hi\n' >hi.vx
printf 'puts "$argv0 $argc $argv(0) $argv(1) $argv(2)"\n' >args.vx
printf 'puts a\0b\nputs after\n' >nul.vx
printf 'puts one\nputs two\0\n' >nul2.vx
printf 'error boom\n' >error.vx
printf 'set a 5\nset nosuch\n' >missing_var.vx
: >empty.vx
printf '#!/usr/bin/env vexa_script\nputs "shebang $argv(1)"\nexit 6\n' >shebang.vx
chmod +x shebang.vx
printf 'puts [' >unbalanced.vx
mkdir folder
printf 'puts secret\n' >locked.vx
chmod 000 locked.vx

V=$exe
# ---- where the script comes from, and the words it sees
check "a file" 0 "hi" "" "$V hi.vx"
check "a file under -r" 0 "hi
0 " "" "$V -r hi.vx"
check "a file's words" 0 "args.vx 3 args.vx x y" "" "$V args.vx x y"
check "standard input with no file" 0 "- 1 -" "" "echo 'puts \"\$argv0 \$argc \$argv(0)\"' | $V"
check "standard input by -" 0 "- 3 - x y" "" "$V - x y <args.vx"
check "-e and its words" 0 "-e 2 -e w" "" "$V -e 'puts \"\$argv0 \$argc \$argv(0) \$argv(1)\"' w"
check "-e under -r" 0 "0 7" "" "$V -r -e 'set a 7'"
check "-- ends the options" 0 "hi" "" "$V -- hi.vx"
check "the words are checked as driftglow checks its own" 4 \
  "Syntax error: Embedded \" found. Don't end quoted paths with a \\ character" "" "$V hi.vx 'a\"b'"
check "a shebang line in an executable file" 6 "shebang z" "" "PATH=$build:\$PATH ./shebang.vx z"

# ---- exit codes
check "exit with a whole number" 3 "" "" "$V -e 'exit 3'"
check "exit modulo 256" 3 "" "" "$V -e 'exit 259'"
check "a negative exit" 255 "" "" "$V -e 'exit -1'"
check "exit without a value ignores the last result" 0 "" "" "$V -e 'set a 5; exit'"
check "exit with a value that is no whole number" 0 "" "" "$V -e 'exit 2.5'"
check "exit in a procedure" 4 "" "" "$V -e 'proc p {} {exit 4}; p; puts no'"
check "die with a value" 7 "bye" "" "$V -e 'die bye -code 7'"
check "die without a value" 0 "bye" "" "$V -e 'set a 9; die bye'"
check "exit under -r" 0 "5 3" "" "$V -r -e 'exit 3'"
check "a script ending with an error" 1 "" "vexa_script: error.vx: boom" "$V error.vx"
check "the console report stays and standard error names the file" 1 \
  "set: Variable 'nosuch' not found at level 0 in root " \
  "vexa_script: missing_var.vx: set: Variable 'nosuch' not found at level 0 in root" "$V missing_var.vx"
check "an error under -r" 0 "1 boom" "" "$V -r error.vx"
check "a failed preprocessor run" 1 "Error: 1 too many '[' brackets. Missing ']' bracket(s) near line 1" "" \
  "$V unbalanced.vx"

# ---- scripts with nothing to run, and scripts that cannot be read
check "an empty file" 0 "" "" "$V empty.vx"
check "an empty file under -r" 0 "0 " "" "$V -r empty.vx"
check "empty standard input" 0 "" "" "$V - </dev/null"
for mode in "" "-r "; do
  check "a folder ($mode)" 2 "" "vexa_script: cannot read folder: Is a directory" "$V ${mode}folder"
  check "a missing file ($mode)" 2 "" "vexa_script: cannot read nosuch.vx: No such file or directory" \
    "$V ${mode}nosuch.vx"
  if [ "$(id -u)" != 0 ]; then
    check "an unreadable file ($mode)" 2 "" "vexa_script: cannot read locked.vx: Permission denied" \
      "$V ${mode}locked.vx"
  fi
  check "closed standard input ($mode)" 2 "" "vexa_script: cannot read standard input: Bad file descriptor" \
    "$V ${mode}<&-"
done
check "a NUL byte" 1 "" "vexa_script: File 'nul.vx' holds a NUL byte on line 1" "$V nul.vx"
check "a NUL byte under -r" 0 "1 File 'nul2.vx' holds a NUL byte on line 2" "" "$V -r nul2.vx"
check "a NUL byte on standard input" 1 "" "vexa_script: File '-' holds a NUL byte on line 2" "$V <nul2.vx"

# ---- help, version and unknown options
usage_first="usage: vexa_script [-r] [FILE | - | -e TEXT] [WORD...]"
check "--help" 0 "$usage_first" "" "$V --help | head -n 1"
check "-h" 0 "$usage_first" "" "$V -h | head -n 1"
check "--version" 0 "ok" "" \
  "$V --version | grep -qxE 'vexa_script [0-9]+\.[0-9]+\.[0-9]+ \(Vexa language 1\.27\)' && echo ok"
check "an unknown option" 2 "" "vexa_script: unknown option '-x'
$usage_first" "$V -x hi.vx 2>&1 >/dev/null | head -n 2 >&2; exit \${PIPESTATUS[0]}"
check "-e without its text" 2 "" "vexa_script: -e needs the script's text" "$V -e 2>&1 | head -n 1 >&2; exit \${PIPESTATUS[0]}"

# ---- no file on a terminal: the interactive shell, whose exit number is the exit code
if command -v script >/dev/null; then
  export HOME="$work" XDG_DATA_HOME="$work/data" TERM=xterm
  screen=$({ sleep 1; printf 'puts [string toupper interactive]\r'; sleep 0.5; printf 'exit 5\r'; sleep 0.5; } |
    timeout 30 script -qfec "$exe" /dev/null)
  code=$?
  if [ $code -eq 5 ] && grep -q "^INTERACTIVE" <<<"$screen"; then passed=$((passed + 1)); else
    echo "FAIL the shell on a terminal: exit $code, $(printf '%q' "$screen")"; failures=$((failures + 1))
  fi
fi

echo "$passed passed, $failures failed"
[ $failures -eq 0 ]
