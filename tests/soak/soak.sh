#!/usr/bin/env bash
# About a minute of steady work, watching resident memory: the real driftglow on
# a private virtual display, sampled every 5 s, must stay within 1 MB of where it
# stood after its first 10 s; meanwhile a script of a million commands must end
# within 2 MB of where its second half started (the script checks that itself).
set -u
build=$1
source_dir=$2
seconds=${SOAK_SECONDS:-45}
# The sanitizers' quarantine keeps freed blocks for a while and would read as
# growth; without it a leak still shows.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}quarantine_size_mb=0:thread_local_quarantine_size_kb=0"
command -v Xvfb >/dev/null || { echo "Xvfb missing"; exit 1; }
exec 3< <(exec Xvfb -displayfd 1 -screen 0 800x600x24 -dpi 96 -nolisten tcp 2>/dev/null)
xvfb_pid=$!
read -r -t 10 number <&3 || { echo "FAIL: Xvfb did not start"; exit 1; }
export DISPLAY=":$number"
log=/tmp/driftglow_soak.$$
trap 'kill $xvfb_pid 2>/dev/null; rm -f $log $log.churn' EXIT

resident_kb() { awk '/^VmRSS:/ {print $2}' "/proc/$1/status" 2>/dev/null; }

"$build/driftglow" </dev/null >"$log" 2>&1 &
app=$!
"$build/vexa_script" -r "$source_dir/tests/soak/churn.tcl" </dev/null >"$log.churn" 2>&1 &
churn=$!

failures=0
samples=()
for ((t = 5; t <= seconds; t += 5)); do
  sleep 5
  kb=$(resident_kb $app)
  [ -n "$kb" ] || { echo "FAIL: driftglow ended after about $t s"; failures=$((failures + 1)); break; }
  samples+=("$kb")
  [ $t -eq 10 ] && base=$kb
  if [ $t -gt 10 ] && [ "$kb" -gt $((base + 1024)) ]; then
    echo "FAIL: driftglow at $t s holds $kb kB, more than 1 MB above the $base kB of 10 s"
    failures=$((failures + 1))
  fi
done
echo "driftglow resident kB every 5 s: ${samples[*]}"
kill $app 2>/dev/null; wait $app 2>/dev/null
[ $failures -eq 0 ] || cat "$log"

wait $churn
churn_status=$?
cat "$log.churn"
if [ $churn_status -ne 0 ] || ! grep -q "^0 " "$log.churn"; then
  echo "FAIL: the million-command script did not end well"
  failures=$((failures + 1))
fi
[ $failures -eq 0 ] && echo "soak passed"
[ $failures -eq 0 ]
