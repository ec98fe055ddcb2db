/*
 * Checks readDateText, which turns a pasted text into epoch milliseconds or no value, against
 * fixed answers and against node's Date.parse. The fixed tables run in Europe/Paris with the
 * current instant passed in, so a text without an offset or a year has one known answer. The node
 * tests put the same texts through both readers under one local zone at a time and compare the
 * answers as strings, index by index. Texts where the two are meant to differ live in a table of
 * their own and have to stay out of the shared corpus. The last test bounds the time spent on very
 * large texts.
 */
#include "tools/date_reader.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "local_zone_guard.h"
#include "support/node_oracle.h"
#include "tools/date_format.h"

namespace quorvix::tools {
namespace {

using testing::LocalZoneGuard;
using testing::runNodeOnStrings;

// 2023-11-14T22:13:20Z, a Tuesday; 23:13:20 in Paris.
constexpr std::int64_t kNow = 1'700'000'000'000;

// Folds "no value" into a word that no ISO instant can equal, so a table needs one expected string
// per row and a failure prints a readable date instead of a count of milliseconds.
std::string show(const std::optional<std::int64_t>& ms) {
  return ms ? formatIsoInstant(*ms) : "invalid";
}

// Date.parse's answer written the way node's String() writes it.
std::string asNodeNumber(const std::optional<std::int64_t>& ms) {
  // Plain decimal digits match JavaScript here because String() changes to exponent notation only
  // from 1e21, while a Date's time value stays within 8.64e15 on either side of zero.
  return ms ? std::to_string(*ms) : "NaN";
}

// GoogleTest builds a new fixture object for each test, so the zone is set before the test body
// runs. Expected values in the TEST_F tables depend on it: Paris is UTC+1 in winter and UTC+2 in
// summer, so 2023-07-14T12:00 is 10:00Z but 2023-11-14T23:13 is 22:13Z.
class DateReaderTest : public ::testing::Test {
 protected:
  LocalZoneGuard zone_{"Europe/Paris"};
};

struct Case {
  std::string text;
  std::string expected;  // ISO 8601 form, or "invalid"
};

// Uses EXPECT, not ASSERT, so one wrong reading does not hide the rows after it; the trace names
// the text that failed. The parameter now matters just for texts that lack a year or a day, which
// the reader completes from it.
void expectReadings(const std::vector<Case>& cases, std::int64_t now = kNow) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(show(readDateText(c.text, now)), c.expected);
  }
}

// Offsets are subtracted to reach UTC: 16:43:20-0530 is 16:43:20 plus 5:30, or 22:13:20Z. Fraction
// digits past the third are cut, not rounded. Hour 24 is accepted only as 24:00, meaning midnight
// of the next day, so 24:01 is invalid. A day too large for its month rolls over, but month 13
// does not.
TEST_F(DateReaderTest, ReadsTheEcmaScriptFormat) {
  expectReadings({
      // Date-only forms are UTC midnight.
      {"2024-01-01", "2024-01-01T00:00:00.000Z"},
      {"2024-01", "2024-01-01T00:00:00.000Z"},
      {"2024", "2024-01-01T00:00:00.000Z"},
      {"+002024-02-29", "2024-02-29T00:00:00.000Z"},
      {"-000001-12-31", "-000001-12-31T00:00:00.000Z"},
      // Date-time forms without an offset are local time (Paris, UTC+1).
      {"2023-11-14T23:13", "2023-11-14T22:13:00.000Z"},
      {"2023-11-14T23:13:20", "2023-11-14T22:13:20.000Z"},
      {"2023-11-14T23:13:20.5", "2023-11-14T22:13:20.500Z"},
      {"2023-11-14T23:13:20.123456", "2023-11-14T22:13:20.123Z"},
      {"2023-07-14T12:00", "2023-07-14T10:00:00.000Z"},
      {"2023-11-14T22:13:20Z", "2023-11-14T22:13:20.000Z"},
      {"2023-11-14t22:13:20z", "2023-11-14T22:13:20.000Z"},
      {"2023-11-14T22:13:20.000Z", "2023-11-14T22:13:20.000Z"},
      {"2023-11-14T23:13:20+01:00", "2023-11-14T22:13:20.000Z"},
      {"2023-11-14T16:43:20-0530", "2023-11-14T22:13:20.000Z"},
      {"2023-11-14T24:00Z", "2023-11-15T00:00:00.000Z"},
      // February 30 runs on into March, as MakeDay does.
      {"2023-02-30", "2023-03-02T00:00:00.000Z"},
      // The edges of the valid range.
      {"+275760-09-13T00:00:00.000Z", "+275760-09-13T00:00:00.000Z"},
      {"+275760-09-13T00:00:00.001Z", "invalid"},
      {"-271821-04-20T00:00:00.000Z", "-271821-04-20T00:00:00.000Z"},
      {"-271821-04-19T23:59:59.999Z", "invalid"},
      // Broken after the T: nothing else may read it.
      {"2023-11-14T24:01", "invalid"},
      {"2023-11-14T25:00", "invalid"},
      {"2023-11-14T10", "invalid"},
      {"2023-11-14T10:00:", "invalid"},
      {"2023-11-14T10:00+25:00", "invalid"},
      {"2023-11-14T10:00Zjunk", "invalid"},
      {"2023-13-01", "invalid"},
  });
}

