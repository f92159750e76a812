// The console: colour names, the chunked writer, plain and terminal output, the
// shadow screen, scrolling and read-back, key decoding and the line editor on a
// pseudo-terminal, and the terminal settings given back at exit and on signals.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include "incw/console.h"
#include "incw/console_input.h"
#include "platform/console.h"
#include "tests/unit/pty_session.h"
#include "platform/cp437.h"

namespace {

// ---------------------------------------------------------------- output fixtures

// Collects every write the console makes, one entry per call of the writer.
struct WriteLog {
  // Kept apart because the chunk tests check the size of each write; all() joins them where just
  // the bytes matter.
  std::vector<std::string> writes;
  std::string all() const {
    std::string text;
    for (const std::string &w : writes) text += w;
    return text;
  }
};

// The context is the pointer given to term_set_sink with this function. Returning true tells the
// console that the bytes were taken.
bool log_write(void *context, const char *data, size_t length) {
  static_cast<WriteLog *>(context)->writes.emplace_back(data, length);
  return true;
}

// A console whose output goes to a log instead of stdout, 80 by 24, cleared.
struct ConsoleOutput : ::testing::Test {
  WriteLog log;
  bool terminal_mode = false;
  // The sink is set before the console is opened, so that nothing goes to stdout. The clear gives
  // known cells, blanks in attribute 7, and its own writes are then dropped so that a test sees
  // just what it caused.
  void SetUp() override {
    term_reset_for_tests();
    term_set_sink(log_write, &log, terminal_mode);
    console_open(1);
    term_resize(80, 24);
    console_clear(' ', 7);
    log.writes.clear();
  }
  // The log dies with the fixture, so the console must let go of its address first.
  void TearDown() override { term_set_sink(nullptr, nullptr, false); }
  // Rows and columns count from 0 here, but from 1 in console_gotoxy. A cell yields up to four
  // bytes without a terminator, so the text can be longer than the row is wide.
  std::string row_text(int row) {
    std::string text;
    char bytes[4];
    for (int c = 0; c < term_width(); c++) text.append(bytes, term_cell_text(c, row, bytes));
    return text;
  }
};

struct TerminalOutput : ConsoleOutput {
  // The flag has to be set before the base SetUp, which passes it on to term_set_sink.
  void SetUp() override {
    terminal_mode = true;
    ConsoleOutput::SetUp();
  }
};

// ---------------------------------------------------------------- colour names

struct ColourCase {
  const char *text;
  int32_t index;
};

class ColourIndex : public ::testing::TestWithParam<ColourCase> {};

TEST_P(ColourIndex, ReadsNamesAliasesAndNumbers) {
  EXPECT_EQ(console_colour_index(GetParam().text), GetParam().index) << (GetParam().text ? GetParam().text : "null");
}

// Case does not matter and both spellings of grey are known. Numbers pass through without a range
// check, 99 and -1 included, until they stop at the largest 32-bit value. Unknown words and "12a"
// give 7, while empty and null give 0.
INSTANTIATE_TEST_SUITE_P(Console, ColourIndex,
                         ::testing::Values(ColourCase{"YeLLoW", 14}, ColourCase{"gray", 7}, ColourCase{"GREY", 7},
                                           ColourCase{"darkgray", 8}, ColourCase{"DarkGrey", 8},
                                           ColourCase{"white", 15}, ColourCase{"black", 0},
                                           ColourCase{"darkmagenta", 5}, ColourCase{"Blue", 9},
                                           ColourCase{"12", 12}, ColourCase{"99", 99}, ColourCase{"-1", -1},
                                           ColourCase{"99999999999", 2147483647}, ColourCase{"purple", 7},
                                           ColourCase{"12a", 7}, ColourCase{"", 0}, ColourCase{nullptr, 0}));

TEST(ConsoleColour, BackgroundIsTheLowByteShiftedIntoBitsFourToSeven) {
  EXPECT_EQ(console_background_attr("red"), 0xC0);
  EXPECT_EQ(console_background_attr("darkblue"), 0x10);
  // 300 & 0xFF is 44, or 0x2C, and shifted it is 0x2C0, so the result can be wider than one byte.
  EXPECT_EQ(console_background_attr("300"), (300 & 0xFF) << 4);
}

// ---------------------------------------------------------------- writer

struct ChunkCase {
  size_t length;
  std::vector<size_t> chunks;
};

// ConsoleOutput is already a Test, so the parameter comes in through WithParamInterface;
// TestWithParam would add a second Test base.
class ChunkedWrite : public ConsoleOutput, public ::testing::WithParamInterface<ChunkCase> {};

TEST_P(ChunkedWrite, SplitsLongTextIntoChunksAndLosesNothing) {
  std::string text(GetParam().length, 'x');
  // A letter at each 97th byte breaks up the run of x, so that lost or swapped chunks change the
  // joined text.
  for (size_t i = 0; i < text.size(); i += 97) text[i] = static_cast<char>('a' + i % 26);
  EXPECT_EQ(SafeWriteFile(text.c_str()), 1);
  std::vector<size_t> sizes;
  for (const std::string &w : log.writes) sizes.push_back(w.size());
  EXPECT_EQ(sizes, GetParam().chunks);
  EXPECT_EQ(log.all(), text);
}

// Text of exactly 52224 bytes stays in one write, and one byte more starts a second write of size
// 1. No empty write follows when the length fits.
INSTANTIATE_TEST_SUITE_P(Console, ChunkedWrite,
                         ::testing::Values(ChunkCase{52224, {52224}}, ChunkCase{52225, {52224, 1}},
                                           ChunkCase{3 * 52224 + 5, {52224, 52224, 52224, 5}}, ChunkCase{1, {1}}));

TEST_F(ConsoleOutput, NullTextWritesNothing) {
  EXPECT_EQ(SafeWriteFile(nullptr), 0);
  EXPECT_TRUE(log.writes.empty());
}

TEST_F(ConsoleOutput, PrintfKeepsLongOutputWhole) {
  std::string long_text(20000, 'q');
  long_text += "end";
  // The answer is the length of the formatted text: 20000 + 3 for the argument and 2 for the
  // brackets.
  EXPECT_EQ(console_printf("<%s>", long_text.c_str()), 20005);
  EXPECT_EQ(log.all(), "<" + long_text + ">");
  log.writes.clear();
  EXPECT_EQ(console_printf("%d-%s", 42, "x"), 4);
  EXPECT_EQ(log.all(), "42-x");
}

TEST_F(ConsoleOutput, PlainModeWritesNoEscapeSequences) {
  // With a terminal most of these calls send escape sequences; in plain mode the printed text is
  // all that may arrive.
  console_set_attr(0x1E);
  console_gotoxy(5, 5);
  console_printf("A\xC9\r\n");
  console_cursor_hide();
  console_cursor_show();
  console_set_title("title");
  console_clear('*', 0x40);
  console_clear_to_eol(' ');
  console_maximize();
  console_reset_attr();
  EXPECT_EQ(log.all(), "A\xC9\r\n");  // high bytes are passed on unchanged
}

TEST_F(ConsoleOutput, StdoutCaptureTakesPlainText) {
  // The fixture's sink is taken away first, so that the text takes the stdout path that the
  // capture listens to.
  term_set_sink(nullptr, nullptr, false);
  std::string captured;
  term_capture_begin(&captured);
  console_set_attr(12);
  console_printf("Error: %s\r\n", "x");
  term_capture_end();
  EXPECT_EQ(captured, "Error: x\r\n");
}

TEST(ConsoleClosed, WritesFailWithAReportWhenThereIsNoOutput) {
  // Text still buffered must leave before the descriptors change, or it would end up in the wrong
  // place.
  fflush(stdout);
  fflush(stderr);
  int saved_out = dup(STDOUT_FILENO), saved_err = dup(STDERR_FILENO);
  // The file is opened while descriptor 1 is still in use. After the close it would be given the
  // lowest free number, 1, and standard output would work again.
  FILE *errors = tmpfile();
  ASSERT_NE(errors, nullptr);
  close(STDOUT_FILENO);
  dup2(fileno(errors), STDERR_FILENO);
  // Forgets the console opened by earlier tests, so that the next open meets the closed
  // descriptor.
  term_reset_for_tests();
  intptr_t handle = console_open(1);
  int written = SafeWriteFile("x");
  int printed = console_printf("%s", "y");
  int32_t width = console_width(), height = console_height(), column = console_cursor_x();
  console_text_info info{};
  int got_info = console_get_text_info(&info);
  char *text = console_read_text(1);
  // The report has to reach the temporary file before descriptor 2 points back to the real stderr.
  fflush(stderr);
  dup2(saved_out, STDOUT_FILENO);
  dup2(saved_err, STDERR_FILENO);
  close(saved_out);
  close(saved_err);
  // A failed write leaves the stream's error mark set, which would outlast the restored
  // descriptor.
  clearerr(stdout);
  term_reset_for_tests();
  console_open(1);
  std::string report(256, '\0');
  rewind(errors);
  report.resize(fread(report.data(), 1, report.size(), errors));
  fclose(errors);
  // The results are checked after the descriptors are back, so that a failure message can be seen.
  EXPECT_EQ(handle, 0);
  EXPECT_EQ(written, 0);
  EXPECT_EQ(printed, 0);
  EXPECT_EQ(width, 80);
  EXPECT_EQ(height, 24);
  EXPECT_EQ(column, 0);
  EXPECT_EQ(got_info, 0);
  EXPECT_EQ(text, nullptr);
  // Opening, writing, printing and reading all fail here, yet one line is reported.
  EXPECT_EQ(report, "Failed to open the console: Bad file descriptor\n");  // told once
}

// A sink that takes a few bytes and then no more, as a full device does.
bool take_four_bytes(void *context, const char *data, size_t length) {
  auto *taken = static_cast<std::string *>(context);
  // A piece that does not fit is refused whole: after "abc", the five bytes of "defgh" would make
  // 8, so none of them are stored.
  if (taken->size() + length > 4) return false;
  taken->append(data, length);
  return true;
}

TEST(ConsoleSink, ASinkThatRefusesMakesTheWriteFailAsOnAFullDevice) {
  std::string taken;
  term_reset_for_tests();
  term_set_sink(take_four_bytes, &taken, false);
  console_open(1);
  testing::internal::CaptureStderr();
  int first = SafeWriteFile("abc");
  int second = SafeWriteFile("defgh");
  // Read straight after the failed write, before the clean-up below resets the console.
  int error = term_last_error();
  std::string report = testing::internal::GetCapturedStderr();
  term_set_sink(nullptr, nullptr, false);
  term_reset_for_tests();
  console_open(1);
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 0);
  EXPECT_EQ(error, ENOSPC);
  EXPECT_EQ(taken, "abc");
  EXPECT_NE(report.find("No space left on device"), std::string::npos) << report;
}

