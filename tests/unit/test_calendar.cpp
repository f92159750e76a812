// The calendar: leap years, date integers against day counts and day numbers
// (checked against an independent proleptic Gregorian count), the day of the
// week, week numbers, date and time texts and the ctime conversions.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "incw/calendar.h"

#include "tests/unit/zone_guard.h"

namespace {

// Days from 1970-01-01 of a proleptic Gregorian date (after H. Hinnant).
int64_t days_from_civil(int64_t y, int64_t m, int64_t d) {
  // Years are taken to begin in March, so a leap day falls at the end of its year and shifts no
  // later month.
  y -= m <= 2;
  // Division truncates toward zero, so negative years are lowered first to round down: year -1
  // gives -400 / 400, era -1.
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  // Days since 1 March: the 153 / 5 step yields the month starts 0, 31, 61, 92 and so on. January
  // is month 10 here and starts at 306.
  const int64_t doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // An era of 400 years has 146097 days. For 1970-01-01 the year is 1969, era 4, with 135080 days
  // into it: 584388 + 135080 - 719468 = 0.
  return era * 146097 + doe - 719468;
}

bool gregorian_leap(int32_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// The month runs from 1 to 12; anything else would read outside the table.
int32_t gregorian_month_length(int32_t y, int32_t m) {
  static const int32_t lengths[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && gregorian_leap(y) ? 29 : lengths[m - 1];
}

// ---- Leap years ----

struct LeapCase {
  int32_t year;
  int32_t leap;
};

class LeapYearTable : public testing::TestWithParam<LeapCase> {};

// With 1582 as the switch year, earlier years depart from the plain rule: 400 and 1200 are not
// leap although 400 divides them, while -45 and -9 are leap although 4 does not.
TEST_P(LeapYearTable, FollowsTheSwitchYearRules) {
  EXPECT_EQ(is_leap_year(GetParam().year, 1582), GetParam().leap) << GetParam().year;
}

INSTANTIATE_TEST_SUITE_P(Calendar, LeapYearTable,
                         testing::Values(LeapCase{1900, 0}, LeapCase{2000, 1}, LeapCase{2024, 1}, LeapCase{2023, 0},
                                         LeapCase{1600, 1}, LeapCase{1200, 0}, LeapCase{1204, 1}, LeapCase{1500, 0},
                                         LeapCase{400, 0}, LeapCase{8, 1}, LeapCase{4, 0}, LeapCase{0, 0},
                                         LeapCase{-24, 0}, LeapCase{-45, 1}, LeapCase{-9, 1}, LeapCase{-8, 0}));

// ---- Date integers, day counts and day numbers ----

struct DayNumberCase {
  // The date is written as one integer, year * 10000 + month * 100 + day, so 1 January of year 1
  // is 10101. Day number 0 is 30 December 1899.
  int32_t date;
  int32_t day_number;
};

class DayNumberTable : public testing::TestWithParam<DayNumberCase> {};

// A day count and a day number differ only by kDayCountOffset. 10101 has count 366 and number
// -693593, which makes the offset 693959.
TEST_P(DayNumberTable, DateAndDayNumberConvertBothWays) {
  const DayNumberCase &c = GetParam();
  EXPECT_EQ(yyyymmdd_to_day_count(c.date) - kDayCountOffset, c.day_number) << c.date;
  EXPECT_EQ(day_count_to_yyyymmdd(c.day_number + kDayCountOffset), c.date) << c.date;
}

INSTANTIATE_TEST_SUITE_P(Calendar, DayNumberTable,
                         testing::Values(DayNumberCase{18991230, 0}, DayNumberCase{18991231, 1},
                                         DayNumberCase{19700101, 25569}, DayNumberCase{10101, -693593},
                                         DayNumberCase{99991231, 2958465}, DayNumberCase{20240229, 45351},
                                         DayNumberCase{20240301, 45352}, DayNumberCase{20241225, 45651},
                                         DayNumberCase{16000229, -109512}));

// Counts 366 to 3652424 cover years 1 to 9999. Zero is the answer for everything outside, so it
// can't be mistaken for a real date in either direction.
TEST(Calendar, DateIntegersOutsideTheCalendarGiveZero) {
  EXPECT_EQ(day_count_to_yyyymmdd(365), 0);
  EXPECT_EQ(day_count_to_yyyymmdd(3652425), 0);
  EXPECT_EQ(day_count_to_yyyymmdd(366), 10101);
  EXPECT_EQ(day_count_to_yyyymmdd(3652424), 99991231);
  EXPECT_EQ(yyyymmdd_to_day_count(0), 0);
  EXPECT_EQ(yyyymmdd_to_day_count(10101), 366);
  EXPECT_EQ(yyyymmdd_to_day_count(101), 0);  // year 0
  EXPECT_EQ(yyyymmdd_to_day_count(20241301), 0);
  EXPECT_EQ(yyyymmdd_to_day_count(20240001), 0);
  EXPECT_EQ(yyyymmdd_to_day_count(20240132), 0);
  EXPECT_EQ(yyyymmdd_to_day_count(20240100), 0);
  EXPECT_EQ(yyyymmdd_to_day_count(-20240101), 0);
}

// A day up to 31 is accepted in any month and simply added on: 31 February 2023 is three days past
// the 28th, hence 3 March.
TEST(Calendar, DaysPastTheMonthEndRunIntoTheNextMonth) {
  EXPECT_EQ(yyyymmdd_to_day_count(20230231), yyyymmdd_to_day_count(20230303));
  EXPECT_EQ(yyyymmdd_to_day_count(20240230), yyyymmdd_to_day_count(20240301));
}

// Every day from 0008-01-01 to 9999-12-31, apart from the years whose leap rule
// differs from the proleptic Gregorian calendar (400, 800, 1200).
TEST(Calendar, ConversionsFollowTheGregorianCalendarAndInvertEachOther) {
  // Moves the 1970-based count to the day number's origin; base is -25569, so 1970-01-01 becomes
  // 25569.
  const int64_t base = days_from_civil(1899, 12, 30);
  // Failures are counted and only the first is named, as an expectation for each of millions of
  // days could flood the log.
  int32_t failures = 0;
  std::string first_failure;
  // The loop begins past year 4, which is leap by the Gregorian rule but not in the leap year
  // table.
  for (int32_t y = 8; y <= 9999; ++y) {
    if (y == 400 || y == 800 || y == 1200) continue;
    for (int32_t m = 1; m <= 12; ++m) {
      for (int32_t d = 1; d <= gregorian_month_length(y, m); ++d) {
        int32_t date = y * 10000 + m * 100 + d;
        int32_t count = yyyymmdd_to_day_count(date);
        if (count - kDayCountOffset != days_from_civil(y, m, d) - base || day_count_to_yyyymmdd(count) != date) {
          if (failures++ == 0) first_failure = std::to_string(date);
        }
      }
    }
  }
  EXPECT_EQ(failures, 0) << "first at " << first_failure;
}

// ---- Day of the week ----

TEST(Calendar, DayOfWeekOfKnownDates) {
  EXPECT_EQ(day_of_week(0, 0, 2024), 1);
  EXPECT_EQ(day_of_week(24, 11, 2023), 1);
  EXPECT_EQ(day_of_week(0, 0, 3100), 1);
  EXPECT_EQ(day_of_week(28, 1, 2024), 4);   // 29 February 2024, a Thursday
  EXPECT_EQ(day_of_week(29, 11, 1899), 6);  // 30 December 1899, a Saturday
  EXPECT_EQ(day_of_week(0, 12, 2023), day_of_week(0, 0, 2023));  // month 13 takes January's key
}

TEST(Calendar, DayOfWeekFollowsTheGregorianCalendarFrom1000To4099) {
  int32_t failures = 0;
  std::string first_failure;
  for (int32_t y = 1000; y <= 4099; ++y) {
    for (int32_t m = 1; m <= 12; ++m) {
      // The table does not treat 1200 as leap, which moves the weekdays of the days before March
      // against the Gregorian count.
      if (y == 1200 && m <= 2) continue;
      for (int32_t d = 1; d <= gregorian_month_length(y, m); ++d) {
        int64_t days = days_from_civil(y, m, d);  // 1970-01-01 was a Thursday
        // The 4 stands for Thursday, and the 7 keeps the sum positive for dates before 1970: day
        // -1 gives -1 + 7 + 4 = 10, and 10 % 7 = 3, a Wednesday.
        int32_t expected = static_cast<int32_t>(((days % 7) + 7 + 4) % 7);
        // The counter goes up only on a mismatch, because && stops before it otherwise; the old
        // value is 0 just once, for the first failure.
        if (day_of_week(d - 1, m - 1, y) != expected && failures++ == 0)
          first_failure = std::to_string(y * 10000 + m * 100 + d);
      }
    }
  }
  EXPECT_EQ(failures, 0) << "first at " << first_failure;
}

// ---- Week numbers ----

struct WeekCase {
  int y, m, d;
  int32_t iso_week;
};

class IsoWeekTable : public testing::TestWithParam<WeekCase> {};

TEST_P(IsoWeekTable, GivesTheIsoWeek) {
  const WeekCase &c = GetParam();
  tm record = utc_record(c.y, c.m, c.d);
  EXPECT_EQ(iso_week_number(&record), c.iso_week) << c.y << "-" << c.m << "-" << c.d;
}

// An ISO week belongs to the year that holds its Thursday. 1 January 2021 was a Friday and so
// falls in week 53 of 2020, while 31 December 2024, a Tuesday, is already in week 1 of 2025.
INSTANTIATE_TEST_SUITE_P(Calendar, IsoWeekTable,
                         testing::Values(WeekCase{2022, 1, 1, 52}, WeekCase{2021, 12, 31, 52},
                                         WeekCase{2021, 1, 1, 53}, WeekCase{2005, 1, 1, 53},
                                         WeekCase{2023, 1, 1, 52}, WeekCase{2024, 12, 31, 1},
                                         WeekCase{2024, 3, 5, 10}, WeekCase{2020, 12, 31, 53}));

TEST(Calendar, IsoWeekAgreesWithTheCLibraryFrom1900To2100) {
  int32_t failures = 0;
  for (int y = 1900; y <= 2100; ++y) {
    for (int yday = 0; yday < (gregorian_leap(y) ? 366 : 365); ++yday) {
      // The day runs on past January, so the record has to be normalised: yday 59 asks for 60
      // January, which is 29 February in 2024 and 1 March in 2023.
      tm record = utc_record(y, 1, 1 + yday);
      char text[8];
      // %V writes the ISO week with two digits; atoi reads "08" as decimal 8.
      strftime(text, sizeof text, "%V", &record);
      if (iso_week_number(&record) != atoi(text)) ++failures;
    }
  }
  EXPECT_EQ(failures, 0);
}

// Days before the first Monday form week 1 and that Monday opens week 2, even when it is 1
// January, as in 2024. The number can therefore differ from the ISO week: 5 March 2024 is 11 here
// and 10 there.
TEST(Calendar, MondayBasedWeekCountsFromOne) {
  tm tuesday = utc_record(2024, 3, 5);
  tm monday = utc_record(2024, 1, 1);
  tm sunday = utc_record(2023, 1, 1);
  EXPECT_EQ(week_of_year(&tuesday), 11);
  EXPECT_EQ(week_of_year(&monday), 2);
  EXPECT_EQ(week_of_year(&sunday), 1);
}

// ---- Names and suffixes ----

TEST(Calendar, MonthNamesMatchTheirFirstThreeLettersInAnyCase) {
  EXPECT_EQ(month_from_name("jan"), 1);
  EXPECT_EQ(month_from_name("DECEMBER"), 12);
  EXPECT_EQ(month_from_name("Sept"), 9);
  EXPECT_EQ(month_from_name("Ja"), 0);
  // "Err" resembles the closing entry of the name tables and must not come back as a thirteenth
  // month.
  EXPECT_EQ(month_from_name("Err"), 0);
  EXPECT_EQ(month_from_name(""), 0);
  EXPECT_EQ(month_from_name(nullptr), 0);
  EXPECT_EQ(month_from_abbrev("mAy"), 5);
  EXPECT_EQ(month_from_abbrev("Ma"), 0);
  EXPECT_EQ(month_from_abbrev(nullptr), 0);
}

// Indexes count from 0, and one below or above the range gets the closing error entry, so a caller
// always has a text to print.
TEST(Calendar, TableLookupsAnswerTheClosingEntryOutOfRange) {
  EXPECT_STREQ(day_name(0), "Sunday");
  EXPECT_STREQ(day_name(7), "Error");
  EXPECT_STREQ(short_day_name(-1), "Err");
  EXPECT_STREQ(month_name(11), "December");
  EXPECT_STREQ(month_name(12), "Error");
  EXPECT_STREQ(short_month_name(12), "ERR");
}

// 11, 12 and 13 take "th" despite their last digit, while 21, 22 and 23 follow it.
TEST(Calendar, DayOrdinalSuffixes) {
  const std::pair<int32_t, const char *> cases[] = {{0, "th"},  {1, "st"},  {2, "nd"},  {3, "rd"},  {4, "th"},
                                                    {11, "th"}, {12, "th"}, {13, "th"}, {21, "st"}, {22, "nd"},
                                                    {23, "rd"}, {30, "th"}, {31, "st"}, {-1, "th"}};
  for (const auto &c : cases) EXPECT_STREQ(day_ordinal_suffix(c.first), c.second) << c.first;
}

// ---- Time and date texts ----

struct TimeTextCase {
  // A fraction of -1 means the text is refused; midnight is 0, so zero could not serve for that.
  const char *text;
  double fraction;
};

class TimeTextTable : public testing::TestWithParam<TimeTextCase> {};

TEST_P(TimeTextTable, ReadsAsDayFraction) {
  const TimeTextCase &c = GetParam();
  EXPECT_DOUBLE_EQ(time_text_to_day_fraction(c.text), c.fraction) << (c.text ? c.text : "(null)");
  // Every text that reads as a time must also pass the shape test. The reverse does not hold:
  // "12:" has the shape but only one field.
  EXPECT_EQ(is_time_text(c.text) == 1 || c.fraction == -1.0, true);
}

// 12:30 is 12 * 3600 + 30 * 60 = 45000 seconds of 86400. A doubled or trailing colon is tolerated,
// a leading one is not, and "12:30:0000" fails at ten characters.
INSTANTIATE_TEST_SUITE_P(
    Calendar, TimeTextTable,
    testing::Values(TimeTextCase{"12:30", 45000.0 / 86400}, TimeTextCase{"23:59:59", 86399.0 / 86400},
                    TimeTextCase{"00:00", 0.0}, TimeTextCase{"1:2:3", 3723.0 / 86400},
                    TimeTextCase{"12::30", 45000.0 / 86400}, TimeTextCase{"12:30:", 45000.0 / 86400},
                    TimeTextCase{"24:00", -1.0}, TimeTextCase{"12:60", -1.0}, TimeTextCase{"12:30:60", -1.0},
                    TimeTextCase{":12:30", -1.0}, TimeTextCase{"1230", -1.0}, TimeTextCase{"12:30:0000", -1.0},
                    TimeTextCase{"1:2:3:4", -1.0}, TimeTextCase{"12:3a", -1.0}, TimeTextCase{"", -1.0},
                    TimeTextCase{nullptr, -1.0}));

TEST(Calendar, TimeTextShapes) {
  EXPECT_EQ(is_time_text("123456:78"), 1);
  EXPECT_EQ(is_time_text("1234567:89"), 0);  // ten characters
  EXPECT_EQ(is_time_text("12:"), 1);
  EXPECT_EQ(is_time_text("12 :30"), 0);
  EXPECT_EQ(time_text_to_day_fraction("12:"), -1.0);  // one field only
}

struct DateTextCase {
  const char *text;
  double day_number;
};

class DateTextTable : public testing::TestWithParam<DateTextCase> {};

TEST_P(DateTextTable, ReadsAsDayNumber) {
  const DateTextCase &c = GetParam();
  EXPECT_EQ(date_text_to_day_number(c.text), c.day_number) << (c.text ? c.text : "(null)");
}

// The year may come first or last, a month may be a name, and a fourth part is ignored. Day
// overflow carries over as in the date integers, so 30 February 2024 is 45352, 1 March. Year 0
// gives -693959, which is a day count of 0 less the offset.
INSTANTIATE_TEST_SUITE_P(
    Calendar, DateTextTable,
    testing::Values(DateTextCase{"2024-03-01", 45352}, DateTextCase{"2024/03/01", 45352},
                    DateTextCase{"2024-02-30", 45352}, DateTextCase{"2024-1-5", 45296},
                    DateTextCase{"15/Jan/2024", 45306}, DateTextCase{"2024/jan/15", 45306},
                    DateTextCase{"15-01-2024", 45306}, DateTextCase{"20240115", 45306},
                    DateTextCase{"2024//01//15", 45306}, DateTextCase{"2024-01-15-99", 45306},
                    DateTextCase{"1970-01-01", 25569}, DateTextCase{"0001-01-01", -693593},
                    DateTextCase{"9999-12-31", 2958465}, DateTextCase{"0000-01-01", -693959},
                    DateTextCase{"2024-13-01", kInvalidDayNumber}, DateTextCase{"2024-01-32", kInvalidDayNumber},
                    DateTextCase{"32/01/2024", kInvalidDayNumber}, DateTextCase{"2024-01", kInvalidDayNumber},
                    DateTextCase{"2024-01-15 12:00", kInvalidDayNumber},
                    DateTextCase{"2024/Foo/15", kInvalidDayNumber}, DateTextCase{"2024/001/15", kInvalidDayNumber},
                    DateTextCase{"2x24-01-15", kInvalidDayNumber}, DateTextCase{"abcdefgh", kInvalidDayNumber},
                    DateTextCase{"2024", kInvalidDayNumber}, DateTextCase{"", kInvalidDayNumber},
                    DateTextCase{nullptr, kInvalidDayNumber}));

// ---- ctime values ----

TEST(Calendar, CtimeValuesAndDayNumbers) {
  EXPECT_DOUBLE_EQ(time_t_to_day_number(0), 25569.0);
  // 1709640000 / 86400 is 19787.5 days, and adding 25569 gives 45356.5, noon on 5 March 2024.
  EXPECT_DOUBLE_EQ(time_t_to_day_number(1709640000), 45356.5);
  EXPECT_EQ(day_number_to_time_t(25570.5), 129600);
  EXPECT_EQ(day_number_to_time_t(25569), 0);
  // Day numbers before 1970 give 0, the same answer as the epoch itself.
  EXPECT_EQ(day_number_to_time_t(100), 0);
  // A value too large for the integer is held at the maximum, since converting such a double
  // directly is undefined.
  EXPECT_EQ(day_number_to_time_t(1e300), INT64_MAX);
  EXPECT_DOUBLE_EQ(hms_to_day_fraction(18, 0, 0), 0.75);
}

TEST(Calendar, MktimeKeepsToThe32BitRange) {
  // mktime reads a record as local time, so the zone is pinned to make these limits exact.
  ZoneGuard zone("UTC");
  tm last = utc_record(2038, 1, 19, 3, 14, 7);
  tm after = utc_record(2038, 1, 19, 3, 14, 8);
  tm before = utc_record(1969, 12, 31, 23, 59, 59);
  tm epoch = utc_record(1970, 1, 1);
  EXPECT_EQ(mktime_32(&last), INT32_MAX);
  EXPECT_EQ(mktime_32(&after), -1);
  // This moment is one second before the epoch, so -1 is both its true value and the answer for a
  // refused time.
  EXPECT_EQ(mktime_32(&before), -1);
  EXPECT_EQ(mktime_32(&epoch), 0);
}

TEST(Calendar, CurrentTimeAsCtimeAndDayNumber) {
  ZoneGuard zone("UTC");
  int64_t now = static_cast<int64_t>(time(nullptr));
  // The clock may tick between the two readings, hence a tolerance in seconds here and in the next
  // check.
  EXPECT_NEAR(static_cast<double>(now_time_t()), static_cast<double>(now), 2.0);
  EXPECT_NEAR(now_day_number(), now / 86400.0 + 25569, 3.0 / 86400);
  tm today{};
  time_t t = static_cast<time_t>(now);
  gmtime_r(&t, &today);
  EXPECT_EQ(current_year(), today.tm_year + 1900);
}

TEST(Calendar, MktimeKeepClockAnswersTheMomentTheLocalClockShows) {
  // POSIX zone texts count hours west of UTC, so -1 means one hour ahead; summer time adds
  // another.
  ZoneGuard zone("CET-1CEST,M3.5.0,M10.5.0/3");
  tm summer = utc_record(2024, 7, 1, 12, 0, 0);
  summer.tm_isdst = 1;
  // 12:00 on the local clock in summer (UTC+2) is 10:00 UTC.
  EXPECT_EQ(mktime_keep_clock(&summer), 1719828000);
  // In winter the zone is UTC+1, so 12:00 on the clock is 11:00 UTC.
  tm winter = utc_record(2024, 1, 15, 12, 0, 0);
  EXPECT_EQ(mktime_keep_clock(&winter), 1705316400);
}

TEST(Calendar, DayNumberAsLocalTime) {
  ZoneGuard zone("UTC");
  // 45352 is 1 March 2024 and .5 is noon. The record counts years from 1900, months from 0 and
  // days of the year from 0: 31 + 29 = 60.
  tm *record = day_number_to_tm_local(45352.5, 0);
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->tm_year, 124);
  EXPECT_EQ(record->tm_mon, 2);
  EXPECT_EQ(record->tm_mday, 1);
  EXPECT_EQ(record->tm_hour, 12);
  EXPECT_EQ(record->tm_wday, 5);
  EXPECT_EQ(record->tm_yday, 60);
  // 49710 is still accepted and 49711 is not; below, the epoch's own day, 25569, is the other end.
  EXPECT_NE(day_number_to_tm_local(49710, 1), nullptr);
  EXPECT_EQ(day_number_to_tm_local(49711, 0), nullptr);
  EXPECT_EQ(day_number_to_tm_local(25568.5, 0), nullptr);
  EXPECT_EQ(day_number_to_time_t_local(25569.5), 43200);
  // The local conversion reports a value out of range as -1, where day_number_to_time_t answers 0
  // for a day before 1970.
  EXPECT_EQ(day_number_to_time_t_local(25568.5), -1);
  EXPECT_EQ(day_number_to_time_t_local(49711), -1);
}

TEST(Calendar, DayNumberAsLocalStandardTime) {
  ZoneGuard zone("EST5EDT,M3.2.0,M11.1.0");
  // Midnight on the local clock at UTC-5 is 05:00 UTC, 18000 seconds.
  EXPECT_EQ(day_number_to_time_t_local(25569), 18000);
  // In summer the record is normalised as standard time first (midnight EST is
  // 01:00 EDT), and that clock is then read as standard time again: 06:00 UTC.
  EXPECT_EQ(day_number_to_time_t_local(45474), 1719813600);
}

TEST(Calendar, SystemtimeFillsTheDateAndClockFields) {
  // The fields are year, month, weekday, day, hour, minute, second and milliseconds. Weekday 2
  // differs from the 6 in work, so the checks show which of them is kept.
  SYSTEMTIME st{2024, 3, 2, 5, 7, 8, 9, 500};
  tm work{};
  work.tm_wday = 6;
  work.tm_yday = 100;
  work.tm_isdst = 1;
  tm dest{};
  EXPECT_EQ(systemtime_to_tm(&dest, &st, &work), &dest);
  EXPECT_EQ(dest.tm_year, 124);
  // SYSTEMTIME counts months from 1 and tm from 0, so 3 becomes 2.
  EXPECT_EQ(dest.tm_mon, 2);
  EXPECT_EQ(dest.tm_mday, 5);
  EXPECT_EQ(dest.tm_hour, 7);
  EXPECT_EQ(dest.tm_min, 8);
  EXPECT_EQ(dest.tm_sec, 9);
  EXPECT_EQ(dest.tm_wday, 6);  // the work record's own fields stay
  EXPECT_EQ(dest.tm_yday, 100);
  EXPECT_EQ(dest.tm_isdst, 1);
}

// ---- Build date ----

TEST(Calendar, BuildDateText) {
  // The input has the layout of __DATE__, which pads a one-digit day with a space; the output puts
  // a zero there so that the day always has two digits.
  const std::pair<const char *, const char *> cases[] = {
      {"May 14 2023", "2023/May/14"}, {"Jan  5 2023", "2023/Jan/05"}, {"Dec 31 1999", "1999/Dec/31"},
      {"May", "/May/00"},  // too short: empty parts, never a read past the end
  };
  for (const auto &c : cases) {
    char *text = build_date_text(c.first);
    ASSERT_NE(text, nullptr) << c.first;
    EXPECT_STREQ(text, c.second);
    // The text is allocated for the caller, who frees it.
    free(text);
  }
  // With no text at all the answer is null, unlike a short text, which still gives a result.
  EXPECT_EQ(build_date_text(""), nullptr);
  EXPECT_EQ(build_date_text(nullptr), nullptr);
}

}  // namespace