// Without a zone these forms are local time, even when they hold only a date: "Nov 14 2023" is
// midnight in Paris, 23:00Z the day before, whereas the ISO form 2023-11-14 is midnight UTC.
// Slashed dates that begin with a small number put the month first, which is why 14/11/2023 is
// invalid. 12:00 AM is hour 0, and an hour of 13 with PM is refused.
TEST_F(DateReaderTest, ReadsPastedForms) {
  expectReadings({
      // RFC 2822 and the HTTP date forms.
      {"Tue, 14 Nov 2023 22:13:20 GMT", "2023-11-14T22:13:20.000Z"},
      {"Tue, 14 Nov 2023 22:13:20 +0000", "2023-11-14T22:13:20.000Z"},
      {"Tue, 14 Nov 2023 14:13:20 -0800", "2023-11-14T22:13:20.000Z"},
      {"Tue, 14 Nov 2023 17:13:20 EST", "2023-11-14T22:13:20.000Z"},
      {"Tuesday, 14-Nov-23 22:13:20 GMT", "2023-11-14T22:13:20.000Z"},
      {"Tue Nov 14 22:13:20 2023", "2023-11-14T21:13:20.000Z"},
      // Date.prototype.toString's form.
      {"Tue Nov 14 2023 23:13:20 GMT+0100 (Central European Standard Time)",
       "2023-11-14T22:13:20.000Z"},
      // Month names, numeric dates and local times.
      {"Nov 14 2023", "2023-11-13T23:00:00.000Z"},
      {"November 14, 2023 10:00 PM", "2023-11-14T21:00:00.000Z"},
      {"14 November 2023 22:13", "2023-11-14T21:13:00.000Z"},
      {"2023/11/14 22:13", "2023-11-14T21:13:00.000Z"},
      {"11/14/2023, 11:13:20 PM", "2023-11-14T22:13:20.000Z"},
      {"2023-11-14 22:13:20", "2023-11-14T21:13:20.000Z"},
      {"2023-11-14 22:13:20Z", "2023-11-14T22:13:20.000Z"},
      {"Nov 14 2023 10:00 GMT+05:30", "2023-11-14T04:30:00.000Z"},
      {"Nov 14 2023 12:00 AM", "2023-11-13T23:00:00.000Z"},
      // Two-digit years: 0 to 49 are 20xx, 50 to 99 are 19xx.
      {"1 Jan 49", "2048-12-31T23:00:00.000Z"},
      {"1 Jan 50", "1949-12-31T23:00:00.000Z"},
      // Not dates.
      {"", "invalid"},
      {"hello", "invalid"},
      {"now", "invalid"},
      {"Nov", "invalid"},
      {"Nov 14 2023 13:00 PM", "invalid"},
      {"Nov 14 2023 10:00 xyz", "invalid"},
      {"Nov 14 2023 10:00 +12345", "invalid"},
      {"14/11/2023", "invalid"},
  });
}

