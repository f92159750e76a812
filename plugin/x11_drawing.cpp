// The plug-in's drawing backend: one short-lived device context per primitive,
// shapes with core Xlib (its pixel rules are the ones the drawing routines expect)
// and text with Cairo on the same drawable. See x11_drawing.h.
#include "plugin/x11_drawing.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <cairo.h>
#include <fontconfig/fontconfig.h>

#include <cmath>
#include <cstring>

#include "incw/size_limit.h"
#include "plugin/x11_window.h"

namespace {

// The graphics context of the drawable drawn on last, kept from one primitive to
// the next: each primitive sets every value it draws with and none sets any other,
// so a fresh context would draw the same. Made again for another drawable.
struct kept_context {
  Display *display = nullptr;
  Drawable target = 0;
  GC gc = nullptr;
};
kept_context kept;

GC context_for(Display *display, Drawable target, bool screen) {
  if (kept.gc && kept.display == display && kept.target == target) return kept.gc;
  if (kept.gc && kept.display == display) XFreeGC(display, kept.gc);
  XGCValues values{};
  values.subwindow_mode = IncludeInferiors;  // the screen's context draws over every window
  kept = kept_context{display, target, XCreateGC(display, target, screen ? GCSubwindowMode : 0, &values)};
  return kept.gc;
}

// One device context: the window's, or the screen's for window 0; empty (every
// call does nothing) for a window that is gone or without a display. Its drawing
// is sent when it is released, or held for the host's next wait (x11_send_drawing).
struct device_context {
  Display *display = nullptr;
  Drawable target = 0;
  GC gc = nullptr;

  explicit device_context(uint64_t window) {
    if (window == 0) {
      if (!x11_connect()) return;
      display = x11_display();
      target = x11_root_window();
      gc = context_for(display, target, true);
      return;
    }
    if (!x11_window_alive(window)) return;
    display = x11_display();
    target = window;
    gc = context_for(display, target, false);
  }
  ~device_context() {
    if (gc) x11_send_drawing();
  }
  device_context(const device_context &) = delete;
  device_context &operator=(const device_context &) = delete;
  explicit operator bool() const { return gc != nullptr; }
};

// One channel of 0..255 placed into a visual mask.
unsigned long channel_pixel(uint32_t value, unsigned long mask) {
  if (!mask) return 0;
  int shift = __builtin_ctzl(mask);
  unsigned long top = mask >> shift;
  return ((value * top + 127) / 255) << shift;
}

unsigned long pixel_of(Display *display, colorref colour) {
  Visual *visual = DefaultVisual(display, DefaultScreen(display));
  return channel_pixel(colour & 0xFF, visual->red_mask) | channel_pixel((colour >> 8) & 0xFF, visual->green_mask) |
         channel_pixel((colour >> 16) & 0xFF, visual->blue_mask);
}

void use_pen(const device_context &dc, const draw_pen &pen) {
  XSetForeground(dc.display, dc.gc, pixel_of(dc.display, pen.colour));
  int line_style = pen.style == PEN_SOLID ? LineSolid : LineOnOffDash;
  if (pen.width <= 1)
    XSetLineAttributes(dc.display, dc.gc, 0, line_style, CapNotLast, JoinMiter);
  else
    XSetLineAttributes(dc.display, dc.gc, static_cast<unsigned>(pen.width), line_style, CapRound, JoinRound);
  static const char dash[] = {18, 6}, dot[] = {3, 3}, dash_dot[] = {9, 6, 3, 6};
  if (pen.style == PEN_DASH) XSetDashes(dc.display, dc.gc, 0, dash, 2);
  if (pen.style == PEN_DOT) XSetDashes(dc.display, dc.gc, 0, dot, 2);
  if (pen.style == PEN_DASHDOT) XSetDashes(dc.display, dc.gc, 0, dash_dot, 4);
}

void use_brush(const device_context &dc, colorref colour) {
  XSetForeground(dc.display, dc.gc, pixel_of(dc.display, colour));
}

unsigned extent(int32_t from, int32_t to) { return to > from ? static_cast<unsigned>(to - from) : 0u; }

void set_source(cairo_t *cr, colorref colour) {
  cairo_set_source_rgb(cr, (colour & 0xFF) / 255.0, ((colour >> 8) & 0xFF) / 255.0, ((colour >> 16) & 0xFF) / 255.0);
}

int32_t utf8_characters(const char *text) {
  int32_t count = 0;
  for (const unsigned char *p = reinterpret_cast<const unsigned char *>(text); *p; p++)
    if ((*p & 0xC0) != 0x80) count++;
  return count;
}

void show_on_grid(cairo_t *cr, const char *text, int32_t cell_width, double baseline) {
  const char *p = text;
  for (int32_t index = 0; *p; index++) {
    const char *next = p + 1;
    while ((static_cast<unsigned char>(*next) & 0xC0) == 0x80) next++;
    char glyph[8] = {};
    size_t length = static_cast<size_t>(next - p) < sizeof glyph - 1 ? static_cast<size_t>(next - p) : 0;
    if (length) {
      memcpy(glyph, p, length);
      cairo_move_to(cr, static_cast<double>(index) * cell_width, baseline);
      cairo_show_text(cr, glyph);
    }
    p = next;
  }
}

}  // namespace

