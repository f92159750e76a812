// The host's X connection, its table of windows and the event pump.
#include "platform/host_windows.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "platform/x11_display.h"

namespace {

// Events pass from the X connection through translate to the procedure registered for their
// window, with one connection, one table and one quit flag shared by all functions here. Slots
// below window_count are live, in no lasting order; the pump discards events of windows that have
// no slot.
constexpr int32_t kMaxHostWindows = 64;

struct HostWindow {
  uint64_t window;
  host_window_proc proc;
  void *context;
};

Display *connection = nullptr;
HostWindow windows[kMaxHostWindows];
int32_t window_count = 0;
bool quit_posted = false;

HostWindow *find_window(uint64_t window) {
  for (int32_t i = 0; i < window_count; ++i)
    if (windows[i].window == window) return &windows[i];
  return nullptr;
}

host_message translate(Display *display, XEvent &event) {
  host_message m{event.xany.window, HOST_MSG_OTHER, 0, 0, 0, 0};
  switch (event.type) {
    case Expose:
      // Expose events come in runs whose count says how many follow: 2, 1, 0 gives two
      // HOST_MSG_OTHER and one HOST_MSG_PAINT, so a procedure repaints once per run.
      if (event.xexpose.count == 0) m.kind = HOST_MSG_PAINT;
      break;
    case KeyPress:
    case KeyRelease:
      m.kind = event.type == KeyPress ? HOST_MSG_KEY_DOWN : HOST_MSG_KEY_UP;
      // Index 0 is the unshifted symbol, so Shift with A still reports a; the shift shows only in
      // modifiers.
      m.code = static_cast<uint32_t>(XLookupKeysym(&event.xkey, 0));
      m.modifiers = event.xkey.state;
      m.x = event.xkey.x;
      m.y = event.xkey.y;
      break;
    case ButtonPress:
    case ButtonRelease:
      m.kind = event.type == ButtonPress ? HOST_MSG_BUTTON_DOWN : HOST_MSG_BUTTON_UP;
      m.code = event.xbutton.button;
      m.modifiers = event.xbutton.state;
      m.x = event.xbutton.x;
      m.y = event.xbutton.y;
      break;
    case MotionNotify:
      m.kind = HOST_MSG_MOTION;
      m.modifiers = event.xmotion.state;
      m.x = event.xmotion.x;
      m.y = event.xmotion.y;
      break;
    case FocusIn: m.kind = HOST_MSG_FOCUS_IN; break;
    case FocusOut: m.kind = HOST_MSG_FOCUS_OUT; break;
    case ConfigureNotify:
      m.kind = HOST_MSG_SIZE;
      m.x = event.xconfigure.width;
      m.y = event.xconfigure.height;
      break;
    case ClientMessage:
      if (event.xclient.format == 32 &&
          static_cast<Atom>(event.xclient.data.l[0]) == XInternAtom(display, "WM_DELETE_WINDOW", False))
        m.kind = HOST_MSG_CLOSE;
      break;
    default: break;
  }
  return m;
}

}  // namespace

_XDisplay *host_display() {
  if (!connection) connection = x11_open_display();
  return connection;
}

void host_display_close() {
  x11_close_display(connection);
  connection = nullptr;
  window_count = 0;
}

bool host_window_add(uint64_t window, host_window_proc proc, void *context) {
  if (HostWindow *known = find_window(window)) {
    *known = {window, proc, context};
    return true;
  }
  if (window_count >= kMaxHostWindows) return false;
  windows[window_count++] = {window, proc, context};
  return true;
}

void host_window_remove(uint64_t window) {
  HostWindow *known = find_window(window);
  // The last entry fills the gap: removing slot 0 of three copies slot 2 there and leaves a count
  // of two. A pointer from find_window may therefore name another window after a removal.
  if (!known) return;
  *known = windows[--window_count];
}

int32_t host_window_count() { return window_count; }

void host_post_quit() { quit_posted = true; }
bool host_quit_posted() { return quit_posted; }
void host_clear_quit() { quit_posted = false; }

int32_t host_pump_events() {
  int32_t dispatched = 0;
  if (!connection || x11_connection_lost(connection)) return 0;
  // The quit flag is tested before each event, so those not yet taken stay queued. XPending above
  // zero means that XNextEvent does not block.
  while (!quit_posted && XPending(connection) > 0) {
    XEvent event;
    XNextEvent(connection, &event);
    HostWindow *target = find_window(event.xany.window);
    if (!target || !target->proc) continue;
    host_message message = translate(connection, event);
    // target is not used after this call, since the procedure may add or remove windows and change
    // what the slot holds.
    target->proc(target->context, &message);
    ++dispatched;
  }
  return dispatched;
}