// ---------------------------------------------------------------- shadow screen

TEST_F(ConsoleOutput, ScreenKeepsTextAttributesAndCursor) {
  // Column 3, row 2 counted from 1 is cell (2, 1) counted from 0. Two characters then move the
  // cursor to column 5.
  console_gotoxy(3, 2);
  console_set_attr(0x1E);
  console_printf("Hi");
  EXPECT_EQ(console_cursor_x(), 5);
  EXPECT_EQ(console_cursor_y(), 2);
  EXPECT_EQ(row_text(1).substr(0, 5), "  Hi ");
  EXPECT_EQ(term_cell_attr(2, 1), 0x1E);
  EXPECT_EQ(term_cell_attr(4, 1), 7);
  console_text_info info{};
  ASSERT_EQ(console_get_text_info(&info), 1);
  // The window edges are the last column and row counted from 0, while width and height are counts
  // and the cursor starts from 1.
  EXPECT_EQ(info.window_right, 79);
  EXPECT_EQ(info.window_bottom, 23);
  EXPECT_EQ(info.attribute, 0x1E);
  EXPECT_EQ(info.normal_attribute, 0);
  EXPECT_EQ(info.mode, 255);
  EXPECT_EQ(info.height, 24);
  EXPECT_EQ(info.width, 80);
  EXPECT_EQ(info.cursor_x, 5);
  EXPECT_EQ(info.cursor_y, 2);
  EXPECT_EQ(console_get_text_info(nullptr), 0);
}

TEST_F(ConsoleOutput, LineEndAfterAFullRowDoesNotLeaveABlankRow) {
  // Eighty characters fill the row exactly and the cursor waits at its end instead of wrapping, so
  // the CR LF moves down one row, not two.
  console_printf("%s\r\nnext", std::string(80, 'a').c_str());
  EXPECT_EQ(console_cursor_y(), 2);
  EXPECT_EQ(row_text(1).substr(0, 4), "next");
  console_gotoxy(1, 24);
  // The line feed on the last row scrolls by one, and without a carriage return the next text
  // still starts in column 1.
  console_printf("bottom\nscrolled");
  EXPECT_EQ(row_text(22).substr(0, 6), "bottom");
  EXPECT_EQ(row_text(23).substr(0, 8), "scrolled");
  EXPECT_EQ(row_text(0).substr(0, 4), "next");  // the first row went off the top
}

