// The expression engine's text routines: the operator reader and arities, the
// precedence pass, the translation into prefix commands (with and without constant
// folding), the top-level splitters, and the stack evaluator and function calls on
// a prepared interpreter.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "commands/system/option_commands.h"
#include "incw/dynamic_strings.h"
#include "interp/calc.h"
#include "interp/expression.h"
#include "interp/math_functions.h"
#include "tests/unit/interp_fixture.h"

namespace {

// ---- Operator reader ----

struct OperatorCase {
  // When found is false the reader returns null, and op and length are not compared.
  const char *text;
  bool found;
  const char *op;
  int32_t length;
};

// GoogleTest prints a failing parameter through this operator, so the report shows the text that
// was read.
std::ostream &operator<<(std::ostream &out, const OperatorCase &c) { return out << "'" << c.text << "'"; }

class ReadOperator : public testing::TestWithParam<OperatorCase> {};

TEST_P(ReadOperator, ReadsTheOperatorAndItsLength) {
  const OperatorCase &c = GetParam();
  // The buffer starts with junk so that a reader that forgets to write it is caught. This matters
  // for the row of blanks only, where the reader succeeds but must leave an empty operator. Four
  // bytes hold the longest operator here, two characters, and its NUL.
  char op[4] = "xyz";
  int32_t length = -1;
  char *found = vexaReadOperator(c.text, op, &length);
  ASSERT_EQ(found != nullptr, c.found);
  if (!c.found) return;
  EXPECT_STREQ(op, c.op);
  EXPECT_EQ(length, c.length);
}

// The length leaves out leading blanks: " \t, x" gives 1. A plus and a minus in either order merge
// into one minus of length 2, while "--3" and "++3" take only the first sign and leave the second
// to the operand. Likewise "*-2" takes the star alone. Word operators come back in lower case and
// need a blank after them, so "eqx" and a bare "eq" are not found.
INSTANTIATE_TEST_SUITE_P(
    Table, ReadOperator,
    testing::Values(OperatorCase{"+ 2", true, "+", 1}, OperatorCase{"**2", true, "**", 2},
                    OperatorCase{"*=2", true, "*=", 2}, OperatorCase{"*-2", true, "*", 1},
                    OperatorCase{"%=", true, "%=", 2}, OperatorCase{"+-3", true, "-", 2},
                    OperatorCase{"-+3", true, "-", 2}, OperatorCase{"--3", true, "-", 1},
                    OperatorCase{"++3", true, "+", 1}, OperatorCase{"<=", true, "<=", 2},
                    OperatorCase{"!=", true, "!=", 2}, OperatorCase{"&&", true, "&&", 2},
                    OperatorCase{"<<1", true, "<<", 2}, OperatorCase{"^=", true, "^=", 2},
                    OperatorCase{"&-1", true, "&", 1}, OperatorCase{"?x", true, "?", 1},
                    OperatorCase{" \t, x", true, ",", 1}, OperatorCase{"  eq x", true, "eq", 2},
                    OperatorCase{"GE\tx", true, "ge", 2}, OperatorCase{"eqx", false, "", 0},
                    OperatorCase{"eq", false, "", 0}, OperatorCase{"abc", false, "", 0},
                    OperatorCase{"(1)", false, "", 0}, OperatorCase{" \t ", true, "", 0}));

struct ArityCase {
  const char *op;
  int32_t arity;
};

class OperatorArity : public testing::TestWithParam<ArityCase> {};

TEST_P(OperatorArity, GivesTheOperandCount) {
  EXPECT_EQ(vexaOperatorArity(GetParam().op), GetParam().arity) << GetParam().op;
}

// Zero means that the text starts no operator. "!" and "!=" share a first character but take 1 and
// 2 operands, so the second character has to be looked at. Word operators are matched in either
// case and after a blank.
INSTANTIATE_TEST_SUITE_P(Table, OperatorArity,
                         testing::Values(ArityCase{"-", 2}, ArityCase{"+", 2}, ArityCase{"**", 2}, ArityCase{"-*", 2},
                                         ArityCase{"!", 1}, ArityCase{"!=", 2}, ArityCase{"&+", 1},
                                         ArityCase{"~", 1}, ArityCase{",", 1}, ArityCase{"?", 3},
                                         ArityCase{" eq", 2}, ArityCase{"LE", 2}, ArityCase{"x", 0},
                                         ArityCase{"", 0}, ArityCase{"(", 0}));

// ---- Precedence pass ----

struct PrecedenceCase {
  // In the table result is 0 when the pass accepts the text, 1 for a run of signs it refuses and 2
  // for nesting that is too deep. In both failures the text must come back unchanged.
  std::string text;
  int32_t result;
  std::string rewritten;
};

std::ostream &operator<<(std::ostream &out, const PrecedenceCase &c) { return out << "'" << c.text << "'"; }

class Precedence : public testing::TestWithParam<PrecedenceCase> {};

TEST_P(Precedence, RewritesForTheLeftToRightEvaluator) {
  const PrecedenceCase &c = GetParam();
  // The pass takes the address of the pointer and may put another buffer there, so the text must
  // be on the heap, and whatever the pointer holds afterwards is what gets freed.
  char *text = strdup(c.text.c_str());
  testing::internal::CaptureStdout();
  int32_t result = vexaApplyOperatorPrecedence(&text);
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(result, c.result);
  EXPECT_EQ(std::string(text), c.rewritten);
  free(text);
}

// For example, nested_sum(2) is "((1+1))".
std::string nested_sum(int32_t depth) { return std::string(depth, '(') + "1+1" + std::string(depth, ')'); }

// Parentheses are added only where reading left to right would go wrong: "1+2*3" would give 9, so
// it becomes "1+(2*3)", while "2*3+1" stays. A leading minus turns into a subtraction from 0, but
// a sign after an operator stays with its number. Each operand of && and || is wrapped, and text
// already wrapped this way passes through without gaining more. Bracketed commands and braced
// words are copied whole, so the && in "[x a&&b]" is not touched. An unclosed parenthesis is no
// error here; the translation is what rejects it.
INSTANTIATE_TEST_SUITE_P(
    Table, Precedence,
    testing::Values(PrecedenceCase{"2*3", 0, "2*3"}, PrecedenceCase{"1+2*3", 0, "1+(2*3)"},
                    PrecedenceCase{"1 + 2 * 3", 0, "1 +( 2 * 3)"}, PrecedenceCase{"2*3+1", 0, "2*3+1"},
                    PrecedenceCase{"1-2*3+4", 0, "1-(2*3)+4"}, PrecedenceCase{"1+2*3*4", 0, "1+(2*3*4)"},
                    PrecedenceCase{"1+2**3", 0, "1+(2**3)"}, PrecedenceCase{"x+y/z", 0, "x+(y/z)"},
                    PrecedenceCase{"1+(2+3*4)", 0, "1+(2+(3*4))"}, PrecedenceCase{"-5+2", 0, "0-5+2"},
                    PrecedenceCase{"-(1+2)*3", 0, "0-((1+2)*3)"}, PrecedenceCase{"+5-1", 0, "5-1"},
                    PrecedenceCase{"2*-3+1", 0, "2*-3+1"}, PrecedenceCase{"1+-2", 0, "1+-2"},
                    PrecedenceCase{"1+--2", 1, "1+--2"}, PrecedenceCase{"a&&b||c", 0, "((a)&&(b))||(c)"},
                    PrecedenceCase{"((a)&&(b))||(c)", 0, "((a)&&(b))||(c)"},
                    PrecedenceCase{"x&&(a||b)", 0, "(x)&&(((a)||(b)))"},
                    PrecedenceCase{"a\t&&\tb", 0, "(a )&&( b)"}, PrecedenceCase{"sqrt(16)+1", 0, "sqrt(16)+1"},
                    PrecedenceCase{"1+2*sqrt(4)", 0, "1+(2*sqrt(4))"},
                    PrecedenceCase{"[+ 1 2]*3+1", 0, "[+ 1 2]*3+1"},
                    PrecedenceCase{"1+[* 2 3]*{a b}", 0, "1+([* 2 3]*{a b})"},
                    PrecedenceCase{"[x a&&b]&&1", 0, "([x a&&b])&&(1)"}, PrecedenceCase{"~0+1", 0, "~0+1"},
                    PrecedenceCase{"(1+2", 0, "(1+2"}, PrecedenceCase{nested_sum(2000), 2, nested_sum(2000)}));

// ---- Translation ----

struct TranslationCase {
  std::string text;
  int32_t result;
  std::string translation;
};

std::ostream &operator<<(std::ostream &out, const TranslationCase &c) { return out << "'" << c.text << "'"; }

std::string translate(const std::string &text, int32_t *result) {
  // The slot must start null, because a slot already holding text is cleared and nothing is
  // translated. It may still be null afterwards, as for an empty expression, and then counts as
  // empty text.
  char *slot = nullptr;
  testing::internal::CaptureStdout();
  *result = DecomposeExpression(text.c_str(), &slot, nullptr);
  testing::internal::GetCapturedStdout();
  std::string out = slot ? slot : "";
  free(slot);
  return out;
}

// Without folding: the prefix commands as written.
class Translation : public testing::TestWithParam<TranslationCase> {
 protected:
  // The switch is global, so TearDown sets it back to 1 for the tests that run later. With folding
  // off, no interpreter has to be opened for these rows.
  void SetUp() override { vexa_fold_constants = 0; }
  void TearDown() override { vexa_fold_constants = 1; }
};

TEST_P(Translation, GivesPrefixCommands) {
  const TranslationCase &c = GetParam();
  int32_t result = -1;
  std::string out = translate(c.text, &result);
  EXPECT_EQ(result, c.result);
  // After a failure only the status counts; what is left in the slot is not compared.
  if (c.result == 0) {
    EXPECT_EQ(out, c.translation);
  }
}

// The translation has no precedence of its own: "1+2*3" gives "[* [+ 1 2] 3]", which is why the
// precedence pass has to come first and add parentheses. In the ternary rows \x05 separates the
// two branches. Quotes around a whole expression are dropped and its inside is translated, but
// quoted operands keep theirs. Missing operands, unclosed groups, an empty pair of parentheses and
// 1500 nested ones are all refused with 1.
INSTANTIATE_TEST_SUITE_P(
    Table, Translation,
    testing::Values(TranslationCase{"1+2", 0, "[+ 1 2]"}, TranslationCase{"1+2*3", 0, "[* [+ 1 2] 3]"},
                    TranslationCase{"1+(2*3)", 0, "[+ 1 [* 2 3]]"}, TranslationCase{"!a", 0, "[! a]"},
                    TranslationCase{"a+!b", 0, "[+ a [! b]]"}, TranslationCase{"a eq b", 0, "[eq a b]"},
                    TranslationCase{"-5+2", 0, "[+ -5 2]"}, TranslationCase{"+5", 0, "5"},
                    TranslationCase{"sqrt(16)+1", 0, "[+ [funct sqrt 16] 1]"},
                    TranslationCase{"SQRT(x)", 0, "[funct SQRT x]"},
                    TranslationCase{"hypot(3 4)", 0, "[funct hypot 3 4]"},
                    TranslationCase{"$a(1)+2", 0, "[+ $a(1) 2]"}, TranslationCase{"$a($i+1)", 0, "$a([+ $i 1])"},
                    TranslationCase{"c?x\x05y", 0, "[? c x y]"}, TranslationCase{"c?x+1\x05y", 0, "[? c [+ x 1] y]"},
                    TranslationCase{"1,2+3", 0, "1 [+ 2 3]"}, TranslationCase{"f(1,2)", 0, "f(1 2)"},
                    TranslationCase{"\"x+1\"", 0, "[+ x 1]"}, TranslationCase{"\"a\" eq \"b\"", 0, "[eq \"a\" \"b\"]"},
                    TranslationCase{"[x]+{y z}", 0, "[+ [x] {y z}]"}, TranslationCase{"", 0, ""},
                    TranslationCase{"1+", 1, ""}, TranslationCase{"*2", 1, ""}, TranslationCase{"(1", 1, ""},
                    TranslationCase{"[x", 1, ""}, TranslationCase{"sqrt(1", 1, ""}, TranslationCase{"()", 1, ""},
                    TranslationCase{std::string(1500, '(') + "1" + std::string(1500, ')'), 1, ""}));

TEST(TranslationSlot, ANonEmptySlotIsClearedAndNothingTranslated) {
  char *slot = strdup("old");
  // The status is 0 although no translation was made, so a caller cannot tell this case from
  // success by the status alone.
  EXPECT_EQ(DecomposeExpression("1+2", &slot, nullptr), 0);
  EXPECT_EQ(slot, nullptr);
}

// With folding: constant parts are run at once in the global interpreter.
class Folding : public testing::Test, public InterpFixture {
 protected:
  void SetUp() override {
    vexaOptionsResetForTests();
    // Set after the reset, so folding is on whatever the reset leaves behind, and before any
    // translation.
    vexa_fold_constants = 1;
    open();
  }
  void TearDown() override {
    close();
    vexaOptionsResetForTests();
  }
  // Follows the same slot rule as translate, but leaves stdout alone: messages from the folded
  // commands arrive in the fixture's output, where the failing case looks for them.
  std::string folded(const std::string &text, int32_t *result) {
    char *slot = nullptr;
    *result = DecomposeExpression(text.c_str(), &slot, nullptr);
    std::string out = slot ? slot : "";
    free(slot);
    return out;
  }
};

TEST_F(Folding, ConstantPartsBecomeTheirValues) {
  int32_t result = -1;
  // The inner sum gives 7 and the product 14, still an integer. The functions below return
  // decimals with fifteen places, and adding 1 to such a value keeps that form: 4.000000000000000
  // becomes 5.000000000000000.
  EXPECT_EQ(folded("2*(3+4)", &result), "14");
  EXPECT_EQ(folded("sqrt(16)+1", &result), "5.000000000000000");
  EXPECT_EQ(folded("hypot(3 4)", &result), "5.000000000000000");
  EXPECT_EQ(result, 0);
}

TEST_F(Folding, AVariableKeepsItsCommandButItsConstantArgumentsFold) {
  int32_t result = -1;
  // x is never set, so running the outer command would fail. It is kept as a command, while its
  // second argument holds only constants and becomes 6.
  EXPECT_EQ(folded("$x+(2*3)", &result), "[+ $x 6]");
  EXPECT_EQ(result, 0);
}

TEST_F(Folding, AFailingConstantFailsTheTranslation) {
  int32_t result = -1;
  EXPECT_EQ(folded("1/0", &result), "");
  EXPECT_EQ(result, 1);
  // The message quotes the prefix command that failed, not the infix text the caller passed in.
  EXPECT_NE(output.find("DecomposeExpression: Error 1: while optimising '[/ 1 0]' (Check /NEO /NES)"),
            std::string::npos);
}

// ---- Splitters and tests on texts ----

TEST(TopLevel, CommasInsideParenthesesDoNotCount) {
  EXPECT_EQ(vexaHasTopLevelComma("a,b"), 1);
  EXPECT_EQ(vexaHasTopLevelComma("f(a,b)"), 0);
  EXPECT_EQ(vexaHasTopLevelComma("f(a),b"), 1);
  EXPECT_EQ(vexaHasTopLevelComma(""), 0);
  char **parts = nullptr;
  // The comma inside the parentheses does not split, and empty parts are dropped. Of the pieces
  // "f(a,b)", "", "c" and "", two remain, so a part's index does not tell its position in the
  // text.
  int32_t count = vexaSplitTopLevel("f(a,b),,c,", &parts, ',');
  ASSERT_EQ(count, 2);
  EXPECT_STREQ(parts[0], "f(a,b)");
  EXPECT_STREQ(parts[1], "c");
  free_string_array(&parts, count);
}

// The check reads translated prefix text, not infix. A function name counts only after funct, so
// "[sqrt 16]" is not constant. Word operators do not count either: "[eq 1 1]" is left to run later
// even though both operands are numbers.
TEST(ConstantExpression, OnlyNumbersOperatorsAndFunctNames) {
  EXPECT_EQ(vexaIsConstantExpression("[+ 1 [* 2.5 3]]"), 1);
  EXPECT_EQ(vexaIsConstantExpression("[+ [funct sqrt 16] 1]"), 1);
  EXPECT_EQ(vexaIsConstantExpression("[+ $x 1]"), 0);
  EXPECT_EQ(vexaIsConstantExpression("[eq 1 1]"), 0);
  EXPECT_EQ(vexaIsConstantExpression("[sqrt 16]"), 0);
}

// After the first closing parenthesis only more closing ones may follow. In "f(a(b)c)" the c comes
// after the inner close, so the answer is 0 even though the outer group ends the text. An unclosed
// "(a" passes, since no close has anything after it, while "abc" has no group and fails.
TEST(ParenGroup, ClosesAtEndOnlyWhenNothingFollowsAClose) {
  EXPECT_EQ(vexaParenGroupClosesAtEnd("(a)"), 1);
  EXPECT_EQ(vexaParenGroupClosesAtEnd("f(a(b))"), 1);
  EXPECT_EQ(vexaParenGroupClosesAtEnd("(a"), 1);
  EXPECT_EQ(vexaParenGroupClosesAtEnd("(a)b"), 0);
  EXPECT_EQ(vexaParenGroupClosesAtEnd("f(a(b)c)"), 0);
  EXPECT_EQ(vexaParenGroupClosesAtEnd("abc"), 0);
}

// ---- Stack evaluator and function calls ----

class Engine : public testing::Test, public InterpFixture {
 protected:
  void SetUp() override {
    vexaOptionsResetForTests();
    open();
  }
  void TearDown() override {
    close();
    vexaOptionsResetForTests();
  }
  std::string infix(const char *text, int32_t *error, const char **stopped = nullptr) {
    const char *at = text;
    char *value = vexaExprEvalInfix(&interp, &at, error);
    if (stopped) *stopped = at;
    std::string out = value ? value : "<none>";
    free(value);
    return out;
  }
};

TEST_F(Engine, OperatorsApplyStrictlyLeftToRight) {
  int32_t error = -1;
  // 1 + 2 is 3, then 3 * 3 is 9. Usual precedence is not applied at this stage, so callers who
  // want 7 must pass text with the parentheses already in place.
  EXPECT_EQ(infix("1 + 2 * 3", &error), "9");
  EXPECT_EQ(error, 0);
  EXPECT_EQ(infix("(1 + 2) * (1 + 2)", &error), "9");
}

TEST_F(Engine, LeftoverItemsAreJoinedAndCommasOnlySeparate) {
  int32_t error = -1;
  // With no operator to use them up, all three values are still there at the end and are joined
  // with blanks.
  EXPECT_EQ(infix("1 2 3", &error), "1 2 3");
  EXPECT_EQ(infix("4, 5", &error), "4 5");
  EXPECT_EQ(error, 0);
}

TEST_F(Engine, ReportsAnEmptyExpression) {
  int32_t error = -1;
  EXPECT_EQ(infix("", &error), "<none>");
  EXPECT_EQ(error, 1);
  EXPECT_NE(output.find("expr: Empty expression at level 0 in root"), std::string::npos);
}

TEST_F(Engine, AFailingOperatorEndsWithItsStatus) {
  int32_t error = -1;
  // The division fails before + 5 is reached, so there is no value, and its status lands both in
  // error and in last_code.
  EXPECT_EQ(infix("1 / 0 + 5", &error), "<none>");
  EXPECT_EQ(error, VEXA_ERROR);
  EXPECT_EQ(interp.last_code, VEXA_ERROR);
}

TEST_F(Engine, TheTernaryStopsReadingAtTheEnd) {
  int32_t error = -1;
  const char *text = "1 ? set q yes : set q no";
  const char *stopped = nullptr;
  // The branches are commands, and the value is the result of the chosen one. The position must be
  // at the very end, past the branch that was not chosen, or a caller would go on reading it as
  // more expression.
  EXPECT_EQ(infix(text, &error, &stopped), "yes");
  EXPECT_EQ(stopped, text + strlen(text));
}

TEST_F(Engine, ExprEvaluateResetsAStaleLastCode) {
  char *value = nullptr;
  // Plants an error as if an earlier command had failed. Without the reset it could be taken for a
  // failure of this sum.
  interp.last_code = VEXA_ERROR;
  EXPECT_EQ(vexaExprEvaluate(&interp, "1 + 1", &value), VEXA_OK);
  ASSERT_NE(value, nullptr);
  EXPECT_STREQ(value, "2");
  free(value);
}

TEST_F(Engine, ABracketedBreakEndsTheExpressionWithItsStatus) {
  char *value = nullptr;
  // A break is not turned into an error: its status is passed on, so a loop around the expression
  // can still act on it. No value is handed out, and there is nothing to free.
  EXPECT_EQ(vexaExprEvaluate(&interp, "[break] + 1", &value), VEXA_BREAK);
  EXPECT_EQ(value, nullptr);
  EXPECT_EQ(interp.last_code, VEXA_BREAK);
  EXPECT_NE(output.find("expr@94384: Code 3 (break) returned from sub-expression 'break'"), std::string::npos);
}

TEST_F(Engine, BracesOpenAndAnEmptyPairReadsAsEmptyText) {
  char *value = nullptr;
  // Each empty pair has to count as an operand holding empty text. If it were skipped, eq would
  // lack its two operands instead of finding them equal.
  EXPECT_EQ(vexaExprEvaluate(&interp, "{} eq {}", &value), VEXA_OK);
  ASSERT_NE(value, nullptr);
  EXPECT_STREQ(value, "1");
  free(value);
}

TEST_F(Engine, AFunctionCallLeavesTheTextAtItsClosingParenthesis) {
  const char *text = " (4 * 4) + 1";
  const char *at = text;
  char *value = vexaCallMathFunction(&interp, "sqrt", &at);
  ASSERT_NE(value, nullptr);
  EXPECT_STREQ(value, "4.000000000000000");
  EXPECT_EQ(*at, ')');
  // The offset counts the leading blank: the parenthesis opens at 1 and closes at 7. The caller
  // has to step over the closing one before it reads on to + 1.
  EXPECT_EQ(at, text + 7);
  free(value);
}

TEST_F(Engine, AFunctionWithoutItsListIsASyntaxError) {
  // The text has no opening parenthesis, so there is no argument list to read.
  const char *at = "16";
  EXPECT_EQ(vexaCallMathFunction(&interp, "sqrt", &at), nullptr);
  EXPECT_NE(output.find("Syntax error in 'sqrt' at level 0 in root"), std::string::npos);
}

TEST_F(Engine, AnUnclosedListSaysWhyWhileVerbose) {
  const char *at = "(16";
  EXPECT_EQ(vexaCallMathFunction(&interp, "sqrt", &at), nullptr);
  EXPECT_NE(output.find("Expression in function 'sqrt' '(16' has too many (\r\n"), std::string::npos);
  // Only the message depends on this option; the call still fails with null. Output is cleared and
  // at is set again, since the first call wrote to one and may have moved the other.
  opt_verbose = 0;
  output.clear();
  at = "(16";
  EXPECT_EQ(vexaCallMathFunction(&interp, "sqrt", &at), nullptr);
  EXPECT_EQ(output, "");
}

// The two lookups do not accept the same names: error has an arity of 1 but is not reported as a
// math function. An unknown name gives -1, because 0 is a real answer for srand, which takes no
// argument. Since "Round" gives -1, a name accepted by the first lookup must be put in lower case
// before its arity is asked for.
TEST(MathTable, NamesIgnoreCaseButArityLookupsDoNot) {
  EXPECT_EQ(vexaIsMathFunction("SQRT"), 1);
  EXPECT_EQ(vexaIsMathFunction("error"), 0);
  EXPECT_EQ(vexaIsMathFunction("sqrtx"), 0);
  EXPECT_EQ(vexaMathFunctionArity("error"), 1);
  EXPECT_EQ(vexaMathFunctionArity("srand"), 0);
  EXPECT_EQ(vexaMathFunctionArity("round"), 2);
  EXPECT_EQ(vexaMathFunctionArity("Round"), -1);
}

}  // namespace
