// The date formatter, working in place in a 512-character buffer, the ordinal
// suffixes and the $-macro expander, which grows its dynamic string with every
// replacement.
#include "incw/date_format.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "incw/calendar.h"
#include "incw/dynamic_strings.h"
#include "incw/string_edit.h"
#include "incw/string_search.h"
#include "platform/clock.h"
#include "platform/process.h"

namespace {

constexpr size_t kMaxFormatLength = 512;
constexpr size_t kLetterTextSize = 61;  // 60 characters and the terminator

// Environment names of 256 characters or more are left as they stand.
constexpr size_t kMaxEnvNameLength = 255;
// Rounds of one macro step: the environment step is limited to this count; the
// other steps to this count beyond the occurrences they start with.
constexpr int32_t kMaxMacroRounds = 20000;
// How far the expanded text may grow beyond the text it started as.
constexpr size_t kMaxMacroGrowth = 65536;

// The offset text of the letter "O" and the macro "$O": the daylight bias while
// daylight-saving time is in force, else "+0000".
void daylight_offset_text(const clock_zone &zone, char *out, size_t size) {
  if (!zone.daylight_in_force) {
    snprintf(out, size, "+0000");
    return;
  }
  int32_t seconds = -zone.daylight_bias * 60;
  int32_t minutes = (seconds % 3600) / 60;
  if (minutes < 0) minutes = -minutes;
  snprintf(out, size, "%+2.2i%2.2i", static_cast<int>(seconds / 3600), static_cast<int>(minutes));
}

int32_t two_digit_year(int32_t year) { return year >= 2000 ? year % 2000 : year % 1900; }

// The text of one formatter letter into out (kLetterTextSize bytes); false when
// the character is not a letter of the table or stays as it is.
bool letter_text(char letter, tm *record, const clock_zone &zone, char *out) {
  const size_t size = kLetterTextSize;
  const int year = record->tm_year + 1900;
  const bool has_zone_name = zone.standard_name[0] != '\0';
  switch (letter) {
    case 'A': snprintf(out, size, "%s", record->tm_hour < 12 ? "AM" : "PM"); return true;
    case 'a': snprintf(out, size, "%s", record->tm_hour < 12 ? "am" : "pm"); return true;
    case 'B': snprintf(out, size, "0"); return true;
    case 'd': snprintf(out, size, "%02d", record->tm_mday); return true;
    case 'D': snprintf(out, size, "%s", short_day_name(record->tm_wday)); return true;
    case 'F': snprintf(out, size, "%s", month_name(record->tm_mon)); return true;
    case 'e':
      if (!has_zone_name) return false;
      snprintf(out, size, "%.60s", zone.standard_name);
      return true;
    case 'g': snprintf(out, size, "%d", record->tm_hour % 12); return true;
    case 'G':
    case 'H': snprintf(out, size, "%02d", record->tm_hour); return true;
    case 'h': snprintf(out, size, "%02d", record->tm_hour % 12); return true;
    case 'i': snprintf(out, size, "%02d", record->tm_min); return true;
    case 'I':
      if (!has_zone_name) return false;
      snprintf(out, size, "%d", zone.daylight_in_force ? 1 : 0);
      return true;
    case 'j': snprintf(out, size, "%d", record->tm_mday); return true;
    case 'l': snprintf(out, size, "%s", day_name(record->tm_wday)); return true;
    case 'L': snprintf(out, size, "%d", static_cast<int>(is_leap_year(year, 1582))); return true;
    case 'm': snprintf(out, size, "%02d", record->tm_mon + 1); return true;
    case 'M': snprintf(out, size, "%s", short_month_name(record->tm_mon)); return true;
    case 'N': snprintf(out, size, "%d", record->tm_wday == 0 ? 7 : record->tm_wday); return true;
    case 'n': snprintf(out, size, "%d", record->tm_mon + 1); return true;
    case 'o':
    case 'y': snprintf(out, size, "%02d", static_cast<int>(two_digit_year(year))); return true;
    case 'O': daylight_offset_text(zone, out, size); return true;
    case 'P': {
      int64_t z = zone.offset_west;
      int64_t minutes = (z % 3600) / -60;
      if (minutes < 0) minutes = -minutes;
      snprintf(out, size, "%+2.2i:%2.2i", static_cast<int>(z / -3600), static_cast<int>(minutes));
      return true;
    }
    case 's': snprintf(out, size, "%02d", record->tm_sec); return true;
    case 'S': snprintf(out, size, "%s", day_ordinal_suffix(record->tm_mday)); return true;
    case 't':
      snprintf(out, size, "%d",
               static_cast<int>(days_per_month[record->tm_mon >= 0 && record->tm_mon < 12 ? record->tm_mon : 0]));
      return true;
    case 'T':
      if (!has_zone_name) return false;
      snprintf(out, size, "%.3s", zone.standard_name);
      return true;
    case 'U':
      record->tm_isdst = 0;
      snprintf(out, size, "%" PRId64, mktime_32(record));
      return true;
    case 'w': snprintf(out, size, "%d", record->tm_wday); return true;
    case 'W': snprintf(out, size, "%d", static_cast<int>(iso_week_number(record))); return true;
    case 'Y': snprintf(out, size, "%04d", year); return true;
    case 'z': snprintf(out, size, "%d", record->tm_yday); return true;
    case 'Z': snprintf(out, size, "%" PRId64, zone.offset_west); return true;
    default: return false;
  }
}

// Replaces the first case-blind occurrence of the shorthand letter when the
// expansion fits the buffer.
void expand_shorthand(char *text, const char *letter, const char *expansion) {
  replace_first_in_place(text, kDateTextSize, letter, expansion);
}

// Replaces the letters of text (kDateTextSize bytes) in place.
void replace_letters(char *text, tm *record, const clock_zone &zone) {
  size_t length = strlen(text);
  size_t i = 0;
  while (text[i] != '\0') {
    while (text[i] == '\\' && text[i + 1] != '\0') {
      memmove(text + i, text + i + 1, length - i);  // the tail with its terminator
      --length;
      ++i;  // the escaped character stays as it is
    }
    if (text[i] == '\0' || text[i] == '\\') break;
    char replacement[kLetterTextSize];
    if (!letter_text(text[i], record, zone, replacement)) {
      ++i;
      continue;
    }
    size_t added = strlen(replacement);
    if (length - 1 + added > kMaxFormatLength - 1) break;
    memmove(text + i + added, text + i + 1, length - i);
    memcpy(text + i, replacement, added);
    length = length - 1 + added;
    i += added;
  }
}

// ---- $-macro expansion ----

// The bounds of one expansion, fixed when it starts.
struct MacroLimits {
  size_t max_length;
};

// Replaces length characters at offset with the replacement; false when the
// text would pass the limit or memory runs out (the text is then unchanged).
bool replace_at(char **slot, size_t offset, size_t length, const char *replacement, const MacroLimits &limits) {
  size_t old_length = strlen(*slot);
  size_t added = strlen(replacement);
  size_t new_length = old_length - length + added;
  if (new_length > limits.max_length) return false;
  char *text = static_cast<char *>(malloc(new_length + 1));
  if (!text) return false;
  memcpy(text, *slot, offset);
  memcpy(text + offset, replacement, added);
  memcpy(text + offset + added, *slot + offset + length, old_length - offset - length + 1);
  free(*slot);
  *slot = text;
  return true;
}

int32_t count_occurrences(const char *text, const char *macro) {
  int32_t count = 0;
  size_t length = strlen(macro);
  for (int32_t pos; (pos = stripos(text, macro)) != 0; text += pos - 1 + length) ++count;
  return count;
}

// Replaces the macro's first case-blind occurrence while the text still holds it
// (tested case-blind, or exactly with exact_test). Every round searches from the
// start again, so inserted macros are expanded too; the rounds and the growth are
// bounded, so a replacement that brings its macro back cannot loop forever.
void replace_macro(char **slot, const char *macro, const char *replacement, const MacroLimits &limits,
                   bool exact_test = false) {
  int32_t rounds = kMaxMacroRounds + count_occurrences(*slot, macro);
  size_t length = strlen(macro);
  while (rounds-- > 0) {
    if (exact_test && strpos(*slot, macro) == 0) return;
    int32_t pos = stripos(*slot, macro);
    if (pos == 0 || !replace_at(slot, static_cast<size_t>(pos - 1), length, replacement, limits)) return;
  }
}

// The value of an environment variable, the name matched ignoring case; null when
// it is missing.
const char *environment_value(const char *name) {
  const char *exact = getenv(name);
  if (exact) return exact;
  size_t length = strlen(name);
  for (char **entry = platform_environment(); entry && *entry; ++entry)
    if (str_nicmp(*entry, name, length) == 0 && (*entry)[length] == '=') return *entry + length + 1;
  return nullptr;
}

// "$env.NAME" up to a tab, line end, "<", ">", "|", "^" or "&" becomes the
// variable's value, "$env-missing" or (for an empty name) "$env-error".
void expand_environment(char **slot, const MacroLimits &limits) {
  static const char prefix[] = "$env.";
  const size_t prefix_length = sizeof prefix - 1;
  for (int32_t round = 0; round < kMaxMacroRounds; ++round) {
    int32_t pos = stripos(*slot, prefix);
    if (pos == 0) return;
    size_t offset = static_cast<size_t>(pos - 1);
    const char *name = *slot + offset + prefix_length;
    size_t name_length = strcspn(name, "\t\r\n<>|^&");
    if (name_length > kMaxEnvNameLength) return;  // left alone: later rounds would find it again
    char name_copy[kMaxEnvNameLength + 1];
    memcpy(name_copy, name, name_length);
    name_copy[name_length] = '\0';
    const char *value = environment_value(name_copy);
    const char *replacement = name_length == 0 ? "$env-error" : value && *value ? value : "$env-missing";
    char *kept = strdup(replacement);  // the value may live in the environment a later call changes
    if (!kept) return;
    bool replaced = replace_at(slot, offset, prefix_length + name_length, kept, limits);
    free(kept);
    if (!replaced) return;
  }
}

void replace_macro_number(char **slot, const char *macro, const char *format, int value, const MacroLimits &limits) {
  char text[32];
  snprintf(text, sizeof text, format, value);
  replace_macro(slot, macro, text, limits);
}

}  // namespace

