// The list splitters side by side on the same tricky inputs, escaping and
// unescaping, value classes, word joining, and substitution and dereferencing
// on a small interpreter.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "incw/dynamic_strings.h"
#include "interp/errors.h"
#include "interp/subst.h"
#include "interp/variables.h"

namespace {

// "a|b c|<null>": every element in order, null items shown as <null>.
std::string shown(char **items, int32_t count) {
  // Having no items gives an empty string, so "" in the expected columns stands for an empty list,
  // while a null element shows up as <null>.
  std::string out;
  for (int32_t k = 0; k < count; ++k) {
    if (k) out += "|";
    out += items[k] ? items[k] : "<null>";
  }
  return out;
}

enum Splitter { kTcl3, kTokenise, kTokeniseKeep, kQuoted, kLinesGroups };

// Splits with one of the splitters and checks that count-only mode agrees.
std::string split_with(Splitter which, const char *text) {
  // Has to start as null: TclTokenised3 refuses a slot that already holds something and returns 0.
  char **items = nullptr;
  int32_t n = 0, counted = -1;
  switch (which) {
    case kTcl3:
      n = TclTokenised3(text, &items, 0, nullptr);
      // Count-only mode takes no slot and allocates nothing to free, yet must find the same number
      // of elements as the filling call.
      counted = TclTokenised3(text, nullptr, 1, nullptr);
      break;
    case kTokenise:
      n = vexaTokeniseList(text, &items, nullptr, 0, 0);
      counted = vexaTokeniseList(text, nullptr, nullptr, 1, 0);
      break;
    case kTokeniseKeep: {
      int16_t line_end = 0, packed_line_end = 0;
      n = vexaTokeniseList(text, &items, &line_end, 0, 1);
      // vexaCountListItems has no keep-empty flag; it is compared with the keep-empty splitting,
      // so "a\n\nb" has to count as 3.
      counted = vexaCountListItems(text);
      // The packed splitting gives the same elements and line end.
      char **packed = nullptr;
      char *texts = nullptr;
      int32_t packed_n = vexaTokeniseListPacked(text, &packed, &texts, &packed_line_end);
      // Both lists are turned into text before either is freed.
      EXPECT_EQ(shown(packed, packed_n), shown(items, n)) << "packed splitting differs";
      EXPECT_EQ(packed_line_end, line_end);
      // The packed form is released as two blocks, the pointer array and the shared texts, so its
      // elements must not be freed one by one or passed to free_string_array.
      free(packed);
      free(texts);
      break;
    }
    case kQuoted:
      n = vexaSplitQuotedList(text, &items, 0);
      counted = vexaSplitQuotedList(text, nullptr, 1);
      break;
    case kLinesGroups:
      n = vexaSplitLinesAndGroups(text, &items);
      // This splitter is called without a count-only mode, so the comparison below is made to hold
      // trivially.
      counted = n;
      break;
  }
  EXPECT_EQ(counted, n) << "count-only mode disagrees for splitter " << which;
  std::string out = shown(items, n);
  free_string_array(&items, n);
  return out;
}

// One input with the expected output of each splitter, written in the form that shown produces. A
// change to one splitter should move only its own column.
struct SplitCase {
  const char *text;
  const char *tcl3;           // TclTokenised3
  const char *tokenise;       // vexaTokeniseList, empty elements not kept
  const char *tokenise_keep;  // vexaTokeniseList with keep-empty
  const char *quoted;         // vexaSplitQuotedList
  const char *lines_groups;   // vexaSplitLinesAndGroups
};

class SplittersOnTrickyInput : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplittersOnTrickyInput, EachSplitterKeepsItsOwnRules) {
  const SplitCase &c = GetParam();
  // The capture covers only the TclTokenised3 call, which runs twice in there, once filling and
  // once counting, so its output is dropped here and checked in a test of its own.
  testing::internal::CaptureStdout();  // TclTokenised3 prints a line for bracket sections
  EXPECT_EQ(split_with(kTcl3, c.text), c.tcl3);
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(split_with(kTokenise, c.text), c.tokenise);
  EXPECT_EQ(split_with(kTokeniseKeep, c.text), c.tokenise_keep);
  EXPECT_EQ(split_with(kQuoted, c.text), c.quoted);
  EXPECT_EQ(split_with(kLinesGroups, c.text), c.lines_groups);
}

