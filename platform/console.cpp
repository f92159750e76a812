// The console service: one writer over stdio stdout, the shadow screen that every
// write feeds, ANSI/VT sequences for colours, cursor and window, and key input in
// terminal non-canonical mode decoded into the two-code protocol.
#include "platform/console.h"
#include "platform/waiting.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include "platform/cp437.h"

namespace {

// ---------------------------------------------------------------- state

constexpr uint32_t kUnicodeCell = 0x80000000u;  // cell holds a code point, not a byte
constexpr int kMaxColumns = 512;
constexpr int kMaxRows = 512;
constexpr int kEscapeWaitMs = 30;   // a lone ESC is told from a sequence by this pause
constexpr int kCursorReplyMs = 100;  // the longest wait for a cursor report

struct Cell {
  uint32_t ch;
  uint16_t attr;
};

enum EscapeState { ESC_NONE, ESC_START, ESC_CSI, ESC_OSC, ESC_OSC_END };

struct Screen {
  int width = 80;
  int height = 24;
  std::vector<Cell> cells = std::vector<Cell>(80 * 24, Cell{' ', 7});
  int top = 0;  // the row of cells shown as the first line: scrolling moves it, not the cells
  int x = 0, y = 0;
  bool pending_wrap = false;  // a character went into the last column
  uint16_t attr = 7;
  bool cursor_visible = true;
  int32_t cursor_size = 25;
  std::string title;
  bool window_visible = true;
  EscapeState escape = ESC_NONE;
  unsigned char partial[4] = {0, 0, 0, 0};  // an unfinished UTF-8 sequence
  int partial_length = 0;
};

struct Output {
  bool detected = false;
  bool open = false;
  bool tty = false;
  bool escapes = false;
  term_sink sink = nullptr;
  void *sink_context = nullptr;
  bool sink_escapes = false;
};

struct Keys {
  int fd = STDIN_FILENO;
  bool raw = false;    // the terminal's settings differ from the saved ones
  bool quiet = false;  // only echo is off (while a cursor report is owed)
  bool saved_valid = false;
  termios saved{};
  bool exit_hooks = false;
  std::string pending;   // bytes read but not yet decoded
  std::string released;  // bytes held as a possible cursor report that were none
  int queue[16] = {};
  int queue_head = 0, queue_count = 0;
  bool ended = false;
};

// Cursor reports asked for and not yet read: each is taken out of the input
// whenever it comes, so a late one never reaches a key or a typed line.
struct OwedReplies {
  int count = 0;
  std::string held;    // bytes that may be the start of the next report
  bool begun = false;  // held came before the query's wait ended: it is the report
};

Screen screen;
Output out;
Keys keys;
OwedReplies owed;
int last_error = 0;
std::string *capture_target = nullptr;

// Read by the signal handler.
volatile sig_atomic_t signal_restore_termios = 0;
volatile sig_atomic_t signal_show_cursor = 0;

void fail(int error) { last_error = error; }

// ---------------------------------------------------------------- detection

bool descriptor_open(int fd) { return fcntl(fd, F_GETFD) != -1; }

void detect_now() {
  out.detected = true;
  out.open = descriptor_open(STDOUT_FILENO);
  out.tty = out.open && isatty(STDOUT_FILENO);
  const char *no_color = getenv("NO_COLOR");
  const char *term = getenv("TERM");
  bool plain = (no_color && *no_color) || (term && strcmp(term, "dumb") == 0);
  out.escapes = out.tty && !plain;
}

void ensure_detected() {
  if (!out.detected) detect_now();
}

bool escapes_on() {
  ensure_detected();
  return out.sink ? out.sink_escapes : out.escapes;
}

// ---------------------------------------------------------------- shadow screen

Cell blank_cell() { return Cell{' ', screen.attr}; }

Cell &cell_at(int column, int row) {
  int stored = row + screen.top;
  if (stored >= screen.height) stored -= screen.height;
  return screen.cells[static_cast<size_t>(stored) * screen.width + column];
}

void resize_screen(int columns, int rows) {
  if (columns < 1) columns = 1;
  if (rows < 1) rows = 1;
  if (columns > kMaxColumns) columns = kMaxColumns;
  if (rows > kMaxRows) rows = kMaxRows;
  if (columns == screen.width && rows == screen.height) return;
  std::vector<Cell> cells(static_cast<size_t>(columns) * rows, Cell{' ', 7});
  for (int r = 0; r < rows && r < screen.height; r++)
    for (int c = 0; c < columns && c < screen.width; c++) cells[static_cast<size_t>(r) * columns + c] = cell_at(c, r);
  screen.cells.swap(cells);
  screen.top = 0;
  screen.width = columns;
  screen.height = rows;
  if (screen.x >= columns) screen.x = columns - 1;
  if (screen.y >= rows) screen.y = rows - 1;
  screen.pending_wrap = false;
}

// The terminal's size wins over the screen's whenever it can be read.
void refresh_size() {
  ensure_detected();
  if (out.sink || !out.tty) return;
  winsize size{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 && size.ws_row > 0)
    resize_screen(size.ws_col, size.ws_row);
}

// The first line's cells become the blank last line.
void scroll_screen_up() {
  for (int c = 0; c < screen.width; c++) cell_at(c, 0) = blank_cell();
  screen.top = screen.top + 1 < screen.height ? screen.top + 1 : 0;
}

void line_feed() {
  if (screen.y == screen.height - 1)
    scroll_screen_up();
  else
    screen.y++;
}

// Places one character like a VT terminal: the cursor stays in the last column
// until the next character wraps it to the next line.
void put_cell(uint32_t ch) {
  if (screen.pending_wrap) {
    screen.pending_wrap = false;
    screen.x = 0;
    line_feed();
  }
  cell_at(screen.x, screen.y) = Cell{ch, screen.attr};
  if (screen.x == screen.width - 1)
    screen.pending_wrap = true;
  else
    screen.x++;
}

void control_char(unsigned char byte) {
  switch (byte) {
    case '\r':
      screen.x = 0;
      screen.pending_wrap = false;
      break;
    case '\n':  // the terminal's output processing turns LF into CR LF
      screen.x = 0;
      screen.pending_wrap = false;
      line_feed();
      break;
    case '\b':
      screen.pending_wrap = false;
      if (screen.x > 0) screen.x--;
      break;
    case '\t':
      screen.pending_wrap = false;
      screen.x = (screen.x / 8 + 1) * 8;
      if (screen.x > screen.width - 1) screen.x = screen.width - 1;
      break;
    default:  // bell and other controls leave the screen alone
      break;
  }
}

void flush_partial_as_bytes() {
  for (int i = 0; i < screen.partial_length; i++) put_cell(screen.partial[i]);
  screen.partial_length = 0;
}

void feed_plain_byte(unsigned char byte) {
  if (byte == 27) {
    screen.escape = ESC_START;
  } else if (byte < 32) {
    control_char(byte);
  } else if (byte == 127) {
    // shown as nothing
  } else if (byte < 128) {
    put_cell(byte);
  } else if (utf8_sequence_length(&byte, 1) == -1) {
    screen.partial[0] = byte;
    screen.partial_length = 1;
  } else {
    put_cell(byte);
  }
}

void feed_byte(unsigned char byte) {
  switch (screen.escape) {
    case ESC_START:
      screen.escape = byte == '[' ? ESC_CSI : byte == ']' ? ESC_OSC : ESC_NONE;
      return;
    case ESC_CSI:
      if (byte >= 0x40 && byte <= 0x7E) screen.escape = ESC_NONE;
      return;
    case ESC_OSC:
      if (byte == 7) screen.escape = ESC_NONE;
      if (byte == 27) screen.escape = ESC_OSC_END;
      return;
    case ESC_OSC_END:
      screen.escape = byte == '\\' ? ESC_NONE : ESC_OSC;
      return;
    case ESC_NONE:
      break;
  }
  if (screen.partial_length > 0) {
    screen.partial[screen.partial_length++] = byte;
    int length = utf8_sequence_length(screen.partial, static_cast<size_t>(screen.partial_length));
    if (length > 0) {
      put_cell(kUnicodeCell | utf8_decode(screen.partial, length));
      screen.partial_length = 0;
      return;
    }
    if (length == -1) return;  // still unfinished
    screen.partial_length--;   // not a sequence: the held bytes stand alone
    flush_partial_as_bytes();
  }
  feed_plain_byte(byte);
}

void feed_screen(const char *data, size_t length) {
  for (size_t i = 0; i < length; i++) feed_byte(static_cast<unsigned char>(data[i]));
}

// ---------------------------------------------------------------- raw output

bool emit(const char *data, size_t length) {
  if (length == 0) return true;
  if (out.sink) {
    if (out.sink(out.sink_context, data, length)) return true;
    fail(ENOSPC);
    return false;
  }
  if (!out.open) {
    fail(EBADF);
    return false;
  }
  size_t written = fwrite(data, 1, length, stdout);
  if (fflush(stdout) != 0 || written != length) {
    fail(errno ? errno : EIO);
    clearerr(stdout);
    return false;
  }
  return true;
}

// Escape sequences go out only in terminal mode.
void emit_control(const char *sequence) {
  if (escapes_on()) emit(sequence, strlen(sequence));
}

void emit_sgr(uint16_t attr) {
  // The system counts 1 blue, 2 green, 4 red; ANSI counts 1 red, 2 green, 4 blue.
  static const int ansi_of_colour[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  unsigned value = attr & 0xFF;
  char sequence[32];
  if (value == 7) {
    snprintf(sequence, sizeof sequence, "\x1b[0m");
  } else {
    unsigned fg = value & 0x0F, bg = value >> 4;
    int fg_code = ((fg & 8) ? 90 : 30) + ansi_of_colour[fg & 7];
    int bg_code = ((bg & 8) ? 100 : 40) + ansi_of_colour[bg & 7];
    snprintf(sequence, sizeof sequence, "\x1b[0;%d;%dm", fg_code, bg_code);
  }
  emit_control(sequence);
}

void emit_goto(int column, int row) {
  char sequence[32];
  snprintf(sequence, sizeof sequence, "\x1b[%d;%dH", row + 1, column + 1);
  emit_control(sequence);
}

// A cell as the terminal shows it: single bytes above 127 (a fill character, a
// byte that was no UTF-8) as their code-page-437 glyphs.
void append_cell_glyph(std::string &text, uint32_t ch) {
  char utf8[4];
  if (ch & kUnicodeCell)
    text.append(utf8, utf8_encode(ch & ~kUnicodeCell, utf8));
  else if (ch >= 0x80)
    text.append(utf8, utf8_encode(cp437_to_unicode(static_cast<uint8_t>(ch)), utf8));
  else
    text.push_back(static_cast<char>(ch));
}

// Paints a rectangle of the shadow screen onto the terminal, then puts the cursor
// and the attribute back.
void redraw(int left, int top, int right, int bottom) {
  if (!escapes_on()) return;
  for (int row = top; row <= bottom; row++) {
    emit_goto(left, row);
    int shown_attr = -1;
    std::string text;
    for (int column = left; column <= right; column++) {
      const Cell &cell = cell_at(column, row);
      if (cell.attr != shown_attr) {
        emit(text.data(), text.size());
        text.clear();
        emit_sgr(cell.attr);
        shown_attr = cell.attr;
      }
      append_cell_glyph(text, cell.ch);
    }
    emit(text.data(), text.size());
  }
  emit_goto(screen.x, screen.y);
  emit_sgr(screen.attr);
}

// ---------------------------------------------------------------- terminal settings

void restore_termios() {
  if (keys.raw && keys.saved_valid) tcsetattr(keys.fd, TCSANOW, &keys.saved);
  keys.raw = false;
  keys.quiet = false;
  signal_restore_termios = 0;
}

void on_exit_restore() {
  restore_termios();
  if (!out.sink && out.escapes) {
    if (!screen.cursor_visible) emit_control("\x1b[?25h");
    if ((screen.attr & 0xFF) != 7) emit_control("\x1b[0m");
  }
}

void on_fatal_signal(int sig) {
  if (signal_restore_termios) tcsetattr(keys.fd, TCSANOW, &keys.saved);
  if (signal_show_cursor) {
    ssize_t ignored = write(STDOUT_FILENO, "\x1b[?25h", 6);
    (void)ignored;
  }
  signal(sig, SIG_DFL);
  raise(sig);
}

void install_exit_hooks() {
  if (keys.exit_hooks) return;
  keys.exit_hooks = true;
  atexit(on_exit_restore);
  const int signals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
  for (int sig : signals) {
    struct sigaction current{};
    if (sigaction(sig, nullptr, &current) != 0 || current.sa_handler != SIG_DFL) continue;
    struct sigaction action{};
    action.sa_handler = on_fatal_signal;
    sigemptyset(&action.sa_mask);
    sigaction(sig, &action, nullptr);
  }
}

// Remembers the terminal's own settings once, with the hooks that give them back.
bool save_settings() {
  if (keys.saved_valid) return true;
  if (tcgetattr(keys.fd, &keys.saved) != 0) {
    fail(errno);
    return false;
  }
  keys.saved_valid = true;
  install_exit_hooks();
  return true;
}

bool apply_settings(const termios &settings) {
  if (tcsetattr(keys.fd, TCSANOW, &settings) != 0) {
    fail(errno);
    return false;
  }
  keys.raw = true;
  signal_restore_termios = 1;
  return true;
}

// Non-canonical, no echo, no signal keys (Ctrl-C arrives as 3), CR kept as 13.
void enter_key_mode() {
  if ((keys.raw && !keys.quiet) || !isatty(keys.fd) || !save_settings()) return;
  termios settings = keys.saved;
  settings.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG | IEXTEN);
  settings.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR | IGNCR | IXON);
  settings.c_cc[VMIN] = 1;
  settings.c_cc[VTIME] = 0;
  if (apply_settings(settings)) keys.quiet = false;
}

