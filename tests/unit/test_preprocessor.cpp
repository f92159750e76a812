// The macro preprocessor on small texts: what each rule and directive leaves in
// the text, what it prints and the code mppRun answers; and the radix rewriter.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "commands/system/option_commands.h"
#include "incw/keyvalue_list.h"
#include "interp/preprocessor.h"
#include "interp/vexa.h"
#include "platform/console.h"

namespace {

// Feeds small scripts to mppRun and checks three things at once: the answer code, the text left in
// the slot and what was printed. Most rules are rows of one table, run through preprocess(), while
// tests that must set an option or inspect a global afterwards follow as separate cases. Options
// are process-wide state, so the fixture and the switch tests reset them before relying on a
// value. The last part calls mppExpandWords and vexaConvertRadixLiterals directly. Throughout, a
// text lives in a heap slot passed by address, and the test frees whatever the slot holds at the
// end.
struct Outcome {
  int32_t code;
  std::string text;     // the slot afterwards
  std::string printed;  // console output, carriage returns included
};

// Leaves the options as the caller set them, so a test can switch one off first and see its effect
// here. Output is captured only around the mppRun call, straight into the result's own string.
Outcome preprocess(const std::string &input) {
  char *slot = strdup(input.c_str());
  Outcome run;
  term_capture_begin(&run.printed);
  // The third argument switches the evaluation of #if conditions on; ConditionsOffCountIfTrue
  // passes 0 there to see the difference.
  run.code = mppRun(&slot, "", 1, 1);
  term_capture_end();
  // The text is copied before the slot is freed. A null slot gets a visible marker because a
  // std::string must not be built from a null pointer.
  run.text = slot ? slot : "<none>";
  free(slot);
  return run;
}

// One row of the table. The strings are literals ending at their first NUL, so a row cannot hold
// text with a zero byte inside.
struct Case {
  const char *name;
  const char *input;
  const char *text;  // expected slot afterwards
  int32_t code;      // -99: the length of the expected text
  const char *printed;
};

// Lies outside the error codes the rows expect, which run from -1 to -13, so it cannot be mistaken
// for a real answer.
constexpr int32_t kLength = -99;

class Preprocessor : public ::testing::TestWithParam<Case> {
 protected:
  // Resetting on both sides of a row keeps an option changed by one script out of the next row and
  // out of the other tests, whatever order they run in.
  void SetUp() override { vexaOptionsResetForTests(); }
  void TearDown() override { vexaOptionsResetForTests(); }
};

TEST_P(Preprocessor, LeavesTextPrintsAndAnswers) {
  const Case &c = GetParam();
  Outcome run = preprocess(c.input);
  EXPECT_EQ(run.text, c.text);
  // On success mppRun answers the length of the text it leaves: "set a 1\r\nset b 2" must give 7 +
  // 2 + 7 = 16. The cast brings strlen's unsigned result to the type of the code.
  EXPECT_EQ(run.code, c.code == kLength ? static_cast<int32_t>(strlen(c.text)) : c.code);
  EXPECT_EQ(run.printed, c.printed);
}

// A successful pass drops the final line break, so the expected texts end without one. A macro
// name is replaced only if something follows it: after "#define X 5", "set a X" with a line feed
// would become "set a 5", but at the very end of the text X stays. Failing rows differ in what
// they leave: codes -4, -8 and -13 keep the whole input, while -1, -2, -3 and -12 keep only what
// was produced up to that point, which may be empty.
const Case kCases[] = {
    // Comments, blank runs and line feeds.
    {"TrailingHashCommentKeepsTheLineBreak", "set a 1   # note\nset b 2", "set a 1\r\nset b 2", kLength, ""},
    {"HashInsideQuotesStays", "set b \"x # y\"\n", "set b \"x # y\"", kLength, ""},
    {"HashAfterAWordEndsTheLine", "set a x#y\nset b 2", "set a x\r\nset b 2", kLength, ""},
    {"EscapedHashIsPlain", "set c a\\#b\n", "set c a#b", kLength, ""},
    {"CommentLineLeavesNoEmptyLine", "a\n# c\nb", "a\nb", kLength, ""},
    {"CarriageReturnsKeepAnEmptyLine", "a\r\n\r\nb", "a\r\n\r\nb", kLength, ""},
    {"BareLineFeedsCollapse", "a\n\n\nb", "a\nb", kLength, ""},
    {"BlockCommentGoesWithItsLineFeeds", "set a /* x\ny */ 1\n", "set a  1", kLength, ""},
    {"UnclosedBlockCommentDropsTheRest", "set a 1\n/* x\nset b 2\n", "set a 1", kLength, ""},
    {"ContinuationJoinsLines", "set a \\\n  b\n", "set a   b", kLength, ""},
    {"EmptyScriptAnswersZero", "", "", 0, ""},
    {"CommentsOnlyAnswerZero", "# only\n  /* c */\n## x\n", "", 0, ""},

    // Word macros.
    {"DefineWithoutValueIsOne", "#define X\nset a X\n", "set a 1", kLength, ""},
    {"QuotedValueLosesItsQuotes", "#define G \"a b\"\nset c G\n", "set c a b", kLength, ""},
    {"EmptyQuotedValueLeavesTheWord", "#define E \"\"\nset a E\n", "set a E", kLength, ""},
    {"NameEndingTheTextStays", "#define X 5\nset a X", "set a X", kLength, ""},
    {"LineWordNeedsAMacro", "set a __LINE__\n", "set a __LINE__", kLength, ""},
    {"LineWordWithAMacro", "#define Y 1\nset a __LINE__\n", "set a 2", kLength, ""},
    {"ChainIsFollowedAtUse", "#define A B\n#define B 7\nset a A\n", "set a 7", kLength, ""},
    {"TailOfALongerTokenIsReplaced", "#define X 9\nset aX 1\n", "set a9 1", kLength, ""},
    {"ValueIsCutAtAHash", "#define V 3 # three\nset a V\n", "set a 3", kLength, ""},
    {"SecondDefinitionReplacesTheFirst", "#define V 3\n#define V 4\nset a V\n", "set a 4", kLength, ""},
    {"UndefRemoves", "#define X 1\n#undef X\nset a X\n", "set a X", kLength, ""},
    {"DirectivesIgnoreCase", "#DEFINE X 3\nset a X\n", "set a 3", kLength, ""},

    // Conditional sections.
    {"IfdefKeepsUpToElse", "#define D\n#ifdef D\nyes\n#else\nno\n#endif\n", "yes", kLength, ""},
    {"IfndefSkipsUpToElse", "#define D\n#ifndef D\nyes\n#else\nno\n#endif\n", "no", kLength, ""},
    {"UndefinedIfdefSkipsItsLine", "#ifdef U x\nno\n#endif\nyes\n", "yes", kLength, ""},
    {"NestedIfdefFails", "#define A\n#ifdef A\n#ifdef B\n#endif\n#endif\n", "", -1,
     "Preprocessor error near line 4\r\n"
     "Error: #if(def) without matching #endif, or nested #if(def) near line: 4\r\n"
     "       Did you intend a macro '#if' or the comment '# if' ?\r\n"},
    {"EndifTooManyFails", "a\n#endif\nb\n", "a", -2,
     "Preprocessor error near line 2\r\nError: Unexpected #endif near line: 2\r\n"},
    {"IfZeroSkips", "#if 0\nno\n#endif\nyes\n", "yes", kLength, ""},
    {"IfEmptyBracesKeeps", "#if {}\nyes\n#endif\n", "yes", kLength, ""},
    {"ExecVariableIsSeenByALaterIf", "#exec set v 0\n#if $v\nno\n#endif\nyes\n", "yes", kLength, ""},
    {"IfOnTheFirstLineThatFailsIsAnError", "#if nosuchcommand_x\nyes\n#endif\n", "", -1,
     "eval: Command, proc or sub 'nosuchcommand_x' was not found at level 0 in root (autoexec is OFF) \r\n"
     "Error: Error in #if or #exec macro expression 'nosuchcommand_x'\r\n"
     "Preprocessor error near line 1\r\n"
     "Error: #if(def) without matching #endif, or nested #if(def) near line: 1\r\n"
     "       Did you intend a macro '#if' or the comment '# if' ?\r\n"},
    {"ExitKeepsTheTextBefore", "a\n#exit 3\nb\n", "a", -12, ""},

    // Messages and inline words.
    {"EchoPrintsThePartBeforeAHash", "#echo \"line #__LINE__\"\nx\n", "x", kLength, "line\r\n"},
    {"EchoTurnsBackslashTIntoATab", "#echo a\\tb\nx\n", "x", kLength, "a\tb\r\n"},
    {"EchoExpandsMacros", "#define W world\n#echo hello W\nx\n", "x", kLength, "hello world\r\n"},
    {"EchoWithAnOpenCommentFails", "#echo a /* b\nx\n", "", -9,
     "Error: Mismatched /* ... */ comment\r\nPreprocessor error near line 1\r\nUnhandled error near line 0\r\n"},
    {"InlineLineWord", "a\nset l #__LINE__\n", "a\nset l 2", kLength, ""},
    {"InlineHostWordIsUnknown", "set h #__HOST__\n", "set h <unknown>", kLength, ""},
    {"DeflistPrintsTheDefinitions", "#define K v\n#deflist\nx\n", "x", kLength,
     "MPP deflist:\r\n------------\r\n__LINE__       \t0\r\nK              \tv\r\n\n"},

    // Escapes.
    {"HexEscapeGivesTheByte", "set a \\x41\\101\n", "set a AA", kLength, ""},
    {"HexZeroStaysAnEscape", "set a \\x00|\n", "set a \\x00|", kLength, ""},
    {"OctalZeroIsAQuestionMark", "set a \\0|\n", "set a ?|", kLength, ""},
    {"LetterEscapesBecomeControlCharacters", "set a x\\ty\n", "set a x\ty", kLength, ""},
    {"QuoteAndBackslashEscapesStay", "set a \"\\\"\\\\\"\n", "set a \"\\\"\\\\\"", kLength, ""},
    {"BadHexEscapeFails", "set a \\xZZ\n", "set a", -3, "Error: Invalid Hex or Octal escape sequence near line 1\r\n"},

    // Balances.
    {"QuoteLeftOpenInADefineFails", "#define Q \"abc\nset a 1\n", "#define Q \"abc\nset a 1\n", -4,
     "Error: Quote mismatch near line 1 (Count:1)\r\n"
     "       Check \\\\path escapes, \\\" combinations and mismatched \"quotes\r\n"
     "Preprocessor error near line 2\r\nError: Mismatched double quotes (1)\r\n"},
    {"ClosingBraceTooManyEndsThePass", "set a {1}}\nset b 2\n", "set a {1}", -5,
     "Error: 1 too many } braces\r\nError: Open brace started at line 1, last closing brace at 1\r\n"},
    {"OpenBraceIsReportedWithItsLine", "set a 1\nset b {2\n", "set a 1\nset b {2", -5,
     "Error: 1 too many { braces\r\nError: Open brace started at line 2, last closing brace at 0\r\n"},
    {"MissingClosingBracket", "set a [list 1\n", "set a [list 1", -6,
     "Error: 1 too many '[' brackets. Missing ']' bracket(s) near line 1\r\n"},
    {"ParenthesisLeftOpen", "set a (\n", "set a (", -7, "Error: 1 too many ( brackets\r\n"},
    {"EscapedBraceStillCounts", "set a \\{\n", "set a \\{", -5,
     "Error: 1 too many { braces\r\nError: Open brace started at line 1, last closing brace at 0\r\n"},
    {"BracesInQuotesAreNotCounted", "set a \"{[(\"\n", "set a \"{[(\"", kLength, ""},

    // Calc and expr groups.
    {"EmptyCalcGroupBecomesExpr", "set d {calc }\n", "set d {expr {}}", kLength, ""},
    {"EmptyExprGroup", "set d [expr ]\n", "set d [expr {}]", kLength, ""},
    {"CalcGroupBecomesAPrefixCommand", "set c [calc $b+1]\n", "set c [+ $b 1]", kLength, ""},
    {"ExprGroupLosesItsBraces", "set a [expr {$b+1}]\n", "set a [expr $b+1]", kLength, ""},
    {"CalcGroupOfConstantsFolds", "set e [calc 1+2]\n", "set e [3]", kLength, ""},
    {"UnclosedGroupIsABadExpression", "set a \"[expr 1\"\n", "set a \"[expr 1\"\n", -8,
     "Preprocessor: Bad expression at line 2, near 'expr 1\"\n' \r\n"},
    {"SignRunFailsThePrecedencePass", "set a [expr 1+++2]\n", "set a [expr 1+++2]\n", -13,
     "Preprocessor: Improper combination of + or - in '1+++2' \r\n"},
};

// The row's name becomes the last part of the test's name, so names must be unique and made of
// letters, digits and underscores, as gtest demands.
INSTANTIATE_TEST_SUITE_P(Rules, Preprocessor, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case> &info) { return std::string(info.param.name); });

