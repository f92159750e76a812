// The operator commands called directly on a prepared interpreter: every operator
// on integers, decimals and radix forms, the division and shift faults, power
// overflow, string comparison and compound assignment to variables and values.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "commands/language/operators.h"
#include "commands/system/option_commands.h"
#include "interp/variables.h"
#include "interp/vexa.h"

namespace {

// A case: the command words, the status and result expected, and a text that the
// printed output must hold ("" for none). "prev" is the result before the call, so
// a case expecting it proves the result was left alone.
struct OperatorCase {
  // The first word is the command's own name and counts towards the number of arguments, so {"+",
  // "1"} is a call with argc 2.
  std::vector<std::string> words;
  // The tables expect 0 for a computed result, 1 for a reported error and VEXA_STOP for a call
  // refused because of its word count.
  int status;
  // Compared as exact text, so a decimal result must be spelled with all of its printed places.
  std::string result;
  // Matched as a part of the output, so a case can pick out one piece of a longer report. An empty
  // text is a demand of its own: nothing at all may be printed.
  std::string output;
};

// GoogleTest prints a failing parameter through this operator and finds it by argument lookup, so
// it must stay in the namespace of OperatorCase. The braces keep empty words visible: {"eq", "",
// "x"} prints as {eq} {} {x}.
std::ostream &operator<<(std::ostream &out, const OperatorCase &c) {
  for (const std::string &w : c.words) out << "{" << w << "} ";
  return out;
}

// Owns one interpreter for the length of a test. Each case builds its own, so variables, call
// frames and results do not carry over to the next one.
struct Interp {
  vexaInterp interp{};
  // The option reset takes no interpreter, so the options are shared by the whole process. They
  // are reset here and again in the destructor to keep a test from leaking its settings.
  // opt_verbose is set last so that the reset cannot undo it.
  Interp() {
    vexaOptionsResetForTests();
    vexaInterpInit(&interp);
    opt_verbose = 1;  // reports are printed, so their texts can be checked
  }
  // Drops every frame that is still on the stack, which is why tests may push frames and never pop
  // them.
  ~Interp() {
    while (interp.callframe) vexaDropCallFrame(&interp);
    // The result text is heap memory held by the interpreter, so a pointer to it must not be used
    // once the fixture is gone.
    free(interp.result);
    vexaOptionsResetForTests();
  }

  // Runs a handler on the words with "prev" as the previous result; the printed
  // output goes to *output.
  int run(vexaCmdFunc handler, const std::vector<std::string> &words, std::string *output) {
    // Handlers take writable char pointers while the case tables are const, hence the copies. The
    // vector must be complete before pointers are taken from it: growing it would move the strings
    // and leave argv dangling.
    std::vector<std::string> copies(words);
    std::vector<char *> argv;
    for (std::string &w : copies) argv.push_back(w.data());
    // The closing null is not counted: three words give argc 3 with argv[3] null.
    argv.push_back(nullptr);
    // Set afresh for every call and before the capture starts, so a result left by an earlier
    // command cannot pass for the one expected.
    vexaSetResult(&interp, "prev", 0);
    // Capturing begins just before the handler and ends right after it. GoogleTest allows one
    // stdout capture at a time, so nothing between the two may return early.
    testing::internal::CaptureStdout();
    int status = handler(&interp, (int32_t)words.size(), argv.data(), nullptr);
    *output = testing::internal::GetCapturedStdout();
    return status;
  }

