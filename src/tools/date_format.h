#pragma once

// The written forms of an instant: ISO 8601 and the HTTP date as
// Date.prototype.toISOString and toUTCString write them, and two US-English
// renderings through ICU with the words a JavaScript engine with ICU prints.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace quorvix::tools {

// YYYY-MM-DDTHH:mm:ss.sssZ; a year outside 0..9999 as a sign and six digits.
std::string formatIsoInstant(std::int64_t ms);

// IMF-fixdate (RFC 7231): Tue, 14 Nov 2023 22:13:20 GMT. A year before 0 is
// written with its sign and at least four digits.
std::string formatImfFixdate(std::int64_t ms);

// The full date and long time in the process's local time zone, as
// toLocaleString('en-US', {dateStyle: 'full', timeStyle: 'long'}) writes it:
// Tuesday, November 14, 2023 at 11:13:20 PM GMT+1. Empty when ICU has no
// data to format with.
std::string formatLocalLong(std::int64_t ms);

// Weekday, month, day, hour and minute in a named IANA zone, as
// toLocaleString('en-US', {weekday: 'short', month: 'short', day: 'numeric',
// hour: '2-digit', minute: '2-digit', timeZone}) writes it: Tue, Nov 14,
// 10:13 PM. Building the ICU pattern is the costly part, so one formatter
// serves many zones.
class ZoneShortFormatter {
 public:
  ZoneShortFormatter();
  ~ZoneShortFormatter();
  ZoneShortFormatter(const ZoneShortFormatter&) = delete;
  ZoneShortFormatter& operator=(const ZoneShortFormatter&) = delete;

  // Empty when ICU has no data to format with.
  std::string format(std::int64_t ms, std::string_view zoneId);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace quorvix::tools