INSTANTIATE_TEST_SUITE_P(Table, SplittersOnTrickyInput,
                         ::testing::Values(
                             // Braces, quotes and an escaped blank: only TclTokenised3 keeps "f\ g" whole.
                             SplitCase{"a {b c} \"d e\" f\\ g", "a|b c|d e|f\\ g", "a|b c|d e|f\\|g", "a|b c|d e|f\\|g",
                                       "a|b c|d e|f\\|g", "a|b c|\"d e\" f\\ g"},
                             // An empty quoted element: a null item, except where empty items are dropped.
                             SplitCase{"\"\" x", "<null>|x", "<null>|x", "<null>|x", "x", "\"\" x"},
                             SplitCase{"{}", "<null>", "", "<null>", "", ""},
                             SplitCase{"a {} b", "a|<null>|b", "a|<null>|b", "a|<null>|b", "a|b", "a|b"},
                             // A bracket section becomes one braced element only for TclTokenised3.
                             SplitCase{"a [b c]", "a|{[b c]}", "a|[b|c]", "a|[b|c]", "a|[b|c]", "a [b c]"},
                             // A tab at depth 0 is dropped by vexaTokeniseList: one element.
                             SplitCase{"a\tb", "a|b", "ab", "ab", "a|b", "a\tb"},
                             SplitCase{"a \"b c\" {d {e}}", "a|b c|d {e}", "a|b c|d {e}", "a|b c|d {e}", "a|b c|d {e}",
                                       "a \"b c\"|d {e}"},
                             SplitCase{"a\nb", "a|b", "a|b", "a|b", "a|b", "a|b"},
                             // Inside quotes: TclTokenised3 drops a lone LF and ends the text at CRLF.
                             SplitCase{"\"a\nb\r\nc\"", "ab|c", "a\nb\r\nc", "a\nb\r\nc", "a\nb\r\nc", "\"a|b|c\""},
                             SplitCase{"  a  b  ", "a|b", "a|b", "a|b", "a|b", "a  b"},
                             SplitCase{"{a {b}} c", "a {b}|c", "a {b}|c", "a {b}|c", "a {b}|c", "a {b}|c"},
                             // A backslash at the very end stops TclTokenised3; the others keep it.
                             SplitCase{"x\\", "x", "x\\", "x\\", "x\\", "x\\"},
                             SplitCase{"a\"b c\"d", "a\"b|c\"d", "ab cd", "ab cd", "a|b c|d", "a\"b c\"d"},
                             SplitCase{"one two\n{g\n h}\nthree", "one|two|g\n h|three", "one|two|g\n h|three",
                                       "one|two|g\n h|three", "one|two|g\n h|three", "one two|g\n h|three"},
                             // An empty line: an empty element only for vexaTokeniseList with keep-empty.
                             SplitCase{"a\n\nb", "a|b", "a|b", "a|<null>|b", "a|b", "a|b"}));

TEST(TclTokenised3, BracketSectionPrintsItsLineOnce) {
  char **items = nullptr;
  testing::internal::CaptureStdout();
  // Called directly instead of through split_with, whose extra counting call would make the number
  // of printed lines unclear.
  int32_t n = TclTokenised3("a [b c]", &items, 0, nullptr);
  std::string printed = testing::internal::GetCapturedStdout();
  EXPECT_EQ(n, 2);
  EXPECT_EQ(printed, "TclTokenised3() added square bracket sect '{[b c]}'\r\n");
  free_string_array(&items, n);
}

