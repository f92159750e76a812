// The console commands: thin layers over the console routines that add their
// syntax, defaults, results and messages. Boxes are drawn with code-page-437 line
// characters, written as the glyphs they stand for.
#include "commands/system/console_commands.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "commands/language/number_commands.h"
#include "incw/base64.h"
#include "incw/console.h"
#include "incw/console_input.h"
#include "incw/dynamic_strings.h"
#include "incw/string_search.h"
#include "incw/subcommands.h"
#include "interp/errors.h"
#include "interp/variables.h"
#include "interp/vexa.h"
#include "platform/console.h"
#include "platform/cp437.h"
#include "incw/size_limit.h"

namespace {

bool starts_with_dash(const char *word) { return word[0] == '-'; }

// A colour word as a foreground (low four bits) or a background (bits 4-7).
int32_t foreground_of(const char *word) { return console_colour_index(word) & 0x0F; }
// The mask keeps the index within 0-15 before the shift, so a foreground and a background add up
// without overlapping: 7 and 4 give 7 + 64 = 71.
int32_t background_of(const char *word) { return (console_colour_index(word) & 0x0F) << 4; }

// Coordinates computed past the 32-bit range stay off screen instead of wrapping.
int32_t saturate(int64_t value) { return value > INT32_MAX ? INT32_MAX : static_cast<int32_t>(value); }

// Only the upper bound is cut, which is enough here because box coordinates start at 1 and grow.
void goto_cell(int64_t column, int64_t row) { console_gotoxy(saturate(column), saturate(row)); }

// Box output goes to the open console, else to standard output.
void write_box_text(const std::string &text) {
  if (console_is_open)
    SafeWriteFile(text.data(), text.size());
  else
    term_write(text.data(), text.size());
}

std::string glyph(uint8_t code) {
  char bytes[4];
  // Built by length, not by a terminator. Four bytes hold the longest UTF-8 sequence, and one
  // glyph may take several bytes, so string sizes are not cell counts.
  return std::string(bytes, utf8_encode(cp437_to_unicode(code), bytes));
}

std::string repeated(const std::string &piece, int64_t count) {
  std::string text;
  for (int64_t i = 0; i < count; i++) text += piece;
  return text;
}

// A key code with its letter case changed as the options of getkey ask.
int change_case(int code, bool lower, bool upper) {
  // Codes outside one byte pass unchanged; below, lower wins when both options are given.
  if (code < 0 || code > 255) return code;
  char c = static_cast<char>(code);
  if (lower)
    c = downcase_char(c);
  else if (upper)
    c = upcase_char(c);
  // Through unsigned char, so codes 128-255 do not come back negative where char is signed.
  return static_cast<unsigned char>(c);
}

// Empties the key buffer for the "-flush" forms of inkey and waitkey.
int flush_keys(vexaInterp *interp) {
  console_discard_keys();
  vexaSetResult(interp, "", 0);
  return VEXA_OK;
}

// ---------------------------------------------------------------- box

struct BoxCharacters {
  // One-byte code-page codes, turned into UTF-8 by glyph only when drawn. The tables below fill
  // the members in this order.
  uint8_t top_left, top_right, bottom_left, bottom_right, horizontal, vertical;
};

const BoxCharacters double_lines = {201, 187, 200, 188, 205, 186};
const BoxCharacters single_lines = {218, 191, 192, 217, 196, 179};
// One code for all six places makes corners and edges alike; the inside is still drawn as blanks
// unless -nofill is given.
const BoxCharacters solid_block = {219, 219, 219, 219, 219, 219};

struct BoxRequest {
  // Wide enough that x + width - 1 cannot overflow for x at the 32-bit limit; goto_cell cuts the
  // result afterwards.
  int64_t x, y, width, height;
  BoxCharacters chars;
  bool nofill;
};

// Expects width and height of at least 1 and the colours already set, as vexaCommandBox arranges.
void draw_box(const BoxRequest &box) {
  const BoxCharacters &c = box.chars;
  // A single column or row has no corners. Leaving early here and for a height of 1 also keeps
  // width - 2 and height - 2 from going negative below, where a negative width would become a huge
  // size_t. A box of 1 by 1 is drawn as one vertical character.
  if (box.width == 1) {
    std::string vertical = glyph(c.vertical);
    for (int64_t i = 0; i < box.height; i++) {
      goto_cell(box.x, box.y + i);
      write_box_text(vertical);
    }
    return;
  }
  if (box.height == 1) {
    goto_cell(box.x, box.y);
    write_box_text(repeated(glyph(c.horizontal), box.width));
    return;
  }
  std::string horizontals = repeated(glyph(c.horizontal), box.width - 2);
  std::string vertical = glyph(c.vertical);
  goto_cell(box.x, box.y);
  write_box_text(glyph(c.top_left) + horizontals + glyph(c.top_right));
  // The blanks paint the inside in the current background and wipe what was there.
  std::string middle = vertical + std::string(static_cast<size_t>(box.width - 2), ' ') + vertical;
  for (int64_t i = 0; i < box.height - 2; i++) {
    goto_cell(box.x, box.y + 1 + i);
    if (!box.nofill) {
      write_box_text(middle);
      continue;
    }
    write_box_text(vertical);
    // The right edge is reached by a jump, not by writing blanks, so the cells inside keep their
    // text. With x 5 and width 10 the right edge is column 14.
    goto_cell(box.x + box.width - 1, box.y + 1 + i);
    write_box_text(vertical);
  }
  goto_cell(box.x, box.y + box.height - 1);
  write_box_text(glyph(c.bottom_left) + horizontals + glyph(c.bottom_right));
  console_reset_attr();
}

// ---------------------------------------------------------------- input

struct InputRequest {
  int32_t width = 30;
  std::string default_text;
  int32_t foreground = 7;
  // Held already shifted into bits 4-7, so it can be added to the foreground.
  int32_t background = 0;
  // Points into argv and is not owned; it is good only while the command runs.
  const char *variable = nullptr;
  bool password = false;
  bool crlf = false;
};

// Words are positional first: width, then default text. A default is accepted only after a width,
// since a first word without a dash is read as the width.
InputRequest read_input_request(int32_t argc, char **argv) {
  InputRequest request;
  int32_t k = 1;
  if (argc > 1 && !starts_with_dash(argv[1])) {
    int32_t width = read_long_word(argv[1]);
    // The limits also bound the buffer that vexaCommandInput allocates from this width.
    request.width = width < 1 ? 1 : width > 1024 ? 1024 : width;
    k = 2;
    if (argc > 2 && !starts_with_dash(argv[2])) {
      request.default_text = argv[2];
      k = 3;
    }
  }
  for (; k < argc; k++) {
    const char *word = argv[k];
    // An option that lacks its value at the end matches no branch and is passed over, like an
    // unknown word. A value is consumed whatever it looks like, so -var -crlf names a variable
    // "-crlf".
    bool has_value = k + 1 < argc;
    if (strcmp(word, "-f") == 0 && has_value)
      request.foreground = foreground_of(argv[++k]);
    else if (strcmp(word, "-b") == 0 && has_value)
      request.background = background_of(argv[++k]);
    else if (strcmp(word, "-var") == 0 && has_value)
      request.variable = argv[++k];
    else if (strcmp(word, "-password") == 0)
      request.password = true;
    else if (strcmp(word, "-crlf") == 0)
      request.crlf = true;
  }
  return request;
}

// ---------------------------------------------------------------- console ensemble

typedef int (*ConsoleHandler)(vexaInterp *interp, int32_t argc, char **argv);

int32_t at_least_one(const char *word) {
  int32_t value = read_long_word(word);
  return value < 1 ? 1 : value;
}

int answer(vexaInterp *interp, int64_t value) {
  vexaSetIntResult(interp, value);
  return VEXA_OK;
}

int console_hide_window(vexaInterp *interp, int32_t, char **) {
  console_hide();
  return answer(interp, 1);
}

int console_show_window(vexaInterp *interp, int32_t, char **) {
  console_show();
  return answer(interp, 1);
}

int console_hidden(vexaInterp *interp, int32_t, char **) { return answer(interp, console_is_visible() ? 0 : 1); }

int console_set_focus(vexaInterp *interp, int32_t, char **) {
  // Hiding before showing leaves the window visible at the end, even if it was hidden at the
  // start.
  console_hide();
  console_show();
  return answer(interp, 1);
}

int console_size(vexaInterp *interp, int32_t argc, char **argv) {
  // The table row asks only for the subcommand word, so missing sizes are caught here and get the
  // wrong-arguments error.
  if (argc < 4) return vexaWrongArgs(interp, argc, argv);
  int32_t columns = at_least_one(argv[2]), rows = at_least_one(argv[3]);
  // The buffer is one column wider than the size asked for, 81 for 80; at INT32_MAX the addition
  // would overflow and is left out.
  console_set_buffer_size(columns < INT32_MAX ? columns + 1 : columns, rows);
  console_resize_stdout(columns, rows);
  return answer(interp, 1);
}

int console_buffer(vexaInterp *interp, int32_t argc, char **argv) {
  if (argc < 4) return vexaWrongArgs(interp, argc, argv);
  return answer(interp, console_set_buffer_size(at_least_one(argv[2]), at_least_one(argv[3])) ? 1 : 0);
}

// A terminal window is moved only; its size in pixels is the terminal's own.
int console_move(vexaInterp *interp, int32_t argc, char **argv) {
  if (argc < 3) return vexaReportErrorAt(interp, "%s %s: Invalid command", argv[0], argv[1]);
  console_move_window(read_long_word(argv[2]), argc > 3 ? read_long_word(argv[3]) : 1);
  return answer(interp, 1);
}

int console_maximize_window(vexaInterp *interp, int32_t, char **) {
  console_maximize();
  return answer(interp, 1);
}

int console_minimize_window(vexaInterp *interp, int32_t, char **) {
  console_minimize();
  return answer(interp, 1);
}

int console_fullscreen_window(vexaInterp *interp, int32_t, char **) { return answer(interp, console_fullscreen()); }

int console_center(vexaInterp *interp, int32_t, char **) {
  console_centre_window();
  return answer(interp, 1);
}

int console_noborders(vexaInterp *interp, int32_t, char **) {
  console_frame(0);
  return answer(interp, 1);
}

int console_borders(vexaInterp *interp, int32_t, char **) {
  console_frame(1);
  return answer(interp, 1);
}

int console_scroll(vexaInterp *, int32_t argc, char **argv) {
  // The table row demands six words, so argv[2] to argv[5] are there; the optional seventh
  // defaults to 1. The interpreter's result is not set here.
  console_scroll_region(read_long_word(argv[2]), read_long_word(argv[3]), read_long_word(argv[4]),
                        read_long_word(argv[5]), argc > 6 ? read_long_word(argv[6]) : 1);
  return VEXA_OK;
}

int console_title_get(vexaInterp *interp, int32_t, char **) {
  char title[257];
  if (console_get_title(title, sizeof title) == 0) {
    vexaSetResult(interp, "", 0);
    return VEXA_ERROR;
  }
  vexaSetResult(interp, title, 0);
  return VEXA_OK;
}

int console_title_set(vexaInterp *interp, int32_t, char **argv) {
  return answer(interp, console_set_title(argv[2]) ? 1 : 0);
}

int console_close_window(vexaInterp *interp, int32_t, char **) {
  console_close();
  return answer(interp, 0);
}

int console_show_cursor(vexaInterp *interp, int32_t, char **) {
  console_cursor_show();
  return answer(interp, 0);
}

int console_hide_cursor(vexaInterp *interp, int32_t, char **) {
  console_cursor_hide();
  return answer(interp, 0);
}

int console_columns(vexaInterp *interp, int32_t, char **) { return answer(interp, console_width()); }

int console_rows(vexaInterp *interp, int32_t, char **) { return answer(interp, console_height()); }

// Fails with "Failed" when the console information cannot be read.
bool console_info_readable(vexaInterp *interp, char **argv, int *status) {
  console_text_info info{};
  // *status is written only on failure, so callers may read it only after a false.
  if (console_get_text_info(&info)) return true;
  *status = vexaReportErrorAt(interp, "%s %s: Failed", argv[0], argv[1]);
  // Comes after the report so that "0" is the final result, while the status stays that of the
  // report.
  vexaSetResult(interp, "0", 0);
  return false;
}

int console_attribute(vexaInterp *interp, int32_t, char **argv) {
  int status;
  if (!console_info_readable(interp, argv, &status)) return status;
  return answer(interp, console_get_attr());
}

int console_cursor_column(vexaInterp *interp, int32_t, char **argv) {
  int status;
  if (!console_info_readable(interp, argv, &status)) return status;
  return answer(interp, console_cursor_x());
}

int console_cursor_row(vexaInterp *interp, int32_t, char **argv) {
  int status;
  if (!console_info_readable(interp, argv, &status)) return status;
  return answer(interp, console_cursor_y());
}

int console_get_text(vexaInterp *interp, int32_t, char **) {
  char *text = console_read_text(1);
  vexaSetResult(interp, text ? text : "", 0);
  free(text);
  return VEXA_OK;
}

int report_subcommand_failed(vexaInterp *interp, char **argv, const char *result) {
  int status = vexaReportErrorAt(interp, "%s: '%s' failed", argv[0], argv[1]);
  vexaSetResult(interp, result, 0);
  return status;
}

// The attributes of the visible screen, two bytes per cell (low byte first), as
// Base64 text.
int console_get_attributes(vexaInterp *interp, int32_t argc, char **argv) {
  int32_t width = 78;
  // "-wrap" needs a value after it; otherwise lines keep the width of 78. A negative width becomes
  // 0.
  if (argc > 3 && strcmp(argv[2], "-wrap") == 0) width = read_long_word(argv[3]);
  if (width < 0) width = 0;
  int32_t count = 0;
  uint16_t *attrs = console_read_attrs(&count);
  // A failed read is an error with an empty result, whereas a read of zero cells succeeds with the
  // same empty text.
  if (!attrs) return report_subcommand_failed(interp, argv, "");
  std::vector<unsigned char> bytes(static_cast<size_t>(count) * 2);
  for (int32_t i = 0; i < count; i++) {
    // Written byte by byte, so the text does not depend on the machine's byte order: 0x0147 gives
    // 0x47, then 0x01.
    bytes[2 * static_cast<size_t>(i)] = static_cast<unsigned char>(attrs[i] & 0xFF);
    bytes[2 * static_cast<size_t>(i) + 1] = static_cast<unsigned char>(attrs[i] >> 8);
  }
  free(attrs);
  char *text = nullptr;
  if (count > 0) EncodeString64(bytes.data(), &text, bytes.size(), width, 1);
  vexaSetResult(interp, text ? text : "", 0);
  free(text);
  return VEXA_OK;
}

int console_set_attributes(vexaInterp *interp, int32_t argc, char **argv) {
  if (argc < 3) return report_subcommand_failed(interp, argv, "0");
  unsigned char *bytes = nullptr;
  size_t length = DecodeString64(argv[2], &bytes);
  // The inverse of get_attributes: two bytes make one cell, low byte first, so 0x47 0x01 is
  // 0x0147. An odd last byte is dropped.
  std::vector<uint16_t> attrs(length / 2);
  for (size_t i = 0; i < attrs.size(); i++)
    attrs[i] = static_cast<uint16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
  free(bytes);
  // The cell count is passed as int32_t, so longer data is cut at INT32_MAX instead of wrapping.
  int32_t cells = attrs.size() > INT32_MAX ? INT32_MAX : static_cast<int32_t>(attrs.size());
  int32_t written = attrs.empty() ? 0 : console_write_attrs(attrs.data(), cells);
  char text[32];
  snprintf(text, sizeof text, "%lu", static_cast<unsigned long>(written));
  vexaSetResult(interp, text, 0);
  return VEXA_OK;
}

// Tested in this order, without regard to case. A word short of its values is
// as unknown as a word no row has.
const vexaSubcommand<ConsoleHandler> console_rows_table[] = {
    {"hide", console_hide_window, 2, VEXA_ANY_WORDS, VEXA_MATCH_ANY_CASE},
    {"show", console_show_window, 2, VEXA_ANY_WORDS, VEXA_MATCH_ANY_CASE},
    {"hidden", console_hidden, 2, VEXA_ANY_WORDS, VEXA_MATCH_ANY_CASE},
    {"setfocus", console_set_focus, 2, VEXA_ANY_WORDS, VEXA_MATCH_ANY_CASE},
    {"size", console_size, 2, VEXA_ANY_WORDS, VEXA_MATCH_ANY_CASE},
    {"buffer", console_buffer, 2, VEXA_ANY_WORDS, VEXA_MATCH_ANY_CASE},
    {"move", console_move, 2, VEXA_ANY_WORDS, VEXA_MATCH_ANY_CASE},
    {"maximize", console_maximize_window, 2, VEXA_ANY_WORDS, VEXA_MATCH_ANY_CASE},
    {"minimize", console_minimize_window, 2, VEXA_ANY_WORDS, VEXA_MATCH_ANY_CASE},
    {"fullscreen", console_fullscreen_window, 2, VEXA_ANY_WORDS, VEXA_MATCH_ANY_CASE},
    {"center", console_center, 2, VEXA_ANY_WORDS, VEXA_MATCH_ANY_CASE},
    {"noborders", console_noborders, 2, VEXA_ANY_WORDS, VEXA_MATCH_ANY_CASE},
    {"borders", console_borders, 2, VEXA_ANY_WORDS, VEXA_MATCH_ANY_CASE},
    {"scroll", console_scroll, 6, VEXA_ANY_WORDS, VEXA_MATCH_ANY_CASE},
    {"get_title", console_title_get, 2, VEXA_ANY_WORDS, VEXA_MATCH_ANY_CASE},
    {"set_title", console_title_set, 3, VEXA_ANY_WORDS, VEXA_MATCH_ANY_CASE},
    {"close", console_close_window, 2, VEXA_ANY_WORDS, VEXA_MATCH_ANY_CASE},
    {"showcursor", console_show_cursor, 2, VEXA_ANY_WORDS, VEXA_MATCH_ANY_CASE},
    {"hidecursor", console_hide_cursor, 2, VEXA_ANY_WORDS, VEXA_MATCH_ANY_CASE},
    {"width", console_columns, 2, VEXA_ANY_WORDS, VEXA_MATCH_ANY_CASE},
    {"height", console_rows, 2, VEXA_ANY_WORDS, VEXA_MATCH_ANY_CASE},
    {"attribute", console_attribute, 2, VEXA_ANY_WORDS, VEXA_MATCH_ANY_CASE},
    {"curx", console_cursor_column, 2, VEXA_ANY_WORDS, VEXA_MATCH_ANY_CASE},
    {"cury", console_cursor_row, 2, VEXA_ANY_WORDS, VEXA_MATCH_ANY_CASE},
    {"get_text", console_get_text, 2, VEXA_ANY_WORDS, VEXA_MATCH_ANY_CASE},
    {"get_attributes", console_get_attributes, 2, VEXA_ANY_WORDS, VEXA_MATCH_ANY_CASE},
    {"set_attributes", console_set_attributes, 2, VEXA_ANY_WORDS, VEXA_MATCH_ANY_CASE},
};

}  // namespace

