#!/usr/bin/env bash
# Benchmark smoke test: every kernel that this system can run yet, shrunk to
# small sizes, must leave its checksum. Kernels that need a command that does not
# exist yet are listed as not runnable. No timing is measured. Kernels are
# checked three at a time (VEXA_SMOKE_JOBS), their lines printed in order.
# Usage: bench/smoke.sh VEXA_SCRIPT
set -euo pipefail
exe=$1
here=$(cd "$(dirname "$0")" && pwd)
source "$here/kernels.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
jobs_max=${VEXA_SMOKE_JOBS:-3}

# Checks one kernel; prints one line beginning "ok:", "not runnable:", "WRONG:"
# or "FAILED:".
check_kernel() {
  local file=$1 name small verdict rest expected result
  name="$(kernel_set "$file")/$(basename "$file")"
  small="$work/$(kernel_set "$file")/$(basename "$file")"
  kernel_shrink "$file" "$small" 200 12
  vexa_prepare "$exe" "$small" "$small.vexa"
  read -r verdict rest <<<"$vexa_verdict"
  expected=$(kernel_expected "$small")
  [ -n "$vexa_renamed" ] && name="$name (procedure renamed:$vexa_renamed)"
  case "$verdict" in
    missing) echo "not runnable: $name (no command '$rest')" ;;
    ok)
      result=${rest#0 }
      if [ "$result" = "$expected" ]; then
        echo "ok: $name"
      else
        echo "WRONG: $name gave '$(printf '%s' "$result" | cut -c1-80)', expected '$(printf '%s' "$expected" | cut -c1-80)'"
      fi ;;
    *) echo "FAILED: $name: $rest" ;;
  esac
}

kernels=("$here"/portable/*.tcl "$here"/prefix/*.tcl)
mkdir -p "$work/portable" "$work/prefix"
for k in "${!kernels[@]}"; do
  while (($(jobs -rp | wc -l) >= jobs_max)); do wait -n || true; done
  check_kernel "${kernels[$k]}" >"$work/line.$k" 2>&1 &
done
wait

passed=0 failed=0 skipped=0
for k in "${!kernels[@]}"; do
  line=$(cat "$work/line.$k")
  echo "$line"
  case "$line" in
    ok:*) passed=$((passed + 1)) ;;
    "not runnable:"*) skipped=$((skipped + 1)) ;;
    *) failed=$((failed + 1)) ;;
  esac
done
echo "$passed passed, $failed failed, $skipped skipped"
[ "$failed" -eq 0 ] && [ "$passed" -gt 0 ]
