// The win command through its exported handler and a fake host, without a display:
// the common steps, the wrong-count forms, defaults, clamps and option quirks,
// the host-link check, and the routines the plug-in may call.
#include "tests/plugin_window/display_fixture.h"

#include <regex>

#include "plugin/drawing.h"

namespace {

// Base of the tests that run the command with no display: without_display is held from SetUp to
// TearDown. The tests talk to the handler through run_win and read the answers from two shared
// globals, vexaWinState for the window state and fake_host for the host's result. They also write
// vexaWinState by hand to reach states that would otherwise need a real window.
class WinCommandTest : public testing::Test {
 protected:
  void SetUp() override { no_display = std::make_unique<without_display>(); }
  void TearDown() override {
    // Checked here rather than in single tests, so every test built on this fixture also proves
    // that its calls stayed within the permitted host routines.
    EXPECT_EQ(fake_host::forbidden_calls, 0) << "the plug-in called a routine other than 7 and 10";
    no_display.reset();
  }
  // A pointer, so that the display is withheld from SetUp and given back in TearDown instead of
  // following the fixture's own construction and destruction.
  std::unique_ptr<without_display> no_display;
};

// ---------------------------------------------------------------- common steps

TEST_F(WinCommandTest, NoSubcommandPrintsTheSyntax) {
  win_call call = run_win({"win"});
  EXPECT_EQ(call.status, 1);
  // This message ends in a bare newline, unlike the \r\n of the other syntax errors, and the host
  // result is emptied rather than left untouched.
  EXPECT_EQ(call.output, "win : Syntax is: win \n");
  EXPECT_EQ(fake_host::result, "");
}

TEST_F(WinCommandTest, SubcommandsAreComparedExactly) {
  win_call call = run_win({"win", "CREATE", "-fullscreen"});
  EXPECT_EQ(call.status, 1);
  // argc counts "win" itself, so these three words give 3. The untouched "<unset>" result
  // separates an unknown subcommand from a missing one, which empties it.
  EXPECT_EQ(call.output, "win: Syntax error 'CREATE' (argc:3)\r\n");
  EXPECT_EQ(fake_host::result, "<unset>");
}

TEST_F(WinCommandTest, InstancesCountsEveryCallFromTheFirst) {
  run_win({"win", "instances"});
  EXPECT_EQ(fake_host::result, "1");
  run_win({"win"});
  run_win({"win", "bogus"});
  run_win({"win", "instances"});
  // Failing calls count too: instances is 1, the bare "win" 2, "bogus" 3 and this call 4.
  EXPECT_EQ(fake_host::result, "4");
}

// ---------------------------------------------------------------- wrong counts

struct CountRow {
  // The whole command line including "win", so the argc expected in the output equals
  // words.size().
  std::vector<std::string> words;
  int status;
  std::string result;  // "<unset>" when untouched
  std::string output;
};

// Uses WithParamInterface and not TestWithParam, because the latter derives from testing::Test as
// well and would clash with the one that WinCommandTest already brings.
class WrongCountTest : public WinCommandTest, public testing::WithParamInterface<CountRow> {};

TEST_P(WrongCountTest, AnswersInItsForm) {
  win_call call = run_win(GetParam().words);
  EXPECT_EQ(call.status, GetParam().status);
  EXPECT_EQ(fake_host::result, GetParam().result);
  EXPECT_EQ(call.output, GetParam().output);
}

// The subcommand stands before the colon here, as in "win box: Syntax error (argc:5)". line_d
// builds the other wording, with the subcommand quoted after it: "win: Syntax error 'pset'
// (argc:3)".
const char kFormA[] = "win %s: Syntax error (argc:%d)\r\n";

std::string line_a(const char *sub, int argc) {
  char text[100];
  snprintf(text, sizeof text, kFormA, sub, argc);
  return text;
}

// equals switches "argc:" to "argc=", which the setpos row needs; the texts are otherwise
// identical, so the two must not be merged.
std::string line_d(const char *sub, int argc, bool equals = false) {
  char text[100];
  snprintf(text, sizeof text, equals ? "win: Syntax error '%s' (argc=%d)\r\n" : "win: Syntax error '%s' (argc:%d)\r\n",
           sub, argc);
  return text;
}

// The letters group rows by what a wrong count does. A fails with result "0" and B with an empty
// one, both printing line_a; C prints the same line yet succeeds. D and E print line_d and leave
// the result alone. F prints nothing and puts its error text in the result. The last two rows
// succeed without touching anything.
INSTANTIATE_TEST_SUITE_P(
    Forms, WrongCountTest,
    testing::Values(
        CountRow{{"win", "box", "1", "1", "5"}, 1, "0", line_a("box", 5)},                     // A
        CountRow{{"win", "line", "1", "1", "5"}, 1, "0", line_a("line", 5)},                   // A
        CountRow{{"win", "moveto", "1"}, 1, "0", line_a("moveto", 3)},                         // A
        CountRow{{"win", "lineto", "1"}, 1, "0", line_a("lineto", 3)},                         // A
        CountRow{{"win", "circle", "1"}, 1, "0", line_a("circle", 3)},                         // A
        CountRow{{"win", "gotoxy", "1"}, 1, "", line_a("gotoxy", 3)},                          // B
        CountRow{{"win", "rect", "1", "2", "3"}, 1, "", line_a("rect", 5)},                    // B
        CountRow{{"win", "puts"}, 0, "", line_a("puts", 2)},                                   // C
        CountRow{{"win", "para", "1", "2", "3"}, 1, "<unset>", line_d("para", 5)},             // D
        CountRow{{"win", "pset", "1"}, 1, "<unset>", line_d("pset", 3)},                       // D
        CountRow{{"win", "setpos", "1"}, 1, "<unset>", line_d("setpos", 3, true)},             // E
        CountRow{{"win", "xpos"}, 1, "vexa_win: Unknown error", ""},                           // F
        CountRow{{"win", "ypos"}, 1, "vexa_win: Unknown error", ""},                           // F
        CountRow{{"win", "ellipse", "1", "2", "3"}, 1, "vexa_win: Unknown error", ""},   // F
        CountRow{{"win", "preview"}, 1, "vexa_win: Unknown error", ""},                        // F
        CountRow{{"win", "cursor"}, 0, "<unset>", ""},                                         // nothing
        CountRow{{"win", "font"}, 0, "<unset>", ""}),                                          // nothing
    [](const testing::TestParamInfo<CountRow> &info) {
      // Gives names such as "box_5". Test names must be unique within the suite and hold only
      // letters, digits and underscores, so a second row for the same subcommand needs a different
      // word count.
      return info.param.words[1] + "_" + std::to_string(info.param.words.size());
    });

// ---------------------------------------------------------------- host link

class HostLinkTest : public WinCommandTest, public testing::WithParamInterface<const char *> {};

TEST_P(HostLinkTest, MissingHostCommandIsReportedEveryTime) {
  fake_host::missing = {GetParam()};
  // Only the start of the message is fixed; the line number after it may change, so the check
  // below is a prefix match plus the final newline.
  std::string expected = std::string("\r\nException in [vexa_init: ") + GetParam() + " not linked\n] at line ";
  for (int attempt = 0; attempt < 2; attempt++) {
    win_call call = run_win({"win", "instances"});
    EXPECT_EQ(call.status, 1);
    EXPECT_EQ(call.output.rfind(expected, 0), 0u) << call.output;
    EXPECT_EQ(call.output.back(), '\n');
    EXPECT_EQ(fake_host::result, "<unset>");
  }
  // Once the host has them all the check passes and is not repeated.
  fake_host::missing.clear();
  EXPECT_EQ(run_win({"win", "instances"}).status, 0);
  // The two refused calls were counted as well, so this third successful "instances" call's
  // predecessor was number 3.
  EXPECT_EQ(fake_host::result, "3");
  fake_host::missing = {GetParam()};
  // The command is missing again, yet the call succeeds: one passed check is remembered.
  EXPECT_EQ(run_win({"win", "instances"}).status, 0);
}

INSTANTIATE_TEST_SUITE_P(Commands, HostLinkTest, testing::Values("eval", "vars", "subst", "set", "expr", "run"));

TEST_F(WinCommandTest, OnlyTheFirstMissingCommandIsNamed) {
  fake_host::missing = {"subst", "run"};
  win_call call = run_win({"win", "active"});
  // The check stops at the first gap, and "subst" is looked up before "run". The search for "run"
  // below covers the whole output, so it also relies on the rest of the message not containing
  // those letters.
  EXPECT_NE(call.output.find("vexa_init: subst not linked"), std::string::npos);
  EXPECT_EQ(call.output.find("run"), std::string::npos);
}

// ---------------------------------------------------------------- create and close

TEST_F(WinCommandTest, CreateWithoutDisplayFailsAndKeepsTheRectangle) {
  // Negative numbers are read as values and not as options. Positions are raised to at least 0 and
  // sizes to at least 1: -10 becomes 0, 0 becomes 1, 5 stays and -3 becomes 1. The options are
  // stored before the window is attempted, so they can be read back after the failure.
  win_call call = run_win({"win", "create", "-x", "-10", "-w", "0", "-y", "5", "-h", "-3", "-movequit"});
  EXPECT_EQ(call.status, 1);
  // The window layer's own line first, then the command's.
  EXPECT_TRUE(std::regex_match(call.output, std::regex("CreateWindowEx@[0-9]+ FAILED\r\n"
                                                      "win create: Failed to create a window\r\n")))
      << call.output;
  EXPECT_EQ(fake_host::result, "0");
  EXPECT_EQ(vexaWinState.win_x, 0);
  EXPECT_EQ(vexaWinState.win_w, 1);
  EXPECT_EQ(vexaWinState.win_y, 5);
  EXPECT_EQ(vexaWinState.win_h, 1);
  EXPECT_EQ(vexaWinState.movequit, 1);
  // A failed create must leave this at 0, or the second create below would be refused as already
  // open.
  EXPECT_EQ(vexaWinState.open, 0);
  // "-x" as the last word takes no value.
  run_win({"win", "create", "-w", "300", "-x"});
  EXPECT_EQ(vexaWinState.win_w, 300);
  EXPECT_EQ(vexaWinState.win_x, 0);
}

// A window larger than any block a script may ask for, or with a side X cannot
// carry, is refused before the display is even asked; a size at the limits goes
// on to the window layer (which finds no display here).
struct SizeRow {
  // Kept as text because they are passed on as words of the command line, which lets a row hold
  // any number a script could write.
  const char *width, *height;
  bool refused;
};

class WindowSizeTest : public WinCommandTest, public testing::WithParamInterface<SizeRow> {};

TEST_P(WindowSizeTest, PastTheLimitIsRefusedWithoutAskingTheDisplay) {
  win_call call = run_win({"win", "create", "-w", GetParam().width, "-h", GetParam().height});
  EXPECT_EQ(call.status, 1);
  EXPECT_EQ(fake_host::result, "0");
  EXPECT_EQ(vexaWinState.open, 0);
  // Both outcomes give status 1 and result "0". What tells them apart is whether the window layer
  // printed its own line and whether a connection failure was recorded.
  if (GetParam().refused) {
    EXPECT_EQ(call.output, "win create: Failed to create a window\r\n");
    EXPECT_STREQ(x11_connect_failure(), "") << "the display was asked";
  } else {
    EXPECT_EQ(call.output.rfind("CreateWindowEx@", 0), 0u) << call.output;
    EXPECT_STRNE(x11_connect_failure(), "");
  }
}

// The rows sit on both sides of two limits. By area, 8192 x 8192 is 67108864 and passes, while
// 8193 x 8192 is 67117056 and is refused. By side, 65535 passes and 65536 is refused even when the
// other side is 1. The first row's product, 4 * 10^18, does not fit in 32 bits, so it also catches
// an area computed too narrowly.
INSTANTIATE_TEST_SUITE_P(Sizes, WindowSizeTest,
                         testing::Values(SizeRow{"2000000000", "2000000000", true}, SizeRow{"20000", "20000", true},
                                         SizeRow{"8193", "8192", true}, SizeRow{"65536", "1", true},
                                         SizeRow{"1", "65536", true}, SizeRow{"8192", "8192", false},
                                         SizeRow{"65535", "1024", false}, SizeRow{"1", "65535", false}),
                         [](const testing::TestParamInfo<SizeRow> &info) {
                           return std::string(info.param.width) + "x" + info.param.height;
                         });

TEST_F(WinCommandTest, CreateIsRefusedWhileOpen) {
  // Set by hand, since no window can open here. The refusal leaves an empty result, unlike the "0"
  // of a create that was tried and failed.
  vexaWinState.open = 1;
  win_call call = run_win({"win", "create"});
  EXPECT_EQ(call.status, 1);
  EXPECT_EQ(call.output, "win create: A window is already open\r\n");
  EXPECT_EQ(fake_host::result, "");
}

TEST_F(WinCommandTest, CloseClearsTheWindowAndShowsTheCursor) {
  vexaWinState.open = vexaWinState.active = vexaWinState.class_registered = 1;
  // Not a real window: close has to succeed and reset the state even when there is nothing on a
  // display to destroy.
  vexaWinState.hwnd = 77;
  EXPECT_EQ(_lib_cleanup(0), 255);
  EXPECT_EQ(run_win({"win", "close"}).status, 0);
  EXPECT_EQ(vexaWinState.hwnd, 0u);
  EXPECT_EQ(vexaWinState.open, 0);
  EXPECT_EQ(vexaWinState.active, 0);
  EXPECT_EQ(vexaWinState.class_registered, 0);
  // Close shows the cursor once whether or not it was hidden, so a count that was never lowered
  // ends at 1.
  EXPECT_EQ(x11_cursor_count(), 1);
  EXPECT_EQ(_lib_cleanup(0), 0);
}

TEST_F(WinCommandTest, CursorHideTakesTwoShowGivesOne) {
  run_win({"win", "cursor", "hide"});
  EXPECT_EQ(x11_cursor_count(), -2);
  // One exit event shows it once: still hidden.
  vexaWinState.hwnd = 5;
  // The message carries the same handle as vexaWinState.hwnd, set just above. The count goes from
  // -2 to -1 here, and the later "show" brings it to exactly 0.
  window_proc(5, win_msg{WIN_MSG_CLOSE, 5, 0, 0, 0, false, false});
  EXPECT_LT(x11_cursor_count(), 0);
  run_win({"win", "cursor", "show"});
  EXPECT_EQ(x11_cursor_count(), 0);
  // The argument is compared with its case, so "Show" is ignored without changing the count.
  run_win({"win", "cursor", "Show"});
  EXPECT_EQ(x11_cursor_count(), 0);
}

// ---------------------------------------------------------------- positions

TEST_F(WinCommandTest, GotoxyStoresCellsOrPixels) {
  vexaWinState.cell_mode = 0;
  // Script positions start at 1 and stored ones at 0, so 3 and 2 become cell 2 and 1, and cell
  // mode is switched on.
  run_win({"win", "gotoxy", "3", "2"});
  EXPECT_EQ(vexaWinState.pos_x, 2);
  EXPECT_EQ(vexaWinState.pos_y, 1);
  EXPECT_EQ(vexaWinState.cell_mode, 1);
  // With "-t" the cells are turned into pixels: (3 - 1) * 10 = 20 and (2 - 1) * 18 = 18 at the
  // default font size. The mode flag is left as it was, which the next case shows by starting from
  // 0.
  run_win({"win", "gotoxy", "3", "2", "-t"});
  EXPECT_EQ(vexaWinState.pos_x, 20);
  EXPECT_EQ(vexaWinState.pos_y, 18);
  EXPECT_EQ(vexaWinState.cell_mode, 1);
  vexaWinState.cell_mode = 0;
  // "-t" still counts after an unknown word; without it cell_mode would have become 1. Both
  // coordinates would be negative after the subtraction and stop at 0.
  run_win({"win", "gotoxy", "-5", "0", "x", "-t"});
  EXPECT_EQ(vexaWinState.pos_x, 0);
  EXPECT_EQ(vexaWinState.pos_y, 0);
  EXPECT_EQ(vexaWinState.cell_mode, 0);
  // No metrics for this size: the position stays.
  vexaWinState.font_size = 36;
  run_win({"win", "gotoxy", "4", "4", "-t"});
  EXPECT_EQ(vexaWinState.pos_x, 0);
  run_win({"win", "wherex"});
  EXPECT_EQ(fake_host::result, "0");
}

TEST_F(WinCommandTest, SetposMovetoAndWhere) {
  // Setpos also subtracts 1, giving 10 and -5, the latter raised to 0. It switches cell mode off,
  // so the values are pixels.
  run_win({"win", "setpos", "11", "-4"});
  EXPECT_EQ(vexaWinState.cell_mode, 0);
  run_win({"win", "wherex"});
  EXPECT_EQ(fake_host::result, "10");
  run_win({"win", "wherey"});
  EXPECT_EQ(fake_host::result, "0");
  vexaWinState.cell_mode = 1;
  // Moveto stores its numbers without subtracting, so 40 stays 40 and only the negative one is
  // raised to 0. Unlike setpos it leaves cell_mode alone.
  run_win({"win", "moveto", "-3", "40"});
  EXPECT_EQ(fake_host::result, "1");
  EXPECT_EQ(vexaWinState.pos_x, 0);
  EXPECT_EQ(vexaWinState.pos_y, 40);
  EXPECT_EQ(vexaWinState.cell_mode, 1);
}

TEST_F(WinCommandTest, XposAndYposConvertWithoutSubtracting) {
  // One column is 1 * 10 pixels, where gotoxy would have given 0 for the same word.
  run_win({"win", "xpos", "1"});
  EXPECT_EQ(fake_host::result, "10");
  // A zero is answered like row 1, with one cell height of 18.
  run_win({"win", "ypos", "0"});
  EXPECT_EQ(fake_host::result, "18");
  vexaWinState.font_size = 88;
  // At size 88 a cell is 58 pixels wide, so two columns give 116.
  run_win({"win", "xpos", "2"});
  EXPECT_EQ(fake_host::result, "116");
}

TEST_F(WinCommandTest, WithoutWindowSizesAreZero) {
  for (const char *sub : {"width", "height", "columns", "rows"}) {
    EXPECT_EQ(run_win({"win", sub}).status, 0);
    EXPECT_EQ(fake_host::result, "0") << sub;
  }
}

// ---------------------------------------------------------------- settings

TEST_F(WinCommandTest, FontSettingsStick) {
  // Sizes below 4 are raised to 4.
  run_win({"win", "font", "-size", "2"});
  EXPECT_EQ(vexaWinState.font_size, 4);
  run_win({"win", "font", "-bold", "-italic", "-underline", "-name", "DejaVu Serif", "-size", "30"});
  EXPECT_EQ(vexaWinState.bold, 1);
  EXPECT_EQ(vexaWinState.italic, 1);
  EXPECT_STREQ(vexaWinState.face, "DejaVu Serif");
  EXPECT_EQ(vexaWinState.font_size, 30);
  // "-clear" drops bold, italic and the face but keeps underline and the size; "-normal" further
  // down is what removes the underline.
  run_win({"win", "font", "-clear"});
  EXPECT_EQ(vexaWinState.bold, 0);
  EXPECT_EQ(vexaWinState.italic, 0);
  EXPECT_EQ(vexaWinState.underline, 1);
  EXPECT_EQ(vexaWinState.face, nullptr);
  run_win({"win", "font", "-name", "", "-size"});
  EXPECT_EQ(vexaWinState.face, nullptr);
  EXPECT_EQ(vexaWinState.font_size, 30);
  run_win({"win", "font", "-normal"});
  EXPECT_EQ(vexaWinState.underline, 0);
}

TEST_F(WinCommandTest, TextcolorDefaultsAndKeepsOnDash) {
  run_win({"win", "textcolor", "red", "blue"});
  // A colorref holds blue in the high byte and red in the low one, so red is 0x0000ff and blue
  // 0xff0000.
  EXPECT_EQ(vexaWinState.fg, 0x0000ffu);
  EXPECT_EQ(vexaWinState.bg, 0xff0000u);
  EXPECT_EQ(fake_host::result, "1");
  // A dash keeps the current colour, but the background has already been set to black when its
  // word is read. Red therefore survives and blue does not.
  run_win({"win", "textcolor", "-", "-"});
  EXPECT_EQ(vexaWinState.fg, 0x0000ffu);
  EXPECT_EQ(vexaWinState.bg, 0x000000u);  // black first
  run_win({"win", "textcolor"});
  EXPECT_EQ(vexaWinState.fg, 0xa9a9a9u);
  EXPECT_EQ(vexaWinState.bg, 0u);
}

TEST_F(WinCommandTest, PaintPollsAndCounts) {
  vexaWinState.paint_count = 2;
  // Polling only tells whether any paint is waiting; the count of 2 stays for a later call to
  // take.
  run_win({"win", "paint", "-poll"});
  EXPECT_EQ(fake_host::result, "1");
  EXPECT_EQ(vexaWinState.paint_count, 2);
  run_win({"win", "paint", "3"});
  EXPECT_EQ(fake_host::result, "0");
  vexaWinState.paint_count = 3;
  // The wanted number has been reached, so the answer is 1 and the count starts again from 0. With
  // only 2 waiting, the call above answered 0.
  run_win({"win", "paint", "3"});
  EXPECT_EQ(fake_host::result, "1");
  EXPECT_EQ(vexaWinState.paint_count, 0);
  run_win({"win", "paint", "-poll"});
  EXPECT_EQ(fake_host::result, "0");
  vexaWinState.paint_count = 1;
  run_win({"win", "paint", "0"});  // below 1 counts as 1
  EXPECT_EQ(fake_host::result, "1");
}

TEST_F(WinCommandTest, RndcolorIsASixDigitColourInRange) {
  for (int i = 0; i < 20; i++) {
    run_win({"win", "rndcolor"});
    ASSERT_EQ(fake_host::result.size(), 7u);
    EXPECT_EQ(fake_host::result[0], '#');
  }
  // Equal ends leave one possible value, which makes the random answer checkable: both ends are
  // included, and 16 is written in hexadecimal as 10.
  run_win({"win", "rndcolor", "16", "16"});
  EXPECT_EQ(fake_host::result, "#000010");
  // The lower end is raised to 1, so the range shrinks to the single value 1.
  run_win({"win", "rndcolor", "-5", "1"});
  EXPECT_EQ(fake_host::result, "#000001");
}

TEST_F(WinCommandTest, SnoozeShortWaitPumpsAboutATenthOfASecond) {
  uint32_t start = win_clock_ms();
  run_win({"win", "snooze", "50"});
  // Unsigned subtraction gives the right duration even if the millisecond clock wraps between the
  // two readings.
  uint32_t took = win_clock_ms() - start;
  // The window is not active here, yet the answer is 0: a short wait does not report the ended
  // window, while the 5000 ms wait in the next test does.
  EXPECT_EQ(fake_host::result, "0");
  // The asked 50 ms are stretched to about 100; the bound sits slightly lower to allow for clock
  // rounding.
  EXPECT_GE(took, 95u);
  EXPECT_LT(took, 400u);
}

TEST_F(WinCommandTest, SnoozeAfterTheWindowEndedAnswersAtOnce) {
  uint32_t start = win_clock_ms();
  run_win({"win", "snooze", "5000"});
  EXPECT_EQ(fake_host::result, "1");
  EXPECT_LT(win_clock_ms() - start, 200u);
}

TEST_F(WinCommandTest, SnoozeEndsWhenTheWaitHasPassed) {
  // Without this the snooze would answer 1 at once, as in the test above, and no waiting would be
  // measured.
  vexaWinState.active = 1;
  uint32_t start = win_clock_ms();
  run_win({"win", "snooze", "250"});
  uint32_t took = win_clock_ms() - start;
  EXPECT_EQ(fake_host::result, "0");
  EXPECT_GE(took, 250u);
  EXPECT_LT(took, 700u);
}

TEST_F(WinCommandTest, DrawingWithoutDisplayQuietlySucceeds) {
  struct {
    std::vector<std::string> words;
    std::string result;
  } rows[] = {
      {{"win", "rect", "1", "1", "5", "5", "red", "1", "-fill"}, "<unset>"},
      {{"win", "circle", "5", "5", "red", "-fill"}, "1"},
      {{"win", "line", "0", "0", "9", "9"}, "1"},
      {{"win", "lineto", "9", "9", "red", "2", "-dot"}, "1"},
      {{"win", "box", "1", "1", "3", "3", "red", "-single"}, "1"},
      {{"win", "pset", "1", "1"}, "1"},
      {{"win", "para", "10", "10", "40", "20"}, "<unset>"},
      {{"win", "ellipse", "1", "1", "9", "9"}, "<unset>"},
      {{"win", "cls"}, "<unset>"},
      {{"win", "puts", "hello", "-size", "30"}, "<unset>"},
  };
  for (const auto &row : rows) {
    // Restored before each row, so that a command which sets no result cannot pass on the answer
    // of the row before it.
    fake_host::result = "<unset>";
    win_call call = run_win(row.words);
    EXPECT_EQ(call.status, 0) << row.words[1];
    EXPECT_EQ(call.output, "") << row.words[1];
    EXPECT_EQ(fake_host::result, row.result) << row.words[1];
  }
  EXPECT_EQ(vexaWinState.cell_mode, 1);  // box sets it
  // The last row drew at size 30, so finding the default 20 here shows that its size applied to
  // that one call.
  EXPECT_EQ(vexaWinState.font_size, 20);  // a sized puts restores it
}

// Sums and products of script numbers hold to the 32-bit range instead of
// overflowing it: positions stop at its ends, shapes reach to them.
TEST_F(WinCommandTest, ExtremeNumbersHoldToTheCoordinateRange) {
  const char *const kMax = "2147483647", *const kMin = "-2147483648";
  // Subtracting 1 from the lowest number would wrap round to the highest; the position has to stop
  // at 0 instead.
  run_win({"win", "gotoxy", kMin, kMin});
  EXPECT_EQ(vexaWinState.pos_x, 0);
  // (2147483647 - 1) * 10 is far outside 32 bits, so both coordinates stop at INT32_MAX.
  run_win({"win", "gotoxy", kMax, kMax, "-t"});
  EXPECT_EQ(vexaWinState.pos_x, INT32_MAX);
  EXPECT_EQ(vexaWinState.pos_y, INT32_MAX);
  run_win({"win", "setpos", kMin, kMax});
  EXPECT_EQ(vexaWinState.pos_x, 0);
  // One less than the maximum, because setpos only subtracts 1 and multiplies nothing, so no limit
  // is reached.
  EXPECT_EQ(vexaWinState.pos_y, INT32_MAX - 1);
  run_win({"win", "xpos", kMax});
  EXPECT_EQ(fake_host::result, kMax);
  // This number does not fit in 32 bits even before it is multiplied, and still answers with the
  // maximum.
  run_win({"win", "ypos", "99999999999"});
  EXPECT_EQ(fake_host::result, kMax);
  const std::vector<std::vector<std::string>> shapes = {
      {"win", "rect", kMax, kMax, kMax, kMax},
      {"win", "rect", kMax, "1", kMax, "1", "red", "1", "-round", kMax},
      {"win", "rect", kMax, "1", kMax, "1", "red", "1", "-fill"},
      {"win", "ellipse", kMax, kMax, kMax, kMax},
      {"win", "circle", kMax, kMax, "red", kMax},
      {"win", "para", kMax, kMax, kMax, kMax, kMax, kMax},
      {"win", "box", kMax, kMax, kMax, kMax, "red", "-nofill"},
  };
  // Only the status is compared; with no display there are no pixels to look at, so these rows
  // exercise the arithmetic on the way to drawing.
  for (const std::vector<std::string> &words : shapes) EXPECT_EQ(run_win(words).status, 0) << words[1];
}

// ---------------------------------------------------------------- colours

TEST(ColourTest, ConversionsAndTheConsoleTable) {
  EXPECT_EQ(rgb_to_colorref(255), 0xff0000u);
  // The top byte is dropped and the other three are reversed: 34 56 78 becomes 78 56 34.
  EXPECT_EQ(rgb_to_colorref(0x12345678), 0x785634u);
  EXPECT_EQ(console_colour_to_colorref(1), 0x8b0000u);
  EXPECT_EQ(console_colour_to_colorref(6), 0x0045ffu);
  // Grey is the answer for entries 5 and 8 as well as for numbers outside the table, including a
  // negative one that must not be used as an index.
  for (int32_t grey : {5, 8, 16, 99, -1}) EXPECT_EQ(console_colour_to_colorref(grey), 0x808080u) << grey;
}

struct ColourWordRow {
  const char *word;
  colorref expected;
};

class ColourWordTest : public testing::TestWithParam<ColourWordRow> {};

TEST_P(ColourWordTest, WordsGiveColours) {
  // 0x123456 is the fallback colour. It differs from every other expected value, so a row that
  // expects it proves the fallback was used.
  EXPECT_EQ(colour_word(GetParam().word, 0x123456), GetParam().expected) << GetParam().word;
}

// Expected values are colorrefs, so "#ff0000" gives 0x0000ff. A word starting with a dash is taken
// as an option and gives the fallback, whereas an unknown name gives the same grey as "grey".
// Plain numbers go through the console table, where 99 is out of range, and an overlong hex word
// gives black.
INSTANTIATE_TEST_SUITE_P(Colours, ColourWordTest,
                         testing::Values(ColourWordRow{"#ff0000", 0x0000ff}, ColourWordRow{"#0000FF", 0xff0000},
                                         ColourWordRow{"#12345678901234567", 0}, ColourWordRow{"-fill", 0x123456},
                                         ColourWordRow{"red", 0x0000ff}, ColourWordRow{"grey", 0xa9a9a9},
                                         ColourWordRow{"9", 0xff0000}, ColourWordRow{"99", 0x808080},
                                         ColourWordRow{"nonsense", 0xa9a9a9}, ColourWordRow{"white", 0xffffff}));

TEST(TextBytesTest, OemBytesAreCodePage437AndFacesAre1252) {
  char out[64];
  // The casts are needed because these values exceed 127 and would be a narrowing error in braces
  // where char is signed.
  const char box[] = {static_cast<char>(218), static_cast<char>(196), static_cast<char>(179), static_cast<char>(219),
                      0};
  text_to_utf8(box, true, out);
  // The second argument selects code page 437, in which 218, 196, 179 and 219 are a corner, a
  // horizontal line, a vertical line and a full block.
  EXPECT_STREQ(out, "\u250c\u2500\u2502\u2588");
  const char euro[] = {static_cast<char>(0x80), static_cast<char>(0xE9), 0};
  // With false the bytes are read as 1252, where 0x80 is the euro sign and 0xE9 an e with acute.
  // Neither forms valid UTF-8 here, so they are converted and not passed through.
  text_to_utf8(euro, false, out);
  EXPECT_STREQ(out, "\u20ac\u00e9");
  text_to_utf8("caf\xc3\xa9", true, out);  // already UTF-8
  EXPECT_STREQ(out, "caf\xc3\xa9");
  text_to_utf8("plain", true, out);
  EXPECT_STREQ(out, "plain");
}

}  // namespace