// The terminal's own settings with echo off: a cursor report that comes late is
// not shown, while lines and signal keys work as usual.
void enter_quiet_mode() {
  if (keys.raw || !isatty(keys.fd) || !save_settings()) return;
  termios settings = keys.saved;
  settings.c_lflag &= ~static_cast<tcflag_t>(ECHO);
  if (apply_settings(settings)) keys.quiet = true;
}

// ---------------------------------------------------------------- key decoding

enum : int { kNoByte = -1, kInputEnded = -2 };

// One byte from the terminal within the timeout (-1 waits without limit).
int read_raw_byte(int timeout_ms) {
  if (timeout_ms != 0) wait_notice_give();
  pollfd request{keys.fd, POLLIN, 0};
  int ready = poll(&request, 1, timeout_ms);
  if (ready < 0) return errno == EINTR ? kNoByte : kInputEnded;
  if (ready == 0) return kNoByte;
  if (request.revents & POLLNVAL) return kInputEnded;
  unsigned char byte;
  ssize_t count = read(keys.fd, &byte, 1);
  if (count == 1) return byte;
  if (count < 0 && (errno == EINTR || errno == EAGAIN)) return kNoByte;
  return kInputEnded;
}

int take_front(std::string &bytes) {
  unsigned char byte = static_cast<unsigned char>(bytes[0]);
  bytes.erase(0, 1);
  return byte;
}

