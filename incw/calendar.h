// The calendar: leap years with a switch year, name tables, conversions between
// date integers, day counts, day numbers and ctime values, date and time texts,
// the day of the week and week numbers.
//
// A day number is a double counting days from 1899-12-30 (day 0; 1970-01-01 is
// 25569) with the time of day as its fraction; a day count is its whole part plus
// 693959 (366 is 0001-01-01). ctime values are seconds since 1970-01-01 UTC.
#pragma once

#include <cstdint>
#include <ctime>

// The day number that marks an unreadable date text.
constexpr double kInvalidDayNumber = 9999999.0;
// The first and last day numbers of the calendar (0001-01-01, 9999-12-31).
constexpr double kFirstDayNumber = -693593.0;
constexpr double kLastDayNumber = 2958465.0;
// Day count minus day number.
constexpr int32_t kDayCountOffset = 693959;
// The day number of 1970-01-01.
constexpr int32_t kEpochDayNumber = 25569;

// Name tables; each name table has one closing entry after its last name, which
// also answers an index out of range through the lookups below.
extern const char *const day_names[8];
extern const char *const short_day_names[8];
extern const char *const month_names[13];
extern const char *const short_month_names[13];
extern const int32_t days_per_month[12];
extern const char *const day_suffixes[4];

// Table lookups that answer the closing entry for an index out of range.
const char *day_name(int32_t weekday);
const char *short_day_name(int32_t weekday);
const char *month_name(int32_t month0);
const char *short_month_name(int32_t month0);

// The Windows SYSTEMTIME record: month 1-12, day of week 0 = Sunday.
struct SYSTEMTIME {
  uint16_t year;
  uint16_t month;
  uint16_t day_of_week;
  uint16_t day;
  uint16_t hour;
  uint16_t minute;
  uint16_t second;
  uint16_t milliseconds;
};

int32_t is_leap_year(int32_t year, int32_t switch_year);
// Month 1-12 from the first three letters (ASCII case-blind); 0 when none matches.
int16_t month_from_name(const char *text);
// The same, refusing texts of fewer than three characters.
int32_t month_from_abbrev(const char *text);
// "st", "nd", "rd" or "th" for a day of month.
const char *day_ordinal_suffix(int32_t day);

// yyyymmdd to day count (0 when invalid; days past the month's end run on).
int32_t yyyymmdd_to_day_count(int32_t date);
// Day count to yyyymmdd; 0 outside 366 to 3652424.
int32_t day_count_to_yyyymmdd(int32_t count);
// The day of the week (0 Sunday) of day + 1, month + 1 (0-11) of a year 1000-4099.
int32_t day_of_week(int32_t day0, int32_t month0, int32_t year);

tm *systemtime_to_tm(tm *dest, const SYSTEMTIME *st, tm *work);
// The current local year; 0 when the clock cannot be read.
int32_t current_year();
// "Mmm dd yyyy" -> new dynamic string "yyyy/Mmm/dd"; null for a null or empty text.
char *build_date_text(const char *build_date);

// mktime limited to the 32-bit ctime range, as the system's C library has it:
// -1 for a moment before 1970-01-01 00:00:00 UTC or after 2038-01-19 03:14:07 UTC.
// Normalises the record in place like mktime.
int64_t mktime_32(tm *record);
// The current local time read as standard time, as a ctime value; -1 on failure.
int64_t now_time_t();
double now_day_number();
// mktime with the daylight flag cleared, corrected so that the local clock of the
// answer shows the record's hour, minute and second; -1 when mktime fails.
int64_t mktime_keep_clock(tm *record);

int32_t iso_week_number(const tm *record);
// Monday-based week 1-54 (strftime "%W" + 1); 0 when it cannot be formed.
int32_t week_of_year(const tm *record);

double hms_to_day_fraction(int32_t hours, int32_t minutes, int32_t seconds);
int32_t is_time_text(const char *text);
// "hh:mm[:ss]" -> day fraction; -1.0 when invalid.
double time_text_to_day_fraction(const char *text);
// A date text (yyyy-mm-dd, dd/mm/yyyy, 15/Jan/2024, 20240115 ...) -> whole day
// number; kInvalidDayNumber when it cannot be read.
double date_text_to_day_number(const char *text);

double time_t_to_day_number(double t);
// Whole seconds since 1970 (truncated); 0 for day numbers up to 25569.
int64_t day_number_to_time_t(double day_number);
// The day number as a local broken-down time in a static record that the next
// call overwrites (mode != 0: plain mktime, else mktime_keep_clock); null outside
// 1970-01-01 to 2036-02-05.
tm *day_number_to_tm_local(double day_number, int16_t mode);
// The record of day_number_to_tm_local (mode 0) read as local standard time; -1
// outside 1970-01-01 to 2036-02-05. In daylight time the record is an hour ahead
// of the day number's clock, so the answer is too.
int64_t day_number_to_time_t_local(double day_number);
