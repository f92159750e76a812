// The plug-in's one window: vexaWinState, create_window, the window procedure
// over neutral messages (exit events, the 20-pixel mouse rule), the bounded pumps
// and the text-cell metrics. The X side lives in x11_window.cpp.
#include "plugin/window.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "incw/console.h"
#include "incw/dynamic_strings.h"
#include "incw/source_line.h"

namespace {

constexpr vexa_win_state kStartState = {
    0,     // hwnd
    0,     // open
    0,     // active
    0,     // preview
    1,     // quit_on_drag
    0,     // movequit
    0,     // closeonlostfocus
    0,     // class_registered
    "WindowsScreenSaverClass",
    0,     // pos_x
    0,     // pos_y
    1,     // cell_mode
    20,    // font_size
    0,     // bold
    0,     // italic
    0,     // underline
    nullptr,  // face
    0xa9a9a9,  // fg
    0x000000,  // bg
    0,     // win_x
    0,     // win_y
    800,   // win_w
    600,   // win_h
    0,     // columns
    0,     // rows
    0,     // paint_count
    0,     // last_mouse_x
    0,     // last_mouse_y
    0,     // win_calls
    0,     // saver
};

// The mouse must move this far on one axis before a plain move counts.
constexpr int32_t kMoveThreshold = 20;

// The user ended the window: it goes, and "win active" answers 0 from now on.
void end_window(uint64_t hwnd) {
  vexaWinState.active = 0;
  x11_destroy_window(hwnd);
}

int32_t mouse_move(uint64_t hwnd, const win_msg &message) {
  vexa_win_state &s = vexaWinState;
  if (message.left || message.right) {
    if (!s.quit_on_drag) return WIN_ANSWER_DEFAULT;
    s.active = 0;
    show_cursor();
    x11_destroy_window(hwnd);
    return 0;
  }
  int32_t x = message.x, y = message.y;
  bool first = s.last_mouse_x == 0 && s.last_mouse_y == 0;
  if (first || (abs(x - s.last_mouse_x) < kMoveThreshold && abs(y - s.last_mouse_y) < kMoveThreshold)) {
    s.last_mouse_x = x;
    s.last_mouse_y = y;
    return 0;
  }
  show_cursor();
  if (!s.movequit) return WIN_ANSWER_DEFAULT;
  end_window(hwnd);
  return 0;
}

void dispatch(const win_msg *message) {
  if (message->kind != WIN_MSG_NONE) window_proc(message->window, *message);
}

// The small and the large font flags of a create, the small one first.
void choose_font(int32_t small_font, int32_t large_font) {
  if (small_font)
    vexaWinState.font_size = 12;
  else if (large_font)
    vexaWinState.font_size = 88;
}

// Under a manager the window ends when the manager asks (SIGTERM, SIGINT) or when
// its window went away with the manager. Answers true when it ended the window.
bool end_when_manager_done() {
  vexa_win_state &s = vexaWinState;
  if (!s.saver || !s.active) return false;
  if (x11_window_alive(s.hwnd) && !saver_termination_requested()) return false;
  show_cursor();
  end_window(s.hwnd);
  return true;
}

// Keys, the mouse and the focus belong to the manager: none of them ends the window.
bool manager_owns(win_msg_kind kind) {
  return vexaWinState.saver &&
         (kind == WIN_MSG_KEYDOWN || kind == WIN_MSG_MOUSEMOVE || kind == WIN_MSG_KILLFOCUS);
}

// Cell size in pixels for the font sizes that have cell metrics; false otherwise.
bool cell_size(int32_t font_size, int32_t *width, int32_t *height) {
  switch (font_size) {
    case 20: *width = 10, *height = 18; return true;
    case 88: *width = 58, *height = 88; return true;
    case 12: *width = 8, *height = 12; return true;
    default: *width = *height = 0; return false;
  }
}

// W and H of the metrics: one more than the drawing area's width and height.
void client_extent(int32_t *w, int32_t *h) {
  x11_client_size(vexaWinState.hwnd, w, h);
  *w += 1;
  *h += 1;
}

}  // namespace

