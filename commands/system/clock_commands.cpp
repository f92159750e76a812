// The commands clock (clicks, format, scan, seconds, milliseconds, split), timer,
// ticks and sleep: ctime values and millisecond counters, the clock's strftime
// formatter and free-form date reader, and pauses that pump no window messages.
#include "commands/system/clock_commands.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>

#include "commands/language/number_commands.h"
#include "incw/calendar.h"
#include "incw/date_format.h"
#include "incw/dynamic_strings.h"
#include "incw/number_text.h"
#include "incw/splitters.h"
#include "incw/string_edit.h"
#include "incw/string_search.h"
#include "incw/subcommands.h"
#include "interp/errors.h"
#include "interp/variables.h"
#include "interp/vexa.h"
#include "platform/clock.h"

namespace {

// The 64-bit values behind timer and ticks: the lower half is the latest reading
// of the 32-bit counter, the upper half counts its wraps.
uint64_t timer_value = 0;
uint64_t ticks_value = 0;

// strtoul in base 10 with a 32-bit unsigned long: a minus sign negates modulo
// 2^32 ("-5" is 4294967291), a value beyond 32 bits gives 4294967295.
uint32_t read_ulong32(const char *text) {
  const char *p = text ? text : "";
  while (is_space_char(*p) || *p == '\v' || *p == '\f') ++p;
  bool negative = *p == '-';
  if (*p == '-' || *p == '+') ++p;
  uint64_t value = 0;
  for (; *p >= '0' && *p <= '9'; ++p) {
    value = value * 10 + static_cast<uint64_t>(*p - '0');
    // Checking after each digit keeps the value below 2^32 before the next multiplication, so the
    // 64-bit sum cannot overflow. The return also skips the negation: "-4294967296" gives
    // 4294967295.
    if (value > UINT32_MAX) return UINT32_MAX;
  }
  uint32_t magnitude = static_cast<uint32_t>(value);
  return negative ? 0u - magnitude : magnitude;
}

// Folds a 32-bit reading into a 64-bit counter. A stored 0xFFFFFFF0 followed by the reading 0x10
// gives 0x100000010. A call adds at most one wrap, so the count holds only while calls are less
// than one counter cycle apart.
uint64_t update_counter(uint64_t *value, uint32_t reading) {
  uint64_t upper = *value >> 32;
  if (reading < static_cast<uint32_t>(*value)) ++upper;  // the 32-bit counter wrapped
  *value = (upper << 32) | reading;
  return *value;
}

// ---- clock scan ----

// Years below 100: 50-99 are 1950-1999, 0-49 are 2000-2049.
int32_t widen_two_digit_year(int32_t year) {
  if (year >= 100) return year;
  return year >= 50 ? year + 1900 : year + 2000;
}

// The callers ignore the returned pointer and read the field again from items, so they rely on the
// trim working on the field itself.
char *drop_trailing_punctuation(char *field) { return field ? rtrim_set(field, ".,") : field; }

const char *field_text(char **items, int32_t i) { return items && items[i] ? items[i] : ""; }

// Tests the range only, not the length of the month: 31 Feb passes here and is left to
// date_text_to_day_number.
bool day_in_range(const char *text) {
  int32_t day = read_long_word(text);
  return day >= 0 && day <= 31;
}

// Assembles "year/month/day" from the fields; the scan error code, or
// CLOCK_SCAN_OK with the date text in *date.
int32_t assemble_date(char **items, int32_t count, int32_t year, bool slashed, std::string *date) {
  *date = std::to_string(year) + "/";
  // A single field leaves the date as the year alone, such as "2024/", and the day-number reader
  // decides whether that reads.
  if (count < 2) return CLOCK_SCAN_OK;
  // Trimmed before the names and numbers are read, so "Dec. 25, 2024" matches like "Dec 25 2024".
  drop_trailing_punctuation(items[0]);
  drop_trailing_punctuation(items[1]);
  const char *first = field_text(items, 0);
  const char *second = field_text(items, 1);
  if (slashed) {
    // A month name in second place means day first: "25/Dec/2024" becomes "2024/Dec/25".
    // month_from_name gives 0 for no name and counts from 1, while short_month_name counts from 0.
    int32_t month = month_from_name(second);
    if (month) {
      if (!day_in_range(first)) return CLOCK_SCAN_BAD_DAY;
      *date += std::string(short_month_name(month - 1)) + "/" + first;
      return CLOCK_SCAN_OK;
    }
    // With numbers alone the month comes first, so "12/25/2024" becomes "2024/12/25" and
    // "25/12/2024" ends as a bad month.
    int32_t numeric_month = read_long_word(first);
    if (numeric_month < 0 || numeric_month > 12) return CLOCK_SCAN_BAD_MONTH;
    if (!day_in_range(second)) return CLOCK_SCAN_BAD_DAY;
    *date += std::string(first) + "/" + second;
    return CLOCK_SCAN_OK;
  }
  int32_t month = month_from_name(first);
  if (month) {
    if (!day_in_range(second)) return CLOCK_SCAN_BAD_DAY;
    *date += std::string(short_month_name(month - 1)) + "/" + second;
    return CLOCK_SCAN_OK;
  }
  if (!day_in_range(first)) return CLOCK_SCAN_BAD_DAY;
  month = month_from_name(second);
  if (!month) return CLOCK_SCAN_BAD_MONTH;
  *date += std::string(short_month_name(month - 1)) + "/" + first;
  return CLOCK_SCAN_OK;
}

// The year of the fields; the scan error code, or CLOCK_SCAN_OK with *year set.
int32_t scan_year(char **items, int32_t count, int32_t slashes, int32_t *year) {
  // In this form the year is the third field and only gets widened; the 1970-2038 limits apply to
  // the form without slashes.
  if (slashes == 2) {
    if (count < 3) return CLOCK_SCAN_FEW_FIELDS;
    *year = widen_two_digit_year(read_long_word(field_text(items, 2)));
    return CLOCK_SCAN_OK;
  }
  if (slashes == 1 || count < 3) {
    *year = current_year();
    return CLOCK_SCAN_OK;
  }
  drop_trailing_punctuation(items[2]);
  *year = widen_two_digit_year(read_long_word(field_text(items, 2)));
  // The limits apply to the widened year: "24" passes as 2024, "65" becomes 1965 and is refused.
  return *year < 1970 || *year > 2038 ? CLOCK_SCAN_BAD_YEAR : CLOCK_SCAN_OK;
}

// The text with tabs as blanks and runs of blanks as one.
std::string collapse_blanks(const char *text) {
  std::string out;
  for (const char *p = text; *p; ++p) {
    char c = *p == '\t' ? ' ' : *p;
    if (c == ' ' && !out.empty() && out.back() == ' ') continue;
    out += c;
  }
  return out;
}

// ---- clock subcommands ----

int clock_clicks(vexaInterp *interp, int32_t, char **) {
  vexaSetIntResult(interp, static_cast<int32_t>(clock_process_ms()));
  return VEXA_OK;
}

int clock_format(vexaInterp *interp, int32_t argc, char **argv) {
  int64_t t = 0;
  if (argc > 2) t = str_icmp(argv[2], "now") == 0 ? clock_wall_seconds() : read_long_word(argv[2]);
  // Either the time alone or the time with "-format" and a pattern; four words are refused, and so
  // are two, where t is still its initial 0.
  bool shaped = argc == 3 || (argc == 5 && str_icmp(argv[3], "-format") == 0);
  if (!shaped || t < 0)
    return vexaReportErrorAt(interp, "clock: clock format <seconds|now> -format \"%%Y-%%m-%%dT%%H:%%M:%%S\"");
  char *text = vexaClockFormat(t, argc == 5 ? argv[4] : nullptr);
  vexaSetResult(interp, text ? text : "", 0);
  free_and_null(&text);
  return VEXA_OK;
}

int clock_scan(vexaInterp *interp, int32_t argc, char **argv) {
  if (argc < 3) return vexaReportErrorAt(interp, "clock scan: <date-string>");
  std::string text = argv[2];
  // Joins the remaining words, so a date need not be quoted: clock scan Dec 25 2024 reads as one
  // text.
  for (int32_t i = 3; i < argc; ++i) text += std::string(" ") + argv[i];
  int32_t code = CLOCK_SCAN_OK;
  int64_t t = vexaClockScan(text.c_str(), &code);
  if (code != CLOCK_SCAN_OK)
    return vexaReportErrorAt(interp, "clock scan: Error %li in date %s'", static_cast<long>(code), argv[2]);
  vexaSetIntResult(interp, t);
  return VEXA_OK;
}

int clock_seconds(vexaInterp *interp, int32_t, char **) {
  vexaSetIntResult(interp, clock_wall_seconds());
  return VEXA_OK;
}

int clock_milliseconds(vexaInterp *interp, int32_t, char **) {
  vexaSetIntResult(interp, clock_wall_ms());
  return VEXA_OK;
}

int split_error(vexaInterp *interp, char **argv) { return vexaReportErrorAt(interp, "%s %s: Error", argv[0], argv[1]); }

// Makes one part's variable; a name beginning with "-" skips the part. Returns
// the status, and counts a made variable in *made.
int vexaClockSplitSetVar(vexaInterp *interp, const char *name, int32_t value, int32_t *made) {
  if (name[0] == '-') return VEXA_OK;
  // An existing variable is not overwritten; the split stops there instead.
  if (vexaGetVar(interp, name, -1))
    return vexaReportErrorAt(interp, "%s: Variable '%s' already exists", "clock split", name);
  char text[16];
  snprintf(text, sizeof text, "%li", static_cast<long>(value));
  int status = set_var(interp, name, text, nullptr);
  if (status == VEXA_OK) ++*made;
  return status;
}

int clock_split(vexaInterp *interp, int32_t argc, char **argv) {
  int32_t seconds = argc > 2 ? read_long_word(argv[2]) : -1;
  if (seconds < 0 || argc < 4) return split_error(interp, argv);
  // Days, hours, minutes and seconds: 93784 gives 1, 2, 3 and 4.
  const int32_t parts[4] = {seconds / 86400, (seconds % 86400) / 3600, (seconds % 3600) / 60, seconds % 60};
  // Between 1 and 4, as argc is at least 4 here; names past the fourth are ignored and parts
  // without a name are dropped.
  int32_t names = argc - 3 < 4 ? argc - 3 : 4;
  int32_t made = 0;
  for (int32_t i = 0; i < names; ++i) {
    int status = vexaClockSplitSetVar(interp, argv[3 + i], parts[i], &made);
    if (status != VEXA_OK) return status;
  }
  if (argv[3 + names - 1][0] == '-') return split_error(interp, argv);
  vexaSetIntResult(interp, made);
  return VEXA_OK;
}

typedef int (*ClockHandler)(vexaInterp *, int32_t, char **);

// Tested in this order, ignoring case.
const vexaSubcommand<ClockHandler> clock_subcommands[] = {
    {"clicks", clock_clicks, 2, VEXA_ANY_WORDS, VEXA_MATCH_ANY_CASE},
    {"format", clock_format, 2, VEXA_ANY_WORDS, VEXA_MATCH_ANY_CASE},
    {"scan", clock_scan, 2, VEXA_ANY_WORDS, VEXA_MATCH_ANY_CASE},
    {"seconds", clock_seconds, 2, VEXA_ANY_WORDS, VEXA_MATCH_ANY_CASE},
    {"milliseconds", clock_milliseconds, 2, VEXA_ANY_WORDS, VEXA_MATCH_ANY_CASE},
    {"split", clock_split, 2, VEXA_ANY_WORDS, VEXA_MATCH_ANY_CASE},
};

int clock_dispatch(vexaInterp *interp, int32_t argc, char **argv) {
  auto run = [=](const vexaSubcommand<ClockHandler> &row) { return row.handler(interp, argc, argv); };
  // argv[1] exists because vexaCommandClock has checked argc. The lookup's reason is not used, so
  // each failure gives the same message.
  return vexaDispatchSubcommand(clock_subcommands, argv[1], argc, run, [interp](vexaSubcommandLookup) {
    return vexaReportErrorAt(interp, "clock: clock clicks|seconds|milliseconds|format seconds");
  });
}

}  // namespace