TEST(TclTokenised3, RefusesASlotThatIsNotEmpty) {
  // The slot points at an array on the stack. The refusal must leave the pointer as it was, and
  // nothing here may be freed.
  char *taken[] = {nullptr};
  char **slot = taken;
  EXPECT_EQ(TclTokenised3("a b", &slot, 0, nullptr), 0);
  EXPECT_EQ(slot, taken);
  EXPECT_EQ(TclTokenised3("", nullptr, 1, nullptr), 0);
  EXPECT_EQ(TclTokenised3(nullptr, nullptr, 1, nullptr), 0);
}

TEST(TclTokenised3, ElementsHaveNoLengthLimit) {
  std::string big(5000, 'x');
  // The same 5000 characters come once in braces, once bare and once in quotes, so each way of
  // reading an element is taken past any small fixed buffer.
  std::string text = "{" + big + "} " + big + " \"" + big + "\"";
  char **items = nullptr;
  int32_t n = TclTokenised3(text.c_str(), &items, 0, nullptr);
  ASSERT_EQ(n, 3);
  for (int32_t k = 0; k < n; ++k) EXPECT_EQ(items[k], big);
  free_string_array(&items, n);
}

TEST(TokeniseList, FlagsAQuotedElementFollowedByALineEnd) {
  // Starts at 7, a value the splitter does not give, so the first call must write 1. The second
  // call must then write 0 over it, as a flag left from an earlier list would mislead the caller.
  int16_t line_end = 7;
  EXPECT_EQ(vexaTokeniseList("\"a\"\nb", nullptr, &line_end, 1, 0), 2);
  EXPECT_EQ(line_end, 1);
  EXPECT_EQ(vexaTokeniseList("\"a\" b", nullptr, &line_end, 1, 0), 2);
  EXPECT_EQ(line_end, 0);
}

// ---- Escaping ----

struct EscapeCase {
  // Backslash, dollar, braces and square brackets each gain a backslash; double quotes and blanks
  // do not. The five characters a\b$c therefore become the seven of a\\b\$c.
  const char *text;
  const char *escaped;
};

class EscapingRules : public ::testing::TestWithParam<EscapeCase> {};

TEST_P(EscapingRules, EscapeAndUnescapeRoundTrip) {
  const EscapeCase &c = GetParam();
  char *escaped = vexaEscapeString(c.text);
  char *element = vexaEscapeListElement(c.text);
  EXPECT_STREQ(escaped, c.escaped);
  EXPECT_STREQ(element, c.escaped);
  // Unescaping works in place on the buffer, so it comes after the comparison of the escaped text,
  // and freeing escaped afterwards releases the result too.
  EXPECT_STREQ(vexaUnescape(escaped), c.text);
  free(escaped);
  free(element);
}

INSTANTIATE_TEST_SUITE_P(Table, EscapingRules,
                         ::testing::Values(EscapeCase{"a\\b$c", "a\\\\b\\$c"}, EscapeCase{"{x}[y]", "\\{x\\}\\[y\\]"},
                                           EscapeCase{"say \"hi\"", "say \"hi\""}, EscapeCase{"", ""},
                                           EscapeCase{"end\\", "end\\\\"}));