// ---------------------------------------------------------------- simple commands

// "clreol"
static int vexaCommandClreol(vexaInterp *interp, int32_t argc, char **argv, void *) {
  if (argc != 1) return vexaWrongArgs(interp, argc, argv);
  console_clear_to_eol(' ');
  vexaSetResult(interp, "", 0);
  return VEXA_OK;
}

// "newline": ?n?
static int vexaCommandNewline(vexaInterp *interp, int32_t argc, char **argv, void *) {
  if (argc > 2) return vexaWrongArgs(interp, argc, argv);
  int64_t count = argc > 1 ? read_long_word(argv[1]) : 1;
  // count is 64-bit so that negating -2147483648 fits; "-3" writes three lines like "3".
  if (count < 0) count = -count;
  // One block of at most 4096 line ends is built and reused, so memory stays small for large
  // counts: 10000 is written as 4096, 4096 and 1808.
  const std::string block = repeated("\r\n", count < 4096 ? count : 4096);
  for (int64_t left = count; left > 0; left -= 4096) {
    size_t pairs = static_cast<size_t>(left < 4096 ? left : 4096);
    // Each line end is two bytes. A failed write ends the loop early, and the command still
    // returns VEXA_OK.
    if (!SafeWriteFile(block.data(), pairs * 2)) break;
  }
  vexaSetResult(interp, "", 0);
  return VEXA_OK;
}

