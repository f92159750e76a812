// The millisecond clock's wrap-safe comparisons and relative sleeps, the clock
// command's free-form date reader and formatter, and clock split's variables.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <string>

#include "commands/system/clock_commands.h"
#include "interp_fixture.h"
#include "platform/clock.h"

#include "tests/unit/zone_guard.h"

namespace {

// ---- The millisecond clock ----

TEST(Clock, DeadlinesCompareAcrossTheWrapOfThe32BitCounter) {
  // The first argument is the current reading and the second the deadline. A reading equal to the
  // deadline already counts as reached.
  EXPECT_TRUE(clock_ms_reached(5, 5));
  EXPECT_TRUE(clock_ms_reached(6, 5));
  EXPECT_FALSE(clock_ms_reached(4, 5));
  EXPECT_FALSE(clock_ms_reached(0xFFFFFFF0u, 0x10u));  // the deadline lies after the wrap
  EXPECT_TRUE(clock_ms_reached(0x10u, 0xFFFFFFF0u));
  // The difference is taken modulo 2^32: 0x10 - 0xFFFFFFF0 = 0x20, so 32 ms lie between the two
  // readings although the later one is the smaller number.
  EXPECT_EQ(clock_ms_between(0xFFFFFFF0u, 0x10u), 0x20u);
}

TEST(Clock, SleepLastsAtLeastItsTime) {
  auto start = std::chrono::steady_clock::now();
  uint32_t before = clock_ms32();
  clock_sleep_ms(30);
  uint32_t after = clock_ms32();
  auto elapsed = std::chrono::steady_clock::now() - start;
  EXPECT_GE(elapsed, std::chrono::milliseconds(30));
  // The upper bound is wide so that a busy machine, which may wake the thread late, does not fail
  // the test.
  EXPECT_LT(elapsed, std::chrono::milliseconds(3000));
  // The counter gives whole milliseconds, so one millisecond of slack is left against the 30 asked
  // for.
  EXPECT_GE(clock_ms_between(before, after), 29u);
  clock_sleep_ms(0);
}

TEST(Clock, WallClockReadingsAgree) {
  int64_t seconds = clock_wall_seconds();
  int64_t ms = clock_wall_ms();
  // The seconds are read first, so the later millisecond reading cannot lie behind them unless the
  // clock is set back. A second that ends between the two calls explains a difference of 1.
  EXPECT_LE(seconds, ms / 1000);
  EXPECT_LE(ms / 1000 - seconds, 1);
  EXPECT_NEAR(static_cast<double>(seconds), static_cast<double>(time(nullptr)), 2.0);
}

// ---- clock scan ----

struct ScanCase {
  const char *text;
  int64_t seconds;
  int32_t code;
};

class ClockScanTable : public testing::TestWithParam<ScanCase> {};

TEST_P(ClockScanTable, ReadsTheDateAsUtc) {
  // Starting from -1 makes a call that stores no code show up in the second check.
  int32_t code = -1;
  EXPECT_EQ(vexaClockScan(GetParam().text, &code), GetParam().seconds) << GetParam().text;
  EXPECT_EQ(code, GetParam().code) << GetParam().text;
}

// Midnight UTC at the start of 25 December 2024: 20082 days of 86400 seconds.
constexpr int64_t kChristmas2024 = 1735084800;

// Refused text gives 0 seconds, but so do null, empty text and a date in 1960 that are accepted,
// so the code must be looked at to tell them apart. The time adds to midnight: 10:30 is 10 * 3600
// + 30 * 60 = 37800. Two-digit years fall in both centuries: 24 is 2024, while 99 is 1999, day
// 10950 after the epoch.
INSTANTIATE_TEST_SUITE_P(
    Clock, ClockScanTable,
    testing::Values(ScanCase{"Dec 25 2024", kChristmas2024, CLOCK_SCAN_OK},
                    ScanCase{"25 Dec 2024", kChristmas2024, CLOCK_SCAN_OK},
                    ScanCase{"12/25/2024", kChristmas2024, CLOCK_SCAN_OK},
                    ScanCase{"25/Dec/2024", kChristmas2024, CLOCK_SCAN_OK},
                    ScanCase{"Dec. 25, 2024", kChristmas2024, CLOCK_SCAN_OK},
                    ScanCase{"december\t25   2024", kChristmas2024, CLOCK_SCAN_OK},
                    ScanCase{"12/25/24", kChristmas2024, CLOCK_SCAN_OK},
                    ScanCase{"12/25/99", 946080000, CLOCK_SCAN_OK},
                    ScanCase{"12/25/2024 10:30", kChristmas2024 + 37800, CLOCK_SCAN_OK},
                    ScanCase{"Dec 25 2024 10:30:15", kChristmas2024 + 37815, CLOCK_SCAN_OK},
                    ScanCase{"12/25/2024 25:00", kChristmas2024, CLOCK_SCAN_OK},  // an unreadable time is ignored
                    ScanCase{"12/25/1960", 0, CLOCK_SCAN_OK},                     // before 1970 gives 0
                    ScanCase{"Dec 25 1969", 0, CLOCK_SCAN_BAD_YEAR}, ScanCase{"Dec 25 2039", 0, CLOCK_SCAN_BAD_YEAR},
                    ScanCase{"1/2/3/4", 0, CLOCK_SCAN_BAD_YEAR}, ScanCase{"13/25/2024", 0, CLOCK_SCAN_BAD_MONTH},
                    ScanCase{"25 Foo 2024", 0, CLOCK_SCAN_BAD_MONTH}, ScanCase{"12/32/2024", 0, CLOCK_SCAN_BAD_DAY},
                    ScanCase{"Dec 32 2024", 0, CLOCK_SCAN_BAD_DAY}, ScanCase{"/2024/", 0, CLOCK_SCAN_FEW_FIELDS},
                    ScanCase{"2024-12-25", 0, CLOCK_SCAN_UNREADABLE}, ScanCase{"12/0/2024", 0, CLOCK_SCAN_UNREADABLE},
                    ScanCase{"Dec", 0, CLOCK_SCAN_UNREADABLE}, ScanCase{"", 0, CLOCK_SCAN_OK},
                    ScanCase{nullptr, 0, CLOCK_SCAN_OK}));

TEST(Clock, ScanWithoutYearTakesTheCurrentYear) {
  ZoneGuard zone("UTC");
  time_t now = time(nullptr);
  tm today{};
  gmtime_r(&now, &today);
  std::string year = std::to_string(today.tm_year + 1900);
  int32_t code = -1, full_code = -1;
  // The expected value comes from the same reader given the full date, since a fixed number would
  // hold for one year.
  int64_t expected = vexaClockScan(("12/25/" + year).c_str(), &full_code);
  EXPECT_EQ(vexaClockScan("12/25", &code), expected);
  EXPECT_EQ(code, CLOCK_SCAN_OK);
  EXPECT_EQ(vexaClockScan("Dec 25", &code), expected);
  EXPECT_EQ(code, CLOCK_SCAN_OK);
}

// ---- clock format ----

std::string clock_text(int64_t t, const char *pattern) {
  // The formatter hands over heap memory that the caller frees, or null when it refuses. The
  // helper turns null into "(none)", and free accepts null.
  char *text = vexaClockFormat(t, pattern);
  std::string result = text ? text : "(none)";
  free(text);
  return result;
}

TEST(Clock, FormatUsesStrftimeWithDayAndMonthWords) {
  ZoneGuard zone("UTC");
  EXPECT_EQ(clock_text(0, nullptr), "Thu Jan 01 00:00:00 1970");
  EXPECT_EQ(clock_text(0, ""), "Thu Jan 01 00:00:00 1970");
  // 1709640000 is noon UTC on 5 March 2024. %D and %N give day and month without a leading zero
  // and %o or %O the ordinal ending, while %d keeps its strftime meaning, "05".
  EXPECT_EQ(clock_text(1709640000, "%D%o %B"), "5th March");
  EXPECT_EQ(clock_text(1709640000, "%D%O"), "5th");
  EXPECT_EQ(clock_text(1709640000, "%N/%D/%Y %d"), "3/5/2024 05");
  EXPECT_EQ(clock_text(kChristmas2024 - 86400 * 3, "%D%o"), "22nd");
  EXPECT_EQ(clock_text(-1, "%Y"), "(none)");
  EXPECT_EQ(clock_text(0, std::string(130, 'x').c_str()), "(none)");  // more than 128 characters
}

TEST(Clock, FormatGivesLocalTime) {
  // In a POSIX zone string the sign is reversed, so CET-1 is one hour east of UTC. The epoch falls
  // in January, outside summer time, hence 01:00 CET.
  ZoneGuard zone("CET-1CEST,M3.5.0,M10.5.0/3");
  EXPECT_EQ(clock_text(0, "%H:%M %Z"), "01:00 CET");
}

// ---- clock split ----

class ClockSplit : public testing::Test, public InterpFixture {
 protected:
  void SetUp() override { open(); }
  void TearDown() override { close(); }
  std::string value(const char *name) {
    vexaVar *var = vexaGetVar(&interp, name, -1);
    return var && var->val ? var->val : "(none)";
  }
};

TEST_F(ClockSplit, MakesOneVariablePerNamedPart) {
  // 90061 = 86400 + 3600 + 60 + 1, one of each unit. The command's result is the number of
  // variables made.
  EXPECT_EQ(eval("clock split 90061 d h m s"), 0);
  EXPECT_EQ(result(), "4");
  EXPECT_EQ(value("d") + value("h") + value("m") + value("s"), "1111");
}

TEST_F(ClockSplit, SkipsPartsNamedWithAHyphen) {
  // 93784 seconds are 1 day, 2 hours, 3 minutes and 4 seconds. The hyphen still uses up the hours,
  // so m is 3 and not 123.
  EXPECT_EQ(eval("clock split 93784 d - m"), 0);
  EXPECT_EQ(result(), "2");
  EXPECT_EQ(value("d"), "1");
  EXPECT_EQ(value("m"), "3");
}

TEST_F(ClockSplit, ATrailingSkipReportsAfterMakingTheOthers) {
  EXPECT_EQ(eval("clock split 90061 d -"), 1);
  EXPECT_EQ(value("d"), "1");
  EXPECT_NE(output.find("clock split: Error at level 0 in root"), std::string::npos) << output;
}

TEST_F(ClockSplit, RefusesAnExistingVariable) {
  // Names are handled from left to right: d is made before h is refused, it stays afterwards, and
  // m is not reached.
  EXPECT_EQ(eval("set h 7; clock split 90061 d h m"), 1);
  EXPECT_EQ(value("d"), "1");
  EXPECT_EQ(value("h"), "7");
  EXPECT_EQ(value("m"), "(none)");
  EXPECT_NE(output.find("clock split: Variable 'h' already exists at level 0 in root"), std::string::npos) << output;
}

}  // namespace