char *format_date(const char *format, char *out, tm *record) {
  out[0] = '\0';
  if (!format || !*format || strlen(format) > kMaxFormatLength) return out;
  strcpy_n(out, format, static_cast<int32_t>(kMaxFormatLength));
  if (strchr(out, 'r'))
    expand_shorthand(out, "r", "D, d M Y H:i:s O");
  else if (strchr(out, 'c'))
    expand_shorthand(out, "c", "Y-m-d\\TH:i:sO");
  else if (strchr(out, 'C'))
    expand_shorthand(out, "C", "D M d H:i:s Y");
  clock_zone zone{};
  clock_read_zone(&zone);
  replace_letters(out, record, zone);
  return out;
}

char *format_tm_static(const char *format, tm *record) {
  static char text[kDateTextSize];
  return format_date(format, text, record);
}

char *format_time_t_va(const char *format, char *out, int64_t t) {
  out[0] = '\0';
  tm record{};
  if (t < 0 || !clock_utc_time(t, &record)) return out;
  return format_date(format, out, &record);
}

char *ordinal_suffix(int32_t n, char *buf) {
  if (n < 1) return buf;
  int32_t r = n % 10;
  const char *suffix = "th";
  if (n == 1 || (n > 20 && r == 1))
    suffix = "st";
  else if (n == 2 || (n > 21 && r == 2))
    suffix = "nd";
  else if (n == 3 || (n > 22 && r == 3))
    suffix = "rd";
  strcpy_n(buf, suffix, kSuffixSize - 1);
  return buf;
}