// "tab": ?n?
static int vexaCommandTab(vexaInterp *interp, int32_t argc, char **argv, void *) {
  if (argc > 2) return vexaWrongArgs(interp, argc, argv);
  int32_t count = argc > 1 ? read_long_word(argv[1]) : 1;
  if (count < 1) count = 1;
  // The limit is tested before the blanks are allocated. The blanks become the command's result
  // and are not written to the console.
  if (!vexaBlockFits(count)) return vexaRefuseBlock(interp, argv[0]);
  std::string blanks(static_cast<size_t>(count), ' ');
  vexaSetResult(interp, blanks.c_str(), count);
  return VEXA_OK;
}

// "cls": ?fill? ?colour?
static int vexaCommandCls(vexaInterp *interp, int32_t argc, char **argv, void *) {
  if (argc > 3) return vexaWrongArgs(interp, argc, argv);
  // A "-" stands for the default blank, which lets a colour be given without choosing a fill; of a
  // longer word only the first character counts.
  char fill = argc > 1 && strcmp(argv[1], "-") != 0 ? argv[1][0] : ' ';
  console_clear(fill, argc > 2 ? console_colour_index(argv[2]) : 0);
  vexaSetResult(interp, "", 0);
  return VEXA_OK;
}

// "textcolor": ?fg? ?bg?
static int vexaCommandTextcolor(vexaInterp *interp, int32_t argc, char **argv, void *) {
  // No words resets the attribute, one sets the foreground, and with two a "-" leaves that half as
  // it is.
  if (argc == 1) {
    console_reset_attr();
  } else if (argc == 2) {
    console_set_fg(console_colour_index(argv[1]));
  } else if (strcmp(argv[1], "-") == 0) {
    console_set_bg(console_background_attr(argv[2]));
  } else if (strcmp(argv[2], "-") == 0) {
    console_set_fg(console_colour_index(argv[1]));
  } else {
    uint32_t fg = static_cast<uint32_t>(console_colour_index(argv[1]));
    uint32_t bg = static_cast<uint32_t>(console_colour_index(argv[2]));
    // Foreground plus 16 times background: 14 on 1 gives 30. Unsigned arithmetic keeps an
    // out-of-range index from causing signed overflow.
    console_set_attr(static_cast<int32_t>(fg + 16u * bg));
  }
  vexaSetResult(interp, "", 0);
  return VEXA_OK;
}

