// Connections to the X server for the platform layer's own use: errors trapped
// (never fatal), a lost connection survived, and event waits with a deadline.
// Only platform code includes this header.
#pragma once

#include <cstdint>

struct _XDisplay;
union _XEvent;

// True when $DISPLAY names a display.
bool x11_display_named();
// Opens $DISPLAY with the trapping handlers installed; null when there is none.
_XDisplay *x11_open_display();
void x11_close_display(_XDisplay *display);
// True once the connection was lost; every further call on it then does nothing.
bool x11_connection_lost(_XDisplay *display);
// The monotonic clock in milliseconds, for deadlines.
int64_t x11_now_ms();
// Takes the next event, waiting until the deadline; false on time-out or when the
// connection is lost.
bool x11_next_event(_XDisplay *display, _XEvent *event, int64_t deadline_ms);