TEST_F(ConsoleOutput, EscapesAndUtf8WrittenByScriptsTakeTheirCells) {
  // The colour and title sequences take no cell and the two bytes C3 A9 take one. C9 has no
  // continuation byte after it and takes a cell of its own, so with r and x four cells are used
  // and the cursor is in column 5.
  console_printf("\x1b[31mr\x1b]0;t\x07\xC3\xA9\xC9x");
  EXPECT_EQ(console_cursor_x(), 5);
  EXPECT_EQ(row_text(0).substr(0, 6), "r\xC3\xA9\xC9x ");
}

TEST_F(ConsoleOutput, GotoOutsideTheScreenDoesNothingAndLowValuesCountAsOne) {
  console_gotoxy(10, 10);
  // Column 81 does not exist on a screen of 80, so the call is dropped instead of being cut to 80.
  console_gotoxy(81, 3);
  EXPECT_EQ(console_cursor_x(), 10);
  console_gotoxy(-5, 0);
  EXPECT_EQ(console_cursor_x(), 1);
  EXPECT_EQ(console_cursor_y(), 1);
}

TEST_F(ConsoleOutput, ClearFillsInTheGivenColourAndLeavesAttributeSeven) {
  console_clear(' ', 31);
  int32_t count = 0;
  // The array is on the heap and belongs to the caller.
  uint16_t *attrs = console_read_attrs(&count);
  ASSERT_NE(attrs, nullptr);
  ASSERT_EQ(count, 80 * 24);
  // A fatal check ends the loop at the first wrong cell instead of reporting up to 1920 of them.
  for (int32_t i = 0; i < count; i++) ASSERT_EQ(attrs[i], 31) << i;
  free(attrs);
  EXPECT_EQ(console_get_attr(), 7);
  console_set_attr(0x4E);
  // -1 means no attribute given: the fill takes the current 0x4E.
  console_clear('*', -1);
  EXPECT_EQ(console_get_attr(), 0x4E);  // no attribute given: none restored
  EXPECT_EQ(row_text(23), std::string(80, '*'));
  EXPECT_EQ(term_cell_attr(79, 23), 0x4E);
}

TEST_F(ConsoleOutput, ForegroundAndBackgroundKeepTheOtherHalf) {
  console_set_attr(0x1E);
  // The low four bits are the foreground and the next four the background: 0x1E becomes 0x14. The
  // background is passed already shifted, and 0x170 is cut to 0x70.
  console_set_fg(4);
  EXPECT_EQ(console_get_attr(), 0x14);
  console_set_bg(0x20);
  EXPECT_EQ(console_get_attr(), 0x24);
  console_set_bg(0x170);  // only the low byte of the background counts
  EXPECT_EQ(console_get_attr(), 0x74);
  console_reset_attr();
  EXPECT_EQ(console_get_attr(), 7);
}

TEST_F(ConsoleOutput, ReadTextWrapsEveryEightyCharactersAndTrimsTheEnd) {
  console_gotoxy(3, 2);
  console_printf("Hi  ");
  // With 1 the text gets a line end after each 80 characters and loses its trailing blanks; with 0
  // it is the bare run of cells, 80 * 24 = 1920 characters.
  char *text = console_read_text(1);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(std::string(text), std::string(80, ' ') + "\r\n  Hi");
  free(text);
  text = console_read_text(0);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(strlen(text), 80u * 24u);
  free(text);
  // The screen has 5000 cells, so "lost" in row 50 lies beyond the first 4000. The z in column 100
  // is at offset 99 = 80 + 19, which puts it after 19 blanks on the second line.
  term_resize(100, 50);  // rows of 100 are still cut every 80, and 4000 at most
  console_clear(' ', -1);
  console_gotoxy(1, 50);
  console_printf("lost");
  console_gotoxy(100, 1);
  console_printf("z");
  text = console_read_text(1);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(std::string(text), std::string(80, ' ') + "\r\n" + std::string(19, ' ') + "z");
  free(text);
  text = console_read_text(0);
  EXPECT_EQ(strlen(text), 4000u);
  free(text);
}

TEST_F(ConsoleOutput, ReadTextOfAScreenHoldingUtf8GivesItsBytes) {
  // Three bytes fill one cell, and reading back gives the bytes, so a result can be longer than
  // its count of cells.
  console_printf("\xE2\x94\x80x");
  char *text = console_read_text(1);
  ASSERT_NE(text, nullptr);
  EXPECT_STREQ(text, "\xE2\x94\x80x");
  free(text);
}

TEST_F(ConsoleOutput, AttributesWrittenBackAreReadAgain) {
  // Writing starts at the top left and runs on into the next row: 85 values cover row 0 and the
  // first five cells of row 1.
  std::vector<uint16_t> attrs(85, 0x2A);
  EXPECT_EQ(console_write_attrs(attrs.data(), 85), 85);
  EXPECT_EQ(term_cell_attr(79, 0), 0x2A);
  EXPECT_EQ(term_cell_attr(4, 1), 0x2A);
  EXPECT_EQ(term_cell_attr(5, 1), 7);
  EXPECT_EQ(console_write_attrs(nullptr, 3), 0);
  EXPECT_EQ(console_write_attrs(attrs.data(), 0), 0);
  // Ten values more than the screen holds: the surplus is dropped and the answer counts the cells
  // written.
  std::vector<uint16_t> many(80 * 24 + 10, 1);
  EXPECT_EQ(console_write_attrs(many.data(), static_cast<int32_t>(many.size())), 80 * 24);
}

// Lines scrolled off by the screenful stay in order, and row and column
// addressing (text, attributes written back, a resize) follows the scrolled rows.
TEST_F(ConsoleOutput, ManyScrolledScreensKeepRowsInOrder) {
  for (int k = 1; k <= 61; ++k) console_printf("line %d\n", k);
  EXPECT_EQ(console_cursor_y(), 24);
  for (int row = 0; row < 23; ++row) EXPECT_EQ(row_text(row).substr(0, 8), "line " + std::to_string(39 + row) + " ") << row;
  EXPECT_EQ(row_text(23), std::string(80, ' '));
  std::vector<uint16_t> attrs(85, 0x2A);
  // The values must land on the rows now visible at the top, not on the rows that stood there
  // before the scrolling.
  EXPECT_EQ(console_write_attrs(attrs.data(), 85), 85);
  EXPECT_EQ(term_cell_attr(4, 1), 0x2A);
  EXPECT_EQ(term_cell_attr(5, 1), 7);
  term_resize(40, 10);
  EXPECT_EQ(row_text(0), "line 39" + std::string(33, ' '));
  EXPECT_EQ(row_text(9).substr(0, 7), "line 48");
  console_printf("\nafter");
  EXPECT_EQ(row_text(9).substr(0, 5), "after");
}

