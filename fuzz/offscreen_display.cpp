// An off-screen stand-in for the plug-in's X layer (x11_window.h and
// x11_drawing.h), linked into the fuzz targets in place of x11_window.cpp and
// x11_drawing.cpp: one window whose drawing lands on a Cairo image surface, a
// clock that moves only when the plug-in sleeps, and messages the fuzz input
// queues. It needs no X server.
#include "fuzz/offscreen_display.h"

#include <cairo.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>

#include "plugin/x11_drawing.h"
#include "plugin/x11_window.h"

namespace {

constexpr uint64_t kWindowId = 0x1c00001;
constexpr int32_t kScreenWidth = 1024, kScreenHeight = 768;
constexpr int32_t kSurfaceWidth = 256, kSurfaceHeight = 192;  // drawing beyond it is clipped
constexpr uint32_t kTimeBudgetMs = 60000;

struct offscreen_state {
  bool window_made = false, destroyed = false;
  int32_t width = 0, height = 0;
  int32_t cursor_count = 0;
  uint32_t clock_ms = 0, clock_at_start = 0;
  std::deque<win_msg> messages;
  cairo_surface_t *surface = nullptr;
};

// Never destroyed: the plug-in closes its window layer from its own exit handler,
// after this file's objects would be gone.
offscreen_state &screen = *new offscreen_state;

cairo_surface_t *surface() {
  if (!screen.surface) screen.surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kSurfaceWidth, kSurfaceHeight);
  return screen.surface;
}

// The corners of the shapes the X layer fills: the width between two of them
// must fit 32 bits, as the X layer works it out in 32-bit integers.
void check_span(const char *what, int32_t from, int32_t to) {
  int64_t span = static_cast<int64_t>(to) - from;
  if (span > INT32_MAX || span < INT32_MIN) {
    fprintf(stderr, "offscreen: %s spans %lld pixels\n", what, static_cast<long long>(span));
    abort();
  }
}

// One drawing context on the surface, or none for a window that is gone (window
// 0, the screen, draws on the same surface).
struct offscreen_dc {
  cairo_t *cr = nullptr;
  explicit offscreen_dc(uint64_t window) {
    if (window != 0 && !x11_window_alive(window)) return;
    cr = cairo_create(surface());
  }
  ~offscreen_dc() {
    if (cr) cairo_destroy(cr);
  }
  offscreen_dc(const offscreen_dc &) = delete;
  offscreen_dc &operator=(const offscreen_dc &) = delete;
  explicit operator bool() const { return cr != nullptr; }
};

void set_colour(cairo_t *cr, colorref colour) {
  cairo_set_source_rgb(cr, (colour & 0xFF) / 255.0, ((colour >> 8) & 0xFF) / 255.0, ((colour >> 16) & 0xFF) / 255.0);
}

void stroke_with(cairo_t *cr, const draw_pen &pen) {
  set_colour(cr, pen.colour);
  cairo_set_line_width(cr, pen.width > 1 ? pen.width : 1);
  cairo_stroke(cr);
}

void ellipse_path(cairo_t *cr, int32_t left, int32_t top, int32_t right, int32_t bottom) {
  double w = static_cast<double>(right) - left, h = static_cast<double>(bottom) - top;
  if (w <= 0 || h <= 0) return;
  cairo_save(cr);
  cairo_translate(cr, left + w / 2, top + h / 2);
  cairo_scale(cr, w / 2, h / 2);
  cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
  cairo_restore(cr);
}

}  // namespace

// ---------------------------------------------------------------- fuzz side

void offscreen_reset() {
  x11_shutdown();
  screen.clock_at_start = screen.clock_ms;
}

void offscreen_queue_message(const win_msg &message) {
  win_msg queued = message;
  queued.window = screen.window_made ? kWindowId : 0;
  screen.messages.push_back(queued);
}

// ---------------------------------------------------------------- window

bool x11_connect() { return true; }
bool x11_connected() { return true; }
const char *x11_connect_failure() { return ""; }
const char *x11_window_failure() { return ""; }

void x11_shutdown() {
  screen.window_made = screen.destroyed = false;
  screen.cursor_count = 0;
  std::deque<win_msg>().swap(screen.messages);  // a fresh queue: clear() keeps where the last one stood
  if (screen.surface) cairo_surface_destroy(screen.surface);
  screen.surface = nullptr;
}

bool x11_screen_size(int32_t *width, int32_t *height) {
  *width = kScreenWidth;
  *height = kScreenHeight;
  return true;
}

int32_t x11_screen_dpi() { return 96; }

uint64_t x11_create_window(const win_create_params &params) {
  screen.window_made = true;
  screen.destroyed = false;
  // X keeps a window's sides within 16 bits.
  screen.width = params.width < 1 ? 1 : params.width > X11_MAX_WINDOW_SIDE ? X11_MAX_WINDOW_SIDE : params.width;
  screen.height = params.height < 1 ? 1 : params.height > X11_MAX_WINDOW_SIDE ? X11_MAX_WINDOW_SIDE : params.height;
  return kWindowId;
}

uint64_t x11_adopt_root_window() {
  win_create_params screen_sized{0, 0, kScreenWidth, kScreenHeight, true, "", "", 0};
  return x11_create_window(screen_sized);
}

void x11_show_window(uint64_t window, bool, win_msg_handler handler) {
  if (!x11_window_alive(window)) return;
  win_msg exposed{};
  exposed.kind = WIN_MSG_PAINT;
  exposed.window = window;
  if (handler) handler(&exposed);
}

