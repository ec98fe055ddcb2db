/*
 * Checks the date formatters in two ways: against fixed strings, and against what node prints for
 * the same instants. The node tests share one list of sample instants; the two that depend on a
 * zone run it through every zone of the table, sending node all inputs in one batch and then
 * comparing the answers by position. The long form takes its zone from the local zone, which a
 * guard sets for a scope, while the short form is given the zone as an argument.
 */
#include "tools/date_format.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "local_zone_guard.h"
#include "support/node_oracle.h"

namespace quorvix::tools {
namespace {

using testing::LocalZoneGuard;
using testing::runNodeOnStrings;

// The last valid instant: 100'000'000 days of 86'400'000 ms after 1970. The range is the same
// length on the other side.
constexpr std::int64_t kMax = 8'640'000'000'000'000;

// The zones of the timezone tool.
const std::vector<std::string> kZones = {"UTC",
                                         "America/New_York",
                                         "America/Chicago",
                                         "America/Denver",
                                         "America/Los_Angeles",
                                         "Europe/London",
                                         "Europe/Paris",
                                         "Asia/Kolkata",
                                         "Asia/Tokyo",
                                         "Australia/Sydney",
                                         "Asia/Singapore",
                                         "Asia/Hong_Kong",
                                         "Asia/Seoul",
                                         "America/Sao_Paulo",
                                         "Africa/Lagos"};

// Edges of the calendar and of the valid range, daylight-saving changes in
// both hemispheres, hours around noon and midnight, and spread-out instants.
std::vector<std::int64_t> sampleInstants() {
  std::vector<std::int64_t> instants = {
      0,
      -1,
      1'700'000'000'000,
      1'000'000'000'000'000,  // year 33658
      253'402'300'799'999,    // the last millisecond of 9999
      253'402'300'800'000,    // 10000
      -62'167'219'200'000,    // 0000-01-01
      -62'167'219'200'001,    // the last millisecond of year -1
      -12'219'292'800'000,    // 1582-10-15, where ICU's calendar would turn Julian
      -12'219'292'800'001,
      -2'208'988'800'000,  // 1900
      kMax,
      -kMax,
      kMax - 1,
      -kMax + 1,
      1'710'054'000'000,  // 2024-03-10T07:00Z, New York springs forward
      1'710'053'999'999,
      1'730'613'600'000,  // 2024-11-03T06:00Z, New York falls back
      1'711'846'800'000,  // 2024-03-31T01:00Z, Europe springs forward
      1'729'990'800'000,  // 2024-10-27T01:00Z, Europe falls back
      1'712'419'200'000,  // 2024-04-06T16:00Z, Sydney falls back
      1'728'144'000'000,  // 2024-10-05T16:00Z, Sydney springs forward
      1'719'835'200'000,  // 2024-07-01T12:00Z
      1'704'067'200'000,  // 2024-01-01T00:00Z
      1'704'110'400'000,  // 2024-01-01T12:00Z
      1'704'067'140'000,  // 2023-12-31T23:59Z
  };
  // The fixed seed yields the same instants on every run, so a failure can be repeated. Unsigned
  // overflow in the step below wraps by definition.
  std::uint64_t state = 7;
  for (int i = 0; i < 40; ++i) {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    // Dropping 11 bits leaves 53, so the value is never negative as a signed number.
    const auto r = static_cast<std::int64_t>(state >> 11);
    // Ten of the forty are shifted down by kMax and can fall far before 1970 without leaving the
    // valid range. The other thirty lie between 1970 and the end of 2099, where daylight-saving
    // rules matter.
    instants.push_back(i % 4 == 0 ? r % (2 * kMax) - kMax : r % 4'102'444'800'000);
  }
  return instants;
}

// Node turns these decimal texts back with Number(). That is exact, since no instant exceeds
// 8.64e15 in size and a double holds whole numbers up to 2^53, about 9.007e15.
std::vector<std::string> asTexts(const std::vector<std::int64_t>& instants) {
  std::vector<std::string> texts;
  for (const std::int64_t ms : instants) texts.push_back(std::to_string(ms));
  return texts;
}

TEST(DateFormatTest, WritesIsoAndImfForms) {
  struct Case {
    std::int64_t ms;
    std::string iso;
    std::string imf;
  };
  // The two forms differ in how they write years. ISO uses four digits for 0 to 9999 and a sign
  // with six digits outside that, so 10000 becomes +010000. The other form pads to at least four
  // digits and signs only negative years, so year -1 becomes -0001.
  const Case kCases[] = {
      {0, "1970-01-01T00:00:00.000Z", "Thu, 01 Jan 1970 00:00:00 GMT"},
      {1'700'000'000'000, "2023-11-14T22:13:20.000Z", "Tue, 14 Nov 2023 22:13:20 GMT"},
      {-1, "1969-12-31T23:59:59.999Z", "Wed, 31 Dec 1969 23:59:59 GMT"},
      {253'402'300'799'999, "9999-12-31T23:59:59.999Z", "Fri, 31 Dec 9999 23:59:59 GMT"},
      {253'402'300'800'000, "+010000-01-01T00:00:00.000Z", "Sat, 01 Jan 10000 00:00:00 GMT"},
      {-62'167'219'200'000, "0000-01-01T00:00:00.000Z", "Sat, 01 Jan 0000 00:00:00 GMT"},
      {-62'167'219'200'001, "-000001-12-31T23:59:59.999Z", "Fri, 31 Dec -0001 23:59:59 GMT"},
      {1'000'000'000'000'000, "+033658-09-27T01:46:40.000Z", "Fri, 27 Sep 33658 01:46:40 GMT"},
      {kMax, "+275760-09-13T00:00:00.000Z", "Sat, 13 Sep 275760 00:00:00 GMT"},
      {-kMax, "-271821-04-20T00:00:00.000Z", "Tue, 20 Apr -271821 00:00:00 GMT"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.ms);
    EXPECT_EQ(formatIsoInstant(c.ms), c.iso);
    EXPECT_EQ(formatImfFixdate(c.ms), c.imf);
  }
}

TEST(DateFormatTest, WritesTheLocalLongForm) {
  struct Case {
    std::string zone;
    std::int64_t ms;
    std::string text;
  };
  // The last row prints 271822 for year -271821: the text counts years before the common era
  // without naming it, and year 0 is 1 BC, which moves the number by one.
  const Case kCases[] = {
      {"Europe/Paris", 1'700'000'000'000, "Tuesday, November 14, 2023 at 11:13:20 PM GMT+1"},
      {"America/New_York", 1'719'835'200'000, "Monday, July 1, 2024 at 8:00:00 AM EDT"},
      {"UTC", 0, "Thursday, January 1, 1970 at 12:00:00 AM UTC"},
      // Proleptic Gregorian far back: no switch to the Julian calendar.
      {"UTC", -kMax, "Tuesday, April 20, 271822 at 12:00:00 AM UTC"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.zone);
    // The guard must be alive while the formatter runs, as the zone is not among its arguments.
    const LocalZoneGuard guard(c.zone);
    EXPECT_EQ(formatLocalLong(c.ms), c.text);
  }
}

TEST(DateFormatTest, WritesTheZoneShortForm) {
  // One formatter is used for all the calls, and returns to New York after Kolkata, so nothing
  // kept from an earlier zone may leak into a later result.
  ZoneShortFormatter formatter;
  // The hour is padded to two digits but the day is not. The instant is 22:13 UTC, which in
  // Kolkata, five and a half hours ahead, is already the next day.
  EXPECT_EQ(formatter.format(1'700'000'000'000, "UTC"), "Tue, Nov 14, 10:13 PM");
  EXPECT_EQ(formatter.format(1'700'000'000'000, "America/New_York"), "Tue, Nov 14, 05:13 PM");
  EXPECT_EQ(formatter.format(1'700'000'000'000, "Asia/Kolkata"), "Wed, Nov 15, 03:43 AM");
  // The same formatter serves zone after zone.
  EXPECT_EQ(formatter.format(1'719'835'200'000, "America/New_York"), "Mon, Jul 1, 08:00 AM");
}

TEST(DateFormatNodeTest, IsoAndImfFormsAgreeWithNode) {
  const auto instants = sampleInstants();
  const auto texts = asTexts(instants);
  // The expression is evaluated with s bound to each text in turn, and the answers are read back
  // by the same index as the instants.
  const auto iso = runNodeOnStrings("new Date(Number(s)).toISOString()", texts);
  const auto imf = runNodeOnStrings("new Date(Number(s)).toUTCString()", texts);
  for (std::size_t i = 0; i < instants.size(); ++i) {
    SCOPED_TRACE(instants[i]);
    EXPECT_EQ(formatIsoInstant(instants[i]), iso[i]);
    EXPECT_EQ(formatImfFixdate(instants[i]), imf[i]);
  }
}

// ICU 72 and node's newer CLDR data name London's winter time differently
// before 1971 and after 9999: "GMT" here, "GMT+0" there. Both are right; the
// words come from the data, not from this code.
bool isKnownWordingDifference(const std::string& zone, const std::string& ours,
                              const std::string& node) {
  // Kept narrow on purpose: only London, only a text ending in " GMT", and only when node's text
  // is exactly ours with "+0" added. A wrong hour or date in the same text is still reported.
  return zone == "Europe/London" && ours.ends_with(" GMT") && node == ours + "+0";
}

// Every zone of the timezone tool as the local zone, each instant; node is
// given the zone as its option, and once more through TZ below.
TEST(DateFormatNodeTest, LocalLongFormAgreesWithNode) {
  const auto instants = sampleInstants();
  std::vector<std::string> inputs;
  for (const auto& zone : kZones) {
    // Zone and instant travel as one string and are split again at the bar, a character that no
    // zone name contains.
    for (const std::int64_t ms : instants) inputs.push_back(zone + "|" + std::to_string(ms));
  }
  const auto node = runNodeOnStrings(
      "(() => { const [z, m] = s.split('|'); return new Date(Number(m)).toLocaleString('en-US', "
      "{dateStyle: 'full', timeStyle: 'long', timeZone: z}); })()",
      inputs);
  // Runs through node's answers, so the loops below must nest exactly as the ones that built the
  // inputs.
  std::size_t i = 0;
  for (const auto& zone : kZones) {
    const LocalZoneGuard guard(zone);
    for (const std::int64_t ms : instants) {
      const std::string ours = formatLocalLong(ms);
      if (!isKnownWordingDifference(zone, ours, node[i])) {
        EXPECT_EQ(ours, node[i]) << zone << " " << ms;
      }
      // Counts skipped wording differences too; inside the condition above, it would shift every
      // later comparison by one.
      ++i;
    }
  }
}

TEST(DateFormatNodeTest, LocalLongFormFollowsTz) {
  // Must come before node is started: the expression names no zone, so node falls back on the one
  // set here. The two instants are in winter and summer, giving both of Paris's offsets.
  const LocalZoneGuard guard("Europe/Paris");
  const std::vector<std::string> inputs = {"1700000000000", "1719835200000"};
  const auto node = runNodeOnStrings(
      "new Date(Number(s)).toLocaleString('en-US', {dateStyle: 'full', timeStyle: 'long'})",
      inputs);
  EXPECT_EQ(formatLocalLong(1'700'000'000'000), node[0]);
  EXPECT_EQ(formatLocalLong(1'719'835'200'000), node[1]);
}

TEST(DateFormatNodeTest, ZoneShortFormAgreesWithNode) {
  const auto instants = sampleInstants();
  std::vector<std::string> inputs;
  for (const auto& zone : kZones) {
    for (const std::int64_t ms : instants) inputs.push_back(zone + "|" + std::to_string(ms));
  }
  const auto node = runNodeOnStrings(
      "(() => { const [z, m] = s.split('|'); return new Date(Number(m)).toLocaleString('en-US', "
      "{weekday: 'short', month: 'short', day: 'numeric', hour: '2-digit', minute: '2-digit', "
      "timeZone: z}); })()",
      inputs);
  // A single formatter goes through all fifteen zones, 66 instants each. No local zone is set,
  // because this form gets the zone with each call.
  ZoneShortFormatter formatter;
  std::size_t i = 0;
  for (const auto& zone : kZones) {
    for (const std::int64_t ms : instants) {
      // No exception for London is needed, as the short form does not print a zone name.
      EXPECT_EQ(formatter.format(ms, zone), node[i]) << zone << " " << ms;
      ++i;
    }
  }
}

}  // namespace
}  // namespace quorvix::tools