void dc_line(uint64_t window, int32_t x1, int32_t y1, int32_t x2, int32_t y2, const draw_pen &pen) {
  device_context dc(window);
  if (!dc) return;
  use_pen(dc, pen);
  XDrawLine(dc.display, dc.target, dc.gc, x1, y1, x2, y2);
}

void dc_fill_rect(uint64_t window, int32_t left, int32_t top, int32_t right, int32_t bottom, colorref colour) {
  device_context dc(window);
  if (!dc) return;
  use_brush(dc, colour);
  XFillRectangle(dc.display, dc.target, dc.gc, left, top, extent(left, right), extent(top, bottom));
}

void dc_ellipse(uint64_t window, int32_t left, int32_t top, int32_t right, int32_t bottom, const draw_pen *pen,
                bool fill, colorref brush) {
  device_context dc(window);
  if (!dc) return;
  if (fill) {
    use_brush(dc, brush);
    XFillArc(dc.display, dc.target, dc.gc, left, top, extent(left, right), extent(top, bottom), 0, 360 * 64);
  }
  if (pen) {
    use_pen(dc, *pen);
    XDrawArc(dc.display, dc.target, dc.gc, left, top, extent(left, right - 1), extent(top, bottom - 1), 0, 360 * 64);
  }
}

void dc_round_rect(uint64_t window, int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t corner_w,
                   int32_t corner_h, const draw_pen &pen, colorref brush) {
  device_context dc(window);
  if (!dc) return;
  int32_t width = right > left ? right - left : 0, height = bottom > top ? bottom - top : 0;
  int32_t cw = corner_w < width ? corner_w : width, ch = corner_h < height ? corner_h : height;
  if (cw < 0) cw = 0;
  if (ch < 0) ch = 0;
  // Interior: a cross of two rectangles and the four corner ellipses.
  use_brush(dc, brush);
  XFillRectangle(dc.display, dc.target, dc.gc, left + cw / 2, top, extent(cw, width), static_cast<unsigned>(height));
  XFillRectangle(dc.display, dc.target, dc.gc, left, top + ch / 2, static_cast<unsigned>(width), extent(ch, height));
  const int32_t corner_x[] = {left, right - cw, left, right - cw};
  const int32_t corner_y[] = {top, top, bottom - ch, bottom - ch};
  for (int i = 0; i < 4; i++)
    XFillArc(dc.display, dc.target, dc.gc, corner_x[i], corner_y[i], static_cast<unsigned>(cw),
             static_cast<unsigned>(ch), 0, 360 * 64);
  // Outline: four straight sides and four quarter arcs.
  use_pen(dc, pen);
  int32_t r = right - 1, b = bottom - 1;
  XDrawLine(dc.display, dc.target, dc.gc, left + cw / 2, top, r - cw / 2 + 1, top);
  XDrawLine(dc.display, dc.target, dc.gc, left + cw / 2, b, r - cw / 2 + 1, b);
  XDrawLine(dc.display, dc.target, dc.gc, left, top + ch / 2, left, b - ch / 2 + 1);
  XDrawLine(dc.display, dc.target, dc.gc, r, top + ch / 2, r, b - ch / 2 + 1);
  unsigned aw = cw > 0 ? static_cast<unsigned>(cw - 1) : 0u, ah = ch > 0 ? static_cast<unsigned>(ch - 1) : 0u;
  XDrawArc(dc.display, dc.target, dc.gc, left, top, aw, ah, 90 * 64, 90 * 64);
  XDrawArc(dc.display, dc.target, dc.gc, r - static_cast<int32_t>(aw), top, aw, ah, 0, 90 * 64);
  XDrawArc(dc.display, dc.target, dc.gc, left, b - static_cast<int32_t>(ah), aw, ah, 180 * 64, 90 * 64);
  XDrawArc(dc.display, dc.target, dc.gc, r - static_cast<int32_t>(aw), b - static_cast<int32_t>(ah), aw, ah, 270 * 64,
           90 * 64);
}

