// Clocks, pauses and the local time zone on Linux: CLOCK_MONOTONIC for the
// millisecond counter, CLOCK_REALTIME for wall time, relative clock_nanosleep for
// pauses, and tzset/localtime_r for the zone.
#include "platform/clock.h"
#include "platform/waiting.h"

#include <cerrno>
#include <cstring>
#include <initializer_list>
#include <time.h>

namespace {

int64_t monotonic_ms() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// Taken while the program loads, before anything can ask for it.
const int64_t process_start_ms = monotonic_ms();

void copy_name(char *dest, size_t size, const char *name) {
  if (!name) name = "";
  strncpy(dest, name, size - 1);
  dest[size - 1] = '\0';
}

// The UTC offset of daylight time in the current year, found by probing two days
// of every month; false when no day of the year is in daylight time.
bool daylight_offset_this_year(long *offset_east) {
  time_t now = time(nullptr);
  tm today{};
  if (!localtime_r(&now, &today)) return false;
  for (int month = 0; month < 12; ++month) {
    for (int day : {1, 15}) {
      tm probe{};
      probe.tm_year = today.tm_year;
      probe.tm_mon = month;
      probe.tm_mday = day;
      probe.tm_hour = 12;
      time_t t = timegm(&probe);
      tm local{};
      if (localtime_r(&t, &local) && local.tm_isdst > 0) {
        *offset_east = local.tm_gmtoff;
        return true;
      }
    }
  }
  return false;
}

}  // namespace

uint32_t clock_ms32() { return static_cast<uint32_t>(static_cast<uint64_t>(monotonic_ms())); }

uint32_t clock_ms_between(uint32_t earlier, uint32_t later) { return later - earlier; }

bool clock_ms_reached(uint32_t now, uint32_t deadline) { return static_cast<int32_t>(now - deadline) >= 0; }

uint32_t clock_process_ms() { return static_cast<uint32_t>(static_cast<uint64_t>(monotonic_ms() - process_start_ms)); }

int64_t clock_wall_ms() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

int64_t clock_wall_seconds() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return static_cast<int64_t>(now.tv_sec);
}

void clock_sleep_ms(uint32_t milliseconds) {
  if (milliseconds > 0) wait_notice_give();
  timespec left{static_cast<time_t>(milliseconds / 1000), static_cast<long>(milliseconds % 1000) * 1000000L};
  while (left.tv_sec > 0 || left.tv_nsec > 0) {
    timespec remaining{};
    int rc = clock_nanosleep(CLOCK_MONOTONIC, 0, &left, &remaining);
    if (rc == 0) return;
    if (rc != EINTR) {
      // The monotonic clock refused: fall back to the plain relative sleep.
      while (nanosleep(&left, &remaining) != 0 && errno == EINTR) left = remaining;
      return;
    }
    left = remaining;
  }
}

bool clock_local_time(int64_t t, tm *out) {
  tzset();
  time_t value = static_cast<time_t>(t);
  tm result{};
  if (!localtime_r(&value, &result)) return false;
  *out = result;
  return true;
}

bool clock_utc_time(int64_t t, tm *out) {
  time_t value = static_cast<time_t>(t);
  tm result{};
  if (!gmtime_r(&value, &result)) return false;
  *out = result;
  return true;
}

void clock_read_zone(clock_zone *zone) {
  tzset();
  zone->offset_west = static_cast<int64_t>(timezone);
  copy_name(zone->standard_name, sizeof zone->standard_name, tzname[0]);
  copy_name(zone->daylight_name, sizeof zone->daylight_name, daylight ? tzname[1] : tzname[0]);
  time_t now = time(nullptr);
  tm local{};
  zone->daylight_in_force = localtime_r(&now, &local) && local.tm_isdst > 0 ? 1 : 0;
  long daylight_east = 0;
  zone->daylight_bias = 0;
  if (zone->daylight_in_force)
    zone->daylight_bias = static_cast<int32_t>(-(local.tm_gmtoff + timezone) / 60);
  else if (daylight && daylight_offset_this_year(&daylight_east))
    zone->daylight_bias = static_cast<int32_t>(-(daylight_east + timezone) / 60);
}