// Five rows "A....", "B....", ...; returns each row's first character afterwards.
std::string first_letters(int rows) {
  std::string letters;
  char bytes[4];
  for (int r = 0; r < rows; r++) {
    // A cell may hold several bytes; the first is enough for the letters and blanks compared here.
    term_cell_text(0, r, bytes);
    letters += bytes[0];
  }
  return letters;
}

TEST_F(ConsoleOutput, ScrollRegionMovesRowsDownAndUpWithGreyFill) {
  for (int r = 0; r < 6; r++) {
    console_gotoxy(1, r + 1);
    console_printf("%c%c", 'A' + r, 'a' + r);
  }
  // A to D move down one row, E is pushed out of the region and F below it stays. The freed row is
  // blank in attribute 8, and the moved cells keep their own.
  console_scroll_region(1, 1, 80, 5, 1);
  EXPECT_EQ(first_letters(6), " ABCDF");
  EXPECT_EQ(term_cell_attr(0, 0), 8);
  EXPECT_EQ(term_cell_attr(0, 1), 7);
  console_scroll_region(1, 1, 80, 5, -1);
  EXPECT_EQ(first_letters(6), "ABCD F");
  EXPECT_EQ(term_cell_attr(0, 4), 8);
  console_scroll_region(1, 1, 80, 5, -2);  // source rows 3..4 land on rows 1..2
  EXPECT_EQ(first_letters(6), "CD   F");
  EXPECT_EQ(term_cell_attr(0, 2), 8);
  // Rows 1 to 4 are the source, as 10 - 6 = 4. The destination would be row 7 but is held at row
  // 4, so C lands in row 4 and D in row 5.
  console_scroll_region(1, 1, 80, 10, 6);  // the destination row is held at the source's bottom
  EXPECT_EQ(first_letters(8), "   CD   ");
}

TEST_F(ConsoleOutput, ScrollRegionTouchesOnlyItsColumns) {
  console_printf("0123456789\r\nabcdefghij\r\nABCDEFGHIJ");
  // The third value is a width, not a right edge: 4 from column 3 covers columns 3 to 6, which are
  // the four blanks in the first row.
  console_scroll_region(3, 1, 4, 3, 1);
  EXPECT_EQ(row_text(0).substr(0, 10), "01    6789");
  EXPECT_EQ(row_text(1).substr(0, 10), "ab2345ghij");
  EXPECT_EQ(row_text(2).substr(0, 10), "ABcdefGHIJ");
  EXPECT_EQ(term_cell_attr(2, 0), 8);
  EXPECT_EQ(term_cell_attr(1, 0), 7);
  console_scroll_region(1, 1, -3, 3, 1);  // nothing to move
  // Extreme values must neither overflow in the edge arithmetic nor move a cell.
  console_scroll_region(INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX, INT32_MIN);
  console_scroll_region(INT32_MAX, INT32_MAX, 5, 5, INT32_MAX);
  EXPECT_EQ(row_text(1).substr(0, 10), "ab2345ghij");
}

