#!/usr/bin/env bash
# Drawing reaches the screen before the interpreter waits: a script draws one
# filled rectangle and then sleeps, reads a line of standard input that never
# comes, or waits for a child; the rectangle must show while it waits. A script
# that draws while it computes, never waiting, shows its drawing soon as well.
set -u
build=$1
source "$(dirname "$0")/../support/virtual_display.sh"
start_virtual_display || exit 1
dir=$(mktemp -d)
trap 'kill $xvfb_pid 2>/dev/null; rm -rf "$dir"' EXIT
mkfifo "$dir/silent"

failures=0 passed=0
# name, the command that waits after the drawing
check() {
  local name=$1 wait=$2
  cat >"$dir/script.vx" <<SCRIPT
lib vexa_win
win create -fullscreen
win rect 100 100 300 300 red 1 -fill
$wait
SCRIPT
  # The reader keeps the pipe open without writing: a line read from it waits.
  sleep 60 >"$dir/silent" &
  local writer=$!
  "$build/vexa_script" -r "$dir/script.vx" <"$dir/silent" >"$dir/out" 2>&1 &
  local app=$!
  local shown=0
  for _ in $(seq 60); do
    sleep 0.25
    shown=$("$build/vexa_screenshot" -c)
    [ "${shown:-0}" -ge 80000 ] && break
  done
  local waiting=1
  kill -0 $app 2>/dev/null || waiting=0
  kill $app $writer 2>/dev/null; wait $app $writer 2>/dev/null
  if [ "${shown:-0}" -lt 80000 ] || [ $waiting -eq 0 ]; then
    echo "FAIL $name: ${shown:-0} coloured pixels, still waiting: $waiting"; cat "$dir/out"
    failures=$((failures + 1))
  else
    passed=$((passed + 1))
  fi
  # Let the window go before the next case.
  for _ in $(seq 20); do [ "$("$build/vexa_screenshot" -c)" -lt 1000 ] && break; sleep 0.25; done
}

check "sleep" "sleep 30000"
check "a line of standard input" "gets stdin"
check "a child process" "exec sleep 30"
check "drawing while computing" 'option expression off
set start [timer]
while {< [- [timer] $start] 300} {}
win rect 500 100 10 10 blue 1 -fill
while {1} {}'
echo "$passed passed, $failures failed"
[ $failures -eq 0 ]
