// How scan cuts its template into specifiers (length, width, token, suppression),
// and the fault report of format for a width beyond its bound.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "commands/language/format.h"
#include "commands/system/option_commands.h"
#include "tests/unit/interp_fixture.h"

namespace {

// Tests the helpers with which scan reads its template, then runs format and printf through an
// interpreter. A table of specifiers feeds the length and width helpers, and small tests cover
// token ends and the suppression star. FormatFault opens an interpreter for each test and resets
// the options before and after it. IntegerAsPrintf builds on that and compares format with
// snprintf for each pair of specifier and value.
struct SpecCase {
  const char *spec;
  int32_t length;
  int32_t width;
};

class ScanSpecifier : public ::testing::TestWithParam<SpecCase> {};

TEST_P(ScanSpecifier, CutsAtConversionAndReadsWidth) {
  const SpecCase &c = GetParam();
  EXPECT_EQ(scanSpecLength(c.spec), c.length) << c.spec;
  // The cut uses the expected length, so a wrong answer from scanSpecLength does not disturb the
  // width check as well.
  const std::string cut(c.spec, static_cast<size_t>(c.length));
  EXPECT_EQ(scanSpecWidth(cut.c_str()), c.width) << cut;
}

// In "%u %d" the u does not end the specifier, so the cut runs on to the next percent sign, four
// characters. A dot after the digits or a minus before them gives width -1, but in "%3-d" the 3
// already read stands. Eleven nines saturate at INT32_MAX instead of wrapping.
INSTANTIATE_TEST_SUITE_P(Table, ScanSpecifier,
                         ::testing::Values(SpecCase{"%d rest", 2, 0}, SpecCase{"%12x", 4, 12},
                                           SpecCase{"%*5d", 4, 5}, SpecCase{"%b %d", 2, 0},
                                           SpecCase{"%q", 2, 0}, SpecCase{"%%", 2, 0},
                                           SpecCase{"%", 1, 0}, SpecCase{"%5", 2, 5},
                                           SpecCase{"%u %d", 4, 0}, SpecCase{"%I64d", 5, 0},
                                           SpecCase{"%5.2s", 5, -1}, SpecCase{"%-3d", 4, -1},
                                           SpecCase{"%*-3d", 5, -1}, SpecCase{"%3-d", 4, 3},
                                           SpecCase{"%99999999999d", 13, INT32_MAX}));

TEST(ScanHelpers, SpecLengthNeedsPercent) { EXPECT_EQ(scanSpecLength("d"), 0); }

TEST(ScanHelpers, TokenEndsAtBlankOrTab) {
  EXPECT_EQ(scanTokenLength("abc def"), 3);
  EXPECT_EQ(scanTokenLength("ab\tc"), 2);
  EXPECT_EQ(scanTokenLength("a\nb"), 3);
  EXPECT_EQ(scanTokenLength(""), 0);
}

TEST(ScanHelpers, StripSuppressRemovesFirstStarOnly) {
  // The star is removed in place, hence an array and not a literal.
  char spec[] = "%*5*d";
  EXPECT_EQ(scanStripSuppress(spec), 1);
  EXPECT_STREQ(spec, "%5*d");
  char plain[] = "%5d";
  EXPECT_EQ(scanStripSuppress(plain), 0);
  EXPECT_STREQ(plain, "%5d");
}

struct FormatFault : ::testing::Test, InterpFixture {
  void SetUp() override {
    vexaOptionsResetForTests();
    open();
  }
  void TearDown() override {
    close();
    vexaOptionsResetForTests();
  }
};

TEST_F(FormatFault, OversizedWidthIsReportedAsFormatStringFault) {
  EXPECT_EQ(eval("set r keep; format %9999999d 1"), VEXA_ERROR);
  EXPECT_NE(output.find("Exception in 'format' at line "), std::string::npos) << output;
  EXPECT_NE(output.find(" (format string)"), std::string::npos) << output;
}

TEST_F(FormatFault, PrintfWritesNothingAfterAFault) {
  EXPECT_EQ(eval("printf {abc%.9999999f} 1"), VEXA_ERROR);
  // "abc" stands before the bad specifier, so its absence shows that nothing is written until the
  // whole template has been formatted.
  EXPECT_EQ(output.find("abc"), std::string::npos) << output;
}

// format writes integers as the C library's printf writes the same specifier
// with the argument read as format reads it (32 bits saturated, or 64 bits for
// "ll" and "I64").
struct IntegerAsPrintf : FormatFault {};

// The argument type must match the length in the specifier, so wide, narrow, signed and unsigned
// values each have their own snprintf call. I64 becomes ll, which standard C knows. Narrow values
// saturate first: 4294967296 with "%d" is passed as 2147483647, while -1 with "%u" becomes
// 4294967295 through the cast.
std::string printf_reference(const std::string &spec, int64_t value) {
  const char conversion = spec.back();
  const bool is_signed = conversion == 'd' || conversion == 'i';
  const bool wide = spec.find("ll") != std::string::npos || spec.find("I64") != std::string::npos;
  std::string c_spec = spec;
  if (size_t at = c_spec.find("I64"); at != std::string::npos) c_spec.replace(at, 3, "ll");
  char text[256];
  if (wide) {
    if (is_signed)
      snprintf(text, sizeof text, c_spec.c_str(), static_cast<long long>(value));
    else
      snprintf(text, sizeof text, c_spec.c_str(), static_cast<unsigned long long>(value));
    return text;
  }
  const int32_t narrow = value > INT32_MAX ? INT32_MAX : value < INT32_MIN ? INT32_MIN : static_cast<int32_t>(value);
  if (is_signed)
    snprintf(text, sizeof text, c_spec.c_str(), static_cast<int>(narrow));
  else
    snprintf(text, sizeof text, c_spec.c_str(), static_cast<unsigned>(static_cast<uint32_t>(narrow)));
  return text;
}

TEST_F(IntegerAsPrintf, EverySpecifierAndValueMatches) {
  const char *specs[] = {"%d",    "%i",    "%u",     "%x",    "%X",     "%o",     "%5d",   "%-5d",  "%05d",
                         "%.3d",  "%8.3d", "%08.3d", "%-8.3x", "%.0d",  "%5.0x",  "%2.2x", "%-05x", "%012o",
                         "%lld",  "%llu",  "%llx",   "%I64d",  "%I64X", "%-22lld", "%030llo"};
  const int64_t values[] = {0, 1, -1, 7, 255, -255, 2147483647, -2147483647 - 1, 4294967295LL, 4294967296LL,
                            INT64_MAX, INT64_MIN};
  for (const char *spec : specs) {
    for (int64_t value : values) {
      // The angle brackets make padding visible at both ends, and the braces keep a specifier and
      // its brackets one word of the script.
      const std::string script = std::string("format {<") + spec + ">} " + std::to_string(value);
      ASSERT_EQ(eval(script), VEXA_OK) << script;
      EXPECT_EQ(result(), "<" + printf_reference(spec, value) + ">") << script;
    }
  }
}

}  // namespace