// The remembered cursor size and the saved window style live for the process: these
// run in a fresh process.
TEST_F(ConsoleOutput, CursorHideRemembersTheSizeAndShowGivesItBack) {
  // This style runs the test program anew for the child, so its static state is fresh; a plain
  // fork would inherit what earlier tests left.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The child reports through its exit code, 0 when all conditions hold. The second hide comes
  // with size 0 already set, and show must still bring back the 20 remembered by the first.
  EXPECT_EXIT(
      {
        console_cursor_show();
        bool fresh = term_cursor_visible() && term_cursor_size() == 20;
        console_cursor_hide();
        bool hidden = !term_cursor_visible();
        term_set_cursor(false, 0);
        console_cursor_hide();  // already hidden: nothing new remembered
        console_cursor_show();
        exit(fresh && hidden && term_cursor_size() == 20 && term_cursor_visible() ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST_F(ConsoleOutput, FrameRestoreBeforeRemovalAnswersZero) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Restoring answers 0 until a removal has saved a style, and 1 afterwards. The variable set in
  // the child gives the window number and does not reach the parent.
  EXPECT_EXIT(
      {
        setenv("WINDOWID", "4242", 1);
        int before = console_frame(1);
        int removed = console_frame(0);
        int after = console_frame(1);
        exit(before == 0 && removed == 1 && after == 1 && console_window() == 4242 ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST_F(ConsoleOutput, WindowCallsWithoutAWindowAnswerZero) {
  // The window number comes from this variable, so without it there is no window to act on.
  unsetenv("WINDOWID");
  EXPECT_EQ(console_window(), 0);
  EXPECT_EQ(console_maximize(), 0);
  EXPECT_EQ(console_show(), 0);
  EXPECT_EQ(console_set_buffer_size(100, 100), 0);
  console_hide();
  EXPECT_EQ(console_is_visible(), 0);
  // Visibility is a remembered flag and works without a window. Setting it also undoes the hide
  // for later tests in this process.
  term_set_window_visible(true);
  EXPECT_EQ(console_is_visible(), 1);
}

TEST_F(ConsoleOutput, TitleIsKeptForReadingBack) {
  char title[8];
  EXPECT_EQ(console_set_title("Command Shell"), 1);
  // The answer is the length of the whole title, 13, while the 8-byte buffer takes seven
  // characters and the terminator.
  EXPECT_EQ(console_get_title(title, sizeof title), 13);
  EXPECT_STREQ(title, "Command");
  console_reset_title();
  EXPECT_EQ(console_get_title(title, sizeof title), 4);
  EXPECT_STREQ(title, "Vexa");
}

// ---------------------------------------------------------------- terminal sequences

struct SgrCase {
  int32_t attr;
  const char *sequence;
};

class SgrMapping : public TerminalOutput, public ::testing::WithParamInterface<SgrCase> {};

TEST_P(SgrMapping, SwapsRedAndBlueAgainstAnsi) {
  // The attribute has blue in bit 0 and red in bit 2, ANSI the other way round, so 1 becomes 34
  // and 4 becomes 31.
  console_set_attr(GetParam().attr);
  EXPECT_EQ(log.all(), GetParam().sequence);
}

// In 0x9E the foreground 14 is bright red plus green, ANSI 93, and the background 9 is bright
// blue, 104. Attribute 7 is sent as a plain reset. Bits above the low byte are dropped, so 0x107
// equals 7.
INSTANTIATE_TEST_SUITE_P(Console, SgrMapping,
                         ::testing::Values(SgrCase{7, "\x1b[0m"}, SgrCase{1, "\x1b[0;34;40m"},
                                           SgrCase{4, "\x1b[0;31;40m"}, SgrCase{2, "\x1b[0;32;40m"},
                                           SgrCase{6, "\x1b[0;33;40m"}, SgrCase{0x0C, "\x1b[0;91;40m"},
                                           SgrCase{0x0B, "\x1b[0;96;40m"}, SgrCase{0x9E, "\x1b[0;93;104m"},
                                           SgrCase{0x1F, "\x1b[0;97;44m"}, SgrCase{0x40, "\x1b[0;30;41m"},
                                           SgrCase{0x107, "\x1b[0m"}, SgrCase{0x417, "\x1b[0;37;44m"}));

TEST_F(TerminalOutput, CursorAndClearSequences) {
  console_gotoxy(5, 3);
  // The call takes the column first, the sequence the row first.
  EXPECT_EQ(log.all(), "\x1b[3;5H");
  log.writes.clear();
  console_gotoxy(0, -4);
  EXPECT_EQ(log.all(), "\x1b[1;1H");
  log.writes.clear();
  console_cursor_hide();
  console_cursor_show();
  EXPECT_EQ(log.all(), "\x1b[?25l\x1b[?25h");
  log.writes.clear();
  console_clear(' ', 0x17);
  // The colour goes out before the erase because terminals commonly erase in the current
  // background. The reset at the end matches the return to attribute 7.
  EXPECT_EQ(log.all(), "\x1b[0;37;44m\x1b[0;37;44m\x1b[2J\x1b[H\x1b[0m");
}

TEST_F(TerminalOutput, NonBlankClearPrintsRowsOfTheFill) {
  // Four columns by two rows need eight fill characters, few enough to spell out. They are sent
  // without line ends, and the cursor goes home before and after.
  term_resize(4, 2);
  log.writes.clear();
  console_clear('#', -1);
  EXPECT_EQ(log.all(), "\x1b[0m\x1b[H########\x1b[H");
  log.writes.clear();
  console_clear('\xDB', -1);  // an OEM block as fill shows as its glyph
  std::string blocks;
  for (int i = 0; i < 8; i++) blocks += "\xE2\x96\x88";
  EXPECT_EQ(log.all(), "\x1b[0m\x1b[H" + blocks + "\x1b[H");
}

TEST_F(TerminalOutput, TitleSequenceCarriesNoControlCharacters) {
  console_set_title("a\x1b]b\x07\r\nc");
  // Escape, BEL, CR and LF are taken out, since BEL or an escape inside the text would end the
  // title early and the rest would reach the screen. The bracket is harmless by itself and stays.
  EXPECT_EQ(log.all(), "\x1b]0;a]bc\x07");
}

TEST_F(TerminalOutput, TextBytesPassUnchanged) {
  // Text is not translated from code page 437, unlike the fill of a clear: scripts may write
  // either code page bytes or UTF-8.
  SafeWriteFile("\xC9\xCD\xBB \xE2\x95\x94");
  EXPECT_EQ(log.all(), "\xC9\xCD\xBB \xE2\x95\x94");
}

TEST(ConsoleText, Cp437GlyphsMapToUnicode) {
  const struct {
    uint8_t byte;
    const char *utf8;
  } glyphs[] = {{201, "\xE2\x95\x94"}, {205, "\xE2\x95\x90"}, {219, "\xE2\x96\x88"},
                {179, "\xE2\x94\x82"}, {130, "\xC3\xA9"},      {255, "\xC2\xA0"},
                {'A', "A"}};
  for (const auto &g : glyphs) {
    char out[4];
    // The encoder writes no terminator, so the string is built from the length it returns.
    EXPECT_EQ(std::string(out, utf8_encode(cp437_to_unicode(g.byte), out)), g.utf8) << int(g.byte);
  }
}

TEST(ConsoleText, Cp437ControlBytesDrawAsTheirPictures) {
  EXPECT_EQ(cp437_glyph(17), 0x25C4u);  // the pager's end arrow
  EXPECT_EQ(cp437_glyph(1), 0x263Au);
  EXPECT_EQ(cp437_glyph(127), 0x2302u);
  EXPECT_EQ(cp437_glyph('A'), static_cast<uint32_t>('A'));
  // Outside the control codes both lookups agree; they differ where a control byte has a picture.
  EXPECT_EQ(cp437_glyph(217), cp437_to_unicode(217));
}

TEST(ConsoleText, Utf8SequenceLengthsRefuseMalformedBytes) {
  // A positive answer is the length, -1 means a good start that needs more bytes, and 0 a
  // malformed one. The refused ones include overlong forms (C0 80, E0 80 80), a surrogate (ED A0
  // 80), a value above U+10FFFF (F5) and a lone continuation byte (80).
  const struct {
    const char *bytes;
    int length;
  } cases[] = {{"a", 1},        {"\xC3\xA9", 2}, {"\xE2\x94\x80", 3}, {"\xF0\x9F\x98\x80", 4},
               {"\xC3", -1},     {"\xE2\x94", -1}, {"\xC9\xCD", 0},      {"\xC0\x80", 0},
               {"\xE0\x80\x80", 0}, {"\xED\xA0\x80", 0}, {"\xF5\x80\x80\x80", 0}, {"\x80", 0}};
  for (const auto &c : cases) {
    auto bytes = reinterpret_cast<const unsigned char *>(c.bytes);
    EXPECT_EQ(utf8_sequence_length(bytes, strlen(c.bytes)), c.length) << c.bytes;
  }
  EXPECT_EQ(utf8_decode(reinterpret_cast<const unsigned char *>("\xE2\x94\x80"), 3), 0x2500u);
}

TEST_F(TerminalOutput, ClearToEndOfLineLeavesTheLastColumn) {
  console_gotoxy(75, 1);
  log.writes.clear();
  // Five blanks cover columns 75 to 79 and leave the cursor in column 80. The last column is left
  // alone, as filling it could make the terminal wrap. A fill of 0 is sent as blanks.
  console_clear_to_eol(0);
  EXPECT_EQ(log.all(), "     ");
  EXPECT_EQ(console_cursor_x(), 80);
}

TEST_F(TerminalOutput, ScrollRepaintsTheRegionFromTheScreen) {
  console_printf("ab\r\ncd\r\nef");
  log.writes.clear();
  // The two columns of each row are sent again from the shadow screen. The freed row comes out in
  // 0;90;40, which is attribute 8, and the moved rows in their own attribute 7.
  console_scroll_region(1, 1, 2, 3, 1);
  EXPECT_EQ(log.all(),  // rows 1-3, then the cursor back after "ef"
            "\x1b[1;1H\x1b[0;90;40m  \x1b[2;1H\x1b[0mab\x1b[3;1H\x1b[0mcd\x1b[3;3H\x1b[0m");
}

TEST_F(TerminalOutput, WindowSequences) {
  setenv("WINDOWID", "77", 1);
  EXPECT_EQ(console_show(), 1);
  EXPECT_EQ(log.all(), "");  // never hidden: an error report raises nothing
  // After a hide, show does send its sequence. The resize below takes columns and rows, while its
  // sequence has the rows first.
  console_hide();
  EXPECT_EQ(console_show(), 1);
  EXPECT_EQ(console_maximize(), 1);
  EXPECT_EQ(console_fullscreen(), 1);
  console_resize_stdout(100, 30);
  EXPECT_EQ(log.all(), "\x1b[2t\x1b[1t\x1b[9;1t\x1b[10;1t\x1b[8;30;100t");
  unsetenv("WINDOWID");
}

using pty_test::PtySession;
using pty_test::TerminalEnvironment;

using ConsolePty = TerminalEnvironment;

TEST_F(ConsolePty, OpeningTakesSizeAndCursorFromTheTerminal) {
  PtySession pty(40, 12);
  ASSERT_TRUE(pty.ok());
  int32_t width = 0, height = 0, x = 0, y = 0;
  bool escapes = false;
  // Inside run the output goes to the pseudo-terminal, so results are kept in locals and checked
  // afterwards.
  pty.run([&] {
    console_open(1);
    escapes = term_escapes_enabled();
    width = console_width();
    height = console_height();
    x = console_cursor_x();
    y = console_cursor_y();
    console_set_attr(0x1E);
    console_printf("hi");
    console_reset_attr();
  });
  EXPECT_TRUE(escapes);
  EXPECT_EQ(width, 40);
  EXPECT_EQ(height, 12);
  // Column 7 and row 5 come from the terminal's answer to the cursor query, the first thing it
  // receives.
  EXPECT_EQ(x, 7);
  EXPECT_EQ(y, 5);
  EXPECT_EQ(pty.received(), "\x1b[6n\x1b[0;93;44mhi\x1b[0m");
}

TEST_F(ConsolePty, NoColorAndDumbTerminalGetPlainOutput) {
  for (int round = 0; round < 2; round++) {
    if (round == 0) setenv("NO_COLOR", "1", 1);
    // The second round removes NO_COLOR again, so that the dumb terminal type by itself has to
    // turn the sequences off.
    if (round == 1) unsetenv("NO_COLOR"), setenv("TERM", "dumb", 1);
    PtySession pty(80, 24);
    ASSERT_TRUE(pty.ok());
    pty.run([&] {
      console_open(1);
      console_set_attr(0x1E);
      console_gotoxy(3, 3);
      console_set_title("t");
      console_printf("plain\r\n");
    });
    // Not even the cursor query is sent to a terminal that gets plain output.
    EXPECT_EQ(pty.received(), "plain\r\n") << "round " << round;
  }
}

TEST_F(ConsolePty, UnansweredCursorQueryOnlyCostsTheWait) {
  PtySession pty(80, 24);
  ASSERT_TRUE(pty.ok());
  pty.cursor_reply.clear();
  int key = 0;
  int32_t x = 0;
  pty.run([&] {
    // Enters key mode before anything is typed, so that the terminal does not echo the key.
    console_key_waiting();
    pty.type("k");
    console_open(1);
    // Without an answer the cursor counts as standing in column 1.
    x = console_cursor_x();
    key = console_read_key();  // the key typed before the query is kept
  });
  EXPECT_EQ(x, 1);
  EXPECT_EQ(key, 'k');
}

struct LateAnswerCase {
  const char *at_once;  // what the terminal answers as soon as it is asked
  const char *later;    // typed 180 ms after the query, when the wait has ended
  std::vector<int> codes;
};

// An answer that comes after the wait is still owed and must be picked out of the key input. The
// last case is the reverse: an arrow key starts with the same two bytes and must not be swallowed
// as that answer.
TEST_F(ConsolePty, LateOrPartialCursorAnswerNeverReachesTheKeys) {
  const LateAnswerCase cases[] = {
      {"", "\x1b[5;7Rk", {'k'}},                    // whole but late
      {"\x1b[5", ";7Rk", {'k'}},                    // begun in time, ended late
      {"\x1b[", "5;7R\x1b[A", {224, 72}},           // a key sequence right after it
      {"", "\x1b[5;7R\x1b", {27}},                  // Escape alone after it
      {"", "\x1b[Aq", {224, 72, 'q'}},              // a key, with the answer still owed
  };
  for (const LateAnswerCase &c : cases) {
    // Each case needs its own terminal, as an answer still owed would carry over into the next.
    PtySession pty(80, 24);
    ASSERT_TRUE(pty.ok());
    pty.cursor_reply = c.at_once;
    std::vector<int> codes;
    int32_t x = 0;
    bool left_over = true;
    pty.run([&] {
      // Started before the open, because the open itself blocks while it waits for the answer.
      std::thread typist = pty.type_later(c.later, 180);
      console_open(1);
      x = console_cursor_x();
      for (size_t i = 0; i < c.codes.size(); i++) codes.push_back(console_read_key());
      typist.join();
      // Gives stray bytes time to arrive before the check that nothing is left.
      std::this_thread::sleep_for(std::chrono::milliseconds(80));
      left_over = console_key_waiting();
    });
    EXPECT_EQ(x, 1) << "an answer after the wait moves nothing: " << c.later;
    EXPECT_EQ(codes, c.codes) << c.later;
    EXPECT_FALSE(left_over) << c.later;
    EXPECT_EQ(pty.received(), "\x1b[6n") << "nothing typed is echoed: " << c.later;
  }
}

struct KeyCase {
  const char *bytes;
  std::vector<int> codes;
};

TEST_F(ConsolePty, KeysDecodeIntoTheTwoCodeProtocol) {
  // Special keys are read as two codes, first 224 or 0 and then the key, one per call. Modifiers
  // are dropped, so Ctrl+Up equals Up. An unknown sequence vanishes whole and the q after it is
  // the next key. Escape followed by x is two keys.
  const KeyCase cases[] = {
      {"\x1b[A", {224, 72}},   {"\x1b[B", {224, 80}},   {"\x1b[D", {224, 75}},   {"\x1b[C", {224, 77}},
      {"\x1b[H", {224, 71}},   {"\x1bOF", {224, 79}},   {"\x1b[1~", {224, 71}},  {"\x1b[4~", {224, 79}},
      {"\x1b[5~", {224, 73}},  {"\x1b[6~", {224, 81}},  {"\x1b[2~", {224, 82}},  {"\x1b[3~", {224, 83}},
      {"\x1bOP", {0, 59}},     {"\x1bOS", {0, 62}},     {"\x1b[15~", {0, 63}},   {"\x1b[17~", {0, 64}},
      {"\x1b[21~", {0, 68}},   {"\x1b[23~", {224, 133}}, {"\x1b[24~", {224, 134}}, {"\x1b[[A", {0, 59}},
      {"\x1b[1;5A", {224, 72}}, {"\x1b[Z", {0, 15}},    {"\x7f", {8}},           {"\r", {13}},
      {"\x03", {3}},           {"\x1a", {26}},          {"\x1b", {27}},          {"\x1bx", {27, 'x'}},
      {"\xC3\xA9", {0xC3, 0xA9}}, {"\x1b[99~q", {'q'}},
  };
  PtySession pty(80, 24);
  ASSERT_TRUE(pty.ok());
  std::vector<std::vector<int>> decoded;
  bool left_over = true;
  pty.run([&] {
    console_key_waiting();  // terminal in key mode before anything is typed
    for (const KeyCase &c : cases) {
      pty.type(c.bytes);
      std::vector<int> codes;
      // The first call of a special key must hold back the second code for the next call.
      for (size_t i = 0; i < c.codes.size(); i++) codes.push_back(console_read_key());
      decoded.push_back(codes);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    left_over = console_key_waiting();
  });
  for (size_t i = 0; i < std::size(cases); i++) EXPECT_EQ(decoded[i], cases[i].codes) << "case " << i;
  EXPECT_FALSE(left_over);
  EXPECT_EQ(pty.received(), "");  // nothing typed was echoed
}

TEST_F(ConsolePty, KeyModeIsLeftForLineInputAndAtTheEnd) {
  PtySession pty(80, 24);
  ASSERT_TRUE(pty.ok());
  tcflag_t during = 0, after_line_input = 0;
  pty.run([&] {
    console_key_waiting();
    termios t{};
    tcgetattr(STDIN_FILENO, &t);
    during = t.c_lflag;
    console_line_input();
    tcgetattr(STDIN_FILENO, &t);
    after_line_input = t.c_lflag;
  });
  // Key mode switches off line buffering, echo and the signal keys; that is why Ctrl+C can arrive
  // as code 3.
  EXPECT_EQ(during & (ICANON | ECHO | ISIG), 0u);
  EXPECT_EQ(after_line_input & (ICANON | ECHO | ISIG), tcflag_t(ICANON | ECHO | ISIG));
}

// Child process on the terminal: enters key mode, then ends as told.
void child_on_terminal(int slave, bool by_signal) {
  dup2(slave, STDIN_FILENO);
  // Keeps the child's output, such as text flushed at exit, away from the parent's stdout.
  int null_out = open("/dev/null", O_WRONLY);
  dup2(null_out, STDOUT_FILENO);
  // The fork copied the parent's console state, which does not belong to this terminal.
  term_reset_for_tests();
  console_key_waiting();
  if (by_signal) raise(SIGTERM);
  // exit and not _exit, because the settings are given back by work done at exit.
  exit(0);
}

TEST_F(ConsolePty, TerminalSettingsComeBackAtExitAndOnSignals) {
  for (bool by_signal : {false, true}) {
    PtySession pty(80, 24);
    ASSERT_TRUE(pty.ok());
    pty.stop_reading();  // the child's exit frees memory: no thread may hold the allocator's lock
    // Buffered text would be copied by the fork and could be printed twice.
    fflush(stdout);
    pid_t child = fork();
    if (child == 0) child_on_terminal(pty.slave, by_signal);
    int status = 0;
    waitpid(child, &status, 0);
    // The signal must still end the child after the settings are restored, so that the parent sees
    // SIGTERM and not a normal exit.
    if (by_signal)
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
    else
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    termios t{};
    // The settings belong to the terminal, not to the process, so the parent can read them through
    // its own descriptor once the child has ended.
    tcgetattr(pty.slave, &t);
    EXPECT_EQ(t.c_lflag & (ICANON | ECHO), tcflag_t(ICANON | ECHO)) << (by_signal ? "signal" : "exit");
  }
}

TEST_F(ConsolePty, EndOfInputEndsEveryWaitAsEscape) {
  PtySession pty(80, 24);
  ASSERT_TRUE(pty.ok());
  int first = 0, second = 0, waited = 0, edited = 0;
  bool waiting = false;
  char buffer[8] = "keep";
  pty.run([&] {
    console_key_waiting();
    int null_out = open("/dev/null", O_WRONLY);  // output must not go to the hung-up terminal
    dup2(null_out, STDOUT_FILENO);
    close(null_out);
    pty.hang_up();
    first = console_read_key();
    second = console_read_key();
    // At the end of input a key counts as waiting, so that a loop polling for one goes on to read
    // the Escape instead of waiting forever.
    waiting = console_key_waiting();
    waited = pause_prompt("");
    // Ending as Escape leaves the caller's text untouched. Seven characters and the terminator fit
    // the eight bytes.
    edited = console_read_line(buffer, 7, 0, 0);
  });
  EXPECT_EQ(first, 27);
  EXPECT_EQ(second, 27);
  EXPECT_TRUE(waiting);
  EXPECT_EQ(waited, 27);
  EXPECT_EQ(edited, 27);
  EXPECT_STREQ(buffer, "keep");
}

TEST(ConsoleKeys, StandardInputAtEndOfFileReadsAsEscape) {
  int pipe_ends[2];
  ASSERT_EQ(pipe(pipe_ends), 0);
  ASSERT_EQ(write(pipe_ends[1], "a\n", 2), 2);
  // With the last write end closed, the reader meets the end of the file after two bytes;
  // otherwise it would block.
  close(pipe_ends[1]);
  int saved_in = dup(STDIN_FILENO);
  dup2(pipe_ends[0], STDIN_FILENO);
  close(pipe_ends[0]);
  term_reset_for_tests();
  console_open(0);  // an open console ends the prompt with CR LF
  std::string captured;
  term_capture_begin(&captured);
  int a = console_read_key();
  int enter = console_read_key();
  int end = console_read_key();
  int waited = wait_for_key("Press a key...", 1);
  term_capture_end();
  dup2(saved_in, STDIN_FILENO);
  close(saved_in);
  term_reset_for_tests();
  EXPECT_EQ(a, 'a');
  // The line feed in the pipe is read as Enter, code 13.
  EXPECT_EQ(enter, 13);
  EXPECT_EQ(end, 27);
  EXPECT_EQ(waited, 27);
  EXPECT_EQ(captured, "Press a key...\r\n");
}

TEST_F(ConsolePty, WaitForKeyDropsEarlierKeysAndPrintsThePrompt) {
  PtySession pty(80, 24);
  ASSERT_TRUE(pty.ok());
  int key = 0;
  pty.run([&] {
    console_open(1);
    console_key_waiting();
    pty.type("early");
    // Lets the early keys reach the terminal's queue, so that the prompt has something to drop. If
    // it kept them, the key would be e instead of x.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    std::thread later([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(120));
      pty.type("x");
    });
    key = pause_prompt("Press a key...");
    later.join();
  });
  EXPECT_EQ(key, 'x');
  EXPECT_EQ(pty.received(), "\x1b[6nPress a key...\r\n");
}

// ---------------------------------------------------------------- line editor

struct EditCase {
  const char *name;
  const char *prefill;
  // Counted in bytes without the terminator, so a three-byte character does not fit into 2.
  int32_t capacity;
  int masked;
  const char *keys;
  // The code of the key that ended the input, or 10 for a line left empty and not cancelled.
  int result;
  const char *buffer_after;
  const char *shown;  // what the terminal receives
};

class LineEditor : public TerminalEnvironment, public ::testing::WithParamInterface<EditCase> {};

TEST_P(LineEditor, EditsAndEndsAsTheKeysSay) {
  const EditCase &c = GetParam();
  PtySession pty(80, 24);
  ASSERT_TRUE(pty.ok());
  char buffer[300];
  // Fills the buffer with a visible byte, so that a terminator missing after the edited text makes
  // the comparison fail.
  memset(buffer, '@', sizeof buffer);
  strcpy(buffer, c.prefill);
  int result = -1;
  pty.run([&] {
    console_open(1);
    console_key_waiting();
    // The keys are queued before the editor starts, so it must not drop earlier input as
    // pause_prompt does.
    pty.type(c.keys);
    result = console_read_line(buffer, c.capacity, c.masked, '*');
  });
  EXPECT_EQ(result, c.result);
  EXPECT_STREQ(buffer, c.buffer_after);
  EXPECT_EQ(pty.received(), std::string("\x1b[6n") + c.shown);
}

// Trailing blanks of the text given are shown and then backed over: "ab  " is followed by two
// backspaces, so c gives "abc". A refused key rings the bell. One backspace removes both bytes of
// C3 A9 but rubs out one cell, and a masked character of two bytes shows one mask.
INSTANTIATE_TEST_SUITE_P(
    Console, LineEditor,
    ::testing::Values(
        EditCase{"TypedTextEndsWithEnter", "", 10, 0, "abc\r", 13, "abc", "abc"},
        EditCase{"EnterOnEmptyLineClears", "  ", 10, 0, "\r", 10, "", "  \b\b"},
        EditCase{"EmptyLineGivesTenWhateverTheKey", "", 10, 0, "\t", 10, "", ""},
        EditCase{"EscapeLeavesBufferAlone", "old", 10, 0, "xy\x1b", 27, "old", "oldxy"},
        EditCase{"EscapeOnEmptyLineLeavesBufferAlone", "", 10, 0, "\x1b", 27, "", ""},
        EditCase{"CtrlCLeavesBufferAlone", "old", 10, 0, "\b\b\x03", 3, "old", "old\b \b\b \b"},
        EditCase{"F10EndsAsEscape", "old", 10, 0, "z\x1b[21~", 27, "old", "oldz"},
        EditCase{"F1EndsWithZero", "", 10, 0, "ab\x1bOP", 0, "ab", "ab"},
        EditCase{"TabAndCtrlZEnd", "", 10, 0, "a\x1a", 26, "a", "a"},
        EditCase{"PrefillTrailingBlanksAreBackedOver", "ab  ", 10, 0, "c\r", 13, "abc", "ab  \b\bc"},
        EditCase{"TypingPastCapacityRingsTheBell", "", 3, 0, "abcd\r", 13, "abc", "abc\a"},
        EditCase{"BackspaceOnEmptyRingsTheBell", "", 5, 0, "\x7f" "a\r", 13, "a", "\aa"},
        EditCase{"BackspaceRemovesAWholeUtf8Character", "", 5, 0, "a\xC3\xA9\x7f\r", 13, "a",
                 "a\xC3\xA9\b \b"},
        EditCase{"UnfittingUtf8CharacterIsRefusedWhole", "", 2, 0, "a\xE2\x94\x80" "b\r", 13, "ab", "a\ab"},
        EditCase{"MaskedInputEchoesTheMask", "", 10, 1, "p\xC3\xA9w\r", 13, "p\xC3\xA9w", "***"},
        EditCase{"ArrowKeysAreIgnored", "", 10, 0, "a\x1b[Db\r", 13, "ab", "ab"},
        EditCase{"CapacityBelowOneCountsAsOne", "", 0, 0, "ab\r", 13, "a", "a\a"},
        EditCase{"PrefillLongerThanCapacityIsCut", "abcdef", 3, 0, "\r", 13, "abc", "abc"},
        EditCase{"ControlKeysAreIgnored", "", 10, 0, "a\x01\x02" "b\r", 13, "ab", "ab"}),
    [](const ::testing::TestParamInfo<EditCase> &info) { return std::string(info.param.name); });

TEST_F(ConsolePty, CursorRecordMovesInItsFixedOrder) {
  PtySession pty(40, 12);
  ASSERT_TRUE(pty.ok());
  std::vector<int32_t> seen;
  pty.run([&] {
    console_open(1);  // the terminal reports row 5, column 7
    cursor_pos record;
    seen = {record.column, record.row, record.saved_column, record.saved_row};
    // The moves come before the save: from (7, 5) to (8, 6), and (8, 6) is also what is saved.
    cursor_move(&record, CURSOR_SAVE | CURSOR_RIGHT | CURSOR_DOWN);
    seen.insert(seen.end(), {record.column, record.row, record.saved_column, record.saved_row});
    cursor_move(&record, CURSOR_LINE_END | CURSOR_UP);
    seen.insert(seen.end(), {console_cursor_x(), console_cursor_y()});
    // The restore comes before the move: back to (8, 6), then one left to (7, 6).
    cursor_move(&record, CURSOR_RESTORE | CURSOR_LEFT);
    seen.insert(seen.end(), {console_cursor_x(), console_cursor_y()});
    console_gotoxy(1, 1);
    // At the top left corner there is nowhere to go, so the cursor stays at (1, 1) and the record
    // still holds (7, 6).
    cursor_move(&record, CURSOR_LEFT | CURSOR_UP | CURSOR_LINE_START);
    seen.insert(seen.end(), {console_cursor_x(), console_cursor_y(), record.column, record.row});
  });
  EXPECT_EQ(seen, (std::vector<int32_t>{7, 5, 0, 0, 8, 6, 8, 6, 40, 5, 7, 6, 1, 1, 7, 6}));
}

}  // namespace