void dc_set_pixel(uint64_t window, int32_t x, int32_t y, colorref colour) {
  device_context dc(window);
  if (!dc) return;
  use_brush(dc, colour);
  XDrawPoint(dc.display, dc.target, dc.gc, x, y);
}

void dc_fill_client(uint64_t window, colorref colour) {
  int32_t width = 0, height = 0;
  if (!x11_client_size(window, &width, &height)) return;
  dc_fill_rect(window, 0, 0, width, height, colour);
}

namespace {

// Where the text goes, worked out before anything is drawn.
struct text_layout {
  double size;     // Cairo font size (the em, in pixels)
  double ascent, line, advance;
  double angle;    // radians, counter-clockwise on screen
};

void select_font(cairo_t *cr, const text_font &font) {
  cairo_select_font_face(cr, font.family ? font.family : "monospace",
                         font.italic ? CAIRO_FONT_SLANT_ITALIC : CAIRO_FONT_SLANT_NORMAL,
                         font.bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
  cairo_font_options_t *options = cairo_font_options_create();
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  if (font.crisp) cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_NONE);
  cairo_set_font_options(cr, options);
  cairo_font_options_destroy(options);
}

// A positive height is the whole line (ascent + descent), a negative one the em;
// the line of a font scales with its size.
text_layout measure(cairo_t *cr, const char *utf8, const text_font &font) {
  constexpr double kMeasureSize = 100.0;
  text_layout layout{};
  select_font(cr, font);
  cairo_font_extents_t extents{};
  layout.size = font.height < 0 ? -static_cast<double>(font.height) : 0.0;
  if (font.height > 0) {
    cairo_set_font_size(cr, kMeasureSize);
    cairo_font_extents(cr, &extents);
    double line = extents.ascent + extents.descent;
    layout.size = line > 0 ? font.height * kMeasureSize / line : font.height;
  }
  if (layout.size <= 0) layout.size = 1;
  cairo_set_font_size(cr, layout.size);
  cairo_font_extents(cr, &extents);
  layout.ascent = extents.ascent;
  layout.line = extents.ascent + extents.descent;
  if (font.cell_width > 0) {
    layout.advance = static_cast<double>(utf8_characters(utf8)) * font.cell_width;
  } else {
    cairo_text_extents_t text_extents{};
    cairo_text_extents(cr, utf8, &text_extents);
    layout.advance = text_extents.x_advance;
  }
  layout.angle = font.rotation / 10.0 * M_PI / 180.0;
  return layout;
}

// The screen rectangle that holds the (turned) text box, with room for glyphs
// that reach past their advance.
void text_bounds(int32_t x, int32_t y, const text_layout &layout, int32_t *left, int32_t *top, int32_t *right,
                 int32_t *bottom) {
  double margin = layout.size / 4 + 2;
  const double box_x[] = {-margin, layout.advance + margin, -margin, layout.advance + margin};
  const double box_y[] = {-margin, -margin, layout.line + margin, layout.line + margin};
  double c = cos(layout.angle), s = sin(layout.angle);
  double min_x = 1e18, min_y = 1e18, max_x = -1e18, max_y = -1e18;
  for (int i = 0; i < 4; i++) {
    // y points down, so a counter-clockwise turn on screen is a turn by -angle.
    double px = x + box_x[i] * c + box_y[i] * s, py = y - box_x[i] * s + box_y[i] * c;
    min_x = fmin(min_x, px), max_x = fmax(max_x, px), min_y = fmin(min_y, py), max_y = fmax(max_y, py);
  }
  *left = static_cast<int32_t>(floor(fmax(min_x, -1e9))), *top = static_cast<int32_t>(floor(fmax(min_y, -1e9)));
  *right = static_cast<int32_t>(ceil(fmin(max_x, 1e9))), *bottom = static_cast<int32_t>(ceil(fmin(max_y, 1e9)));
}

void paint_text(cairo_t *cr, int32_t x, int32_t y, const char *utf8, const text_font &font, const text_layout &layout,
                colorref fg, colorref bg) {
  cairo_translate(cr, x, y);
  if (layout.angle != 0) cairo_rotate(cr, -layout.angle);
  set_source(cr, bg);
  cairo_rectangle(cr, 0, 0, layout.advance, layout.line);
  cairo_fill(cr);
  set_source(cr, fg);
  if (font.cell_width > 0) {
    show_on_grid(cr, utf8, font.cell_width, layout.ascent);
  } else {
    cairo_move_to(cr, 0, layout.ascent);
    cairo_show_text(cr, utf8);
  }
  if (font.underline) {
    double thickness = layout.size / 14 < 1 ? 1 : layout.size / 14;
    cairo_rectangle(cr, 0, layout.ascent + thickness, layout.advance, thickness);
    cairo_fill(cr);
  }
}

}  // namespace

