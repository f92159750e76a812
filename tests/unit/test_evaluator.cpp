// The evaluator's limits and result handling on a fully registered interpreter.
#include <gtest/gtest.h>

#include <string>

#include "platform/process.h"
#include "tests/unit/interp_fixture.h"

namespace {

struct EvalFixture : ::testing::Test, InterpFixture {
  void SetUp() override { open(); }
  void TearDown() override { close(); }
};

// The nesting has to be refused while there is still stack left to report it: the test passes only
// if eval returns with an error and the message has reached output.
TEST_F(EvalFixture, HundredThousandNestedBracketsEndWithAnOrdinaryError) {
  std::string script = "set x " + std::string(100000, '[') + "set y 1" + std::string(100000, ']');
  EXPECT_EQ(eval(script), VEXA_ERROR);
  EXPECT_NE(output.find("Stack overflow"), std::string::npos);
}

// Runs a script on a stack as large as the host gives the interpreter, where the
// full nesting limits apply (the test thread's own stack is far smaller).
int eval_on_host_stack(EvalFixture &fixture, const char *script) {
  // The callback gets a single pointer, so the inputs and the status travel in one struct. The
  // status stays -1 if the callback never runs.
  struct Run {
    EvalFixture *fixture;
    const char *script;
    int status;
  } run{&fixture, script, -1};
  // run is a local that the callback writes through a pointer, and its status is read right after
  // this call. The size is cast before the shift: 256 << 20 is 268435456 bytes.
  platform_run_with_stack(
      [](void *arg) {
        Run *r = static_cast<Run *>(arg);
        r->status = r->fixture->eval(r->script);
        return 0;
      },
      &run, size_t(256) << 20);
  return run.status;
}

TEST_F(EvalFixture, RunawayRecursionThroughUplevelIsStopped) {
  // One script recurses through uplevel and the other by a plain call; both routes must hit a
  // limit.
  EXPECT_EQ(eval_on_host_stack(*this, "proc p {} {uplevel 1 p}; p"), VEXA_ERROR);
  EXPECT_EQ(eval_on_host_stack(*this, "proc q {} {q}; q"), VEXA_ERROR);
  EXPECT_EQ(eval("set after 1"), VEXA_OK);  // the interpreter is usable afterwards
}

TEST_F(EvalFixture, EmptyScriptLeavesThePreviousResult) {
  ASSERT_EQ(eval("set a kept"), VEXA_OK);
  EXPECT_EQ(vexaEval(&interp, "", 0, 0, nullptr), VEXA_OK);
  EXPECT_STREQ(vexaResultText(&interp), "kept");
}

TEST_F(EvalFixture, SubstitutionOnlyJoinsTheFirstCommandsWords) {
  // The braces belong to the script's syntax, so v holds the bare text a b. The join below has to
  // put braces back to keep it one word.
  ASSERT_EQ(eval("set v {a b}"), VEXA_OK);
  EXPECT_EQ(vexaEval(&interp, "x $v {} c\\td; never run", 1, 0, nullptr), VEXA_OK);
  EXPECT_STREQ(vexaResultText(&interp), "x {a b} {} c\td");
}

TEST_F(EvalFixture, KeepVariablesLeavesReferencesUnsubstituted) {
  // The variable does not exist, so a lookup would fail; VEXA_OK shows that none was made.
  EXPECT_EQ(vexaEval(&interp, "x $nothere y", 1, 1, nullptr), VEXA_OK);
  EXPECT_STREQ(vexaResultText(&interp), "x $nothere y");
}

// Rules of the evaluator itself, on text that has not been through the
// preprocessor (which strips comments and checks brackets before a script runs).
struct RawRule {
  const char *script;
  int status;
  const char *result;
};

// EvalFixture and TestWithParam both derive from testing::Test, so inheriting from both would give
// two Test bases. That is why open and close are repeated here.
struct RawEvaluatorRules : ::testing::TestWithParam<RawRule>, InterpFixture {
  void SetUp() override { open(); }
  void TearDown() override { close(); }
};

TEST_P(RawEvaluatorRules, GiveTheirStatusAndResult) {
  const RawRule &rule = GetParam();
  EXPECT_EQ(eval(rule.script), rule.status) << rule.script;
  EXPECT_STREQ(vexaResultText(&interp), rule.result) << rule.script;
}

// A semicolon inside a comment starts no command, and a # inside a word is plain text. In the
// third row $a( has no closing parenthesis, so it reads as $a followed by a literal parenthesis:
// 5(.
INSTANTIATE_TEST_SUITE_P(Evaluator, RawEvaluatorRules,
                         ::testing::Values(RawRule{"   # a comment\n\t# another ; still a comment\n", VEXA_OK, ""},
                                           RawRule{"set a a#b", VEXA_OK, "a#b"},
                                           RawRule{"set a 5\nset b $a(", VEXA_OK, "5("},
                                           RawRule{"set a 1; # note\nset b $a", VEXA_OK, "1"}));

TEST_F(EvalFixture, ParseErrorQuotesTheCommandUpToItsLineEnd) {
  // The blank after {*} leaves the prefix with no word to expand.
  EXPECT_EQ(eval("set a {*} b\n"), VEXA_ERROR);
  EXPECT_NE(output.find("'set a {*} b\n'...: Syntax error"), std::string::npos) << output;
}

TEST(EvalResult, SetResultCopiesExactBytesIncludingNul) {
  vexaInterp interp{};
  vexaInterpInit(&interp);
  vexaSetResult(&interp, "a\0b", 3);
  EXPECT_EQ(interp.result_len, 3);
  // The comparison uses an explicit length because a C string comparison would stop at the NUL
  // after a.
  EXPECT_EQ(std::string(interp.result, 3), std::string("a\0b", 3));
  vexaSetResult(&interp, nullptr, 0);
  // A null result is stored as null, yet vexaResultText still gives an empty string, so readers of
  // the text need no null check.
  EXPECT_EQ(interp.result, nullptr);
  EXPECT_STREQ(vexaResultText(&interp), "");
  release_test_interp(&interp);
}

TEST(EvalJoin, BracesWordsWithBlanksAndMarksEmptyOnes) {
  char a[] = "one", b[] = "two words", c[] = "", d[] = "tab\there";
  char *words[] = {a, b, c, d};
  char *joined = nullptr;
  EXPECT_STREQ(vexaJoinArgv(&joined, 4, words), "one {two words} {} tab\there");
  // again is a copy of the pointer, so joined remains the one owner that is freed below.
  char *again = joined;
  EXPECT_EQ(vexaJoinArgv(&again, 1, words), nullptr);  // a slot that is not empty is left alone
  free(joined);
  char *single = nullptr;
  char *spaced[] = {b};
  // A single word is returned as it is: the braces that two words got in the list of four would
  // only be noise here.
  EXPECT_STREQ(vexaJoinArgv(&single, 1, spaced), "two words");
  free(single);
}

TEST_F(EvalFixture, WrongArgsReportsTheWordsAndReturnsStop) {
  char w0[] = "proc", w1[] = "only";
  char *words[] = {w0, w1};
  // The count includes the command's own name: proc and only make 2.
  EXPECT_EQ(vexaWrongArgs(&interp, 2, words), VEXA_STOP);
  EXPECT_NE(output.find("Wrong number of args (2) for 'proc' in root\r\n\r\nArg\tValue\r\n0:\tproc\r\n1:\tonly\r\n"),
            std::string::npos);
  EXPECT_NE(output.find("Try: help proc\r\n"), std::string::npos);
}

}  // namespace