// Bytes measured in place: the text runs to the first NUL within them, and no
// byte past them is read (the guard byte after them is never a terminator).
TEST(Escaping, MeasuresTheTextWithinItsBytesUpToTheFirstNul) {
  // length is the expected number of bytes before the first NUL, and escapes the number of those
  // bytes that would need a backslash.
  struct Case {
    std::string bytes;
    size_t length, escapes;
  };
  // The entries with a NUL inside give their size explicitly, because a plain literal would be cut
  // at the NUL. In the three bytes a, NUL, [ the bracket lies behind the end of the text, so the
  // result is length 1 and no escapes.
  const Case cases[] = {
      {"", 0, 0},
      {"plain", 5, 0},
      {"a[b]", 4, 2},
      {"ends in $", 9, 1},
      {"${}", 3, 3},
      {"\\\\", 2, 2},
      {std::string("a\0[", 3), 1, 0},
      {std::string("[\0", 2), 1, 1},
      {std::string("\0x", 2), 0, 0},
  };
  for (const Case &c : cases) {
    // Without the guard, the terminator that std::string keeps after its data would hide an
    // overrun. With it, reading past the five bytes of "plain" would give length 6.
    std::string held = c.bytes + "x";  // the guard
    // Starts at 99 so that the empty text passes only if the function really writes 0.
    size_t length = 99;
    EXPECT_EQ(vexaMeasureEscapesWithin(held.data(), c.bytes.size(), &length), c.escapes) << c.bytes;
    EXPECT_EQ(length, c.length) << c.bytes;
    EXPECT_EQ(held, c.bytes + "x") << "the bytes are as they were";
  }
}

TEST(Escaping, NullTextGivesEmptyText) {
  // Null is treated differently in the two directions: escaping returns an empty string that the
  // caller frees, unescaping passes the null back.
  char *escaped = vexaEscapeString(nullptr);
  EXPECT_STREQ(escaped, "");
  free(escaped);
  EXPECT_EQ(vexaUnescape(nullptr), nullptr);
}

struct UnescapeCase {
  const char *text;
  const char *plain;
};

class UnescapeRules : public ::testing::TestWithParam<UnescapeCase> {};

TEST_P(UnescapeRules, KnowsOnlyCrLfTabAndDropsOtherBackslashes) {
  // Copied into a string of its own because unescaping writes into its argument, which a literal
  // does not allow.
  std::string buffer = GetParam().text;
  EXPECT_STREQ(vexaUnescape(buffer.data()), GetParam().plain);
}

// Pairs are read from the left: of three backslashes the first two give one and the last, with
// nothing after it, stays, which makes two. In the same way \q loses its backslash and gives q.
INSTANTIATE_TEST_SUITE_P(Table, UnescapeRules,
                         ::testing::Values(UnescapeCase{"a\\tb", "a\tb"}, UnescapeCase{"\\r\\n", "\r\n"},
                                           UnescapeCase{"a\\\\b", "a\\b"}, UnescapeCase{"end\\", "end\\"},
                                           UnescapeCase{"\\q\\$x", "q$x"}, UnescapeCase{"\\\\\\", "\\\\"}));

// ---- Classification and joining ----

struct ClassCase {
  const char *text;
  const char *kind;
};

class ValueClasses : public ::testing::TestWithParam<ClassCase> {};

TEST_P(ValueClasses, FirstMatchingClassWins) {
  char buffer[256];
  // The answer 1 means that the class name was written to the buffer; the name is only looked at
  // after that.
  ASSERT_EQ(classify_value(GetParam().text, buffer, sizeof buffer), 1);
  EXPECT_STREQ(buffer, GetParam().kind);
}

// Several rows sit on a border between classes. 2147483647 is the largest 32-bit integer, so one
// more becomes int64. A prefix without valid digits, as in 0x or &B2, falls through to string.
INSTANTIATE_TEST_SUITE_P(
    Table, ValueClasses,
    ::testing::Values(ClassCase{"", "empty"}, ClassCase{"1.5", "float"}, ClassCase{"0x1F", "hexint"},
                      ClassCase{"&HfF", "hexint"}, ClassCase{"0b101", "binary"}, ClassCase{"&B2", "string"},
                      ClassCase{"0o17", "octal"}, ClassCase{"-12", "integer"}, ClassCase{"2147483647", "integer"},
                      ClassCase{"2147483648", "int64"}, ClassCase{"4294967296", "int64"}, ClassCase{"{a}", "list"},
                      ClassCase{"1e5", "sci"}, ClassCase{"abc", "string"}, ClassCase{"0x", "string"}));