char *vexaClockFormat(int64_t t, const char *pattern) {
  tm local{};
  if (t < 0 || !clock_local_time(t, &local)) return nullptr;
  char *work = nullptr;
  // A private copy, since the replacements below edit the text in place.
  append_dynamic(&work, pattern && *pattern ? pattern : "%a %b %d %H:%M:%S %Y", 0);
  if (!work) return nullptr;
  char suffix[kSuffixSize] = "";
  char number[16];
  // "%o", "%D" and "%N" are replaced before strftime sees them; strftime would read "%D" as its
  // own month/day/year form. On the 3rd, "%D%o" gives "3rd".
  replace_all_in_place(work, "%o", ordinal_suffix(local.tm_mday, suffix), 1);
  snprintf(number, sizeof number, "%d", local.tm_mday);
  replace_all_in_place(work, "%D", number, 0);
  snprintf(number, sizeof number, "%d", local.tm_mon + 1);
  replace_all_in_place(work, "%N", number, 0);
  char text[129];
  // strftime returns 0 both for text that does not fit in 128 characters and for empty text, so
  // the two cases cannot be told apart here.
  size_t length = strftime(text, sizeof text, work, &local);
  free_and_null(&work);
  if (length == 0) return nullptr;
  char *result = nullptr;
  append_dynamic(&result, text, 0);
  return result;
}

