# A private virtual X server for the end-to-end scripts: Xvfb on a display number
# it picks itself (-displayfd), 800x600, 24-bit, 96 dpi. Source this file, then
# call start_virtual_display: it exports DISPLAY and sets xvfb_pid, or prints a
# failure line and returns 1.
start_virtual_display() {
  command -v Xvfb >/dev/null || { echo "Xvfb missing"; return 1; }
  exec 3< <(exec Xvfb -displayfd 1 -screen 0 800x600x24 -dpi 96 -nolisten tcp 2>/dev/null)
  xvfb_pid=$!
  local number
  read -r -t 10 number <&3 || { echo "FAIL: Xvfb did not start"; return 1; }
  export DISPLAY=":$number"
}
