// source on real files (its arguments, the caller's arguments afterwards, the
// preprocessing, the options it leaves), interp's hand-back of the global
// interpreter, and the teardown of an interpreter record.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "commands/language/script_commands.h"
#include "commands/system/option_commands.h"
#include "commands/system/shell.h"
#include "interp/host.h"
#include "interp/lifecycle.h"
#include "tests/unit/command_fixtures.h"

namespace {

namespace fs = std::filesystem;

// Writes small scripts to the test's folder, runs them through source and then looks at what is
// left behind: the return code, the captured output, the variables, and the globals
// opt_preprocessor, opt_escape and script_path. Tests that need a caller with arguments first call
// start_with, and value runs a script that must succeed and hands back its result. The last two
// tests leave source aside and follow _pglobal_interp through nested interpreters and the release
// of a record.
struct SourceTest : ProgramFolderTest {
  SourceTest() : ProgramFolderTest("source_test") {}
  // The start-up variables of a program started with the given words.
  void start_with(std::vector<std::string> words) {
    // The program's name goes in front and is not counted afterwards: {"prog", "x"} passes three
    // words and gives argc 2, with prog in argv(0) and x in argv(1).
    words.insert(words.begin(), "driftglow.exe");
    std::vector<char *> list;
    for (std::string &w : words) list.push_back(w.data());
    vexaSetStartupVariables(&interp, static_cast<int32_t>(list.size()), list.data());
  }
  std::string value(const std::string &script) {
    EXPECT_EQ(eval(script), 0) << script << "\n" << output;
    return result();
  }
};

// The script's argc is 3 because its own path is argv(0), before a and b$c. The two catch calls
// answer 1 since both variables are constant inside it too. The caller had just argv(0) and
// argv(1), so the script's argv(2) must be removed, not merely the first two overwritten.
TEST_F(SourceTest, ScriptSeesItsOwnConstantArgumentsAndTheCallerGetsItsOwnBack) {
  start_with({"prog", "x"});
  std::string path =
      write_file("args.tcl",
                 "set ::inside [list $argc $argv(1) $argv(2) [catch {set argv(1) z}] [catch {set argc 9}]]\n"
                 "set ::first $argv(0)\n");
  EXPECT_EQ(eval("source {" + path + "} a {b$c}"), 0) << output;
  EXPECT_EQ(value("set inside"), "3 a b\\$c 1 1");
  EXPECT_EQ(value("set first"), path);
  EXPECT_EQ(value("list $argc $argv(0) $argv(1)"), "2 prog x");
  EXPECT_EQ(eval("set argv(2)"), 1) << "the script's third argument is gone";
  EXPECT_NE(eval("set argc 5"), 0) << "argc is constant again";
}

// With argc 0 there is nothing to put back, so the script's values remain: its path and one make
// 2.
TEST_F(SourceTest, CallerWithNoArgumentsKeepsTheScriptsOnes) {
  start_with({});
  ASSERT_EQ(value("set argc"), "0");
  std::string path = write_file("a.tcl", "set r 1\n");
  EXPECT_EQ(eval("source {" + path + "} one"), 0);
  EXPECT_EQ(value("list $argc $argv(1)"), "2 one");
}

// No start-up variables are set here, so a global argc afterwards could come only from source.
TEST_F(SourceTest, InsideAProcedureTheArgumentsStayInItsFrame) {
  std::string path = write_file("p.tcl", "set r 1\n");
  EXPECT_EQ(value("proc p {f} {source $f a; list $argc $argv(1)}; p {" + path + "}"), "2 a");
  EXPECT_NE(eval("set argc"), 0) << "nothing was made in the global frame";
}

TEST_F(SourceTest, ReturnBecomesOkAndExitPassesThrough) {
  std::string returns = write_file("ret.tcl", "set a 1\nreturn x\nset a 2\n");
  EXPECT_EQ(eval("source {" + returns + "}"), 0);
  EXPECT_EQ(result(), "x");
  std::string exits = write_file("exit.tcl", "exit 3\n");
  // The 5 is the interpreter's code for exit, not the 3 given to it; source passes it on where it
  // turns a return into 0.
  EXPECT_EQ(eval("source {" + exits + "}"), 5);
}

TEST_F(SourceTest, MissingFileIsReportedAndLeavesThePreprocessorOption) {
  // Set to 0 first, so that a source which switched the option on and left early would be noticed.
  opt_preprocessor = 0;
  std::string missing = (folder / "nope.tcl").string();
  EXPECT_EQ(eval("source {" + missing + "}"), 1);
  EXPECT_EQ(output, "source: File '" + missing + "' not found at level 0 in root \r\n");
  EXPECT_EQ(opt_preprocessor, 0);
}

TEST_F(SourceTest, EmptyFileIsAReadErrorAndAZeroByteRefusesTheWholeScript) {
  std::string empty = write_file("empty.tcl", "");
  EXPECT_EQ(eval("source {" + empty + "}"), 1);
  EXPECT_EQ(output, "eval: Error reading file '" + empty + "' at level 0 in root \r\n");
  output.clear();
  opt_escape = 0;
  // The explicit length of 9 is needed: the literal starts with a zero byte, and without a length
  // the string would be empty and test the case above again.
  std::string zero = write_file("zero.tcl", std::string("\0set a 1\n", 9));
  EXPECT_EQ(eval("source {" + zero + "}"), 1);
  EXPECT_EQ(output, "source: File '" + zero + "' holds a NUL byte on line 1 at level 0 in root \r\n");
  EXPECT_STREQ(script_path, "") << "a refused script leaves the script path";
  EXPECT_EQ(opt_escape, 0) << "and the escape option";
  EXPECT_NE(eval("set a"), 0);
}

TEST_F(SourceTest, PreprocessesEvenWithTheOptionOffAndLeavesEscapesOn) {
  opt_preprocessor = 0;
  opt_escape = 0;
  std::string path = write_file("mpp.tcl", "#define N 0x10\nset r N # a comment\n");
  // Three rewrites in one line: N becomes 0x10, the trailing comment goes, and 0x10 is turned into
  // decimal 16.
  EXPECT_EQ(value("source {" + path + "}"), "16");
  EXPECT_EQ(opt_preprocessor, 0);
  EXPECT_EQ(opt_escape, 1);
  EXPECT_EQ(std::string(script_path), fs::path(path).lexically_normal().string());
}

TEST_F(SourceTest, ExitDirectiveStopsThePreprocessingAndTheRestStillRuns) {
  // The expected result is that of the line ahead of #exit, in its raw form; a complete pass would
  // have made it 16.
  std::string path = write_file("exit.tcl", "set r 0x10\n#exit\nset r 5\n");
  EXPECT_EQ(value("source {" + path + "}"), "0x10") << "no radix rewriting after a failed preprocessing";
}

TEST_F(SourceTest, FailedPreprocessingPrintsItsReportAndRunsTheText) {
  std::string path = write_file("bad.tcl", "set r 1\nset s (\n");
  EXPECT_EQ(value("source {" + path + "}; set r"), "1");
  EXPECT_EQ(output.substr(0, 32), "Error: 1 too many ( brackets\r\n");
}

TEST_F(SourceTest, NeedsAFileName) { EXPECT_EQ(eval("source"), 6); }

TEST(Interp, GlobalInterpreterIsTheCallersAgainAfterEveryWayOut) {
  InterpFixture f;
  f.open();
  // Covers an exit, an error, a refused option and a stray break. The return codes are ignored, as
  // the pointer alone is under test.
  for (const char *script : {"interp {exit 1}", "interp {error x}", "interp {} -var nosuch", "interp {break}"}) {
    f.eval(script);
    EXPECT_EQ(_pglobal_interp, &f.interp) << script;
  }
  f.close();
}

TEST(FreeInterp, ReleasesAPreparedRecordAndZeroesIt) {
  EXPECT_EQ(vexaFreeInterp(nullptr), 0);
  vexaInterp *saved = _pglobal_interp;
  vexaInterp record{};
  vexaCreateProgramInterp(&record);
  std::string printed;
  term_capture_begin(&printed);
  // Leaves a procedure, an array element, a scalar and a failed command behind, so the release has
  // something of each kind to deal with.
  vexaEval(&record, "proc p {} {return 1}; set a(1) 2; set b 3; nosuch_command", 0, 0, nullptr);
  term_capture_end();
  EXPECT_EQ(vexaFreeInterp(&record), 0);
  vexaInterp zero;
  // memset also clears padding bytes, which memcmp compares along with the members.
  memset(&zero, 0, sizeof zero);
  EXPECT_EQ(memcmp(&record, &zero, sizeof record), 0);
  // Put back because record is a local and must not stay reachable as the global interpreter.
  _pglobal_interp = saved;
}

}  // namespace
