// The drawing routines of the win subcommands: colours and the colour word, Print
// and PutChar (fonts chosen as the original fixed OEM font and named faces are),
// draw_box of code-page-437 line characters and draw_line.
#include "plugin/drawing.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "incw/console.h"
#include "incw/radix.h"
#include "incw/source_line.h"
#include "platform/cp437.h"
#include "plugin/window.h"

namespace {

// A colorref holds red in its low byte and blue in its third, the reverse of RRGGBB: 0x0000ff at
// index 12 is red, and 0xff0000 at index 9 is blue.
const colorref kConsoleColours[16] = {
    0x000000, 0x8b0000, 0x006400, 0x8b8b00, 0x00008b, 0x808080, 0x0045ff, 0xa9a9a9,
    0x808080, 0xff0000, 0x00ff00, 0xffff00, 0x0000ff, 0x800080, 0x00ffff, 0xffffff,
};
// Stands in for every index outside the table.
constexpr colorref kGrey = 0x808080;

// Code page 1252 from 0x80 to 0x9F; the rest of the upper half is Latin-1.
const uint16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// Line-drawing characters of code page 437.
enum : unsigned char {
  DOUBLE_TOP_LEFT = 201, DOUBLE_TOP_RIGHT = 187, DOUBLE_BOTTOM_LEFT = 200, DOUBLE_BOTTOM_RIGHT = 188,
  DOUBLE_HORIZONTAL = 205, DOUBLE_VERTICAL = 186,
  SINGLE_TOP_LEFT = 218, SINGLE_TOP_RIGHT = 191, SINGLE_BOTTOM_LEFT = 192, SINGLE_BOTTOM_RIGHT = 217,
  SINGLE_HORIZONTAL = 196, SINGLE_VERTICAL = 179,
  SOLID_BLOCK = 219,
};

// The room of the box line buffer; wider boxes are drawn this wide.
constexpr int32_t kBoxLineMax = 6400;

// The fixed font's line height gives these cell widths; characters are placed on
// that grid so rows and single characters line up.
int32_t grid_width(int32_t font_size) {
  // Answers 0 for a size that has no grid.
  switch (font_size) {
    case 20: return 10;
    case 88: return 58;
    case 12:
    case 8: return 8;
    default: return 0;
  }
}

// A text cell position in pixels; sizes without metrics stay as given.
void cell_to_pixels(int32_t font_size, int32_t *x, int32_t *y) {
  int32_t width = 0, height = 0;
  // At size 20, column 3 and row 2 become x 30 and y 36. The products are formed in 64 bits before
  // coordinate() takes them, so a large cell number does not overflow here.
  switch (font_size) {
    case 20: width = 10, height = 18; break;
    case 88: width = 58, height = 88; break;
    case 12: width = 8, height = 12; break;
    default: return;
  }
  *x = coordinate(int64_t{*x} * width);
  *y = coordinate(int64_t{*y} * height);
}

// font_size x dpi / 72 rounded half away from zero, as the platform's MulDiv does.
int32_t em_pixels(int32_t font_size, int32_t dpi) {
  // Half a divisor is added away from zero before the truncating division: size 9 at 100 dpi is
  // 12.5 and gives 13, and -9 gives -13.
  int64_t product = static_cast<int64_t>(font_size) * dpi;
  return static_cast<int32_t>(product >= 0 ? (product + 36) / 72 : (product - 36) / 72);
}

// True only when the whole text is valid UTF-8 and at least one character takes more than one
// byte. A single invalid byte makes it false, and the text is then read as code-page bytes.
bool has_multibyte_utf8(const char *text) {
  bool multibyte = false;
  const unsigned char *p = reinterpret_cast<const unsigned char *>(text);
  size_t left = strlen(text);
  while (left) {
    int length = utf8_sequence_length(p, left);
    if (length <= 0) return false;
    if (length > 1) multibyte = true;
    p += length;
    left -= static_cast<size_t>(length);
  }
  return multibyte;
}

// Only TEXT_FAILED opens a box; other status values pass in silence.
void report_text_failure(text_status status, const char *where) {
  if (status != TEXT_FAILED) return;
  char text[64];
  snprintf(text, sizeof text, "TextOut failed in %s", where);
  message_box(text);
}

// The width includes both ends: 5 gives left, three middles and right. Widths below 2 would still
// give two characters, so draw_box handles width 1 without it.
std::string box_row(unsigned char left, unsigned char middle, unsigned char right, int32_t width) {
  std::string row(1, static_cast<char>(left));
  int32_t inner = width - 2;
  if (inner > 0) row.append(static_cast<size_t>(inner), static_cast<char>(middle));
  row.push_back(static_cast<char>(right));
  return row;
}

// PutChar takes neither position nor colours as arguments; the position is set here, and the
// colours are those draw_box has put into the shared state.
void put_char_at(int32_t column, int32_t row, unsigned char character) {
  set_text_pos(column, row);
  PutChar(character);
}

}  // namespace

