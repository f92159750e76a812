// The drawing routines the win subcommands share: colour conversions and the
// colour-word rule, text (Print, PutChar), boxes of line-drawing characters and pen
// lines. Each takes a fresh device context and releases it; nothing is repainted.
#pragma once

#include <cstddef>
#include <cstdint>

#include "plugin/x11_drawing.h"

// 0xRRGGBB to the platform's 0x00BBGGRR.
colorref rgb_to_colorref(uint32_t rgb);
// The console colour table; every index outside 0..15 gives grey 0x808080.
colorref console_colour_to_colorref(int32_t index);
// A colour argument: "#" and hexadecimal 0xRRGGBB; a word beginning with "-" keeps
// the default; anything else is a console colour name or number.
colorref colour_word(const char *word, colorref default_colour);

// Text with its top-left corner at (x, y); size 0 uses font_size and (with
// cell_mode) takes x and y as text cells; rotation in tenths of a degree; window 0
// means hwnd. Nothing without a window.
void Print(const char *text, int32_t x, int32_t y, colorref fg, colorref bg, int32_t size, int32_t rotation,
           uint64_t window);
// One character (low 8 bits) at the current position, always taken as a cell.
void PutChar(int32_t character);
// A box of line-drawing characters in text cells (sets the position for PutChar).
void draw_box(int32_t column, int32_t row, int32_t width, int32_t height, colorref fg, colorref bg, int32_t single,
              int32_t fill, int32_t solid);
// One pen line in pixels.
void draw_line(int32_t x1, int32_t y1, int32_t x2, int32_t y2, colorref colour, int32_t width, int32_t style);

// The characters Print and PutChar draw, as UTF-8: code page 437 for the fixed
// font, 1252 for named faces; a text that is already UTF-8 with at least one
// multi-byte sequence passes through. Answers the length written (out has room
// for 4 bytes per input byte and a terminator).
size_t text_to_utf8(const char *text, bool oem, char *out);
