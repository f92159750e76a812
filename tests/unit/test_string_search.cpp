// Searches, counts, bracket matching, trims, edits and replacements on byte
// strings: positions are 1-based and 0 means not found.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "incw/dynamic_strings.h"
#include "incw/string_edit.h"
#include "incw/string_search.h"

namespace {

using SearchFn = int32_t (*)(const char*, const char*);

// Holds one search call and its answer. The name travels with the function pointer because a
// pointer alone would not tell a failure message which search was called. An expected value of 0
// covers both no match and unusable input.
struct SearchCase {
    const char* name;
    SearchFn fn;
    const char* text;
    const char* what;
    int32_t expected;
};

class SearchFamily : public testing::TestWithParam<SearchCase> {};

TEST_P(SearchFamily, AnswersOneBasedPositionOrZero) {
    const SearchCase& c = GetParam();
    EXPECT_EQ(c.fn(c.text, c.what), c.expected) << c.name << "(" << (c.text ? c.text : "<null>")
                                                << ", " << (c.what ? c.what : "<null>") << ")";
}

// Rows for one text can be read against each other: for "l" in "hello" the forward search answers
// 3 and the backward one 4. An empty search text gives 0, unlike strstr, which would match at the
// start. The backward answer still counts from the left, so "abc" in "abcabc" is 4.
const SearchCase kSearchCases[] = {
    {"strpos", strpos, "hello", "lo", 4},
    {"strpos", strpos, "hello", "l", 3},
    {"strpos", strpos, "hello", "LL", 0},
    {"strpos", strpos, "hi", "hello", 0},
    {"strpos", strpos, "hello", "", 0},
    {"strpos", strpos, "", "a", 0},
    {"strpos", strpos, nullptr, "a", 0},
    {"strpos", strpos, "hello", nullptr, 0},
    {"strpos", strpos, "hello", "hello", 1},
    {"stripos", stripos, "hello", "LL", 3},
    {"stripos", stripos, "HeLLo", "llO", 3},
    {"stripos", stripos, "\xc9t\xc9", "\xe9", 0},  // bytes above 127 never fold
    {"strrpos", strrpos, "hello", "l", 4},
    {"strrpos", strrpos, "abcabc", "abc", 4},
    {"strrpos", strrpos, "abc", "abc", 1},
    {"strrpos", strrpos, "ab", "abc", 0},
    {"strripos", strripos, "aBcAbC", "ABC", 4},
    {"strripos", strripos, "hello", "X", 0},
    {"strpbrk_pos", strpbrk_pos, "hello", "lo", 3},
    {"strpbrk_pos", strpbrk_pos, "hello", "LO", 0},
    {"strpbrk_pos", strpbrk_pos, "hello", "", 0},
    {"strpbrk_pos", strpbrk_pos, "hello", nullptr, 0},
    {"strpbrk_ipos", strpbrk_ipos, "hello", "LO", 3},
    {"strrpbrk_pos", strrpbrk_pos, "hello", "lo", 5},
    {"strrpbrk_pos", strrpbrk_pos, "hello", "xyz", 0},
    {"strrpbrk_ipos", strrpbrk_ipos, "hello", "HL", 4},
    {"strrpbrk_ipos", strrpbrk_ipos, nullptr, "HL", 0},
};

// ValuesIn turns each row into a separate test, so a failing row does not stop the rows after it.
INSTANTIATE_TEST_SUITE_P(Strings, SearchFamily, testing::ValuesIn(kSearchCases));

TEST(CharSearch, ZeroCharacterDiffersBetweenForwardAndBackward) {
    EXPECT_EQ(chrpos("hello", 'l'), 3);
    // The forward search treats a zero character as not found, while the backward search counts
    // the terminator as part of the text. In "hello" the terminator follows five characters, hence
    // 6 below, and in an empty text it is already at position 1.
    EXPECT_EQ(chrpos("hello", '\0'), 0);
    EXPECT_EQ(chrpos("", 'a'), 0);
    EXPECT_EQ(chrpos(nullptr, 'a'), 0);
    EXPECT_EQ(chrrpos("hello", 'l'), 4);
    EXPECT_EQ(chrrpos("hello", '\0'), 6);
    EXPECT_EQ(chrrpos("", '\0'), 1);
    EXPECT_EQ(chrrpos("hello", 'z'), 0);
    EXPECT_EQ(chrrpos(nullptr, '\0'), 0);
    EXPECT_EQ(chripos("hELlo", 'l'), 3);
    EXPECT_EQ(chripos("hello", '\0'), 0);
}

TEST(CharClass, CaseAndSpaceAreAsciiOnly) {
    EXPECT_EQ(upcase_char('q'), 'Q');
    EXPECT_EQ(upcase_char('Q'), 'Q');
    EXPECT_EQ(upcase_char('\xe9'), '\xe9');
    EXPECT_EQ(downcase_char('Z'), 'z');
    // '[' directly follows 'Z' in ASCII, so this pins the upper edge of the range that is folded.
    EXPECT_EQ(downcase_char('['), '[');
    EXPECT_EQ(downcase_char('\xc9'), '\xc9');
    for (char c : {'\t', '\n', '\r', ' '}) EXPECT_EQ(is_space_char(c), 1) << int(c);
    // Narrower than the C library's isspace, which also accepts vertical tab and form feed. Zero
    // must not count as space, or a loop that skips spaces would run past the end of the text.
    for (char c : {'\v', '\f', 'a', '\0'}) EXPECT_EQ(is_space_char(c), 0) << int(c);
}

TEST(CharClass, AllAlnumAndAlphaAcceptEmptyText) {
    EXPECT_EQ(is_all_alnum("abc123"), 1);
    EXPECT_EQ(is_all_alnum(""), 1);
    EXPECT_EQ(is_all_alnum("ab c"), 0);
    EXPECT_EQ(is_all_alnum("\xe9"), 0);
    EXPECT_EQ(is_all_alpha("abcXYZ"), 1);
    EXPECT_EQ(is_all_alpha("abc1"), 0);
    EXPECT_EQ(is_all_alpha(""), 1);
    // Null and empty differ here: empty text passes because no character breaks the rule, but null
    // is answered with 0.
    EXPECT_EQ(is_all_alnum(nullptr), 0);
}

TEST(StringCounts, LengthCapAndCharacterCounts) {
    EXPECT_EQ(strlen_cap("hello", 3), 3);
    // The cap is an upper limit, so the result is the smaller of the length and the cap: 2 for
    // "hi" with a cap of 30.
    EXPECT_EQ(strlen_cap("hi", 30), 2);
    EXPECT_EQ(strlen_cap("hi", 0), 0);
    EXPECT_EQ(strlen_cap(nullptr, 5), 0);
    EXPECT_EQ(count_char("banana", 'a'), 3);
    EXPECT_EQ(count_char(nullptr, 'a'), 0);
    // Both sides are folded: one B and three a's make 4.
    EXPECT_EQ(count_set_chars_nocase("Banana", "AB"), 4);
    EXPECT_EQ(count_set_chars_nocase("Banana", nullptr), 0);
}

TEST(StringCounts, EscapedCountSkipsTheSecondOfDoubledBackslashes) {
    // After C escaping the text is a, two backslashes, b and a quote. The backslash pair counts
    // once and the quote once, giving 2.
    EXPECT_EQ(count_set_chars_escaped("a\\\\b\"", "\\\""), 2);
    EXPECT_EQ(count_set_chars_escaped("\\\\\\", "\\"), 2);   // three: a pair and a single
    EXPECT_EQ(count_set_chars_escaped("a\\\\b\"", "\""), 1);  // backslashes not in the set
    EXPECT_EQ(count_set_chars_escaped(nullptr, "\""), 0);
}

TEST(StringCounts, BalanceUsesFirstCharacterOfOpenAndClose) {
    // Two openers less one closer leave 1. The x and y are ignored, since they are not the first
    // characters of their arguments.
    EXPECT_EQ(count_balance("{a{b}", "{x", "}y"), 1);
    // The balance is not clamped at zero, so surplus closers show up as a negative number.
    EXPECT_EQ(count_balance("a}}", "{", "}"), -2);
    EXPECT_EQ(count_balance("", "{", "}"), 0);
    EXPECT_EQ(count_balance("{", nullptr, "}"), 0);
}

// Expected answers of the two matchers for the same input. They agree when the balance closes
// normally and differ in how they report failure: the full one has distinct negative codes, the
// simple one answers 0.
struct MatchCase {
    const char* text;
    char open, close;
    int32_t full, simple;
};

class MatchingClose : public testing::TestWithParam<MatchCase> {};

TEST_P(MatchingClose, FindsIndexWhereBalanceCloses) {
    const MatchCase& c = GetParam();
    EXPECT_EQ(find_matching_close(c.text, c.open, c.close), c.full) << (c.text ? c.text : "<null>");
    EXPECT_EQ(find_matching_close_simple(c.text, c.open, c.close), c.simple)
        << (c.text ? c.text : "<null>");
}

// The answer is one past the closing character's zero-based index: in "(a(b)c)d" the closer is at
// index 6 and the result is 7. Text that does not start with an opener is already balanced after
// one character, so "x(a)" gives 1. For ")(" the full matcher stops at once with the balance below
// zero, while the simple one goes on until it is exactly zero, giving 2. The codes are -1 for
// unclosed, -3 for null or empty text, and -4 for identical open and close characters.
INSTANTIATE_TEST_SUITE_P(Strings, MatchingClose,
                         testing::Values(MatchCase{"(a(b)c)d", '(', ')', 7, 7},
                                         MatchCase{"(a(b", '(', ')', -1, 0},
                                         MatchCase{"x(a)", '(', ')', 1, 1},
                                         MatchCase{")(", '(', ')', 1, 2},
                                         MatchCase{"", '(', ')', -3, 0},
                                         MatchCase{nullptr, '(', ')', -3, 0},
                                         MatchCase{"|a|", '|', '|', -4, 0}));

TEST(StringTrims, SetTrimsAndTheirNullRules) {
    char a[] = "xxhixx";
    EXPECT_STREQ(ltrim_set(a, "x"), "hixx");
    // Passing a again and getting "hi", not "xxhi", shows that the left trim moved the text within
    // the buffer instead of returning a pointer further in.
    EXPECT_STREQ(rtrim_set(a, "x"), "hi");
    char b[] = " \t word \t";
    EXPECT_STREQ(trim_set(b, " \t"), "word");
    char c[] = "xyx";
    EXPECT_STREQ(rtrim_set(c, "xy"), "");
    char d[] = "xyx";
    EXPECT_STREQ(trim_set(d, "yx"), "");
    char e[] = "keep";
    // With a null set the two-sided trim returns null, while the one-sided trims below hand back
    // the text itself, so they cannot be swapped freely.
    EXPECT_EQ(trim_set(e, nullptr), nullptr);
    EXPECT_EQ(ltrim_set(e, nullptr), e);
    EXPECT_EQ(rtrim_set(e, nullptr), e);
    EXPECT_STREQ(ltrim_set(e, ""), "keep");
    EXPECT_EQ(trim_set(nullptr, "x"), nullptr);
}

TEST(StringTrims, CharTrimsRemoveWholeRuns) {
    char a[] = "--a-b--";
    EXPECT_STREQ(ltrim_char(a, '-'), "a-b--");
    EXPECT_STREQ(rtrim_char(a, '-'), "a-b");
    // A zero character must trim nothing; matching it against the terminator would carry the scan
    // beyond the text.
    EXPECT_STREQ(ltrim_char(a, '\0'), "a-b");
    char b[] = "---";
    EXPECT_STREQ(ltrim_char(b, '-'), "");
    EXPECT_EQ(rtrim_char(nullptr, '-'), nullptr);
    EXPECT_EQ(ltrim_char(nullptr, '-'), nullptr);
}

TEST(StringTrims, DropFirstAndLastRemoveOneCharacterAtMost) {
    char a[] = "((x))";
    EXPECT_STREQ(drop_first_in_set(a, "("), "(x))");
    EXPECT_STREQ(drop_last_in_set(a, ")"), "(x)");
    // The set holds x but the text now starts with a parenthesis, so nothing is dropped: the
    // character must be at the very edge.
    EXPECT_STREQ(drop_first_in_set(a, "x"), "(x)");
    EXPECT_STREQ(drop_last_in_set(a, nullptr), "(x)");
    char e[] = "";
    // Empty text has no last character, so the function must not look at the one before the start.
    EXPECT_STREQ(drop_last_in_set(e, "x"), "");
}

TEST(StringEdits, ShiftTextLeftWithAndWithoutFill) {
    char a[] = "abcdef";
    // A zero fill shortens the text by the shift, whereas any other fill character keeps the
    // length, as "cdef**" shows.
    EXPECT_STREQ(shift_text_left(a, 2, '\0'), "cdef");
    char b[] = "abcdef";
    EXPECT_STREQ(shift_text_left(b, 2, '*'), "cdef**");
    char c[] = "abc";
    // A shift beyond the length is ignored, but one equal to it empties or fills the whole text.
    // The calls on c share one buffer, so the emptying call has to come last.
    EXPECT_STREQ(shift_text_left(c, 4, '*'), "abc");
    EXPECT_STREQ(shift_text_left(c, 0, '*'), "abc");
    EXPECT_STREQ(shift_text_left(c, 3, '\0'), "");
    char d[] = "abc";
    EXPECT_STREQ(shift_text_left(d, 3, '.'), "...");
}

// A run of n becomes (n + 1) / 2 characters: 2 gives 1, 3 gives 2, 5 gives 3. A single character
// therefore stays, and one pass does not reduce a long run to one.
TEST(StringEdits, CollapseRepeatsHalvesRunsRoundingUp) {
    struct {
        const char* in;
        const char* out;
    } cases[] = {{"a  b", "a b"}, {"a   b", "a  b"}, {"    ", "  "}, {"     x", "   x"}, {"", ""},
                 {" a ", " a "}};
    for (auto& c : cases) {
        char buf[16];
        // The edit happens in place, so the literal is copied to a writable buffer first.
        strcpy(buf, c.in);
        char* end = collapse_repeats(buf, ' ');
        EXPECT_STREQ(buf, c.out) << "'" << c.in << "'";
        // The returned pointer is the new terminator, not the start of the text, so callers must
        // keep their own pointer to the start.
        EXPECT_EQ(end, buf + strlen(buf));
    }
    EXPECT_EQ(collapse_repeats(nullptr, ' '), nullptr);
}

TEST(StringEdits, ReplaceCharAndSetChars) {
    char a[] = "a.b.c";
    EXPECT_STREQ(replace_char(a, '.', '/'), "a/b/c");
    EXPECT_EQ(replace_char(nullptr, '.', '/'), nullptr);
    char b[] = "a,b;c";
    EXPECT_STREQ(replace_set_chars(b, ",;", ' '), "a b c");
    char c[] = "a,b;c";
    // Zero as the replacement removes the matching characters and closes the gaps; storing it
    // literally would have cut the text to "a".
    EXPECT_STREQ(replace_set_chars(c, ",;", '\0'), "abc");
    EXPECT_STREQ(replace_set_chars(c, nullptr, 'x'), "abc");
}

TEST(StringEdits, CopyUntilSetHonoursBound) {
    char buf[16];
    // A bound of 0 means no limit, a positive one caps the characters copied, and a negative one
    // yields empty text. With no limit the destination must have room for the source up to the
    // first stop character.
    EXPECT_STREQ(copy_until_set(buf, "key=value", "=", 0), "key");
    EXPECT_STREQ(copy_until_set(buf, "key=value", "=", 2), "ke");
    EXPECT_STREQ(copy_until_set(buf, "key=value", "=", -1), "");
    EXPECT_STREQ(copy_until_set(buf, "plain", ";,", 0), "plain");
    EXPECT_STREQ(copy_until_set(buf, "plain", nullptr, 3), "pla");
    EXPECT_EQ(copy_until_set(nullptr, "x", "", 0), nullptr);
}

TEST(StringEdits, PrintRepeatedCharWritesToStdout) {
    testing::internal::CaptureStdout();
    // A nonzero last argument adds a newline after the run, which is why the expected output has
    // one after the equals signs and none after the stars.
    print_repeated_char('=', 4, 1);
    print_repeated_char('-', 0, 0);
    print_repeated_char('*', 2, 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "====\n**");
}

TEST(ReplaceAllInPlace, NeverLengthensOrDeletes) {
    char a[] = "a-b-c";
    EXPECT_STREQ(replace_all_in_place(a, "-", "+", 0), "a+b+c");
    char b[] = "a-b-c";
    // An empty replacement is refused here, as is one longer than the search text; in both cases
    // the text comes back unchanged.
    EXPECT_STREQ(replace_all_in_place(b, "-", "", 0), "a-b-c");
    EXPECT_STREQ(replace_all_in_place(b, "-", "++", 0), "a-b-c");
    char c[] = "xABxabx";
    EXPECT_STREQ(replace_all_in_place(c, "ab", "Z", 0), "xABxZx");
    char d[] = "xABxabx";
    // A nonzero last argument makes the search ignore case, so AB is replaced as well.
    EXPECT_STREQ(replace_all_in_place(d, "ab", "Z", 1), "xZxZx");
    char e[] = "\\ a\\ b";
    EXPECT_STREQ(replace_all_in_place(e, "\\ ", " ", 0), " a b");
    // Back-to-back hits and one at the very end, shrinking as it goes.
    char f[] = "aaaaxaa";
    EXPECT_STREQ(replace_all_in_place(f, "aa", "b", 0), "bbxb");
    EXPECT_EQ(replace_all_in_place(nullptr, "a", "b", 0), nullptr);
}

TEST(ReplacesAllDynamic, ExactAndMayDelete) {
    struct {
        const char* text;
        const char* search;
        const char* repl;
        const char* out;
    } cases[] = {
        {"aaa", "a", "", ""},         {"abc", "b", "", "ac"},        {"abc", "B", "x", "abc"},
        {"a.b.c", ".", "::", "a::b::c"}, {"aaa", "aa", "b", "ba"},      {"abc", "", "x", "abc"},
        {"", "a", "b", ""},           {"xyx", "x", "xx", "xxyxx"},
    };
    // The function takes the address of the pointer because the block may be replaced. Both the
    // return value and s are checked, since s is what the caller goes on to use and free.
    for (auto& c : cases) {
        char* s = strdup(c.text);
        EXPECT_STREQ(replaces_all_dynamic(&s, c.search, c.repl), c.out) << c.text << " / " << c.search;
        EXPECT_STREQ(s, c.out);
        free(s);
    }
    char* s = nullptr;
    EXPECT_EQ(replaces_all_dynamic(&s, "a", "b"), nullptr);
    s = strdup("abc");
    // A null replacement leaves the text alone, in contrast to an empty one, which deletes the
    // matches.
    EXPECT_STREQ(replaces_all_dynamic(&s, "b", nullptr), "abc");
    free(s);
}

// Moving the tail for each of 100,000 matches in 200,000 bytes would cost around ten billion byte
// moves. The second call matches "a" without regard to case and doubles the length, so both
// shrinking and growing are exercised.
TEST(ReplacesAllDynamic, ManyOccurrencesInLongTextStayFast) {
    std::string text;
    for (int i = 0; i < 100000; i++) text += "aB";
    char* s = strdup(text.c_str());
    replaces_all_dynamic(&s, "B", "");
    EXPECT_EQ(std::string(s), std::string(100000, 'a'));
    replace_all_nocase(&s, "A", "xy");
    EXPECT_EQ(strlen(s), 200000u);
    free(s);
}

TEST(ReplaceFirstInPlace, CaseBlindAndBoundedByCapacity) {
    char buf[10] = "Hello";
    EXPECT_EQ(replace_first_in_place(buf, sizeof buf, "LL", "y"), buf);
    EXPECT_STREQ(buf, "Heyo");
    EXPECT_STREQ(replace_first_in_place(buf, sizeof buf, "y", "LLLL"), "HeLLLLo");
    // Null is the answer for no match as well as for a result that does not fit, so a caller
    // cannot tell the two apart from the return value.
    EXPECT_EQ(replace_first_in_place(buf, sizeof buf, "zz", "a"), nullptr);
    // Growing to the capacity or beyond is refused and leaves the text alone.
    EXPECT_EQ(replace_first_in_place(buf, sizeof buf, "o", "abcd"), nullptr);
    EXPECT_STREQ(buf, "HeLLLLo");
    // Six characters kept plus three inserted make nine, and the terminator fills the tenth byte.
    // The four-character replacement above would have needed eleven.
    EXPECT_STREQ(replace_first_in_place(buf, sizeof buf, "o", "abc"), "HeLLLLabc");
    // Null or empty arguments leave the text and return it.
    EXPECT_EQ(replace_first_in_place(buf, sizeof buf, "a", ""), buf);
    EXPECT_EQ(replace_first_in_place(buf, 0, "a", "b"), buf);
    EXPECT_STREQ(buf, "HeLLLLabc");
    char full[4] = "abc";
    EXPECT_EQ(replace_first_in_place(full, 3, "a", "b"), nullptr);  // text not below capacity
}

TEST(ReplaceFirstFits, NullForAnyNullArgumentOrBadCapacity) {
    char buf[8] = "abc";
    // Stricter than replace_first_in_place, which returns the buffer for a zero capacity; here bad
    // arguments give null.
    EXPECT_EQ(replace_first_fits(buf, 8, nullptr, "x"), nullptr);
    EXPECT_EQ(replace_first_fits(buf, 8, "a", nullptr), nullptr);
    EXPECT_EQ(replace_first_fits(buf, 0, "a", "x"), nullptr);
    EXPECT_EQ(replace_first_fits(buf, 8, "B", "xy"), buf);
    EXPECT_STREQ(buf, "axyc");
}

TEST(ReplaceFirstDynamic, GrowsTheBlockWhenNeeded) {
    char* s = strdup("say $NAME and $name");
    // The search ignores case, so "$name" hits the earlier "$NAME". The text grows from 19 to 23
    // characters, more than strdup allocated, so s may point to another block afterwards.
    EXPECT_STREQ(replace_first_dynamic(&s, "$name", "everybody"), "say everybody and $name");
    EXPECT_STREQ(replace_first_dynamic(&s, "$NAME", "x"), "say everybody and x");
    // No match is left, and the text is returned rather than the null that replace_first_in_place
    // gives.
    EXPECT_STREQ(replace_first_dynamic(&s, "$name", "x"), "say everybody and x");
    EXPECT_STREQ(replace_first_dynamic(&s, "x", ""), "say everybody and x");  // empty changes nothing
    free(s);
    char* none = nullptr;
    EXPECT_EQ(replace_first_dynamic(&none, "a", "b"), nullptr);
}

TEST(ReplaceAllNocase, ReplacesEachOnceLeftToRight) {
    struct {
        const char* text;
        const char* search;
        const char* repl;
        const char* out;
    } cases[] = {
        {"$P>$p", "$p", "/home", "/home>/home"},
        {"[$p]", "$p", "x$p", "[x$p]"},   // inserted text is never searched again
        {"$h@$H", "$h", "", "@"},         // empty replacement deletes each match
        {"$h$h$h", "$h", "", ""},
        {"$s$s", "$s", " ", "  "},
        {"none", "$p", "x", "none"},
        {"aAa", "a", "bb", "bbbbbb"},
    };
    for (auto& c : cases) {
        char* s = strdup(c.text);
        EXPECT_STREQ(replace_all_nocase(&s, c.search, c.repl), c.out) << c.text << " / " << c.search;
        EXPECT_STREQ(s, c.out);
        free(s);
    }
}

TEST(ReplaceAllNocase, RefusesReplacementThatBeginsWithSearch) {
    char* s = strdup("at $p");
    // Refusal is reported as null while s still owns its unchanged block, so it must still be
    // freed. The test is on the beginning only: "x$p" for "$p" is accepted above.
    EXPECT_EQ(replace_all_nocase(&s, "$p", "$p/sub"), nullptr);
    EXPECT_STREQ(s, "at $p");
    EXPECT_EQ(replace_all_nocase(&s, "", "x"), nullptr);
    // A null replacement counts as nothing to do and returns the text, unlike the empty search
    // text, which is refused with null.
    EXPECT_EQ(replace_all_nocase(&s, "$p", nullptr), s);
    EXPECT_EQ(replace_all_nocase(nullptr, "$p", "x"), nullptr);
    free(s);
}

}  // namespace