// How many leading bytes of text fit a cursor report "ESC [ row ; column R" (at
// most five digits each); *whole tells whether they make a complete one.
size_t report_prefix(const char *text, size_t size, bool *whole) {
  *whole = false;
  if (size == 0 || text[0] != 27) return 0;
  if (size == 1 || text[1] != '[') return 1;
  size_t digits = 0;
  bool second = false;
  for (size_t i = 2; i < size; i++) {
    char c = text[i];
    if (c >= '0' && c <= '9' && digits < 5) {
      digits++;
    } else if (c == ';' && !second && digits > 0) {
      second = true;
      digits = 0;
    } else if (c == 'R' && second && digits > 0) {
      *whole = true;
      return i + 1;
    } else {
      return i;
    }
  }
  return size;
}

// Gives the held bytes back as input: they were no cursor report.
int release_held() {
  keys.released += owed.held;
  owed.held.clear();
  owed.begun = false;
  return keys.released.empty() ? kNoByte : take_front(keys.released);
}

// The next byte from the terminal with owed cursor reports taken out. Bytes that
// could begin a report are held until it is whole (dropped) or broken (given
// back); a held start that did not come within the query's wait is given back
// only when no more of it comes within the escape pause.
int read_filtered_byte(int timeout_ms) {
  while (owed.count > 0) {
    bool awaiting_rest = !owed.held.empty() && !owed.begun;
    int byte = read_raw_byte(awaiting_rest ? kEscapeWaitMs : timeout_ms);
    if (byte == kInputEnded) {
      if (owed.begun) owed.held.clear();  // a cut report is no input either
      int given = release_held();
      return given == kNoByte ? kInputEnded : given;
    }
    if (byte == kNoByte) return awaiting_rest ? release_held() : kNoByte;
    owed.held.push_back(static_cast<char>(byte));
    bool whole = false;
    size_t fit = report_prefix(owed.held.data(), owed.held.size(), &whole);
    if (whole) {
      owed.held.clear();
      owed.begun = false;
      owed.count--;
      continue;
    }
    if (fit == owed.held.size()) continue;
    bool may_begin = owed.held.size() > 1 && byte == 27;  // the breaking ESC may start one
    if (may_begin) owed.held.pop_back();
    int given = release_held();
    if (may_begin) owed.held.push_back(27);
    return given;
  }
  return read_raw_byte(timeout_ms);
}