// "gotoxy": column row
static int vexaCommandGotoxy(vexaInterp *interp, int32_t argc, char **argv, void *) {
  if (argc != 3) return vexaWrongArgs(interp, argc, argv);
  int32_t column = read_long_word(argv[1]), row = read_long_word(argv[2]);
  console_gotoxy(column < 0 ? 0 : column, row < 0 ? 0 : row);
  vexaSetResult(interp, "", 0);
  return VEXA_OK;
}

// "box": x y width height ?fg? ?bg? ?-solid? ?-single? ?-nofill?
static int vexaCommandBox(vexaInterp *interp, int32_t argc, char **argv, void *) {
  if (argc < 5) return vexaWrongArgs(interp, argc, argv);
  auto coordinate = [](const char *word) -> int64_t { return at_least_one(word); };
  // Limits each side to 1-256 cells, which meets what draw_box expects and bounds the strings it
  // builds.
  auto extent = [](const char *word) -> int64_t {
    int32_t value = at_least_one(word);
    return value > 256 ? 256 : value;
  };
  BoxRequest box{coordinate(argv[1]), coordinate(argv[2]), extent(argv[3]), extent(argv[4]), double_lines, false};
  // Each colour is positional: argv[5] and argv[6] count only if they do not start with a dash. In
  // box 1 1 10 5 -single both are absent, giving grey on background 0.
  int32_t foreground = argc > 5 && !starts_with_dash(argv[5]) ? foreground_of(argv[5]) : foreground_of("grey");
  int32_t background = argc > 6 && !starts_with_dash(argv[6]) ? background_of(argv[6]) : 0;
  bool solid = false, single = false;
  for (int32_t k = 5; k < argc; k++) {
    if (strcmp(argv[k], "-solid") == 0) solid = true;
    if (strcmp(argv[k], "-single") == 0) single = true;
    if (strcmp(argv[k], "-nofill") == 0) box.nofill = true;
  }
  // -solid wins over -single, whatever their order.
  box.chars = solid ? solid_block : single ? single_lines : double_lines;
  // Has to precede draw_box, which writes with the current attribute.
  console_set_attr(foreground + background);
  draw_box(box);
  vexaSetResult(interp, "", 0);
  return VEXA_OK;
}

