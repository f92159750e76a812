// The debugging aids that scripts cannot check themselves: the trace log file
// (its line format and the evaluator writing it), dump of the loaded program
// through the highlighted listing, and the link chain of dump.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include "commands/system/debugging_aids.h"
#include "commands/system/shell.h"
#include "interp/errors.h"
#include "interp/script_listing.h"
#include "platform/console.h"
#include "tests/unit/command_fixtures.h"

namespace {

// Binary mode keeps the \r\n pairs that the expectations spell out. A file that doesn't exist
// reads as empty text.
std::string read_file(const std::string &name) {
  std::ifstream in(name, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// A fresh current folder and an interpreter; standard input at its end.
struct DebuggingAids : ScratchFolderTest {
  DebuggingAids() : ScratchFolderTest("debugging_aids") {}
  // trace_to_log and loaded_program are globals that outlive the fixture, so they are reset before
  // the base class cleans up. Tests fill loaded_program with strdup, hence free, which accepts
  // null when a test never set it.
  void TearDown() override {
    trace_to_log = 0;
    free(loaded_program);
    loaded_program = nullptr;
    ScratchFolderTest::TearDown();
  }
};

// Matches the quoted date@time field and its comma at the start of a log line. It checks the shape
// alone, so the moment of writing doesn't matter.
const char *const kStamp = "\"[0-9]{4}-[0-9]{2}-[0-9]{2}@[0-9]{2}:[0-9]{2}:[0-9]{2}\",";

TEST_F(DebuggingAids, TraceLogLineQuotesEachFieldUnescaped) {
  const char *one[] = {"puts \"hi\""};
  // A null field and an empty one are both written as "".
  const char *three[] = {"a", nullptr, ""};
  vexaTraceLogWrite("log.txt", one, 1);
  vexaTraceLogWrite("log.txt", three, 3);
  // A null field array writes nothing, whatever the count says: the pattern below has to match the
  // whole file and allows two lines.
  vexaTraceLogWrite("log.txt", nullptr, 2);
  std::string text = read_file("log.txt");
  EXPECT_TRUE(std::regex_match(text, std::regex(std::string("^") + kStamp + "\"puts \"hi\"\"\r\n" + kStamp +
                                                "\"a\",\"\",\"\"\r\n$")))
      << text;
}

TEST_F(DebuggingAids, TraceLogThatCannotBeOpenedIsSkippedSilently) {
  const char *one[] = {"x"};
  // The missing folders are not created, and the failure leaves no message in the output.
  vexaTraceLogWrite("no/such/folder/log.txt", one, 1);
  EXPECT_FALSE(std::filesystem::exists("no/such/folder/log.txt"));
  EXPECT_EQ(output, "");
}

TEST_F(DebuggingAids, TracedCommandsGoToTheLogWhileLoggingIsOn) {
  // Tracing covers set alone, so the trace commands themselves stay out of the log. The first two
  // set commands run while logging is on and go to the file; the third runs after it is off and
  // goes to the console.
  EXPECT_EQ(eval("trace add set; trace log enabled; set a 1; set b {x y}; trace log disabled; set c 3;"
                 "trace remove *"),
            VEXA_OK);
  std::string text = read_file("trace.log");
  EXPECT_TRUE(std::regex_match(
      text, std::regex(std::string("^") + kStamp + "\"set a 1\"\r\n" + kStamp + "\"set b \\{x y\\}\"\r\n$")))
      << text;
  EXPECT_TRUE(shown("Exec")) << "the console trace comes back once logging is off";
  EXPECT_FALSE(shown("'set a 1'"));
}

TEST_F(DebuggingAids, DumpEchoGivesTheLoadedProgram) {
  loaded_program = strdup("proc greet {} {\r\n  puts hi\r\n}\r\ngreet");
  // With -echo the text becomes the command's result and nothing is printed, so it must match byte
  // for byte.
  EXPECT_EQ(eval("dump -echo"), VEXA_OK);
  EXPECT_EQ(result(), loaded_program);
  EXPECT_EQ(output, "");
}

TEST_F(DebuggingAids, DumpPagesTheProgramWithItsProceduresHighlighted) {
  loaded_program = strdup("proc greet {} {\r\n  puts hi\r\n}\r\n\r\ngreet");
  EXPECT_EQ(eval("dump"), VEXA_OK);
  // The pager prompt follows the text; with standard input at its end, the command returns without
  // waiting for a key.
  EXPECT_TRUE(shown("proc greet {} {\r\n  puts hi\r\n}\r\n\r\ngreet\r\n-- More")) << output;
  // Cells are addressed as column, then row, both from zero: "puts" is indented by two and stands
  // at column 2 of row 1, and the final "greet" is on row 4.
  EXPECT_EQ(term_cell_attr(0, 0), 11);  // "proc", a command
  EXPECT_EQ(term_cell_attr(2, 1), 11);  // "puts"
  EXPECT_EQ(term_cell_attr(0, 4), 13);  // "greet", a procedure of the text
}

TEST_F(DebuggingAids, DumpCrlfMarksTheLineEnds) {
  loaded_program = strdup("a\r\nb");
  EXPECT_EQ(eval("dump -crlf"), VEXA_OK);
  // The last line gets the mark and a line end as well, although the loaded text stops right after
  // b.
  EXPECT_TRUE(shown("a\u25C4\u2518\r\nb\u25C4\u2518\r\n"));
}

TEST(ScriptListing, LongerTextsSortFirst) {
  const char *words[] = {"ab", "abcd", "a", "abc"};
  // qsort hands the comparator pointers to the array's elements, so it receives the address of a
  // char pointer and not the text itself.
  qsort(words, 4, sizeof words[0], compare_length_desc);
  EXPECT_STREQ(words[0], "abcd");
  EXPECT_STREQ(words[1], "abc");
  EXPECT_STREQ(words[3], "a");
}

TEST_F(DebuggingAids, DumpShowsTheLinkChainOfAnUpvar) {
  // y in f is a link to x one level up, so the dump starts at level 1 and follows the link to
  // 0::x. That variable links to nothing further, shown as a zero address, and both show the
  // shared value.
  EXPECT_EQ(eval("set x val; proc f {} {upvar 1 x y; dump y}; f"), VEXA_OK);
  EXPECT_TRUE(std::regex_search(output, std::regex("\r\n var 'y' level 1 \\(0x[0-9a-f]+\\) data @[0-9]+ ")));
  EXPECT_TRUE(shown(" Parents of 1::y ("));
  EXPECT_TRUE(shown(" Value: 'val'\r\n"));
  EXPECT_TRUE(std::regex_search(output, std::regex("  0::x                   \t0x[0-9a-f]{8} -> 0x00000000  auto   "
                                                   "False\r\n      Value: 'val'\r\n\r\n")))
      << output;
}

TEST_F(DebuggingAids, DumpOfAStructListsItsMembers) {
  EXPECT_EQ(eval("struct s {a 4 b 6}; dump s"), VEXA_OK);
  // The total is the sum of the member sizes, 4 + 6. The last member is drawn with the closing
  // corner and the one before it with a branch.
  EXPECT_TRUE(shown("\t10 byte(s), 2 member(s)\r\n"));
  EXPECT_TRUE(std::regex_search(output, std::regex(" \u251c 1:'->a'\t=> [0-9]+ \\(0x[0-9a-f]+\\) 4 byte\\(s\\)\r\n"
                                                   " \u2514 2:'->b'\t=> [0-9]+ \\(0x[0-9a-f]+\\) 6 byte\\(s\\)\r\n")))
      << output;
}

}  // namespace

namespace {

// The watch and trace lists belong to the interpreter: releasing it releases
// them, whatever the script left in them.
TEST(InterpreterTables, WatchAndTraceListsGoWithTheInterpreter) {
  // The fixture is opened and closed by hand so that the interpreter's fields can still be read
  // after its release.
  InterpFixture fx;
  fx.open();
  ASSERT_EQ(fx.eval("watch add x*; watch add xa; watch add y; watch remove y; watch add z; trace add set"), VEXA_OK);
  // Two names remain: x* and z. xa already matches x* and adds no entry, and y is removed again.
  EXPECT_EQ(fx.interp.watch_count, 2);
  EXPECT_GT(fx.interp.trace_count, 0);
  fx.close();
  // Pointers and count are both cleared, so a later look at the interpreter finds empty lists and
  // not released memory.
  EXPECT_EQ(fx.interp.watch_names, nullptr);
  EXPECT_EQ(fx.interp.watch_count, 0);
  EXPECT_EQ(fx.interp.trace_names, nullptr);
  EXPECT_EQ(fx.interp.result, nullptr);
}

}  // namespace
