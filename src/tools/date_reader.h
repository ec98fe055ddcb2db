#pragma once

// Reading a pasted or typed date text into an instant.

#include <cstdint>
#include <optional>
#include <string_view>

namespace quorvix::tools {

// Reads `text` as JavaScript's Date.parse reads it: the ECMAScript date time
// string format of ECMA-262 (a date-only form is UTC, a date-time form
// without Z or offset is local time, six-digit years with a sign), and the
// looser forms engines accept in practice: RFC 2822 and HTTP dates,
// "Nov 14 2023", "November 14, 2023 10:00 PM", "2023/11/14 22:13",
// "2023-11-14 22:13:20" (local), Date.prototype.toString's own form.
//
// Where Date.parse answers NaN or something misleading, it reads better:
// - IMF-fixdate with any year, as formatImfFixdate writes it (Date.parse
//   takes years 0..99 for 19xx or 20xx and refuses negative ones);
// - a time of day without a date ("3pm PST", "22:13") on the current day in
//   the zone it names, local time when it names none;
// - a day and month without a year ("Nov 14", "11/14") in the current year
//   (Date.parse: 2001);
// - "at" between the date and the time, so that formatLocalLong's text reads
//   back (when its zone's offset is in whole minutes);
// - AM or PM right after a number ("3pm", "10:00PM");
// - the zone abbreviations CET, CEST, IST (India), JST, KST, AEST, AEDT,
//   SGT, HKT, BRT and WAT besides UT, UTC, GMT, Z and the US zones;
// - a bare number ("0", "-5", "12") is refused: Date.parse takes it for a
//   month or a year, which only misleads someone who pasted a timestamp.
//
// Local time is ICU's default time zone (it follows TZ). `nowMs` supplies the
// current day and year. The answer is a valid instant (|ms| <= 8.64e15) or
// nothing.
std::optional<std::int64_t> readDateText(std::string_view text, std::int64_t nowMs);

}  // namespace quorvix::tools