// One byte of input within the timeout (-1 waits without limit): bytes given
// back, then bytes that came during a cursor query, then the terminal.
int read_input_byte(int timeout_ms) {
  if (!keys.released.empty()) return take_front(keys.released);
  if (!keys.pending.empty()) return take_front(keys.pending);
  return read_filtered_byte(timeout_ms);
}

void push_key(int code) {
  if (keys.queue_count == 16) return;
  keys.queue[(keys.queue_head + keys.queue_count) % 16] = code;
  keys.queue_count++;
}

int pop_key() {
  int code = keys.queue[keys.queue_head];
  keys.queue_head = (keys.queue_head + 1) % 16;
  keys.queue_count--;
  return code;
}

void push_pair(int prefix, int scan) {
  push_key(prefix);
  push_key(scan);
}

// The scan codes of the keys a terminal sends as "ESC [ n ~".
void push_tilde_key(int number) {
  switch (number) {
    case 1: case 7: push_pair(224, 71); break;   // Home
    case 4: case 8: push_pair(224, 79); break;   // End
    case 2: push_pair(224, 82); break;           // Insert
    case 3: push_pair(224, 83); break;           // Delete
    case 5: push_pair(224, 73); break;           // Page Up
    case 6: push_pair(224, 81); break;           // Page Down
    case 11: case 12: case 13: case 14: case 15: push_pair(0, 59 + number - 11); break;  // F1-F5
    case 17: case 18: case 19: case 20: case 21: push_pair(0, 64 + number - 17); break;  // F6-F10
    case 23: push_pair(224, 133); break;         // F11
    case 24: push_pair(224, 134); break;         // F12
    default: break;                              // unknown keys are dropped
  }
}

