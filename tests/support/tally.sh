# The counts and checks an end-to-end script reports with (sourced): pass, fail
# with its details, and a comparison of what came out with what was wanted.
failures=0
passed=0
pass() { passed=$((passed + 1)); }
fail() {  # name, details...
  echo "FAIL $1"
  shift
  printf '%s\n' "$@"
  failures=$((failures + 1))
}
expect_equal() {  # name, got, want
  if [ "$2" == "$3" ]; then pass; else fail "$1" "--- got" "$2" "--- want" "$3"; fi
}
