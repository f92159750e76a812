// Building and releasing a full interpreter: a record handed in dirty comes out
// as a fresh one, and what a program interpreter holds beyond the built-ins.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "interp/lifecycle.h"
#include "interp/variables.h"
#include "platform/console.h"

namespace {

// Builds an interpreter inside a record the fixture owns, checks its state and releases it, with
// console output captured to explain failures. Creating an interpreter points the global
// _pglobal_interp at the record, so TearDown puts the saved pointer back after the release.
struct LifecycleTest : ::testing::Test {
  vexaInterp *saved = _pglobal_interp;
  vexaInterp record{};
  std::string printed;
  void SetUp() override { term_capture_begin(&printed); }
  void TearDown() override {
    vexaFreeInterp(&record);
    term_capture_end();
    _pglobal_interp = saved;
  }
  std::string eval(const char *script) {
    EXPECT_EQ(vexaEval(&record, script, 0, 0, nullptr), VEXA_OK) << script << "\n" << printed;
    return vexaResultText(&record);
  }
};

TEST_F(LifecycleTest, ARecordHandedInDirtyStartsFresh) {
  // Any field that creation forgot to set would keep these fill bytes. The result pointer alone is
  // cleared, so that the fill is not taken for the address of a block.
  memset(&record, 0x5a, sizeof record);
  record.result = nullptr;
  vexaCreateInterp(&record);
  EXPECT_EQ(_pglobal_interp, &record);
  EXPECT_EQ(record.level, 0);
  EXPECT_EQ(record.watch_on, 0);
  EXPECT_EQ(record.watch_names, nullptr);
  EXPECT_EQ(record.watch_count, 0);
  EXPECT_EQ(record.last_code, 0);
  EXPECT_EQ(record.result_type, 0);
  EXPECT_STREQ(vexaResultText(&record), "");
  // A stale result capacity would let the next result be written through null.
  std::string long_text(300, 'q');
  EXPECT_EQ(eval(("set x " + long_text).c_str()), long_text);
}

TEST_F(LifecycleTest, BareInterpreterHasTheBuiltInsButNoStartupVariables) {
  vexaCreateInterp(&record);
  EXPECT_NE(vexaGetCommand(&record, "exit"), nullptr);
  EXPECT_EQ(vexaGetVar(&record, "argc", -1), nullptr);
  EXPECT_EQ(vexaGetVar(&record, "tcl_version", -1), nullptr);
}

TEST_F(LifecycleTest, ProgramInterpreterSeesItsStartupWords) {
  std::string program = "driftglow.exe", path = "/bin/saver", word = "/S";
  char *words[] = {program.data(), path.data(), word.data()};
  vexaCreateProgramInterp(&record, 3, words);
  // Three words go in but argc is 2: the program name is not counted, the path becomes argv0 and
  // "/S" becomes argv(1).
  EXPECT_EQ(eval("set argc"), "2");
  EXPECT_EQ(eval("set argv0"), "/bin/saver");
  EXPECT_EQ(eval("set argv(1)"), "/S");
  EXPECT_EQ(eval("set tcl_version"), "1.27");
}

TEST_F(LifecycleTest, ReleasedRecordIsAllZeroAndCanBeBuiltAgain) {
  vexaCreateProgramInterp(&record);
  // Leaves a procedure, an array and a result behind, so that the release has more than built-ins
  // to clear.
  eval("proc p {} {return 1}; set a(1) 2; p");
  vexaFreeInterp(&record);
  vexaInterp zero{};
  // memcmp also compares padding bytes, which the braces need not clear, so the whole record is
  // zeroed explicitly.
  memset(&zero, 0, sizeof zero);
  EXPECT_EQ(memcmp(&record, &zero, sizeof record), 0);
  vexaCreateProgramInterp(&record);
  EXPECT_EQ(eval("set argc"), "0");
}

}  // namespace
