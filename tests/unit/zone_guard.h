// Sets TZ for one test and puts the old value back afterwards, so results do not
// depend on the machine's time zone.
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