vexa_win_state vexaWinState = kStartState;

void win_state_reset() {
  free_and_null(&vexaWinState.face);
  vexaWinState = kStartState;
}

void message_box(const char *text) {
  fflush(stdout);
  fprintf(stderr, "Error: %s\n", text);
  fflush(stderr);
}

void exception_box() {
  char text[80];
  snprintf(text, sizeof text, "vexa_win: Exception near line %li\n", static_cast<long>(_source_line));
  message_box(text);
}

void show_cursor() { x11_cursor_show(); }

// ---------------------------------------------------------------- creation

uint64_t create_window(int32_t windowed, int32_t small_font, int32_t large_font, int32_t centre, const char *title) {
  vexa_win_state &s = vexaWinState;
  try {
    SOURCE_LINE();
    char caption[257];
    strcpy_n(caption, title ? title : "", 256);
    choose_font(small_font, large_font);
    // Registering a class has no counterpart here; its name stays in WM_CLASS.
    if (!s.class_registered) {
      if (!windowed) strcpy_n(s.class_name, "Vexa", 256);
      s.class_registered = 1;
    }
    win_create_params params{s.win_x, s.win_y, s.win_w, s.win_h, windowed == 0, caption, s.class_name, 0};
    SOURCE_LINE();
    uint64_t hwnd = x11_create_window(params);
    if (!hwnd) {
      console_printf("CreateWindowEx@%li FAILED\r\n", static_cast<long>(__LINE__));
      if (*x11_window_failure()) console_warn("vexa_win: %s", x11_window_failure());
      return 0;
    }
    s.hwnd = hwnd;
    s.last_mouse_x = s.last_mouse_y = 0;
    compute_columns(s.font_size);
    compute_rows(s.font_size);
    if (centre) {
      int32_t screen_w = 0, screen_h = 0;
      x11_screen_size(&screen_w, &screen_h);
      x11_move_window(hwnd, screen_w / 2 - s.win_w / 2, screen_h / 2 - s.win_h / 2);
    }
    SOURCE_LINE();
    x11_show_window(hwnd, windowed == 0, dispatch);
    s.paint_count = 0;
    return hwnd;
  } catch (...) {
    exception_box();
    return 0;
  }
}

uint64_t create_saver_window(const saver_target &target, int32_t small_font, int32_t large_font, const char *title) {
  vexa_win_state &s = vexaWinState;
  try {
    SOURCE_LINE();
    choose_font(small_font, large_font);
    if (!s.class_registered) {
      strcpy_n(s.class_name, "Vexa", 256);
      s.class_registered = 1;
    }
    uint64_t hwnd = 0;
    if (target.kind == SAVER_ROOT) {
      hwnd = x11_adopt_root_window();
    } else {
      win_create_params params{0, 0, 0, 0, true, title, s.class_name, target.window};
      hwnd = x11_create_window(params);
    }
    if (!hwnd) {
      console_printf("CreateWindowEx@%li FAILED\r\n", static_cast<long>(__LINE__));
      if (*x11_window_failure()) console_warn("vexa_win: %s", x11_window_failure());
      return 0;
    }
    s.hwnd = hwnd;
    s.saver = 1;
    s.last_mouse_x = s.last_mouse_y = 0;
    s.win_x = s.win_y = 0;
    x11_client_size(hwnd, &s.win_w, &s.win_h);
    compute_columns(s.font_size);
    compute_rows(s.font_size);
    SOURCE_LINE();
    if (target.kind != SAVER_ROOT) x11_show_window(hwnd, false, dispatch);
    s.paint_count = 0;
    return hwnd;
  } catch (...) {
    exception_box();
    return 0;
  }
}

// ---------------------------------------------------------------- messages

