#!/usr/bin/env bash
# Runs the bench kernels through a vexa_script built with counters, so that the
# counts in DATA_FOLDER describe exactly one run of each (old counts would add up).
# Usage: tools/pgo_train.sh VEXA_SCRIPT DATA_FOLDER BENCH_FOLDER
set -euo pipefail
program=$1 data=$2 bench=$3
rm -rf "$data"
mkdir -p "$data"
for kernel in "$bench"/portable/*.tcl "$bench"/prefix/*.tcl; do
  case "${kernel##*/}" in
    # A list re-split on every read and 128 MiB read from children: minutes of
    # the same few loops, which teach the profile nothing the others do not.
    13_lindex_mod.tcl | 91_spawn.tcl) continue ;;
  esac
  "$program" -r "$kernel" >/dev/null
done
# The screensaver's frame is the work that matters most: it runs ten times more.
for _ in 1 2 3 4 5 6 7 8 9 10; do
  "$program" -r "$bench/prefix/90_frame.tcl" >/dev/null
done