TEST_F(DateReaderTest, ReadsBackWhatEpochPrints) {
  // Picked for the places where printing or reading changes form: both sides of 1970, a stray
  // millisecond, years that need a sign and six digits, years below 100 that must not be taken for
  // two-digit ones, and the two ends of the range a Date can hold.
  const std::int64_t kInstants[] = {0,
                                    kNow,
                                    -1,
                                    1'000'000'000'001,
                                    -62'198'755'200'000,  // year -1
                                    -61'000'000'000'000,  // year 36
                                    -59'000'000'000'000,  // year 100
                                    253'402'300'800'000,  // year 10000
                                    8'640'000'000'000'000,
                                    -8'640'000'000'000'000};
  for (const std::int64_t ms : kInstants) {
    SCOPED_TRACE(ms);
    // The ISO form keeps milliseconds, so the instant must come back exactly. An empty optional
    // never equals a number, so a text that cannot be read fails here too.
    EXPECT_EQ(readDateText(formatIsoInstant(ms), kNow), ms);
    // Rounds down to the second, since IMF-fixdate has no fraction. C++'s % takes the sign of the
    // dividend, hence the second step: for -1 the remainder is -1, then 999 after adding 1000, and
    // -1 - 999 gives -1000, which is 23:59:59 on the last day of 1969. A plain ms - ms % 1000
    // would give 0.
    const std::int64_t wholeSecond = ms - ((ms % 1000) + 1000) % 1000;
    EXPECT_EQ(readDateText(formatImfFixdate(ms), kNow), wholeSecond);
  }
}

// The Local line too, in zones named by abbreviation (EST), by GMT offset
// (GMT+5:30) and by UTC. Not before standard time, whose local mean time
// offsets have seconds (GMT+0:09:21), nor before year 100 (the form has no
// era).
TEST(DateReaderZonesTest, ReadsBackTheLocalLongForm) {
  // A northern winter and a northern summer instant make the zones with daylight saving print both
  // of their offsets. The other two lie in 1950 and in the 99th century, the latter still a
  // four-digit year.
  const std::int64_t kInstants[] = {kNow, 1'719'835'200'000, -600'000'000'000, 250'000'000'000'000};
  for (const std::string zone : {"Europe/Paris", "America/New_York", "Asia/Kolkata",
                                 "Australia/Sydney", "America/Sao_Paulo", "UTC"}) {
    // Has to be in place before formatLocalLong runs, because the text is written in the local
    // zone, and it must last until the text has been read back.
    const LocalZoneGuard guard(zone);
    for (const std::int64_t ms : kInstants) {
      const std::string text = formatLocalLong(ms);
      SCOPED_TRACE(text);
      // These instants are whole seconds, so the subtraction takes nothing away. With a negative
      // instant that has a fraction, % would round towards zero, and the rounding down used for
      // IMF-fixdate above would be needed instead.
      EXPECT_EQ(readDateText(text, kNow), ms - ms % 1000);
    }
  }
}

// Where the reader answers differently from Date.parse on purpose, with
// node's answer, so that the list stays true.
TEST_F(DateReaderTest, ChoosesBetterThanDateParse) {
  // Holds both answers for one text: ours as an ISO instant or "invalid", node's as the number or
  // NaN that Date.parse gives. Both columns assume Paris; for example, 946681200000 for "0" is the
  // start of 2000 in Paris, 23:00Z on the last day of 1999.
  struct Choice {
    std::string text;
    std::string ours;
    std::string node;  // String(Date.parse(text)) with TZ=Europe/Paris
  };
  // A row belongs here only while the two answers differ. For "Fri, 01 Jan 0049" node takes the
  // year as a two-digit one and answers 2493072000000, the start of 2049, while the reader keeps
  // year 49. Texts of these kinds must not be added to the corpus below, where any difference is a
  // failure.
  const Choice kChoices[] = {
      // A bare number is a timestamp someone pasted, not a month or a year.
      {"0", "invalid", "946681200000"},
      {"-5", "invalid", "988668000000"},
      {"12", "invalid", "1007161200000"},
      {"1.5", "invalid", "978649200000"},
      // A time of day alone is read on the current day in its zone.
      {"3pm PST", "2023-11-14T23:00:00.000Z", "NaN"},
      {"3 pm", "2023-11-14T14:00:00.000Z", "NaN"},
      {"22:13", "2023-11-14T21:13:00.000Z", "NaN"},
      {"10:00 PM UTC", "2023-11-14T22:00:00.000Z", "NaN"},
      // A day and month without a year are in the current year, not 2001.
      {"Nov 14", "2023-11-13T23:00:00.000Z", "1005692400000"},
      {"14 Nov", "2023-11-13T23:00:00.000Z", "1005692400000"},
      {"11/14 10:00", "2023-11-14T09:00:00.000Z", "1005728400000"},
      {"Tue, Nov 14, 10:13 PM", "2023-11-14T21:13:00.000Z", "1005772380000"},
      // The local long form reads back.
      {"Tuesday, November 14, 2023 at 11:13:20 PM GMT+1", "2023-11-14T22:13:20.000Z", "NaN"},
      // AM or PM directly after the time.
      {"Nov 14 2023 10:00PM", "2023-11-14T21:00:00.000Z", "NaN"},
      {"Nov 14 2023 3pm", "2023-11-14T14:00:00.000Z", "NaN"},
      {"Nov 14 2023 10 am", "2023-11-14T09:00:00.000Z", "NaN"},
      // The zones of the timezone tool.
      {"Nov 14 2023 10:00 IST", "2023-11-14T04:30:00.000Z", "NaN"},
      {"Nov 14 2023 10:00 AEST", "2023-11-14T00:00:00.000Z", "NaN"},
      {"Nov 14 2023 10:00 cet", "2023-11-14T09:00:00.000Z", "NaN"},
      {"Nov 14 2023 10:00 BRT", "2023-11-14T13:00:00.000Z", "NaN"},
      // IMF-fixdate with a year before 100 or before 0.
      {"Fri, 01 Jan 0049 00:00:00 GMT", "0049-01-01T00:00:00.000Z", "2493072000000"},
      {"Fri, 01 Jan -0001 00:00:00 GMT", "-000001-01-01T00:00:00.000Z", "NaN"},
  };
  std::vector<std::string> texts;
  for (const Choice& c : kChoices) texts.push_back(c.text);
  // Node gets the whole list in one call, and its answers are matched to the table by index, so
  // texts has to keep the order of kChoices.
  const auto node = runNodeOnStrings("String(Date.parse(s))", texts);
  for (std::size_t i = 0; i < texts.size(); ++i) {
    SCOPED_TRACE(texts[i]);
    EXPECT_EQ(show(readDateText(texts[i], kNow)), kChoices[i].ours);
    // Checks node as well as the reader: if a node release changes its answer, the row fails and
    // the choice can be looked at again.
    EXPECT_EQ(node[i], kChoices[i].node);
  }
}

TEST_F(DateReaderTest, ATimeAloneTakesTheDayOfItsZone) {
  // 2023-11-15T02:00Z: already Wednesday in Paris, still Tuesday in
  // California.
  const std::int64_t lateNight = 1'700'013'600'000;
  // At kNow Paris and California share the same Tuesday, so the default instant could not show
  // whose day is used. At lateNight it is 18:00 on the 14th in California and 03:00 on the 15th in
  // Paris, so 3pm PST falls on the 14th (23:00Z) while a bare 3pm falls on the 15th (14:00Z).
  expectReadings(
      {
          {"3pm PST", "2023-11-14T23:00:00.000Z"},
          {"3pm", "2023-11-15T14:00:00.000Z"},
          {"9:30 JST", "2023-11-15T00:30:00.000Z"},
      },
      lateNight);
}

// A corpus of texts people paste, read here and by node's Date.parse in
// several zones; none of them touches a choice listed above.
const std::vector<std::string>& pastedCorpus() {
  // Built on the first call and kept until the program ends, so callers may hold the returned
  // reference. Texts that are not dates count as much as dates do: both readers must then answer
  // NaN. "2023" fits here because it is a valid ISO year, whereas a bare "12" is one of the
  // choices above.
  static const std::vector<std::string> kCorpus = {
      "2023-11-14",
      "2023-11",
      "2023",
      "+002023-11-14",
      "-002023-11-14",
      "+02023-11-14",
      "-000001-01-01T00:00:00Z",
      "+275760-09-13T00:00:00.000Z",
      "+275760-09-13T00:00:00.001Z",
      "-271821-04-20T00:00:00.000Z",
      "-271821-04-19T23:59:59.999Z",
      "2023-11-14T22:13",
      "2023-11-14T22:13:20",
      "2023-11-14T22:13:20.5",
      "2023-11-14T22:13:20.123456",
      "2023-11-14T22:13:20.1234567891234",
      "2023-11-14T22:13:20Z",
      "2023-11-14T22:13:20.000Z",
      "2023-11-14T22:13:20+01:00",
      "2023-11-14T22:13:20-0530",
      "2023-11-14T24:00",
      "2023-11-14T24:00:00.000Z",
      "2023-11-14T24:00:01",
      "2023-11-14T25:00",
      "2023-02-29",
      "2024-02-30",
      "2023-13-01",
      "2023-00-10",
      "2023-11-00",
      "2023-11-14t22:13z",
      "2023-11-14T22:13:20+25:00",
      "2023-11-14T2:13",
      "2023-11-14T22:13:20 Z",
      "2023-11-14T",
      "2023-11-14T10",
      "2023-11-14T10:00:",
      "2023-11-14T10:00:00.",
      "2023-11-14T10:00:00.Z",
      "2023-11-14 22:13:20",
      "2023-11-14 22:13",
      "2023-11-14 10:00 PM",
      "2023-11-14 22:13:20Z",
      "2023-11-14 22:13:20 +0100",
      "2023-11-14 22:13:20 GMT+0100",
      "2023-11-14T22:13:20 (CET)",
      "0050-01-01 10:00",
      "9999-12-31T23:59:59.999Z",
      "10000-01-01",
      "+010000-01-01T00:00:00Z",
      // Daylight-saving changes: gaps and repeated hours in the zones below.
      "2024-03-10T02:30",
      "2024-11-03T01:30",
      "2024-03-31T02:30",
      "2024-10-27T02:30",
      "2024-04-07T02:30",
      "2024-10-06T02:30",
      "2024-03-10 02:30",
      "Oct 27 2024 02:30",
      "1900-01-01T00:00",
      "1800-06-01T12:00",
      "1582-10-10T00:00",
      "0001-01-01T00:00",
      "-001000-01-01T00:00",
      "+200000-01-01T00:00",
      "-271821-04-20T00:00",
      "-271821-04-19T12:00",
      "+275760-09-13T00:00",
      "+275760-09-12T20:00",
      // Names, numbers and punctuation.
      "Nov 14 2023",
      "November 14, 2023",
      "November 14, 2023 10:00 PM",
      "Nov 14, 2023, 10:00:00 PM",
      "14 Nov 2023",
      "14 November 2023 22:13",
      "2023/11/14",
      "2023/11/14 22:13",
      "11/14/2023",
      "11/14/2023 10:13 PM",
      "11/14/23",
      "14/11/2023",
      "Tue, 14 Nov 2023 22:13:20 GMT",
      "Tue, 14 Nov 2023 22:13:20 +0000",
      "Tue, 14 Nov 2023 22:13:20 -0800",
      "Tue, 14 Nov 2023 22:13:20 EST",
      "Tue, 14 Nov 2023 22:13:20 PDT",
      "Tue, 14 Nov 2023 22:13:20 CDT",
      "Tue, 14 Nov 2023 22:13:20 MST",
      "Tuesday, 14-Nov-23 22:13:20 GMT",
      "Tue Nov 14 22:13:20 2023",
      "Tue Nov 14 2023 23:13:20 GMT+0100 (Central European Standard Time)",
      "Tue Nov 14 2023 17:13:20 GMT-0500 (Eastern Standard Time)",
      "Tue Nov 14 2023",
      "Nov 14 2023 10:00 UTC",
      "Nov 14 2023 10:00 UTC+5",
      "Nov 14 2023 10:00 UT",
      "Nov 14 2023 10:00 GMT+05:30",
      "Nov 14 2023 10:00 Z",
      "Nov 14 2023 10:00 z",
      "Thu, 01 Jan 1970 00:00:00 GMT",
      "Sat, 01 Jan 2000 00:00:00 GMT",
      "Sun, 09 Sep 2001 01:46:40 GMT",
      "Sat, 13 Sep 275760 00:00:00 GMT",
      "Tue, 20 Apr 271821 00:00:00 GMT",
      "Jan 1 10000",
      "Dec 31 1969 23:59:59.999 GMT",
      "Feb 29 2023",
      "Feb 30 2024",
      "1 Jan 50",
      "1 Jan 49",
      "1 Jan 99",
      "1 Jan 100",
      "Nov 14 2023 12:00 AM",
      "Nov 14 2023 12:00 PM",
      "Nov 14 2023 0:00 PM",
      "Nov 14 2023 13:00 PM",
      "Nov 14 2023 24:00",
      "Nov 14 2023 24:01",
      "Nov 14 2023 10:00:00.5",
      "Nov 14 2023 10:00:00.123456",
      "Nov 14 2023 10.30",
      "Nov 14 2023 10::",
      "Nov 14 2023 10:00:00:00",
      "Nov 14 2023 10:00:00.",
      "Nov 14 2023 10:60",
      "hello",
      "",
      "now",
      "Nov",
      "2023 Nov 14",
      "14 2023 Nov",
      "2023-Nov-14",
      "14-Nov-2023",
      "Nov-14-2023",
      "Mon Nov 14 2023",
      "Nov 14 2023 (comment)",
      "Nov 14 2023 (nested (paren)) 10:00",
      "(Nov 14 2023)",
      "Nov 14 2023 )",
      "Nov 14 2023 (unclosed",
      "Nov 14 2023 10:00 +",
      "Nov 14 2023 10:00 +5",
      "Nov 14 2023 10:00 +123",
      "Nov 14 2023 10:00 +12345",
      "Nov 14 2023 10:00 -08:00",
      "Nov 14 2023 10:00 GMT+14:00",
      "Nov 14 2023 10:00 GMT+5:",
      "Nov 14 2023 10:00 GMT+596523:00",
      "Nov 14 2023 10:00 GMT+1000000:00",
      "Nov 14 2023 10:00 GMT-99",
      "2023.11.14",
      "14.11.2023",
      "Nov 14 2023 10:00 xyz",
      "xyz Nov 14 2023",
      "abc123",
      "Nov14 2023",
      "Sept 14 2023",
      "Novembre 14 2023",
      "Nov 14 99999",
      "Nov 14 275760",
      "Sep 13 275760 00:00 GMT",
      "Sep 13 275760 00:00:00.001 GMT",
      "Apr 20 -271821",
      "Nov 14 2023 10:00\u00A0PM",
      "Nov\u00A014 2023",
      "Nov 14 2023 10:00 pm",
      "NOV 14 2023",
      "T10:00",
      "1e3",
      "0x10",
      "Infinity",
      "2023-11-14T22:13:20.000+01:00",
      "20231114",
      "20231114T221320Z",
      "2023-W46",
      "1700000000",
      "1700000000000",
      "+2023-11-14",
      "-2023-11-14",
      "2023-11-14T22:13:20+0100",
      "2023-11-14T22:13:20+01",
      "2023-1-5",
      "2023-01-05T1:00",
      "Nov 14 2023 10:00 a.m.",
      "Nov 14 2023 10:00 am pm",
      "12 Nov 14 2023",
      "Nov 14 2023 Nov",
      "2023-11-14 T 10:00",
      "2023-11-14T10:00 PST",
      "2023-11-14 10:00 PST",
      "Nov 14 2023 10:00 PST PDT",
      "Nov 14 2023 10:00 GMT+1 GMT+2",
      "2023-11-14\t22:13",
      "Nov 14 2023\n10:00",
      "Nov 14 1582 12:00",
      "Oct 10 1582 12:00",
      "Jan 1 0001 00:00 GMT",
      "Nov 14 2023 999999999:00",
      "Nov 14 2023 10:00:00.0000000000001",
      "\u00e9 Nov 14 2023",
      "Nov 14 2023 \u00e9",
      "日本 Nov 14 2023",
      "Nov 14 2023 10:00 +0530",
      "Nov 14 2023 10:00 -0",
      "Nov 14 2023 10:00 +1:30",
      "Nov 14 2023 10:00+01:00",
      "Nov 14 2023 10:00Z",
      "Nov 14 2023 10:00:00Z",
      "Nov 14 2023 10:00:00+0100",
      "Nov 14 2023 10:00:00abc",
      "2023-11-14 10:00:00.000",
      "2023-11-14 10:00:00.000Z",
      "Nov 2023",
      "2023 Nov",
      "Nov 31 2023",
      "Nov 32 2023",
      "Nov 0 2023",
      "2023//11//14",
      "Nov,,14,,2023",
      "Nov 14 2023 10:00:00,PM",
      "Nov 14 2023 10:00, PM",
      "Nov 14 2023 10:00 ,+0100",
      "Nov 14 2023 10:00\u2003PM",
      "Nov 14 2023\u3000 10:00",
      "Sun, 06 Nov 1994 08:49:37 GMT",
      "Sunday, 06-Nov-94 08:49:37 GMT",
      "Sun Nov  6 08:49:37 1994",
  };
  return kCorpus;
}

// Gives one answer per text in the same order, NaN included and nothing skipped, because callers
// compare by index with node's list.
std::vector<std::string> readAll(const std::vector<std::string>& texts) {
  std::vector<std::string> answers;
  for (const auto& text : texts) answers.push_back(asNodeNumber(readDateText(text, kNow)));
  return answers;
}

TEST(DateReaderNodeTest, AgreesWithDateParseOnPastedTexts) {
  // The zones differ in which corpus times are odd. 02:30 does not exist in New York on
  // 2024-03-10, in Paris on 2024-03-31 or in Sydney on 2024-10-06, and other entries fall in an
  // hour that occurs twice. Kolkata adds an offset with a half hour, and UTC has no changes at
  // all.
  for (const std::string zone :
       {"Europe/Paris", "America/New_York", "Australia/Sydney", "Asia/Kolkata", "UTC"}) {
    SCOPED_TRACE(zone);
    // Comes before both readings because they must share a zone: 2023-11-14T22:13 is 21:13Z in
    // Paris but 03:13Z on the next day in New York.
    const LocalZoneGuard guard(zone);
    const auto& corpus = pastedCorpus();
    const auto node = runNodeOnStrings("String(Date.parse(s))", corpus);
    const auto ours = readAll(corpus);
    for (std::size_t i = 0; i < corpus.size(); ++i) {
      EXPECT_EQ(ours[i], node[i]) << "text: " << corpus[i];
    }
  }
}

// Dates written by node's own methods, read back by node and here.
constexpr std::int64_t kYear100 = -59'011'459'200'000;

// Node first writes each seed instant in six forms, then node and the reader both read those
// texts. The expected value is node's reading, not the seed, since the forms lose detail:
// toDateString drops the time of day, and toString drops the milliseconds.
TEST(DateReaderNodeTest, AgreesWithDateParseOnWhatEnginesWrite) {
  std::vector<std::string> seeds;
  // A fixed start makes the sequence the same on every run, so a failing text can be reproduced.
  std::uint64_t state = 42;
  for (int i = 0; i < 150; ++i) {
    // A linear congruential step. The arithmetic is unsigned on purpose: it wraps modulo 2^64,
    // where signed overflow would be undefined.
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    // Instants from 1900 to 2100, and a few far ones.
    const auto span = std::int64_t{6'311'433'600'000};
    // The shift leaves 53 bits, so the cast cannot turn negative and the remainder lies in 0 to
    // span - 1. It also discards the low bits, which repeat quickly in a generator of this kind.
    // Subtracting the offset moves the result to 1900 up to, but not including, 2100.
    std::int64_t ms = static_cast<std::int64_t>(state >> 11) % span - 2'208'988'800'000;
    // Replaces every tenth instant, 15 of the 150. The shift is 10 here because 53 bits reach only
    // about 9.0e15, short of the 1.6e16 needed, while 54 bits reach about 1.8e16. The result stays
    // within 8e15 of zero, inside the Date range; outside it toISOString would throw.
    if (i % 10 == 0)
      ms = static_cast<std::int64_t>(state >> 10) % 16'000'000'000'000'000 - 8'000'000'000'000'000;
    seeds.push_back(std::to_string(ms));
  }
  // The forms, one per line; the second is toUTCString.
  const std::string kForms =
      "(() => { const d = new Date(Number(s)); return [d.toString(), d.toUTCString(), "
      "d.toISOString(), d.toDateString(), d.toLocaleString('en-US'), "
      "d.toLocaleDateString('en-US')].join('\\n'); })()";
  for (const std::string zone : {"Europe/Paris", "America/Los_Angeles", "Asia/Kolkata"}) {
    SCOPED_TRACE(zone);
    // Set before node writes the texts, as most of the forms are in local time, and kept until
    // both readers have finished with them.
    const LocalZoneGuard guard(zone);
    std::vector<std::string> texts;
    for (const std::string& written : runNodeOnStrings(kForms, seeds)) {
      std::size_t start = 0;
      // Splits one answer into its lines, with form counting them from 0. The <= lets an empty
      // last line still count as a form; after the last line start is size + 1, which ends the
      // loop. For "ab\ncd", of size 5, start goes 0, 3, 6.
      for (int form = 0; start <= written.size(); ++form) {
        std::size_t end = written.find('\n', start);
        if (end == std::string::npos) end = written.size();
        const std::string text = written.substr(start, end - start);
        // Moved on before the continue below can be reached, so a skipped form does not get read
        // again.
        start = end + 1;
        // IMF-fixdate with a year before 100 is one of the choices above.
        const auto ms = readDateText(text, kNow);
        // Form 1 is toUTCString. Only a text the reader did understand, as a time before year 100,
        // is left out; one it rejects stays in, so that node has to reject it too. The other five
        // forms of the same instant are still compared.
        if (form == 1 && ms && *ms < kYear100) continue;
        texts.push_back(text);
      }
    }
    const auto node = runNodeOnStrings("String(Date.parse(s))", texts);
    const auto ours = readAll(texts);
    for (std::size_t i = 0; i < texts.size(); ++i) {
      EXPECT_EQ(ours[i], node[i]) << "text: " << texts[i];
    }
  }
}

TEST_F(DateReaderTest, FinishesOnHugeAndHostileTexts) {
  // Large enough that a scan going back over the text for each character would need around 1e16
  // steps, so only work that grows about in line with the length can meet the time limit below.
  const std::size_t kBig = 100 * 1000 * 1000;
  // Holds a function instead of the text, so that one text of about 100 MB exists at a time and
  // not the whole table at once. The lambdas capture nothing, which is what lets them convert to a
  // plain function pointer.
  struct Hostile {
    std::string name;
    std::string (*make)(std::size_t size);
    std::string expected;
  };
  // The long fraction gives .555, since further digits are dropped without rounding up. An
  // unclosed parenthesis runs to the end of the text and leaves the date before it valid. The NUL
  // text passes its length, 10 + 1 + 4 = 15, because the constructor without one would stop at the
  // NUL and lose the tail under test.
  const Hostile kTexts[] = {
      {"digits", [](std::size_t n) { return std::string(n, '9'); }, "invalid"},
      {"letters", [](std::size_t n) { return std::string(n, 'x'); }, "invalid"},
      {"spaces", [](std::size_t n) { return std::string(n, ' '); }, "invalid"},
      {"separators", [](std::size_t n) { return std::string(n, '/'); }, "invalid"},
      {"open parentheses", [](std::size_t n) { return "Nov 14 2023 " + std::string(n, '('); },
       "2023-11-13T23:00:00.000Z"},
      {"a date before a long comment",
       [](std::size_t n) { return "Nov 14 2023 (" + std::string(n, 'a') + ")"; },
       "2023-11-13T23:00:00.000Z"},
      {"long fraction",
       [](std::size_t n) { return "2023-11-14T22:13:20." + std::string(n, '5') + "Z"; },
       "2023-11-14T22:13:20.555Z"},
      {"long zone number",
       [](std::size_t n) { return "Nov 14 2023 10:00 +" + std::string(n, '1'); }, "invalid"},
      {"NUL ends the text", [](std::size_t) { return std::string("2023-11-14\0junk", 15); },
       "2023-11-14T00:00:00.000Z"},
  };
  for (const Hostile& h : kTexts) {
    SCOPED_TRACE(h.name);
    const std::string text = h.make(kBig);
    // Started after the text is built, so making it does not count against the limit. A steady
    // clock is not moved by changes to the system time.
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(show(readDateText(text, kNow)), h.expected);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  }
}

}  // namespace
}  // namespace quorvix::tools
