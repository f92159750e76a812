#!/usr/bin/env bash
# The benchmark of the screensaver's frame (bench/prefix/90_frame.tcl) must do the
# embedded script's own work: its procedure rgbr and every line of the script's
# frame loop but the sleep stand in the kernel unchanged and in the same order.
set -u
root=$(cd "$(dirname "$0")/../.." && pwd)
kernel="$root/bench/prefix/90_frame.tcl"
script=$(sed -n '/R"VEXA(/,/)VEXA"/p' "$root/interp/embedded_script.cpp" | sed 's/.*R"VEXA(//')

# The lines between an opening line and the first line "}" after it, blank lines left out.
block() { awk -v open="$1" '$0 == open { inside = 1; next } inside && $0 == "}" { exit } inside && NF' ; }

failures=0
check() {
  local what=$1 want=$2 got=$3
  if [ -z "$want" ] || [ "$want" != "$got" ]; then
    echo "FAIL: $what differs between the embedded script and $kernel"
    diff <(printf '%s\n' "$want") <(printf '%s\n' "$got")
    failures=$((failures + 1))
  else
    echo "ok: $what"
  fi
}

check "procedure rgbr" "$(printf '%s\n' "$script" | block 'proc rgbr {st} {')" "$(block 'proc rgbr {st} {' <"$kernel")"
check "frame body" "$(printf '%s\n' "$script" | block 'while {1} {' | grep -v '^  sleep 50$')" \
      "$(block 'while {< $frame $frames} {' <"$kernel" | grep -v '^  set frame \[+ \$frame 1\]$')"
[ "$failures" -eq 0 ]
