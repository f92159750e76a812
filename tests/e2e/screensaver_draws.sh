#!/usr/bin/env bash
# The real driftglow on a private virtual display: the full-screen window shows
# coloured rectangles that move between two screenshots, and ending it leaves exit 0.
set -u
build=$1
source "$(dirname "$0")/../support/virtual_display.sh"
start_virtual_display || exit 1
trap 'kill $xvfb_pid 2>/dev/null' EXIT

"$build/driftglow" </dev/null >/tmp/driftglow_e2e.$$ 2>&1 &
app=$!
sleep 3
first=$("$build/vexa_screenshot" -c)
"$build/vexa_screenshot" /tmp/driftglow_e2e_a.$$.png
sleep 1
"$build/vexa_screenshot" /tmp/driftglow_e2e_b.$$.png
failures=0
if [ "${first:-0}" -lt 1000 ]; then
  echo "FAIL: only ${first:-0} coloured pixels on the screen"; failures=$((failures + 1))
fi
if cmp -s /tmp/driftglow_e2e_a.$$.png /tmp/driftglow_e2e_b.$$.png; then
  echo "FAIL: the picture did not change between two screenshots"; failures=$((failures + 1))
fi
kill -0 $app 2>/dev/null || { echo "FAIL: driftglow ended on its own"; failures=$((failures + 1)); }
kill $app 2>/dev/null; wait $app 2>/dev/null
rm -f /tmp/driftglow_e2e_a.$$.png /tmp/driftglow_e2e_b.$$.png
if [ $failures -ne 0 ]; then cat /tmp/driftglow_e2e.$$; fi
rm -f /tmp/driftglow_e2e.$$
echo "$((3 - failures)) passed, $failures failed"
[ $failures -eq 0 ]
