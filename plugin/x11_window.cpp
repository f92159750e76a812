// The plug-in's window on Xlib: its display connection with trapped errors, the
// one window (full-screen, windowed or a preview child), event translation, the
// cursor display count, the clock and console keys. See x11_window.h.
#include "plugin/x11_window.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xlibint.h>
#include <X11/Xutil.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "platform/x11_connect.h"
#include "plugin/x11_drawing.h"

namespace {

struct x11_state {
  Display *display = nullptr;
  Window window = 0;
  bool destroyed = false;
  Cursor blank = 0;
  int32_t cursor_count = 0;
  win_close_atoms atoms{};
  XErrorHandler previous_error = nullptr;
  XIOErrorHandler previous_io = nullptr;
  bool handlers_installed = false;
  bool shutting_down = false;
  const char *connect_failure = "";  // why the display could not be opened
  char window_failure[160] = "";     // why the last window could not be made on it
  // The window's geometry as its last ConfigureNotify (or a query) gave it, so
  // that asking for the size costs no round trip to the server. Only for a window
  // we made, which selects StructureNotifyMask and so hears of every change.
  bool size_tracked = false;
  bool size_known = false;
  int32_t width = 0, height = 0, border = 0;
  // Every event read so far went past note_geometry, as of this request number:
  // until a request is sent or the socket holds more, the size kept is current.
  bool all_noted = false;
  unsigned long noted_at_request = 0;
  int64_t looked_at_tick = -1;  // the coarse clock's reading at the last look at the socket
  // The host asks for held output before it blocks (see x11_send_drawing).
  bool host_sends_held = false;
  int64_t held_since = -1;  // the coarse clock when the oldest held drawing was made
};

x11_state x11;
volatile int32_t last_error_code = 0;

// X errors never end the process: a bad parent id, or drawing on a window the
// user already ended, only leaves the code for whoever asks.
int trap_x_error(Display *, XErrorEvent *event) {
  last_error_code = event->error_code;
  return 0;
}

// The global handler stays silent so that the one line below is all that shows.
int silent_io_error(Display *) { return 0; }

// Xlib cannot go on without its server: one line, and the host's exit code 0.
void server_lost(Display *, void *) {
  bool again = x11.shutting_down;  // lost while the process was already ending
  x11.display = nullptr;
  fflush(stdout);
  fputs("vexa_win: display connection lost\n", stderr);
  if (again) _exit(0);
  exit(0);
}

void install_handlers() {
  if (x11.handlers_installed) return;
  x11.previous_error = XSetErrorHandler(trap_x_error);
  x11.previous_io = XSetIOErrorHandler(silent_io_error);
  x11.handlers_installed = true;
}

// Puts back what was there before, unless someone replaced ours meanwhile.
void restore_handlers() {
  if (!x11.handlers_installed) return;
  XErrorHandler current = XSetErrorHandler(x11.previous_error);
  if (current != trap_x_error) XSetErrorHandler(current);
  XIOErrorHandler current_io = XSetIOErrorHandler(x11.previous_io);
  if (current_io != silent_io_error) XSetIOErrorHandler(current_io);
  x11.handlers_installed = false;
}

Cursor blank_cursor() {
  if (x11.blank || !x11.display) return x11.blank;
  Window root = DefaultRootWindow(x11.display);
  Pixmap empty = XCreatePixmap(x11.display, root, 1, 1, 1);
  XColor black{};
  x11.blank = XCreatePixmapCursor(x11.display, empty, empty, &black, &black, 0, 0);
  XFreePixmap(x11.display, empty);
  return x11.blank;
}

// The count decides over our window only, as it does over a program's own windows;
// the pointer over the root (the desktop we may be drawing on) stays the user's.
void apply_cursor() {
  if (!x11_window_alive(x11.window) || x11.window == DefaultRootWindow(x11.display)) return;
  if (x11.cursor_count < 0)
    XDefineCursor(x11.display, x11.window, blank_cursor());
  else
    XUndefineCursor(x11.display, x11.window);
  XFlush(x11.display);
}

// Takes the geometry from a ConfigureNotify of our window; a DestroyNotify leaves
// the size to the server again. True for an event about our window's geometry.
bool note_geometry(const XEvent *event) {
  if (!x11.size_tracked) return false;
  if (event->type == DestroyNotify && event->xdestroywindow.window == x11.window) {
    x11.size_known = false;
    return true;
  }
  if (event->type != ConfigureNotify || event->xconfigure.window != x11.window) return false;
  x11.width = event->xconfigure.width;
  x11.height = event->xconfigure.height;
  x11.border = event->xconfigure.border_width;
  x11.size_known = true;
  return true;
}

// The coarse monotonic clock in nanoseconds: it moves once per kernel tick (a
// few milliseconds) and is read without entering the kernel.
int64_t coarse_tick() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
  return static_cast<int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

void mark_all_noted() {
  x11.all_noted = true;
  x11.noted_at_request = XNextRequest(x11.display);
  x11.looked_at_tick = coarse_tick();
}

// True when the server has sent nothing that is still unread on the socket.
bool socket_quiet() {
  pollfd watch{ConnectionNumber(x11.display), POLLIN, 0};
  return poll(&watch, 1, 0) == 0;
}

// True when no event can have arrived unseen since mark_all_noted: no request
// was sent since (a reply's wait may read events without noting them) and the
// socket holds nothing unread. Costs one poll instead of reading the connection,
// and not even that within the coarse clock's tick of the last look: a frame asks
// for the size many times in a row, and a change that arrived that lately shows
// at the next look, as if it had come a moment later.
bool nothing_new_since_noted() {
  if (!x11.all_noted || XNextRequest(x11.display) != x11.noted_at_request) return false;
  int64_t now = coarse_tick();
  if (now == x11.looked_at_tick) return true;
  if (!socket_quiet()) return false;
  x11.looked_at_tick = now;
  return true;
}

// Reads what the server has sent so far and notes every geometry change waiting
// in the queue, leaving the events there for the message pump.
Bool note_without_taking(Display *, XEvent *event, XPointer) {
  note_geometry(event);
  return False;
}

// The window's size and border width: remembered while tracked, else asked of
// the server. False when the window is gone.
bool window_geometry(uint64_t window, int32_t *width, int32_t *height, int32_t *border) {
  if (!x11_window_alive(window)) return false;
  if (x11.size_tracked && !nothing_new_since_noted()) {
    XEvent unused;
    XCheckIfEvent(x11.display, &unused, note_without_taking, nullptr);
    mark_all_noted();
  }
  if (!x11.size_tracked || !x11.size_known) {
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(x11.display, window, &attributes)) return false;
    x11.width = attributes.width;
    x11.height = attributes.height;
    x11.border = attributes.border_width;
    x11.size_known = x11.size_tracked;
  }
  *width = x11.width;
  *height = x11.height;
  *border = x11.border;
  return true;
}