// Keys named by the final letter of "ESC [ ... x" or "ESC O x".
void push_letter_key(int letter) {
  switch (letter) {
    case 'A': push_pair(224, 72); break;
    case 'B': push_pair(224, 80); break;
    case 'C': push_pair(224, 77); break;
    case 'D': push_pair(224, 75); break;
    case 'H': push_pair(224, 71); break;
    case 'F': push_pair(224, 79); break;
    case 'P': case 'Q': case 'R': case 'S': push_pair(0, 59 + letter - 'P'); break;
    case 'Z': push_pair(0, 15); break;  // Shift-Tab
    case 'M': push_key(13); break;      // keypad Enter
    default: break;
  }
}

// The first parameter of a sequence ("24" of "24;5"); 0 when there is none.
int leading_number(const char *parameters) {
  int value = 0;
  for (const char *p = parameters; *p >= '0' && *p <= '9' && value < 1000; p++) value = value * 10 + (*p - '0');
  return value;
}

// Decodes what follows "ESC [": parameters, then one final byte.
void decode_csi() {
  char parameters[16];
  size_t used = 0;
  for (;;) {
    int byte = read_input_byte(kEscapeWaitMs);
    if (byte < 0) {
      if (byte == kInputEnded) keys.ended = true;
      return;  // a cut sequence is dropped
    }
    if (used == 0 && byte == '[') {  // the Linux console's F1-F5: ESC [ [ A..E
      int letter = read_input_byte(kEscapeWaitMs);
      if (letter >= 'A' && letter <= 'E') push_pair(0, 59 + letter - 'A');
      return;
    }
    if (byte >= 0x40 && byte <= 0x7E) {
      parameters[used] = '\0';
      if (byte == '~')
        push_tilde_key(leading_number(parameters));
      else
        push_letter_key(byte);
      return;
    }
    if (used < sizeof parameters - 1) parameters[used++] = static_cast<char>(byte);
  }
}

void push_plain_byte(int byte, bool tty) {
  if (tty && byte == 127) byte = 8;
  if (!tty && byte == '\n') byte = 13;
  push_key(byte);
}

// Reads and decodes one key; false when no byte came within the timeout.
bool decode_next(int timeout_ms) {
  int byte = read_input_byte(timeout_ms);
  if (byte == kInputEnded) {
    keys.ended = true;
    return true;
  }
  if (byte == kNoByte) return false;
  bool tty = isatty(keys.fd);
  if (byte != 27) {
    push_plain_byte(byte, tty);
    return true;
  }
  int next = read_input_byte(kEscapeWaitMs);
  if (next < 0) {
    push_key(27);
    if (next == kInputEnded) keys.ended = true;
  } else if (next == '[') {
    decode_csi();
  } else if (next == 'O') {
    int letter = read_input_byte(kEscapeWaitMs);
    if (letter >= 0) push_letter_key(letter);
  } else {  // Alt and a key: ESC, then the key
    push_key(27);
    push_plain_byte(next, tty);
  }
  return true;
}

