// The calendar: leap years, name tables, date integers, day counts and day
// numbers, ctime conversions through the C library's mktime, date and time
// texts, the day of the week and the two week numbers.
#include "incw/calendar.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "incw/dynamic_strings.h"
#include "incw/number_text.h"
#include "incw/splitters.h"
#include "platform/clock.h"

// The extra last entry of each name table is the answer of the lookup functions below for an index
// out of range, so it must stay last.
const char *const day_names[8] = {"Sunday",   "Monday", "Tuesday",  "Wednesday",
                                  "Thursday", "Friday", "Saturday", "Error"};
const char *const short_day_names[8] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Err"};
const char *const month_names[13] = {"January", "February", "March",     "April",   "May",      "June",    "July",
                                     "August",  "September", "October", "November", "December", "Error"};
const char *const short_month_names[13] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul",
                                           "Aug", "Sep", "Oct", "Nov", "Dec", "ERR"};
const int32_t days_per_month[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
const char *const day_suffixes[4] = {"th", "st", "nd", "rd"};

namespace {

// The C library's atol on a 32-bit platform: saturates at the 32-bit limits.
int32_t read_long32(const char *text) {
  int64_t value = read_int64(text);
  if (value > INT32_MAX) return INT32_MAX;
  if (value < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(value);
}

// A field of a split result; "" for a missing array or a null item.
const char *field_at(char **items, int32_t i) { return items && items[i] ? items[i] : ""; }

int32_t year_length(int32_t year) { return is_leap_year(year, 1582) ? 366 : 365; }

// month0 counts from 0 and is not checked here; callers keep it within 0 to 11.
int32_t month_length(int32_t month0, int32_t year) {
  return month0 == 1 && is_leap_year(year, 1582) ? 29 : days_per_month[month0];
}

int32_t seconds_of_day(const tm *record) { return record->tm_sec + 60 * record->tm_min + 3600 * record->tm_hour; }

// The static result record of day_number_to_tm_local.
tm local_result;

// One of the four layouts of a three-field date text.
struct DateForm {
  // These are indexes into the split fields, so one reader serves both year-first and day-first
  // texts.
  int32_t year_field;
  int32_t month_field;
  int32_t day_field;
  bool month_by_name;
};

// Reads the three fields by the form; false when a field fails its test.
bool read_date_form(char **items, const DateForm &form, int32_t *date) {
  const char *year_text = field_at(items, form.year_field);
  const char *month_text = field_at(items, form.month_field);
  const char *day_text = field_at(items, form.day_field);
  if (!is_number_chars(year_text) || !is_number_chars(day_text)) return false;
  int32_t month = 0;
  if (form.month_by_name) {
    month = month_from_abbrev(month_text);
  } else {
    if (!is_number_chars(month_text)) return false;
    month = read_long32(month_text);
  }
  int32_t day = read_long32(day_text);
  // The day is tested against 31 whatever the month, so this is a check of form rather than of the
  // calendar.
  if (month < 1 || month > 12 || day < 1 || day > 31) return false;
  // Computed in 64 bits because a long digit string can give a year whose product with 10000
  // passes the 32-bit range. 2024, 3 and 15 become 20240315.
  int64_t value = static_cast<int64_t>(read_long32(year_text)) * 10000 + month * 100 + day;
  if (value > INT32_MAX || value < INT32_MIN) return false;
  *date = static_cast<int32_t>(value);
  return true;
}

// The day number of the first three fields; kInvalidDayNumber when no form fits.
double day_number_of_fields(char **items) {
  size_t l0 = strlen(field_at(items, 0)), l1 = strlen(field_at(items, 1)), l2 = strlen(field_at(items, 2));
  // Field lengths alone choose the form: the four-character field is the year and the month stands
  // in the middle, so "5/3/2024" is 5 March. A three-character month is read as a name, never as a
  // number.
  bool short0 = l0 >= 1 && l0 <= 2, short1 = l1 >= 1 && l1 <= 2, short2 = l2 >= 1 && l2 <= 2;
  DateForm form{};
  if (l0 == 4 && short1 && short2)
    form = {0, 1, 2, false};
  else if (l0 == 4 && l1 == 3 && short2)
    form = {0, 1, 2, true};
  else if (short0 && short1 && l2 == 4)
    form = {2, 1, 0, false};
  else if (short0 && l1 == 3 && l2 == 4)
    form = {2, 1, 0, true};
  else
    return kInvalidDayNumber;
  int32_t date = 0;
  if (!read_date_form(items, form, &date)) return kInvalidDayNumber;
  return static_cast<double>(yyyymmdd_to_day_count(date) - kDayCountOffset);
}

}  // namespace

const char *day_name(int32_t weekday) { return day_names[weekday >= 0 && weekday < 7 ? weekday : 7]; }
const char *short_day_name(int32_t weekday) { return short_day_names[weekday >= 0 && weekday < 7 ? weekday : 7]; }
const char *month_name(int32_t month0) { return month_names[month0 >= 0 && month0 < 12 ? month0 : 12]; }
const char *short_month_name(int32_t month0) {
  return short_month_names[month0 >= 0 && month0 < 12 ? month0 : 12];
}

// The 400-year exception applies only from switch_year on: with 1582, the year 1600 is leap and
// 1200 is not. Below year 8, unless switch_year is lower still, only the listed years are leap.
int32_t is_leap_year(int32_t year, int32_t switch_year) {
  int32_t magnitude = year < 0 ? -year : year;
  bool by_four = magnitude % 4 == 0;
  if (year >= switch_year) return (by_four && year % 100 != 0) || year % 400 == 0 ? 1 : 0;
  if (year >= 8) return by_four && year % 100 != 0 ? 1 : 0;
  static const int32_t julian_leap_years[] = {-45, -42, -39, -36, -33, -30, -27, -21, -18, -15, -12, -9};
  for (int32_t leap : julian_leap_years)
    if (year == leap) return 1;
  return 0;
}

// Only the first three characters are compared, so "Mar", "March" and "Marble" all give 3. The
// answer counts from 1, which leaves 0 for no match.
int16_t month_from_name(const char *text) {
  if (!text || !*text) return 0;
  for (int16_t m = 0; m < 12; ++m)
    if (str_nicmp(text, short_month_names[m], 3) == 0) return static_cast<int16_t>(m + 1);
  return 0;
}

int32_t month_from_abbrev(const char *text) {
  if (!text || strlen(text) < 3) return 0;
  return month_from_name(text);
}

const char *day_ordinal_suffix(int32_t day) {
  // A negative day has no suffix of its own; "th" keeps the table index in range.
  if (day < 0 || day % 10 > 3 || (day >= 10 && day <= 20)) return day_suffixes[0];
  // The last digit is 0 to 3 here: 22 gives "nd" and 30 gives "th". The test above has already
  // taken 11 to 13.
  return day_suffixes[day % 10];
}

// Day 366 is 1 January of year 1, and 0 marks an unusable date. For 20240301: 365 * 2024 + 1, plus
// 59 for January and February, plus 1 for this year's leap day, plus 490 leap days of earlier
// years, makes 739311.
int32_t yyyymmdd_to_day_count(int32_t date) {
  if (date == 0) return 0;
  int32_t year = date / 10000, month = (date % 10000) / 100, day = date % 100;
  if (year < 1 || month < 1 || month > 12 || day < 1 || day > 31) return 0;
  int32_t count = 365 * year + day;
  for (int32_t m = 0; m < month - 1; ++m) count += days_per_month[m];
  if (month >= 3 && is_leap_year(year, 1582)) count += 1;
  int32_t before = year - 1;
  // Only finished years are counted here; the leap day of the year itself was added above, and
  // only from March on.
  return count + before / 4 - before / 100 + before / 400;
}

int32_t day_count_to_yyyymmdd(int32_t count) {
  // The limits are the counts of 1 January of year 1 and 31 December 9999, so the result keeps a
  // year of at most four digits.
  if (count < 366 || count > 3652424) return 0;
  // Estimates the year from blocks of 1461 days, four years with one leap day, then corrects the
  // rest. 739311 gives 2024 and rest 45; the corrections add 1 and 15, and day 61 of 2024 is 1
  // March.
  int32_t year = 4 * (count / 1461);
  int32_t r = count % 1461;
  // The forward count includes leap days only up to the year before, one fewer than year / 4
  // suggests. In a century year that is not leap, the skipped century day cancels this.
  if (year % 100 != 0 || is_leap_year(year, 1582)) r += 1;
  r += year / 100 - year / 400;
  // The rest can span the block's four years, and the century correction can carry it into the
  // year after them, hence up to four steps.
  for (int32_t round = 0; round < 4 && r > year_length(year); ++round) {
    r -= year_length(year);
    year += 1;
  }
  int32_t month0 = 0;
  // The last month takes whatever is left, so the month stays within 1-12.
  while (month0 < 11 && month_length(month0, year) < r) r -= month_length(month0++, year);
  return year * 10000 + (month0 + 1) * 100 + r;
}

// Day and month both count from 0, and the result indexes day_names. For 1 March 2024 the keys are
// 3 (month), 6 (century) and 2 (year); the sum 11 plus 1, modulo 7, is 5, Friday.
int32_t day_of_week(int32_t day0, int32_t month0, int32_t year) {
  static const int32_t month_keys[12] = {0, 3, 3, 6, 1, 4, 6, 2, 5, 0, 3, 5};
  static const int32_t century_keys[4] = {6, 4, 2, 0};
  int32_t yy = year % 100;
  int32_t year_key = (yy + yy / 4) % 7;
  int32_t month_key = month0 >= 0 && month0 < 12 ? month_keys[month0] : 0;
  int32_t century_key = year >= 1000 ? century_keys[(year / 100) % 4] : 0;
  int32_t sum = day0 + month_key + century_key + year_key;
  // The year key already includes this year's leap day, which January and February have not
  // reached, so they go without the added 1.
  return is_leap_year(year, 1582) && month0 < 2 ? sum % 7 : (sum + 1) % 7;
}

// Sets only six fields of work and then copies the whole record, so the weekday, day of the year
// and summer time flag in dest are whatever work held. Callers clear work first.
tm *systemtime_to_tm(tm *dest, const SYSTEMTIME *st, tm *work) {
  work->tm_year = st->year - 1900;
  work->tm_mon = st->month - 1;
  work->tm_mday = st->day;
  work->tm_hour = st->hour;
  work->tm_min = st->minute;
  work->tm_sec = st->second;
  *dest = *work;
  return dest;
}

int32_t current_year() {
  int64_t now = clock_wall_seconds();
  tm local{};
  if (now == -1 || !clock_local_time(now, &local)) return 0;
  return local.tm_year + 1900;
}

// Expects the layout of "Mar 15 2024", with the day at offset 4 and the year at offset 7, and
// gives "2024/Mar/15".
char *build_date_text(const char *build_date) {
  if (!build_date || !*build_date) return nullptr;
  size_t length = strlen(build_date);
  // A text too short for its fields gives empty parts instead of reading past its end.
  const char *year = length > 7 ? build_date + 7 : "";
  int32_t day = length > 4 ? read_long32(build_date + 4) : 0;
  char day_text[16];
  snprintf(day_text, sizeof day_text, "%02i", static_cast<int>(day));
  char *text = nullptr;
  append_dynamic(&text, year, 0);
  append_char_dynamic(&text, '/');
  append_dynamic(&text, build_date, 3);
  append_char_dynamic(&text, '/');
  append_dynamic(&text, day_text, 2);
  return text;
}

// Besides the conversion, mktime normalises the record in place and fills in its weekday and day
// of the year; callers here rely on that. Times before 1970 or past the 32-bit limit answer -1
// like a failure.
int64_t mktime_32(tm *record) {
  time_t t = mktime(record);
  if (t == static_cast<time_t>(-1) || t < 0 || t > INT32_MAX) return -1;
  return static_cast<int64_t>(t);
}

int64_t now_time_t() {
  tm local{};
  int64_t now = clock_wall_seconds();
  if (!clock_local_time(now, &local)) return -1;
  SYSTEMTIME st{};
  st.year = static_cast<uint16_t>(local.tm_year + 1900);
  st.month = static_cast<uint16_t>(local.tm_mon + 1);
  st.day_of_week = static_cast<uint16_t>(local.tm_wday);
  st.day = static_cast<uint16_t>(local.tm_mday);
  st.hour = static_cast<uint16_t>(local.tm_hour);
  st.minute = static_cast<uint16_t>(local.tm_min);
  st.second = static_cast<uint16_t>(local.tm_sec);
  tm record{}, work{};
  systemtime_to_tm(&record, &st, &work);
  // The local clock fields are read as standard time whatever the season, so while summer time is
  // in force the result differs from clock_wall_seconds().
  record.tm_isdst = 0;
  return mktime_32(&record);
}

double now_day_number() { return static_cast<double>(now_time_t()) / 86400.0 + kEpochDayNumber; }

// With the flag at 0, mktime moves a summer time of 14:00 to 15:00; the difference of -3600
// seconds is added to the answer to restore the wanted clock time. The record itself keeps the
// moved hour.
int64_t mktime_keep_clock(tm *record) {
  int32_t wanted = seconds_of_day(record);
  record->tm_isdst = 0;
  int64_t t = mktime_32(record);
  if (t == -1) return -1;
  int32_t now = seconds_of_day(record);
  return now != wanted ? t + wanted - now : t;
}

// Needs tm_year and tm_yday filled in, as mktime does. Weekdays run from 1, Monday, to 7, Sunday.
// 1 March 2024 is day 61, jan1 is 1 and weekday 5, so (61 + 2 + 0) / 7 gives week 9.
int32_t iso_week_number(const tm *record) {
  int32_t year = record->tm_year + 1900;
  int32_t day = record->tm_yday + 1;
  int32_t yy = (year - 1) % 100;
  int32_t century = year - 1 - yy;
  int32_t jan1 = ((((century / 100) % 4) * 5 + yy + yy / 4) % 7) + 1;
  int32_t weekday = ((jan1 + day - 2) % 7) + 1;
  // When the year begins on Friday to Sunday, its days before the first Monday belong to the last
  // week of the year before: 1 January 2021, a Friday, is in week 53.
  if (day <= 8 - jan1 && jan1 > 4) return jan1 == 5 || (jan1 == 6 && is_leap_year(year - 1, 1582)) ? 53 : 52;
  // A week whose Thursday falls in the next year is that year's week 1: on Monday 30 December 2024
  // one day is left and three would be needed.
  if (year_length(year) - day < 4 - weekday) return 1;
  int32_t week = (day + (7 - weekday) + (jan1 - 1)) / 7;
  return jan1 > 4 ? week - 1 : week;
}

int32_t week_of_year(const tm *record) {
  char text[64];
  if (strftime(text, sizeof text, "%W", record) == 0) return 0;
  // "%W" numbers the days before the first Monday 0, so adding 1 makes the weeks start at 1 and
  // leaves 0 for failure. It reads tm_wday and tm_yday, which must be set.
  return read_long32(text) + 1;
}

double hms_to_day_fraction(int32_t hours, int32_t minutes, int32_t seconds) {
  // The sum is taken in 64 bits, since large hour counts times 3600 would overflow 32 bits. 6
  // hours give 0.25.
  int64_t total = static_cast<int64_t>(hours) * 3600 + static_cast<int64_t>(minutes) * 60 + seconds;
  return static_cast<double>(total) / 86400.0;
}

// Judges the shape only: "99:99" passes here and is refused by the range checks of
// time_text_to_day_fraction.
int32_t is_time_text(const char *text) {
  if (!text || !*text || strlen(text) > 9 || *text == ':') return 0;
  int32_t colons = 0;
  for (const char *p = text; *p; ++p) {
    if (*p == ':')
      ++colons;
    else if (*p < '0' || *p > '9')
      return 0;
  }
  return colons == 1 || colons == 2 ? 1 : 0;
}

double time_text_to_day_fraction(const char *text) {
  if (!is_time_text(text)) return -1.0;
  char **items = nullptr;
  int32_t count = split_by_text(text, &items, ":", 0);
  double fraction = -1.0;
  if (count >= 2 && items) {
    int32_t hours = read_long32(field_at(items, 0));
    int32_t minutes = read_long32(field_at(items, 1));
    int32_t seconds = count > 2 ? read_long32(field_at(items, 2)) : 0;
    if (hours >= 0 && hours <= 23 && minutes >= 0 && minutes <= 59 && seconds >= 0 && seconds <= 59)
      fraction = hms_to_day_fraction(hours, minutes, seconds);
  }
  free_string_array(&items, count);
  return fraction;
}

double date_text_to_day_number(const char *text) {
  if (!text) return kInvalidDayNumber;
  // Eight characters without a separator are taken as year, month, day: "20240315" becomes
  // "2024-03-15". That text has ten characters, so the recursion goes one level deep.
  if (strlen(text) == 8 && !strchr(text, '/') && !strchr(text, '-')) {
    char dashed[11];
    snprintf(dashed, sizeof dashed, "%.4s-%.2s-%.2s", text, text + 4, text + 6);
    return date_text_to_day_number(dashed);
  }
  char **items = nullptr;
  int32_t count = split_by_text(text, &items, "/", 0);
  // Dashes are tried only when slashes split nothing, so a text mixing both, such as "2024/03-15",
  // stays invalid. The first array is released before items is used again.
  if (count < 2) {
    free_string_array(&items, count);
    items = nullptr;
    count = split_by_text(text, &items, "-", 0);
  }
  // Fields after the third are ignored.
  double day_number = count < 3 ? kInvalidDayNumber : day_number_of_fields(items);
  free_string_array(&items, count);
  return day_number;
}

double time_t_to_day_number(double t) { return t / 86400.0 + kEpochDayNumber; }

int64_t day_number_to_time_t(double day_number) {
  double days = day_number - kEpochDayNumber;
  // Written as a negation so that a NaN also answers 0, like any day up to the epoch.
  if (!(days > 0)) return 0;
  return trunc_to_int64(days * 86400.0);
}

tm *day_number_to_tm_local(double day_number, int16_t mode) {
  double whole = int_part(day_number);
  double fraction = day_number - whole;
  // The negated test also turns away a NaN before the casts to integer below.
  if (!(whole >= kEpochDayNumber && whole <= 49710)) return nullptr;
  // A started second counts as a whole one. A fraction just under a full day can give 86400, thus
  // hour 24, which mktime carries into the next day.
  int32_t seconds = static_cast<int32_t>(std::ceil(fraction * 86400.0));
  tm record{};
  clock_local_time(clock_wall_seconds(), &record);
  record.tm_year = 70;
  record.tm_mon = 0;
  // The whole distance from the epoch is put into the day of January 1970 and mktime carries it
  // on: 59 days after the epoch is "60 January", which becomes 1 March.
  record.tm_mday = static_cast<int32_t>(whole) - kEpochDayNumber + 1;
  record.tm_hour = seconds / 3600;
  record.tm_min = (seconds / 60) % 60;
  record.tm_sec = seconds % 60;
  record.tm_isdst = -1;
  // A nonzero mode leaves the flag at -1, so mktime decides whether summer time applies; mode 0
  // forces standard time in mktime_keep_clock. Both are called for the normalised record, and
  // their answers are dropped.
  if (mode != 0)
    mktime_32(&record);
  else
    mktime_keep_clock(&record);
  local_result = record;
  // The record is shared by all calls and the next one overwrites it, so a caller that keeps the
  // result must copy it.
  return &local_result;
}

int64_t day_number_to_time_t_local(double day_number) {
  tm *record = day_number_to_tm_local(day_number, 0);
  if (!record) return -1;
  // Works on a copy because mktime_32 rewrites its argument, which would otherwise change the
  // shared record.
  tm copy = *record;
  copy.tm_isdst = 0;
  return mktime_32(&copy);
}
