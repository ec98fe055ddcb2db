#pragma once

// Calendar arithmetic for instants: whole milliseconds since
// 1970-01-01T00:00:00Z on the proleptic Gregorian calendar, leap seconds
// ignored, as ECMAScript's time values are.

#include <cstdint>

namespace quorvix::tools {

inline constexpr std::int64_t kMsPerDay = 86'400'000;
// 100,000,000 days either side of the epoch (ECMA-262 TimeClip).
inline constexpr std::int64_t kMaxInstantMs = 8'640'000'000'000'000;

bool isValidInstant(std::int64_t ms);

// Floor division and its non-negative remainder, for instants before 1970.
std::int64_t floorDiv(std::int64_t a, std::int64_t b);
std::int64_t floorMod(std::int64_t a, std::int64_t b);

// Days from 1970-01-01 to the given date. As ECMA-262 MakeDay, a month outside
// 1..12 carries into the year and a day beyond its month into the next, so
// February 30 is March 1 or 2. The year must lie within ±10^9.
std::int64_t daysFromCivil(std::int64_t year, std::int64_t month, std::int64_t day);

struct CivilTime {
  std::int64_t year = 1970;
  int month = 1;  // 1..12
  int day = 1;
  int hour = 0;
  int minute = 0;
  int second = 0;
  int millisecond = 0;
  int weekday = 4;  // 0 is Sunday
};

// The UTC calendar fields of an instant (any int64 value).
CivilTime civilFromMs(std::int64_t ms);

}  // namespace quorvix::tools