// Finds a cursor report "ESC [ row ; column R" in text: the position of its first
// byte, its length and its numbers, or false.
bool find_cursor_report(const std::string &text, size_t *start, size_t *length, int *row, int *column) {
  for (size_t i = text.find('\x1b'); i != std::string::npos; i = text.find('\x1b', i + 1)) {
    bool whole = false;
    size_t fit = report_prefix(text.data() + i, text.size() - i, &whole);
    if (!whole) continue;
    *start = i;
    *length = fit;
    *row = leading_number(text.c_str() + i + 2);
    *column = leading_number(text.c_str() + text.find(';', i) + 1);
    return true;
  }
  return false;
}

// The start of a cursor report at the very end of text, where the query's wait
// cut it: its position, or npos.
size_t cut_report_at_end(const std::string &text) {
  size_t i = text.rfind('\x1b');
  if (i == std::string::npos) return i;
  bool whole = false;
  return report_prefix(text.data() + i, text.size() - i, &whole) == text.size() - i && !whole ? i
                                                                                              : std::string::npos;
}

// Whether two descriptors lead to one terminal, so that it answers where it asked.
bool same_terminal(int a, int b) {
  struct stat first, second;
  return fstat(a, &first) == 0 && fstat(b, &second) == 0 && first.st_rdev == second.st_rdev;
}

int elapsed_ms_since(const timespec &start) {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<int>((now.tv_sec - start.tv_sec) * 1000 + (now.tv_nsec - start.tv_nsec) / 1000000);
}

}  // namespace

// ---------------------------------------------------------------- output channel

void term_detect() {
  detect_now();
  refresh_size();
}

bool term_output_open() {
  ensure_detected();
  return out.sink || out.open;
}

bool term_is_terminal() {
  ensure_detected();
  return out.tty;
}

bool term_escapes_enabled() { return escapes_on(); }

bool term_input_is_output_terminal() {
  ensure_detected();
  return !out.sink && out.tty && isatty(keys.fd) && same_terminal(keys.fd, STDOUT_FILENO);
}

bool term_input_is_terminal() { return isatty(STDIN_FILENO); }

bool term_write(const char *data, size_t length) {
  ensure_detected();
  if (!out.sink && !out.open) {
    fail(EBADF);
    return false;
  }
  feed_screen(data, length);
  return emit(data, length);
}

void term_flush() {
  if (!out.sink) fflush(stdout);
}

void term_note_echo(const char *data, size_t length) { feed_screen(data, length); }

int term_last_error() { return last_error; }

// ---------------------------------------------------------------- test hooks

void term_set_sink(term_sink sink, void *context, bool escapes) {
  out.sink = sink;
  out.sink_context = context;
  out.sink_escapes = escapes;
}

namespace {
bool append_to_capture(void *context, const char *data, size_t length) {
  static_cast<std::string *>(context)->append(data, length);
  return true;
}
}  // namespace

void term_capture_begin(std::string *into) {
  capture_target = into;
  term_set_sink(append_to_capture, into, false);
}

void term_capture_end() {
  if (!capture_target) return;
  capture_target = nullptr;
  term_set_sink(nullptr, nullptr, false);
}

void term_reset_for_tests() {
  restore_termios();
  keys.saved_valid = false;
  keys.pending.clear();
  keys.released.clear();
  keys.queue_head = keys.queue_count = 0;
  keys.ended = false;
  owed = OwedReplies();
  screen = Screen();
  signal_show_cursor = 0;
  detect_now();
  refresh_size();
}

// ---------------------------------------------------------------- shadow screen

int term_width() {
  refresh_size();
  return screen.width;
}

int term_height() {
  refresh_size();
  return screen.height;
}

void term_cursor(int *column, int *row) {
  *column = screen.x;
  *row = screen.y;
}

bool term_goto(int column, int row) {
  if (column < 0 || row < 0 || column >= screen.width || row >= screen.height) return false;
  screen.x = column;
  screen.y = row;
  screen.pending_wrap = false;
  emit_goto(column, row);
  return true;
}

uint16_t term_attr() { return screen.attr; }

void term_set_attr(uint16_t attr) {
  screen.attr = attr;
  emit_sgr(attr);
}

void term_clear(char fill) {
  refresh_size();
  Cell filled{static_cast<unsigned char>(fill), screen.attr};
  if (fill == ' ' || fill == '\0') filled.ch = ' ';
  for (Cell &cell : screen.cells) cell = filled;
  screen.x = screen.y = 0;
  screen.pending_wrap = false;
  if (!escapes_on()) return;
  emit_sgr(screen.attr);
  if (filled.ch == ' ') {
    emit_control("\x1b[2J\x1b[H");
    return;
  }
  emit_control("\x1b[H");
  std::string row;
  for (int c = 0; c < screen.width; c++) append_cell_glyph(row, filled.ch);
  for (int r = 0; r < screen.height; r++) emit(row.data(), row.size());
  emit_control("\x1b[H");
}

