// time, date, date_to_ctime, dateserial, is_leapyear, day_of_week, is_dst,
// is_date and now: conversions between day numbers (days from 1899-12-30 with
// the time of day as fraction), calendar and time texts and ctime values.
#include "commands/system/date_commands.h"

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "commands/language/number_commands.h"
#include "commands/system/option_commands.h"
#include "incw/calendar.h"
#include "incw/console.h"
#include "incw/date_format.h"
#include "incw/dynamic_strings.h"
#include "incw/number_text.h"
#include "incw/splitters.h"
#include "interp/errors.h"
#include "interp/variables.h"
#include "interp/vexa.h"
#include "platform/clock.h"

namespace {

// Script values are turned from one form of time into another and handed back as the interpreter's
// result. A command handler scans its options where it has them, then picks a path by the shape of
// its arguments: clock text, number, calendar text or, for time, a script to run. The helpers it
// calls check ranges before they convert, set the result or report an error, and return the status
// that the handler passes on. Days before day zero carry their time of day away from zero, and the
// steps here that split or add a fraction rely on that.
int32_t clamp_long32(int64_t value) {
  if (value > INT32_MAX) return INT32_MAX;
  if (value < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(value);
}

// A double truncated to a 32-bit long, saturating instead of faulting.
int32_t to_long32(double value) { return clamp_long32(trunc_to_int64(value)); }

// The format must take exactly one double: 0.4375 with "%.6f" gives 0.437500. Text beyond 63
// characters is cut by snprintf.
int set_fixed(vexaInterp *interp, const char *format, double value) {
  char text[64];
  snprintf(text, sizeof text, format, value);
  return vexaSetResult(interp, text, 0);
}

bool local_time_of(int64_t t, tm *record) { return clock_local_time(t, record); }

// strftime of the local time now; "" when the clock cannot be converted.
std::string format_now(const char *pattern) {
  tm record{};
  if (!local_time_of(clock_wall_seconds(), &record)) return "";
  char text[128];
  // strftime returns 0 when the text does not fit and leaves the buffer undefined, so the string
  // is built from n and comes out empty in that case.
  size_t n = strftime(text, sizeof text, pattern, &record);
  return std::string(text, n);
}

// "03" becomes "3" and "045" becomes "45"; a text of nothing but zeros has no other digit to start
// from and stays as it is.
std::string without_leading_zeros(const std::string &text) {
  size_t k = text.find_first_not_of('0');
  return k == std::string::npos ? text : text.substr(k);
}

// Filled by fraction_to_clock, which stores magnitudes, so the printing code needs no sign
// handling. The fields have no defaults and must not be read before that call.
struct Clock {
  int32_t hours, minutes, seconds;
};

// The time of day held in the fraction of d (its sign kept). VEXA_OK, or the
// out-of-range report's status with the result "0.0" when the hours pass 23.
int fraction_to_clock(vexaInterp *interp, const char *word, double d, Clock *clock) {
  // The extra tenth lifts fractions that were rounded down. 0.333333 times 86400 is 28799.97 and
  // would show 07:59:59; times 86400.1 it is 28800.005 and shows 08:00:00.
  int64_t s = trunc_to_int64(frac_part(d) * 86400.1);
  // Division truncates toward zero and llabs drops the sign afterwards, so -3700 seconds split
  // like 3700: 1 hour, 1 minute, 40 seconds.
  clock->hours = static_cast<int32_t>(llabs(s / 3600));
  clock->minutes = static_cast<int32_t>(llabs((s / 60) % 60));
  clock->seconds = static_cast<int32_t>(llabs(s % 60));
  // Hour 24 can arise just below midnight: 0.999999 times 86400.1 is 86400.01, which makes 86400
  // whole seconds.
  if (clock->hours <= 23) return VEXA_OK;
  int status = vexaReportErrorAt(interp, "%s: Time value in '%f' -> %2.2i:%2.2i:%2.2i is out of range", word, d,
                                 clock->hours, clock->minutes, clock->seconds);
  // Set after the report, so that "0.0" is the result left behind while the status still tells of
  // the error.
  vexaSetResult(interp, "0.0", 0);
  return status;
}

// A date and/or time written in one value, with a second word filling the part
// the value lacks. An empty part counts as missing.
struct DateAndTime {
  std::string date, time;
  bool has_date = false, has_time = false;
};

// Text and flag are written together so they cannot disagree. A value with a trailing blank yields
// an empty second half, which leaves that part open for the extra word.
void set_part(std::string *slot, bool *has, const std::string &text) {
  *slot = text;
  *has = !text.empty();
}

// Cuts at the first blank, or at the first tab if there is no blank; whatever follows the cut is
// one part, further blanks included.
DateAndTime split_date_and_time(const char *value, int32_t argc, char **argv) {
  DateAndTime parts;
  const char *gap = strchr(value, ' ');
  if (!gap) gap = strchr(value, '\t');
  if (gap) {
    std::string before(value, gap), rest(gap + 1);
    // A colon before the gap means the time came first, so "10:30 2024/01/05" and "2024/01/05
    // 10:30" fill the same parts.
    bool time_first = before.find(':') != std::string::npos;
    set_part(&parts.time, &parts.has_time, time_first ? before : rest);
    set_part(&parts.date, &parts.has_date, time_first ? rest : before);
  } else if (strchr(value, ':')) {
    set_part(&parts.time, &parts.has_time, value);
  } else {
    set_part(&parts.date, &parts.has_date, value);
  }
  // A word starting with '-' is an option and not a missing part. The second word never replaces a
  // part that the value already supplied.
  if ((!parts.has_date || !parts.has_time) && argc > 2 && argv[2][0] != '-') {
    const char *extra = argv[2];
    if (strchr(extra, ':')) {
      if (!parts.has_time) set_part(&parts.time, &parts.has_time, extra);
    } else if (strchr(extra, '-') || strchr(extra, '/')) {
      if (!parts.has_date) set_part(&parts.date, &parts.has_date, extra);
    }
  }
  return parts;
}

// Both ends are included. A NaN fails both comparisons and so counts as outside.
bool in_calendar(double whole) { return whole >= kFirstDayNumber && whole <= kLastDayNumber; }

int report_outside_calendar(vexaInterp *interp, const char *word, double value) {
  return vexaReportError(interp, "%s: Value '%f' is outside range for 0001/01/01 to 9999/12/31\r\n", word, value);
}

// ---- time ----

struct TimeOptions {
  char separator = ':';
  bool ctime = false;
  bool no_seconds = false;
  // Counts the words that are not options, with the command word among them, so a bare "time"
  // gives 1.
  int32_t counted = 0;
};

TimeOptions scan_time_options(int32_t argc, char **argv) {
  TimeOptions o;
  // Starts at the command word, unlike scan_date_options; the limit tested in vexaCommandTime
  // depends on this.
  for (int32_t k = 0; k < argc; ++k) {
    const char *word = argv[k];
    if (strcmp(word, "-hyphen") == 0)
      o.separator = '-';
    else if (strcmp(word, "-ctime") == 0)
      o.ctime = true;
    else if (strcmp(word, "-noseconds") == 0)
      o.no_seconds = true;
    else if (strcmp(word, "-separator") == 0 && k + 1 < argc)
      o.separator = argv[++k][0];
    else
      ++o.counted;
  }
  return o;
}

int current_time(vexaInterp *interp, const TimeOptions &o) {
  int64_t now = clock_wall_seconds();
  if (o.ctime) return vexaSetIntResult(interp, to_long32(static_cast<double>(now)));
  char pattern[16];
  // The longest pattern, "%H:%M:%S", needs 9 bytes. Without seconds the second separator is a
  // surplus argument, which printf evaluates and ignores.
  snprintf(pattern, sizeof pattern, o.no_seconds ? "%%H%c%%M" : "%%H%c%%M%c%%S", o.separator, o.separator);
  return vexaSetResult(interp, format_now(pattern).c_str(), 0);
}

int time_of_number(vexaInterp *interp, const char *word, double d, bool ctime) {
  if (ctime) {
    // Checked before the subtraction, so this path gives no negative ctime value.
    if (d < kEpochDayNumber) return vexaReportErrorAt(interp, "time: Invalid C epoch time: %f < 25569", d);
    // The small addend is about 0.0002 seconds. It keeps a product that falls a hair short of a
    // whole second from losing that second when to_long32 truncates.
    return vexaSetIntResult(interp, to_long32((d + 0.000000002 - kEpochDayNumber) * 86400));
  }
  Clock clock;
  int status = fraction_to_clock(interp, word, d, &clock);
  if (status != VEXA_OK) return status;
  char text[48];
  snprintf(text, sizeof text, "%2.2i:%2.2i:%2.2i", clock.hours, clock.minutes, clock.seconds);
  return vexaSetResult(interp, text, 0);
}

// Runs the script count times while it succeeds; the result is the time per run
// in microseconds, rounded up.
int time_script(vexaInterp *interp, int32_t argc, char **argv) {
  // The count follows the script and the switch follows the count, as in "time {script} 10
  // -quiet"; -info and -quiet are not looked for elsewhere.
  int32_t count = argc > 2 ? read_long_word(argv[2]) : 1;
  bool info = argc > 3 && strcmp(argv[3], "-info") == 0;
  bool quiet = argc > 3 && strcmp(argv[3], "-quiet") == 0;
  // A count of zero or less runs nothing and leaves the result untouched.
  if (count < 1) return VEXA_OK;
  // The copy keeps the text the same from run to run, whatever the script does to the words it
  // came from.
  std::string script = argv[1];
  uint32_t start = clock_ms32();
  int status = VEXA_OK;
  for (int32_t k = 0; k < count && status == VEXA_OK; ++k) status = vexaEval(interp, script.c_str(), 0, 0, nullptr);
  uint32_t end = clock_ms32();
  int32_t diff = static_cast<int32_t>(clock_ms_between(start, end));
  if (info)
    console_printf("Exit code:%i (%s) start:%lu ms end:%lu ms diff:%li ms iters:%i\r\n", status,
                   vexaStatusName(interp, status), static_cast<unsigned long>(start),
                   static_cast<unsigned long>(end), static_cast<long>(diff), static_cast<int>(count));
  // The division is done in double: 7 ms over 3 runs gives 2333.33 and then 2334, where integer
  // division would have given 2000.
  int64_t per_run = static_cast<int64_t>(std::ceil(static_cast<double>(diff) / count * 1000.0));
  if (!quiet || opt_echo) console_printf("%" PRId64 " microsecond(s) per iteration\r\n", per_run);
  // The time replaces the script's own result, while the script's status is what the caller gets.
  vexaSetIntResult(interp, per_run);
  return status;
}

// ---- date ----

struct DateOptions {
  bool list = false, no_time = false, long_month = false;
  // The separator character counts only while this is true; without it the date is written as
  // 20240105.
  bool has_separator = true;
  char separator = '/';
  // Points into the argument words, so the options must not outlive the command call.
  const char *format = nullptr;
  // The command word is left out here, so 0 means that only options were given. Words such as
  // -year and -ctime are counted, which leads them to date_of_text.
  int32_t counted = 0;
};

DateOptions scan_date_options(int32_t argc, char **argv) {
  DateOptions o;
  for (int32_t k = 1; k < argc; ++k) {
    const char *word = argv[k];
    if (strcmp(word, "-list") == 0) {
      o.list = true;
    } else if (strcmp(word, "-separator") == 0 && k + 1 < argc) {
      const char *sep = argv[++k];
      // An empty word would put a NUL inside the date text: it means "none" too.
      o.has_separator = !(strcmp(sep, "{}") == 0 || sep[0] == '0' || sep[0] == 0);
      if (o.has_separator) o.separator = sep[0];
    } else if (strcmp(word, "-format") == 0 && k + 1 < argc) {
      o.format = argv[++k];
    } else if (strcmp(word, "-notime") == 0) {
      o.no_time = true;
    } else if (strcmp(word, "-longmonth") == 0) {
      o.long_month = true;
    } else {
      ++o.counted;
    }
  }
  return o;
}

int today(vexaInterp *interp, const DateOptions &o) {
  char pattern[16];
  if (o.has_separator)
    snprintf(pattern, sizeof pattern, "%%Y%c%%m%c%%d", o.separator, o.separator);
  else
    snprintf(pattern, sizeof pattern, "%%Y%%m%%d");
  return vexaSetResult(interp, format_now(pattern).c_str(), 0);
}

std::string date_layout(const DateOptions &o, int32_t ymd, const Clock &c) {
  // 20240105 splits into 2024, 1 and 5. The month name is looked up with a zero-based index.
  long y = ymd / 10000, m = (ymd / 100) % 100, d = ymd % 100;
  const char *mon = short_month_name(static_cast<int32_t>(m) - 1);
  char sep = o.separator;
  char text[96];
  // The list forms must be tested before the separator forms: has_separator is true by default, so
  // -list alone would otherwise print slashes.
  if (o.long_month && o.list) {
    if (o.no_time)
      snprintf(text, sizeof text, "%4.4li %3.3s %2.2li", y, mon, d);
    else
      snprintf(text, sizeof text, "%4.4li %3.3s %2.2li %2.2i %2.2i %2.2i", y, mon, d, c.hours, c.minutes, c.seconds);
  } else if (o.long_month && o.has_separator) {
    if (o.no_time)
      snprintf(text, sizeof text, "%4.4li%c%3.3s%c%2.2li", y, sep, mon, sep, d);
    else
      snprintf(text, sizeof text, "%4.4li%c%3.3s%c%2.2li %2.2i:%2.2i:%2.2i", y, sep, mon, sep, d, c.hours, c.minutes,
               c.seconds);
  } else if (o.long_month) {
    if (o.no_time)
      snprintf(text, sizeof text, "%4.4li%3.3s%2.2li", y, mon, d);
    else
      snprintf(text, sizeof text, "%4.4li%3.3s%2.2li %2.2i:%2.2i:%2.2i", y, mon, d, c.hours, c.minutes, c.seconds);
  } else if (o.list) {
    if (o.no_time)
      snprintf(text, sizeof text, "%4.4li %2.2li %2.2li", y, m, d);
    else
      snprintf(text, sizeof text, "%4.4li %2.2li %2.2li %2.2i %2.2i %2.2i", y, m, d, c.hours, c.minutes, c.seconds);
  } else if (o.has_separator) {
    if (o.no_time)
      snprintf(text, sizeof text, "%4.4li%c%2.2li%c%2.2li", y, sep, m, sep, d);
    else
      snprintf(text, sizeof text, "%4.4li%c%2.2li%c%2.2li %2.2i:%2.2i:%2.2i", y, sep, m, sep, d, c.hours, c.minutes,
               c.seconds);
  } else {
    if (o.no_time)
      snprintf(text, sizeof text, "%4.4li%2.2li%2.2li", y, m, d);
    else
      snprintf(text, sizeof text, "%4.4li%2.2li%2.2li %2.2i:%2.2i:%2.2i", y, m, d, c.hours, c.minutes, c.seconds);
  }
  return text;
}

int date_of_number(vexaInterp *interp, char **argv, const DateOptions &o) {
  double d = read_decimal(argv[1]);
  double whole = int_part(d);
  // The range test has to come before the cast below, since converting a double that does not fit
  // in 32 bits is undefined.
  if (!in_calendar(whole)) return report_outside_calendar(interp, argv[0], d);
  int32_t ymd = day_count_to_yyyymmdd(static_cast<int32_t>(whole) + kDayCountOffset);
  Clock clock;
  int status = fraction_to_clock(interp, argv[0], d, &clock);
  if (status != VEXA_OK) return status;
  if (o.format) {
    tm record{};
    // A moment that has no local time gives an empty result instead of an error report. The clock
    // check above applies to this path too.
    if (!local_time_of(day_number_to_time_t(d), &record)) return vexaSetResult(interp, "", 0);
    return vexaSetResult(interp, format_tm_static(o.format, &record), 0);
  }
  return vexaSetResult(interp, date_layout(o, ymd, clock).c_str(), 0);
}

int date_now(vexaInterp *interp, const DateOptions &o) {
  if (o.format) {
    tm record{};
    if (!local_time_of(clock_wall_seconds(), &record)) return vexaSetResult(interp, "", 0);
    return vexaSetResult(interp, format_tm_static(o.format, &record), 0);
  }
  // A present-day number such as 45000.5000000000 is 16 characters long, so the width of 15 adds
  // no padding.
  return set_fixed(interp, "%15.10f", now_day_number());
}

// "-year", "-month", "-day" or "-yday" answer from today's date; null when none is given.
const char *today_part_pattern(int32_t argc, char **argv) {
  // The two arrays are paired by index; a new word needs its pattern at the same place.
  static const char *const words[] = {"-year", "-month", "-day", "-yday"};
  static const char *const patterns[] = {"%Y", "%m", "%d", "%j"};
  // The table order decides and not the order of the words: "-day -year" answers with the year.
  for (int k = 0; k < 4; ++k)
    for (int32_t a = 1; a < argc; ++a)
      if (strcmp(argv[a], words[k]) == 0) return patterns[k];
  return nullptr;
}

int date_of_text(vexaInterp *interp, int32_t argc, char **argv) {
  bool ctime = false;
  for (int32_t a = 1; a < argc; ++a)
    if (strcmp(argv[a], "-ctime") == 0) ctime = true;
  if (const char *pattern = today_part_pattern(argc, argv)) {
    std::string part = format_now(pattern);
    // The year goes out as strftime wrote it; month, day and day of the year lose their leading
    // zeros.
    return vexaSetResult(interp, (strcmp(pattern, "%Y") == 0 ? part : without_leading_zeros(part)).c_str(), 0);
  }
  vexaSetResult(interp, "", 0);
  DateAndTime parts = split_date_and_time(argv[1], argc, argv);
  // A time on its own counts from day zero, so "10:30" ends up as 0.4375.
  double value = parts.has_date ? int_part(date_text_to_day_number(parts.date.c_str())) : 0.0;
  if (!in_calendar(value)) return report_outside_calendar(interp, argv[0], value);
  if (parts.has_time) {
    double fraction = time_text_to_day_fraction(parts.time.c_str());
    if (fraction < 0)
      return vexaReportErrorAt(interp, "%s: %s time value in '%s'", argv[0], "Invalid", parts.time.c_str());
    // On a negative day the fraction is subtracted: day -1 at 06:00 is -1.25, which
    // fraction_to_clock reads back as 06:00.
    value = parts.has_date && value < 0 ? value - fraction : value + fraction;
  }
  // Day 25570.5 is 1.5 days after the epoch day and gives 129600; earlier days give negative
  // numbers.
  if (ctime) return vexaSetIntResult(interp, to_long32((value - kEpochDayNumber) * 86400));
  // A value without a time of day is returned as a plain integer, one with a time gets ten
  // decimals.
  if (value == int_part(value)) return vexaSetIntResult(interp, to_long32(value));
  return set_fixed(interp, "%.10f", value);
}

int report_invalid_argument(vexaInterp *interp, const char *word, const char *text) {
  return vexaReportErrorAt(interp, "%s: %s argument '%s'", word, "Invalid", text);
}

}  // namespace

static int vexaCommandTime(vexaInterp *interp, int32_t argc, char **argv, void *) {
  TimeOptions o = scan_time_options(argc, argv);
  // Only the command word and options are present, so the question is for the current time.
  if (o.counted <= 1) return current_time(interp, o);
  const char *value = argv[1];
  if (is_time_text(value)) {
    double fraction = time_text_to_day_fraction(value);
    // A negative fraction marks clock text that could not be read.
    if (fraction < 0) {
      int status = vexaReportErrorAt(interp, "%s: Invalid time value '%s'", argv[0], value);
      vexaSetResult(interp, "0", 0);
      return status;
    }
    return set_fixed(interp, "%.6f", fraction);
  }
  if (is_numeric_text(value)) return time_of_number(interp, argv[0], read_decimal(value), o.ctime);
  // What is neither clock text nor a number is taken for a script, so this has to be the last
  // choice.
  return time_script(interp, argc, argv);
}

static int vexaCommandDate(vexaInterp *interp, int32_t argc, char **argv, void *) {
  DateOptions o = scan_date_options(argc, argv);
  if (o.counted == 0) return today(interp, o);
  // The value is read from the first argument, so it must stand before the options.
  if (is_numeric_text(argv[1])) return date_of_number(interp, argv, o);
  if (str_icmp(argv[1], "now") == 0) return date_now(interp, o);
  return date_of_text(interp, argc, argv);
}

static int vexaCommandDateToCtime(vexaInterp *interp, int32_t argc, char **argv, void *) {
  if (argc < 2) return vexaWrongArgs(interp, argc, argv);
  tm record{};
  int32_t year = read_long_word(argv[1]);
  // tm counts years from 1900; zero or a negative year leaves the field at 0.
  if (year > 0) record.tm_year = year - 1900;
  if (argc > 2) {
    int32_t month = read_long_word(argv[2]);
    // A number from 1 to 12 is tried first, then a month name. An unknown name yields 0 and the
    // month stays January.
    if (month >= 1 && month <= 12)
      record.tm_mon = month - 1;
    else if (int16_t named = month_from_name(argv[2]))
      record.tm_mon = named - 1;
  }
  struct Field {
    int *slot;
    int32_t low, high;
  };
  // The bounds are inclusive, and a value outside them leaves its field at zero without an error.
  const Field fields[] = {{&record.tm_mday, 1, 31}, {&record.tm_hour, 0, 24}, {&record.tm_min, 0, 60}, {&record.tm_sec, 0, 60}};
  // The fields start at the third argument: argv[3] is the day and argv[5], with k at 2, the
  // minute.
  for (int32_t k = 0; k < 4 && k + 3 < argc; ++k) {
    int32_t value = read_long_word(argv[k + 3]);
    if (value >= fields[k].low && value <= fields[k].high) *fields[k].slot = value;
  }
  tzset();
  // Zero makes the conversion read the fields as standard time, whatever the season.
  record.tm_isdst = 0;
  int64_t t = mktime_32(&record);
  if (t == -1) {
    int status = vexaReportErrorAt(interp, "%s: Error in date conversion", argv[0]);
    vexaSetResult(interp, "0", 0);
    return status;
  }
  return vexaSetIntResult(interp, static_cast<uint32_t>(t));
}

static int vexaCommandDateSerial(vexaInterp *interp, int32_t argc, char **argv, void *) {
  std::vector<std::string> values;
  // A single word with blanks in it, such as "2024 1 5", is taken apart; otherwise the words are
  // used as they come.
  if (argc > 1 && strchr(argv[1], ' ')) {
    char **items = nullptr;
    int32_t count = split_by_text(argv[1], &items, " ", 0);
    // Empty pieces from doubled blanks are dropped, or they would push the later values one field
    // along.
    for (int32_t k = 0; k < count; ++k)
      if (items[k] && *items[k]) values.push_back(items[k]);
    free_string_array(&items, count);
  } else {
    for (int32_t k = 1; k < argc; ++k) values.push_back(argv[k]);
  }
  // year, month, day, hour, minute, second with their defaults and ranges
  int32_t parts[6] = {1, 1, 1, 0, 0, 0};
  static const int32_t low[6] = {INT32_MIN, 1, 1, 0, 0, 0};
  static const int32_t high[6] = {INT32_MAX, 12, 31, 23, 59, 59};
  for (size_t k = 0; k < values.size() && k < 6; ++k) {
    const std::string &text = values[k];
    // An empty word or one that starts with '-' keeps the field's default, so "2024 - 5" means 5
    // January 2024.
    if (text.empty() || text[0] == '-') continue;
    int32_t value = read_long_word(text.c_str());
    if (k == 0 && value == 0) return report_invalid_argument(interp, argv[0], "Year 0");
    if (value < low[k] || value > high[k]) return report_invalid_argument(interp, argv[0], text.c_str());
    parts[k] = value;
  }
  // Worked out in 64 bits because a year of 300000 makes 3000000000, past the 32-bit limit; such a
  // sum is passed on as 0.
  int64_t ymd = static_cast<int64_t>(parts[0]) * 10000 + parts[1] * 100 + parts[2];
  int32_t count = yyyymmdd_to_day_count(ymd > INT32_MAX ? 0 : static_cast<int32_t>(ymd));
  // Takes off the offset that date_of_number adds, so the two commands agree on the same day
  // number.
  double day = static_cast<double>(count) - kDayCountOffset;
  double fraction = hms_to_day_fraction(parts[3], parts[4], parts[5]);
  return set_fixed(interp, "%.10f", day < 0 ? day - fraction : day + fraction);
}

static int vexaCommandIsLeapYear(vexaInterp *interp, int32_t argc, char **argv, void *) {
  if (argc < 2) return vexaWrongArgs(interp, argc, argv);
  return vexaSetResult(interp, is_leap_year(read_long_word(argv[1]), 1582) ? "1" : "0", 0);
}

static int vexaCommandDayOfWeek(vexaInterp *interp, int32_t argc, char **argv, void *) {
  if (argc < 4) return vexaWrongArgs(interp, argc, argv);
  int32_t day = read_long_word(argv[1]), month = read_long_word(argv[2]), year = read_long_word(argv[3]);
  // The day has no upper limit here; the year must lie between 1000 and 4099.
  if (day <= 0 || month <= 0 || year < 1000 || year > 4099)
    return vexaReportErrorAt(interp, "%s: Invalid argument", argv[0]);
  // Only the day's remainder by seven matters; it keeps the weekday sum in range.
  return vexaSetIntResult(interp, day_of_week((day - 1) % 7, month - 1, year));
}

static int vexaCommandIsDst(vexaInterp *interp, int32_t argc, char **argv, void *) {
  clock_zone zone;
  clock_read_zone(&zone);
  if (argc < 2) return vexaSetResult(interp, zone.daylight_in_force ? "1" : "0", 0);
  const char *option = argv[1];
  // The sign is turned so that zones east of Greenwich come out positive: an offset of -3600 gives
  // 60.
  if (strcmp(option, "-bias") == 0) return vexaSetIntResult(interp, clamp_long32(-zone.offset_west / 60));
  // Widened before the sign is turned, so that negating the lowest 32-bit value cannot overflow.
  if (strcmp(option, "-offset") == 0) return vexaSetIntResult(interp, -static_cast<int64_t>(zone.daylight_bias));
  if (strcmp(option, "-standardname") == 0) return vexaSetResult(interp, zone.standard_name, 0);
  if (strcmp(option, "-daylightname") == 0) return vexaSetResult(interp, zone.daylight_name, 0);
  return vexaWrongArgs(interp, argc, argv);
}

static int vexaCommandIsDate(vexaInterp *interp, int32_t argc, char **argv, void *) {
  if (argc < 2 || !argv[1][0]) return vexaSetResult(interp, "0", 0);
  const char *value = argv[1];
  if (is_numeric_text(value)) {
    double d = read_decimal(value);
    return vexaSetResult(interp, d >= -693959.0 && d <= kLastDayNumber ? "1" : "0", 0);
  }
  DateAndTime parts = split_date_and_time(value, argc, argv);
  bool valid = false;
  // A missing part gets the value that stands for an unreadable one, so the tests below cannot
  // pass by accident.
  double day = parts.has_date ? date_text_to_day_number(parts.date.c_str()) : kInvalidDayNumber;
  double fraction = parts.has_time ? time_text_to_day_fraction(parts.time.c_str()) : -1.0;
  if (parts.has_date && parts.has_time) {
    // May be computed from an unreadable part; the next line tests both parts as well, so such a
    // sum does not count.
    double combined = day < 0 ? day - fraction : day + fraction;
    valid = day != kInvalidDayNumber && fraction >= 0 && combined >= -693959.0 && combined <= kLastDayNumber;
  } else if (parts.has_date) {
    valid = day != kInvalidDayNumber;
  } else if (parts.has_time) {
    valid = fraction >= 0;
  }
  return vexaSetResult(interp, valid ? "1" : "0", 0);
}

static int vexaCommandNow(vexaInterp *interp, int32_t argc, char **argv, void *) {
  if (argc > 1 && strcmp(argv[1], "-ctime") == 0) return vexaSetIntResult(interp, to_long32(static_cast<double>(clock_wall_seconds())));
  char text[kDouble15TextSize];
  format_double15(now_day_number(), text, sizeof text);
  return vexaSetResult(interp, text, 0);
}

// ---- The built-in words ----

namespace {

// The handlers are static, so this table is the way by which a command word reaches them.
const vexaBuiltin builtins[] = {
    {"date", vexaCommandDate},
    {"date_to_ctime", vexaCommandDateToCtime},
    {"dateserial", vexaCommandDateSerial},
    {"day_of_week", vexaCommandDayOfWeek},
    {"is_date", vexaCommandIsDate},
    {"is_dst", vexaCommandIsDst},
    {"is_leapyear", vexaCommandIsLeapYear},
    {"now", vexaCommandNow},
    {"time", vexaCommandTime},
};

}  // namespace

// The extern declaration in the header gives this constant external linkage; a const at namespace
// scope would otherwise be private to its source file.
const vexaBuiltinTable vexaDateCommands = vexaTableOf(builtins);