  std::string value_of(const char *name) {
    vexaVar *v = vexaGetVar(&interp, name, -1);
    return v && v->val ? v->val : "<none>";
  }
};

// Runs one case on a fresh interpreter. The checks are EXPECT rather than ASSERT, so a wrong
// status still lets the result and the output be reported. The result is read while the fixture is
// alive, since its destructor frees that text.
void check_case(vexaCmdFunc handler, const OperatorCase &c) {
  Interp fixture;
  std::string output;
  int status = fixture.run(handler, c.words, &output);
  EXPECT_EQ(status, c.status);
  EXPECT_STREQ(vexaResultText(&fixture.interp), c.result.c_str());
  if (c.output.empty())
    EXPECT_EQ(output, "");
  else
    EXPECT_NE(output.find(c.output), std::string::npos) << output;
}

// Only the common part of the report, so one constant serves all the commands tested here.
const char kWrongArgs[] = "Wrong number of args";

// ---- Arithmetic, bitwise and logical words ----

class MathOperator : public ::testing::TestWithParam<OperatorCase> {};
// One handler serves all these words and picks the operation from the first one, so a word it does
// not know, such as "plus", can be passed to it as well.
TEST_P(MathOperator, ComputesOrReports) { check_case(vexaCommandMath, GetParam()); }

// Sums and products wrap at 64 bits: 4294967296 * 4294967297 is 2^64 + 2^32, which leaves
// 4294967296. Division truncates towards zero, so 7 / -2 is -3, and the remainder takes the sign
// of the left operand, so -7 % 2 is -1. A surplus word is ignored, and an unknown operator gives 0
// without a report.
INSTANTIATE_TEST_SUITE_P(
    Integers, MathOperator,
    ::testing::Values(
        OperatorCase{{"+", "1", "2"}, 0, "3", ""}, OperatorCase{{"-", "1", "2"}, 0, "-1", ""},
        OperatorCase{{"*", "3", "-4"}, 0, "-12", ""},
        OperatorCase{{"+", "9223372036854775807", "1"}, 0, "-9223372036854775808", ""},
        OperatorCase{{"*", "4294967296", "4294967297"}, 0, "4294967296", ""},
        OperatorCase{{"/", "7", "-2"}, 0, "-3", ""}, OperatorCase{{"%", "-7", "2"}, 0, "-1", ""},
        OperatorCase{{"%", "7", "-1"}, 0, "0", ""}, OperatorCase{{"&", "12", "10"}, 0, "8", ""},
        OperatorCase{{"|", "12", "10"}, 0, "14", ""}, OperatorCase{{"^", "12", "10"}, 0, "6", ""},
        OperatorCase{{"&&", "2", "0"}, 0, "0", ""}, OperatorCase{{"||", "0", "3"}, 0, "1", ""},
        OperatorCase{{"&&", "0x1", "0b1"}, 0, "1", ""},
        // Texts that are no numbers read as 0; "1e5" is the integer 1.
        OperatorCase{{"+", "abc", "1"}, 0, "1", ""}, OperatorCase{{"+", "1e5", "1"}, 0, "2", ""},
        OperatorCase{{"+", "1", "2", "extra"}, 0, "3", ""},
        OperatorCase{{"+", "1"}, VEXA_STOP, "prev", kWrongArgs},
        OperatorCase{{"plus", "1", "2"}, 0, "0", ""}));

// Prefixes work in either letter case, but "&o" and "&x" are not among them: those words read as
// 0, so adding 1 gives 1. A leading zero does not mean octal, so "010" is 10. Sixteen hex F digits
// fill all 64 bits and read as -1, which makes 0 minus that value 1.
INSTANTIATE_TEST_SUITE_P(
    RadixForms, MathOperator,
    ::testing::Values(OperatorCase{{"+", "0x10", "1"}, 0, "17", ""}, OperatorCase{{"+", "0X1f", "0"}, 0, "31", ""},
                      OperatorCase{{"+", "&h10", "1"}, 0, "17", ""}, OperatorCase{{"+", "&H10", "0"}, 0, "16", ""},
                      OperatorCase{{"+", "0b101", "0"}, 0, "5", ""}, OperatorCase{{"+", "&B11", "0"}, 0, "3", ""},
                      OperatorCase{{"+", "0o17", "0"}, 0, "15", ""}, OperatorCase{{"+", "0O17", "0"}, 0, "15", ""},
                      OperatorCase{{"+", "&o17", "1"}, 0, "1", ""}, OperatorCase{{"+", "&x10", "1"}, 0, "1", ""},
                      OperatorCase{{"+", "010", "0"}, 0, "10", ""},
                      OperatorCase{{"-", "0", "0xFFFFFFFFFFFFFFFF"}, 0, "1", ""}));

// Division by zero sets the result to "0" and quotes the operands as written, while a remainder by
// zero leaves the previous result alone. Either operand with a decimal point selects the float
// report. The lowest integer divided by -1 would be 9223372036854775808, one more than fits, and
// the remainder is refused for the same operands; dividing by 1 shows that the operand itself is
// accepted.
INSTANTIATE_TEST_SUITE_P(
    DivisionFaults, MathOperator,
    ::testing::Values(
        OperatorCase{{"/", "1", "0"}, 1, "0", "Integer division by zero (1 / 0) at level 0 in root"},
        OperatorCase{{"/", "1.0", "0"}, 1, "0", "Float division by zero (1.0 / 0) at level 0 in root"},
        OperatorCase{{"/", "1", "0.0"}, 1, "0", "Float division by zero (1 / 0.0)"},
        OperatorCase{{"%", "1", "0"}, 1, "prev", "Exception in '%' at line"},
        OperatorCase{{"%", "1", "0"}, 1, "prev", "(Division by zero)"},
        OperatorCase{{"%", "1.5", "0"}, 1, "prev", "(Division by zero)"},
        OperatorCase{{"/", "-9223372036854775808", "-1"}, 1, "prev", "(Integer math error)"},
        OperatorCase{{"%", "-9223372036854775808", "-1"}, 1, "prev", "(Integer math error)"},
        OperatorCase{{"/", "-9223372036854775808", "1"}, 0, "-9223372036854775808", ""}));

// Without a width, ">>" is logical and results print unsigned: -1 >> 60 keeps the top four bits,
// giving 15, and counts of 64 or more give 0. With a width, the full value is shifted first and
// masked afterwards: 256 >> 1 at width 8 is 128, where masking first would give 0. Likewise
// 0x12345 << 4 is 0x123450, cut to 0x3450, or 13392. Width 7 acts as if none were given, as the
// logical result for -8 shows. A negative count is an error with or without a width.
INSTANTIATE_TEST_SUITE_P(
    Shifts, MathOperator,
    ::testing::Values(
        OperatorCase{{">>", "-1", "60"}, 0, "15", ""}, OperatorCase{{">>", "-8", "1"}, 0, "9223372036854775804", ""},
        OperatorCase{{">>", "-1", "64"}, 0, "0", ""}, OperatorCase{{">>", "-1", "1000"}, 0, "0", ""},
        OperatorCase{{"<<", "1", "63"}, 0, "9223372036854775808", ""}, OperatorCase{{"<<", "1", "64"}, 0, "0", ""},
        OperatorCase{{"<<", "1", "99999999999"}, 0, "0", ""},
        // Widths 8, 16 and 32; ">>" is then arithmetic.
        OperatorCase{{">>", "-1", "60", "8"}, 0, "255", ""}, OperatorCase{{">>", "-256", "4", "16"}, 0, "65520", ""},
        OperatorCase{{">>", "-256", "4", "32"}, 0, "4294967280", ""},
        OperatorCase{{">>", "256", "1", "8"}, 0, "128", ""}, OperatorCase{{">>", "-1", "200", "8"}, 0, "255", ""},
        OperatorCase{{"<<", "1", "3", "8"}, 0, "8", ""}, OperatorCase{{"<<", "1", "8", "8"}, 0, "0", ""},
        OperatorCase{{"<<", "0x1ff", "1", "8"}, 0, "254", ""},
        OperatorCase{{"<<", "0x12345", "4", "16"}, 0, "13392", ""},
        OperatorCase{{"<<", "1", "16", "16"}, 0, "0", ""}, OperatorCase{{"<<", "-1", "4", "32"}, 0, "4294967280", ""},
        OperatorCase{{"<<", "-1", "40", "32"}, 0, "0", ""}, OperatorCase{{"<<", "5", "2", "7"}, 0, "20", ""},
        OperatorCase{{">>", "-8", "1", "7"}, 0, "9223372036854775804", ""},
        OperatorCase{{">>", "1", "-1"}, 1, "prev", "(Negative shift argument)"},
        OperatorCase{{"<<", "1", "-1", "8"}, 1, "prev", "(Negative shift argument)"}));

// Overflow is not reported in general: 3 ** 40 wraps to a negative number and 2 ** 64 to 0. The
// reported cases are 2 ** 63 and -2 ** 63, whose 64-bit pattern is that of the lowest integer. An
// exponent of 4294967296 cut to 32 bits would be 0 and give 1, so the expected 0 shows that the
// upper bits count. With a negative exponent, 2 gives 0, while 1 and -1 keep their size and take
// the sign from the exponent's parity.
INSTANTIATE_TEST_SUITE_P(
    Powers, MathOperator,
    ::testing::Values(OperatorCase{{"**", "2", "0"}, 0, "1", ""}, OperatorCase{{"**", "0", "0"}, 0, "1", ""},
                      OperatorCase{{"**", "2", "10"}, 0, "1024", ""}, OperatorCase{{"**", "-3", "3"}, 0, "-27", ""},
                      OperatorCase{{"**", "3", "40"}, 0, "-6289078614652622815", ""},
                      OperatorCase{{"**", "2", "63"}, 1, "prev", "(** Math overflow)"},
                      OperatorCase{{"**", "-2", "63"}, 1, "prev", "(** Math overflow)"},
                      OperatorCase{{"**", "2", "64"}, 0, "0", ""},
                      // Huge exponents finish at once; every exponent bit counts.
                      OperatorCase{{"**", "3", "2000000000"}, 0, "-4571809428295053311", ""},
                      OperatorCase{{"**", "2", "4294967296"}, 0, "0", ""},
                      OperatorCase{{"**", "1", "9223372036854775807"}, 0, "1", ""},
                      // Negative exponents follow integer division.
                      OperatorCase{{"**", "2", "-1"}, 0, "0", ""}, OperatorCase{{"**", "1", "-5"}, 0, "1", ""},
                      OperatorCase{{"**", "-1", "-3"}, 0, "-1", ""}, OperatorCase{{"**", "-1", "-4"}, 0, "1", ""},
                      OperatorCase{{"**", "0", "-1"}, 1, "prev", "(Division by zero)"}));

// One operand with a decimal point moves the whole operation to floating point, printed with
// fifteen places; "&&" and "||" still answer plain 0 or 1. Bitwise words drop the fraction first,
// so 12.9 & 10 is 12 & 10, or 8. "+" reads "0x10" as 16 here, but "^" counts it as 0 and leaves
// 12. ">>" keeps the sign, unlike the integer form without a width. Infinity is spelled "1.#INF"
// padded to fifteen places, and the thirty-digit sum shows the exact value of the nearest double.
INSTANTIATE_TEST_SUITE_P(
    Decimals, MathOperator,
    ::testing::Values(
        OperatorCase{{"+", "1.5", "1"}, 0, "2.500000000000000", ""},
        OperatorCase{{"-", "1", "0.25"}, 0, "0.750000000000000", ""},
        OperatorCase{{"*", "1.5", "2"}, 0, "3.000000000000000", ""},
        OperatorCase{{"/", "1", "4.0"}, 0, "0.250000000000000", ""},
        OperatorCase{{"**", "2.0", "0.5"}, 0, "1.414213562373095", ""},
        OperatorCase{{"%", "7.5", "2"}, 0, "1.500000000000000", ""},
        OperatorCase{{"%", "-7.5", "2"}, 0, "-1.500000000000000", ""},
        // Far beyond 32-bit quotients the remainder stays exact.
        OperatorCase{{"%", "10000000000.5", "3"}, 0, "1.500000000000000", ""},
        OperatorCase{{"+", "0x10", "0.5"}, 0, "16.500000000000000", ""},
        OperatorCase{{"+", ".5", ".5"}, 0, "1.000000000000000", ""},
        OperatorCase{{"+", "-.5", "0"}, 0, "-0.500000000000000", ""},
        OperatorCase{{"+", "1.", "1"}, 0, "2.000000000000000", ""},
        OperatorCase{{"&&", "1.5", "0"}, 0, "0", ""}, OperatorCase{{"||", "0.0", "2"}, 0, "1", ""},
        OperatorCase{{"&", "12.9", "10"}, 0, "8.000000000000000", ""},
        OperatorCase{{"^", "12.0", "0x10"}, 0, "12.000000000000000", ""},
        OperatorCase{{">>", "-16.0", "2"}, 0, "-4.000000000000000", ""},
        OperatorCase{{">>", "-1.0", "64"}, 0, "-1.000000000000000", ""},
        OperatorCase{{"<<", "1.0", "3"}, 0, "8.000000000000000", ""},
        OperatorCase{{"<<", "1.0", "64"}, 0, "0.000000000000000", ""},
        OperatorCase{{"<<", "1.0", "-1"}, 1, "prev", "(Negative shift argument)"},
        OperatorCase{{"**", "10.0", "400"}, 0, "1.#INF00000000000", ""},
        OperatorCase{{"**", "-10.0", "401"}, 0, "-1.#INF00000000000", ""},
        OperatorCase{{"+", "123456789012345678901234567890.0", "0"}, 0,
                     "123456789012345677877719597056.000000000000000", ""},
        OperatorCase{{"plus", "1.5", "2"}, 0, "0.000000000000000", ""}));

// Products of this size print with a single decimal place. 9 * 10^18 still lies below 2^63, about
// 9.22 * 10^18, and is printed; 2.5 * 10^19 lies above it and is reported as an error, leaving the
// previous result.
INSTANTIATE_TEST_SUITE_P(
    LargeProducts, MathOperator,
    ::testing::Values(OperatorCase{{"*", "3000000000.0", "3000000000"}, 0, "9000000000000000000.0", ""},
                      OperatorCase{{"*", "5000000000.0", "5000000000"}, 1, "prev", "(Float math error)"}));

// ---- Relational words ----

class CompareOperator : public ::testing::TestWithParam<OperatorCase> {};
TEST_P(CompareOperator, ComparesNumbersOrTexts) { check_case(vexaCommandCompare, GetParam()); }

// Two numbers compare by value, so 2 < 10 holds although "2" sorts after "10" as text. One operand
// that is no number turns both into strings. Under "-unsigned", which is found even behind a
// surplus word, -1 becomes the largest value. The byte 0xE9 must sort after "a", so bytes compare
// unsigned. An unknown word gives 0 with status 0 and is reported for integers only, not for
// decimals or texts.
INSTANTIATE_TEST_SUITE_P(
    All, CompareOperator,
    ::testing::Values(
        OperatorCase{{"<", "2", "10"}, 0, "1", ""}, OperatorCase{{">", "2", "10"}, 0, "0", ""},
        OperatorCase{{">=", "3", "3"}, 0, "1", ""}, OperatorCase{{"<=", "4", "3"}, 0, "0", ""},
        OperatorCase{{"==", "5", "5"}, 0, "1", ""}, OperatorCase{{"!=", "5", "5"}, 0, "0", ""},
        OperatorCase{{">=", "0x10", "16"}, 0, "1", ""}, OperatorCase{{"==", "0b11", "3"}, 0, "1", ""},
        OperatorCase{{"<", "1.5", "2"}, 0, "1", ""}, OperatorCase{{"==", "1.0", "1"}, 0, "1", ""},
        OperatorCase{{"<", "0x10", "1.5"}, 0, "0", ""},
        OperatorCase{{"<", "-1", "1"}, 0, "1", ""}, OperatorCase{{"<", "-1", "1", "-unsigned"}, 0, "0", ""},
        OperatorCase{{">", "-1", "1", "x", "-unsigned"}, 0, "1", ""},
        // Texts that are no numbers compare as strings, "{}" being empty.
        OperatorCase{{">", "abd", "abc"}, 0, "1", ""}, OperatorCase{{"<", "ab", "abc"}, 0, "1", ""},
        OperatorCase{{"<", "1", "abc"}, 0, "1", ""}, OperatorCase{{"<", "10", "x9"}, 0, "1", ""},
        OperatorCase{{"==", "{}", ""}, 0, "1", ""}, OperatorCase{{"!=", "{}", "x"}, 0, "1", ""},
        OperatorCase{{"<", "a", "\xe9"}, 0, "1", ""},
        OperatorCase{{"<", "1"}, VEXA_STOP, "prev", kWrongArgs},
        OperatorCase{{"cmp", "1", "2"}, 0, "0", "Unhandled operator 'cmp' in relational"},
        OperatorCase{{"cmp", "1.5", "2"}, 0, "0", ""}, OperatorCase{{"cmp", "a", "b"}, 0, "0", ""}));

// ---- String comparison words ----

class StringCompareOperator : public ::testing::TestWithParam<OperatorCase> {};
// The same words go through text comparison whatever they look like, so "10" and "10.0" differ
// here although "==" would find them equal.
TEST_P(StringCompareOperator, ComparesTexts) { check_case(vexaCommandStringCompare, GetParam()); }

// "_" is 95, "A" is 65 and "a" is 97, so "_" sorts after "A" as written but before it once folded.
// "-nocase" is refused on a word that is already case-blind, while an unknown option is ignored.
// "eqn" with 3 compares only "abc" and finds equality; with 4 it reaches "d" against "x". A length
// beyond both texts compares them whole, even when it exceeds 32 bits.
INSTANTIATE_TEST_SUITE_P(
    All, StringCompareOperator,
    ::testing::Values(
        OperatorCase{{"eq", "abc", "abc"}, 0, "1", ""}, OperatorCase{{"ne", "abc", "abd"}, 0, "1", ""},
        OperatorCase{{"lt", "abc", "abd"}, 0, "1", ""}, OperatorCase{{"gt", "b", "a"}, 0, "1", ""},
        OperatorCase{{"le", "a", "a"}, 0, "1", ""}, OperatorCase{{"ge", "a", "b"}, 0, "0", ""},
        OperatorCase{{"lt", "a", "\xe9"}, 0, "1", ""}, OperatorCase{{"eq", "{}", "\"\""}, 0, "1", ""},
        OperatorCase{{"eq", "", "x"}, 0, "0", ""}, OperatorCase{{"eq", "10", "10.0"}, 0, "0", ""},
        // Case-blind words fold to lower case: "_" sorts before letters.
        OperatorCase{{"eqi", "ABC", "abc"}, 0, "1", ""}, OperatorCase{{"lti", "a", "B"}, 0, "1", ""},
        OperatorCase{{"lt", "a", "B"}, 0, "0", ""}, OperatorCase{{"gei", "_", "A"}, 0, "0", ""},
        OperatorCase{{"nei", "x", "X"}, 0, "0", ""}, OperatorCase{{"gti", "b", "A"}, 0, "1", ""},
        OperatorCase{{"lei", "A", "a"}, 0, "1", ""},
        OperatorCase{{"eq", "ABC", "abc", "-nocase"}, 0, "1", ""},
        OperatorCase{{"lt", "_", "A", "-nocase"}, 0, "1", ""},
        OperatorCase{{"eqi", "a", "A", "-nocase"}, VEXA_STOP, "prev", kWrongArgs},
        OperatorCase{{"eq", "a", "a", "-other"}, 0, "1", ""},
        // Lengths: only eqn and nen take one.
        OperatorCase{{"eqn", "abcdef", "abcxyz", "3"}, 0, "1", ""},
        OperatorCase{{"eqn", "abcdef", "abcxyz", "4"}, 0, "0", ""},
        OperatorCase{{"nen", "abcdef", "abcxyz", "4"}, 0, "1", ""},
        OperatorCase{{"eqn", "abc", "ABD", "2", "-nocase"}, 0, "1", ""},
        OperatorCase{{"eqn", "abc", "ABD", "2"}, 0, "0", ""},
        // A length is a plain word: "-1" is skipped like an option.
        OperatorCase{{"eqn", "a", "b", "-1"}, VEXA_STOP, "prev", kWrongArgs},
        OperatorCase{{"eqn", "ab", "ab", "99999999999"}, 0, "1", ""},
        OperatorCase{{"eq", "a", "b", "c"}, VEXA_STOP, "prev", kWrongArgs},
        OperatorCase{{"eqn", "a", "b"}, VEXA_STOP, "prev", kWrongArgs},
        OperatorCase{{"eqn", "a", "a", "{}"}, VEXA_STOP, "prev", kWrongArgs},
        OperatorCase{{"eq", "a"}, VEXA_STOP, "prev", kWrongArgs}));

// ---- "!" and "~" ----

class NotOperator : public ::testing::TestWithParam<OperatorCase> {};
TEST_P(NotOperator, NegatesNumbers) { check_case(vexaCommandNot, GetParam()); }

// Decimals are truncated before the operation: 1.9 becomes 1, so "~" gives -2, and -.5 becomes 0,
// so "!" gives 1. An empty word gives 1 for both operators, unlike "~" on "0", which gives -1.
// This command is stricter than the arithmetic one: "0b1" and "abc" are errors here, not numbers
// or 0, and a surplus word is refused unless it is an option.
INSTANTIATE_TEST_SUITE_P(
    All, NotOperator,
    ::testing::Values(OperatorCase{{"!", "0"}, 0, "1", ""}, OperatorCase{{"!", "5"}, 0, "0", ""},
                      OperatorCase{{"!", ""}, 0, "1", ""}, OperatorCase{{"~", ""}, 0, "1", ""},
                      OperatorCase{{"~", "0"}, 0, "-1", ""},
                      OperatorCase{{"~", "0", "-unsigned"}, 0, "18446744073709551615", ""},
                      OperatorCase{{"!", "0", "-unsigned"}, 0, "1", ""}, OperatorCase{{"!", "0x0"}, 0, "1", ""},
                      OperatorCase{{"~", "0XF"}, 0, "-16", ""}, OperatorCase{{"~", "1.9"}, 0, "-2", ""},
                      OperatorCase{{"!", "-.5"}, 0, "1", ""}, OperatorCase{{"~", " 7"}, 0, "-8", ""},
                      OperatorCase{{"!", "0b1"}, 1, "prev",
                                   "!: Invalid argument '0b1' (expected a number) at level 0 in root"},
                      OperatorCase{{"~", "0xfg"}, 1, "prev", "Invalid argument '0xfg'"},
                      OperatorCase{{"~", "abc"}, 1, "prev", "Invalid argument 'abc'"},
                      OperatorCase{{"~", "0", "extra"}, VEXA_STOP, "prev", kWrongArgs},
                      OperatorCase{{"!"}, VEXA_STOP, "prev", kWrongArgs}));

// ---- Compound assignment ----

// A case with the variable v holding a value first ("-" for no variable), and the
// value v must hold afterwards.
struct AssignCase {
  // An empty text still creates the variable, with an empty value; only "-" leaves it out.
  std::string initial;
  // The second word of the call is the target, either the name v or a plain value.
  OperatorCase call;
  std::string stored;
};

// Reuses the printer for the inner call, so a failing case reads like v=5 {+=} {v} {2}.
std::ostream &operator<<(std::ostream &out, const AssignCase &c) { return out << "v=" << c.initial << " " << c.call; }

class CombiOperator : public ::testing::TestWithParam<AssignCase> {};

TEST_P(CombiOperator, AssignsToVariableOrValue) {
  const AssignCase &c = GetParam();
  Interp fixture;
  if (c.initial != "-") {
    // ASSERT ends the test here, because without the variable the call would treat "v" as a plain
    // value and the later checks would mislead.
    ASSERT_EQ(set_var(&fixture.interp, "v", c.initial.c_str(), nullptr), 0);
  }
  std::string output;
  EXPECT_EQ(fixture.run(vexaCommandCombiMath, c.call.words, &output), c.call.status);
  EXPECT_STREQ(vexaResultText(&fixture.interp), c.call.result.c_str());
  if (c.call.output.empty())
    EXPECT_EQ(output, "");
  else
    EXPECT_NE(output.find(c.call.output), std::string::npos) << output;
  EXPECT_EQ(fixture.value_of("v"), c.stored);
  // A plain value never becomes a variable.
  bool was_variable = c.call.words[1] == "v" && c.initial != "-";
  // Looks up the target word itself, so {"+=", "5", "2"} must not leave a variable named "5"
  // behind, nor may a missing v be created by assigning to it.
  EXPECT_EQ(vexaGetVar(&fixture.interp, c.call.words[1].c_str(), -1) != nullptr, was_variable);
}

// An empty variable counts as 0, and so does the name of a missing one. "-unsigned" changes the
// stored text as well as the result: -1 / 2 becomes (2^64 - 1) / 2, or 9223372036854775807. Errors
// leave both the variable and the previous result alone, even for "/=" by zero, where plain "/"
// would set "0". Bitwise words refuse decimals instead of truncating them, and "%=" is not an
// operator of this command.
INSTANTIATE_TEST_SUITE_P(
    All, CombiOperator,
    ::testing::Values(
        AssignCase{"5", {{"+=", "v", "2"}, 0, "7", ""}, "7"}, AssignCase{"", {{"+=", "v", "2"}, 0, "2", ""}, "2"},
        AssignCase{"-", {{"+=", "5", "2"}, 0, "7", ""}, "<none>"},
        AssignCase{"-", {{"+=", "v", "2"}, 0, "2", ""}, "<none>"},
        AssignCase{"4", {{"-=", "v", "6"}, 0, "-2", ""}, "-2"}, AssignCase{"4", {{"*=", "v", "6"}, 0, "24", ""}, "24"},
        AssignCase{"-7", {{"/=", "v", "2"}, 0, "-3", ""}, "-3"}, AssignCase{"3", {{"|=", "v", "4"}, 0, "7", ""}, "7"},
        AssignCase{"6", {{"&=", "v", "3"}, 0, "2", ""}, "2"}, AssignCase{"6", {{"^=", "v", "3"}, 0, "5", ""}, "5"},
        AssignCase{"9223372036854775807", {{"+=", "v", "1"}, 0, "-9223372036854775808", ""}, "-9223372036854775808"},
        AssignCase{"-1", {{"/=", "v", "2", "-unsigned"}, 0, "9223372036854775807", ""}, "9223372036854775807"},
        AssignCase{"-1", {{"+=", "v", "0", "-unsigned"}, 0, "18446744073709551615", ""}, "18446744073709551615"},
        // No radix prefixes here: "0x10" reads as 0.
        AssignCase{"0x10", {{"+=", "v", "1"}, 0, "1", ""}, "1"},
        AssignCase{"1", {{"-=", "v", "0.5"}, 0, "0.500000000000000", ""}, "0.500000000000000"},
        AssignCase{"1.5", {{"*=", "v", "2"}, 0, "3.000000000000000", ""}, "3.000000000000000"},
        AssignCase{"1", {{"/=", "v", "4.0"}, 0, "0.250000000000000", ""}, "0.250000000000000"},
        AssignCase{"5", {{"/=", "v", "0"}, 1, "prev", "/=: Division by zero at level 0 in root"}, "5"},
        AssignCase{"5", {{"/=", "v", "0.0"}, 1, "prev", "/=: Division by zero"}, "5"},
        AssignCase{"5", {{"&=", "v", "1.5"}, 1, "prev", "&=: Unhandled float operator at level 0 in root"}, "5"},
        AssignCase{"5", {{"%=", "v", "2"}, 1, "prev", "%=: Unhandled integer operator at level 0 in root"}, "5"},
        AssignCase{"-9223372036854775808", {{"/=", "v", "-1"}, 1, "prev", "vexaCommandCombiMath"},
                   "-9223372036854775808"},
        AssignCase{"5", {{"+=", "v"}, VEXA_STOP, "prev", kWrongArgs}, "5"}));

// GoogleTest builds a new object for each TEST_F, so the constants and frames made by one test are
// gone before the next.
struct CombiFixture : ::testing::Test {
  Interp fixture;
  std::string output;
};

TEST_F(CombiFixture, ConstantIsRefusedAndKeepsItsValue) {
  ASSERT_EQ(vexaCreateConst(&fixture.interp, "c", "5", 1, 0), 0);
  // The refusal must come before any write: the command fails, and the value read back below is
  // still "5".
  EXPECT_EQ(fixture.run(vexaCommandCombiMath, {"+=", "c", "1"}, &output), 1);
  EXPECT_NE(output.find("+=: Variable 'c', object type 'const' not handled"), std::string::npos) << output;
  EXPECT_EQ(fixture.value_of("c"), "5");
}

TEST_F(CombiFixture, WriteGoesThroughTheLinkToItsTarget) {
  ASSERT_EQ(set_var(&fixture.interp, "target", "10", nullptr), 0);
  // The pointer is taken before the new frame is pushed, so finding the target does not depend on
  // what a lookup from inside "p" can see.
  vexaVar *target = vexaGetVar(&fixture.interp, "target", -1);
  vexaPushCallFrame(&fixture.interp, "p");
  ASSERT_EQ(set_var(&fixture.interp, "local", "10", nullptr), 0);
  vexaVar *local = vexaGetVar(&fixture.interp, "local", -1);
  // The link is made by hand through the parent pointer. Both variables start at 10, so a sum of
  // 15 is right whichever of the two values the command reads.
  local->parent = target;
  EXPECT_EQ(fixture.run(vexaCommandCombiMath, {"+=", "local", "5"}, &output), 0);
  EXPECT_STREQ(vexaResultText(&fixture.interp), "15");
  EXPECT_STREQ(target->val, "15");
  // The write must reach both ends: the target, and the copy of the value that the linking
  // variable keeps for itself.
  EXPECT_STREQ(local->val, "15");
}

// The variable named in the call is an ordinary one, so checking its own type is not enough; the
// command has to look at what its parent link points to. A write that slipped through would turn 5
// into 10.
TEST_F(CombiFixture, LinkToAConstantIsRefused) {
  ASSERT_EQ(vexaCreateConst(&fixture.interp, "c", "5", 1, 0), 0);
  vexaVar *constant = vexaGetVar(&fixture.interp, "c", -1);
  vexaPushCallFrame(&fixture.interp, "p");
  ASSERT_EQ(set_var(&fixture.interp, "local", "5", nullptr), 0);
  // Resolved after the push, so it is the variable of frame "p" that gets the link, not one of the
  // frame below.
  vexaGetVar(&fixture.interp, "local", -1)->parent = constant;
  EXPECT_EQ(fixture.run(vexaCommandCombiMath, {"*=", "local", "2"}, &output), 1);
  EXPECT_STREQ(constant->val, "5");
}

// ---- The word lists the registration loops over ----

TEST(OperatorWords, ListsHoldEveryWordOnce) {
  struct List {
    const char *const *words;
    int32_t count;
    // Written out by hand and kept apart from the array counts, so a word that is added or lost
    // makes the test fail until this number is changed too.
    int32_t expected;
  } lists[] = {{vexaMathWords, vexaMathWordCount, 13},
               {vexaCompareWords, vexaCompareWordCount, 6},
               {vexaCombiMathWords, vexaCombiMathWordCount, 7},
               {vexaStringCompareWords, vexaStringCompareWordCount, 14}};
  // Collects the words of all four lists together, so a word that appears in two different lists
  // is caught as well as one repeated within a list.
  std::vector<std::string> all;
  for (const List &l : lists) {
    EXPECT_EQ(l.count, l.expected);
    for (int32_t k = 0; k < l.count; ++k) all.push_back(l.words[k]);
  }
  // adjacent_find compares neighbours only, so the words must be sorted first to bring equal ones
  // side by side. Reaching the end means that no duplicate was found.
  std::sort(all.begin(), all.end());
  EXPECT_EQ(std::adjacent_find(all.begin(), all.end()), all.end());
}

}  // namespace
