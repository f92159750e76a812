#!/usr/bin/env bash
# The real programs started with standard streams closed: nothing they open
# (the plug-in's trial pipe, the display's connection, a script's files) takes
# the place of a closed stream, so the screensaver animates as with one stream
# closed and a script's reads and writes of a closed stream fail as they always
# did. On a private virtual display; also a manager's window that is not there.
set -u
build=$1
source "$(dirname "$0")/../support/virtual_display.sh"
start_virtual_display || exit 1
work=$(mktemp -d)
app=""
cleanup() {
  [ -n "$app" ] && kill "$app" 2>/dev/null
  kill "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

source "$(dirname "$0")/../support/tally.sh"

# ---- the screensaver with two standard streams closed draws and runs on
check_saver() {  # name; the screensaver runs as $app
  local coloured=0
  for _ in $(seq 40); do
    coloured=$("$build/vexa_screenshot" -c)
    [ "${coloured:-0}" -ge 1000 ] && break
    kill -0 "$app" 2>/dev/null || break
    sleep 0.1
  done
  if [ "${coloured:-0}" -ge 1000 ]; then pass; else fail "$1: only ${coloured:-0} coloured pixels"; fi
  if kill -0 "$app" 2>/dev/null; then pass; else
    wait "$app"
    fail "$1: driftglow ended on its own (exit $?)"
  fi
  kill "$app" 2>/dev/null
  wait "$app" 2>/dev/null
  app=""
  for _ in $(seq 30); do  # the window goes with its connection
    [ "$("$build/vexa_screenshot" -c)" -lt 1000 ] && break
    sleep 0.1
  done
}
"$build/driftglow" /s >&- 2>&- &
app=$!
check_saver "output and error closed"
"$build/driftglow" /s <&- >&- 2>"$work/err" &
app=$!
check_saver "input and output closed"
expect_equal "input and output closed: standard error" "$(cat "$work/err")" ""

# ---- a script with one standard stream closed: the files it opens stay its own
cat >"$work/streams.tcl" <<'EOF'
set data [open $argv(1) r]
set sink [open $argv(2) w]
set in [catch {gets stdin} line]
set out [catch {puts stdout to-stdout} outm]
set err [catch {puts stderr to-stderr} errm]
close $data
close $sink
set report [open $argv(3) w]
puts $report "in $in <$line>"
puts $report "out $out $outm"
puts $report "err $err $errm"
close $report
EOF
echo "a line of the data file" >"$work/data"
script_case() {  # name, redirection (for eval), expected report
  rm -f "$work/sink" "$work/report"
  eval "\"\$build/vexa_script\" \"\$work/streams.tcl\" \"\$work/data\" \"\$work/sink\" \"\$work/report\" $2" \
    </dev/null >"$work/out" 2>"$work/err"
  expect_equal "$1: exit code" "$?" 0
  expect_equal "$1: report" "$(tr -d '\r' <"$work/report")" "$3"
  expect_equal "$1: the script's own file" "$(cat "$work/sink")" ""
}
script_case "input closed" "<&-" "in 0 <>
out 0 
err 0 "
script_case "output closed" ">&-" "in 0 <>
out 1 Bad file descriptor
err 0 "
expect_equal "output closed: standard error" "$(tr -d '\r' <"$work/err")" \
  "SafeWriteFile: Console not open: Bad file descriptor
to-stderr"
script_case "error closed" "2>&-" "in 0 <>
out 0 
err 1 Bad file descriptor"
expect_equal "error closed: standard output" "$(tr -d '\r' <"$work/out")" \
  "to-stdout
puts: Write failed (Bad file descriptor) at level 0 in root "

# ---- a manager's window that is not there: the reason, and exit code 1
manager_case() {  # name, command words...
  local name=$1
  shift
  timeout 30 "$@" </dev/null >"$work/out" 2>"$work/err"
  expect_equal "$name: exit code" "$?" 1
  expect_equal "$name: standard error" "$(cat "$work/err")" "vexa_win: no window 4242 (0x1092) on display \"$DISPLAY\""
}
manager_case "-window-id of no window" "$build/driftglow" -window-id 4242
manager_case "XSCREENSAVER_WINDOW of no window" env XSCREENSAVER_WINDOW=0x1092 "$build/driftglow" --root

echo "$passed passed, $failures failed"
[ $failures -eq 0 ]
