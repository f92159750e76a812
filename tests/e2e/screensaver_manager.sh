#!/usr/bin/env bash
# driftglow from the build folder under the real screensaver manager (xscreensaver),
# from copies of the program and its plug-in in a world-readable folder: see
# tests/support/under_xscreensaver.sh for what is checked.
set -u
build=$(cd "$1" && pwd)
dir=$(mktemp -d /tmp/driftglow_saver.XXXXXX) || { echo "FAIL: no temporary folder"; exit 1; }
mkdir "$dir/app"
cp "$build/driftglow" "$build/vexa_win.so" "$dir/app/"
chmod 755 "$dir" "$dir/app" "$dir/app/driftglow" "$dir/app/vexa_win.so"
exec bash "$(dirname "$0")/../support/under_xscreensaver.sh" "$build" "$dir/app/driftglow" "$dir"