void set_title(Window window, const char *title) {
  XStoreName(x11.display, window, title);
  Atom net_wm_name = XInternAtom(x11.display, "_NET_WM_NAME", False);
  Atom utf8 = XInternAtom(x11.display, "UTF8_STRING", False);
  XChangeProperty(x11.display, window, net_wm_name, utf8, 8, PropModeReplace,
                  reinterpret_cast<const unsigned char *>(title), static_cast<int>(strlen(title)));
}

void set_properties(Window window, const win_create_params &params) {
  set_title(window, params.title ? params.title : "");
  XClassHint hint{};
  char res_name[] = "driftglow";
  char res_class[257];
  snprintf(res_class, sizeof res_class, "%s", params.class_name ? params.class_name : "");
  hint.res_name = res_name;
  hint.res_class = res_class;
  XSetClassHint(x11.display, window, &hint);
  Atom protocols[] = {static_cast<Atom>(x11.atoms.wm_delete_window)};
  XSetWMProtocols(x11.display, window, protocols, 1);
  if (!params.fullscreen) {
    XSizeHints size{};
    size.flags = USPosition | USSize;
    size.x = params.x;
    size.y = params.y;
    size.width = params.width;
    size.height = params.height;
    XSetWMNormalHints(x11.display, window, &size);
  }
}

// Waits (a second at most) for the mapping and the first exposure, handing each
// message to the handler, so the window is viewable before it takes the focus.
void wait_until_shown(Window window, win_msg_handler handler) {
  bool mapped = false, exposed = false;
  uint32_t start = win_clock_ms();
  while ((!mapped || !exposed) && win_clock_ms() - start < 1000) {
    XEvent event;
    if (XCheckTypedWindowEvent(x11.display, window, MapNotify, &event)) {
      mapped = true;
      continue;
    }
    if (XCheckTypedWindowEvent(x11.display, window, Expose, &event)) {
      exposed = true;
      win_msg message{};
      if (x11_translate_event(&event, x11.atoms, &message) && handler) handler(&message);
      continue;
    }
    win_sleep_ms(2);
  }
}

