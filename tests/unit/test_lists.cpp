// The list routines other areas call (the list builder, brace stripping, the
// nested rewriter of lset, index words, list sorting) and lmap, which needs an
// "apply" command to run its lambda.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "commands/language/list_transforms.h"
#include "commands/language/lists.h"
#include "incw/dynamic_strings.h"
#include "interp/subst.h"
#include "interp/variables.h"
#include "tests/unit/interp_fixture.h"

namespace {

// The text of a heap result, released; "<none>" for null.
std::string take(char *text) {
  // The copy is taken before the buffer is released, since the returned string must not point into
  // freed memory; free accepts null, so both cases share one path.
  std::string out = text ? text : "<none>";
  free(text);
  return out;
}

// A null element counts as an empty one, so entries 2 and 3 both give {}. A word that already
// starts with "{" gets no second pair even when it holds a blank: "{p} q" goes out unchanged,
// while "b c" becomes {b c}.
TEST(ListBuilder, BracesBlankOrTabAndWritesEmptyElementsAsBraces) {
  const char *words[] = {"a", "b c", "", nullptr, "d\te", "{x y}", "{p} q", "\\{"};
  EXPECT_EQ(take(vexaJoinList(words, 8, 0)), "a {b c} {} {} {d\te} {x y} {p} q \\{");
}

// The last argument caps how many words are used. A cap of 2 cuts three words to "a b". In the
// third call the cap exceeds the count of 2, and the count still rules: the "c" that lies in the
// array is not read.
TEST(ListBuilder, MaxCutsTheArrayOnlyWhenReached) {
  const char *words[] = {"a", "b", "c"};
  EXPECT_EQ(take(vexaJoinList(words, 3, 2)), "a b");
  EXPECT_EQ(take(vexaJoinList(words, 3, 3)), "a b c");
  EXPECT_EQ(take(vexaJoinList(words, 2, 3)), "a b");
}

// The null array comes with a count of 3, so the pointer has to be checked apart from the count.
// Zero and negative counts must give null too, not an empty text.
TEST(ListBuilder, AbsentArrayOrNoStringsGiveNoText) {
  const char *words[] = {"a"};
  EXPECT_EQ(take(vexaJoinList(nullptr, 3, 0)), "<none>");
  EXPECT_EQ(take(vexaJoinList(words, 0, 0)), "<none>");
  EXPECT_EQ(take(vexaJoinList(words, -1, 0)), "<none>");
}

// The field after holds the text expected in the buffer, stripped the expected return value: 1
// when braces were removed, 0 when the text must come back unchanged.
struct StripCase {
  const char *text;
  const char *after;
  int stripped;
};

class StripBraces : public ::testing::TestWithParam<StripCase> {};

TEST_P(StripBraces, KeepsWhatLiesBetweenFirstOpenAndLastClose) {
  // The routine edits its argument in place, so each case works on a writable copy of the literal.
  std::string text = GetParam().text;
  int stripped = vexaStripBraces(&text[0]);
  // The string object still has its old length after the in-place cut. Shrinking it to the new
  // terminator keeps leftover bytes out of the comparison: "{a b}" has length 5, its result "a b"
  // length 3.
  text.resize(strlen(text.c_str()));
  EXPECT_EQ(stripped, GetParam().stripped);
  EXPECT_EQ(text, GetParam().after);
}

// Text outside the pair is dropped with the braces, so "x{a}y" gives "a", and inner pairs stay, so
// "{{a} b}" gives "{a} b". A lone brace strips nothing, and neither does "{a}{", where an open
// brace follows the last close.
INSTANTIATE_TEST_SUITE_P(Cases, StripBraces,
                         ::testing::Values(StripCase{"{a b}", "a b", 1}, StripCase{"x{a}y", "a", 1},
                                           StripCase{"{{a} b}", "{a} b", 1}, StripCase{"{}", "", 1},
                                           StripCase{"{a", "{a", 0}, StripCase{"a}", "a}", 0},
                                           StripCase{"{a}{", "{a}{", 0}, StripCase{"plain", "plain", 0},
                                           StripCase{"", "", 0}));

// Index 1 picks "b c" and index 0 within it picks "b". Both levels are rebuilt from their
// elements, which is why the leading blanks and the trailing tab are gone and "X c" gets its
// braces back.
TEST(ListSetNested, ReplacesAnElementOneLevelDown) {
  int32_t indices[] = {1, 0};
  int32_t failure = 0;
  EXPECT_EQ(take(vexaListSetNested("  a {b c} d\t", indices, 2, 0, "X", &failure)), "a {X c} d");
  EXPECT_EQ(failure, 0);
}

// Without the braces the new element would vanish from the text and "b" would move to index 0.
TEST(ListSetNested, EmptyValueIsWrittenAsBraces) {
  int32_t indices[] = {0};
  int32_t failure = 0;
  EXPECT_EQ(take(vexaListSetNested("a b", indices, 1, 0, "", &failure)), "{} b");
  EXPECT_EQ(failure, 0);
}

// The indices array has two slots in each case; count tells how many the call may use, so the
// second value is mere filler when count is 1.
struct NestedFailure {
  const char *text;
  int32_t indices[2];
  int32_t count;
  const char *result;
  int32_t failure;
};

class ListSetNestedFailure : public ::testing::TestWithParam<NestedFailure> {};

TEST_P(ListSetNestedFailure, NamesTheFailureAndRejoinsOuterLevels) {
  const NestedFailure &c = GetParam();
  // Starts at 0, which is no failure code, so the codes 1 to 3 in the table can only come from the
  // call.
  int32_t failure = 0;
  EXPECT_EQ(take(vexaListSetNested(c.text, c.indices, c.count, 0, "X", &failure)), c.result);
  EXPECT_EQ(failure, c.failure);
}

// The level decides the code: an index out of range gives 1 above the last level and 3 on the
// last. In the final row index 1 finds "b c" and index 4 misses its two elements, so code 3 comes
// together with a text, the outer list joined again.
INSTANTIATE_TEST_SUITE_P(
    Cases, ListSetNestedFailure,
    ::testing::Values(NestedFailure{"a b", {5, 0}, 2, "<none>", 1},   // past the count above the last level
                      NestedFailure{"a b", {0, 0}, 0, "<none>", 2},   // no index at all
                      NestedFailure{"a b", {2, 0}, 1, "<none>", 3},   // last index past the count
                      NestedFailure{"a b", {-1, 0}, 1, "<none>", 3},  // negative like past the count
                      NestedFailure{"a {b c}", {1, 4}, 2, "a {b c}", 3}));

// The field last is the index of the final element, so -1 describes an empty list.
struct EndIndexCase {
  const char *word;
  int32_t last;
  int32_t index;
};

class EndIndex : public ::testing::TestWithParam<EndIndexCase> {};

TEST_P(EndIndex, ReadsNumbersAndEndForms) {
  EXPECT_EQ(parseEndIndex(GetParam().word, GetParam().last), GetParam().index);
}

// Only the subtracting form is held at 0: "end-20" with last 9 would be -11 and gives 0, while the
// plain number "-4" passes through as -4. "end" on an empty list gives -1, so a caller must be
// ready for negative results. Malformed words give 0.
INSTANTIATE_TEST_SUITE_P(Cases, EndIndex,
                         ::testing::Values(EndIndexCase{"3", 9, 3}, EndIndexCase{"x", 9, 0}, EndIndexCase{"-4", 9, -4},
                                           EndIndexCase{"end", 9, 9}, EndIndexCase{"END", 9, 9},
                                           EndIndexCase{"end-2", 9, 7}, EndIndexCase{"end-20", 9, 0},
                                           EndIndexCase{"end-", 9, 0}, EndIndexCase{"end+1", 9, 0},
                                           EndIndexCase{"end", -1, -1}));

// An order of 1 sorts ascending and 2 descending; the three 16-bit fields are switches for
// ignoring case, integer order and real order.
struct SortCase {
  const char *text;
  int32_t order;
  int16_t nocase, integer, real;
  const char *sorted;
};

class SortList : public ::testing::TestWithParam<SortCase> {};

TEST_P(SortList, OrdersByThePriorityOfItsSwitches) {
  const SortCase &c = GetParam();
  EXPECT_EQ(take(vexaSortList(c.text, c.order, c.nocase, c.integer, c.real)), c.sorted);
}

// With no switch set the words compare as text, so "10" and "100" precede "9", and capitals
// precede small letters: "b a C" descending ends with C. In the 64-bit rows 4294967296 is 2^32;
// its low 32 bits are zero, as are those of its distance to -4294967296, so a comparison cut to 32
// bits would call the two equal.
INSTANTIATE_TEST_SUITE_P(
    Cases, SortList,
    ::testing::Values(SortCase{"10 9 100", 1, 0, 0, 0, "10 100 9"}, SortCase{"10 9 100", 1, 0, 1, 0, "9 10 100"},
                      // Differences beyond 32 bits still order by the full 64-bit values.
                      SortCase{"4294967296 -4294967296 1", 1, 0, 1, 0, "-4294967296 1 4294967296"},
                      SortCase{"4294967296 -4294967296 1", 2, 0, 1, 0, "4294967296 1 -4294967296"},
                      SortCase{"1.25 1.5 -2", 2, 0, 0, 1, "1.5 1.25 -2"},
                      // Integer order wins over real order: 1.9 and 1.2 read as 1.
                      SortCase{"3 1.9 0", 1, 0, 1, 1, "0 1.9 3"}, SortCase{"b A c", 1, 1, 0, 0, "A b c"},
                      SortCase{"b A c", 1, 0, 0, 0, "A b c"}, SortCase{"b a C", 2, 0, 0, 0, "b a C"},
                      // A blank braces an element, a tab does not; empty elements go.
                      SortCase{"{b c} {} a", 1, 0, 0, 0, "a {b c}"}, SortCase{"", 1, 0, 0, 0, "<none>"}));

TEST(SortList, AbsentTextGivesNoText) { EXPECT_EQ(take(vexaSortList(nullptr, 1, 0, 0, 0)), "<none>"); }

// ---- lmap ----

// Stands in for "apply" until the real one is registered: sets the lambda's one
// parameter in the current frame and runs its body there.
int stand_in_apply(vexaInterp *interp, int32_t argc, char **argv, void *) {
  // The count includes the command name, so 3 means the name, the lambda and one value.
  if (argc != 3) return VEXA_ERROR;
  char **parts = nullptr;
  int32_t n = TclTokenised3(argv[1], &parts, 0, nullptr);
  // A lambda that does not split into two parts, or a variable that cannot be set, leaves this
  // status in place.
  int status = VEXA_ERROR;
  if (n == 2 && parts[0] && parts[1] && set_var(interp, parts[0], argv[2], nullptr) == 0)
    status = vexaEval(interp, parts[1], 0, 0, nullptr);
  // Runs after the evaluation because the body being evaluated is parts[1], and on the failing
  // paths as well, so the array is released either way.
  free_string_array(&parts, n);
  return status;
}

class LMap : public ::testing::Test {
 protected:
  InterpFixture fx;
  void SetUp() override {
    fx.open();
    if (!vexaGetCommand(&fx.interp, "apply")) vexaRegisterCommand(&fx.interp, "apply", stand_in_apply, nullptr, 0);
  }
  void TearDown() override { fx.close(); }
};

// The lambda's body returns its parameter, so the result is the input list collected again; "2 3"
// needs braces to remain one element.
TEST_F(LMap, CollectsEachResultBracingBlanks) {
  EXPECT_EQ(fx.eval("lmap {{x} {set x}} {1 {2 3}}"), VEXA_OK);
  EXPECT_EQ(fx.result(), "1 {2 3}");
}

// With no arguments concat returns an empty text, so each of the two elements contributes one {}.
TEST_F(LMap, EmptyResultsAreWrittenAsBraces) {
  EXPECT_EQ(fx.eval("lmap {{x} {concat}} {a b}"), VEXA_OK);
  EXPECT_EQ(fx.result(), "{} {}");
}

// The result of an empty list is the two characters {}, not an empty text.
TEST_F(LMap, ListWithoutElementsGivesBraces) {
  EXPECT_EQ(fx.eval("lmap {{x} {set x}} {}"), VEXA_OK);
  EXPECT_EQ(fx.result(), "{}");
}

TEST_F(LMap, FailingApplicationEndsWithError) {
  // The body stores its element in the global n before lindex fails on the index q. That makes n a
  // record of how far the loop came: 1 after the first element, 2 had it gone on.
  EXPECT_EQ(fx.eval("set n 0; lmap {{x} {set ::n $x; lindex {a b} q}} {1 2}"), VEXA_ERROR);
  EXPECT_EQ(fx.eval("set n"), VEXA_OK);
  EXPECT_EQ(fx.result(), "1");  // the second element never ran
}

// Only the status is checked; what result remains after the break is left open here.
TEST_F(LMap, BreakFromTheLambdaIsAccepted) { EXPECT_EQ(fx.eval("lmap {{x} {break}} {1 2}"), VEXA_OK); }

// ---- split into single characters: the characters that get braces ----

TEST(SplitCharacters, BracesControlCharactersBlanksQuotesAndDollars) {
  InterpFixture fx;
  fx.open();
  // An empty set asks for single characters. The words are writable arrays because argv holds
  // non-const pointers, and the command function is called directly so that no script parser
  // substitutes the quote, dollar and backslash first.
  char word[] = "split", text[] = "a\b\t\n\r \"$\\{", set[] = "";
  char *argv[] = {word, text, set, nullptr};
  EXPECT_EQ(vexaCommandSplit(&fx.interp, 3, argv, nullptr), VEXA_OK);
  EXPECT_EQ(fx.result(), "a {\b} {\t} {\n} {\r} { } {\"} {$} \\ {");
  fx.close();
}

// ---- lset: what a failure leaves in the variable ----

class LSet : public ::testing::Test {
 protected:
  InterpFixture fx;
  void SetUp() override { fx.open(); }
  void TearDown() override { fx.close(); }
  // Reads the variable through a script, so the check also fails when the variable does not exist.
  std::string value(const char *name) {
    EXPECT_EQ(fx.eval(std::string("set ") + name), VEXA_OK);
    return fx.result();
  }
};

TEST_F(LSet, FailureAtTheFirstLevelLeavesTheValue) {
  // The double blanks and the quotes act as a marker: they survive only if the stored text was not
  // split and joined again.
  fx.eval("set v {a  {b c}  \"d\"}");
  EXPECT_EQ(fx.eval("lset v 5 Z"), VEXA_ERROR);
  EXPECT_EQ(value("v"), "a  {b c}  \"d\"");
}

// Index 1 finds {b c}, and index 4 misses inside it. The command reports an error and yet writes
// the variable: the double blanks and the quotes are gone.
TEST_F(LSet, FailureDeeperStoresTheOuterLevelRejoined) {
  fx.eval("set v {a  {b c}  \"d\"}");
  EXPECT_EQ(fx.eval("lset v 1 4 X"), VEXA_ERROR);
  EXPECT_EQ(value("v"), "a {b c} d");
}

// The failing command still leaves a variable behind, so a later read succeeds with an empty text.
TEST_F(LSet, MissingVariableIsCreatedEmpty) {
  EXPECT_EQ(fx.eval("lset fresh 0 x"), VEXA_ERROR);
  EXPECT_EQ(value("fresh"), "");
}

// Inside p, w is only a link to v. Had the write replaced the link with a local value, v would
// still read "a b".
TEST_F(LSet, WritesThroughALinkToItsTarget) {
  fx.eval("set v {a b}; proc p {} {upvar v w; lset w 1 Q}; p");
  EXPECT_EQ(value("v"), "a Q");
}

}  // namespace
