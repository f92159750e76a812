#!/usr/bin/env bash
# The real programs in a broken environment: a damaged plug-in, a library that is
# no plug-in, a display that never answers or is not there, output that cannot be
# written, memory that runs out, and an address-space limit. Each ends with a
# clear word on standard error, never a crash, a hang or a flood.
set -u
build=$1
work=$(mktemp -d)
listener_pid=""
cleanup() {
  [ -n "$listener_pid" ] && kill "$listener_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
sanitized=false
ldd "$build/vexa_script" | grep -q libasan && sanitized=true

source "$(dirname "$0")/../support/tally.sh"

# Runs a program with a time limit: stdout in $out, stderr in $err, exit code in
# $code, seconds taken in $took.
run() {
  local started=$SECONDS
  timeout 30 "$@" >"$work/out" 2>"$work/err" </dev/null
  code=$?
  took=$((SECONDS - started))
  out=$(tr -d '\r' <"$work/out")
  err=$(tr -d '\r' <"$work/err")
}

# ---- plug-in files: the program beside a broken vexa_win.so; nothing can be
# shown, so the run ends with exit code 1
plugin_case() {  # name, expected stdout, expected stderr
  run "$work/driftglow"
  expect_equal "$1: exit code" "$code" 1
  expect_equal "$1: console report" "$out" "$2"
  expect_equal "$1: standard error" "$err" "$3"
}
cp "$build/driftglow" "$work/"
folder=$(cd "$work" && pwd -P)
head -c 65536 "$build/vexa_win.so" >"$work/vexa_win.so"
plugin_case "truncated plug-in" "lib: Library vexa_win.so is damaged at level 0 in root " \
  "lib: cannot load $folder/vexa_win.so: a loadable segment lies outside the file (is it truncated?)"
system_library=$(ldd "$build/driftglow" | awk '/libm\.so/ {print $3}')
cp "$system_library" "$work/vexa_win.so"
plugin_case "system library as plug-in" "lib: Failed to link to library vexa_win.so at level 0 in root " \
  "lib: cannot load $folder/vexa_win.so: not a plug-in: it does not export _get_export_count"
rm -f "$work/vexa_win.so"
mkdir "$work/vexa_win.so"
plugin_case "folder as plug-in" "lib: Failed to link to library vexa_win.so at level 0 in root " \
  "lib: cannot load $folder/vexa_win.so: cannot read file data: Is a directory"
rmdir "$work/vexa_win.so"
mkfifo "$work/vexa_win.so"
plugin_case "named pipe as plug-in" "lib: Failed to link to library vexa_win.so at level 0 in root " \
  "lib: cannot load $folder/vexa_win.so: not a library file: it is a named pipe"
rm -f "$work/driftglow" "$work/vexa_win.so"

# ---- displays: every way of starting the screensaver names the same reason, and
# ends with exit code 1 as nothing can be shown
display_case() {  # name, expected stderr line
  expect_equal "$1: exit code" "$code" 1
  if grep -qE '^CreateWindowEx@[0-9]+ FAILED$' <<<"$out"; then pass; else fail "$1: console text" "$out"; fi
  expect_equal "$1: standard error" "$err" "$2"
}
for form in "" /s --root "-window-id 42" "/p 42"; do
  # shellcheck disable=SC2086 # the form's words
  run env -u DISPLAY -u XSCREENSAVER_WINDOW "$build/driftglow" $form
  display_case "no DISPLAY ($form)" "vexa_win: no display: DISPLAY is not set"
  # shellcheck disable=SC2086
  run env -u XSCREENSAVER_WINDOW DISPLAY=:59731 "$build/driftglow" $form
  display_case "display not there ($form)" 'vexa_win: cannot open display ":59731"'
done

exec 4< <(exec "$build/silent_listener")
listener_pid=$!
if read -r -t 10 port <&4; then
  silent=127.0.0.1:$((port - 6000))
  for form in /s --root; do
    run env -u XSCREENSAVER_WINDOW DISPLAY="$silent" "$build/driftglow" $form
    display_case "display that never answers ($form)" "vexa_win: display \"$silent\" did not answer within 5 s"
    if [ "$took" -ge 4 ] && [ "$took" -le 15 ]; then pass; else fail "silent display ($form): took $took s"; fi
  done
else
  fail "silent listener did not start"
fi

# ---- output that cannot be written: one line per cause, the writing command fails
cat >"$work/writes.tcl" <<'EOF'
for {set n 0} {< $n 50} {++ n} {
  set status [catch {puts "line $n"} message]
}
puts stderr "puts $status $message"
set status [catch {echo text} message]
puts stderr "echo $status $message"
set status [catch {printf "%d\n" 5} message]
puts stderr "printf $status $message"
EOF
write_case() {  # name, reason
  expect_equal "$1: exit code" "$code" 0
  expect_equal "$1: standard error" "$err" "SafeWriteFile: Console not open: $2
puts 1 $2
echo 1 $2
printf 1 $2"
}
"$build/vexa_script" "$work/writes.tcl" >/dev/full 2>"$work/err"
code=$? err=$(tr -d '\r' <"$work/err")
write_case "full disk" "No space left on device"
"$build/vexa_script" "$work/writes.tcl" >&- 2>"$work/err"
code=$? err=$(tr -d '\r' <"$work/err")
write_case "closed output" "Bad file descriptor"
(trap '' PIPE; "$build/vexa_script" "$work/writes.tcl" 2>"$work/err" | true; exit "${PIPESTATUS[0]}")
code=$? err=$(tr -d '\r' <"$work/err")
write_case "broken pipe" "Broken pipe"
# A reader that went away: the writer is told, once, and the script that does not
# catch the failed write ends (the programs ignore SIGPIPE; the test's own parent
# may ignore it too, so the programs get it at its default).
cat >"$work/loop.tcl" <<'EOF'
set n 0
while {1} {puts "line $n"; ++ n}
EOF
timeout 30 env --default-signal=PIPE "$build/vexa_script" -r "$work/loop.tcl" 2>"$work/err" | head -1 >"$work/out"
codes=("${PIPESTATUS[@]}")
expect_equal "loop into a closed pipe: exit code" "${codes[0]}" 0
expect_equal "loop into a closed pipe: what got through" "$(tr -d '\r' <"$work/out")" "line 0"
expect_equal "loop into a closed pipe: standard error" "$(cat "$work/err")" \
  "SafeWriteFile: Console not open: Broken pipe"
# A pipe whose only reader is gone before anything is written.
mkfifo "$work/fifo"
exec 5<>"$work/fifo" 6>"$work/fifo"
exec 5<&-
for word in "/?" --help --version; do
  timeout 30 env --default-signal=PIPE "$build/driftglow" "$word" >&6 2>"$work/err" </dev/null
  code=$?
  expect_equal "driftglow $word into a closed pipe: exit code" "$code" 0
  expect_equal "driftglow $word into a closed pipe: standard error" "$(cat "$work/err")" \
    "SafeWriteFile: Console not open: Broken pipe"
done
exec 6>&-

env -u DISPLAY "$build/driftglow" >/dev/full 2>"$work/err" </dev/null
expect_equal "screensaver on a full disk" "$(cat "$work/err")" "SafeWriteFile: Console not open: No space left on device
vexa_win: no display: DISPLAY is not set"

# ---- memory that runs out while a value grows
cat >"$work/memory.tcl" <<'EOF'
set chunk [makestr 1000000 x]
set x ""
set status [catch {while {1} {append x $chunk}} message]
puts "append $status $message"
set status [catch {set y "$x$x"} message]
puts "substitution $status $message"
EOF
if $sanitized; then
  run env ASAN_OPTIONS=allocator_may_return_null=1:max_allocation_size_mb=64 "$build/vexa_script" "$work/memory.tcl"
else
  (ulimit -v 400000; run "$build/vexa_script" "$work/memory.tcl"; echo "$out" >"$work/memory_out")
  out=$(cat "$work/memory_out")
fi
for want in "append: Memory allocation" "append 1 Memory allocation" "eval: Memory allocation" \
  "substitution 1 Memory allocation"; do
  if grep -qxF "$want" <<<"$out"; then pass; else fail "out of memory: no line '$want'" "$out"; fi
done

# ---- an address-space limit too small for the large interpreter stack (the
# sanitizers need more address space than any such limit leaves)
if ! $sanitized; then
  cat >"$work/deep.tcl" <<'EOF'
proc deeper {n} {deeper [+ $n 1]}
set status [catch {deeper 0} message]
puts "deep $status"
EOF
  (ulimit -v 200000; "$build/vexa_script" "$work/deep.tcl" >"$work/out" 2>"$work/err")
  code=$?
  expect_equal "small stack: exit code" "$code" 0
  if tr -d '\r' <"$work/out" | grep -qx "deep 1"; then pass; else fail "small stack: deep recursion" "$(cat "$work/out")"; fi
  if [ "$(grep -c 'interpreter stack could not be had' "$work/err")" == 1 ]; then pass; else
    fail "small stack: one line on standard error" "$(cat "$work/err")"
  fi
fi

echo "$passed passed, $failures failed"
[ $failures -eq 0 ]
