// Opening an X display with a time limit: a display address that accepts the
// connection and never answers must not hold the program for ever. Only platform
// and plug-in window code includes this header.
#pragma once

struct _XDisplay;

// How long a connection may take before the display counts as absent.
constexpr int X11_CONNECT_MILLISECONDS = 5000;

// Opens the named display (XOpenDisplay's rules; null or "" means $DISPLAY).
// Null when it cannot be opened or has not answered within the time; then *why
// (when given) receives a line for the user naming the display. The attempt that
// ran out of time is left behind, and until it ends every further one fails at
// once.
_XDisplay *x11_open_display_within(const char *name, int milliseconds, const char **why);
