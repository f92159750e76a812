# Shared by bench/run and bench/smoke.sh (sourced, not run): what each kernel
# computes, worked out from the sizes written in the kernel itself, so that the
# full kernels and their shrunken copies are checked by the same rules.

# These read the kernel with the shell's own words, starting no program: on a
# busy machine every process started costs more than the kernel's check.

# The number a kernel gives its variable first ("set NAME NUMBER", the first of
# the names given that occurs), 0 when none.
kernel_value() {
  local file=$1 line name
  shift
  while IFS= read -r line; do
    for name in "$@"; do
      if [[ "$line" =~ ^set\ $name\ ([0-9]+) ]]; then
        echo "${BASH_REMATCH[1]}"
        return
      fi
    done
  done <"$file"
  echo 0
}

# The loop count of a kernel ("set n NUMBER", or "set frames NUMBER" in the
# screensaver's frame kernel, whose script has a struct named n), 0 when it has none.
kernel_size() { kernel_value "$1" n frames; }

# The argument of the last "fib" call in brackets, 0 when there is none.
kernel_fib_arg() {
  local line k=0
  while IFS= read -r line; do
    [[ "$line" =~ \[fib\ ([0-9]+)\] ]] && k=${BASH_REMATCH[1]}
  done <"$1"
  echo "$k"
}

# The kernel's number ("01" for 01_loop.tcl).
kernel_number() {
  local base=${1##*/}
  echo "${base:0:2}"
}

# The kernel's set: "portable" or "prefix" (the name of its folder).
kernel_set() {
  local folder=${1%/*}
  echo "${folder##*/}"
}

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
    07 | 16 | 17) echo $((n * (n - 1))) ;;
    11) echo "$n" ;;
    12) # the cases add 3, -1, 2, 0 and 1 in turn
        awk -v n="$n" 'BEGIN { split("3 -1 2 0 1", add, " "); for (i = 0; i < n; i++) s += add[i % 5 + 1]; print s }' ;;
    13) awk -v n="$n" -v m="$(kernel_value "$file" m)" 'BEGIN { for (i = 0; i < n; i++) s += i % m; printf "%d\n", s }' ;;
    14) awk -v n="$n" -v m="$(kernel_value "$file" m)" 'BEGIN { p = int((n + m - 1) / m); printf "%d\n", p * m * (m - 1) / 2 }' ;;
    15) awk -v n="$n" 'BEGIN { for (i = 0; i < n; i++) s += i % 6 + 1; printf "%d\n", s }' ;;
    18) awk -v n="$n" 'BEGIN {
          c[0] = 1
          for (i = 1; i < n; i++) c[(i * 3 + i % 5) % 7]++
          d = 0; for (k = 0; k < 7; k++) if (c[k]) d++
          print d, c[0], c[3] }' ;;
    91) echo $((n * 1024)) ;;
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
    14) # whole passes over the list of m
        awk -v n="$(kernel_size "$file")" -v m="$(kernel_value "$file" m)" 'BEGIN { printf "%d\n", int((n + m - 1) / m) * m }' ;;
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
    12) echo "dispatch" ;;
    13) echo "element" ;;
    14) echo "element" ;;
    15) echo "chain" ;;
    16 | 17) echo "element" ;;
    18) echo "word" ;;
    90) echo "frame" ;;
    91) echo "KiB" ;;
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
  local exe=$1 file=$2 probe="$2.probe.tcl" out last line missing="" clash=""
  printf 'autoexec off\n%s\n' "$(<"$file")" >"$probe"
  out=$("$exe" -r "$probe" 2>&1) || true
  rm -f "$probe"
  out=${out//$'\r'/}
  last=${out##*$'\n'}
  while IFS= read -r line; do
    [[ -z "$missing" && "$line" =~ Command,\ proc\ or\ sub\ \'([^\']*)\'\ was\ not\ found ]] && missing=${BASH_REMATCH[1]}
    [[ -z "$clash" && "$line" =~ ^proc:\ \'([^\']*)\'\ is\ already\ defined ]] && clash=${BASH_REMATCH[1]}
  done <<<"$out"
  if [ -n "$clash" ]; then
    echo "clash $clash"
  elif [ -n "$missing" ]; then
    echo "missing $missing"
  elif [[ "$last" == 0\ * ]]; then
    echo "ok $last"
  else
    echo "failed ${last:0:120}"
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