// ---------------------------------------------------------------- colours

colorref rgb_to_colorref(uint32_t rgb) { return ((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF); }

colorref console_colour_to_colorref(int32_t index) {
  return index >= 0 && index < 16 ? kConsoleColours[index] : kGrey;
}

// The first character decides: "#" starts a hexadecimal RRGGBB value, "-" asks for the default,
// and anything else is looked up as a colour name. "#FF8000" becomes the colorref 0x0080FF.
colorref colour_word(const char *word, colorref default_colour) {
  if (!word) return default_colour;
  if (word[0] == '#') return rgb_to_colorref(static_cast<uint32_t>(hex_text_to_int64(word + 1)));
  if (word[0] == '-') return default_colour;
  // The mask turns a negative index such as -1 into 255, which lies outside the table and ends as
  // grey.
  return console_colour_to_colorref(console_colour_index(word) & 0xFF);
}

// ---------------------------------------------------------------- text

size_t text_to_utf8(const char *text, bool oem, char *out) {
  size_t length = strlen(text);
  // Text that is already UTF-8 is copied with its terminator, whatever oem says.
  if (has_multibyte_utf8(text)) {
    memcpy(out, text, length + 1);
    return length;
  }
  // From here each byte is one character. The caller provides the room: up to four bytes for each
  // input byte and one for the terminator.
  size_t written = 0;
  for (const unsigned char *p = reinterpret_cast<const unsigned char *>(text); *p; p++) {
    // A byte counts as its own code point unless remapped below. Without oem, 0x80 takes entry 0
    // of the table, 0x20AC, while 0xE9 stays U+00E9.
    uint32_t code = *p;
    if (oem)
      code = cp437_to_unicode(*p);
    else if (*p >= 0x80 && *p < 0xA0)
      code = kCp1252High[*p - 0x80];
    written += utf8_encode(code, out + written);
  }
  out[written] = '\0';
  return written;
}

// A positive size replaces the current font size for this call only; zero or less keeps the
// current one. Window 0 means the window of the shared state, and without a window or a text
// nothing is drawn.
void Print(const char *text, int32_t x, int32_t y, colorref fg, colorref bg, int32_t size, int32_t rotation,
           uint64_t window) {
  vexa_win_state &s = vexaWinState;
  if (!window) window = s.hwnd;
  if (!window || !text) return;
  SOURCE_LINE();
  int32_t saved_size = s.font_size;
  if (size > 0) s.font_size = size;
  text_font font{};
  // The fixed OEM font, or "Lucida Console" when rotated, unless a face is set.
  bool oem = !s.face && rotation == 0;
  font.family = s.face ? s.face : rotation ? "Lucida Console" : "monospace";
  font.bold = s.bold != 0;
  font.italic = s.italic != 0;
  font.underline = s.underline != 0;
  font.rotation = rotation;
  // With a face set the size counts as points and is passed as a negative pixel height: 12 at 96
  // dpi gives -16. Without a face the size is passed on unchanged.
  font.height = s.face ? -em_pixels(s.font_size, x11_screen_dpi()) : s.font_size;
  font.cell_width = oem ? grid_width(s.font_size) : 0;
  font.crisp = oem;
  // Only a size of exactly 0 in cell mode makes x and y cell numbers; otherwise they are taken as
  // they come.
  if (size == 0 && s.cell_mode) cell_to_pixels(s.font_size, &x, &y);
  // A UTF-8 character has at most four bytes, so three input bytes get room for 13. c_str() below
  // ends at the terminator, and the unused rest is not drawn.
  std::string utf8(strlen(text) * 4 + 1, '\0');
  text_to_utf8(text, oem, utf8.data());
  text_status status = dc_text(window, x, y, utf8.c_str(), font, fg, bg);
  // Put back before the failure report, so the temporary size is gone when a message box opens.
  s.font_size = saved_size;
  report_text_failure(status, "Print");
}

// Draws one character at the position and in the colours of the shared state. Unlike Print it
// converts the position from cells whatever cell_mode says.
void PutChar(int32_t character) {
  vexa_win_state &s = vexaWinState;
  if (!s.hwnd) return;
  SOURCE_LINE();
  // Size 36 selects bold Consolas and, through the oem argument below, code page 1252 instead of
  // 437. It has no cell metrics, so its position stays in pixels.
  bool consolas = s.font_size == 36;
  text_font font{};
  font.family = consolas ? "Consolas" : "monospace";
  font.bold = consolas;
  font.height = s.font_size;
  font.crisp = !consolas;
  // Only the low byte counts. One byte alone cannot be a multibyte sequence, so it always goes
  // through the code page, and 8 bytes hold the result.
  char byte[2] = {static_cast<char>(character & 0xFF), '\0'};
  char utf8[8];
  text_to_utf8(byte, !consolas, utf8);
  int32_t x = s.pos_x, y = s.pos_y;
  cell_to_pixels(s.font_size, &x, &y);
  report_text_failure(dc_text(s.hwnd, x, y, utf8, font, s.fg, s.bg), "PutChar");
}

// ---------------------------------------------------------------- boxes and lines

void draw_box(int32_t column, int32_t row, int32_t width, int32_t height, colorref fg, colorref bg, int32_t single,
              int32_t fill, int32_t solid) {
  vexa_win_state &s = vexaWinState;
  if (column < 0) column = 0;
  if (row < 0) row = 0;
  if (width < 0) width = 0;
  if (width > kBoxLineMax) width = kBoxLineMax;
  if (height > 256) height = 256;
  if (height < 0) height = 0;
  if (width == 0) return;  // no cells, no corners
  // put_char_at draws with the state's colours, while Print receives them as arguments; the
  // caller's colours are put back at the end.
  colorref saved_fg = s.fg, saved_bg = s.bg;
  s.fg = fg;
  s.bg = bg;
  unsigned char vertical = solid ? SOLID_BLOCK : single ? SINGLE_VERTICAL : DOUBLE_VERTICAL;
  unsigned char horizontal = solid ? SOLID_BLOCK : single ? SINGLE_HORIZONTAL : DOUBLE_HORIZONTAL;
  // A box one cell wide or high has no corners and becomes a plain line. A height of 0 matches no
  // branch that draws.
  if (width == 1) {
    for (int32_t i = 0; i < height; i++) put_char_at(column, coordinate(int64_t{row} + i), vertical);
  } else if (height == 1) {
    Print(std::string(static_cast<size_t>(width), static_cast<char>(horizontal)).c_str(), column, row, fg, bg, 0, 0, 0);
  } else if (height > 1) {
    std::string top = solid    ? std::string(static_cast<size_t>(width), static_cast<char>(SOLID_BLOCK))
                      : single ? box_row(SINGLE_TOP_LEFT, horizontal, SINGLE_TOP_RIGHT, width)
                               : box_row(DOUBLE_TOP_LEFT, horizontal, DOUBLE_TOP_RIGHT, width);
    std::string bottom = solid    ? top
                         : single ? box_row(SINGLE_BOTTOM_LEFT, horizontal, SINGLE_BOTTOM_RIGHT, width)
                                  : box_row(DOUBLE_BOTTOM_LEFT, horizontal, DOUBLE_BOTTOM_RIGHT, width);
    Print(top.c_str(), column, row, fg, bg, 0, 0, 0);
    std::string middle = box_row(vertical, ' ', vertical, width);
    // The rows between the edges: with row 10 and height 4 the top is at 10, the sides at 11 and
    // 12, and the bottom at 13. At height 2 the loop does not run.
    for (int32_t i = 1; i < height - 1; i++) {
      // With fill, the blanks of the middle row paint over the inside; without it only the two
      // sides are drawn and the inside keeps its content.
      if (fill) {
        Print(middle.c_str(), column, coordinate(int64_t{row} + i), fg, bg, 0, 0, 0);
      } else {
        put_char_at(column, coordinate(int64_t{row} + i), vertical);
        // The right side lies at column + width - 1: column 5 and width 10 give 14. The sum is
        // made in 64 bits, since a column near the int32_t limit would overflow.
        put_char_at(coordinate(int64_t{column} + width - 1), coordinate(int64_t{row} + i), vertical);
      }
    }
    Print(bottom.c_str(), column, coordinate(int64_t{row} + height - 1), fg, bg, 0, 0, 0);
  }
  s.fg = saved_fg;
  s.bg = saved_bg;
}

// No exception gets past this function; whatever is thrown while drawing ends in exception_box.
void draw_line(int32_t x1, int32_t y1, int32_t x2, int32_t y2, colorref colour, int32_t width, int32_t style) {
  try {
    SOURCE_LINE();
    dc_line(vexaWinState.hwnd, x1, y1, x2, y2, draw_pen{colour, width, style});
  } catch (...) {
    exception_box();
  }
}