bool term_scroll(int left, int top, int right, int bottom, int dest_column, int dest_row, char fill,
                 uint16_t fill_attr) {
  if (left < 0) left = 0;
  if (top < 0) top = 0;
  if (right > screen.width - 1) right = screen.width - 1;
  if (bottom > screen.height - 1) bottom = screen.height - 1;
  if (right < left || bottom < top) return false;
  int columns = right - left + 1, rows = bottom - top + 1;
  std::vector<Cell> moved;
  moved.reserve(static_cast<size_t>(columns) * rows);
  for (int r = top; r <= bottom; r++)
    for (int c = left; c <= right; c++) moved.push_back(cell_at(c, r));
  Cell filled{static_cast<unsigned char>(fill), fill_attr};
  for (int r = top; r <= bottom; r++)
    for (int c = left; c <= right; c++) cell_at(c, r) = filled;
  int changed_left = left, changed_top = top, changed_right = right, changed_bottom = bottom;
  for (int r = 0; r < rows; r++) {
    int row = dest_row + r;
    if (row < 0 || row >= screen.height) continue;
    for (int c = 0; c < columns; c++) {
      int column = dest_column + c;
      if (column < 0 || column >= screen.width) continue;
      cell_at(column, row) = moved[static_cast<size_t>(r) * columns + c];
      if (column < changed_left) changed_left = column;
      if (column > changed_right) changed_right = column;
      if (row < changed_top) changed_top = row;
      if (row > changed_bottom) changed_bottom = row;
    }
  }
  redraw(changed_left, changed_top, changed_right, changed_bottom);
  return true;
}

size_t term_cell_text(int column, int row, char *out_text) {
  if (column < 0 || row < 0 || column >= screen.width || row >= screen.height) return 0;
  uint32_t ch = cell_at(column, row).ch;
  if (ch & kUnicodeCell) return utf8_encode(ch & ~kUnicodeCell, out_text);
  out_text[0] = static_cast<char>(ch);
  return 1;
}

uint16_t term_cell_attr(int column, int row) {
  if (column < 0 || row < 0 || column >= screen.width || row >= screen.height) return 0;
  return cell_at(column, row).attr;
}

size_t term_write_attrs(const uint16_t *attrs, size_t count) {
  size_t total = screen.cells.size();
  if (count > total) count = total;
  size_t width = static_cast<size_t>(screen.width);
  for (size_t i = 0; i < count; i++) cell_at(static_cast<int>(i % width), static_cast<int>(i / width)).attr = attrs[i];
  if (count > 0) redraw(0, 0, screen.width - 1, static_cast<int>((count - 1) / screen.width));
  return count;
}

// Asks once and waits at most kCursorReplyMs. Keys typed meanwhile stay for the
// key reads; a report that has not come whole by then is owed, and the input
// filter takes it out when it comes (the terminal does not echo it meanwhile).
bool term_sync_cursor() {
  if (!escapes_on() || !term_input_is_output_terminal()) return false;
  bool was_keys = keys.raw && !keys.quiet;
  enter_key_mode();
  if (!keys.raw || keys.quiet) return false;
  emit_control("\x1b[6n");
  owed.count++;
  timespec start;
  clock_gettime(CLOCK_MONOTONIC, &start);
  std::string received;
  int row = 0, column = 0;
  bool found = false;
  for (;;) {
    size_t at = 0, length = 0;
    while (owed.count > 0 && find_cursor_report(received, &at, &length, &row, &column)) {
      received.erase(at, length);
      owed.count--;
      found = true;
    }
    int left = kCursorReplyMs - elapsed_ms_since(start);
    if (owed.count == 0 || left <= 0) break;
    pollfd request{keys.fd, POLLIN, 0};
    if (poll(&request, 1, left) <= 0) continue;
    char buffer[64];
    ssize_t count = read(keys.fd, buffer, sizeof buffer);
    if (count <= 0) break;
    received.append(buffer, static_cast<size_t>(count));
  }
  if (found) {
    refresh_size();
    screen.x = column < 1 ? 0 : column > screen.width ? screen.width - 1 : column - 1;
    screen.y = row < 1 ? 0 : row > screen.height ? screen.height - 1 : row - 1;
    screen.pending_wrap = false;
  }
  size_t cut = owed.count > 0 && owed.held.empty() ? cut_report_at_end(received) : std::string::npos;
  if (cut != std::string::npos) {
    owed.held = received.substr(cut);
    owed.begun = true;
    received.erase(cut);
  }
  keys.pending += received;
  if (!was_keys) {
    restore_termios();
    if (owed.count > 0) enter_quiet_mode();
  }
  return found;
}