// The definition reaches beyond the text: it sets the global opt_ndebug, which outlives the run.
// There is no reset between the two runs, so the second starts from 1 and its 0 can only come from
// the #undef. Writing ndebug in lower case there also shows that this name is matched without
// regard to case.
TEST(PreprocessorSwitches, NdebugFollowsItsDefinition) {
  vexaOptionsResetForTests();
  // Only "x" remains of the script, so any positive code means the pass succeeded.
  EXPECT_GT(preprocess("#define NDEBUG\nx\n").code, 0);
  EXPECT_EQ(opt_ndebug, 1);
  EXPECT_GT(preprocess("#undef ndebug\nx\n").code, 0);
  EXPECT_EQ(opt_ndebug, 0);
}

TEST(PreprocessorSwitches, EscapesStayWhenTheOptionIsOff) {
  vexaOptionsResetForTests();
  // Must come after the reset, which would put the option back. With escapes on, the same text
  // would turn \x41 into A and \t into a tab.
  opt_escape = 0;
  Outcome run = preprocess("set a \\x41\\t\n");
  vexaOptionsResetForTests();
  EXPECT_EQ(run.text, "set a \\x41\\t");
}

// The script turns autoexec off and works with a variable of its own, and neither change may
// outlast the run. The #if sees what the earlier #exec set, which shows that the directives of one
// run share an interpreter.
TEST(PreprocessorSwitches, RunRestoresAutoexecAndTheGlobalInterpreter) {
  vexaOptionsResetForTests();
  // The pointer itself is compared afterwards, so the run must put back the very same interpreter
  // and not an equal one.
  vexaInterp *before = _pglobal_interp;
  std::string printed;
  char *slot = strdup("#exec autoexec\n#exec set inside 1\n#if $inside\nx\n#endif\n");
  term_capture_begin(&printed);
  int32_t code = mppRun(&slot, "", 1, 1);
  term_capture_end();
  free(slot);
  // $inside is 1, so the line "x" is kept and the code is its length, 1. The captured output is
  // added to a failure message because an evaluation error would be explained there.
  EXPECT_EQ(code, 1) << printed;
  EXPECT_EQ(printed, "Autoexec is OFF\r\n");
  EXPECT_EQ(opt_autoexec, 1);
  EXPECT_EQ(_pglobal_interp, before);
}

