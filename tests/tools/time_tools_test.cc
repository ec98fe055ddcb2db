/*
 * Checks the epoch converter, the time zone table and the cron explainer. The fixture sets the
 * local zone to Paris and stops the clock at kNow, so that local readings, relative times and
 * "now" have fixed answers. The epoch and zone tests compare whole reports once and then single
 * lines, copy texts and meta values over tables of inputs. The cron tests check the report, the
 * one-line explanation and the detection of pasted text. A last test gives the three tools inputs
 * of 100 million characters.
 */
#include "tools/time_tools.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string>

#include "local_zone_guard.h"
#include "support/no_random.h"

namespace quorvix::tools {
namespace {

using testing::LocalZoneGuard;

// 2023-11-14T22:13:20Z, 23:13:20 in Paris.
constexpr std::int64_t kNow = 1'700'000'000'000;
// The answer to input that is neither a positive number nor a readable date. A positive number too
// large for a date gets "Invalid timestamp" instead.
constexpr std::string_view kEpochHint = "Paste a Unix timestamp, ISO date, or type \"now\"";
constexpr std::string_view kTimezoneHint = "Invalid date. Try: \"now\", ISO date, or \"3pm PST\"";

class TimeToolsTest : public ::testing::Test {
 protected:
  // Declared first, so the zone is set before the other members exist and is put back after they
  // are gone. The "Local" line and dates without an offset depend on it.
  LocalZoneGuard zone_{"Europe/Paris"};
  platform::FixedClock clock_{kNow};
  NoRandom random_;
  ToolEnv env_{clock_, random_};
};

std::string metaOf(const ToolResult& result, std::string_view key) {
  const std::string* value = result.findMeta(key);
  return value ? *value : "(none)";
}

// The value of one labelled line of the epoch report.
std::string reportLine(const ToolResult& result, std::string_view label) {
  const std::string_view out = result.output.view();
  std::size_t start = 0;
  // Compares the label with the start of a line, so "Seconds" does not find the "Milliseconds"
  // line. Labels are padded to 12 columns, and skipping blanks covers both the padded ones and
  // "Milliseconds", which fills the column by itself.
  while (start < out.size()) {
    std::size_t end = out.find('\n', start);
    if (end == std::string_view::npos) end = out.size();
    const std::string_view line = out.substr(start, end - start);
    if (line.starts_with(label)) {
      const std::size_t value = line.find_first_not_of(' ', label.size());
      // A label with nothing after it gives an empty text, as substr() accepts a start equal to
      // the size. "(no line)" is kept for a label that was not found.
      return std::string(line.substr(value == std::string_view::npos ? line.size() : value));
    }
    start = end + 1;
  }
  return "(no line)";
}

// Checks the output too, so that a failed call cannot leave part of a report behind.
void expectFailure(const ToolResult& result, std::string_view error) {
  EXPECT_FALSE(result.success);
  EXPECT_EQ(result.error, error);
  EXPECT_TRUE(result.output.empty());
}

TEST_F(TimeToolsTest, EpochWritesTheSixLineReport) {
  const ToolResult result = epochExecute("1700000000", env_);
  ASSERT_TRUE(result.success) << result.error;
  EXPECT_EQ(result.output.view(),
            "Seconds     1700000000\n"
            "Milliseconds 1700000000000\n"
            "ISO 8601    2023-11-14T22:13:20.000Z\n"
            "UTC         Tue, 14 Nov 2023 22:13:20 GMT\n"
            "Local       Tuesday, November 14, 2023 at 11:13:20 PM GMT+1\n"
            "Relative    0s ago");
  // A number is copied as its ISO date, while a date is copied as seconds, so the copy holds the
  // form the user did not type.
  EXPECT_EQ(result.copyText(), "2023-11-14T22:13:20.000Z");
  EXPECT_EQ(result.meta, (Meta{{"detected", "seconds"}}));
}

TEST_F(TimeToolsTest, EpochReadsNumbersAndDates) {
  struct Case {
    std::string input;
    std::string detected;
    std::string iso;
    std::string copy;
  };
  // A date alone is read as UTC, but a date with a time and no offset is local: 23:13:20 in Paris
  // is 22:13:20Z. "3pm PST" takes its day from the clock, and 15:00 at eight hours behind UTC is
  // 23:00Z. For 1.0009 seconds the 1000.9 ms are cut to 1000.
  const Case kCases[] = {
      {"1700000000000", "milliseconds", "2023-11-14T22:13:20.000Z", "2023-11-14T22:13:20.000Z"},
      {"  1700000000\n", "seconds", "2023-11-14T22:13:20.000Z", "2023-11-14T22:13:20.000Z"},
      // 10^12 itself is seconds, far in the future; one more is milliseconds.
      {"1000000000000", "seconds", "+033658-09-27T01:46:40.000Z", "+033658-09-27T01:46:40.000Z"},
      {"1000000000001", "milliseconds", "2001-09-09T01:46:40.001Z", "2001-09-09T01:46:40.001Z"},
      {"8640000000000000", "milliseconds", "+275760-09-13T00:00:00.000Z",
       "+275760-09-13T00:00:00.000Z"},
      {"1.5e9", "seconds", "2017-07-14T02:40:00.000Z", "2017-07-14T02:40:00.000Z"},
      {"0x10", "seconds", "1970-01-01T00:00:16.000Z", "1970-01-01T00:00:16.000Z"},
      // Fractions of a millisecond are cut toward zero.
      {"1.0009", "seconds", "1970-01-01T00:00:01.000Z", "1970-01-01T00:00:01.000Z"},
      // Not positive numbers: read as dates, copied as whole seconds.
      {"2024-01-01", "date string", "2024-01-01T00:00:00.000Z", "1704067200"},
      {"2023-11-14T23:13:20", "date string", "2023-11-14T22:13:20.000Z", "1700000000"},
      {"Tue, 14 Nov 2023 22:13:20 GMT", "date string", "2023-11-14T22:13:20.000Z", "1700000000"},
      {"1969-12-31T23:59:59.500Z", "date string", "1969-12-31T23:59:59.500Z", "-1"},
      {"3pm PST", "date string", "2023-11-14T23:00:00.000Z", "1700002800"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.input);
    const ToolResult result = epochExecute(c.input, env_);
    ASSERT_TRUE(result.success) << result.error;
    EXPECT_EQ(metaOf(result, "detected"), c.detected);
    EXPECT_EQ(reportLine(result, "ISO 8601"), c.iso);
    EXPECT_EQ(result.copyText(), c.copy);
  }
  // Half a second before the epoch is -500 ms. Seconds are rounded down, to -1 and not to 0, while
  // the milliseconds line keeps the exact value.
  EXPECT_EQ(reportLine(epochExecute("1969-12-31T23:59:59.500Z", env_), "Seconds"), "-1");
  EXPECT_EQ(reportLine(epochExecute("1969-12-31T23:59:59.500Z", env_), "Milliseconds"), "-500");
}

TEST_F(TimeToolsTest, EpochNowIsTheClocksTime) {
  // Empty input means now, and neither case nor surrounding white space matters. The copy is in
  // seconds, as for a date, not the ISO text a typed number gives.
  for (const std::string input : {"", "now", "NOW", " nOw \t"}) {
    SCOPED_TRACE(input);
    const ToolResult result = epochExecute(input, env_);
    ASSERT_TRUE(result.success);
    EXPECT_EQ(result.copyText(), "1700000000");
    EXPECT_EQ(metaOf(result, "detected"), "now");
    EXPECT_EQ(reportLine(result, "ISO 8601"), "2023-11-14T22:13:20.000Z");
    EXPECT_EQ(reportLine(result, "Relative"), "0s ago");
  }
}

TEST_F(TimeToolsTest, EpochRefusesWhatItCannotRead) {
  struct Case {
    std::string input;
    std::string_view error;
  };
  // The largest ECMAScript time is 8640000000000000 ms, or 100 million days, so the first row is
  // one millisecond too far. Four hundred nines overflow a double to infinity. Zero and negative
  // numbers are not taken as timestamps and fail as dates as well, and so does the last row, a
  // well-formed date one millisecond past the limit.
  const Case kCases[] = {
      {"8640000000000001", "Invalid timestamp"},
      {"12345678901234567", "Invalid timestamp"},
      {"Infinity", "Invalid timestamp"},
      {"1e300", "Invalid timestamp"},
      {std::string(400, '9'), "Invalid timestamp"},
      {"0", kEpochHint},
      {"-1", kEpochHint},
      {"-Infinity", kEpochHint},
      {"-1700000000", kEpochHint},
      {"hello", kEpochHint},
      {"now please", kEpochHint},
      {"+275760-09-13T00:00:00.001Z", kEpochHint},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.input);
    expectFailure(epochExecute(c.input, env_), c.error);
  }
}

TEST_F(TimeToolsTest, EpochRelativeTextRoundsInItsUnit) {
  struct Case {
    std::int64_t delta;  // instant minus now, in ms
    std::string text;
  };
  // The unit is chosen from the exact distance and the count is rounded afterwards, so a value
  // just below a limit shows as "60s", "60m" or "24h" and does not move up a unit. Halves round
  // away from zero in both directions: 90'000 ms is 1.5 minutes and gives "2m", and -500 ms gives
  // "1s ago". A distance of zero counts as past.
  const Case kCases[] = {
      {0, "0s ago"},
      {499, "0s from now"},
      {500, "1s from now"},
      {-500, "1s ago"},
      {59'499, "59s from now"},
      {59'500, "60s from now"},
      {-59'500, "60s ago"},
      {60'000, "1m from now"},
      {90'000, "2m from now"},
      {-89'999, "1m ago"},
      {3'599'999, "60m from now"},
      {3'600'000, "1h from now"},
      {86'400'000 - 1'800'000, "24h from now"},
      {-86'400'000, "1d ago"},
      {-365LL * 86'400'000, "365d ago"},
      {129'600'000, "2d from now"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.delta);
    // These sums all lie above 10^12, so they are read as milliseconds and the distance is exact.
    const ToolResult result = epochExecute(std::to_string(kNow + c.delta), env_);
    EXPECT_EQ(reportLine(result, "Relative"), c.text);
  }
}

TEST_F(TimeToolsTest, EpochDetectsTimestampsAndIsoDateTimes) {
  struct Case {
    std::string text;
    bool detected;
  };
  // Detection is narrower than execution: exactly 10 or 13 digits, or text that starts with an ISO
  // date, a "T", hours and minutes. "2024-01-01" and "1.5e9" are not detected, although the
  // converter reads both.
  const Case kCases[] = {
      {"1700000000", true},
      {"1700000000000", true},
      {" 1700000000000\n", true},
      {"170000000", false},
      {"17000000000000", false},
      {"2023-11-14T22:13", true},
      {"2023-11-14T22:13:20.000Z and more", true},
      {"2024-01-01", false},
      {"2023-11-14 22:13", false},
      {"1.5e9", false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(epochDetect(c.text), c.detected);
  }
}

TEST_F(TimeToolsTest, TimezoneShowsFifteenZones) {
  const ToolResult result = timezoneExecute("", env_);
  ASSERT_TRUE(result.success);
  // Labels are padded to four columns. The table crosses midnight: 22:13 UTC is already 03:43 on
  // Wednesday in the IST row, which also shows an offset of five and a half hours.
  EXPECT_EQ(result.output.view(),
            "UTC  Tue, Nov 14, 10:13 PM\n"
            "EST  Tue, Nov 14, 05:13 PM\n"
            "CST  Tue, Nov 14, 04:13 PM\n"
            "MST  Tue, Nov 14, 03:13 PM\n"
            "PST  Tue, Nov 14, 02:13 PM\n"
            "GMT  Tue, Nov 14, 10:13 PM\n"
            "CET  Tue, Nov 14, 11:13 PM\n"
            "IST  Wed, Nov 15, 03:43 AM\n"
            "JST  Wed, Nov 15, 07:13 AM\n"
            "AEST Wed, Nov 15, 09:13 AM\n"
            "SGT  Wed, Nov 15, 06:13 AM\n"
            "HKT  Wed, Nov 15, 06:13 AM\n"
            "KST  Wed, Nov 15, 07:13 AM\n"
            "BRT  Tue, Nov 14, 07:13 PM\n"
            "WAT  Tue, Nov 14, 11:13 PM");
  EXPECT_EQ(result.copyText(), "2023-11-14T22:13:20.000Z");
  EXPECT_EQ(result.meta, (Meta{{"input", "now"}}));
}

TEST_F(TimeToolsTest, TimezoneLabelsKeepTheirNamesInSummer) {
  // env_ was built from this clock, so moving it is enough. In July the EST row is four hours
  // behind UTC, not five, and the GMT row is one ahead. The AEST row is ten ahead, against eleven
  // in November.
  clock_.set(1'719'835'200'000);  // 2024-07-01T12:00:00Z
  const ToolResult result = timezoneExecute("now", env_);
  ASSERT_TRUE(result.success);
  const std::string_view out = result.output.view();
  EXPECT_NE(out.find("EST  Mon, Jul 1, 08:00 AM\n"), std::string_view::npos) << out;
  EXPECT_NE(out.find("GMT  Mon, Jul 1, 01:00 PM\n"), std::string_view::npos) << out;
  EXPECT_NE(out.find("AEST Mon, Jul 1, 10:00 PM\n"), std::string_view::npos) << out;
  EXPECT_EQ(result.meta, (Meta{{"input", "now"}}));
}

TEST_F(TimeToolsTest, TimezoneReadsDateTexts) {
  struct Case {
    std::string input;
    std::string meta;
    std::string copy;
  };
  // Meta keeps the input as typed, less the white space around it, so "NOW" stays in capitals. The
  // copy text is the ISO form for dates too, unlike in the epoch tool.
  const Case kCases[] = {
      {" NOW ", "NOW", "2023-11-14T22:13:20.000Z"},
      {"2024-01-01", "2024-01-01", "2024-01-01T00:00:00.000Z"},
      {"3pm PST", "3pm PST", "2023-11-14T23:00:00.000Z"},
      {"Tue, 14 Nov 2023 22:13:20 GMT", "Tue, 14 Nov 2023 22:13:20 GMT",
       "2023-11-14T22:13:20.000Z"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.input);
    const ToolResult result = timezoneExecute(c.input, env_);
    ASSERT_TRUE(result.success) << result.error;
    EXPECT_EQ(result.meta, (Meta{{"input", c.meta}}));
    EXPECT_EQ(result.copyText(), c.copy);
  }
  // A bare number is refused here, even one the epoch tool would take as seconds. The last input
  // is a date past the largest ECMAScript time.
  for (const std::string input : {"tomorrow", "1700000000", "+275760-09-14"}) {
    SCOPED_TRACE(input);
    expectFailure(timezoneExecute(input, env_), kTimezoneHint);
  }
}

TEST_F(TimeToolsTest, CronExplainsEachField) {
  struct Case {
    std::string input;
    std::string output;
    std::string explanation;
  };
  const Case kCases[] = {
      {"*/5 * * * *",
       "Schedule: */5 * * * *\n\n"
       "minute  : */5    → every 5 minutes\n"
       "hour    : *      → every hour\n"
       "day     : *      → every day\n"
       "month   : *      → every month\n"
       "weekday : *      → every weekday",
       "Runs: every 5 minutes, every hour, every day, every month, every weekday"},
      {"0 9 * * 1-5",
       "Schedule: 0 9 * * 1-5\n\n"
       "minute  : 0      → minute 0\n"
       "hour    : 9      → hour 9\n"
       "day     : *      → every day\n"
       "month   : *      → every month\n"
       "weekday : 1-5    → weekday 1 through 5",
       "Runs: minute 0, hour 9, every day, every month, weekday 1 through 5"},
      {"0 0 1 1 0",
       "Schedule: 0 0 1 1 0\n\n"
       "minute  : 0      → minute 0\n"
       "hour    : 0      → hour 0\n"
       "day     : 1      → day 1\n"
       "month   : 1      → January\n"
       "weekday : 0      → Sunday",
       "Runs: minute 0, hour 0, day 1, January, Sunday"},
      // Six fields: the sixth shows on the Schedule line only; spacing kept.
      {"  0,15,30,45  9-17/2 1-10/3 0 MON 2024 \n",
       "Schedule: 0,15,30,45  9-17/2 1-10/3 0 MON 2024\n\n"
       "minute  : 0,15,30,45 → minute 0,15,30,45\n"
       "hour    : 9-17/2 → every 2 hours\n"
       "day     : 1-10/3 → every 3 days\n"
       "month   : 0      → 0\n"
       "weekday : MON    → MON",
       "Runs: minute 0,15,30,45, every 2 hours, every 3 days, 0, MON"},
      // Numbers as ECMAScript reads them; names only for whole numbers in range.
      {"1-2-3 */4/5 0x1F 12 7",
       "Schedule: 1-2-3 */4/5 0x1F 12 7\n\n"
       "minute  : 1-2-3  → minute 1 through 2\n"
       "hour    : */4/5  → every 4 hours\n"
       "day     : 0x1F   → day 0x1F\n"
       "month   : 12     → December\n"
       "weekday : 7      → 7",
       "Runs: minute 1 through 2, every 4 hours, day 0x1F, December, 7"},
      {"* * * 1.0 6.5",
       "Schedule: * * * 1.0 6.5\n\n"
       "minute  : *      → every minute\n"
       "hour    : *      → every hour\n"
       "day     : *      → every day\n"
       "month   : 1.0    → January\n"
       "weekday : 6.5    → 6.5",
       "Runs: every minute, every hour, every day, January, 6.5"},
      // Fields are split at any white space, the no-break space included.
      {"0\t0\xC2\xA0*\n* 0x3",
       "Schedule: 0\t0\xC2\xA0*\n* 0x3\n\n"
       "minute  : 0      → minute 0\n"
       "hour    : 0      → hour 0\n"
       "day     : *      → every day\n"
       "month   : *      → every month\n"
       "weekday : 0x3    → Wednesday",
       "Runs: minute 0, hour 0, every day, every month, Wednesday"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.input);
    const ToolResult result = cronExecute(c.input, env_);
    ASSERT_TRUE(result.success) << result.error;
    EXPECT_EQ(result.output.view(), c.output);
    // The copy is the whole report, not the one-line explanation.
    EXPECT_EQ(result.copyText(), c.output);
    EXPECT_TRUE(result.meta.empty());
    EXPECT_EQ(cronExplain(c.input), c.explanation);
  }
}

TEST_F(TimeToolsTest, CronNeedsFiveFields) {
  // Splitting at white space drops empty fields, so blanks alone count as none. Execution reports
  // an error here, while the explanation has no error state and answers with a sentence.
  for (const std::string input : {"", "   ", "* * * *", "0 9 * MON"}) {
    SCOPED_TRACE(input);
    expectFailure(cronExecute(input, env_), "Expected 5 fields: min hour day month weekday");
    EXPECT_EQ(cronExplain(input), "Not a valid cron expression");
  }
}

TEST_F(TimeToolsTest, CronDetectsFiveNumericFields) {
  struct Case {
    std::string text;
    bool detected;
  };
  // Detection wants exactly five fields without names, while execution accepts "MON" and ignores a
  // sixth field. White space around the text does not count, and the no-break space separates
  // fields here as well.
  const Case kCases[] = {
      {"*/5 * * * *", true},  {" 0 9 * * 1-5\n", true},    {"0,30 9-17 1/2 * *", true},
      {"0 0 * * MON", false}, {"* * * *", false},          {"* * * * * *", false},
      {"0 0 * * 1 ", true},   {"0\t0\xC2\xA0* * *", true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(cronDetect(c.text), c.detected);
  }
}

TEST_F(TimeToolsTest, FinishOnHugeInputs) {
  // As a number this is too large for a double, so the epoch tool calls it an invalid timestamp.
  // The time zone tool takes no bare numbers and gives its hint.
  const std::string kHuge(100 * 1000 * 1000, '7');
  // Starts like a real date, so that a date reader cannot turn it down at the first character.
  const std::string kHugeText = "Nov 14 2023 " + std::string(100 * 1000 * 1000, 'x');
  const auto start = std::chrono::steady_clock::now();
  expectFailure(epochExecute(kHuge, env_), "Invalid timestamp");
  expectFailure(epochExecute(kHugeText, env_), kEpochHint);
  expectFailure(timezoneExecute(kHuge, env_), kTimezoneHint);
  // The text splits into eight fields, of which the fourth is the huge one. It falls among the
  // first five, so it has to pass through the explanation of a field.
  EXPECT_TRUE(cronExecute(kHugeText + " 1 2 3 4", env_).success);
  // The limit covers the four calls together. It is wide enough for slow machines, yet work that
  // grows with the square of the length would far exceed it.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
}

}  // namespace
}  // namespace quorvix::tools
