#!/usr/bin/env bash
# "cmake --install" into a temporary prefix: the programs and the plug-in together
# in P/lib/driftglow, a command for each program in P/bin, the screensaver in
# P/libexec/xscreensaver, the man pages and the manager's description file, every
# one of them in the install manifest; the installed screensaver run from elsewhere
# by the manager's protocol on a private virtual display: it draws (within 15 s: a
# loaded machine is slow to start the sanitizer build), and SIGTERM or SIGINT end it
# with exit code 0 within 2 s; then the "uninstall" target removes every file.
set -u
build=$(cd "$1" && pwd)
for tool in cmake Xvfb xwininfo; do
  command -v "$tool" >/dev/null || { echo "FAIL: $tool missing (tools/setup.sh installs it)"; exit 1; }
done
work=$(mktemp -d /tmp/driftglow_prefix.XXXXXX) || exit 1
prefix="$work/prefix"
xvfb_pid=""
cleanup() {
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
failures=0
checks=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

log=$(cmake --install "$build" --prefix "$prefix" 2>&1) || { echo "$log"; fail "cmake --install"; }

# Layout.
folder="$prefix/lib/driftglow"
for file in driftglow vexa_script vexa_win.so; do
  checks=$((checks + 1))
  [ -f "$folder/$file" ] || fail "$folder/$file missing"
done
for program in driftglow vexa_script; do
  checks=$((checks + 1))
  if [ ! -x "$prefix/bin/$program" ] || [ "$(readlink -f "$prefix/bin/$program")" != "$(readlink -f "$folder/$program")" ]; then
    fail "$prefix/bin/$program is not a command for $folder/$program"
  fi
done

checks=$((checks + 1))
link="$prefix/libexec/xscreensaver/driftglow"
if [ ! -L "$link" ] || [ "$(readlink -f "$link")" != "$(readlink -f "$folder/driftglow")" ]; then
  fail "$link is not a link to $folder/driftglow"
fi
for file in share/man/man6/driftglow.6 share/man/man1/vexa_script.1 share/xscreensaver/config/driftglow.xml; do
  checks=$((checks + 1))
  [ -f "$prefix/$file" ] || fail "$prefix/$file missing"
done
# The manifest names exactly what was installed, links included.
checks=$((checks + 1))
installed=$(cd / && find "$prefix" \( -type f -o -type l \) | sort)
listed=$(sort "$build/install_manifest.txt")
[ "$installed" = "$listed" ] || fail "install manifest differs from the files installed:
$(diff <(echo "$listed") <(echo "$installed"))"

# The installed commands work from another folder, with nothing of the build around.
cd /
checks=$((checks + 1))
echo 'puts [+ 40 2]' >"$work/answer.tcl"
out=$("$prefix/bin/vexa_script" "$work/answer.tcl" </dev/null 2>&1 | tr -d "\r")
[ "$out" = "42" ] || fail "installed vexa_script printed '$out'"

exec 3< <(exec Xvfb -displayfd 1 -screen 0 800x600x24 -dpi 96 -nolisten tcp 2>/dev/null)
xvfb_pid=$!
read -r -t 10 number <&3 || { echo "FAIL: Xvfb did not start"; exit 1; }
export DISPLAY=":$number"
unset XSCREENSAVER_WINDOW
root=$(xwininfo -root | awk '/Window id:/ {print $4}')

# One run by the manager's protocol: it draws within 15 s, keeps running, and the
# signal ends it with exit code 0 within 2 s, leaving the screen black.
manager_run() {  # name, signal, environment words..., --, driftglow words...
  local name=$1 signal=$2
  shift 2
  local env_words=()
  while [ "$1" != "--" ]; do env_words+=("$1"); shift; done
  shift
  checks=$((checks + 1))
  local app coloured=0 waited attempt
  # A second start only when the first could not make its window on a loaded
  # machine; what it then draws and how it ends is checked as for the first.
  for attempt in 1 2; do
    env "${env_words[@]}" "$prefix/bin/driftglow" "$@" </dev/null >"$work/out.txt" 2>&1 &
    app=$! waited=0
    while [ $waited -lt 150 ]; do
      coloured=$("$build/vexa_screenshot" -c)
      [ "${coloured:-0}" -ge 1000 ] && break
      kill -0 $app 2>/dev/null || break
      sleep 0.1; waited=$((waited + 1))
    done
    [ "${coloured:-0}" -ge 1000 ] && break
    if [ $attempt -eq 1 ] && grep -q "FAILED" "$work/out.txt"; then
      echo "note: $name: first start could not make its window: $(tr -d '\r' <"$work/out.txt" | head -2 | tr '\n' ' ')"
      kill $app 2>/dev/null; wait $app 2>/dev/null
      continue
    fi
    break
  done
  if [ "${coloured:-0}" -lt 1000 ]; then
    fail "$name: nothing drawn within 15 s"
  elif ! kill -0 $app 2>/dev/null; then
    fail "$name: driftglow ended on its own"
  fi
  local start code
  start=$(date +%s%N)
  kill -s "$signal" $app 2>/dev/null
  wait $app; code=$?
  local took=$(( ($(date +%s%N) - start) / 1000000 ))
  [ $code -eq 0 ] || fail "$name: exit code $code after SIG$signal"
  [ $took -le 2000 ] || fail "$name: took $took ms to end after SIG$signal"
  coloured=$("$build/vexa_screenshot" -c)
  [ "${coloured:-0}" -eq 0 ] || fail "$name: $coloured coloured pixels left on the screen"
  if [ $failures -ne 0 ]; then cat "$work/out.txt"; fi
}

manager_run "--root on the root window" TERM -- --root
manager_run "-root with XSCREENSAVER_WINDOW" INT XSCREENSAVER_WINDOW="$root" -- -root
manager_run "-window-id" TERM -- -window-id "$(printf '%d' "$root")"

kill "$xvfb_pid" 2>/dev/null
xvfb_pid=""

# "uninstall" removes every file and link the install made, and the program folder.
checks=$((checks + 1))
log=$(cmake --build "$build" --target uninstall 2>&1) || { echo "$log"; fail "the uninstall target failed"; }
left=$(find "$prefix" \( -type f -o -type l \))
[ -z "$left" ] || fail "left after uninstall: $left"
[ ! -e "$folder" ] || fail "$folder left after uninstall"

echo "$((checks - failures)) passed, $failures failed"
[ $failures -eq 0 ]