// With the third argument 0 the condition is not evaluated and the section is kept, so "yes"
// remains and the code is 3. The IfZeroSkips row drops a section under the same condition with the
// argument at 1.
TEST(PreprocessorSwitches, ConditionsOffCountIfTrue) {
  vexaOptionsResetForTests();
  char *slot = strdup("#if 0\nyes\n#endif\n");
  EXPECT_EQ(mppRun(&slot, "", 0, 1), 3);
  EXPECT_STREQ(slot, "yes");
  free(slot);
}

TEST(PreprocessorSwitches, ExpandHintRecordsTheLineOfAnExpansion) {
  vexaOptionsResetForTests();
  // A start value that no line can have, so a number left over from an earlier run cannot make the
  // test pass.
  expand_hint_line = -1;
  preprocess("a\nb\nlist {*}$x\n");
  // The {*} stands on the third line and is recorded as 2, so this number counts from 0, unlike
  // the line numbers in the error messages, which count from 1.
  EXPECT_EQ(expand_hint_line, 2);
}

// Deep nesting that is balanced must not be taken for an error. If the pass stopped inside the
// braces, the second line would be missing from the end of the text.
TEST(PreprocessorSwitches, ThousandOpenBracesDoNotEndThePassEarly) {
  vexaOptionsResetForTests();
  std::string text = "set a " + std::string(1200, '{') + std::string(1200, '}') + "\nset b 2\n";
  Outcome run = preprocess(text);
  EXPECT_EQ(run.code, static_cast<int32_t>(run.text.size()));
  // The last seven characters are exactly "set b 2", since the final line feed is dropped.
  EXPECT_EQ(run.text.substr(run.text.size() - 7), "set b 2");
}

