// The console: opening it, the safe writer and console_printf, colour names and
// attributes, the cursor, clearing and scrolling, reading the screen back, the
// console window and its title. One process-global console; single-threaded.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>

// The screen as console_get_text_info describes it (1-based cursor).
struct console_text_info {
  uint8_t window_left;
  uint8_t window_top;
  uint8_t window_right;
  uint8_t window_bottom;
  uint8_t attribute;
  uint8_t normal_attribute;  // always 0
  uint8_t mode;              // always 255
  uint8_t height;
  uint8_t width;
  uint8_t cursor_x;
  uint8_t cursor_y;
};

// Set while the console is open.
extern int16_t console_is_open;

// The sixteen colour names, by index (bits 0-3: 1 blue, 2 green, 4 red, 8 bright).
extern const char *const console_colour_names[16];

// The sixteen colours by index, as console_colour_names names them.
enum : int32_t {
  CONSOLE_BLACK = 0,
  CONSOLE_DARK_BLUE = 1,
  CONSOLE_DARK_GREEN = 2,
  CONSOLE_DARK_CYAN = 3,
  CONSOLE_DARK_RED = 4,
  CONSOLE_DARK_MAGENTA = 5,
  CONSOLE_DARK_YELLOW = 6,
  CONSOLE_GREY = 7,
  CONSOLE_DARK_GREY = 8,
  CONSOLE_BLUE = 9,
  CONSOLE_GREEN = 10,
  CONSOLE_CYAN = 11,
  CONSOLE_RED = 12,
  CONSOLE_MAGENTA = 13,
  CONSOLE_YELLOW = 14,
  CONSOLE_WHITE = 15,
};

// The attribute of a foreground colour on a background colour (bits 4-7).
constexpr int32_t console_attr_of(int32_t fg, int32_t bg) { return fg | bg << 4; }
// The plain attribute the console starts with and goes back to.
constexpr int32_t CONSOLE_PLAIN = console_attr_of(CONSOLE_GREY, CONSOLE_BLACK);

// Opening, closing and writing. console_open returns the output handle (non-zero)
// or 0 when there is no output.
intptr_t console_open(int32_t force);
void console_close();
// Writes a text in chunks of at most 52224 bytes; 1, or 0 on failure or a null text.
int SafeWriteFile(const char *text);
int SafeWriteFile(const char *text, size_t length);
// The system's error number of the last failed write (EBADF when the console
// could not be opened), 0 while none has failed.
int console_last_write_error();
// One line on standard error, after whatever the console has written: for what a
// user must be told even when standard output goes nowhere.
void console_warn(const char *format, ...) __attribute__((format(printf, 1, 2)));
// Formats and writes; returns the formatted length (0 when the console cannot open).
int console_printf(const char *format, ...) __attribute__((format(printf, 1, 2)));
int console_vprintf(const char *format, va_list args) __attribute__((format(printf, 1, 0)));

// Screen queries and attributes.
int32_t console_width();
int32_t console_height();
int console_get_text_info(console_text_info *info);
void console_set_attr(int32_t attr);
int32_t console_get_attr();
void console_set_fg(int32_t fg);
// bg is already shifted into bits 4-7.
void console_set_bg(int32_t bg);
void console_reset_attr();
// A colour name, alias or number; "" gives 0, an unknown word 7; numbers unchecked.
int32_t console_colour_index(const char *text);
int32_t console_background_attr(const char *text);

// Cursor (1-based).
int32_t console_cursor_x();
int32_t console_cursor_y();
void console_gotoxy(int32_t column, int32_t row);
void console_cursor_hide();
void console_cursor_show();

// Clearing, filling and scrolling.
void console_clear(char fill, int32_t attr);
void console_clear_to_eol(char fill);
void console_scroll_region(int32_t left, int32_t top, int32_t width, int32_t height, int32_t lines);

// Screen contents; the caller frees what these return (free).
char *console_read_text(int wrap);
uint16_t *console_read_attrs(int32_t *count);
int32_t console_write_attrs(const uint16_t *attrs, int32_t count);

// The console window. Where a terminal has no counterpart these do nothing and
// answer as a console whose window call had no effect.
intptr_t console_window();
intptr_t console_find_window_by_title();
void console_reset_title();
int console_maximize();
int console_minimize();
int console_restore();
int console_show();
int console_fullscreen();
int console_frame(int32_t restore);
void console_hide();
int console_is_visible();
void console_centre_window();
int console_move_window(int32_t x, int32_t y);
int console_set_buffer_size(int32_t columns, int32_t rows);
void console_resize(intptr_t handle, int32_t columns, int32_t rows);
void console_resize_stdout(int32_t columns, int32_t rows);
// The console title: set returns 1; get copies at most size - 1 bytes and returns
// the title's length, 0 when there is none.
int console_set_title(const char *title);
int32_t console_get_title(char *buffer, int32_t size);