// The size of a window we may not own, asked under the trap so that a bad id only
// answers false.
bool window_size(uint64_t window, int32_t *width, int32_t *height) {
  XSync(x11.display, False);
  x11_take_error();
  XWindowAttributes attributes{};
  Status ok = XGetWindowAttributes(x11.display, window, &attributes);
  XSync(x11.display, False);
  if (!ok || x11_take_error() != 0) return false;
  *width = attributes.width;
  *height = attributes.height;
  return true;
}

}  // namespace

// ---------------------------------------------------------------- translation

bool x11_translate_event(const _XEvent *event, const win_close_atoms &atoms, win_msg *out) {
  *out = win_msg{};
  out->window = event->xany.window;
  switch (event->type) {
    case KeyPress: {
      XKeyEvent key = event->xkey;
      KeySym symbol = XLookupKeysym(&key, 0);
      out->kind = WIN_MSG_KEYDOWN;
      out->vk = symbol == XK_Escape ? WIN_VK_ESCAPE : symbol == XK_space ? WIN_VK_SPACE : WIN_VK_OTHER;
      return true;
    }
    case MotionNotify:
      out->kind = WIN_MSG_MOUSEMOVE;
      out->x = static_cast<int16_t>(event->xmotion.x);
      out->y = static_cast<int16_t>(event->xmotion.y);
      out->left = (event->xmotion.state & Button1Mask) != 0;
      out->right = (event->xmotion.state & Button3Mask) != 0;
      return true;
    case Expose:
      if (event->xexpose.count != 0) return false;
      out->kind = WIN_MSG_PAINT;
      return true;
    case ClientMessage:
      if (event->xclient.message_type != atoms.wm_protocols || event->xclient.format != 32 ||
          static_cast<unsigned long>(event->xclient.data.l[0]) != atoms.wm_delete_window)
        return false;
      out->kind = WIN_MSG_CLOSE;
      return true;
    case FocusOut: {
      // The focus-out that XSetInputFocus itself causes (detail NotifyPointer) and
      // those between our own windows are no loss of focus.
      int mode = event->xfocus.mode, detail = event->xfocus.detail;
      if (mode != NotifyNormal && mode != NotifyWhileGrabbed) return false;
      if (detail == NotifyInferior || detail == NotifyPointer || detail == NotifyPointerRoot ||
          detail == NotifyDetailNone)
        return false;
      out->kind = WIN_MSG_KILLFOCUS;
      return true;
    }
    default:
      return false;
  }
}

// ---------------------------------------------------------------- connection

bool x11_connect() {
  if (x11.display) return true;
  install_handlers();
  x11.display = x11_open_display_within(nullptr, X11_CONNECT_MILLISECONDS, &x11.connect_failure);
  if (!x11.display) {
    restore_handlers();
    return false;
  }
  XSetIOErrorExitHandler(x11.display, server_lost, nullptr);
  x11.atoms.wm_protocols = XInternAtom(x11.display, "WM_PROTOCOLS", False);
  x11.atoms.wm_delete_window = XInternAtom(x11.display, "WM_DELETE_WINDOW", False);
  return true;
}

bool x11_connected() { return x11.display != nullptr; }

const char *x11_connect_failure() { return x11.display ? "" : x11.connect_failure; }

const char *x11_window_failure() { return x11.display ? x11.window_failure : x11.connect_failure; }

void x11_shutdown() {
  x11.shutting_down = true;
  if (x11.display) {
    dc_release_context();
    x11_destroy_window(x11.window);
    if (x11.blank) XFreeCursor(x11.display, x11.blank);
    XSync(x11.display, False);
    XCloseDisplay(x11.display);
  }
  restore_handlers();
  x11 = x11_state{};
}

bool x11_screen_size(int32_t *width, int32_t *height) {
  *width = *height = 0;
  if (!x11_connect()) return false;
  int screen = DefaultScreen(x11.display);
  *width = DisplayWidth(x11.display, screen);
  *height = DisplayHeight(x11.display, screen);
  return true;
}

int32_t x11_screen_dpi() {
  if (!x11_connect()) return 96;
  int screen = DefaultScreen(x11.display);
  int millimetres = DisplayHeightMM(x11.display, screen);
  if (millimetres <= 0) return 96;
  // Pixels per 25.4 mm, rounded.
  int64_t pixels = DisplayHeight(x11.display, screen);
  return static_cast<int32_t>((pixels * 254 + millimetres * 5) / (millimetres * 10));
}

