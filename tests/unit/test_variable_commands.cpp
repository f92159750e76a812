// The listings of the variable commands where the script tables cannot look:
// walk's lines (which carry record addresses), the pointer marker and the
// visible-character printing of vars, and the single-step prompt's "v" key;
// and let when memory runs out.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "commands/language/variable_commands.h"
#include "incw/allocation_faults.h"
#include "interp/errors.h"
#include "interp/variables.h"
#include "tests/unit/interp_fixture.h"

namespace {

// Opens a fresh interpreter for each test. The step key reader and single_step are reset before
// closing because they live outside the interpreter and would carry over to the next test.
struct VariableListings : ::testing::Test, InterpFixture {
  void SetUp() override { open(); }
  void TearDown() override {
    vexaSetStepKeyReader(nullptr);
    single_step = 0;
    close();
  }
  // The output with every record address written as 0xADDR.
  std::string masked() const { return std::regex_replace(output, std::regex(" 0x[0-9a-f]+ "), " 0xADDR "); }
};

TEST_F(VariableListings, WalkShowsTypeAddressCutNameAndCutValue) {
  // Run inside a procedure, so the listing is for level 1. Variables come newest first and walk 3
  // stops after three, so short, the oldest, does not appear.
  ASSERT_EQ(eval("proc p {} {set short 1; const k {two words}; set a_name_longer_than_22_chars "
                 "0123456789012345678901234567890123456789; dim arr 2; walk 3}; p"),
            VEXA_OK);
  // The long name is cut to 20 characters plus "...", and the 40-character value to 35 without a
  // mark.
  EXPECT_EQ(masked(),
            "walk: Level 1\r\n\r\n"
            "    Type Address   Name                    Value\r\n" +
                std::string(75, '-') +
                "\n"
                "   array 0xADDR arr                    '<array>'\r\n"
                "    auto 0xADDR a_name_longer_than_2...'01234567890123456789012345678901234'\r\n"
                "   const 0xADDR k                      'two words'\r\n"
                "\r\n");
}

TEST_F(VariableListings, VarsMarksPointersAndShowsControlCharactersVisibly) {
  set_var(&interp, "ptr", "1234", nullptr);
  vexaSetVarPointer(&interp, "ptr", 1);
  // The literal is split because \x01b would be read as a single hex escape.
  set_var(&interp, "ctl", "a\x01" "b", nullptr);
  ASSERT_EQ(eval("vars {?t?}"), VEXA_OK);
  // The unprintable byte shows as a dot, and values are padded to 48 columns: 3 + 45 and 4 + 44.
  // The result is the number of variables listed.
  EXPECT_EQ(output,
            "\r\nDefined variables matching '?t?' at level 0\r\n" + std::string(75, '-') + "\n" +
                "string    ctl                  a.b" + std::string(45, ' ') + "\r\n" +
                "integer * ptr                  1234" + std::string(44, ' ') + "\r\n");
  EXPECT_EQ(result(), "2");
}

TEST_F(VariableListings, ClearWithNoWordsAtAllIsAPlainClear) {
  set_var(&interp, "a", "1", nullptr);
  set_var(&interp, "b", "2", nullptr);
  // With a count of 0 there is no argv to read, not even the command word. The result is the
  // number of variables removed.
  EXPECT_EQ(nemboCommandClear(&interp, 0, nullptr, nullptr), VEXA_OK);
  EXPECT_EQ(result(), "2");
  EXPECT_EQ(vexaGetVar(&interp, "a", -1), nullptr);
}

// "v" once, then Escape: the prompt lists the variables and asks again.
int key_v_then_escape() {
  static int calls = 0;
  return calls++ % 2 == 0 ? 'v' : 27;
}

TEST_F(VariableListings, SingleStepVKeyListsTheCurrentFrame) {
  set_var(&interp, "stepvar", "42", nullptr);
  vexaSetStepKeyReader(key_v_then_escape);
  single_step = 1;
  char word[] = "noop";
  char *argv[] = {word, nullptr};
  EXPECT_EQ(vexaSingleStep(&interp, 1, argv), VEXA_STOP);
  std::string listing = "\r\nDefined variables at level 0\r\n" + std::string(75, '-') + "\n";
  size_t at = output.find(listing);
  ASSERT_NE(at, std::string::npos) << output;
  // Searched from the listing's position onwards, so the name must appear after the heading and
  // not merely in the prompt's earlier output.
  EXPECT_NE(output.find("integer   stepvar              42", at), std::string::npos) << output;
}

// ---- let when memory runs out ----

struct LetOutOfMemoryCase {
  const char *script;
  VexaAllocKind failing;
};

// Runs each script with one allocation of the given kind failing. Leftover faults are cleared
// before close so that they cannot strike the clean-up or the next test.
struct LetOutOfMemory : ::testing::TestWithParam<LetOutOfMemoryCase>, InterpFixture {
  void SetUp() override { open(); }
  void TearDown() override {
    vexaClearAllocationFaults();
    close();
  }
  std::string value_of(const char *name) {
    vexaVar *var = vexaGetVar(&interp, name, -1);
    return var && var->val ? var->val : "<none>";
  }
};

TEST_P(LetOutOfMemory, FailsWithTheAllocationReportAndAssignsNothing) {
  // Done before the fault is armed, so that these commands cannot use it up.
  ASSERT_EQ(eval("set a old; set b old"), VEXA_OK);
  vexaFailNextAllocation(GetParam().failing);
  EXPECT_EQ(eval(GetParam().script), VEXA_ERROR);
  EXPECT_EQ(result(), "Memory allocation");
  EXPECT_EQ(value_of("::errorCode"), "5");
  EXPECT_EQ(value_of("::errorMsg"), "Memory allocation");
  EXPECT_EQ(value_of("a"), "old");
  // Checking both targets shows that the failure comes before the first assignment, not between
  // the two.
  EXPECT_EQ(value_of("b"), "old");
  // Only the one allocation failed: the same command then assigns.
  EXPECT_EQ(eval(GetParam().script), VEXA_OK);
  EXPECT_NE(value_of("a"), "old");
}

INSTANTIATE_TEST_SUITE_P(
    Targets, LetOutOfMemory,
    ::testing::Values(LetOutOfMemoryCase{"let a b = 1 + 2", VEXA_ALLOC_EXPRESSION},
                      LetOutOfMemoryCase{"let a b += 2", VEXA_ALLOC_EXPRESSION},
                      LetOutOfMemoryCase{"let a b := x y", VEXA_ALLOC_JOINED_LIST},
                      LetOutOfMemoryCase{"let a := x", VEXA_ALLOC_JOINED_LIST}));

}  // namespace
