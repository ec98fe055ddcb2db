/*
 * Converts between civil dates and counts of days or milliseconds from the epoch, in integer
 * arithmetic alone. Both directions count years from March, split off the 400-year era by floor
 * division and work inside it with non-negative numbers, so dates before 1970 need no separate
 * case.
 */
#include "tools/date_calendar.h"

namespace quorvix::tools {

namespace {

// The civil-date algorithms below count in 400-year eras, which repeat
// exactly every 146,097 days; 719,468 days lie between 0000-03-01 and
// 1970-01-01. Starting each year in March puts the leap day last.
constexpr std::int64_t kDaysPerEra = 146'097;
constexpr std::int64_t kEpochFromMarchZero = 719'468;

}  // namespace

bool isValidInstant(std::int64_t ms) {
  return ms >= -kMaxInstantMs && ms <= kMaxInstantMs;
}

// Division truncates toward zero, so a remainder with operands of opposite sign needs one less: -1
// / 86,400,000 gives 0, corrected to -1.
std::int64_t floorDiv(std::int64_t a, std::int64_t b) {
  const std::int64_t q = a / b;
  return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

std::int64_t floorMod(std::int64_t a, std::int64_t b) {
  const std::int64_t r = a % b;
  return (r != 0 && ((r < 0) != (b < 0))) ? r + b : r;
}

std::int64_t daysFromCivil(std::int64_t year, std::int64_t month, std::int64_t day) {
  std::int64_t y = year + floorDiv(month - 1, 12);
  const std::int64_t m = floorMod(month - 1, 12) + 1;
  if (m <= 2) --y;
  const std::int64_t era = floorDiv(y, 400);
  const std::int64_t yearOfEra = y - era * 400;
  // Days from March 1 to the month's first: April gives (153 * 1 + 2) / 5 = 31.
  const std::int64_t dayOfYear = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5;
  const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  return era * kDaysPerEra + dayOfEra - kEpochFromMarchZero + (day - 1);
}

CivilTime civilFromMs(std::int64_t ms) {
  const std::int64_t days = floorDiv(ms, kMsPerDay);
  const std::int64_t msOfDay = floorMod(ms, kMsPerDay);

  const std::int64_t z = days + kEpochFromMarchZero;
  const std::int64_t era = floorDiv(z, kDaysPerEra);
  const std::int64_t dayOfEra = z - era * kDaysPerEra;
  // Leap days are taken out before dividing by 365; the last term keeps day 146,096, the era's
  // closing leap day, in year 399 instead of 400.
  const std::int64_t yearOfEra =
      (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const std::int64_t shiftedMonth = (5 * dayOfYear + 2) / 153;  // 0 is March

  CivilTime t;
  t.day = static_cast<int>(dayOfYear - (153 * shiftedMonth + 2) / 5 + 1);
  t.month = static_cast<int>(shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9);
  // January and February close a March-based year, so their civil year is one later.
  t.year = yearOfEra + era * 400 + (t.month <= 2 ? 1 : 0);
  t.hour = static_cast<int>(msOfDay / 3'600'000);
  t.minute = static_cast<int>(msOfDay / 60'000 % 60);
  t.second = static_cast<int>(msOfDay / 1000 % 60);
  t.millisecond = static_cast<int>(msOfDay % 1000);
  t.weekday = static_cast<int>(floorMod(days + 4, 7));  // 1970-01-01 was a Thursday
  return t;
}

}  // namespace quorvix::tools