_XDisplay *x11_display() { return x11.display; }

unsigned long x11_root_window() { return x11.display ? DefaultRootWindow(x11.display) : 0; }

int32_t x11_take_error() {
  int32_t code = last_error_code;
  last_error_code = 0;
  return code;
}

void x11_send() {
  if (!x11.display) return;
  LockDisplay(x11.display);
  _XSend(x11.display, nullptr, 0);
  UnlockDisplay(x11.display);
}

// A script that draws while it computes, without waiting, still shows its drawing
// within this long: the next primitive after it sends all that is held.
constexpr int64_t kLongestHoldNs = 40 * 1000000;

void x11_send_drawing() {
  if (!x11.host_sends_held) {
    x11_send();
    return;
  }
  int64_t now = coarse_tick();
  if (x11.held_since < 0) {
    x11.held_since = now;
  } else if (now - x11.held_since >= kLongestHoldNs) {
    x11_send();
    x11.held_since = -1;
  }
}

void x11_send_held() {
  if (x11.display && x11.display->bufptr != x11.display->buffer) x11_send();
  x11.held_since = -1;
}

void x11_host_sends_held() { x11.host_sends_held = true; }

// ---------------------------------------------------------------- the window

uint64_t x11_create_window(const win_create_params &params) {
  if (!x11_connect()) return 0;
  int screen = DefaultScreen(x11.display);
  Window parent = DefaultRootWindow(x11.display);
  int32_t x = params.x, y = params.y, width = params.width, height = params.height;
  long events = KeyPressMask | PointerMotionMask | FocusChangeMask | ExposureMask | StructureNotifyMask;
  x11.window_failure[0] = 0;
  if (params.manager_window) {
    if (!window_size(params.manager_window, &width, &height)) {
      snprintf(x11.window_failure, sizeof x11.window_failure, "no window %llu (0x%llx) on display \"%s\"",
               static_cast<unsigned long long>(params.manager_window),
               static_cast<unsigned long long>(params.manager_window), DisplayString(x11.display));
      return 0;
    }
    parent = params.manager_window;
    x = y = 0;
    events = ExposureMask | StructureNotifyMask;
  }
  XSetWindowAttributes attributes{};
  attributes.background_pixel = BlackPixel(x11.display, screen);
  attributes.event_mask = events;
  attributes.backing_store = NotUseful;
  attributes.override_redirect = params.fullscreen && !params.manager_window ? True : False;
  unsigned long mask = CWBackPixel | CWEventMask | CWBackingStore | CWOverrideRedirect;
  Window window = XCreateWindow(x11.display, parent, x, y, static_cast<unsigned>(width > 0 ? width : 1),
                                static_cast<unsigned>(height > 0 ? height : 1), 0, CopyFromParent, InputOutput,
                                CopyFromParent, mask, &attributes);
  if (!window) return 0;
  x11.window = window;
  x11.destroyed = false;
  x11.size_tracked = true;
  x11.size_known = false;
  set_properties(window, params);
  apply_cursor();
  return window;
}

uint64_t x11_adopt_root_window() {
  if (!x11_connect()) return 0;
  x11.window = DefaultRootWindow(x11.display);
  x11.destroyed = false;
  x11.size_tracked = false;  // the root's changes are not selected
  x11.size_known = false;
  return x11.window;
}

void x11_show_window(uint64_t window, bool fullscreen, win_msg_handler handler) {
  if (!x11_window_alive(window)) return;
  if (fullscreen)
    XMapRaised(x11.display, window);
  else
    XMapWindow(x11.display, window);
  XFlush(x11.display);
  wait_until_shown(window, handler);
  if (fullscreen) {
    XSetInputFocus(x11.display, window, RevertToParent, CurrentTime);
    XFlush(x11.display);
  }
}

void x11_move_window(uint64_t window, int32_t x, int32_t y) {
  if (!x11_window_alive(window)) return;
  XMoveWindow(x11.display, window, x, y);
  XFlush(x11.display);
}

bool x11_window_alive(uint64_t window) {
  return x11.display && window != 0 && window == x11.window && !x11.destroyed;
}

void x11_destroy_window(uint64_t window) {
  if (!x11_window_alive(window)) return;
  if (window == DefaultRootWindow(x11.display)) {
    XClearWindow(x11.display, window);
  } else {
    XDestroyWindow(x11.display, window);
  }
  x11.destroyed = true;
  XFlush(x11.display);
}

