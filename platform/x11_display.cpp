// X connections that never end the process: a silent error handler, a silent
// I/O error handler and an exit handler that marks the connection lost.
#include "platform/x11_display.h"

#include <X11/Xlib.h>
#include <poll.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <vector>

#include "platform/x11_connect.h"

namespace {

// Xlib's default error handler ends the process; this one lets the failed request pass.
int ignore_x_error(Display *, XErrorEvent *) { return 0; }
int ignore_io_error(Display *) { return 0; }
std::mutex lost_mutex;
// Guarded by lost_mutex. Entries are only compared as addresses, not used to reach the display.
std::vector<Display *> lost_displays;

// Returning from the exit handler leaves the display dead instead of exiting.
void survive_io_error(Display *display, void *) {
  std::lock_guard<std::mutex> hold(lost_mutex);
  lost_displays.push_back(display);
}

// These two handlers hold for the whole process, so one installation serves every display.
void install_handlers() {
  static std::once_flag once;
  std::call_once(once, [] {
    XSetErrorHandler(ignore_x_error);
    XSetIOErrorHandler(ignore_io_error);
  });
}

}  // namespace

bool x11_display_named() {
  const char *name = getenv("DISPLAY");
  return name && name[0];
}

_XDisplay *x11_open_display() {
  if (!x11_display_named()) return nullptr;
  install_handlers();
  Display *display = x11_open_display_within(nullptr, X11_CONNECT_MILLISECONDS, nullptr);
  // The exit handler belongs to one display and so is set after each successful open.
  if (display) XSetIOErrorExitHandler(display, survive_io_error, nullptr);
  return display;
}

void x11_close_display(_XDisplay *display) {
  if (!display) return;
  // Closing can itself meet an I/O error and run survive_io_error, which takes lost_mutex. So the
  // lock is taken only afterwards, and the erase then also removes an entry made during the close.
  // A leftover entry would make a later display at the same address count as lost.
  XCloseDisplay(display);
  std::lock_guard<std::mutex> hold(lost_mutex);
  lost_displays.erase(std::remove(lost_displays.begin(), lost_displays.end(), display),
                      lost_displays.end());
}

bool x11_connection_lost(_XDisplay *display) {
  std::lock_guard<std::mutex> hold(lost_mutex);
  return std::find(lost_displays.begin(), lost_displays.end(), display) != lost_displays.end();
}

int64_t x11_now_ms() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  // 12 s and 345678901 ns give 12345.
  return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// An event already queued is delivered even when the deadline has passed; the time is looked at
// only once the queue is empty.
bool x11_next_event(_XDisplay *display, _XEvent *event, int64_t deadline_ms) {
  for (;;) {
    if (x11_connection_lost(display)) return false;
    if (XPending(display) > 0) {
      XNextEvent(display, event);
      return true;
    }
    int64_t remaining = deadline_ms - x11_now_ms();
    // XPending reads from the connection and may have just found it broken, hence the second
    // check.
    if (remaining <= 0 || x11_connection_lost(display)) return false;
    pollfd watch{ConnectionNumber(display), POLLIN, 0};
    // The cap keeps a far deadline within poll's int argument; after 60 s the loop simply works
    // out the remaining time again.
    poll(&watch, 1, static_cast<int>(remaining < 60000 ? remaining : 60000));
  }
}
