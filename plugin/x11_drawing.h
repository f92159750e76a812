// The plug-in's drawing backend: shapes with Xlib, text with Cairo and fontconfig.
// Each call stands for one device context: taken, used and released (flushed).
// Window 0 draws on the whole screen; a destroyed window draws nothing.
#pragma once

#include <cstdint>

// Colours are the platform's 0x00BBGGRR values.
typedef uint32_t colorref;

enum pen_style : int32_t { PEN_SOLID = 0, PEN_DASH = 1, PEN_DOT = 2, PEN_DASHDOT = 3 };

struct draw_pen {
  colorref colour;
  int32_t width;  // 0 and 1 draw thin lines without their last point
  int32_t style;  // pen_style; styled gaps stay as they were
};

// A line from (x1, y1) to (x2, y2); a wide zero-length line is a round dot.
void dc_line(uint64_t window, int32_t x1, int32_t y1, int32_t x2, int32_t y2, const draw_pen &pen);
// Fills the rectangle; right and bottom edges are excluded.
void dc_fill_rect(uint64_t window, int32_t left, int32_t top, int32_t right, int32_t bottom, colorref colour);
// The ellipse in the box: filled with brush when fill is set, outlined with the pen
// when one is given.
void dc_ellipse(uint64_t window, int32_t left, int32_t top, int32_t right, int32_t bottom, const draw_pen *pen,
                bool fill, colorref brush);
// A rectangle with corners of corner_w x corner_h ellipses, filled with brush.
void dc_round_rect(uint64_t window, int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t corner_w,
                   int32_t corner_h, const draw_pen &pen, colorref brush);
void dc_set_pixel(uint64_t window, int32_t x, int32_t y, colorref colour);
// Fills the window's whole drawing area; nothing without a window.
void dc_fill_client(uint64_t window, colorref colour);

struct text_font {
  const char *family;  // a fontconfig family ("monospace" for the fixed font)
  bool bold, italic, underline;
  // Positive: the line height (ascent + descent) in pixels; negative: minus the em
  // size in pixels.
  int32_t height;
  int32_t rotation;    // tenths of a degree, counter-clockwise
  int32_t cell_width;  // above 0: each character on a grid of this width
  bool crisp;          // no smoothing, as a bitmap font draws
};

enum text_status : int32_t { TEXT_DRAWN = 0, TEXT_NOTHING = 1, TEXT_FAILED = -1 };

// Draws UTF-8 text with its top-left corner at (x, y), glyphs in fg on a box of bg.
// TEXT_NOTHING without a live window (text never goes to the screen).
text_status dc_text(uint64_t window, int32_t x, int32_t y, const char *utf8, const text_font &font, colorref fg,
                    colorref bg);

// Lets go of the font caches (the library's end, once no text is being drawn).
void dc_release_fonts();
// Frees the graphics context kept between primitives: before the display closes.
void dc_release_context();