// Text is rendered into a copy of the window's pixels under it and put back, so
// the renderer keeps nothing on the display connection.
text_status dc_text(uint64_t window, int32_t x, int32_t y, const char *utf8, const text_font &font, colorref fg,
                    colorref bg) {
  int32_t width = 0, height = 0;
  if (!utf8 || !*utf8 || !x11_client_size(window, &width, &height)) return TEXT_NOTHING;
  cairo_surface_t *scratch = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 1, 1);
  cairo_t *measuring = cairo_create(scratch);
  text_layout layout = measure(measuring, utf8, font);
  cairo_status_t status = cairo_status(measuring);
  cairo_destroy(measuring);
  cairo_surface_destroy(scratch);
  if (status != CAIRO_STATUS_SUCCESS) return TEXT_FAILED;

  int32_t left, top, right, bottom;
  text_bounds(x, y, layout, &left, &top, &right, &bottom);
  left = left < 0 ? 0 : left, top = top < 0 ? 0 : top;
  right = right > width ? width : right, bottom = bottom > height ? height : bottom;
  if (right <= left || bottom <= top) return TEXT_DRAWN;  // all of it outside the window
  // The copy of the pixels under the text is one block: a vast window and font
  // must not ask for more than any block a script may have.
  if (!vexaBlockFits(int64_t{right - left} * (bottom - top), 4)) return TEXT_FAILED;

  device_context dc(window);
  if (!dc) return TEXT_NOTHING;
  x11_take_error();
  XImage *image = XGetImage(dc.display, dc.target, left, top, static_cast<unsigned>(right - left),
                            static_cast<unsigned>(bottom - top), AllPlanes, ZPixmap);
  if (!image) return TEXT_NOTHING;  // not on the screen: nothing to draw on
  if (image->bits_per_pixel != 32 || image->depth < 24) {
    XDestroyImage(image);
    return TEXT_FAILED;
  }
  cairo_surface_t *surface = cairo_image_surface_create_for_data(
      reinterpret_cast<unsigned char *>(image->data), CAIRO_FORMAT_RGB24, image->width, image->height,
      image->bytes_per_line);
  cairo_t *cr = cairo_create(surface);
  select_font(cr, font);
  cairo_set_font_size(cr, layout.size);
  cairo_translate(cr, -left, -top);
  paint_text(cr, x, y, utf8, font, layout, fg, bg);
  status = cairo_status(cr);
  cairo_destroy(cr);
  cairo_surface_flush(surface);
  cairo_surface_destroy(surface);
  if (status == CAIRO_STATUS_SUCCESS)
    XPutImage(dc.display, dc.target, dc.gc, image, 0, 0, left, top, static_cast<unsigned>(image->width),
              static_cast<unsigned>(image->height));
  XDestroyImage(image);
  return status == CAIRO_STATUS_SUCCESS ? TEXT_DRAWN : TEXT_FAILED;
}

void dc_release_context() {
  if (kept.gc && kept.display == x11_display()) XFreeGC(kept.display, kept.gc);
  kept = kept_context{};
}

void dc_release_fonts() {
  cairo_debug_reset_static_data();
  FcFini();
}
