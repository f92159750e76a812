#!/usr/bin/env bash
# "cpack -G DEB" of the build under test (no profile step), unpacked with
# "dpkg-deb -x" into a temporary root: everything under /usr, the commands in
# /usr/bin and the screensaver in /usr/libexec/xscreensaver as links into
# /usr/lib/driftglow, the man pages, the manager's description file, dependencies
# computed from the programs; then the unpacked screensaver runs under the real
# xscreensaver (tests/support/under_xscreensaver.sh).
set -u
build=$(cd "$1" && pwd)
for tool in cpack dpkg-deb dpkg-shlibdeps file xmllint groff; do
  command -v "$tool" >/dev/null || { echo "FAIL: $tool missing (tools/setup.sh installs it)"; exit 1; }
done
work=$(mktemp -d /tmp/driftglow_deb.XXXXXX) || exit 1
trap 'rm -rf "$work"' EXIT
chmod 755 "$work"
failures=0
checks=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
check() { checks=$((checks + 1)); }  # counts one check; fail() marks it failed

# gzip: the sanitizer build is large, and xz would spend most of the test on it.
if ! log=$(cd "$work" && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/out" \
             -D CPACK_DEBIAN_COMPRESSION_TYPE=gzip 2>&1); then
  echo "$log"; echo "FAIL: cpack -G DEB"; exit 1
fi
debs=("$work"/out/driftglow_*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || { echo "$log"; echo "FAIL: no single .deb in ${debs[*]}"; exit 1; }
deb=${debs[0]}

# Control fields: the dependencies come from the libraries the programs and the
# plug-in use.
check
depends=$(dpkg-deb -f "$deb" Depends)
for needed in libc6 libx11-6 libcairo2; do
  [[ "$depends" == *"$needed"* ]] || fail "Depends lacks $needed: '$depends'"
done
check
[ "$(dpkg-deb -f "$deb" Package)" = driftglow ] || fail "package name '$(dpkg-deb -f "$deb" Package)'"
check
[ "$(dpkg-deb -f "$deb" Architecture)" = "$(dpkg --print-architecture)" ] || fail "architecture '$(dpkg-deb -f "$deb" Architecture)'"

# Every entry under /usr, owned by root.
check
outside=$(dpkg-deb -c "$deb" | awk '{print $6}' | grep -v -e '^\./$' -e '^\./usr/' )
[ -z "$outside" ] || fail "entries outside /usr: $outside"
check
owners=$(dpkg-deb -c "$deb" | awk '{print $2}' | sort -u)
[ "$owners" = "root/root" ] || fail "owners: $owners"

root="$work/root"
dpkg-deb -x "$deb" "$root" || { echo "FAIL: dpkg-deb -x"; exit 1; }
usr="$root/usr"
for file in driftglow vexa_script vexa_win.so; do
  check
  [ -f "$usr/lib/driftglow/$file" ] && [ ! -L "$usr/lib/driftglow/$file" ] || fail "/usr/lib/driftglow/$file missing"
done
# Links, relative, so that they hold in any root.
for link in bin/driftglow bin/vexa_script libexec/xscreensaver/driftglow; do
  check
  program=${link##*/}
  if [ ! -L "$usr/$link" ] || [[ "$(readlink "$usr/$link")" == /* ]] ||
     [ "$(readlink -f "$usr/$link")" != "$(readlink -f "$usr/lib/driftglow/$program")" ]; then
    fail "/usr/$link is not a relative link to /usr/lib/driftglow/$program"
  fi
done
for page in man6/driftglow.6 man1/vexa_script.1; do
  check
  if [ ! -f "$usr/share/man/$page" ]; then
    fail "/usr/share/man/$page missing"
  elif ! warnings=$(groff -man -ww -z "$usr/share/man/$page" 2>&1) || [ -n "$warnings" ]; then
    fail "/usr/share/man/$page: $warnings"
  fi
done
check
xml="$usr/share/xscreensaver/config/driftglow.xml"
if ! xmllint --noout "$xml"; then
  fail "driftglow.xml is not well-formed"
else
  # What the settings dialog reads: the name, the label, the command's words and a description.
  [ "$(xmllint --xpath 'string(/screensaver/@name)' "$xml")" = driftglow ] || fail "driftglow.xml: name"
  [ -n "$(xmllint --xpath 'string(/screensaver/@_label)' "$xml")" ] || fail "driftglow.xml: no label"
  [ "$(xmllint --xpath 'string(/screensaver/command/@arg)' "$xml")" = "--root" ] || fail "driftglow.xml: command"
  [ -n "$(xmllint --xpath 'normalize-space(/screensaver/_description)' "$xml")" ] || fail "driftglow.xml: no description"
fi

# The unpacked commands work from elsewhere.
check
echo 'puts [+ 40 2]' >"$work/answer.tcl"
out=$(cd / && "$usr/bin/vexa_script" "$work/answer.tcl" </dev/null 2>&1 | tr -d "\r")
[ "$out" = "42" ] || fail "unpacked vexa_script printed '$out'"

if [ $failures -ne 0 ]; then
  echo "$((checks - failures)) passed, $failures failed"
  exit 1
fi
echo "$checks package checks passed"

# The screensaver as the manager finds it in the unpacked tree: through its link
# in libexec, finding its plug-in beside the program.
mkdir "$work/saver"
bash "$(dirname "$0")/../support/under_xscreensaver.sh" "$build" "$usr/libexec/xscreensaver/driftglow" "$work/saver"