int32_t window_proc(uint64_t hwnd, const win_msg &message) {
  vexa_win_state &s = vexaWinState;
  if (manager_owns(message.kind)) return WIN_ANSWER_DEFAULT;
  switch (message.kind) {
    case WIN_MSG_PAINT:
      s.paint_count++;
      return 1;
    case WIN_MSG_CLOSE:
      show_cursor();
      end_window(hwnd);
      return 0;
    case WIN_MSG_KEYDOWN:
      if (message.vk == WIN_VK_ESCAPE || message.vk == WIN_VK_SPACE) {
        show_cursor();
        end_window(hwnd);
      }
      return WIN_ANSWER_DEFAULT;
    case WIN_MSG_KILLFOCUS:
      if (s.closeonlostfocus) {
        if (!s.preview) end_window(hwnd);
        show_cursor();
      }
      return WIN_ANSWER_DEFAULT;
    case WIN_MSG_MOUSEMOVE:
      return mouse_move(hwnd, message);
    default:
      return WIN_ANSWER_DEFAULT;
  }
}

void pump_wait(int32_t milliseconds) {
  uint32_t end = win_clock_ms() + static_cast<uint32_t>(milliseconds);
  bool last_was_close = false;
  // Compared as a signed difference, so a clock that wraps does not stop the wait.
  while (static_cast<int32_t>(win_clock_ms() - end) < 0) {
    if (last_was_close || end_when_manager_done()) break;
    win_msg message{};
    if (x11_next_message(&message)) {
      last_was_close = message.kind == WIN_MSG_CLOSE;
      dispatch(&message);
    }
    win_sleep_ms(10);
  }
}

void pump_messages() {
  win_msg message{};
  while (x11_next_message(&message)) dispatch(&message);
  end_when_manager_done();
}

// ---------------------------------------------------------------- metrics

int32_t coordinate(int64_t value) {
  return value > INT32_MAX ? INT32_MAX : value < INT32_MIN ? INT32_MIN : static_cast<int32_t>(value);
}

int32_t coordinate(double value) {
  if (value != value) return 0;
  return value >= INT32_MAX ? INT32_MAX : value <= INT32_MIN ? INT32_MIN : static_cast<int32_t>(value);
}

int32_t column_to_x(int32_t column) {
  int32_t width, height;
  return cell_size(vexaWinState.font_size, &width, &height) ? coordinate(int64_t{column} * width) : 0;
}

int32_t row_to_y(int32_t row) {
  int32_t width, height;
  return cell_size(vexaWinState.font_size, &width, &height) ? coordinate(int64_t{row} * height) : 0;
}

int32_t compute_columns(int32_t font_size) {
  int32_t w, h;
  client_extent(&w, &h);
  switch (font_size) {
    case 20: vexaWinState.columns = w / 10 + 1; break;
    case 88: vexaWinState.columns = w / 58; break;
    case 12: vexaWinState.columns = w / 8 + 1; break;
    default: break;  // no cell width: the count stays
  }
  return vexaWinState.columns;
}

int32_t compute_rows(int32_t font_size) {
  int32_t w, h;
  client_extent(&w, &h);
  switch (font_size) {
    case 20: vexaWinState.rows = h / 18 + 1; break;
    case 88: vexaWinState.rows = h / 88; break;
    case 12: vexaWinState.rows = h / 12 + 1; break;
    default:
      if (font_size > 0) vexaWinState.rows = h / font_size + 1;
      break;
  }
  return vexaWinState.rows;
}

void set_text_pos(int32_t x, int32_t y) {
  vexaWinState.pos_x = x;
  vexaWinState.pos_y = y;
}

int32_t window_busy() { return vexaWinState.open ? 255 : 0; }

// The library's end (unloading, or the process ending): no window, error handler
// or display may outlive the code they point into.
__attribute__((destructor)) static void close_window_layer() {
  x11_shutdown();
  dc_release_fonts();
  free_and_null(&vexaWinState.face);
}
