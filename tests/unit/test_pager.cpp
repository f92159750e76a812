// The syntax highlighter (colours read back from the shadow screen) and the pager
// (lines shown and keys answered, with scripted keys, end of input and a terminal).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <regex>
#include <string>
#include <vector>

#include "incw/console.h"
#include "incw/pager.h"
#include "platform/console.h"
#include "tests/unit/pty_session.h"

namespace {

// Drives the highlighter and the pager on a simulated 80-column console and checks the bytes sent
// out as well as the text and attribute of each screen cell. The fixture routes console output
// through a sink into a string, and the tests read that string or the cells. The highlighter
// remembers an open string or comment between calls, so that state is cleared around each test.
// The pager takes its keys from a scripted list; the last two tests use an empty standard input
// and a pseudo-terminal instead. A page is two lines shorter than the screen.
bool collect(void *context, const char *data, size_t length) {
  static_cast<std::string *>(context)->append(data, length);
  return true;
}

// A plain 80-column console whose output is collected; rows is the screen height.
struct PagerConsole : ::testing::Test {
  std::string output;
  // The order matters: the sink is set before the console opens, so that opening and clearing it
  // write to the string, and the string is emptied after that, so a test sees only its own output.
  // May be called again in a test to change the height.
  void open_console(int rows) {
    term_reset_for_tests();
    term_set_sink(collect, &output, false);
    console_open(1);
    term_resize(80, rows);
    console_clear(' ', 7);
    output.clear();
    // A first argument of 1 only clears the highlighter's carried state and prints nothing.
    highlight_line(1, nullptr, 0, nullptr, 0, 0, 0, 0, 0);
  }
  void SetUp() override { open_console(24); }
  void TearDown() override {
    // The sink points at this fixture's output string, so it has to go before the fixture does.
    term_set_sink(nullptr, nullptr, false);
    // Takes the scripted reader away again; a later test that reads real input would otherwise
    // still get keys from the list.
    pager_set_key_reader(nullptr);
    highlight_line(1, nullptr, 0, nullptr, 0, 0, 0, 0, 0);
  }
  // The row's text and one hex digit per cell for its attribute.
  static std::string row_text(int row, int width) {
    std::string text;
    // Room for one UTF-8 character. term_cell_text returns the number of bytes it wrote, so the
    // text can be longer than width: the corner sign takes three bytes for one cell.
    char bytes[4];
    for (int c = 0; c < width; c++) text.append(bytes, term_cell_text(c, row, bytes));
    return text;
  }
  static std::string row_colours(int row, int width) {
    std::string colours;
    // Keeps the low four bits, the foreground. An attribute of 31, which is background 16 plus 15,
    // gives f.
    for (int c = 0; c < width; c++) colours += "0123456789abcdef"[term_cell_attr(c, row) & 15];
    return colours;
  }
};

// ---------------------------------------------------------------- highlighter

struct HighlightCase {
  const char *name;
  // A leading # marks a procedure keyword; it isn't part of the text to match and selects the
  // colour d.
  std::vector<const char *> keywords;
  bool ignore_case;
  std::vector<const char *> lines;  // highlighted in turn, state carried over
  int row;                          // the row checked
  // The text as displayed, which can differ from the input: a newline within a string appears as
  // \n, and a procedure keyword matched without regard to case appears in its own spelling.
  const char *shown;
  const char *colours;  // per cell: 7 plain, 2 comment, 6 number, f bracket, a variable,
                        // b keyword or operator, d procedure, e string
};

struct Highlight : PagerConsole, ::testing::WithParamInterface<HighlightCase> {};

TEST_P(Highlight, ColoursEachPartOfTheLine) {
  const HighlightCase &c = GetParam();
  // The lines are shown on successive rows and must be passed in order, since an open string or
  // block comment colours the start of the next one.
  for (const char *line : c.lines)
    highlight_line(0, c.keywords.data(), static_cast<int32_t>(c.keywords.size()), line, 0, 11, 0, 14,
                   c.ignore_case);
  // The byte length serves as the number of cells because the expected texts are plain ASCII.
  int width = static_cast<int>(strlen(c.shown));
  EXPECT_EQ(row_text(c.row, width), c.shown);
  EXPECT_EQ(row_colours(c.row, width), c.colours);
}

// Read the colours cell by cell: "puts $a(1)" gives bbbb for the keyword, 7 for the space, aa for
// $a, then f, 6 and f for the bracket, the digit and the bracket. A word keyword must not be
// followed by a letter, digit, underscore or dot, and isn't tried in the middle of a word, while
// an operator such as && matches whatever follows. In EscapedBackslashEndsString the two
// backslashes form one escape, so the quote after them closes the string; in
// EscapedQuoteStaysInString the backslash covers the quote and the string goes on.
INSTANTIATE_TEST_SUITE_P(
    Lines, Highlight,
    ::testing::Values(
        HighlightCase{"NumberAndComment", {"set"}, false, {"set x 10 # note"}, 0, "set x 10 # note", "bbb777667222222"},
        HighlightCase{"SubscriptAfterVariable", {"puts"}, false, {"puts $a(1)"}, 0, "puts $a(1)", "bbbb7aaf6f"},
        HighlightCase{"BracedVariableName", {}, false, {"$a{b c}x"}, 0, "$a{b c}x", "aaaaaaaa"},
        HighlightCase{"VariableEndsAtClosingBrace", {}, false, {"{$a}"}, 0, "{$a}", "faaf"},
        HighlightCase{"OpenBlockCommentFirstLine", {}, false, {"x /* open", "still", "end */ y"}, 0, "x /* open",
                      "772222222"},
        HighlightCase{"OpenBlockCommentMiddleLine", {}, false, {"x /* open", "still", "end */ y"}, 1, "still",
                      "22222"},
        HighlightCase{"OpenBlockCommentClosed", {}, false, {"x /* open", "still", "end */ y"}, 2, "end */ y",
                      "22222277"},
        HighlightCase{"OpenStringFirstLine", {"puts"}, false, {"puts \"abc", "def\" 1"}, 0, "puts \"abc", "bbbb7eeee"},
        HighlightCase{"OpenStringNextLine", {"puts"}, false, {"puts \"abc", "def\" 1"}, 1, "def\" 1", "eeee76"},
        HighlightCase{"KeywordNeedsAWordEnd", {"set"}, false, {"setx set_ set. set1 set"}, 0,
                      "setx set_ set. set1 set", "77777777777777777777bbb"},
        HighlightCase{"KeywordAfterALetterIsNotTried", {"set"}, false, {"xset"}, 0, "xset", "7777"},
        HighlightCase{"OperatorKeywordMatchesAtOnce", {"&&"}, false, {"&&x"}, 0, "&&x", "bb7"},
        HighlightCase{"OperatorsAndBrackets", {}, false, {"[a+b]"}, 0, "[a+b]", "f7b7f"},
        HighlightCase{"ProcedureKeywordInItsOwnSpelling", {"#myproc"}, true, {"MYPROC 1"}, 0, "myproc 1", "dddddd76"},
        HighlightCase{"KeywordInTheTextsSpelling", {"puts"}, true, {"PUTS"}, 0, "PUTS", "bbbb"},
        HighlightCase{"ExactCaseIgnoresOtherSpelling", {"puts"}, false, {"PUTS"}, 0, "PUTS", "7777"},
        HighlightCase{"LongestKeywordFirst", {"string", "str"}, false, {"string"}, 0, "string", "bbbbbb"},
        HighlightCase{"EscapedBackslashEndsString", {"puts"}, false, {"puts \"a\\\\\" x"}, 0, "puts \"a\\\\\" x",
                      "bbbb7eeeee77"},
        HighlightCase{"EscapedQuoteStaysInString", {}, false, {"\"a\\\"b\" 2"}, 0, "\"a\\\"b\" 2", "eeeeee76"},
        HighlightCase{"LineEndsInStringShownEscaped", {}, false, {"\"a\nb\""}, 0, "\"a\\nb\"", "eeeeee"},
        HighlightCase{"HashInsideStringIsText", {}, false, {"\"#x\""}, 0, "\"#x\"", "eeee"},
        HighlightCase{"DigitAfterLetterIsNoNumber", {}, false, {"a1 0x1F"}, 0, "a1 0x1F", "7776666"}),
    [](const ::testing::TestParamInfo<HighlightCase> &info) { return std::string(info.param.name); });

// The marker's bytes 17 and 217 go through the shared code-page table (which keeps
// bytes below 128 as they are), so the screen shows the corner after the text.
TEST_F(PagerConsole, EndMarkerFollowsTheTextInWhite) {
  highlight_line(0, nullptr, 0, "x", 1, 11, 0, 14, 0);
  // An empty line still gets the marker, so the second row holds nothing else.
  highlight_line(0, nullptr, 0, "", 1, 11, 0, 14, 0);
  EXPECT_EQ(output, "x\u25C4\u2518\r\n\u25C4\u2518\r\n");
  EXPECT_EQ(row_text(0, 3), "x\u25C4\u2518");
  EXPECT_EQ(row_colours(0, 3), "7ff");
  EXPECT_EQ(row_text(1, 2), "\u25C4\u2518");
}

TEST_F(PagerConsole, ResetClearsTheOpenStringAndComment) {
  // This string is never closed, so it is still open after the next line and the flag reads 1
  // until the reset.
  highlight_line(0, nullptr, 0, "\"open", 0, 11, 0, 14, 0);
  highlight_line(0, nullptr, 0, "/* open", 0, 11, 0, 14, 0);
  EXPECT_EQ(hl_in_string, 1);
  // The text passed with a reset is not shown, which the output check below confirms.
  highlight_line(1, nullptr, 0, "ignored", 0, 11, 0, 14, 0);
  EXPECT_EQ(hl_in_string, 0);
  EXPECT_EQ(hl_in_comment, 0);
  EXPECT_EQ(output, "\"open\r\n/* open\r\n");
}

// ---------------------------------------------------------------- pager

std::vector<int> scripted_keys;
// Index of the next key to hand out. It is kept outside the fixture because the key reader is a
// plain function without a context argument.
size_t next_key = 0;
// Answers Esc once the list is used up, so a pager that asks for more keys than planned ends
// instead of waiting. The index stops at the list's size and doesn't count these extra reads.
int scripted_key() { return next_key < scripted_keys.size() ? scripted_keys[next_key++] : 27; }

// The numbers of the "line N" texts in the order they were shown.
std::vector<int> shown_lines(const std::string &output) {
  std::vector<int> shown;
  // The line end must follow the number directly, so prompts don't match. A page that is shown
  // twice gives its numbers twice.
  std::regex pattern("line (\\d+)\r\n");
  for (auto it = std::sregex_iterator(output.begin(), output.end(), pattern); it != std::sregex_iterator(); ++it)
    shown.push_back(std::stoi((*it)[1]));
  return shown;
}

// Both ends are included: range(0, 9) is one full page of ten.
std::vector<int> range(int first, int last) {
  std::vector<int> numbers;
  for (int k = first; k <= last; ++k) numbers.push_back(k);
  return numbers;
}

std::vector<int> concat(std::initializer_list<std::vector<int>> parts) {
  std::vector<int> all;
  for (const auto &part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

struct PageCase {
  const char *name;
  std::vector<int> keys;  // extended keys as 224 and a scan code
  std::vector<int> shown;
  // The key that closed the pager, as page_lines returns it.
  int answer;
};

struct Paging : PagerConsole, ::testing::WithParamInterface<PageCase> {
  std::vector<std::string> texts;
  std::vector<const char *> lines;
  // Replaces the base SetUp instead of calling it, so the console is opened once, at the smaller
  // height. The 25 lines make pages 0 to 9, 10 to 19 and 20 to 24.
  void SetUp() override {
    open_console(12);  // a page of 10 lines
    for (int k = 0; k < 25; ++k) texts.push_back("line " + std::to_string(k));
    // The pointers are taken only when texts is complete. While it grows its strings may move, and
    // pointers taken earlier would be left dangling.
    for (const std::string &t : texts) lines.push_back(t.c_str());
    next_key = 0;
    pager_set_key_reader(scripted_key);
  }
};

// Scan codes count only after the 224 prefix. Alone they are character codes, 71 being the letter
// G, for example.
constexpr int kExt = 224, kHome = 71, kUp = 72, kPgUp = 73, kEnd = 79, kDown = 80, kPgDn = 81;

TEST_P(Paging, ShowsThePagesTheKeysAskFor) {
  const PageCase &c = GetParam();
  scripted_keys = c.keys;
  // The 1 among the arguments turns paging on; with 0 in its place the lines run through without a
  // prompt.
  int answer = page_lines(lines.data(), 25, 64, 0, 0, 0, 1, 0, nullptr, 0);
  EXPECT_EQ(answer, c.answer);
  EXPECT_EQ(shown_lines(output), c.shown);
  // Proves that the pager read the whole script of keys and didn't close early.
  EXPECT_EQ(next_key, c.keys.size());
}

// End goes to the last page boundary, not to the last ten lines: with 25 lines it shows 20 to 24.
// The pager stays open at the end until Esc, so other keys there still turn pages. After End from
// the first page, q shows 0 to 9 again, because that was the start before the jump.
INSTANTIATE_TEST_SUITE_P(
    Keys, Paging,
    ::testing::Values(
        PageCase{"EscAtFirstPrompt", {27}, range(0, 9), 27},
        PageCase{"EndOfInputReadsAsEsc", {}, range(0, 9), 27},
        PageCase{"EndJumpsToTheLastPartialPage", {kExt, kEnd, 27}, concat({range(0, 9), range(20, 24)}), 27},
        PageCase{"HomeShowsTheFirstPageAgain", {kExt, kPgDn, kExt, kHome, 27},
                 concat({range(0, 9), range(10, 19), range(0, 9)}), 27},
        PageCase{"UpShowsThePreviousPage", {kExt, kDown, kExt, kUp, 27},
                 concat({range(0, 9), range(10, 19), range(0, 9)}), 27},
        PageCase{"PageUpAtTheFirstPageStaysThere", {kExt, kPgUp, 27}, concat({range(0, 9), range(0, 9)}), 27},
        PageCase{"AnyKeyGoesOnAndTheEndWaitsForEsc", {'x', 'y', 27},
                 concat({range(0, 9), range(10, 19), range(20, 24)}), 27},
        PageCase{"HomeAtTheEndStartsAgain", {'x', 'x', kExt, kHome, 27},
                 concat({range(0, 9), range(10, 19), range(20, 24), range(0, 9)}), 27},
        PageCase{"PageUpAtTheEndShowsThePageBeforeTheLast", {'x', 'x', kExt, kPgUp, 27},
                 concat({range(0, 9), range(10, 19), range(20, 24), range(10, 19)}), 27},
        PageCase{"OtherKeyAtTheEndShowsFromThePreviousStart", {kExt, kEnd, 'q', 27},
                 concat({range(0, 9), range(20, 24), range(0, 9)}), 27}),
    [](const ::testing::TestParamInfo<PageCase> &info) { return std::string(info.param.name); });

TEST_F(Paging, PromptsAndTheEndLineAreShown) {
  scripted_keys = {'x', 'x', 27};
  page_lines(lines.data(), 25, 64, 0, 0, 0, 1, 0, nullptr, 0);
  // The prompt ends in a bare carriage return, which leaves the cursor at the start of the
  // prompt's own row.
  EXPECT_NE(output.find("line 9\r\n-- More (PgUp, PgDn, Home, End, Esc quits) --\r"), std::string::npos);
  EXPECT_NE(output.find("line 24\r\n-- End - ESC to Close --"), std::string::npos);
}

// The scripted key stays unread, and no dashes in the output means that neither prompt was
// printed.
TEST_F(Paging, WithoutPagingEveryLineOnceAndNoKey) {
  scripted_keys = {'x'};
  EXPECT_EQ(page_lines(lines.data(), 25, 64, 0, 0, 0, 0, 0, nullptr, 0), 0);
  EXPECT_EQ(shown_lines(output), range(0, 24));
  EXPECT_EQ(next_key, 0u);
  EXPECT_EQ(output.find("--"), std::string::npos);
}

// Covers a null array with a positive count, a count of zero, and a null first entry followed by a
// real line. None of them may print even a prompt.
TEST_F(Paging, NoLinesOrMissingFirstLineShowNothing) {
  const char *missing[] = {nullptr, "b"};
  EXPECT_EQ(page_lines(nullptr, 3, 64, 0, 0, 0, 1, 0, nullptr, 0), 0);
  EXPECT_EQ(page_lines(lines.data(), 0, 64, 0, 0, 0, 1, 0, nullptr, 0), 0);
  EXPECT_EQ(page_lines(missing, 2, 64, 0, 0, 0, 1, 0, nullptr, 0), 0);
  EXPECT_EQ(output, "");
}

// Five letters and 74 spaces fill 79 columns, one less than the screen width, so column 78 is the
// last one painted. The background 16 with white 15 added gives 31, and the body line returns to
// 7.
TEST_F(PagerConsole, TitleLineIsPaddedInWhiteOnTheTitleBackground) {
  const char *usage[] = {"Title", "body"};
  EXPECT_EQ(page_lines(usage, 2, 16, 0, 0, 0, 0, 1, nullptr, 0), 0);
  EXPECT_EQ(output, std::string("Title") + std::string(74, ' ') + "\r\nbody\r\n");
  EXPECT_EQ(term_cell_attr(0, 0), 31);
  EXPECT_EQ(term_cell_attr(78, 0), 31);
  EXPECT_EQ(term_cell_attr(0, 1), 7);
}

// A colour of 132 is used unchanged with its foreground 4, while 136 comes out as 143, its
// foreground 8 replaced by 15. Both checks read row 0, so they rely on the second call starting at
// the top again.
TEST_F(PagerConsole, TitleOnABrightBackgroundKeepsItsForeground) {
  const char *usage[] = {"T"};
  page_lines(usage, 1, 128 | 4, 0, 0, 0, 0, 1, nullptr, 0);
  EXPECT_EQ(term_cell_attr(0, 0), 132);
  page_lines(usage, 1, 128 | 8, 0, 0, 0, 0, 1, nullptr, 0);
  EXPECT_EQ(term_cell_attr(0, 0), 143);
}

// Passing keywords turns highlighting on. The string opened in the first line colours the second
// up to its closing quote, and the third starts plain again.
TEST_F(PagerConsole, KeywordsHighlightTheLinesAndAStringStopsAtThePage) {
  const char *script[] = {"puts \"a", "b\"", "puts 1"};
  const char *keywords[] = {"puts"};
  page_lines(script, 3, 64, 0, 0, 0, 0, 0, keywords, 1);
  EXPECT_EQ(row_colours(0, 7), "bbbb7ee");
  EXPECT_EQ(row_colours(1, 2), "ee");
  EXPECT_EQ(row_colours(2, 6), "bbbb76");
}

// A console with no input: the pager's key waits end at once.
TEST_F(PagerConsole, EveryKeyWaitEndsAtEndOfInput) {
  // Standard input belongs to the whole test program, so it is kept here and put back before the
  // checks.
  int saved = dup(STDIN_FILENO);
  int empty = open("/dev/null", O_RDONLY);
  ASSERT_GE(empty, 0);
  dup2(empty, STDIN_FILENO);
  close(empty);
  // Opened again after the swap, so that the console starts with the empty input.
  open_console(5);  // pages of 3 lines
  const char *text[] = {"line 0", "line 1", "line 2", "line 3"};
  int answer = page_lines(text, 4, 64, 0, 0, 0, 1, 0, nullptr, 0);
  dup2(saved, STDIN_FILENO);
  close(saved);
  term_reset_for_tests();
  EXPECT_EQ(answer, 27);
  // The end of input counts as Esc at the first prompt, so the fourth line is not reached.
  EXPECT_EQ(shown_lines(output), range(0, 2));
}

struct PagerTerminal : pty_test::TerminalEnvironment {};

// On a real terminal: a page down key typed at the prompt, then Esc at the end.
TEST_F(PagerTerminal, TypedKeysTurnThePagesAndEscCloses) {
  pty_test::PtySession session(80, 6);  // pages of 4 lines
  ASSERT_TRUE(session.ok());
  std::vector<std::string> texts;
  std::vector<const char *> lines;
  for (int k = 0; k < 6; ++k) texts.push_back("line " + std::to_string(k));
  for (const std::string &t : texts) lines.push_back(t.c_str());
  int answer = -1;
  // Each key is typed once its prompt is on the terminal (the pager drops keys
  // typed before a prompt).
  std::thread typist([&session] {
    auto type_after = [&session](const char *prompt, const char *keys) {
      // Waits up to about ten seconds, 200 tries of 50 milliseconds, for the prompt to arrive.
      for (int tries = 0; tries < 200; ++tries) {
        if (session.received().find(prompt) != std::string::npos) {
          // The prompt is visible slightly before the pager waits for a key; without the pause the
          // key could come too early and be dropped.
          std::this_thread::sleep_for(std::chrono::milliseconds(100));
          session.type(keys);
          return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
      }
      // If the prompt never came, Esc lets the pager return, so the test can fail instead of
      // hanging.
      session.type("\x1b");
    };
    // The escape sequence a terminal sends for Page Down.
    type_after("-- More", "\x1b[6~");
    type_after("-- End", "\x1b");
  });
  session.run([&] { answer = page_lines(lines.data(), 6, 64, 0, 0, 0, 1, 0, nullptr, 0); });
  // The thread uses session by reference, so it must finish before the session goes away.
  typist.join();
  std::string shown = session.received();
  EXPECT_EQ(answer, 27);
  EXPECT_NE(shown.find("-- More (PgUp, PgDn, Home, End, Esc quits) --"), std::string::npos);
  EXPECT_NE(shown.find("line 5"), std::string::npos);
  EXPECT_NE(shown.find("-- End - ESC to Close --"), std::string::npos);
}

}  // namespace