// ---------------------------------------------------------------- cursor shape and window

void term_set_cursor(bool visible, int32_t size) {
  screen.cursor_visible = visible;
  screen.cursor_size = size;
  emit_control(visible ? "\x1b[?25h" : "\x1b[?25l");
  signal_show_cursor = !visible && escapes_on() && !out.sink;
  if (signal_show_cursor) install_exit_hooks();  // the shell gets its cursor back
}

bool term_cursor_visible() { return screen.cursor_visible; }

int32_t term_cursor_size() { return screen.cursor_size; }

void term_set_title(const char *title) {
  std::string clean;
  for (const char *p = title ? title : ""; *p; p++) {
    unsigned char byte = static_cast<unsigned char>(*p);
    if (byte >= 32 && byte != 127) clean.push_back(*p);  // no controls inside the sequence
  }
  screen.title = clean;
  if (!escapes_on()) return;
  std::string sequence = "\x1b]0;" + clean + "\x07";
  emit_control(sequence.c_str());
}

const char *term_title() { return screen.title.c_str(); }

void term_window(term_window_op op) {
  switch (op) {
    case TERM_WINDOW_RESTORE:
      emit_control("\x1b[1t");
      screen.window_visible = true;
      break;
    case TERM_WINDOW_MINIMIZE:
      emit_control("\x1b[2t");
      break;
    case TERM_WINDOW_MAXIMIZE:
      emit_control("\x1b[9;1t");
      screen.window_visible = true;
      break;
    case TERM_WINDOW_FULLSCREEN:
      emit_control("\x1b[10;1t");
      screen.window_visible = true;
      break;
  }
}

bool term_window_visible() { return screen.window_visible; }

void term_set_window_visible(bool visible) {
  if (visible != screen.window_visible) emit_control(visible ? "\x1b[1t" : "\x1b[2t");
  screen.window_visible = visible;
}

void term_move_window(int x, int y) {
  char sequence[48];
  snprintf(sequence, sizeof sequence, "\x1b[3;%d;%dt", x < 0 ? 0 : x, y < 0 ? 0 : y);
  emit_control(sequence);
}

void term_resize(int columns, int rows) {
  if (columns < 1) columns = 1;
  if (rows < 1) rows = 1;
  if (columns > kMaxColumns) columns = kMaxColumns;
  if (rows > kMaxRows) rows = kMaxRows;
  ensure_detected();
  if (escapes_on()) {
    char sequence[48];
    snprintf(sequence, sizeof sequence, "\x1b[8;%d;%dt", rows, columns);
    emit_control(sequence);
  }
  if (out.sink || !out.tty) resize_screen(columns, rows);
}

intptr_t term_window_id() {
  ensure_detected();
  const char *id = getenv("WINDOWID");
  if (id && *id) {
    char *end = nullptr;
    unsigned long long value = strtoull(id, &end, 10);
    if (end && *end == '\0' && value > 0 && value <= INTPTR_MAX) return static_cast<intptr_t>(value);
  }
  if (out.sink) return out.sink_escapes ? 1 : 0;
  return out.tty ? 1 : 0;
}

// ---------------------------------------------------------------- keys

bool term_key_waiting() {
  if (keys.queue_count > 0 || keys.ended) return true;
  enter_key_mode();
  while (keys.queue_count == 0 && !keys.ended) {
    if (!decode_next(0)) break;
  }
  return keys.queue_count > 0 || keys.ended;
}

int term_key_read() {
  term_flush();
  for (;;) {
    if (keys.queue_count > 0) return pop_key();
    if (keys.ended) return 27;
    enter_key_mode();
    decode_next(-1);
  }
}

bool term_key_wait(int milliseconds) {
  term_flush();
  if (term_key_waiting()) return true;
  if (milliseconds > 0 && keys.pending.empty() && keys.released.empty()) {
    wait_notice_give();
    pollfd request{keys.fd, POLLIN, 0};
    poll(&request, 1, milliseconds);
  }
  return term_key_waiting();
}

void term_key_discard() {
  keys.queue_head = keys.queue_count = 0;
  keys.pending.clear();
  keys.released.clear();
  if (isatty(keys.fd)) tcflush(keys.fd, TCIFLUSH);
}

void term_keys_line_mode() { restore_termios(); }

int term_input_byte(int timeout_ms) {
  term_flush();
  return read_input_byte(timeout_ms);
}