TEST(ValueClasses, RefusesASmallBufferAndNullText) {
  char buffer[256];
  // The size is checked against a fixed minimum and not against the class name: 255 is refused
  // although "integer" would fit easily, while the 256 bytes used above are accepted.
  EXPECT_EQ(classify_value("1", buffer, 255), 0);
  EXPECT_EQ(classify_value(nullptr, buffer, sizeof buffer), 0);
}

// A leading dollar is allowed, the name may start with a letter or underscore but not a digit, and
// the subscript must be closed and not empty.
TEST(ArrayReference, NeedsANameAndAFilledSubscript) {
  EXPECT_EQ(is_array_ref("a(1)"), 1);
  EXPECT_EQ(is_array_ref("$a(1)"), 1);
  EXPECT_EQ(is_array_ref("_x(y)"), 1);
  EXPECT_EQ(is_array_ref("a()"), 0);
  EXPECT_EQ(is_array_ref("(1)"), 0);
  EXPECT_EQ(is_array_ref("1a(2)"), 0);
  EXPECT_EQ(is_array_ref("a(1"), 0);
  EXPECT_EQ(is_array_ref("a"), 0);
}

TEST(JoinArgs, StripsAllBracesOfABracedWordInPlaceThenBracesSpacedWords) {
  // Writable arrays, because joining changes the words it is given.
  char w0[] = "let", w1[] = "x", w2[] = ":=", w3[] = "{{a} b}", w4[] = "c", w5[] = "{d}";
  char *words[] = {w0, w1, w2, w3, w4, w5};
  // Joining starts at index 3. "{{a} b}" loses both opening braces and the closing one at its end
  // and becomes "a} b"; it contains a blank, so it is wrapped again as "{a} b}". "{d}" becomes d
  // and needs no braces.
  char *joined = vexaJoinArgs(words, 6, 3);
  EXPECT_STREQ(joined, "{a} b} c d");
  EXPECT_STREQ(w3, "a} b");
  free(joined);
  char one[] = "{a b}";
  char *single[] = {one};
  joined = vexaJoinArgs(single, 1, 0);
  EXPECT_STREQ(joined, "{a b}");
  free(joined);
  // The start index equals the number of words, so there is nothing to join and the answer is
  // null, not an empty string.
  EXPECT_EQ(vexaJoinArgs(single, 1, 1), nullptr);
}

// ---- Substitution on an interpreter ----

int status_of_word(vexaInterp *interp, int32_t argc, char **argv, void *) {
  // The result is set whatever the status, so a test can tell whether the caller used it or threw
  // it away.
  vexaSetResult(interp, argc > 2 ? argv[2] : "", 0);
  // Needs a first argument that begins with a digit: "3" gives '3' - '0' = 3.
  return argv[1][0] - '0';  // a one-digit status
}

int echo_words(vexaInterp *interp, int32_t argc, char **argv, void *) {
  vexaSetResult(interp, argc > 1 ? argv[1] : "", 0);
  return VEXA_OK;
}