// "input": ?width? ?default? ?-f colour? ?-b colour? ?-var name? ?-password? ?-crlf?
static int vexaCommandInput(vexaInterp *interp, int32_t argc, char **argv, void *) {
  InputRequest request = read_input_request(argc, argv);
  std::string field = request.default_text.substr(0, static_cast<size_t>(request.width));
  // Cut or padded to exactly the field width: with width 5, "abcdefg" starts as "abcde" and "ab"
  // as "ab" and three blanks. The line reader works on this buffer directly, so the terminator is
  // added on top.
  field.resize(static_cast<size_t>(request.width), ' ');
  std::vector<char> buffer(field.begin(), field.end());
  buffer.push_back('\0');
  console_set_attr(request.foreground + request.background);
  int end_key = console_read_line(buffer.data(), request.width, request.password ? 1 : 0, '*') & 0xFF;
  // Tab, carriage return and line feed accept the text. After another key this command does not
  // set the result.
  if (end_key == 9 || end_key == 13 || end_key == 10) vexaSetResult(interp, buffer.data(), 0);
  int status = VEXA_OK;
  // The variable receives the code of the key that ended the input, not the text, and it does so
  // after keys that do not accept the text too: a carriage return gives "13".
  if (request.variable) {
    char code[16];
    snprintf(code, sizeof code, "%d", end_key);
    // A failure is only remembered, so the attribute is still reset and the line end still
    // written.
    if (set_var(interp, request.variable, code, nullptr) != 0) status = VEXA_ERROR;
  }
  console_reset_attr();
  if (request.crlf) SafeWriteFile("\r\n");
  return status;
}

