// The plug-in's one window: the process-global state vexaWinState, creating the
// window, the window procedure that turns keys, drags and closing into the end of
// the screensaver, the bounded message pumps and the text-cell metrics.
#pragma once

#include <cstdint>

#include "platform/screensaver.h"
#include "plugin/x11_drawing.h"
#include "plugin/x11_window.h"

struct vexa_win_state {
  uint64_t hwnd;  // kept after the user ended the window; cleared by "win close"
  int32_t open;
  int32_t active;
  int32_t preview;
  int32_t quit_on_drag;
  int32_t movequit;
  int32_t closeonlostfocus;
  int32_t class_registered;
  char class_name[257];
  int32_t pos_x, pos_y;  // text cells while cell_mode is set, else pixels
  int32_t cell_mode;
  int32_t font_size;
  int32_t bold, italic, underline;
  char *face;  // owned (malloc), null when none
  colorref fg, bg;
  int32_t win_x, win_y, win_w, win_h;
  int32_t columns, rows;
  int32_t paint_count;
  int32_t last_mouse_x, last_mouse_y;
  int32_t win_calls;
  // The window lives in a screensaver manager's window (or on the root): the
  // manager owns the keys and the mouse, and its termination request ends the window.
  int32_t saver;
};

extern vexa_win_state vexaWinState;

// Gives vexaWinState its start values again (a fresh load has them already).
void win_state_reset();

// Answers of window_proc: what it returns for a message it handles, and for one it
// leaves to the platform.
enum : int32_t { WIN_ANSWER_DEFAULT = -1 };

// Creates, shows and (full-screen) raises and focuses the window at win_x .. win_h;
// answers the handle, 0 on failure (after the message).
uint64_t create_window(int32_t windowed, int32_t small_font, int32_t large_font, int32_t centre, const char *title);
// Creates the window where the screensaver manager handed it over (a child of its
// window, or the root itself) and sets `saver`; the font flags as create_window's.
// Answers the handle, 0 on failure.
uint64_t create_saver_window(const saver_target &target, int32_t small_font, int32_t large_font, const char *title);
// The window procedure over a neutral message.
int32_t window_proc(uint64_t hwnd, const win_msg &message);
// Dispatches messages, at most one every 10 ms, for the given time or until a close
// request was dispatched.
void pump_wait(int32_t milliseconds);
// Dispatches every waiting message.
void pump_messages();
// Raises the cursor display count by one.
void show_cursor();

// A position worked out from script numbers (sums, products, turned lengths),
// held to the 32-bit range instead of overflowing it; NaN gives 0.
int32_t coordinate(int64_t value);
int32_t coordinate(double value);

// Text-cell metrics for the current font_size (0 for sizes without metrics).
int32_t column_to_x(int32_t column);
int32_t row_to_y(int32_t row);
// Columns and rows of the current window's drawing area for a font size; stored
// in columns and rows, and answered.
int32_t compute_columns(int32_t font_size);
int32_t compute_rows(int32_t font_size);
void set_text_pos(int32_t x, int32_t y);
// 255 while a window is open, else 0.
int32_t window_busy();

// A message box: here one line "Error: <text>" on stderr.
void message_box(const char *text);
// The message box for a fault caught inside a drawing or window routine.
void exception_box();
