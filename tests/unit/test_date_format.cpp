// The date formatter's letters, shorthands, escapes and limits, the ordinal
// suffixes, and the $-macro expander with its environment macros and its bounds.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "incw/date_format.h"
#include "incw/dynamic_strings.h"

#include "tests/unit/zone_guard.h"

namespace {

// Tuesday, 5 March 2024, 07:08:09.
tm sample_record() { return utc_record(2024, 3, 5, 7, 8, 9); }

// The record is taken by value because format_date can rewrite it, as the letter U does. The text
// is copied into the returned string before the local buffer goes away.
std::string format(const char *pattern, tm record) {
  char out[kDateTextSize];
  return format_date(pattern, out, &record);
}

// ---- Formatter letters, in UTC ----

struct FormatCase {
  // Input text: a pattern of letters for the formatter table, or text with $-macros for the macro
  // table, which reuses this struct.
  const char *format;
  const char *expected;
};

class DateFormatTable : public testing::TestWithParam<FormatCase> {
 protected:
  // As a member, the guard is built before the test body and destroyed after it, so it covers the
  // whole row.
  ZoneGuard zone_{"UTC"};
};

TEST_P(DateFormatTable, FormatsTheSampleDate) {
  EXPECT_EQ(format(GetParam().format, sample_record()), GetParam().expected) << GetParam().format;
}

// Shorthands are expanded before escapes are read: in "\\r" the backslash ends up in front of the
// D that r expands to, so D stays a letter and the rest is formatted. After an r, a later c is
// left as text. A backslash at the very end is kept. The letter z counts days from zero, giving 64
// for 5 March 2024.
INSTANTIATE_TEST_SUITE_P(
    DateFormat, DateFormatTable,
    testing::Values(
        FormatCase{"Y-m-d H:i:s", "2024-03-05 07:08:09"}, FormatCase{"\\Y", "Y"},
        FormatCase{"jS F Y", "5th March 2024"},
        FormatCase{"D, d M Y", "Tue, 05 Mar 2024"}, FormatCase{"r", "Tue, 05 Mar 2024 07:08:09 +0000"},
        FormatCase{"r c", "Tue, 05 Mar 2024 07:08:09 +0000 c"}, FormatCase{"c", "2024-03-05T07:08:09+0000"},
        FormatCase{"C", "Tue Mar 05 07:08:09 2024"}, FormatCase{"Nd", "205"}, FormatCase{"W", "10"},
        FormatCase{"A a g G h H", "AM am 7 07 07 07"}, FormatCase{"l L t w z", "Tuesday 1 31 2 64"},
        FormatCase{"m n o y B", "03 3 24 24 0"}, FormatCase{"U", "1709622489"},
        FormatCase{"e T I Z P O", "UTC UTC 0 0 +00:00 +0000"}, FormatCase{"Y\\", "2024\\"},
        FormatCase{"\\\\Y", "\\2024"}, FormatCase{"\\r", "D, 05 Mar 2024 07:08:09 +0000"},
        FormatCase{"x-q", "x-q"}, FormatCase{"", ""}));

TEST(DateFormat, AfternoonHoursAndTwoDigitYears) {
  ZoneGuard zone("UTC");
  EXPECT_EQ(format("A a g h G", utc_record(2024, 3, 5, 19, 0, 0)), "PM pm 7 07 19");
  // The 12-hour letters show the hour modulo 12, so noon is 0 or 00 and not 12.
  EXPECT_EQ(format("g h", utc_record(2024, 3, 5, 12, 0, 0)), "0 00");
  // 1999 loses 1900, while 2000 and 2100 lose 2000, which leaves three digits for 2100. A year
  // before 1900 is written in full.
  const std::pair<int, const char *> years[] = {{1999, "99"}, {2000, "00"}, {1850, "1850"}, {2100, "100"}};
  for (const auto &y : years) EXPECT_EQ(format("y", utc_record(y.first, 6, 1, 0, 0, 0)), y.second) << y.first;
}

TEST(DateFormat, LetterUNormalisesTheRecordForTheLettersAfterIt) {
  ZoneGuard zone("UTC");
  tm record = sample_record();
  // The first d prints the raw 32. U then turns 32 March into 1 April inside the record, so the
  // second d prints 01, and the caller's tm_mon becomes 3, which is April.
  record.tm_mday = 32;  // 1 April once normalised
  char out[kDateTextSize];
  EXPECT_STREQ(format_date("d U d", out, &record), "32 1711955289 01");
  EXPECT_EQ(record.tm_mon, 3);
}

TEST(DateFormat, FormatLengthLimits) {
  ZoneGuard zone("UTC");
  // A pattern of 513 characters is refused as a whole and gives empty text; 512 is the longest
  // accepted. A null pattern also gives empty text.
  EXPECT_EQ(format(std::string(513, 'x').c_str(), sample_record()), "");
  EXPECT_EQ(format(std::string(512, 'x').c_str(), sample_record()), std::string(512, 'x'));
  char out[kDateTextSize];
  tm record = sample_record();
  EXPECT_STREQ(format_date(nullptr, out, &record), "");
  // A letter whose text would pass 511 characters stays, and so does the rest.
  std::string fits = std::string(504, 'x') + "l";
  // 504 + 7 letters of "Tuesday" is 511 and fits; 506 + 7 is 513 and does not. Formatting stops at
  // that letter, so the Y after it stays too, although a four-digit year would still have fitted.
  std::string too_long = std::string(506, 'x') + "lY";
  EXPECT_EQ(format(fits.c_str(), sample_record()), std::string(504, 'x') + "Tuesday");
  EXPECT_EQ(format(too_long.c_str(), sample_record()), too_long);
}

TEST(DateFormat, ZoneLettersFollowTheZone) {
  {
    ZoneGuard zone("CET-1CEST,M3.5.0,M10.5.0/3");
    // Z and P have opposite signs: Z counts seconds west of UTC, so one hour east is -3600 while P
    // shows +01:00.
    EXPECT_EQ(format("e T Z P", sample_record()), "CET CET -3600 +01:00");
  }
  {
    // Daylight time starts here on the second Sunday of March, the 10th in 2024, so the sample
    // date is still in standard time: 8 * 3600 = 28800.
    ZoneGuard zone("PST8PDT,M3.2.0,M11.1.0");
    EXPECT_EQ(format("Z P", sample_record()), "28800 -08:00");
  }
  {
    // Checks a zone that is not a whole number of hours away: 3.5 * 3600 = 12600, and P keeps its
    // 30 minutes.
    ZoneGuard zone("NST3:30");
    EXPECT_EQ(format("Z P", sample_record()), "12600 -03:30");
  }
  {
    // Daylight time all year round: the daylight bias shows in "O" and "I".
    ZoneGuard zone("EST5EDT,0/0,J365/25");
    EXPECT_EQ(format("I O", sample_record()), "1 +0100");
  }
}

TEST(DateFormat, UtcTimeOfACtimeValue) {
  // The guard picks a zone that is not UTC on purpose: time zero would read 01:00 if the function
  // used local time.
  ZoneGuard zone("CET-1CEST,M3.5.0,M10.5.0/3");
  char out[kDateTextSize];
  EXPECT_STREQ(format_time_t_va("Y-m-d H:i:s", out, 0), "1970-01-01 00:00:00");
  EXPECT_STREQ(format_time_t_va("Y-m-d H:i", out, 1709622489), "2024-03-05 07:08");
  // A negative time gives empty text, not a date in 1969.
  EXPECT_STREQ(format_time_t_va("Y", out, -1), "");
  tm record = sample_record();
  EXPECT_STREQ(format_tm_static("D", &record), "Tue");
}

TEST(DateFormat, OrdinalSuffixes) {
  // The "th" exception covers 11, 12 and 13 themselves. 111 and 112 go by their last digit, so
  // they take "st" and "nd".
  const std::pair<int32_t, const char *> cases[] = {{1, "st"},  {2, "nd"},  {3, "rd"},   {4, "th"},   {11, "th"},
                                                    {12, "th"}, {13, "th"}, {21, "st"},  {22, "nd"},  {23, "rd"},
                                                    {31, "st"}, {101, "st"}, {111, "st"}, {112, "nd"}, {100, "th"}};
  for (const auto &c : cases) {
    char buf[kSuffixSize] = "";
    EXPECT_STREQ(ordinal_suffix(c.first, buf), c.second) << c.first;
    EXPECT_STREQ(ordinal_suffix_static(c.first), c.second) << c.first;
  }
  // Zero and negative numbers leave the buffer as it was, so a caller has to initialise it before
  // the call.
  char kept[kSuffixSize] = "xy";
  EXPECT_STREQ(ordinal_suffix(0, kept), "xy");
  EXPECT_STREQ(ordinal_suffix(-3, kept), "xy");
}

// ---- $-macros ----

std::string expand(const char *text, tm record) {
  char *slot = nullptr;
  append_dynamic(&slot, text, 0);
  // The expander gets the slot's address and may leave it pointing at another block, so the text
  // is read through slot afterwards. The caller owns that block and frees it.
  expand_date_macros(&slot, &record);
  std::string result = slot ? slot : "";
  free(slot);
  return result;
}

class MacroTable : public testing::TestWithParam<FormatCase> {
 protected:
  ZoneGuard zone_{"UTC"};
};

TEST_P(MacroTable, ExpandsTheSampleDate) {
  EXPECT_EQ(expand(GetParam().format, sample_record()), GetParam().expected) << GetParam().format;
}

// Macros count differently from the letters: $yearday is 65 where z gives 64, and $week is 11
// where W gives 10. Short forms such as $d and $h have no leading zero. Long names match in any
// case, as $Yyyy shows, but $O and $o are distinct and $o is left alone.
INSTANTIATE_TEST_SUITE_P(
    DateFormat, MacroTable,
    testing::Values(FormatCase{"$fulldate", "Tuesday, 5th March 2024"}, FormatCase{"$isodate", "20240305"},
                    FormatCase{"$yyyymmdd", "2024-03-05"}, FormatCase{"$mmddyyyy", "03-05-2024"},
                    FormatCase{"$ddmmyyyy", "05-03-2024"}, FormatCase{"$usdate", "03-05-2024"},
                    FormatCase{"$ukdate $date", "05-03-2024 05-03-2024"},
                    FormatCase{"$r", "Tue, 5th Mar 2024 07:08:09 +0000"}, FormatCase{"[$time]", "[07:08:09]"},
                    FormatCase{"$hhmmss", "07:08:09"}, FormatCase{"$EXENAME", "Vexa"}, FormatCase{"$yearday", "65"},
                    FormatCase{"$year $day", "2024 Tuesday"}, FormatCase{"$ddd $mmm $mmmm", "Tue Mar March"},
                    FormatCase{"$d/$m/$yy", "5/3/24"}, FormatCase{"$h:$i:$s", "7:8:9"},
                    FormatCase{"$ordday", "th"}, FormatCase{"$week$ordweek", "11th"}, FormatCase{"$O", "+0000"},
                    FormatCase{"$o", "$o"}, FormatCase{"$Yyyy-$MM-$Dd", "2024-03-05"},
                    FormatCase{"no macros", "no macros"}));

// A null slot pointer and a slot holding null both return null. A null record returns the text
// with its macros still in place.
TEST(DateFormat, MacrosLeaveNullAndEmptyAlone) {
  tm record = sample_record();
  char *slot = nullptr;
  EXPECT_EQ(expand_date_macros(&slot, &record), nullptr);
  EXPECT_EQ(expand_date_macros(nullptr, &record), nullptr);
  append_dynamic(&slot, "$yyyy", 0);
  EXPECT_STREQ(expand_date_macros(&slot, nullptr), "$yyyy");
  free_and_null(&slot);
}

class EnvironmentMacros : public testing::Test {
 protected:
  void SetUp() override {
    setenv("VEXA_MACRO_VALUE", "abc", 1);
    // Removes a value inherited from the shell, which would break the tests that expect this name
    // to be missing.
    unsetenv("VEXA_MACRO_MISSING");
    setenv("VEXA_MACRO_EMPTY", "", 1);
  }
  void TearDown() override {
    // Includes the two names that a single test sets itself; unsetting a name that was never set
    // does no harm.
    for (const char *name : {"VEXA_MACRO_VALUE", "VEXA_MACRO_EMPTY", "VEXA_MACRO_SELF", "VEXA_MACRO_TWICE"})
      unsetenv(name);
  }
  ZoneGuard zone_{"UTC"};
};

TEST_F(EnvironmentMacros, ReplaceNameUpToTheDelimiter) {
  tm record = sample_record();
  // The bar ends the name and is swallowed, while the > and & in the next lines end it and stay in
  // the text.
  EXPECT_EQ(expand("$env.VEXA_MACRO_VALUE|more", record), "abc|more");
  // The lower-case name still finds the upper-case variable.
  EXPECT_EQ(expand("<$ENV.vexa_macro_value>", record), "<abc>");
  EXPECT_EQ(expand("$env.VEXA_MACRO_MISSING&", record), "$env-missing&");
  // A variable set to empty text counts as missing; a macro with no name at all gives $env-error
  // instead.
  EXPECT_EQ(expand("$env.VEXA_MACRO_EMPTY", record), "$env-missing");
  EXPECT_EQ(expand("x $env.", record), "x $env-error");
  // Blanks belong to the name.
  EXPECT_EQ(expand("$env.VEXA_MACRO_VALUE and more", record), "$env-missing");
  // A name of 256 characters is too long to be looked up, so the macro stays as written.
  std::string long_name = "$env." + std::string(256, 'N');
  EXPECT_EQ(expand(long_name.c_str(), record), long_name);
}

TEST_F(EnvironmentMacros, ValuesThatBringTheirMacroBackCannotHang) {
  tm record = sample_record();
  setenv("VEXA_MACRO_SELF", "$env.VEXA_MACRO_SELF", 1);
  EXPECT_EQ(expand("$env.VEXA_MACRO_SELF", record), "$env.VEXA_MACRO_SELF");
  // The value is 2043 characters long and holds its own macro twice, so a replacement adds about
  // 2000 characters and leaves more to replace.
  std::string twice = "$env.VEXA_MACRO_TWICE|" + std::string(2000, '.') + "$env.VEXA_MACRO_TWICE";
  setenv("VEXA_MACRO_TWICE", twice.c_str(), 1);
  std::string grown = expand("$env.VEXA_MACRO_TWICE", record);
  // Growth is capped at 65536 characters beyond the starting text. Macros still present in the
  // result show that expansion stopped at the cap and did not run out of work.
  EXPECT_LE(grown.size(), strlen("$env.VEXA_MACRO_TWICE") + 65536);
  EXPECT_NE(grown.find("$env.VEXA_MACRO_TWICE"), std::string::npos);
}

TEST(DateFormat, MacroNowUsesTheCurrentDate) {
  ZoneGuard zone("UTC");
  char *slot = nullptr;
  append_dynamic(&slot, "$yyyy", 0);
  expand_date_macros_now(&slot);
  // The clock is read again after the expansion, so the two readings agree unless the year changes
  // in between. gmtime_r matches the UTC guard.
  time_t now = time(nullptr);
  tm today{};
  gmtime_r(&now, &today);
  EXPECT_EQ(std::string(slot), std::to_string(today.tm_year + 1900));
  free_and_null(&slot);
}

}  // namespace
