#!/usr/bin/env bash
# Benchmark smoke test: every kernel that this system can run yet, shrunk to
# small sizes, must leave its checksum. Kernels that need a command that does not
# exist yet are listed as not runnable. No timing is measured.
# Usage: bench/smoke.sh VEXA_SCRIPT
set -euo pipefail
exe=$1
here=$(cd "$(dirname "$0")" && pwd)
source "$here/kernels.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

passed=0 failed=0 skipped=0
for file in "$here"/portable/*.tcl "$here"/prefix/*.tcl; do
  name="$(kernel_set "$file")/$(basename "$file")"
  mkdir -p "$work/$(kernel_set "$file")"
  small="$work/$(kernel_set "$file")/$(basename "$file")"
  kernel_shrink "$file" "$small" 200 12
  vexa_prepare "$exe" "$small" "$small.vexa"
  read -r verdict rest <<<"$vexa_verdict"
  expected=$(kernel_expected "$small")
  [ -n "$vexa_renamed" ] && name="$name (procedure renamed:$vexa_renamed)"
  case "$verdict" in
    missing)
      echo "not runnable: $name (no command '$rest')"
      skipped=$((skipped + 1)) ;;
    ok)
      result=${rest#0 }
      if [ "$result" = "$expected" ]; then
        echo "ok: $name"
        passed=$((passed + 1))
      else
        echo "WRONG: $name gave '$(printf '%s' "$result" | cut -c1-80)', expected '$(printf '%s' "$expected" | cut -c1-80)'"
        failed=$((failed + 1))
      fi ;;
    *)
      echo "FAILED: $name: $rest"
      failed=$((failed + 1)) ;;
  esac
done
echo "$passed passed, $failed failed, $skipped skipped"
[ "$failed" -eq 0 ] && [ "$passed" -gt 0 ]