// ---------------------------------------------------------------- keys

// "inkey": ?-flush?
static int vexaCommandInkey(vexaInterp *interp, int32_t argc, char **argv, void *) {
  if (argc > 2) return vexaWrongArgs(interp, argc, argv);
  if (argc == 2 && strcmp(argv[1], "-flush") == 0) return flush_keys(interp);
  // Does not wait: a key is read only if one is there, and 0 means none.
  vexaSetIntResult(interp, console_key_waiting() ? console_read_key() : 0);
  return VEXA_OK;
}

// "getkey": ?-integer? ?-lower? ?-upper?
static int vexaCommandGetkey(vexaInterp *interp, int32_t argc, char **argv, void *) {
  bool as_integer = false, lower = false, upper = false;
  for (int32_t k = 1; k < argc; k++) {
    if (strcmp(argv[k], "-integer") == 0) as_integer = true;
    if (strcmp(argv[k], "-lower") == 0) lower = true;
    if (strcmp(argv[k], "-upper") == 0) upper = true;
  }
  // Waits without limit, as console_read_key is called only once a key is ready.
  while (!console_wait_key(10)) {
  }
  int code = change_case(console_read_key(), lower, upper);
  if (as_integer) {
    vexaSetIntResult(interp, code);
  } else {
    char text[2] = {static_cast<char>(code), '\0'};  // the prefix 0 of a function key gives ""
    vexaSetResult(interp, text, 0);
  }
  return VEXA_OK;
}

