#!/usr/bin/env bash
# Runs driftglow on a virtual X display for a few seconds, saves a screenshot
# and says where. Usage: virtual_display_run.sh DRIFTGLOW [WORD...]
set -u
exe=$1; shift
dir=$(cd "$(dirname "$exe")" && pwd)
shot="$dir/driftglow-screenshot.png"
exec 3< <(Xvfb -displayfd 1 -screen 0 1024x768x24 -dpi 96 -nolisten tcp 2>/dev/null)
xvfb_pid=$!
read -r -t 10 number <&3 || { echo "Xvfb did not start"; exit 1; }
export DISPLAY=":$number"
"$exe" "$@" &
app=$!
sleep "${DRIFTGLOW_SECONDS:-4}"
if "$dir/vexa_screenshot" "$shot"; then
  echo "Screenshot of the screensaver after ${DRIFTGLOW_SECONDS:-4} s: $shot"
fi
kill "$app" 2>/dev/null; wait "$app" 2>/dev/null
kill "$xvfb_pid" 2>/dev/null
