// Whole-text wildcard matching with "*" and "?", exact or ASCII case-blind.
#include <gtest/gtest.h>

#include <string>

#include "incw/wildcard.h"

namespace {

// Table-driven checks of wildcard_match, each row giving a text, a pattern, a case flag and the
// exact result expected. The parameterized test runs once per row, so a failing row is reported
// without hiding the others. A separate test feeds long input to a pattern with many stars.
struct WildcardCase {
    const char* text;
    const char* pattern;
    int16_t nocase;
    int32_t expected;
};

class WildcardMatch : public testing::TestWithParam<WildcardCase> {};

TEST_P(WildcardMatch, MatchesWholeText) {
    const WildcardCase& c = GetParam();
    // Null pointers are swapped for a marker in the message, so the null rows can still be
    // printed.
    EXPECT_EQ(wildcard_match(c.text, c.pattern, c.nocase), c.expected)
        << "'" << (c.text ? c.text : "<null>") << "' ~ '" << (c.pattern ? c.pattern : "<null>")
        << "' nocase=" << c.nocase;
}

// In "abcbcd" against "a*bcd", the star first takes nothing and "bc" fits, then 'b' meets 'd';
// only when the star takes "bc" does the tail fit. A null text gives 0 even for "*", while an
// empty text gives 1.
INSTANTIATE_TEST_SUITE_P(
    Patterns, WildcardMatch,
    testing::Values(WildcardCase{"abc", "a*c", 0, 1}, WildcardCase{"abc", "*", 0, 1},
                    WildcardCase{"abc", "a?c", 0, 1}, WildcardCase{"abc", "*b*", 0, 1},
                    WildcardCase{"xa", "a*", 0, 0}, WildcardCase{"ABC", "a*", 0, 0},
                    WildcardCase{"ABC", "a*", 1, 1}, WildcardCase{"aXbXc", "*X*c", 0, 1},
                    WildcardCase{"abc", "abc", 0, 1}, WildcardCase{"abc", "ab", 0, 0},
                    WildcardCase{"ab", "abc", 0, 0}, WildcardCase{"", "", 0, 1},
                    WildcardCase{"", "*", 0, 1}, WildcardCase{"", "**", 0, 1},
                    WildcardCase{"", "?", 0, 0}, WildcardCase{"a", "", 0, 0},
                    WildcardCase{"abcbcd", "a*bcd", 0, 1},  // needs a restart after a partial match
                    WildcardCase{"mississippi", "m*iss*ppi", 0, 1},
                    WildcardCase{"mississippi", "m*iss*ppx", 0, 0},
                    WildcardCase{"abc", "a**c", 0, 1}, WildcardCase{"abc", "*?", 0, 1},
                    WildcardCase{"abc", "????", 0, 0}, WildcardCase{"a*c", "a*c", 0, 1},
                    WildcardCase{"\xc9", "\xe9", 1, 0},  // bytes above 127 never fold
                    WildcardCase{nullptr, "*", 0, 0}, WildcardCase{"abc", nullptr, 0, 0}));

// Trying every placement of the five 'a's among 5000 would take about 2.6e16 attempts before
// failing.
TEST(WildcardMatchCost, ManyStarsOnLongTextStaysFast) {
    std::string text(5000, 'a');
    EXPECT_EQ(wildcard_match(text.c_str(), "*a*a*a*a*a*b", 0), 0);
    EXPECT_EQ(wildcard_match((text + "b").c_str(), "*a*a*a*a*a*b", 0), 1);
}

}  // namespace
