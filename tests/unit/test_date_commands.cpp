// The date and time commands where the answer depends on the clock or on the
// time zone: the current time and date in their layouts, local readings of day
// numbers, date_to_ctime, is_dst, and the details line of a timed script.
#include <gtest/gtest.h>

#include <ctime>
#include <regex>
#include <string>

#include "tests/unit/command_fixtures.h"
#include "tests/unit/zone_guard.h"

namespace {

// Keeps the retry logic in one place. Tests use run() where a command should succeed, and
// f.eval(), f.result() and f.output where the return code, the result left behind or the printed
// text matters.
class DateCommands : public CommandTest {
 protected:
  // The command's answer equals strftime of the local time now; retried once in
  // case the clock moved on between the two readings.
  void expect_now(const std::string &script, const char *pattern) {
    // A second can tick over between run() and time(), so a first mismatch is dropped silently.
    // The second pass repeats both readings, and a mismatch there is reported.
    for (int attempt = 0; attempt < 2; ++attempt) {
      std::string got = run(script);
      time_t t = time(nullptr);
      char want[64];
      // localtime follows the zone set by the caller's ZoneGuard, so the guard must be alive when
      // this helper runs.
      strftime(want, sizeof want, pattern, localtime(&t));
      if (got == want) return;
      if (attempt == 1) {
        EXPECT_EQ(got, want) << script;
      }
    }
  }
};

TEST_F(DateCommands, CurrentTimeAndDateUseTheirSeparators) {
  ZoneGuard zone("CET-1CEST,M3.5.0,M10.5.0/3");
  expect_now("time", "%H:%M:%S");
  expect_now("time -hyphen", "%H-%M-%S");
  expect_now("time -noseconds", "%H:%M");
  expect_now("time -separator .", "%H.%M.%S");
  expect_now("date", "%Y/%m/%d");
  // An empty braced word is a valid separator and joins the parts directly, as in 20240305.
  expect_now("date -separator {}", "%Y%m%d");
  expect_now("date -separator -", "%Y-%m-%d");
  expect_now("date x -year", "%Y");
}

// tm_mon and tm_yday count from zero, hence the + 1; tm_mday already counts from one. to_string
// adds no padding, so March must come back as 3, not 03.
TEST_F(DateCommands, TodaysPartsLoseTheirLeadingZeros) {
  time_t t = time(nullptr);
  tm *now = localtime(&t);
  EXPECT_EQ(run("date x -month"), std::to_string(now->tm_mon + 1));
  // With both options given, the answer is the day of the month, not the day of the year.
  EXPECT_EQ(run("date x -day -yday"), std::to_string(now->tm_mday));
  EXPECT_EQ(run("date x -yday"), std::to_string(now->tm_yday + 1));
}

TEST_F(DateCommands, NowAnswersTheClockAsDayNumberOrCtime) {
  // The clock is read before the command runs, so the answer can't be smaller; two seconds are
  // allowed for a slow run.
  int64_t before = time(nullptr);
  int64_t ctime = std::stoll(run("now -ctime"));
  EXPECT_GE(ctime, before);
  EXPECT_LE(ctime, before + 2);
  ZoneGuard zone("UTC");
  double day = std::stod(run("now"));
  // Seconds become days by dividing by 86400, and 25569 is the day number of 1 January 1970. The
  // tolerance is three seconds expressed in days.
  EXPECT_NEAR(day, static_cast<double>(before) / 86400.0 + 25569.0, 3.0 / 86400.0);
  EXPECT_TRUE(std::regex_match(run("now"), std::regex("[0-9]+\\.[0-9]{15}")));
  EXPECT_TRUE(std::regex_match(run("date now"), std::regex(" *[0-9]+\\.[0-9]{10}")));
}

TEST_F(DateCommands, FormatReadsTheDayNumberAsUtcInLocalTime) {
  ZoneGuard zone("CET-1CEST,M3.5.0,M10.5.0/3");
  // 45352.5 - 25569 is 19783.5 days after the start of 1970, which is 12:00 UTC on 1 March 2024
  // and 13:00 in this zone.
  EXPECT_EQ(run("date 45352.5 -format {Y-m-d H:i:s}"), "2024-03-01 13:00:00");
  // Day 1000 lies before day 25569, where ctime values start. The expected answer is time zero,
  // which reads 01:00 one hour east of UTC.
  EXPECT_EQ(run("date 1000 -format {Y-m-d H:i}"), "1970-01-01 01:00");
}

TEST_F(DateCommands, DateToCtimeReadsLocalStandardTime) {
  {
    ZoneGuard zone("UTC");
    EXPECT_EQ(run("date_to_ctime 2024"), "1703980800");  // day 0: 31 December 2023
    EXPECT_EQ(run("date_to_ctime 2024 3 1 12 30"), "1709296200");
    EXPECT_EQ(run("date_to_ctime 2024 mar 1"), "1709251200");
    EXPECT_EQ(run("date_to_ctime 2024 xyz 1"), "1704067200");  // no month name: January
    // Hour 25, minute 61 and second 99 are each dropped rather than carried over, so the result
    // stays at midnight on 1 January.
    EXPECT_EQ(run("date_to_ctime 2024 1 1 25 61 99"), "1704067200");  // out-of-range parts ignored
  }
  ZoneGuard zone("CET-1CEST,M3.5.0,M10.5.0/3");
  // Daylight time is in force in this zone in July, but the command doesn't apply it; if it did,
  // the answer would be an hour less, 1719828000.
  EXPECT_EQ(run("date_to_ctime 2024 7 1 12"), "1719831600");  // 12:00 standard time is 11:00 UTC
  // A year before 1970 fails: the return code is 1, the result is still set to 0, and the message
  // goes to the output.
  EXPECT_EQ(f.eval("date_to_ctime 1960"), 1);
  EXPECT_EQ(f.result(), "0");
  EXPECT_NE(f.output.find("date_to_ctime: Error in date conversion at level 0 in root"), std::string::npos);
}

TEST_F(DateCommands, IsDstDescribesTheZone) {
  {
    ZoneGuard zone("CET-1CEST,M3.5.0,M10.5.0/3");
    // The bias is in minutes, positive east of UTC: 60 here, and -300 for EST5 below. The offset
    // is what daylight time adds, so it is 60 here even in winter and 0 for a zone without
    // daylight rules.
    EXPECT_EQ(run("is_dst -bias"), "60");
    EXPECT_EQ(run("is_dst -offset"), "60");
    EXPECT_EQ(run("is_dst -standardname"), "CET");
    EXPECT_EQ(run("is_dst -daylightname"), "CEST");
    // The plain form depends on today's date, so the expectation comes from the C library. A
    // negative tm_isdst means unknown and counts as no.
    time_t t = time(nullptr);
    EXPECT_EQ(run("is_dst"), localtime(&t)->tm_isdst > 0 ? "1" : "0");
  }
  ZoneGuard zone("EST5");
  EXPECT_EQ(run("is_dst"), "0");
  EXPECT_EQ(run("is_dst -bias"), "-300");
  EXPECT_EQ(run("is_dst -offset"), "0");
  EXPECT_NE(f.eval("is_dst -other"), 0);
  EXPECT_NE(f.output.find("Wrong number of args"), std::string::npos);
}

TEST_F(DateCommands, TimedScriptReportsDetailsAndMicrosecondsPerRun) {
  // The error ends the loop in its first round, which is why n is 1 afterwards, while the details
  // line still reports the 5 rounds asked for.
  EXPECT_EQ(f.eval("set n 0; time {incr n; error boom} 5 -info"), 1);
  EXPECT_TRUE(std::regex_search(
      f.output, std::regex("Exit code:1 \\(error\\) start:[0-9]+ ms end:[0-9]+ ms diff:[0-9]+ ms iters:5\r\n"
                           "[0-9]+ microsecond\\(s\\) per iteration\r\n")))
      << f.output;
  EXPECT_EQ(run("set n"), "1");
  // Drops the details text from the failed run so that the check for silence below sees the quiet
  // run alone.
  f.output.clear();
  std::string per_run = run("time {set x 1} 3 -quiet");
  EXPECT_TRUE(std::regex_match(per_run, std::regex("[0-9]+"))) << per_run;
  EXPECT_EQ(f.output, "");
  // With opt_echo on, the timing text is printed despite -quiet. The flag is a global, so it is
  // put back to 0 for the tests that follow.
  opt_echo = 1;
  run("time {set x 1} 3 -quiet");
  opt_echo = 0;
  EXPECT_NE(f.output.find("microsecond(s) per iteration"), std::string::npos);
}

}  // namespace