// "waitkey": ?milliseconds|-flush?
static int vexaCommandWaitkey(vexaInterp *interp, int32_t argc, char **argv, void *) {
  if (argc > 2) return vexaWrongArgs(interp, argc, argv);
  if (argc == 2 && strcmp(argv[1], "-flush") == 0) return flush_keys(interp);
  int32_t timeout = argc == 2 ? read_long_word(argv[1]) : 1000;
  if (timeout < 0) timeout = 0;
  // Waits in steps of 100, so the time is rounded down: 250 gives two polls and 99 gives none,
  // answering "0" at once.
  for (int32_t poll = 0; poll < timeout / 100; poll++) {
    if (console_wait_key(100)) {
      vexaSetIntResult(interp, console_read_key());
      return VEXA_OK;
    }
  }
  vexaSetResult(interp, "0", 0);
  return VEXA_OK;
}

// "pause": ?prompt? ?-q?
static int vexaCommandPause(vexaInterp *interp, int32_t argc, char **argv, void *) {
  if (argc > 3) return vexaWrongArgs(interp, argc, argv);
  bool quiet = false;
  // "-q" counts in either place and by its first two characters, so "-quiet" works too.
  for (int32_t k = 1; k < argc; k++)
    if (strncmp(argv[k], "-q", 2) == 0) quiet = true;
  if (quiet) {
    // The quiet form shows no prompt; it ends once a key is ready and does not read it here.
    while (!console_wait_key(50)) {
    }
  } else {
    pause_prompt(argc > 1 ? argv[1] : "Press a key...");
  }
  vexaSetResult(interp, "", 0);
  return VEXA_OK;
}

