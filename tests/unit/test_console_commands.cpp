// The console commands on a pseudo-terminal: the escape sequences and glyphs that
// cls, gotoxy, textcolor, box and the console ensemble write, and the key
// commands and the input field reading typed keys.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "incw/console.h"
#include "incw/console_input.h"
#include "interp/lifecycle.h"
#include "interp/vexa.h"
#include "interp_fixture.h"
#include "pty_session.h"

namespace {

using pty_test::PtySession;

// Part of what every case expects, because the console is opened inside the session and received()
// starts with these bytes.
constexpr char kCursorQuery[] = "\x1b[6n";  // written once when the console opens

// A status of -1 stands until vexaEval has returned, so it marks a run that never got that far.
struct Outcome {
  int status = -1;
  std::string result;
};

// Runs a script on a 40 by 12 terminal whose console is open and in key mode;
// keys (when given) are typed first and have arrived when the script starts.
Outcome run_on_terminal(PtySession &pty, const std::string &keys, const std::string &script) {
  Outcome outcome;
  // The body writes outcome by reference, so run must have finished it before this function
  // returns the value.
  pty.run([&] {
    vexaInterp interp{};
    vexaCreateInterp(&interp);
    console_open(1);
    // Called for its effect on the terminal, with the answer dropped: key mode has to be on before
    // the first key is typed.
    console_key_waiting();
    if (!keys.empty()) {
      pty.type(keys);
      // Gives the typed bytes time to arrive. Without the pause a script such as inkey, which does
      // not wait, could answer 0 although a key was sent.
      std::this_thread::sleep_for(std::chrono::milliseconds(40));
    }
    outcome.status = vexaEval(&interp, script.c_str(), 0, 0, nullptr);
    // Copied into a std::string before the interpreter that supplied the text is released.
    outcome.result = vexaResultText(&interp);
    release_test_interp(&interp);
  });
  return outcome;
}

struct TerminalCase {
  const char *name;
  const char *keys;
  const char *script;
  const char *result;
  // A std::string, unlike the other members, since some cases build it by joining pieces such as
  // stars.
  std::string shown;  // what the terminal receives after the console opened
};

// Uses WithParamInterface instead of TestWithParam because TerminalEnvironment is already a
// fixture, as ConsoleCommandWaits shows, and a second Test base would clash with it.
class ConsoleCommandsOnTerminal : public pty_test::TerminalEnvironment,
                                  public ::testing::WithParamInterface<TerminalCase> {};

TEST_P(ConsoleCommandsOnTerminal, WritesAndAnswersAsTheTerminalExpects) {
  const TerminalCase &c = GetParam();
  // The tables depend on this size: column 41 is just off the screen, and a full screen is 480
  // cells.
  PtySession pty(40, 12);
  ASSERT_TRUE(pty.ok());
  Outcome outcome = run_on_terminal(pty, c.keys, c.script);
  EXPECT_EQ(outcome.status, VEXA_OK);
  EXPECT_EQ(outcome.result, c.result);
  // Compares the whole stream, so one extra or missing byte fails the case, even when the screen
  // would look the same.
  EXPECT_EQ(pty.received(), kCursorQuery + c.shown);
}

// GoogleTest needs these names to be unique within an instantiation and made of letters, digits
// and underscores.
std::string name_of(const ::testing::TestParamInfo<TerminalCase> &info) { return info.param.name; }

const std::string stars(40 * 12, '*');

// Commands take the column first, while the cursor sequence takes the row first: gotoxy 5 3 gives
// 3;5. An attribute is foreground plus 16 times background: after "textcolor - blue" it is 7 + 9 *
// 16 = 151, and yellow then replaces the 7 with 14, giving 158. Box arguments are column, row,
// width and height, so "box 2 2 4 3" spans columns 2 to 5 and rows 2 to 4; with -nofill the right
// side is placed on its own at column 5.
INSTANTIATE_TEST_SUITE_P(
    Output, ConsoleCommandsOnTerminal,
    ::testing::Values(
        TerminalCase{"ClsClearsInBlackThenSetsAttributeSeven", "", "cls\nconsole attribute", "7",
                     "\x1b[0;30;40m\x1b[0;30;40m\x1b[2J\x1b[H\x1b[0m"},
        TerminalCase{"ClsWithAFillPrintsRowsOfItInTheColour", "", "cls * red", "",
                     "\x1b[0;91;40m\x1b[0;91;40m\x1b[H" + stars + "\x1b[H\x1b[0m"},
        TerminalCase{"ClsDashFillsWithBlanks", "", "cls - darkblue", "",
                     "\x1b[0;34;40m\x1b[0;34;40m\x1b[2J\x1b[H\x1b[0m"},
        TerminalCase{"GotoxyMovesTheCursor", "", "gotoxy 5 3\nlist [console curx] [console cury]", "5 3",
                     "\x1b[3;5H"},
        TerminalCase{"GotoxyTakesLowValuesAsOne", "", "gotoxy 0 -1", "", "\x1b[1;1H"},
        TerminalCase{"GotoxyOffTheScreenWritesNothing", "", "gotoxy 41 3", "", ""},
        TerminalCase{"TextcolorSetsTheForeground", "", "textcolor red", "", "\x1b[0;91;40m"},
        TerminalCase{"TextcolorDashKeepsOneHalf", "", "textcolor - blue\ntextcolor yellow -\nconsole attribute",
                     "158", "\x1b[0;37;104m\x1b[0;93;104m"},
        TerminalCase{"TextcolorSetsBothAndResets", "", "textcolor white darkred\ntextcolor", "",
                     "\x1b[0;97;41m\x1b[0m"},
        TerminalCase{"BoxDrawsDoubleLinesInItsColours", "", "box 2 2 4 3 yellow blue\nconsole attribute", "7",
                     "\x1b[0;93;104m\x1b[2;2H╔══╗\x1b[3;2H║  ║\x1b[4;2H╚══╝\x1b[0m"},
        TerminalCase{"BoxNofillWritesOnlyTheSides", "", "box 2 2 4 3 -nofill -single", "",
                     "\x1b[0m\x1b[2;2H┌──┐\x1b[3;2H│\x1b[3;5H│\x1b[4;2H└──┘\x1b[0m"},
        TerminalCase{"BoxOfWidthOneIsAVerticalLine", "", "box 1 1 1 2 - - -solid\nconsole attribute", "7",
                     "\x1b[0m\x1b[1;1H█\x1b[2;1H█"},
        TerminalCase{"BoxOfHeightOneIsAHorizontalLine", "", "box 3 1 3 1 red\nconsole attribute", "12",
                     "\x1b[0;91;40m\x1b[1;3H═══"},
        TerminalCase{"ClreolBlanksToTheLastColumn", "", "gotoxy 37 1\nclreol", "", "\x1b[1;37H   "},
        TerminalCase{"NewlinePrintsLineEnds", "", "newline -2", "", "\r\n\r\n"},
        TerminalCase{"ConsoleHideAndShow", "", "list [console hide] [console hidden] [console show] [console hidden]",
                     "1 1 1 0", "\x1b[2t\x1b[1t"},
        TerminalCase{"ConsoleWindowSequences", "",
                     "list [console maximize] [console fullscreen] [console move 10 20] [console size 30 8]",
                     "1 1 1 1", "\x1b[9;1t\x1b[10;1t\x1b[3;10;20t\x1b[8;8;30t"},
        TerminalCase{"ConsoleTitleAndCursor", "",
                     "list [console set_title hi] [console get_title] [console hidecursor] [console showcursor]",
                     "1 hi 0 0", "\x1b]0;hi\x07\x1b[?25l\x1b[?25h"},
        TerminalCase{"ConsoleSetAttributesRepaintsTheRows", "", "console set_attributes DAAMAA==", "2",
                     "\x1b[1;1H\x1b[0;91;40m  \x1b[0m" + std::string(38, ' ') + "\x1b[5;7H\x1b[0m"}),
    name_of);

// The input field first writes its text padded to the width, then steps back over the padding:
// "input 6 abc" writes abc, three blanks and three backspaces. Each deletion writes backspace,
// blank, backspace. The variable named by -var receives the ending key's code: 13 for Enter, 10
// for Enter on an emptied line, 9 for Tab, and 27, 26 or 0 for the keys that cancel and keep the
// earlier result. Special keys arrive as two reads, a prefix and then a code, such as 224 and 72
// for an arrow.
INSTANTIATE_TEST_SUITE_P(
    Keys, ConsoleCommandsOnTerminal,
    ::testing::Values(
        TerminalCase{"GetkeyIntegerGivesTheCode", "A", "getkey -integer", "65", ""},
        TerminalCase{"GetkeyIntegerLower", "A", "getkey -integer -lower", "97", ""},
        TerminalCase{"GetkeyLowerGivesTheLetter", "A", "getkey -lower", "a", ""},
        TerminalCase{"GetkeyUpperGivesTheLetter", "b", "getkey -upper", "B", ""},
        TerminalCase{"GetkeyLowerWinsOverUpper", "Q", "getkey -integer -upper -lower", "113", ""},
        TerminalCase{"GetkeyLeavesOtherKeysAlone", "1", "getkey -integer -upper", "49", ""},
        TerminalCase{"GetkeyFunctionKeyPrefixIsEmpty", "\x1bOP", "list [getkey] [getkey -integer]", "{} 59", ""},
        TerminalCase{"GetkeyArrowKeyGivesTwoCodes", "\x1b[A", "list [getkey -integer] [getkey -integer]", "224 72",
                     ""},
        TerminalCase{"InkeyWithoutAKeyIsZero", "", "inkey", "0", ""},
        TerminalCase{"InkeyReadsAWaitingKey", "x", "inkey", "120", ""},
        TerminalCase{"InkeyFlushEmptiesTheBuffer", "xy", "list [inkey -flush] [inkey]", "{} 0", ""},
        TerminalCase{"PauseQuietLeavesTheKey", "k", "list [pause -q] [inkey]", "{} 107", ""},
        TerminalCase{"WaitkeyBelowOnePollIsZero", "z", "list [waitkey 50] [inkey]", "0 122", ""},
        TerminalCase{"WaitkeyReadsAWaitingKey", "z", "waitkey 200", "122", ""},
        TerminalCase{"WaitkeyFlushEmptiesTheBuffer", "zz", "list [waitkey -flush] [waitkey 100]", "{} 0", ""},
        TerminalCase{"InputEnterGivesTheEditedText", "de\r", "list [input 6 abc -var k] $k", "abcde 13",
                     "\x1b[0mabc   \b\b\bde\x1b[0m"},
        TerminalCase{"InputTabEndsToo", "\t", "list [input 2 ab -var k] $k", "ab 9", "\x1b[0mab\x1b[0m"},
        TerminalCase{"InputEscapeLeavesTheResult", "xy\x1b", "list [set r keep; input 4 ab -var k] $k", "keep 27",
                     "\x1b[0mab  \b\bxy\x1b[0m"},
        TerminalCase{"InputCtrlZLeavesTheResult", "q\x1a", "list [set r keep; input 2 -var k] $k", "keep 26",
                     "\x1b[0m  \b\bq\x1b[0m"},
        TerminalCase{"InputF1LeavesTheResult", "r\x1bOP", "list [set r keep; input 2 -var k] $k", "keep 0",
                     "\x1b[0m  \b\br\x1b[0m"},
        TerminalCase{"InputEmptiedLineGivesEmptyText", "\x7f\x7f\r", "list [input 3 ab -var k] $k", "{} 10",
                     "\x1b[0mab \b\b \b\b \b\x1b[0m"},
        TerminalCase{"InputPasswordColoursAndLineEnd", "pw\r", "input 3 -password -f red -b blue -crlf", "pw",
                     "\x1b[0;91;104m   \b\b\b**\x1b[0m\r\n"}),
    name_of);

// ---------------------------------------------------------------- waits

using ConsoleCommandWaits = pty_test::TerminalEnvironment;

// The time covers the script from just before the late key's delay begins until its result has
// been read.
struct TimedOutcome {
  Outcome outcome;
  long milliseconds = 0;
};

// Runs the script while a key is typed after the delay; early keys are typed and
// have arrived before the script starts.
TimedOutcome run_with_late_key(PtySession &pty, const std::string &early, const std::string &key, int delay,
                               const std::string &script) {
  TimedOutcome timed;
  pty.run([&] {
    vexaInterp interp{};
    vexaCreateInterp(&interp);
    console_open(1);
    console_key_waiting();
    if (!early.empty()) {
      pty.type(early);
      std::this_thread::sleep_for(std::chrono::milliseconds(40));
    }
    // Started before the typist thread, so the key's full delay falls inside the measured time and
    // the lower bounds in the tests hold.
    auto start = std::chrono::steady_clock::now();
    std::thread typist = pty.type_later(key, delay);
    timed.outcome.status = vexaEval(&interp, script.c_str(), 0, 0, nullptr);
    timed.outcome.result = vexaResultText(&interp);
    // Measured before the join, so a script that ends early is not charged for the rest of the
    // typist's delay.
    timed.milliseconds = static_cast<long>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count());
    // Needed on every run, since destroying a std::thread that is still joinable ends the process.
    typist.join();
    release_test_interp(&interp);
  });
  return timed;
}

