// The host's own X windows (input box, message boxes) and the pump that drains
// their events. Each event becomes a neutral message record handed to the
// window's procedure, so window logic can be tested without a display.
#pragma once

#include <cstdint>

struct _XDisplay;

enum host_message_kind : int32_t {
  HOST_MSG_OTHER,
  HOST_MSG_PAINT,
  HOST_MSG_KEY_DOWN,
  HOST_MSG_KEY_UP,
  HOST_MSG_BUTTON_DOWN,
  HOST_MSG_BUTTON_UP,
  HOST_MSG_MOTION,
  HOST_MSG_CLOSE,  // the window manager asks the window to close
  HOST_MSG_FOCUS_IN,
  HOST_MSG_FOCUS_OUT,
  HOST_MSG_SIZE,
};

struct host_message {
  uint64_t window;
  host_message_kind kind;
  int32_t x, y;         // pointer position, or the new size for HOST_MSG_SIZE
  uint32_t code;        // key symbol or button number
  uint32_t modifiers;   // X modifier state
};

typedef void (*host_window_proc)(void *context, const host_message *message);

// The host's display connection, opened on first use; null when there is no display.
_XDisplay *host_display();
// Closes the connection (its windows are forgotten); the next host_display opens anew.
void host_display_close();
// Registers a window of the host's connection with its procedure; false when full.
bool host_window_add(uint64_t window, host_window_proc proc, void *context);
void host_window_remove(uint64_t window);
int32_t host_window_count();

// "Quit posted": once set it stays set until cleared, and every pump stops at once.
void host_post_quit();
bool host_quit_posted();
void host_clear_quit();

// Dispatches every waiting event of the host's windows (events of other windows are
// dropped). Does nothing when the host has no connection or a quit is posted, and
// stops as soon as a procedure posts a quit. Returns the count dispatched.
int32_t host_pump_events();
