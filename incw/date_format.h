// Turning a broken-down time into text: the date formatter (single letters such as
// "Y-m-d H:i:s", three shorthands, backslash escapes), ordinal suffixes, and the
// expansion of $-macros such as "$yyyy", "$hh" and "$env.NAME" in a dynamic string.
#pragma once

#include <cstdint>
#include <ctime>

// Size of a formatter output buffer: 512 characters and the terminator.
constexpr int32_t kDateTextSize = 513;
// Size of a suffix buffer: two characters and the terminator.
constexpr int32_t kSuffixSize = 3;

// Formats the record by the format's letters into out (kDateTextSize bytes) and
// returns out. The letter "U" normalises the record in place. A null, empty or
// over-long (more than 512 characters) format gives "".
char *format_date(const char *format, char *out, tm *record);
// format_date into a static buffer that the next call overwrites.
char *format_tm_static(const char *format, tm *record);
// format_date of the UTC time of a ctime value; "" for a negative value.
char *format_time_t_va(const char *format, char *out, int64_t t);

// "st", "nd", "rd" or "th" for n into buf (kSuffixSize bytes); n < 1 leaves buf.
char *ordinal_suffix(int32_t n, char *buf);
// ordinal_suffix into a static buffer that the next call overwrites.
char *ordinal_suffix_static(int32_t n);

// Replaces the date, time and environment macros in the slot's text and returns
// the new text (also left in the slot). Null slot, record or empty text: unchanged.
char *expand_date_macros(char **slot, tm *record);
// The same with the current local time.
char *expand_date_macros_now(char **slot);
