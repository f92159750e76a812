// The console: opening, the safe chunked writer and console_printf, colour names
// and attributes, cursor, clearing and scrolling, screen read-back and the window.
// Everything reaches the terminal through the platform's console service.
#include "incw/console.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "incw/dynamic_strings.h"
#include "incw/number_text.h"
#include "platform/console.h"

// Sends text, attributes, cursor moves and window requests to one terminal, and reads its cells
// back. Formatted output goes from console_printf through console_vprintf to SafeWriteFile, which
// opens the console on first use and hands the bytes on in chunks. The open flag and output_handle
// change together in console_open and console_close, so a write after a close opens the console
// again. Failed writes leave their error number and cause in shared state until a later write
// succeeds and clears the causes. Positions are 1-based here and 0-based in the term_ calls, so
// each crossing adds or subtracts one.
int16_t console_is_open = 0;

const char *const console_colour_names[16] = {
    "BLACK",    "DARKBLUE", "DARKGREEN", "DARKCYAN", "DARKRED", "DARKMAGENTA", "DARKYELLOW", "GREY",
    "DARKGREY", "BLUE",     "GREEN",     "CYAN",     "RED",     "MAGENTA",     "YELLOW",     "WHITE",
};

namespace {

constexpr size_t kWriteChunk = 52224;
// Counted in screen cells, not bytes: a screen of 120 by 50 has 6000 cells, of which
// console_read_text takes the first 4000.
constexpr int32_t kReadTextLimit = 4000;
constexpr int32_t kReadTextLine = 80;

intptr_t output_handle = 0;
// Starts at 20, so a show without an earlier hide still has a size to use.
int32_t remembered_cursor_size = 20;
int32_t saved_window_style = 0;

int last_write_error = 0;
// The failures told since the last write that worked.
std::vector<std::pair<std::string, int>> told;

// Stands in for the last-error report of the Windows services: one standard-error
// line with the system's reason, after whatever the console has written. Each
// cause is told once until a write works again: a program that writes on
// regardless must not flood the other stream with the same line.
void report_console_failure(const char *message, int error) {
  // An error of 0 is stored as EIO, so after a failure console_last_write_error never answers 0,
  // and strerror has a real reason to print.
  last_write_error = error ? error : EIO;
  for (const auto &cause : told)
    if (cause.first == message && cause.second == last_write_error) return;
  told.emplace_back(message, last_write_error);
  // console_warn writes to standard error directly and not through SafeWriteFile, so reporting a
  // failed write cannot call itself again.
  console_warn("%s: %s", message, strerror(last_write_error));
}

// The open flag is tested first, so terminal detection does not run again on every write.
bool ensure_open() { return console_is_open || console_open(0); }

// Opens the console when needed and answers its window, 0 when there is none.
intptr_t open_window() {
  // The result is ignored on purpose: the window id alone decides, so a window can be answered
  // even when output could not be opened.
  console_open(0);
  return console_window();
}

// Limits a value to 16777216 either way, so that narrowing the 64-bit scroll arithmetic to int
// cannot wrap.
int clamp_to_int(int64_t value) {
  if (value > 1 << 24) return 1 << 24;
  if (value < -(1 << 24)) return -(1 << 24);
  return static_cast<int>(value);
}

// The standard text-to-integer reading of a 32-bit long, which saturates.
int32_t read_long(const char *text) {
  int64_t value = read_int64(text);
  if (value > INT32_MAX) return INT32_MAX;
  if (value < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(value);
}

}  // namespace

// ---------------------------------------------------------------- opening and writing

intptr_t console_open(int32_t force) {
  // An open console answers at once; force runs detection again, and if that finds no output the
  // console ends up closed, with handle 0.
  if (console_is_open && !force) return output_handle;
  term_detect();
  if (!term_output_open()) {
    console_is_open = 0;
    output_handle = 0;
    return 0;
  }
  output_handle = 1;  // standard output
  console_is_open = 1;
  term_sync_cursor();
  return output_handle;
}

void console_close() {
  console_is_open = 0;
  output_handle = 0;
  term_flush();
  term_keys_line_mode();
}

int SafeWriteFile(const char *text, size_t length) {
  if (!text) return 0;
  if (!ensure_open()) {
    report_console_failure("Failed to open the console", EBADF);
    return 0;
  }
  // The loop runs at least once, so an empty text still makes one zero-length term_write and can
  // report a failure. 100000 bytes go out as 52224 and then 47776. When a later chunk fails the
  // answer is 0, although the earlier chunks have already been handed over.
  size_t done = 0;
  do {
    size_t chunk = length - done < kWriteChunk ? length - done : kWriteChunk;
    if (!term_write(text + done, chunk)) {
      report_console_failure("SafeWriteFile: Console not open", term_last_error());
      return 0;
    }
    done += chunk;
  } while (done < length);
  // Forgetting the causes lets the same failure be told again later; last_write_error keeps its
  // number.
  if (!told.empty()) told.clear();
  return 1;
}

int console_last_write_error() { return last_write_error; }

void console_warn(const char *format, ...) {
  // Flushing first keeps the line after earlier console output when both streams reach the same
  // screen.
  term_flush();
  va_list args;
  va_start(args, format);
  vfprintf(stderr, format, args);
  va_end(args);
  fputc('\n', stderr);
  fflush(stderr);
}

int SafeWriteFile(const char *text) { return text ? SafeWriteFile(text, strlen(text)) : 0; }

int console_vprintf(const char *format, va_list args) {
  if (!ensure_open()) {
    report_console_failure("Failed to open the console", EBADF);
    return 0;
  }
  char small[1024];
  va_list again;
  // The first vsnprintf uses up args, so the second pass for a long text needs its own copy, which
  // each return path must end with va_end.
  va_copy(again, args);
  int length = vsnprintf(small, sizeof small, format, args);
  if (length < 0) {
    va_end(again);
    return 0;
  }
  // The length excludes the closing zero byte: 1023 bytes still fit the stack buffer, while 1024
  // need the heap. The answer is the formatted length whether or not the write itself worked.
  if (static_cast<size_t>(length) < sizeof small) {
    va_end(again);
    SafeWriteFile(small, static_cast<size_t>(length));
    return length;
  }
  char *large = static_cast<char *>(malloc(static_cast<size_t>(length) + 1));
  if (large) {
    vsnprintf(large, static_cast<size_t>(length) + 1, format, again);
    SafeWriteFile(large, static_cast<size_t>(length));
    free(large);
  }
  va_end(again);
  return large ? length : 0;
}

int console_printf(const char *format, ...) {
  va_list args;
  va_start(args, format);
  int length = console_vprintf(format, args);
  va_end(args);
  return length;
}

// ---------------------------------------------------------------- queries and attributes

int32_t console_width() {
  if (!console_is_open) console_open(0);
  // Without output the answer is a fixed 80 columns, so callers can lay out text without testing
  // for 0.
  return term_output_open() ? term_width() : 80;
}

int32_t console_height() {
  if (!console_is_open) console_open(0);
  return term_output_open() ? term_height() : 24;
}

int console_get_text_info(console_text_info *info) {
  if (!info) return 0;
  if (!console_is_open) console_open(0);
  if (!term_output_open()) return 0;
  int width = term_width(), height = term_height(), column, row;
  term_cursor(&column, &row);
  info->window_left = 0;
  info->window_top = 0;
  info->window_right = static_cast<uint8_t>(width - 1);
  info->window_bottom = static_cast<uint8_t>(height - 1);
  info->attribute = static_cast<uint8_t>(term_attr());
  info->normal_attribute = 0;
  info->mode = 255;
  info->height = static_cast<uint8_t>(height);
  info->width = static_cast<uint8_t>(width);
  info->cursor_x = static_cast<uint8_t>(column + 1);
  info->cursor_y = static_cast<uint8_t>(row + 1);
  return 1;
}

void console_set_attr(int32_t attr) { term_set_attr(static_cast<uint16_t>(attr)); }

int32_t console_get_attr() { return term_output_open() ? term_attr() : 0; }

// Keeps the background bits and replaces the foreground: 12 over a current 0x1F gives 0x1C. fg is
// not masked, so a value above 15 would spill into the background bits.
void console_set_fg(int32_t fg) { console_set_attr(fg | (console_get_attr() & 0xF0)); }

void console_set_bg(int32_t bg) { console_set_attr((bg & 0xFF) | (console_get_attr() & 0x0F)); }

void console_reset_attr() { console_set_attr(CONSOLE_PLAIN); }

// Tries the aliases, then the table, then a number. "gray" and "darkgray" need their own tests
// because the table spells both with an e.
int32_t console_colour_index(const char *text) {
  if (!text || !*text) return 0;
  if (str_icmp(text, "white") == 0) return 15;
  if (str_icmp(text, "gray") == 0 || str_icmp(text, "grey") == 0) return 7;
  if (str_icmp(text, "darkgrey") == 0 || str_icmp(text, "darkgray") == 0) return 8;
  for (int32_t index = 0; index < 16; index++)
    if (str_icmp(text, console_colour_names[index]) == 0) return index;
  if (is_number_chars(text)) return read_long(text);
  return 7;
}

// The mask comes before the shift, so a huge number in the text cannot overflow it. "red" is 12
// and gives 0xC0, ready for console_set_bg.
int32_t console_background_attr(const char *text) { return (console_colour_index(text) & 0xFF) << 4; }

// ---------------------------------------------------------------- cursor

int32_t console_cursor_x() {
  if (!term_output_open()) return 0;
  int column, row;
  term_cursor(&column, &row);
  return column + 1;
}

int32_t console_cursor_y() {
  if (!term_output_open()) return 0;
  int column, row;
  term_cursor(&column, &row);
  return row + 1;
}

void console_gotoxy(int32_t column, int32_t row) {
  if (!term_output_open()) return;
  if (column < 1) column = 1;
  if (row < 1) row = 1;
  term_goto(column - 1, row - 1);
}

void console_cursor_hide() {
  // The size is noted only while the cursor is visible, so a second hide does not replace what the
  // first one remembered.
  if (term_cursor_visible()) remembered_cursor_size = term_cursor_size();
  term_set_cursor(false, term_cursor_size());
}

void console_cursor_show() { term_set_cursor(true, remembered_cursor_size ? remembered_cursor_size : 50); }

// ---------------------------------------------------------------- clearing and scrolling

void console_clear(char fill, int32_t attr) {
  if (attr >= 0) console_set_attr(attr);
  term_clear(fill ? fill : ' ');
  if (attr >= 0) console_set_attr(CONSOLE_PLAIN);
}

// The terminal alone shows the cleared line; plain output gets no filler blanks.
void console_clear_to_eol(char fill) {
  int32_t width = console_width();
  int32_t column = console_cursor_x();
  // The column is 1-based, so the count stops one short of the edge: at column 10 of 80, 70
  // fillers cover columns 10 to 79. The last column stays untouched, which keeps the line from
  // wrapping. The cursor is not moved back afterwards.
  int32_t count = width == 0 ? 79 - column : width - column;
  if (count <= 0 || !term_escapes_enabled()) return;
  std::string filler(static_cast<size_t>(count), fill ? fill : ' ');
  SafeWriteFile(filler.data(), filler.size());
}

void console_scroll_region(int32_t left, int32_t top, int32_t width, int32_t height, int32_t lines) {
  // The sums are done in 64 bits because left - 1 or -lines would overflow 32 bits at the lowest
  // int32_t value.
  int64_t l = int64_t{left} - 1 > 0 ? int64_t{left} - 1 : 0;
  int64_t t = int64_t{top} - 1 > 0 ? int64_t{top} - 1 : 0;
  int64_t w = width > 0 ? width : 0;
  int64_t h = height > 0 ? height : 0;
  int64_t n = lines;
  int64_t screen_right = term_width() - 1, screen_bottom = term_height() - 1;
  int64_t source_top = n >= 0 ? t : t - n;
  int64_t source_right = l + w - 1 < screen_right ? l + w - 1 : screen_right;
  int64_t source_bottom = n >= 0 ? h + t - n - 1 : h + t + n;
  if (source_bottom > screen_bottom) source_bottom = screen_bottom;
  int64_t dest_row = n >= 0 ? (source_bottom < t + n ? source_bottom : t + n) : t;
  term_scroll(clamp_to_int(l), clamp_to_int(source_top), clamp_to_int(source_right), clamp_to_int(source_bottom),
              clamp_to_int(l), clamp_to_int(dest_row), ' ', 8);
}

// ---------------------------------------------------------------- screen contents

char *console_read_text(int wrap) {
  if (!term_output_open()) return nullptr;
  int width = term_width(), height = term_height();
  int32_t cells = width * height < kReadTextLimit ? width * height : kReadTextLimit;
  // A cell may take up to four bytes, so starts is needed to find cell borders; a byte offset is
  // not a cell number.
  std::string text;                // every cell's bytes, in order
  std::basic_string<uint32_t> starts;  // where each cell begins in text
  for (int32_t i = 0; i < cells; i++) {
    char bytes[4];
    starts.push_back(static_cast<uint32_t>(text.size()));
    text.append(bytes, term_cell_text(i % width, i / width, bytes));
  }
  if (wrap) {
    int32_t kept = cells;
    // Only a cell that is exactly one blank byte is dropped. Bytes and kept shrink together, so
    // the last kept cell always ends at text.size().
    while (kept > 0 && text[starts[kept - 1]] == ' ' && text.size() - starts[kept - 1] == 1) {
      text.pop_back();
      kept--;
    }
    std::string wrapped;
    for (int32_t i = 0; i < kept; i++) {
      // Breaks fall every 80 cells counted from the start, whatever the terminal's width: 170 kept
      // cells get a break before cells 80 and 160.
      if (i > 0 && i % kReadTextLine == 0) wrapped += "\r\n";
      size_t end = i + 1 < kept ? starts[i + 1] : text.size();
      wrapped.append(text, starts[i], end - starts[i]);
    }
    text.swap(wrapped);
  }
  char *result = static_cast<char *>(malloc(text.size() + 1));
  if (!result) return nullptr;
  memcpy(result, text.data(), text.size());
  result[text.size()] = '\0';
  return result;
}

uint16_t *console_read_attrs(int32_t *count) {
  // Zeroed before any test, so every null answer leaves a count of 0.
  if (count) *count = 0;
  if (!count || !term_output_open()) return nullptr;
  int width = term_width(), height = term_height();
  uint16_t *attrs = static_cast<uint16_t *>(malloc(sizeof(uint16_t) * static_cast<size_t>(width) * height));
  if (!attrs) return nullptr;
  for (int i = 0; i < width * height; i++) attrs[i] = term_cell_attr(i % width, i / width);
  *count = width * height;
  return attrs;
}

int32_t console_write_attrs(const uint16_t *attrs, int32_t count) {
  if (!attrs || count <= 0 || !term_output_open()) return 0;
  return static_cast<int32_t>(term_write_attrs(attrs, static_cast<size_t>(count)));
}

// ---------------------------------------------------------------- window

intptr_t console_window() { return term_window_id(); }

// A terminal's window is found by no title search; the window is the terminal's.
intptr_t console_find_window_by_title() { return term_window_id(); }

void console_reset_title() {
  if (term_output_open()) term_set_title("Vexa");
}

int console_maximize() {
  if (!open_window()) return 0;
  term_window(TERM_WINDOW_MAXIMIZE);
  return 1;
}

int console_minimize() {
  if (!open_window()) return 0;
  term_window(TERM_WINDOW_MINIMIZE);
  return 1;
}

int console_restore() {
  if (!open_window()) return 0;
  term_window(TERM_WINDOW_RESTORE);
  return 1;
}

// Raises the window only when this program hid it: nothing is sent otherwise.
int console_show() {
  if (!open_window()) return 0;
  term_set_window_visible(true);
  return 1;
}

int console_fullscreen() {
  if (!open_window()) return 0;
  term_window(TERM_WINDOW_FULLSCREEN);
  return 1;
}

// A terminal window's frame cannot be removed; only the saved-style bookkeeping
// and the results remain.
int console_frame(int32_t restore) {
  if (!open_window()) return 0;
  if (restore == 0) {
    saved_window_style = 1;
    return 1;
  }
  // Answers 1 only after an earlier call with restore 0; the mark is never cleared, so repeated
  // restores keep succeeding.
  return saved_window_style ? 1 : 0;
}

void console_hide() { term_set_window_visible(false); }

int console_is_visible() { return term_window_visible() ? 1 : 0; }

// A terminal window is placed by its window manager.
void console_centre_window() {}

int console_move_window(int32_t x, int32_t y) {
  if (!open_window()) return 0;
  term_move_window(x, y);
  return 1;
}

// A terminal's screen buffer is its window: there is nothing to size apart.
int console_set_buffer_size(int32_t, int32_t) { return 0; }

void console_resize(intptr_t, int32_t columns, int32_t rows) {
  // Sizes below 1 become 1. The handle is ignored, so console_resize_stdout behaves the same
  // whether the console is open or not.
  term_resize(columns < 1 ? 1 : columns, rows < 1 ? 1 : rows);
}

void console_resize_stdout(int32_t columns, int32_t rows) { console_resize(output_handle, columns, rows); }

int console_set_title(const char *title) {
  term_set_title(title ? title : "");
  return 1;
}

int32_t console_get_title(char *buffer, int32_t size) {
  const char *title = term_title();
  // A null buffer or a size of 0 just asks for the length. The full length is returned even when
  // the copy was cut, so an answer of size or more tells the caller that the title did not fit.
  if (buffer && size > 0) strcpy_n(buffer, title, size - 1);
  return static_cast<int32_t>(strlen(title));
}