char *ordinal_suffix_static(int32_t n) {
  static char text[kSuffixSize];
  return ordinal_suffix(n, text);
}

char *expand_date_macros(char **slot, tm *record) {
  if (!slot || !record || !*slot || !**slot) return slot ? *slot : nullptr;
  const MacroLimits limits{strlen(*slot) + kMaxMacroGrowth};
  expand_environment(slot, limits);
  replace_macro(slot, "$exename", "Vexa", limits);
  replace_macro_number(slot, "$yearday", "%d", record->tm_yday + 1, limits);

  static const char *const shorthands[][2] = {
      {"$fulldate", "$dddd, $d$ordday $mmmm $yyyy"},
      {"$r", "$ddd, $d$ordday $mmm $yyyy $hh:$ii:$ss $O"},
      {"$usdate", "$mm-$dd-$yyyy"},
      {"$ukdate", "$dd-$mm-$yyyy"},
      {"$date", "$dd-$mm-$yyyy"},
      {"$isodate", "$yyyy$mm$dd"},
      {"$year", "$yyyy"},
      {"$day", "$dddd"},
      {"$hhmmss", "$hh:$ii:$ss"},
      {"$time", "$hh:$ii:$ss"},
  };
  for (const auto &row : shorthands) replace_macro(slot, row[0], row[1], limits);

  const int year = record->tm_year + 1900, month = record->tm_mon + 1, day = record->tm_mday;
  char text[64];
  snprintf(text, sizeof text, "%4.4i-%2.2i-%2.2i", year, month, day);
  replace_macro(slot, "$yyyymmdd", text, limits);
  snprintf(text, sizeof text, "%2.2i-%2.2i-%4.4i", month, day, year);
  replace_macro(slot, "$mmddyyyy", text, limits);
  snprintf(text, sizeof text, "%2.2i-%2.2i-%4.4i", day, month, year);
  replace_macro(slot, "$ddmmyyyy", text, limits);
  snprintf(text, sizeof text, "%2s", ordinal_suffix_static(day));
  replace_macro(slot, "$ordday", text, limits);

  replace_macro(slot, "$dddd", day_name(record->tm_wday), limits);
  replace_macro(slot, "$ddd", short_day_name(record->tm_wday), limits);
  replace_macro_number(slot, "$dd", "%02d", day, limits);
  replace_macro_number(slot, "$d", "%d", day, limits);
  replace_macro(slot, "$mmmm", month_name(record->tm_mon), limits);
  replace_macro(slot, "$mmm", short_month_name(record->tm_mon), limits);
  replace_macro_number(slot, "$mm", "%02d", month, limits);
  replace_macro_number(slot, "$m", "%d", month, limits);
  replace_macro_number(slot, "$yyyy", "%04d", year, limits);
  replace_macro_number(slot, "$yy", "%02d", year % 100, limits);
  replace_macro_number(slot, "$hh", "%02d", record->tm_hour, limits);
  replace_macro_number(slot, "$h", "%d", record->tm_hour, limits);
  replace_macro_number(slot, "$ii", "%02d", record->tm_min, limits);
  replace_macro_number(slot, "$i", "%d", record->tm_min, limits);
  replace_macro_number(slot, "$ss", "%02d", record->tm_sec, limits);
  replace_macro_number(slot, "$s", "%d", record->tm_sec, limits);

  clock_zone zone{};
  clock_read_zone(&zone);
  daylight_offset_text(zone, text, sizeof text);
  replace_macro(slot, "$O", text, limits, true);

  int32_t week = week_of_year(record);
  if (week > 0) {
    replace_macro_number(slot, "$week", "%d", week, limits);
    replace_macro(slot, "$ordweek", ordinal_suffix_static(week), limits);
  }
  return *slot;
}

char *expand_date_macros_now(char **slot) {
  tm record{};
  if (!clock_local_time(clock_wall_seconds(), &record)) return slot ? *slot : nullptr;
  return expand_date_macros(slot, &record);
}
