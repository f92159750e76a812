// The thread id from gettid and the screen size from a short-lived connection
// to the X display.
#include "platform/system_queries.h"

#include <X11/Xlib.h>
#include <unistd.h>

#include "platform/x11_display.h"

int32_t query_thread_id() { return static_cast<int32_t>(gettid()); }

bool query_screen_size(int32_t *width, int32_t *height) {
  *width = 0;
  *height = 0;
  if (!x11_display_named()) return false;
  Display *display = x11_open_display();
  if (!display) return false;
  int screen = DefaultScreen(display);
  *width = DisplayWidth(display, screen);
  *height = DisplayHeight(display, screen);
  x11_close_display(display);
  return true;
}