// ---------------------------------------------------------------- console

// "console": subcommand ?args?
static int vexaCommandConsole(vexaInterp *interp, int32_t argc, char **argv, void *) {
  if (argc < 2) return vexaWrongArgs(interp, argc, argv);
  auto run = [=](const vexaSubcommand<ConsoleHandler> &row) { return row.handler(interp, argc, argv); };
  return vexaDispatchSubcommand(console_rows_table, argv[1], argc, run, [=](vexaSubcommandLookup) {
    return vexaReportError(interp, "%s: Invalid command '%s'\r\n", argv[0], argv[1]);
  });
}

// ---- The built-in words ----

namespace {

// The command functions above are static, so each becomes a word of the shell only through its row
// here.
const vexaBuiltin builtins[] = {
    {"box", vexaCommandBox},
    {"clreol", vexaCommandClreol},
    {"cls", vexaCommandCls},
    {"console", vexaCommandConsole},
    {"getkey", vexaCommandGetkey},
    {"gotoxy", vexaCommandGotoxy},
    {"inkey", vexaCommandInkey},
    {"input", vexaCommandInput},
    {"newline", vexaCommandNewline},
    {"pause", vexaCommandPause},
    {"tab", vexaCommandTab},
    {"textcolor", vexaCommandTextcolor},
    {"waitkey", vexaCommandWaitkey},
};

}  // namespace

const vexaBuiltinTable vexaConsoleCommands = vexaTableOf(builtins);
