# Shared by bench/run and bench/smoke.sh (sourced, not run): what each kernel
# computes, worked out from the sizes written in the kernel itself, so that the
# full kernels and their shrunken copies are checked by the same rules.

# The loop count of a kernel ("set n NUMBER", or "set frames NUMBER" in the
# screensaver's frame kernel, whose script has a struct named n), 0 when it has none.
kernel_size() {
  local n
  n=$(sed -n 's/^set \(n\|frames\) \([0-9][0-9]*\).*/\2/p' "$1" | head -n 1)
  echo "${n:-0}"
}

# The argument of the top-level "fib" call, 0 when there is none.
kernel_fib_arg() {
  local k
  k=$(sed -n 's/.*\[fib \([0-9][0-9]*\)\].*/\1/p' "$1" | tail -n 1)
  echo "${k:-0}"
}

# The kernel's number ("01" for 01_loop.tcl).
kernel_number() { basename "$1" | cut -c1-2; }

# The kernel's set: "portable" or "prefix" (the name of its folder).
kernel_set() { basename "$(dirname "$1")"; }

# The checksum the kernel must leave as its result.
kernel_expected() {
  local file=$1 n k
  n=$(kernel_size "$file")
  k=$(kernel_fib_arg "$file")
  case "$(kernel_number "$file")" in
    00) echo ok ;;
    01 | 04 | 90) echo "$n" ;;
    02) awk -v k="$k" 'BEGIN { a = 0; b = 1; for (i = 0; i < k; i++) { t = a + b; a = b; b = t } printf "%d\n", a }' ;;
    03) echo $((n - 1)) ;;
    05) if [ "$(kernel_set "$file")" = prefix ]; then
          awk -v n="$n" 'BEGIN { s = ""; for (i = 0; i < n; i++) s = s "ab"; print s }'
        else
          echo $((2 * n))
        fi ;;
    06 | 10) echo "$n $((n * (n - 1) / 2))" ;;
    07) echo $((n * (n - 1))) ;;
    11) echo "$n" ;;
    08) awk -v n="$n" 'BEGIN {
          for (i = 2; i <= n; i++) p[i] = 1
          for (i = 2; i * i <= n; i++) if (p[i]) for (j = i * i; j <= n; j += i) p[j] = 0
          c = 0; for (i = 2; i <= n; i++) c += p[i]; print c }' ;;
    *) echo "?" ;;
  esac
}

# How many units of work the kernel does, for the per-iteration figures, and
# the unit's name.
kernel_iterations() {
  local file=$1 k
  case "$(kernel_number "$file")" in
    00) echo 1 ;;
    02) k=$(kernel_fib_arg "$file")
        # fib(k) makes 2 * F(k + 1) - 1 calls.
        awk -v k="$k" 'BEGIN { a = 0; b = 1; for (i = 0; i <= k; i++) { t = a + b; a = b; b = t } printf "%d\n", 2 * a - 1 }' ;;
    *) kernel_size "$file" ;;
  esac
}

kernel_unit() {
  case "$(kernel_number "$1")" in
    00) echo "process" ;;
    01) echo "loop step" ;;
    02) echo "fib call" ;;
    03) echo "call + step" ;;
    04) echo "iteration" ;;
    05) echo "append" ;;
    06) echo "element" ;;
    07) echo "element" ;;
    08) echo "number" ;;
    10) echo "element" ;;
    11) echo "append" ;;
    90) echo "frame" ;;
    *) echo "?" ;;
  esac
}

# Writes a copy of the kernel with small sizes (loop count n, fib argument k).
kernel_shrink() {
  local file=$1 out=$2 n=$3 k=$4
  sed -e "s/^set n [0-9][0-9]*/set n $n/" -e "s/^set frames [0-9][0-9]*/set frames $n/" -e "s/\[fib [0-9][0-9]*\]/[fib $k]/" "$file" >"$out"
}

# Runs FILE in this system with autoexec off, so that a missing command is
# reported instead of being handed to the shell. Prints "ok STATUS RESULT",
# "missing NAME" when a command does not exist yet, "clash NAME" when the kernel
# defines a procedure named like a built-in command (proc refuses to replace a
# built-in), or "failed TEXT".
vexa_probe() {
  local exe=$1 file=$2 probe out last missing clash
  probe=$(mktemp --suffix=.tcl)
  { echo "autoexec off"; cat "$file"; } >"$probe"
  out=$("$exe" -r "$probe" 2>&1 | tr -d '\r') || true
  rm -f "$probe"
  last=$(printf '%s\n' "$out" | tail -n 1)
  missing=$(printf '%s\n' "$out" | sed -n "s/.*Command, proc or sub '\([^']*\)' was not found.*/\1/p" | head -n 1)
  clash=$(printf '%s\n' "$out" | sed -n "s/^proc: '\([^']*\)' is already defined.*/\1/p" | head -n 1)
  if [ -n "$clash" ]; then
    echo "clash $clash"
  elif [ -n "$missing" ]; then
    echo "missing $missing"
  elif [[ "$last" == 0\ * ]]; then
    echo "ok $last"
  else
    echo "failed $(printf '%s' "$last" | cut -c1-120)"
  fi
}

# Prepares the copy OUT of kernel FILE that this system runs: a procedure named
# like a built-in command gets "_" after its name. Sets vexa_verdict (as
# vexa_probe prints it, for the copy) and vexa_renamed (the names changed).
vexa_prepare() {
  local exe=$1 file=$2 out=$3 tries
  cp "$file" "$out"
  vexa_renamed=""
  for tries in 1 2 3 4 5; do
    vexa_verdict=$(vexa_probe "$exe" "$out")
    [[ "$vexa_verdict" == clash\ * ]] || return 0
    local name=${vexa_verdict#clash }
    sed -i "s/\\b$name\\b/${name}_/g" "$out"
    vexa_renamed="$vexa_renamed $name"
  done
}