class SubstFixture : public ::testing::Test {
 protected:
  vexaInterp interp{};
  void SetUp() override {
    // Has to come first, since the commands and variables below are registered in the initialised
    // interpreter.
    vexaInterpInit(&interp);
    vexaRegisterCommand(&interp, "echo", echo_words, nullptr, 0);
    vexaRegisterCommand(&interp, "status", status_of_word, nullptr, 0);
    set_var(&interp, "x", "5", nullptr);
    // y, z and ptr form a chain for the dereference tests: ptr holds "y", y holds "z" and z holds
    // "deep".
    set_var(&interp, "y", "z", nullptr);
    set_var(&interp, "z", "deep", nullptr);
    set_var(&interp, "ptr", "y", nullptr);
    // The value is four characters with a real backslash and a t, not a tab, so the tests can see
    // whether backslashes were processed.
    set_var(&interp, "tab", "a\\tb", nullptr);
    set_var(&interp, "a b", "spaced", nullptr);
    set_var(&interp, "self", "$self", nullptr);
  }
  // Frames are dropped until none is left, the outermost included; then the commands go, and the
  // result is set to null last.
  void TearDown() override {
    while (interp.callframe) vexaDropCallFrame(&interp);
    vexaFreeCommands(&interp);
    vexaSetResult(&interp, nullptr, 0);
  }
  std::string subst(const char *text, int16_t vars, int16_t cmds, int16_t backslashes) {
    // Google Test allows one stdout capture at a time, so it is started and ended within each
    // call, and a test using this helper must not capture on its own.
    testing::internal::CaptureStdout();
    char *out = vexaSubst(&interp, text, vars, cmds, backslashes);
    reported = testing::internal::GetCapturedStdout();
    std::string shown = out ? out : "<none>";
    free(out);
    return shown;
  }
  std::string deref(const char *ref) {
    char *out = vexaSubstDeref(&interp, ref);
    std::string shown = out ? out : "<none>";
    free(out);
    return shown;
  }
  // What the latest subst call printed. Each call overwrites it, so a test has to check it before
  // the next one.
  std::string reported;
};

TEST_F(SubstFixture, VariablesAreSubstitutedAndOddDollarsDropped) {
  EXPECT_EQ(subst("x=$x;", 1, 0, 0), "x=5;");
  EXPECT_EQ(subst("${x}y", 1, 0, 0), "5y");
  EXPECT_EQ(subst("a$ b", 1, 0, 0), "ab");  // "$" and the blank after it
  // With no name between the braces only "${" is dropped, and the closing brace is copied as
  // ordinary text.
  EXPECT_EQ(subst("${}end", 1, 0, 0), "}end");
  EXPECT_EQ(subst("cost $x", 0, 0, 0), "cost $x");
  EXPECT_EQ(subst("$", 1, 0, 0), "<none>");  // nothing produced
}

TEST_F(SubstFixture, AMissingVariableIsReportedAndGivesNone) {
  // One missing name loses the whole text: the "a " and " b" around it are not returned.
  EXPECT_EQ(subst("a $nosuch b", 1, 0, 0), "<none>");
  EXPECT_NE(reported.find("subst: Variable 'nosuch' not found at level 0 in root"), std::string::npos) << reported;
  EXPECT_EQ(subst("${no such}", 1, 0, 0), "<none>");
  // The braced form has a message of its own, with quotes around root that the plain form above
  // lacks, so the two strings cannot be merged.
  EXPECT_NE(reported.find("subst: Variable 'no such' not found at level 0 in 'root'"), std::string::npos) << reported;
}

// Openers met in order along a text, some unclosed: the table answers what a
// scan from each finds, also for the openers after the first unclosed one.
TEST(CloserTable, FindsWhatAScanFromEachOpenerFinds) {
  const char *texts[] = {"[[a]", "[ [ [x] [", "[[[[]", "x[y]z[", "[a] [[b] [c", "]][[]]][[", "[[[[]]]]"};
  for (const char *text : texts) {
    // One table serves every opener of a text, asked from left to right, so answers it keeps from
    // earlier openers are tested as well. In "[[a]" the closer at index 3 belongs to the opener at
    // index 1, and the one at index 0 has none.
    vexaCloserTable table{'[', ']', nullptr, {}};
    for (const char *at = text; *at; ++at) {
      if (*at != '[') continue;
      EXPECT_EQ(vexaFindCloser(table, at), vexaMatchingCloser(at, '[', ']')) << text << " at " << at - text;
    }
  }
}

TEST_F(SubstFixture, BackslashesApplyToValuesNeverToTheText) {
  EXPECT_EQ(subst("$tab", 1, 0, 1), "a\tb");
  EXPECT_EQ(subst("$tab", 1, 0, 0), "a\\tb");
  // Even with all three flags on, a backslash written in the text itself is copied unchanged.
  EXPECT_EQ(subst("a\\tb", 1, 1, 1), "a\\tb");
}