bool x11_reparent_preview(uint64_t window, uint64_t parent) {
  if (!x11_window_alive(window) || parent == 0) return false;
  int32_t width = 0, height = 0;
  if (!window_size(parent, &width, &height)) return false;
  set_title(window, "Preview");
  XReparentWindow(x11.display, window, parent, 0, 0);
  XMoveResizeWindow(x11.display, window, 0, 0, static_cast<unsigned>(width), static_cast<unsigned>(height));
  XMapWindow(x11.display, window);
  XSync(x11.display, False);
  x11_take_error();
  return true;
}

bool x11_outer_size(uint64_t window, int32_t *width, int32_t *height) {
  *width = *height = 0;
  int32_t client_width, client_height, border;
  if (!window_geometry(window, &client_width, &client_height, &border)) return false;
  *width = client_width + 2 * border;
  *height = client_height + 2 * border;
  return true;
}

bool x11_client_size(uint64_t window, int32_t *width, int32_t *height) {
  *width = *height = 0;
  int32_t border;
  return window_geometry(window, width, height, &border);
}

bool x11_next_message(win_msg *out) {
  *out = win_msg{};
  if (!x11.display) return false;
  // With nothing queued and nothing to read on the socket no event waits: one poll
  // instead of Xlib's reads (the sending it would do first is done here).
  bool nothing_waits = XQLength(x11.display) == 0 && socket_quiet();
  if (nothing_waits) x11_send_held();
  if (nothing_waits || XPending(x11.display) <= 0) {
    mark_all_noted();  // every event read went through this function
    return false;
  }
  XEvent event;
  XNextEvent(x11.display, &event);
  note_geometry(&event);
  // Our window may go with its preview parent: no drawing on it after that.
  if (event.type == DestroyNotify && event.xdestroywindow.window == x11.window && x11.window != 0) {
    x11.destroyed = true;
    return true;
  }
  if (event.xany.window != x11.window) return true;
  x11_translate_event(&event, x11.atoms, out);
  return true;
}

// ---------------------------------------------------------------- cursor

int32_t x11_cursor_show() {
  x11.cursor_count++;
  apply_cursor();
  return x11.cursor_count;
}

int32_t x11_cursor_hide() {
  x11.cursor_count--;
  apply_cursor();
  return x11.cursor_count;
}

int32_t x11_cursor_count() { return x11.cursor_count; }

// ---------------------------------------------------------------- clock and keys

uint32_t win_clock_ms() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<uint32_t>(static_cast<uint64_t>(now.tv_sec) * 1000u + static_cast<uint64_t>(now.tv_nsec) / 1000000u);
}

void win_sleep_ms(int32_t milliseconds) {
  if (milliseconds <= 0) return;
  x11_send_held();
  timespec wait{milliseconds / 1000, static_cast<long>(milliseconds % 1000) * 1000000L};
  while (nanosleep(&wait, &wait) != 0) {
  }
}

namespace {

bool byte_within(int milliseconds, unsigned char *byte) {
  if (milliseconds > 0) x11_send_held();
  pollfd watch{STDIN_FILENO, POLLIN, 0};
  if (poll(&watch, 1, milliseconds) <= 0 || !(watch.revents & POLLIN)) return false;
  return read(STDIN_FILENO, byte, 1) == 1;
}

}  // namespace

int32_t win_console_key() {
  // Piped input belongs to the script, never to a key poll.
  if (!isatty(STDIN_FILENO)) return -1;
  termios saved{};
  if (tcgetattr(STDIN_FILENO, &saved) != 0) return -1;
  termios raw = saved;
  raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
  raw.c_cc[VMIN] = 0;
  raw.c_cc[VTIME] = 0;
  tcsetattr(STDIN_FILENO, TCSANOW, &raw);
  int32_t key = -1;
  unsigned char byte = 0;
  if (byte_within(0, &byte)) {
    key = byte;
    // A lone ESC is the key; ESC followed by "[" or "O" starts a sequence (an arrow,
    // a function key), which is read whole and counts as some other key.
    unsigned char next = 0;
    if (byte == 27 && byte_within(25, &next)) {
      key = WIN_VK_OTHER;
      if (next == '[' || next == 'O') {
        unsigned char tail = 0;
        while (byte_within(5, &tail) && !(tail >= 0x40 && tail <= 0x7E)) {
        }
      }
    }
  }
  tcsetattr(STDIN_FILENO, TCSANOW, &saved);
  return key;
}
