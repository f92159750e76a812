// Clocks, pauses and the local time zone: the 32-bit millisecond counter with its
// wrap-safe comparison, wall-clock readings, relative sleeps, local and UTC
// broken-down times and the facts of the current time zone.
#pragma once

#include <cstdint>
#include <ctime>

// Milliseconds of the monotonic clock, truncated to 32 bits: it wraps after about
// 49.7 days, so compare readings only with the routines below.
uint32_t clock_ms32();
// Milliseconds from `earlier` to `later`, correct across one wrap of the counter.
uint32_t clock_ms_between(uint32_t earlier, uint32_t later);
// True once `now` has reached `deadline` (both 32-bit readings less than about
// 24.8 days apart).
bool clock_ms_reached(uint32_t now, uint32_t deadline);

// Milliseconds since the program started (monotonic, 32-bit wrapping).
uint32_t clock_process_ms();
// Milliseconds since 1970-01-01 00:00 UTC from the real-time clock.
int64_t clock_wall_ms();
// Seconds since 1970-01-01 00:00 UTC.
int64_t clock_wall_seconds();

// Suspends the calling thread for the given milliseconds, always as a relative
// pause that resumes after interruptions with the time that is left.
void clock_sleep_ms(uint32_t milliseconds);

// Broken-down local time of t after re-reading the time-zone settings; false when
// the value cannot be converted (out is then untouched).
bool clock_local_time(int64_t t, tm *out);
// Broken-down UTC time of t; false when the value cannot be converted.
bool clock_utc_time(int64_t t, tm *out);

// The facts of the time zone in force, re-read on every call.
struct clock_zone {
  int64_t offset_west;        // standard-time offset, seconds west of UTC (-3600 in Paris)
  char standard_name[64];     // "CET"; "" when the zone has none
  char daylight_name[64];     // "CEST"; the standard name when the zone has no daylight time
  int32_t daylight_in_force;  // 1 while daylight-saving time applies now
  int32_t daylight_bias;      // minutes added to standard time for daylight time, negated (-60)
};
void clock_read_zone(clock_zone *zone);
