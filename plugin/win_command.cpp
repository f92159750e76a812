// The win command (nemboCommandWin): thirty-two subcommands that open and close
// the plug-in's window, draw on it, report its state and pump its messages. Words
// are compared exactly; messages go straight to the console.
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "incw/console.h"
#include "incw/dynamic_strings.h"
#include "incw/number_text.h"
#include "incw/random.h"
#include "incw/size_limit.h"
#include "incw/source_line.h"
#include "incw/subcommands.h"
#include "plugin/drawing.h"
#include "plugin/plugin_main.h"
#include "plugin/window.h"

namespace {

// Handlers get the whole command line: argv[0] is the command, argv[1] the subcommand, so their
// own words start at argv[2]. Zero means success; dispatch folds any other value to 1.
typedef int (*win_subcommand)(vexaInterp *interp, int32_t argc, char **argv);

// Colours hold red in the low byte and blue in the high one, so blue is 0xff0000, the reverse of
// the #rrggbb order.
constexpr colorref kBlack = 0x000000;
constexpr colorref kGrey = 0xa9a9a9;  // the colour of "grey"
constexpr colorref kBlue = 0xff0000;  // the colour of "blue"

// ---------------------------------------------------------------- answers

// Numbers in arguments read as the standard atol of a 32-bit long does.
int32_t number(const char *word) {
  // Reading 64 bits first lets a large value stop at the limit instead of wrapping: "3000000000"
  // becomes 2147483647, not a negative number.
  int64_t value = read_int64(word);
  if (value > INT32_MAX) return INT32_MAX;
  if (value < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(value);
}

// Low arguments are raised, not refused. The common form at_least(n, 1) - 1 turns a one-based
// argument into a zero-based one, so 0 and 1 both give 0, and 5 gives 4.
int32_t at_least(int32_t value, int32_t low) { return value < low ? low : value; }

// Handlers may return this status as their own. Those that must fail set the result first and then
// return 1 themselves.
int answer(vexaInterp *interp, const char *text) { return host_set_result(interp, text); }

// to_chars writes no terminator, so one byte is held back and the zero goes where the digits end.
// A 64-bit long takes at most 20 characters, so the 23 offered are enough.
int answer_number(vexaInterp *interp, long value) {
  char text[24];
  *std::to_chars(text, text + sizeof text - 1, value).ptr = 0;
  return answer(interp, text);
}

// The wrong-count forms.
int form_a(vexaInterp *interp, int32_t argc, char **argv) {
  // The forms differ in what a script sees: the result left behind, the text printed and the
  // status. They are not interchangeable; this one leaves "0" and fails.
  answer(interp, "0");
  console_printf("%s %s: Syntax error (argc:%li)\r\n", argv[0], argv[1], static_cast<long>(argc));
  return 1;
}

int form_b(vexaInterp *interp, int32_t argc, char **argv) {
  answer(interp, "");
  console_printf("%s %s: Syntax error (argc:%li)\r\n", argv[0], argv[1], static_cast<long>(argc));
  return 1;
}

// Prints and answers as form_b does but returns 0, so a script that calls puts with too few words
// carries on.
int form_c(vexaInterp *interp, int32_t argc, char **argv) {
  form_b(interp, argc, argv);
  return 0;
}

// Sets no result, unlike forms a to c; the console line is the only explanation.
int form_d(vexaInterp *, int32_t argc, char **argv) {
  console_printf("%s: Syntax error '%s' (argc:%li)\r\n", argv[0], argv[1], static_cast<long>(argc));
  return 1;
}

// Differs from form_d only in printing "argc=" where that one prints "argc:".
int form_e(vexaInterp *, int32_t argc, char **argv) {
  console_printf("%s: Syntax error '%s' (argc=%li)\r\n", argv[0], argv[1], static_cast<long>(argc));
  return 1;
}

// Puts its text in the interpreter's result and prints nothing itself.
int form_f(vexaInterp *interp, int32_t, char **) {
  answer(interp, "vexa_win: Unknown error");
  return 1;
}

// ---------------------------------------------------------------- option words

bool is(const char *word, const char *option) { return strcmp(word, option) == 0; }

// Pen style words from argv[first] on; the last one counts.
int32_t pen_style_from(int32_t argc, char **argv, int32_t first) {
  int32_t style = PEN_SOLID;
  // Words that are no style are passed over, so the scan may start on a colour or a width. When
  // first is at or past argc the style stays solid.
  for (int32_t i = first; i < argc; i++) {
    if (is(argv[i], "-dash")) style = PEN_DASH;
    if (is(argv[i], "-dot")) style = PEN_DOT;
    if (is(argv[i], "-dotdash")) style = PEN_DASHDOT;
  }
  return style;
}

// The bounds test comes first, so callers may ask for an index past the last word and get their
// default.
colorref colour_at(int32_t argc, char **argv, int32_t index, colorref default_colour) {
  return index < argc ? colour_word(argv[index], default_colour) : default_colour;
}

// ---------------------------------------------------------------- window

// A window's pixels are one block to whoever keeps them (the display server, a
// compositor): no larger than any block a script may ask for, and no side longer
// than X carries.
bool window_size_allowed(int32_t width, int32_t height) {
  // The product is taken in 64 bits: 50000 by 50000 is 2500000000 pixels, already more than an
  // int32_t holds. The 4 is the bytes each pixel is counted as.
  return width <= X11_MAX_WINDOW_SIDE && height <= X11_MAX_WINDOW_SIDE && vexaBlockFits(int64_t{width} * height, 4);
}

int win_create(vexaInterp *interp, int32_t argc, char **argv) {
  vexa_win_state &s = vexaWinState;
  // open is cleared by win close, not by the user ending the window, which clears active alone.
  // After Escape a script must therefore still say close before it can create again.
  if (s.open) {
    answer(interp, "");
    console_printf("%s %s: A window is already open\r\n", argv[0], argv[1]);
    return 1;
  }
  int32_t fullscreen = 0, small_font = 0, large_font = 0, centre = 0;
  // A value is not skipped after its option; it is simply looked at as the next word. Geometry,
  // movequit and closeonlostfocus go straight into the shared state, so they remain for later
  // creates, even if this one fails.
  for (int32_t i = 2; i < argc; i++) {
    const char *word = argv[i];
    // Guards the reads of argv[i + 1]: an option that ends the line without its value changes
    // nothing.
    bool has_value = i + 1 < argc;
    if (is(word, "-fullscreen")) fullscreen = 1;
    if (is(word, "-smallfont")) small_font = 1;
    if (is(word, "-largefont")) large_font = 1;
    if (is(word, "-center")) centre = 1;
    if (is(word, "-movequit")) s.movequit = 1;
    if (is(word, "-closeonlostfocus")) s.closeonlostfocus = 1;
    if (is(word, "-x") && has_value) s.win_x = at_least(number(argv[i + 1]), 0);
    if (is(word, "-y") && has_value) s.win_y = at_least(number(argv[i + 1]), 0);
    if (is(word, "-w") && has_value) s.win_w = at_least(number(argv[i + 1]), 1);
    if (is(word, "-h") && has_value) s.win_h = at_least(number(argv[i + 1]), 1);
  }
  // Under a screensaver manager every window goes where the manager said.
  saver_target target = saver_target_read();
  int32_t screen_w = 0, screen_h = 0;
  // Done after the loop, so the screen's size overrides -x, -y, -w and -h wherever they stood. If
  // the screen size can't be had, the geometry already in the state is used.
  if (target.kind == SAVER_NONE && fullscreen && x11_screen_size(&screen_w, &screen_h)) {
    s.win_x = 0;
    s.win_y = 0;
    s.win_w = screen_w;
    s.win_h = screen_h;
  }
  // Refused before anything is asked of the display.
  bool fits = target.kind != SAVER_NONE || window_size_allowed(s.win_w, s.win_h);
  SOURCE_LINE();
  // A manager's window skips the size check because its size is read back from the window after
  // creation, not taken from the script. A size that does not fit gives 0 and so takes the same
  // failure path as a refused window.
  uint64_t hwnd = target.kind != SAVER_NONE ? create_saver_window(target, small_font, large_font, "Vexa Window")
                 : fits ? create_window(fullscreen ? 0 : 1, small_font, large_font, centre, "Vexa Window")
                        : 0;
  saver_note_window(hwnd != 0);
  if (!hwnd) {
    console_printf("%s %s: Failed to create a window\r\n", argv[0], argv[1]);
    answer(interp, "0");
    return 1;
  }
  // The window counts as open only from here, so a failed create leaves open at 0 and the script
  // may try again.
  s.hwnd = hwnd;
  s.active = 1;
  s.open = 1;
  s.paint_count = 0;
  return answer_number(interp, static_cast<long>(hwnd));
}

int win_close(vexaInterp *, int32_t, char **) {
  vexa_win_state &s = vexaWinState;
  x11_destroy_window(s.hwnd);
  // create_window and create_saver_window choose the class name only while this is 0, so clearing
  // it lets the next create choose again. Position, size, font and colours are left as they are.
  s.class_registered = 0;
  show_cursor();
  s.hwnd = 0;
  s.active = 0;
  s.open = 0;
  // With saver back at 0, keys, mouse and focus reach the window procedure's own rules again, and
  // the pumps stop checking for the manager's end.
  s.saver = 0;
  return 0;
}

// Answers first, then drains the queue, so an exit event still waiting shows on
// the next call.
int win_active(vexaInterp *interp, int32_t, char **) {
  answer(interp, vexaWinState.active ? "1" : "0");
  pump_messages();
  return 0;
}

int win_preview(vexaInterp *interp, int32_t argc, char **argv) {
  if (argc < 3) return form_f(interp, argc, argv);
  vexa_win_state &s = vexaWinState;
  // Together these stop the mouse and the loss of focus from ending the window: preview spares it
  // in the focus case, quit_on_drag covers moves with a button down, movequit plain moves. They
  // are set even when the parent turns out to be no window.
  s.preview = 1;
  s.quit_on_drag = 0;
  s.movequit = 0;
  uint64_t parent = saver_parse_window_id(argv[2]);
  // A parent that is no window is left alone: the window stays where it is.
  if (parent != 0) x11_reparent_preview(s.hwnd, parent);
  return answer(interp, "");
}

int win_height(vexaInterp *interp, int32_t, char **) {
  // The zeros are the answer should the size call write nothing. This is the outer size, while the
  // column and row counts come from the client area.
  int32_t width = 0, height = 0;
  x11_outer_size(vexaWinState.hwnd, &width, &height);
  return answer_number(interp, height);
}

int win_width(vexaInterp *interp, int32_t, char **) {
  int32_t width = 0, height = 0;
  x11_outer_size(vexaWinState.hwnd, &width, &height);
  return answer_number(interp, width);
}

// Waits while pumping messages and answers "1" when cut short by Escape, Space or the window's
// end, "0" when the time ran out. With no argument it waits 1000 ms.
int win_snooze(vexaInterp *interp, int32_t argc, char **argv) {
  int32_t wait = argc > 2 ? at_least(number(argv[2]), 0) : 1000;
  // A short wait is one 100 ms pump that looks at neither the keys nor active, so it answers "0"
  // even if the window ends meanwhile.
  if (wait <= 100) {
    pump_wait(100);
    return answer(interp, "0");
  }
  uint32_t start = win_clock_ms();
  int32_t last_key = -1;
  // The clock normally ends the wait, not this count. For 1000 ms, two rounds of five pumps use up
  // the time, and the third round checks key and window once more before the clock test answers
  // "0".
  for (int32_t round = 0; round < wait / 100; round++) {
    int32_t key = win_console_key();
    if (key >= 0) last_key = key;
    // 27 is Escape and 32 is Space. Keys and active are looked at once per round, so up to five
    // pumps, about half a second, can pass before either is noticed.
    if (last_key == 27 || last_key == 32) return answer(interp, "1");
    if (!vexaWinState.active) return answer(interp, "1");
    for (int k = 0; k < 5; k++) {
      // Unsigned subtraction stays right when the millisecond clock wraps. The test precedes each
      // pump, so a wait can overrun by most of one: 150 ms ends after about 200.
      if (win_clock_ms() - start >= static_cast<uint32_t>(wait)) return answer(interp, "0");
      pump_wait(100);
    }
  }
  return answer(interp, "0");
}

int win_cursor(vexaInterp *, int32_t argc, char **argv) {
  // A missing word is no error here, and a word other than show or hide is ignored just as
  // quietly.
  if (argc < 3) return 0;
  if (is(argv[2], "show")) x11_cursor_show();
  if (is(argv[2], "hide")) {
    x11_cursor_hide();
    x11_cursor_hide();
  }
  return 0;
}

// Tests the paint count that window_proc raises; it pumps nothing, so the count grows only through
// commands that do. After three paints, "paint -poll" gives 1 and keeps the count, "paint 5" gives
// 0 and keeps it, and "paint 3" gives 1 and sets it to 0.
int win_paint(vexaInterp *interp, int32_t argc, char **argv) {
  vexa_win_state &s = vexaWinState;
  int32_t n = 1;
  for (int32_t i = 2; i < argc; i++) {
    if (is(argv[i], "-poll")) {
      // Returns at once, so a poll that finds paints ignores the words after it and consumes
      // nothing.
      if (s.paint_count > 0) return answer(interp, "1");
    } else {
      n = at_least(number(argv[i]), 1);
    }
  }
  if (s.paint_count >= n) {
    s.paint_count = 0;
    return answer(interp, "1");
  }
  return answer(interp, "0");
}

// The count is raised on entry to the command, so it includes this call and those that failed.
int win_instances(vexaInterp *interp, int32_t, char **) { return answer_number(interp, vexaWinState.win_calls); }

// ---------------------------------------------------------------- text

int win_wherex(vexaInterp *interp, int32_t, char **) { return answer_number(interp, vexaWinState.pos_x); }

int win_wherey(vexaInterp *interp, int32_t, char **) { return answer_number(interp, vexaWinState.pos_y); }

int win_gotoxy(vexaInterp *interp, int32_t argc, char **argv) {
  if (argc < 4) return form_b(interp, argc, argv);
  vexa_win_state &s = vexaWinState;
  // Scripts count cells from 1, the state from 0.
  int32_t column = at_least(number(argv[2]), 1) - 1, row = at_least(number(argv[3]), 1) - 1;
  bool pixels = false;
  for (int32_t i = 4; i < argc; i++)
    if (is(argv[i], "-t")) pixels = true;
  // Without -t the position is stored in cells, and cell_mode records that.
  if (!pixels) {
    s.cell_mode = 1;
    set_text_pos(column, row);
    return 0;
  }
  // The pixels of the cell; cell_mode stays, so a later puts may convert again.
  switch (s.font_size) {
    // These sizes must agree with cell_size in the window layer. At font size 20, "gotoxy 3 2 -t"
    // means column 2, row 1 from zero, so the position becomes 20, 18. The products are 64-bit,
    // and coordinate stops them at the int32_t range.
    case 20: set_text_pos(coordinate(int64_t{column} * 10), coordinate(int64_t{row} * 18)); break;
    case 88: set_text_pos(coordinate(int64_t{column} * 58), coordinate(int64_t{row} * 88)); break;
    case 12: set_text_pos(coordinate(int64_t{column} * 8), coordinate(int64_t{row} * 12)); break;
    // A font size without cell metrics leaves the position where it was.
    default: break;
  }
  return 0;
}

int win_puts(vexaInterp *interp, int32_t argc, char **argv) {
  if (argc < 3) return form_c(interp, argc, argv);
  vexa_win_state &s = vexaWinState;
  int32_t size = 0, rotation = 0;
  // Starts after the text, so a text that reads "-size" is not taken for an option, and stops one
  // short so that a value is there to read. Size stays 0 when not given; a given one is at least
  // 4.
  for (int32_t i = 3; i + 1 < argc; i++) {
    if (is(argv[i], "-size")) size = at_least(number(argv[i + 1]), 4);
    if (is(argv[i], "-rot")) rotation = at_least(number(argv[i + 1]), 0);
  }
  Print(argv[2], s.pos_x, s.pos_y, s.fg, s.bg, size, rotation, 0);
  return 0;
}

int win_textcolor(vexaInterp *interp, int32_t argc, char **argv) {
  vexa_win_state &s = vexaWinState;
  // With no colour words the text goes back to the starting grey on black.
  if (argc < 3) {
    s.fg = kGrey;
    s.bg = kBlack;
  } else {
    // Must come before the last line of this branch, which uses s.bg as its default: naming only a
    // foreground thus gives a black background, not the previous one.
    s.bg = kBlack;
    s.fg = colour_word(argv[2], s.fg);
    s.bg = colour_at(argc, argv, 3, s.bg);
  }
  return answer(interp, "1");
}

int win_box(vexaInterp *interp, int32_t argc, char **argv) {
  if (argc < 6) return form_a(interp, argc, argv);
  int32_t single = 0, solid = 0, fill = 1;
  // Options share their places with the two colours at 6 and 7, so a flag placed there is also
  // read as a colour word, with grey or black as the default.
  for (int32_t i = 6; i < argc; i++) {
    if (is(argv[i], "-single")) single = 1;
    if (is(argv[i], "-solid")) solid = 1;
    if (is(argv[i], "-nofill")) fill = 0;
  }
  vexaWinState.cell_mode = 1;
  draw_box(at_least(number(argv[2]), 1) - 1, at_least(number(argv[3]), 1) - 1, at_least(number(argv[4]), 0),
           number(argv[5]), colour_at(argc, argv, 6, kGrey), colour_at(argc, argv, 7, kBlack), single, fill, solid);
  return answer(interp, "1");
}

int win_xpos(vexaInterp *interp, int32_t argc, char **argv) {
  if (argc < 3) return form_f(interp, argc, argv);
  // The column is multiplied as given, not made zero-based: at font size 20, "xpos 3" answers 30,
  // while "gotoxy 3 1 -t" puts x at 20. Font sizes without cell metrics answer 0.
  return answer_number(interp, column_to_x(at_least(number(argv[2]), 1)));
}

int win_ypos(vexaInterp *interp, int32_t argc, char **argv) {
  if (argc < 3) return form_f(interp, argc, argv);
  return answer_number(interp, row_to_y(at_least(number(argv[2]), 1)));
}

// Reports the count compute_columns stored; nothing is measured here. A drawing area 800 pixels
// wide at font size 20 counts as 801 / 10 + 1 = 81.
int win_columns(vexaInterp *interp, int32_t, char **) { return answer_number(interp, vexaWinState.columns); }

int win_rows(vexaInterp *interp, int32_t, char **) { return answer_number(interp, vexaWinState.rows); }

int win_setpos(vexaInterp *interp, int32_t argc, char **argv) {
  if (argc < 4) return form_e(interp, argc, argv);
  // Marks the position as pixels, where gotoxy marks cells. The two numbers are one-based, so
  // "setpos 1 1" is the point 0, 0.
  vexaWinState.cell_mode = 0;
  set_text_pos(at_least(number(argv[2]), 1) - 1, at_least(number(argv[3]), 1) - 1);
  return 0;
}

int win_font(vexaInterp *, int32_t argc, char **argv) {
  vexa_win_state &s = vexaWinState;
  // Words take effect left to right, so "-clear -bold" ends bold and "-bold -clear" does not.
  for (int32_t i = 2; i < argc; i++) {
    const char *word = argv[i];
    // An empty value counts as missing, so an empty name keeps the old face and an empty size the
    // old size.
    bool has_value = i + 1 < argc && argv[i + 1][0] != '\0';
    if (is(word, "-bold")) s.bold = 1;
    if (is(word, "-italic")) s.italic = 1;
    if (is(word, "-underline")) s.underline = 1;
    if (is(word, "-normal")) s.bold = s.italic = s.underline = 0;
    // Drops the face, bold and italic; underline and the size stay. Only -normal takes underline
    // off.
    if (is(word, "-clear")) {
      s.bold = s.italic = 0;
      free_and_null(&s.face);
    }
    if (is(word, "-name") && has_value) {
      // The name is appended to whatever face holds, so the old one has to go first or the two
      // would run together. The state owns this string and frees it on reset and at unload.
      free_and_null(&s.face);
      append_dynamic(&s.face, argv[i + 1], 0);
    }
    // The column and row counts are not worked out again here. Sizes other than 12, 20 and 88 are
    // accepted but have no cell metrics, so xpos and ypos then answer 0.
    if (is(word, "-size") && has_value) s.font_size = at_least(number(argv[i + 1]), 4);
  }
  return 0;
}

// ---------------------------------------------------------------- shapes

int win_line(vexaInterp *interp, int32_t argc, char **argv) {
  if (argc < 6) return form_a(interp, argc, argv);
  int32_t width = argc > 7 ? at_least(number(argv[7]), 0) : 0;
  draw_line(at_least(number(argv[2]), 0), at_least(number(argv[3]), 0), at_least(number(argv[4]), 0),
            at_least(number(argv[5]), 0), colour_at(argc, argv, 6, kBlack), width, pen_style_from(argc, argv, 6));
  return answer(interp, "1");
}

int win_moveto(vexaInterp *interp, int32_t argc, char **argv) {
  if (argc < 4) return form_a(interp, argc, argv);
  // Takes zero-based numbers as they are and leaves cell_mode alone, unlike setpos, which
  // subtracts 1 and switches to pixels.
  set_text_pos(at_least(number(argv[2]), 0), at_least(number(argv[3]), 0));
  return answer(interp, "1");
}

int win_rndcolor(vexaInterp *interp, int32_t argc, char **argv) {
  int32_t low = 1, high = 16777215;
  // A "-" keeps the default for that end, so a script can give the upper limit alone. The defaults
  // run from 1 to 0xffffff.
  if (argc > 2 && !is(argv[2], "-")) low = at_least(number(argv[2]), 1);
  if (argc > 3 && !is(argv[3], "-")) high = at_least(number(argv[3]), 1);
  char text[42];
  // Pads to six hex digits, so 255 becomes "#0000ff". A limit above 0xffffff can give up to eight
  // digits, which still fits.
  snprintf(text, sizeof text, "#%6.6x", static_cast<unsigned>(mt_random_range(low, high)));
  return answer(interp, text);
}

int win_lineto(vexaInterp *interp, int32_t argc, char **argv) {
  if (argc < 4) return form_a(interp, argc, argv);
  vexa_win_state &s = vexaWinState;
  int32_t width = argc > 5 ? at_least(number(argv[5]), 0) : 0;
  // The line starts at the stored text position, the one moveto sets. Colour and width sit at 4
  // and 5 here, so the style scan starts at 6.
  draw_line(s.pos_x, s.pos_y, at_least(number(argv[2]), 0), at_least(number(argv[3]), 0),
            colour_at(argc, argv, 4, kBlack), width, pen_style_from(argc, argv, 6));
  return answer(interp, "1");
}

int win_circle(vexaInterp *interp, int32_t argc, char **argv) {
  if (argc < 4) return form_a(interp, argc, argv);
  int32_t x = at_least(number(argv[2]), 0), y = at_least(number(argv[3]), 0);
  colorref outline = colour_at(argc, argv, 4, kGrey);
  // Starting from the outline makes a bare -fill mean one solid colour, which the test below draws
  // in a simpler way.
  colorref fill_colour = outline;
  bool filling = false;
  for (int32_t i = 4; i < argc; i++) {
    if (!is(argv[i], "-fill")) continue;
    filling = true;
    // A following word that begins with "-" is the next option, not a colour.
    if (i + 1 < argc && argv[i + 1][0] != '-') fill_colour = colour_word(argv[i + 1], fill_colour);
  }
  // The diameter word is read whatever it says ("-fill" there gives 2).
  int32_t diameter = argc > 5 ? at_least(number(argv[5]), 2) : 1;
  int32_t style = pen_style_from(argc, argv, 4);
  // A disc of one colour is a line of no length drawn with a pen as thick as the diameter. It uses
  // a solid pen whatever style was asked for.
  if (filling && fill_colour == outline) {
    draw_line(x, y, x, y, outline, diameter, PEN_SOLID);
  } else {
    // Left and top step back by half, and right and bottom are counted from there, so an odd
    // diameter keeps its full width: x 50 with diameter 11 runs from 45 to 56. The far edges are
    // added in 64 bits because they can pass the int32_t range.
    int32_t half = diameter / 2;
    draw_pen pen{outline, 1, style};
    dc_ellipse(vexaWinState.hwnd, x - half, y - half, coordinate(int64_t{x} - half + diameter),
               coordinate(int64_t{y} - half + diameter), &pen, filling, fill_colour);
  }
  return answer(interp, "1");
}

int win_cls(vexaInterp *, int32_t argc, char **argv) {
  dc_fill_client(vexaWinState.hwnd, colour_at(argc, argv, 2, kBlack));
  return 0;
}

int win_rect(vexaInterp *interp, int32_t argc, char **argv) {
  if (argc < 6) return form_b(interp, argc, argv);
  int32_t x = at_least(number(argv[2]), 1), y = at_least(number(argv[3]), 1);
  int32_t w = at_least(number(argv[4]), 1), h = at_least(number(argv[5]), 1);
  colorref colour = colour_at(argc, argv, 6, kBlack);
  int32_t width = argc > 7 ? number(argv[7]) : 0;
  colorref fill_colour = kBlack;
  bool filling = false, rounding = false;
  int32_t radius = 10;
  for (int32_t i = 6; i < argc; i++) {
    // This colour reaches the rounded form alone. If -fill is the last word, the colour already
    // held is kept.
    if (is(argv[i], "-fill")) {
      filling = true;
      fill_colour = colour_at(argc, argv, i + 1, fill_colour);
    }
    if (is(argv[i], "-round")) {
      rounding = true;
      if (i + 1 < argc) radius = at_least(number(argv[i + 1]), 0);
    }
  }
  draw_pen pen{colour, width, pen_style_from(argc, argv, 6)};
  uint64_t hwnd = vexaWinState.hwnd;
  // Width and height become far edges, x 10 with width 5 giving 15. The 64-bit sum stops at the
  // largest coordinate instead of turning negative.
  int32_t right = coordinate(int64_t{x} + w), bottom = coordinate(int64_t{y} + h);
  // Tested first, so -round wins when both words are given. The rounded form gets the fill colour
  // even without -fill, and that is then black.
  if (rounding) {
    dc_round_rect(hwnd, x, y, right, bottom, radius, radius, pen, fill_colour);
  } else if (filling) {
    // Filled with the outline colour: the screensaver's rectangles rely on it.
    dc_fill_rect(hwnd, x, y, right, bottom, colour);
  } else {
    draw_line(x, y, right, y, colour, width, pen.style);
    draw_line(x, y, x, bottom, colour, width, pen.style);
    draw_line(x, bottom, right, bottom, colour, width, pen.style);
    draw_line(right, y, right, bottom, colour, width, pen.style);
  }
  return 0;
}

// Walks from x, y along length1 at angle1, then along length2 after a further turn of angle2, then
// back along length1 reversed. From 100, 100 with lengths 50 and 80 and the default 90 degree
// angles, the corners are 100,150, then 20,150, then 20,100. As y grows downward, angles open
// clockwise on the screen.
int win_para(vexaInterp *interp, int32_t argc, char **argv) {
  if (argc < 6) return form_d(interp, argc, argv);
  int32_t x = at_least(number(argv[2]), 1), y = at_least(number(argv[3]), 1);
  int32_t length1 = at_least(number(argv[4]), 1), length2 = at_least(number(argv[5]), 1);
  int32_t angle1 = argc > 6 ? at_least(number(argv[6]), 0) : 90;
  int32_t angle2 = argc > 7 ? at_least(number(argv[7]), 0) : 90;
  colorref colour = colour_at(argc, argv, 8, kBlack);
  int32_t width = argc > 9 ? at_least(number(argv[9]), 0) : 1;
  int32_t style = pen_style_from(argc, argv, 6);
  auto radians = [](double degrees) { return degrees * M_PI / 180.0; };
  auto rounded = [](double value) { return coordinate(round_places(value, 0)); };
  // Added as doubles, since two large angles could overflow an int32_t sum.
  double turn = static_cast<double>(angle1) + angle2;
  // The first corner drops its fraction while the later two are rounded: length 50 at 20 degrees
  // from x 100 gives 146.98, stored as 146. Each later corner builds on the whole-number corner
  // before it.
  int32_t x1 = coordinate(x + length1 * cos(radians(angle1)));
  int32_t y1 = coordinate(y + length1 * sin(radians(angle1)));
  int32_t x2 = rounded(x1 + length2 * cos(radians(turn)));
  int32_t y2 = rounded(y1 + length2 * sin(radians(turn)));
  int32_t x3 = rounded(x2 + length1 * cos(radians(angle1 + 180.0)));
  int32_t y3 = rounded(y2 + length1 * sin(radians(angle1 + 180.0)));
  draw_line(x, y, x1, y1, colour, width, style);
  draw_line(x1, y1, x2, y2, colour, width, style);
  draw_line(x2, y2, x3, y3, colour, width, style);
  // Closes the shape from the starting point to the last corner, so a pixel of rounding leaves no
  // gap.
  draw_line(x, y, x3, y3, colour, width, style);
  return 0;
}

int win_ellipse(vexaInterp *interp, int32_t argc, char **argv) {
  if (argc < 6) return form_f(interp, argc, argv);
  int32_t x = at_least(number(argv[2]), 1), y = at_least(number(argv[3]), 1);
  int32_t w = at_least(number(argv[4]), 1), h = at_least(number(argv[5]), 1);
  colorref outline = colour_at(argc, argv, 6, kBlue);
  // The ellipse is filled whether or not -fill is given; the word only changes the colour from
  // blue. x and y are the corner of the bounding box, where circle takes its centre.
  colorref fill_colour = kBlue;
  int32_t width = argc > 7 ? at_least(number(argv[7]), 0) : 1;
  for (int32_t i = 6; i < argc; i++)
    if (is(argv[i], "-fill")) fill_colour = colour_at(argc, argv, i + 1, fill_colour);
  draw_pen pen{outline, width, pen_style_from(argc, argv, 6)};
  dc_ellipse(vexaWinState.hwnd, x, y, coordinate(int64_t{x} + w), coordinate(int64_t{y} + h), &pen, true,
             fill_colour);
  return 0;
}

int win_pset(vexaInterp *interp, int32_t argc, char **argv) {
  if (argc < 4) return form_d(interp, argc, argv);
  // Coordinates below 1 are raised to 1 and nothing is subtracted. Without a colour word the point
  // takes the current text colour.
  dc_set_pixel(vexaWinState.hwnd, at_least(number(argv[2]), 1), at_least(number(argv[3]), 1),
               colour_at(argc, argv, 4, vexaWinState.fg));
  return answer(interp, "1");
}

// Words compared byte for byte, each in one row, so the order of the rows only
// sets what a lookup costs: the words a screensaver says on every frame come
// first. Each handler answers a wrong count of words in its own form.
const vexaSubcommand<win_subcommand> kSubcommands[] = {
    {"rect", win_rect, 2, VEXA_ANY_WORDS, VEXA_MATCH_EXACT},
    {"width", win_width, 2, VEXA_ANY_WORDS, VEXA_MATCH_EXACT},
    {"height", win_height, 2, VEXA_ANY_WORDS, VEXA_MATCH_EXACT},
    {"active", win_active, 2, VEXA_ANY_WORDS, VEXA_MATCH_EXACT},
    {"create", win_create, 2, VEXA_ANY_WORDS, VEXA_MATCH_EXACT},
    {"close", win_close, 2, VEXA_ANY_WORDS, VEXA_MATCH_EXACT},
    {"wherex", win_wherex, 2, VEXA_ANY_WORDS, VEXA_MATCH_EXACT},
    {"wherey", win_wherey, 2, VEXA_ANY_WORDS, VEXA_MATCH_EXACT},
    {"gotoxy", win_gotoxy, 2, VEXA_ANY_WORDS, VEXA_MATCH_EXACT},
    {"puts", win_puts, 2, VEXA_ANY_WORDS, VEXA_MATCH_EXACT},
    {"textcolor", win_textcolor, 2, VEXA_ANY_WORDS, VEXA_MATCH_EXACT},
    {"box", win_box, 2, VEXA_ANY_WORDS, VEXA_MATCH_EXACT},
    {"line", win_line, 2, VEXA_ANY_WORDS, VEXA_MATCH_EXACT},
    {"moveto", win_moveto, 2, VEXA_ANY_WORDS, VEXA_MATCH_EXACT},
    {"rndcolor", win_rndcolor, 2, VEXA_ANY_WORDS, VEXA_MATCH_EXACT},
    {"lineto", win_lineto, 2, VEXA_ANY_WORDS, VEXA_MATCH_EXACT},
    {"circle", win_circle, 2, VEXA_ANY_WORDS, VEXA_MATCH_EXACT},
    {"xpos", win_xpos, 2, VEXA_ANY_WORDS, VEXA_MATCH_EXACT},
    {"ypos", win_ypos, 2, VEXA_ANY_WORDS, VEXA_MATCH_EXACT},
    {"cls", win_cls, 2, VEXA_ANY_WORDS, VEXA_MATCH_EXACT},
    {"columns", win_columns, 2, VEXA_ANY_WORDS, VEXA_MATCH_EXACT},
    {"rows", win_rows, 2, VEXA_ANY_WORDS, VEXA_MATCH_EXACT},
    {"setpos", win_setpos, 2, VEXA_ANY_WORDS, VEXA_MATCH_EXACT},
    {"para", win_para, 2, VEXA_ANY_WORDS, VEXA_MATCH_EXACT},
    {"ellipse", win_ellipse, 2, VEXA_ANY_WORDS, VEXA_MATCH_EXACT},
    {"snooze", win_snooze, 2, VEXA_ANY_WORDS, VEXA_MATCH_EXACT},
    {"pset", win_pset, 2, VEXA_ANY_WORDS, VEXA_MATCH_EXACT},
    {"cursor", win_cursor, 2, VEXA_ANY_WORDS, VEXA_MATCH_EXACT},
    {"preview", win_preview, 2, VEXA_ANY_WORDS, VEXA_MATCH_EXACT},
    {"paint", win_paint, 2, VEXA_ANY_WORDS, VEXA_MATCH_EXACT},
    {"font", win_font, 2, VEXA_ANY_WORDS, VEXA_MATCH_EXACT},
    {"instances", win_instances, 2, VEXA_ANY_WORDS, VEXA_MATCH_EXACT},
};

int dispatch(vexaInterp *interp, int32_t argc, char **argv) {
  // argv[1] can't be read before this test, which is why the usage line is built from argv[0]
  // alone.
  if (argc < 2) {
    console_printf("%s %s: Syntax is: %s \n", argv[0], "", argv[0]);
    answer(interp, "");
    return 1;
  }
  // The lookup answers with the handler's status brought down to 0 or 1, so an unusual status from
  // setting a result still counts as a plain error.
  auto run = [=](const vexaSubcommand<win_subcommand> &row) { return row.handler(interp, argc, argv) == 0 ? 0 : 1; };
  // The reason for a failed lookup is ignored: each kind prints the same line and leaves the
  // result unset.
  return vexaDispatchSubcommand(kSubcommands, argv[1], argc, run, [=](vexaSubcommandLookup) {
    console_printf("%s: Syntax error '%s' (argc:%li)\r\n", argv[0], argv[1], static_cast<long>(argc));
    return 1;
  });
}

}  // namespace

VEXA_EXPORT int nemboCommandWin(vexaInterp *interp, int32_t argc, char **argv, void *) {
  // Counted before initialisation and outside the try, so calls that fail early count as well.
  vexaWinState.win_calls++;
  // The caller is the interpreter, so no C++ exception may leave this function; one becomes an
  // ordinary error result.
  try {
    if (vexa_init(interp)) return 1;
    SOURCE_LINE();
    return dispatch(interp, argc, argv);
  } catch (...) {
    // The line is the last one marked by SOURCE_LINE, possibly deep in window creation, so it
    // tells only roughly where the exception arose.
    console_printf("vexa_win: Exception near line %li\n", static_cast<long>(_source_line));
    answer(interp, "vexa_win: Exception in vexa_win.dll");
    return 1;
  }
}