TEST_F(SubstFixture, BracketsAcceptOkReturnAndContinueOnly) {
  EXPECT_EQ(subst("[echo hi] there", 0, 1, 0), "hi there");
  // Statuses 2 and 4 insert the command's result just as 0 does, while 3 and 1 below discard
  // everything, the "<" already copied included.
  EXPECT_EQ(subst("<[status 2 r]>", 0, 1, 0), "<r>");
  EXPECT_EQ(subst("<[status 4 c]>", 0, 1, 0), "<c>");
  EXPECT_EQ(subst("<[status 3 b]>", 0, 1, 0), "<none>");
  EXPECT_EQ(subst("<[status 1 e]>", 0, 1, 0), "<none>");
  // A backslash before the bracket keeps the command from running, and it stays in the output.
  EXPECT_EQ(subst("\\[echo hi]", 0, 1, 0), "\\[echo hi]");
  EXPECT_EQ(subst("a[]b", 0, 1, 0), "ab");
  // Without a closing bracket nothing is run: the "[" is dropped and the rest is copied as text.
  EXPECT_EQ(subst("a[echo", 0, 1, 0), "aecho");
  // The inner command runs first and its result becomes part of the outer one, which then reads as
  // echo in.
  EXPECT_EQ(subst("[echo [echo in]]", 0, 1, 0), "in");
  EXPECT_EQ(subst("[echo x]", 0, 0, 0), "[echo x]");
}

TEST_F(SubstFixture, DereferenceFollowsExactlyOneLevel) {
  EXPECT_EQ(deref("$ptr"), "z");   // "$$ptr": the value of y
  EXPECT_EQ(deref("{ptr}"), "y");  // "${ptr}"
  EXPECT_EQ(deref("{a b}"), "spaced");
  // ptr gives y, y gives z and z gives deep, three lookups in all.
  EXPECT_EQ(deref("$${ptr}"), "deep");  // "$$${ptr}": one more level per dollar
  // The value "$self" is looked up as a variable of that very name, which does not exist, so a
  // variable that refers to itself cannot cause an endless loop.
  EXPECT_EQ(deref("$self"), "<none>");  // a value "$self" is a name, not followed again
  EXPECT_EQ(deref("{nosuch}"), "<none>");
}

TEST_F(SubstFixture, DeeplyNestedReferenceEndsWithoutAValue) {
  // 100000 levels, in braces here and in dollars below, must end in an ordinary answer without a
  // value and not exhaust the stack.
  std::string ref = std::string(100000, '{') + "x" + std::string(100000, '}');
  EXPECT_EQ(deref(ref.c_str()), "<none>");
  std::string name = std::string(100000, '$') + "x";
  EXPECT_EQ(vexaResolveValue(&interp, name.c_str()), nullptr);
}

TEST_F(SubstFixture, ResolveValueFollowsOneNamePerDollar) {
  EXPECT_STREQ(vexaResolveValue(&interp, "x"), "5");
  // Each leading dollar adds one lookup to the first: ptr gives y, then y gives z. The returned
  // text is not freed here, unlike that of vexaSubstDeref, which the deref helper has to free.
  EXPECT_STREQ(vexaResolveValue(&interp, "$ptr"), "z");
  EXPECT_STREQ(vexaResolveValue(&interp, "$$ptr"), "deep");
  EXPECT_STREQ(vexaResolveValue(&interp, "{ptr}"), "y");
  EXPECT_EQ(vexaResolveValue(&interp, "$self"), nullptr);
  EXPECT_EQ(vexaResolveValue(&interp, "nosuch"), nullptr);
  // An empty name gives null like an unknown one, so callers need only one check.
  EXPECT_EQ(vexaResolveValue(&interp, ""), nullptr);
}

}  // namespace
