#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, when any is missing.
# Usage: tools/setup.sh [bench]    bench: also the peers and tools of bench/run
set -euo pipefail
packages=(cmake ninja-build g++ pkg-config libgtest-dev libx11-dev libxcb1-dev libxtst-dev libxfixes-dev
          libcairo2-dev libfontconfig1-dev libasound2-dev xvfb xauth fonts-dejavu-core rsync
          xscreensaver x11-utils util-linux procps
          libedit-dev dpkg-dev file groff-base libxml2-utils)
[ "${1:-}" = bench ] && packages+=(tcl8.6 jimsh valgrind)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO=sudo
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${missing[@]}" >/dev/null
fi