// Works on whole words and in one pass: A becomes B and is not followed on to C, although B is
// defined too. Braces, brackets and semicolons end a word, so {A} and [B] are replaced, while xA
// and the A behind an opening quote stay. This differs from mppRun, which follows chains and
// replaces the tail of a longer token.
TEST(ExpandWords, ReplacesDefinedWordsOneLevelAndDropsOuterQuotes) {
  KeyValueList definitions;
  definitions.setstr("A", "B");
  definitions.setstr("B", "C");
  definitions.setstr("Q", "\"q\"");
  char *slot = strdup("A {A} [B] xA;B \"A");
  EXPECT_NE(mppExpandWords(&slot, &definitions), nullptr);
  EXPECT_STREQ(slot, "B {B} [C] xA;C \"A");
  free(slot);
  char *quoted = strdup("Q x Q");
  mppExpandWords(&quoted, &definitions);
  // Both words first become "q" with its quotes, giving "q" x "q"; then the first and last
  // characters of the whole text, being quotes, are dropped and the inner two remain.
  EXPECT_STREQ(quoted, "q\" x \"q");
  free(quoted);
  char *empty = strdup("");
  // A null answer means there was nothing to expand; the slot still has to be freed by the caller.
  EXPECT_EQ(mppExpandWords(&empty, &definitions), nullptr);
  free(empty);
}

