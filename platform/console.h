// The console service: the one writer all console output goes through (stdio
// stdout), the shadow screen it feeds, ANSI colours, cursor and window sequences,
// and key input from a terminal decoded into the two-code protocol.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// ---- Output channel ----

// Looks at standard output again: open or not, a terminal or not, and whether
// escape sequences may be written (a terminal, no NO_COLOR, TERM not "dumb").
void term_detect();
bool term_output_open();
bool term_is_terminal();
bool term_escapes_enabled();
// True when standard input and output are one terminal and output goes there (no
// test sink has taken it).
bool term_input_is_output_terminal();
// True when standard input is a terminal (where a person types the lines).
bool term_input_is_terminal();

// Writes text: updates the shadow screen, then writes the bytes unchanged to
// stdout and flushes. False on failure (term_last_error() tells why).
bool term_write(const char *data, size_t length);
void term_flush();
// Feeds the shadow screen with text the terminal echoed itself (a typed line).
void term_note_echo(const char *data, size_t length);
// The errno of the last failing call of this layer, 0 when none failed.
int term_last_error();

// ---- Test hooks ----

// Sends all output to sink instead of stdout; escapes chooses terminal mode
// (escape sequences written) or plain mode. A null sink restores stdout. A sink
// that cannot take the data returns false, and the write fails as it would on a
// full device.
typedef bool (*term_sink)(void *context, const char *data, size_t length);
void term_set_sink(term_sink sink, void *context, bool escapes);
// Appends all output, in plain mode, to *into until term_capture_end().
void term_capture_begin(std::string *into);
void term_capture_end();
// Forgets all state (screen, title, cursor, keys, saved terminal settings) and
// looks at the standard descriptors again.
void term_reset_for_tests();

// ---- Shadow screen (0-based positions) ----

int term_width();
int term_height();
void term_cursor(int *column, int *row);
// Moves the cursor; false (and nothing happens) when the position is off screen.
bool term_goto(int column, int row);
uint16_t term_attr();
void term_set_attr(uint16_t attr);
// Fills the whole screen with fill in the current attribute and homes the cursor.
void term_clear(char fill);
// Moves the cells of the source rectangle so its top left lands on the destination;
// source cells the destination does not cover get fill in fill_attr. False when the
// source rectangle is empty.
bool term_scroll(int left, int top, int right, int bottom, int dest_column, int dest_row,
                 char fill, uint16_t fill_attr);
// The bytes of the character in a cell (1 to 4, written to out) and its attribute.
size_t term_cell_text(int column, int row, char *out);
uint16_t term_cell_attr(int column, int row);
// Writes attributes from the top left, row by row; returns how many cells took one.
size_t term_write_attrs(const uint16_t *attrs, size_t count);
// Asks the terminal where its cursor is (only when both standard input and output
// are the terminal) and waits at most 100 ms; true when it answered in time. An
// answer that comes later, whole or in parts, is taken out of the input.
bool term_sync_cursor();

// Cursor shape and the window.
void term_set_cursor(bool visible, int32_t size);
bool term_cursor_visible();
int32_t term_cursor_size();
void term_set_title(const char *title);
const char *term_title();
enum term_window_op {
  TERM_WINDOW_RESTORE,
  TERM_WINDOW_MINIMIZE,
  TERM_WINDOW_MAXIMIZE,
  TERM_WINDOW_FULLSCREEN,
};
void term_window(term_window_op op);
bool term_window_visible();
void term_set_window_visible(bool visible);
void term_move_window(int x, int y);
// Asks for a new size; without a terminal the shadow screen takes it.
void term_resize(int columns, int rows);
// A pseudo window handle: $WINDOWID, else 1 when output goes to a terminal, else 0.
intptr_t term_window_id();

// ---- Keys ----

// True when a key code is ready (or input has ended, which reads as ESC).
bool term_key_waiting();
// The next key code; waits for it. Arrow and editing keys give 224 then the scan
// code, function keys 0 then the scan code; end of input gives 27.
int term_key_read();
// Waits up to the given time for a key; true when one is ready.
bool term_key_wait(int milliseconds);
void term_key_discard();
// Gives the terminal back its line mode (echo, line editing) before a line is read.
void term_keys_line_mode();
// The next byte typed, past any late cursor answer, for a reader of its own (the
// line editor); waits up to the timeout (-1: without limit). -1 when none came,
// -2 at end of input. Leaves the terminal's settings alone.
int term_input_byte(int timeout_ms);