// The key comes after 150 ms. At least 100 ms shows that the command really waited, and less than
// 1500 ms shows that the key ended it, not the 2000 ms limit given to waitkey.
TEST_F(ConsoleCommandWaits, KeyWaitsEndWhenAKeyComes) {
  const struct {
    const char *script;
    const char *result;
  } cases[] = {
      {"getkey", "g"},
      {"waitkey 2000", "103"},
      {"list [pause -q] [inkey]", "{} 103"},
  };
  for (const auto &c : cases) {
    // A new terminal for each script, so no unread key or output carries over to the next one.
    PtySession pty(40, 12);
    ASSERT_TRUE(pty.ok());
    TimedOutcome timed = run_with_late_key(pty, "", "g", 150, c.script);
    EXPECT_EQ(timed.outcome.result, c.result) << c.script;
    EXPECT_GE(timed.milliseconds, 100) << c.script;
    EXPECT_LT(timed.milliseconds, 1500) << c.script;
  }
}

// The early keys have arrived before pause starts, so a pause that accepted one of them would
// return at once and miss the 100 ms lower bound.
TEST_F(ConsoleCommandWaits, PausePromptsDropsEarlierKeysAndReadsTheNext) {
  PtySession pty(40, 12);
  ASSERT_TRUE(pty.ok());
  TimedOutcome timed = run_with_late_key(pty, "early", "x", 150, "list [pause {Go on?}] [inkey]");
  EXPECT_EQ(timed.outcome.result, "{} 0");  // the key was read, the early ones dropped
  EXPECT_GE(timed.milliseconds, 100);
  EXPECT_EQ(pty.received(), std::string(kCursorQuery) + "Go on?\r\n");
}

TEST_F(ConsoleCommandWaits, WaitkeyGivesZeroAfterItsPolls) {
  PtySession pty(40, 12);
  ASSERT_TRUE(pty.ok());
  // The empty key types nothing, which leaves waitkey to run out its 300 ms. The lower bound of
  // 250 leaves some room for timing.
  TimedOutcome timed = run_with_late_key(pty, "", "", 0, "waitkey 300");
  EXPECT_EQ(timed.outcome.result, "0");
  EXPECT_GE(timed.milliseconds, 250);
  EXPECT_LT(timed.milliseconds, 2000);
}

}  // namespace
