// The commands clock, timer, ticks and sleep, with the clock's formatter and
// free-form date reader.
#pragma once

#include <cstdint>

struct vexaInterp;
struct vexaBuiltinTable;

// The local time of t by a strftime pattern that also knows "%o" (ordinal suffix
// of the day), "%D" and "%N" (day and month without leading zero); an empty or
// null pattern is "%a %b %d %H:%M:%S %Y". A new dynamic string, or null when the
// time cannot be converted (negative t) or the text is empty or too long.
char *vexaClockFormat(int64_t t, const char *pattern);

// Scan error codes of vexaClockScan.
enum : int32_t {
  CLOCK_SCAN_OK = 0,
  CLOCK_SCAN_BAD_YEAR = 1,    // three or more "/", or (without "/") a year outside 1970-2038
  CLOCK_SCAN_BAD_DAY = 2,     // a day outside 0-31
  CLOCK_SCAN_BAD_MONTH = 3,   // a month outside 0-12 or not a month name
  CLOCK_SCAN_FEW_FIELDS = 4,  // two "/" but fewer than three fields
  CLOCK_SCAN_UNREADABLE = 5,  // the assembled date does not read
  CLOCK_SCAN_EMPTY = 6,       // no fields at all
};

// Reads a free-form date text ("Dec 25 2024", "25 Dec 2024", "12/25/2024 10:30" ...)
// as a UTC moment: seconds since 1970 (0 before), and the error code in *code.
int64_t vexaClockScan(const char *text, int32_t *code);

// The built-in command words of this area, for the registration table.
extern const vexaBuiltinTable vexaClockCommands;
