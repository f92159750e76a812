#!/usr/bin/env bash
# The real program's shell on a pseudo-terminal, run twice: a line typed in the
# first run is kept in the private history file of the settings folder, and Up
# then Enter in the second run runs it again. Ctrl-D ends each run.
set -u
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf 'cli\n' >"$work/shell.tcl"
export XDG_DATA_HOME="$work/data" HOME="$work" TERM=xterm
history="$work/data/driftglow/history"
failures=0

fail() {
  echo "FAIL $1"
  failures=$((failures + 1))
}

# Types each key string after a pause into a shell session; prints what the
# terminal showed.
run_session() {
  { sleep 1; for keys in "$@"; do printf '%b' "$keys"; sleep 0.4; done; sleep 0.3; } |
    timeout 30 script -qfec "$build/vexa_script $work/shell.tcl" /dev/null
}

first=$(run_session 'puts [string toupper recalled]\r' '\004')
grep -q "^RECALLED" <<<"$first" || fail "the first run prints the line's result: $(printf '%q' "$first")"
if [ "$(cat "$history" 2>/dev/null)" != "puts [string toupper recalled]" ]; then
  fail "the history file holds the typed line: $(cat "$history" 2>&1)"
fi
mode=$(stat -c %a "$history" 2>/dev/null)
[ "$mode" = 600 ] || fail "the history file has mode 600, not $mode"

second=$(run_session '\033[A\r' '\004')
grep -q "^RECALLED" <<<"$second" || fail "Up and Enter run the line again: $(printf '%q' "$second")"

exit $((failures > 0))
