/*
 * Checks the arithmetic between calendar dates, day numbers counted from 1970-01-01 and instants
 * in milliseconds. Fixed rows pin known dates in both directions, and a sweep over consecutive
 * days shows that the two conversions undo each other. The remaining tests cover months and days
 * out of range, the time of day and the limits of a valid instant.
 */
#include "tools/date_calendar.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace quorvix::tools {
namespace {

TEST(DateCalendarTest, ConvertsBetweenDaysAndDates) {
  struct Case {
    std::int64_t year;
    int month;
    int day;
    std::int64_t days;  // since 1970-01-01
    int weekday;
  };
  // Weekdays count from Sunday as 0, so 1970-01-01, a Thursday, is 4.
  const Case kCases[] = {
      {1970, 1, 1, 0, 4},
      {1969, 12, 31, -1, 3},
      {2000, 2, 29, 11'016, 2},  // a leap day in a year divisible by 400
      {2100, 3, 1, 47'541, 1},   // 2100 has no February 29
      {2023, 11, 14, 19'675, 2},
      {0, 1, 1, -719'528, 6},
      {-1, 12, 31, -719'529, 5},
      {1582, 10, 4, -141'438, 1},  // no Julian calendar: the day before the 5th
      {275'760, 9, 13, 100'000'000, 6},
      {-271'821, 4, 20, -100'000'000, 2},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.days);
    EXPECT_EQ(daysFromCivil(c.year, c.month, c.day), c.days);
    const CivilTime t = civilFromMs(c.days * kMsPerDay);
    EXPECT_EQ(t.year, c.year);
    EXPECT_EQ(t.month, c.month);
    EXPECT_EQ(t.day, c.day);
    EXPECT_EQ(t.weekday, c.weekday);
  }
}

TEST(DateCalendarTest, CarriesMonthsAndDaysOver) {
  struct Case {
    std::int64_t year;
    std::int64_t month;
    std::int64_t day;
    std::int64_t sameAs;
  };
  // Month 0 is December of the year before, so month -11 of 2023 is eleven months earlier still:
  // January 2022.
  const Case kCases[] = {
      {2023, 2, 30, daysFromCivil(2023, 3, 2)},  {2024, 2, 30, daysFromCivil(2024, 3, 1)},
      {2023, 13, 1, daysFromCivil(2024, 1, 1)},  {2023, 0, 1, daysFromCivil(2022, 12, 1)},
      {2023, -11, 1, daysFromCivil(2022, 1, 1)}, {2023, 1, 0, daysFromCivil(2022, 12, 31)},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.month);
    EXPECT_EQ(daysFromCivil(c.year, c.month, c.day), c.sameAs);
  }
}

TEST(DateCalendarTest, SplitsTheTimeOfDayBeforeAndAfter1970) {
  // One millisecond before 1970 belongs to the previous day, so the split must round down, not
  // towards zero.
  const CivilTime before = civilFromMs(-1);
  EXPECT_EQ(before.year, 1969);
  EXPECT_EQ(before.hour, 23);
  EXPECT_EQ(before.minute, 59);
  EXPECT_EQ(before.second, 59);
  EXPECT_EQ(before.millisecond, 999);
  const CivilTime after = civilFromMs(1'700'000'000'123);
  EXPECT_EQ(after.hour, 22);
  EXPECT_EQ(after.minute, 13);
  EXPECT_EQ(after.second, 20);
  EXPECT_EQ(after.millisecond, 123);
}

TEST(DateCalendarTest, RoundTripsEveryDayOfFourCenturies) {
  // The Gregorian calendar repeats after 146'097 days, and the extra 400 run past that seam. The
  // span also crosses the start of year 0, day -719'528.
  for (std::int64_t days = -800'000; days < -800'000 + 146'097 + 400; ++days) {
    const CivilTime t = civilFromMs(days * kMsPerDay);
    // ASSERT stops at the first bad day instead of reporting thousands.
    ASSERT_EQ(daysFromCivil(t.year, t.month, t.day), days);
  }
}

TEST(DateCalendarTest, KnowsTheValidRange) {
  EXPECT_TRUE(isValidInstant(kMaxInstantMs));
  EXPECT_TRUE(isValidInstant(-kMaxInstantMs));
  EXPECT_FALSE(isValidInstant(kMaxInstantMs + 1));
  EXPECT_FALSE(isValidInstant(-kMaxInstantMs - 1));
  // Plain C++ division would give 0 and a remainder of -1 here.
  EXPECT_EQ(floorDiv(-1, 1000), -1);
  EXPECT_EQ(floorMod(-1, 1000), 999);
  EXPECT_EQ(floorDiv(1999, 1000), 1);
}

}  // namespace
}  // namespace quorvix::tools
