// Console keys: waiting for and reading keys (arrow and editing keys come as 224
// then a scan code, function keys as 0 then a scan code), the pause prompt, the
// masked line editor and the line editor's cursor record.
#pragma once

#include <cstdint>

// The line editor's cursor record (1-based). Made from the current cursor, with
// no saved position.
struct cursor_pos {
  int32_t column;
  int32_t row;
  int32_t saved_column;
  int32_t saved_row;
  cursor_pos();
};

// Flags of cursor_move, applied in this order: restore, one horizontal move, one
// vertical move, save. Flags 0 only remembers the cursor.
enum : int32_t {
  CURSOR_SAVE = 0x1,
  CURSOR_RESTORE = 0x2,
  CURSOR_RIGHT = 0x4,
  CURSOR_LEFT = 0x8,
  CURSOR_UP = 0x10,
  CURSOR_DOWN = 0x20,
  CURSOR_LINE_START = 0x100,
  CURSOR_LINE_END = 0x200,
};
void cursor_move(cursor_pos *record, int32_t flags);

// Keys. End of input reads as ESC (27), so no wait outlives standard input.
int console_key_waiting();
int console_read_key();
// Waits up to the given time for a key; 1 when one is waiting.
int console_wait_key(int32_t milliseconds);
void console_discard_keys();
// Gives the terminal back its line mode before a line is read from standard input.
void console_line_input();

// Discards waiting keys, prints the prompt, waits for a key (and prints a line end
// first when line_end is set); returns the key's code.
int wait_for_key(const char *prompt, int line_end);
int pause_prompt(const char *prompt);

// The line editor: edits buffer (room for n + 1 bytes; n is clamped to 1..255)
// and returns the key that ended input in its low byte (10 for an empty line).
// Ctrl-C, Escape and F10 (27) leave the buffer unchanged.
int console_read_line(char *buffer, int32_t n, int masked, char mask);
