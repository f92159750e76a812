#!/usr/bin/env bash
# Builds the Debian package: a release build optimised by profile, in build-package/,
# then "cpack -G DEB"; prints the package's path last.
# Usage: tools/package.sh [BUILD_FOLDER]
set -euo pipefail
cd "$(dirname "$0")/.."
tools/setup.sh
build=${1:-build-package}
echo "Configuring a release build optimised by profile in $build/"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVEXA_PGO=ON -DVEXA_SANITIZE=OFF -DVEXA_WERROR=OFF \
      -DVEXA_TESTS=OFF >/dev/null
echo "Building: the profile run comes first (a few minutes)"
ninja -C "$build" driftglow vexa_script vexa_win
echo "Making the package"
(cd "$build" && cpack -G DEB >/dev/null)
ls "$PWD/$build"/driftglow_*.deb