int64_t vexaClockScan(const char *text, int32_t *code) {
  *code = CLOCK_SCAN_OK;
  if (!text || !*text) return 0;
  *code = CLOCK_SCAN_EMPTY;
  int32_t slashes = count_char(text, '/');
  if (slashes >= 3) {
    *code = CLOCK_SCAN_BAD_YEAR;
    return 0;
  }
  std::string date_part = collapse_blanks(text), time_part;
  size_t colon = date_part.find(':');
  if (colon != std::string::npos) {
    // The time starts at the word holding the first colon and runs to the end: "12/25/2024 10:30"
    // splits into "12/25/2024" and "10:30". A text that opens with the time is left whole.
    size_t blank = date_part.rfind(' ', colon);
    if (blank != std::string::npos && blank != 0) {
      time_part = date_part.substr(blank + 1);
      date_part.erase(blank);
    }
  }
  char **items = nullptr;
  int32_t count = split_by_char_set(date_part.c_str(), &items, slashes ? "/: \t" : " \t:", 0);
  if (!items) count = 0;
  int32_t year = 0;
  std::string date;
  int32_t status = CLOCK_SCAN_EMPTY;
  // The year comes first because assemble_date puts it in front, so a year error hides a day or
  // month error.
  if (count > 0) status = scan_year(items, count, slashes, &year);
  if (status == CLOCK_SCAN_OK) status = assemble_date(items, count, year, slashes > 0, &date);
  // The fields can go now, as date holds copies, and this runs for good and bad scans alike.
  free_string_array(&items, count);
  if (status != CLOCK_SCAN_OK) {
    *code = status;
    return 0;
  }
  double day_number = int_part(date_text_to_day_number(date.c_str()));
  if (day_number == kInvalidDayNumber) {
    *code = CLOCK_SCAN_UNREADABLE;
    return 0;
  }
  if (!time_part.empty()) {
    double fraction = time_text_to_day_fraction(time_part.c_str());
    // A time that does not read gives -1.0 and is ignored, leaving the start of the day. For a
    // negative day number the fraction is subtracted, keeping it away from zero.
    if (fraction != -1.0) day_number += day_number < 0 ? -fraction : fraction;
  }
  *code = CLOCK_SCAN_OK;
  // The small addend is about 0.00017 seconds; it keeps a product just under a whole second from
  // being cut to the second before. 10:30 is 0.4375 of a day, 37800 seconds.
  int64_t seconds = trunc_to_int64((day_number + 0.000000002 - kEpochDayNumber) * 86400.0);
  return seconds < 0 ? 0 : seconds;
}

