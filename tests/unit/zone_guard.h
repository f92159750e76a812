// Sets TZ for one test and puts the old value back afterwards, so results do not
// depend on the machine's time zone; and the UTC time record of a date and time.
#pragma once

#include <cstdlib>
#include <ctime>
#include <string>

class ZoneGuard {
 public:
  explicit ZoneGuard(const char *zone) {
    const char *old = getenv("TZ");
    had_ = old != nullptr;
    if (had_) old_ = old;
    setenv("TZ", zone, 1);
    tzset();
  }
  ~ZoneGuard() {
    if (had_)
      setenv("TZ", old_.c_str(), 1);
    else
      unsetenv("TZ");
    tzset();
  }
  ZoneGuard(const ZoneGuard &) = delete;
  ZoneGuard &operator=(const ZoneGuard &) = delete;

 private:
  bool had_ = false;
  std::string old_;
};

// The broken-down UTC time of y-m-d hh:mm:ss, with its week day and year day
// filled in.
inline tm utc_record(int y, int m, int d, int hh = 0, int mm = 0, int ss = 0) {
  tm record{};
  record.tm_year = y - 1900;
  record.tm_mon = m - 1;
  record.tm_mday = d;
  record.tm_hour = hh;
  record.tm_min = mm;
  record.tm_sec = ss;
  time_t t = timegm(&record);
  gmtime_r(&t, &record);
  return record;
}
