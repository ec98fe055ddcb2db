#pragma once

// Fixes the local time zone for a test: for this process (the TZ variable and
// ICU's default zone, which ICU reads only once) and for the node processes
// the test starts, which inherit TZ.

#include <stdlib.h>
#include <time.h>
#include <unicode/timezone.h>

#include <memory>
#include <optional>
#include <string>

namespace quorvix::testing {

class LocalZoneGuard {
 public:
  explicit LocalZoneGuard(const std::string& zone) : previousIcu_(icu::TimeZone::createDefault()) {
    if (const char* tz = getenv("TZ")) previousTz_ = tz;
    set(zone);
  }
  ~LocalZoneGuard() {
    if (previousTz_) {
      setenv("TZ", previousTz_->c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
    icu::TimeZone::adoptDefault(previousIcu_.release());
  }
  LocalZoneGuard(const LocalZoneGuard&) = delete;
  LocalZoneGuard& operator=(const LocalZoneGuard&) = delete;

  static void set(const std::string& zone) {
    setenv("TZ", zone.c_str(), 1);
    tzset();
    icu::TimeZone::adoptDefault(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(zone)));
  }

 private:
  std::unique_ptr<icu::TimeZone> previousIcu_;
  std::optional<std::string> previousTz_;
};

}  // namespace quorvix::testing
