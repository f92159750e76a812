// The plug-in's window on Xlib: the display connection (opened on first use, X
// errors trapped, a lost server ends the process), its one window, X events turned
// into neutral messages, the cursor display count, the clock and console keys.
#pragma once

#include <cstdint>

union _XEvent;

// ---- Neutral messages: what the window's message logic works on ----

enum win_msg_kind : int32_t {
  WIN_MSG_NONE,       // an event the window logic ignores
  WIN_MSG_PAINT,      // the last of a series of exposures
  WIN_MSG_CLOSE,      // the window manager (or a test) asks the window to close
  WIN_MSG_KEYDOWN,    // vk holds the key
  WIN_MSG_KILLFOCUS,  // the window lost the keyboard focus
  WIN_MSG_MOUSEMOVE,  // x, y, left, right
};

// Key codes of WIN_MSG_KEYDOWN: ESC, SPACE, and one code for every other key.
enum : int32_t { WIN_VK_ESCAPE = 27, WIN_VK_SPACE = 32, WIN_VK_OTHER = 0xFF };

struct win_msg {
  win_msg_kind kind;
  uint64_t window;
  int32_t vk;
  int16_t x, y;
  bool left, right;  // buttons held during a move
};

// The atoms a translation needs to recognise a close request.
struct win_close_atoms {
  unsigned long wm_protocols;
  unsigned long wm_delete_window;
};

// Turns one X event for our window into a message; false (kind NONE) for events
// the window logic does not handle. Needs no display.
bool x11_translate_event(const _XEvent *event, const win_close_atoms &atoms, win_msg *out);

// ---- Connection ----

// Opens the display on first use; false when there is none.
bool x11_connect();
bool x11_connected();
// Why the display could not be opened, naming it ("" while connected or untried).
const char *x11_connect_failure();
// Why the last window could not be made, for the user: the display's failure, or
// the manager's window that is not there; "" when there is nothing to say.
const char *x11_window_failure();
// Destroys our window, frees the cursor, restores the error handlers and closes the
// display (the library's end, and between tests).
void x11_shutdown();
// Screen size in pixels and its vertical resolution in dots per inch (96 without a
// display).
bool x11_screen_size(int32_t *width, int32_t *height);
int32_t x11_screen_dpi();

// ---- The window ----

struct win_create_params {
  int32_t x, y, width, height;
  bool fullscreen;         // override-redirect over the root, raised and focused
  const char *title;
  const char *class_name;  // the second part of WM_CLASS
  // A screensaver manager's window to draw in: the window becomes its child at
  // (0, 0), sized to it, and selects no key or mouse input, which stays the
  // manager's. 0 for a window of our own.
  uint64_t manager_window;
};

typedef void (*win_msg_handler)(const win_msg *message);

// X carries a window's sides in 16 bits: a longer side would be cut, not refused.
constexpr int32_t X11_MAX_WINDOW_SIDE = 65535;

// Creates the window, not yet shown. Answers the window id, 0 on failure (also
// when the manager's window is no window).
uint64_t x11_create_window(const win_create_params &params);
// Takes the root window as our window, to draw on it directly (its cursor stays
// as it is); it is cleared when it is "destroyed". Answers its id, 0 without a
// display.
uint64_t x11_adopt_root_window();
// Maps the window and waits (a second at most) until it is shown; the exposure that
// arrives meanwhile goes to handler. A full-screen window is raised and focused.
void x11_show_window(uint64_t window, bool fullscreen, win_msg_handler handler);
void x11_move_window(uint64_t window, int32_t x, int32_t y);
// True while window is our window and has not been destroyed.
bool x11_window_alive(uint64_t window);
// Destroys our window once (the root is only cleared); later drawing on it does
// nothing.
void x11_destroy_window(uint64_t window);
// Makes window a child of parent (decimal X id, or hexadecimal with "0x"), sized
// to it, without raising or focusing it. False when the parent is no window.
bool x11_reparent_preview(uint64_t window, uint64_t parent);
// Size of the window with its border, and of its drawing area; false (0, 0) when
// the window is gone.
bool x11_outer_size(uint64_t window, int32_t *width, int32_t *height);
bool x11_client_size(uint64_t window, int32_t *width, int32_t *height);

// Takes one waiting event and translates it; false when none was waiting.
bool x11_next_message(win_msg *out);

// ---- Cursor: a display count, as the system keeps one for a program ----

// show adds one, hide takes one away; the cursor over our window is visible while
// the count is 0 or more. Both answer the new count.
int32_t x11_cursor_show();
int32_t x11_cursor_hide();
int32_t x11_cursor_count();

// ---- Clock and console keys ----

// The monotonic clock in milliseconds, 32 bits wrapping.
uint32_t win_clock_ms();
void win_sleep_ms(int32_t milliseconds);
// A key from the console when standard input is a terminal: -1 when none is
// waiting, else its code (a whole escape sequence counts as one key that is
// neither ESC nor SPACE).
int32_t win_console_key();

// ---- For the drawing layer ----
struct _XDisplay;
_XDisplay *x11_display();
unsigned long x11_root_window();
// The error code of the last X error seen since the last call (0 when none).
int32_t x11_take_error();
// Sends the requests buffered so far without reading what the server sent: what
// arrived stays for the message pump.
void x11_send();
// After a drawing primitive: sends its requests, unless the host has promised to
// ask for held output before it blocks; then they wait for that, for the next
// send, or for a primitive made some 40 ms after the oldest held one, so a burst
// of primitives goes to the server in one write.
void x11_send_drawing();
// Sends held drawing, if any (before a wait, and when the host asks).
void x11_send_held();
// The host promised to ask for held output before every wait.
void x11_host_sends_held();