void x11_move_window(uint64_t, int32_t, int32_t) {}

bool x11_window_alive(uint64_t window) { return window == kWindowId && screen.window_made && !screen.destroyed; }

void x11_destroy_window(uint64_t window) {
  if (x11_window_alive(window)) screen.destroyed = true;
}

bool x11_reparent_preview(uint64_t window, uint64_t parent) { return x11_window_alive(window) && parent != 0; }

bool x11_outer_size(uint64_t window, int32_t *width, int32_t *height) {
  *width = *height = 0;
  if (!x11_window_alive(window)) return false;
  *width = screen.width;
  *height = screen.height;
  return true;
}

bool x11_client_size(uint64_t window, int32_t *width, int32_t *height) { return x11_outer_size(window, width, height); }

bool x11_next_message(win_msg *out) {
  if (screen.messages.empty()) return false;
  *out = screen.messages.front();
  screen.messages.pop_front();
  return true;
}

int32_t x11_cursor_show() { return ++screen.cursor_count; }
int32_t x11_cursor_hide() { return --screen.cursor_count; }
int32_t x11_cursor_count() { return screen.cursor_count; }

// Drawing lands in the image at once: nothing is ever held back.
void x11_send_held() {}
void x11_host_sends_held() {}

uint32_t win_clock_ms() { return screen.clock_ms; }

void win_sleep_ms(int32_t milliseconds) {
  if (milliseconds > 0) screen.clock_ms += static_cast<uint32_t>(milliseconds);
}

// Once an input has waited a minute of its clock, the user presses ESC.
int32_t win_console_key() { return screen.clock_ms - screen.clock_at_start > kTimeBudgetMs ? WIN_VK_ESCAPE : -1; }

// ---------------------------------------------------------------- drawing

void dc_line(uint64_t window, int32_t x1, int32_t y1, int32_t x2, int32_t y2, const draw_pen &pen) {
  offscreen_dc dc(window);
  if (!dc) return;
  cairo_move_to(dc.cr, x1, y1);
  cairo_line_to(dc.cr, x2, y2);
  stroke_with(dc.cr, pen);
}

void dc_fill_rect(uint64_t window, int32_t left, int32_t top, int32_t right, int32_t bottom, colorref colour) {
  check_span("a rectangle", left, right);
  check_span("a rectangle", top, bottom);
  offscreen_dc dc(window);
  if (!dc || right <= left || bottom <= top) return;
  set_colour(dc.cr, colour);
  cairo_rectangle(dc.cr, left, top, static_cast<double>(right) - left, static_cast<double>(bottom) - top);
  cairo_fill(dc.cr);
}

void dc_ellipse(uint64_t window, int32_t left, int32_t top, int32_t right, int32_t bottom, const draw_pen *pen,
                bool fill, colorref brush) {
  check_span("an ellipse", left, right);
  check_span("an ellipse", top, bottom);
  offscreen_dc dc(window);
  if (!dc) return;
  ellipse_path(dc.cr, left, top, right, bottom);
  if (fill) {
    set_colour(dc.cr, brush);
    cairo_fill_preserve(dc.cr);
  }
  if (pen) stroke_with(dc.cr, *pen);
}

void dc_round_rect(uint64_t window, int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t, int32_t,
                   const draw_pen &pen, colorref brush) {
  check_span("a rounded rectangle", left, right);
  check_span("a rounded rectangle", top, bottom);
  offscreen_dc dc(window);
  if (!dc || right <= left || bottom <= top) return;
  cairo_rectangle(dc.cr, left, top, static_cast<double>(right) - left, static_cast<double>(bottom) - top);
  set_colour(dc.cr, brush);
  cairo_fill_preserve(dc.cr);
  stroke_with(dc.cr, pen);
}

void dc_set_pixel(uint64_t window, int32_t x, int32_t y, colorref colour) {
  offscreen_dc dc(window);
  if (!dc) return;
  set_colour(dc.cr, colour);
  cairo_rectangle(dc.cr, x, y, 1, 1);
  cairo_fill(dc.cr);
}

void dc_fill_client(uint64_t window, colorref colour) {
  int32_t width = 0, height = 0;
  if (!x11_client_size(window, &width, &height)) return;
  dc_fill_rect(window, 0, 0, width, height, colour);
}

// Text keeps to the toy font and its path, without loading fonts.
text_status dc_text(uint64_t window, int32_t x, int32_t y, const char *utf8, const text_font &font, colorref fg,
                    colorref bg) {
  if (!utf8 || !*utf8 || !x11_window_alive(window)) return TEXT_NOTHING;
  offscreen_dc dc(window);
  double size = font.height < 0 ? -static_cast<double>(font.height) : font.height;
  if (size <= 0) size = 1;
  cairo_translate(dc.cr, x, y);
  cairo_rotate(dc.cr, -font.rotation / 10.0 * M_PI / 180.0);
  set_colour(dc.cr, bg);
  cairo_rectangle(dc.cr, 0, 0, size * 0.6 * static_cast<double>(strlen(utf8)), size);
  cairo_fill(dc.cr);
  set_colour(dc.cr, fg);
  cairo_status_t status = cairo_status(dc.cr);
  return status == CAIRO_STATUS_SUCCESS ? TEXT_DRAWN : TEXT_FAILED;
}

void dc_release_fonts() {}
void dc_release_context() {}