struct RadixCase {
  const char *input;
  const char *output;
};

class RadixLiterals : public ::testing::TestWithParam<RadixCase> {};

TEST_P(RadixLiterals, BecomeDecimalOutsideQuotes) {
  char *slot = strdup(GetParam().input);
  // The answer is 1 even for rows whose text stays as it was, such as 0xZZ, so it tells that there
  // was a text to work on, not that a literal was converted.
  EXPECT_EQ(vexaConvertRadixLiterals(&slot), 1);
  EXPECT_STREQ(slot, GetParam().output);
  free(slot);
}

INSTANTIATE_TEST_SUITE_P(Table, RadixLiterals,
                         ::testing::Values(RadixCase{"set a 0x10", "set a 16"}, RadixCase{"set a &H1f", "set a 31"},
                                           RadixCase{"set a &b101", "set a 5"}, RadixCase{"set a 0B11", "set a 3"},
                                           RadixCase{"set a 0o17", "set a 15"}, RadixCase{"set a &o17", "set a &o17"},
                                           RadixCase{"set a \"0x10\"", "set a \"0x10\""},
                                           RadixCase{"set a \\\"0x10", "set a \\\"16"},
                                           RadixCase{"set a \\\\\"0x10\"", "set a \\\\\"0x10\""},
                                           RadixCase{"set a 0x1.5 b", "set a 1 b"},
                                           RadixCase{"set a 0xZZ", "set a 0xZZ"}, RadixCase{"set a 0x$v", "set a 0x$v"},
                                           RadixCase{"set a 0xFFFFFFFFFFFFFFFF", "set a 18446744073709551615"},
                                           RadixCase{"set a 0b12", "set a 0"}));

// A null slot is accepted, answers 0 in place of the usual 1, and stays null.
TEST(RadixLiterals, NoTextIsNoWork) {
  char *slot = nullptr;
  EXPECT_EQ(vexaConvertRadixLiterals(&slot), 0);
  EXPECT_EQ(slot, nullptr);
}

}  // namespace
