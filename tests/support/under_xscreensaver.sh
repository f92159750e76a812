#!/usr/bin/env bash
# A screensaver under the real screensaver manager (xscreensaver) on a private
# virtual display: a private ~/.xscreensaver lists SAVER (with "--root") as the
# only screensaver; after "-activate" the screen shows moving rectangles within
# 5 s, and "-deactivate" ends the screensaver within 2 s with no process left.
# The manager refuses to run hacks as root, so when this runs as root the manager
# and the screensaver run as nobody (65534): SAVER and everything it needs must be
# readable by all. Exit 77 (skipped) only when the manager itself cannot start.
# Usage: under_xscreensaver.sh BUILD SAVER WORK_FOLDER (an empty folder, removed after)
set -u
build=$(cd "$1" && pwd)
saver=$2
dir=$3
skip() { echo "SKIPPED: $*"; exit 77; }
fail_setup() { echo "FAIL: $*"; exit 1; }

for tool in Xvfb xscreensaver xscreensaver-command setpriv pgrep; do
  command -v "$tool" >/dev/null || fail_setup "$tool missing (tools/setup.sh installs it)"
done
chmod 755 "$dir"
mkdir "$dir/home"

run_as=()
if [ "$(id -u)" -eq 0 ]; then
  run_as=(setpriv --reuid=65534 --regid=65534 --clear-groups)
  chown 65534:65534 "$dir/home"
  "${run_as[@]}" true 2>/dev/null || skip "cannot switch to an unprivileged user here"
fi
chmod 700 "$dir/home"

cat >"$dir/home/.xscreensaver" <<EOF2
timeout:	0:30:00
cycle:		0:00:00
lock:		False
fade:		False
unfade:		False
splash:		False
dpmsEnabled:	False
mode:		one
selected:	0
programs:	"Driftglow" $saver --root \n
EOF2
[ "$(id -u)" -eq 0 ] && chown 65534:65534 "$dir/home/.xscreensaver"

exec 3< <(exec Xvfb -displayfd 1 -screen 0 800x600x24 -dpi 96 -nolisten tcp 2>/dev/null)
xvfb_pid=$!
read -r -t 10 number <&3 || fail_setup "Xvfb did not start"
display=":$number"

# The manager's processes with a clean environment and a private HOME.
as_user() {
  "${run_as[@]}" env -i HOME="$dir/home" DISPLAY="$display" PATH=/usr/bin:/bin \
    ${ASAN_OPTIONS:+ASAN_OPTIONS=$ASAN_OPTIONS} ${UBSAN_OPTIONS:+UBSAN_OPTIONS=$UBSAN_OPTIONS} "$@"
}
saver_pids() { pgrep -f "^$saver( |$)"; }

manager_pid=""
cleanup() {
  if [ -n "$manager_pid" ]; then
    local children
    children=$(pgrep -P "$manager_pid")
    kill "$manager_pid" $children 2>/dev/null
    wait "$manager_pid" 2>/dev/null
  fi
  for pid in $(saver_pids); do kill "$pid" 2>/dev/null; done
  kill "$xvfb_pid" 2>/dev/null
  rm -rf "$dir"
}
trap cleanup EXIT

# The manager answers once it runs; now and then it ends at start on a busy
# machine with nothing in its log, so it gets three tries.
start_manager() {
  as_user xscreensaver -no-splash -verbose >"$dir/manager.log" 2>&1 &
  manager_pid=$!
  for _ in $(seq 100); do
    kill -0 "$manager_pid" 2>/dev/null || break
    as_user xscreensaver-command -time >/dev/null 2>&1 && return 0
    sleep 0.1
  done
  return 1
}
up=0
for attempt in 1 2 3; do
  if start_manager; then up=1; break; fi
  if kill -0 "$manager_pid" 2>/dev/null; then
    why="xscreensaver did not answer on the virtual display within 10 s"
    kill "$manager_pid" $(pgrep -P "$manager_pid") 2>/dev/null
  else
    why="xscreensaver ended at start"
  fi
  wait "$manager_pid"
  why="$why (status $?, try $attempt)"
  manager_pid=""
  echo "$why"
done
if [ $up -ne 1 ]; then
  cat "$dir/manager.log"
  skip "$why"
fi

failures=0
as_user xscreensaver-command -activate >/dev/null 2>&1 || { echo "FAIL: -activate refused"; failures=$((failures + 1)); }

# Moving rectangles within 5 s: enough coloured pixels, and two screenshots that
# differ, while the screensaver runs.
moving=0
start=$(date +%s%N)
while [ $(( ($(date +%s%N) - start) / 1000000 )) -lt 5000 ]; do
  coloured=$(DISPLAY=$display "$build/vexa_screenshot" -c)
  if [ "${coloured:-0}" -ge 1000 ] && [ -n "$(saver_pids)" ]; then
    DISPLAY=$display "$build/vexa_screenshot" "$dir/a.png"
    sleep 0.3
    DISPLAY=$display "$build/vexa_screenshot" "$dir/b.png"
    if ! cmp -s "$dir/a.png" "$dir/b.png"; then moving=1; break; fi
  fi
  sleep 0.2
done
if [ $moving -ne 1 ]; then
  echo "FAIL: no moving rectangles within 5 s of -activate"; failures=$((failures + 1))
fi

# -deactivate: the screensaver ends within 2 s and leaves no process behind.
as_user xscreensaver-command -deactivate >/dev/null 2>&1 || { echo "FAIL: -deactivate refused"; failures=$((failures + 1)); }
start=$(date +%s%N)
while [ -n "$(saver_pids)" ] && [ $(( ($(date +%s%N) - start) / 1000000 )) -lt 2000 ]; do sleep 0.05; done
if [ -n "$(saver_pids)" ]; then
  echo "FAIL: the screensaver still runs 2 s after -deactivate"; failures=$((failures + 1))
fi

if [ $failures -ne 0 ]; then echo "--- manager log"; cat "$dir/manager.log"; fi
echo "$((3 - failures)) passed, $failures failed"
[ $failures -eq 0 ]