static int vexaCommandClock(vexaInterp *interp, int32_t argc, char **argv, void *) {
  if (argc < 2) return vexaWrongArgs(interp, argc, argv);
  // The handlers build std::string values, which can throw; both kinds of exception are reported
  // and become VEXA_ERROR instead of leaving the command.
  try {
    return clock_dispatch(interp, argc, argv);
  } catch (const std::exception &) {
    report_exception("vexaCommandClock", argv[0]);
  } catch (const VexaFault &) {
    report_exception("vexaCommandClock", argv[0]);
  }
  return VEXA_ERROR;
}

static int vexaCommandTimer(vexaInterp *interp, int32_t, char **, void *) {
  uint64_t value = update_counter(&timer_value, clock_ms32());
  // Only the lower half is given, so timer starts again from 0 after 4294967295, while ticks
  // returns all 64 bits.
  vexaSetIntResult(interp, static_cast<uint32_t>(value));
  return VEXA_OK;
}

static int vexaCommandTicks(vexaInterp *interp, int32_t, char **, void *) {
  vexaSetIntResult(interp, static_cast<int64_t>(update_counter(&ticks_value, clock_ms32())));
  return VEXA_OK;
}

static int vexaCommandSleep(vexaInterp *interp, int32_t argc, char **argv, void *) {
  if (argc != 2) return vexaWrongArgs(interp, argc, argv);
  // A negative word wraps to a very long pause: "-1" waits 4294967295 milliseconds, about 49 days.
  clock_sleep_ms(read_ulong32(argv[1]));
  vexaSetResult(interp, "1", 0);
  return VEXA_OK;
}

// ---- The built-in words ----

namespace {

const vexaBuiltin builtins[] = {
    {"clock", vexaCommandClock},
    {"sleep", vexaCommandSleep},
    {"ticks", vexaCommandTicks},
    {"timer", vexaCommandTimer},
};

}  // namespace

const vexaBuiltinTable vexaClockCommands = vexaTableOf(builtins);
