/*
 * Turns pasted text into reports on an instant or a cron schedule. The epoch and timezone tools
 * trim the input, take empty text or "now" as the clock's reading and pass dates to readDateText;
 * epochExecute first tries the text as a positive number. An instant then travels as milliseconds
 * in an std::int64_t until the formatters render it. cronExecute and cronExplain share splitFields
 * and appendExplanation, which reword the fields without computing run times.
 */
#include "tools/time_tools.h"

#include <cmath>
#include <cstdint>
#include <vector>

#include "text/number_text.h"
#include "text/trim.h"
#include "text/utf16.h"
#include "text/utf8.h"
#include "tools/date_calendar.h"
#include "tools/date_format.h"
#include "tools/date_reader.h"
#include "tools/labelled_lines.h"

namespace quorvix::tools {

namespace {

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

bool isCronFieldChar(char c) {
  return isDigit(c) || c == '*' || c == '/' || c == ',' || c == '-';
}

// Matches `shape` where 'd' stands for an ASCII digit and any other byte for itself.
bool matchesShape(std::string_view text, std::string_view shape) {
  // This check keeps text[i] in bounds below. Longer text still matches, because just its start is
  // compared.
  if (text.size() < shape.size()) return false;
  for (std::size_t i = 0; i < shape.size(); ++i) {
    if (shape[i] == 'd' ? !isDigit(text[i]) : text[i] != shape[i]) return false;
  }
  return true;
}

// The bytes of the white space character (trim set) at `pos`, or 0.
std::size_t spaceAt(std::string_view text, std::size_t pos) {
  // `pos` must lie inside the text. Plain char may be signed, so without the cast bytes from 0x80
  // up could turn negative and pass for ASCII.
  const auto byte = static_cast<unsigned char>(text[pos]);
  if (byte < 0x80) return (byte == ' ' || (byte >= '\t' && byte <= '\r')) ? 1 : 0;
  const auto [codePoint, length] = text::decodeUtf8(text, pos);
  return text::isTrimmable(codePoint) ? length : 0;
}

// The length of the run of white space starting at `pos`.
std::size_t spaceRunAt(std::string_view text, std::size_t pos) {
  const std::size_t start = pos;
  while (pos < text.size()) {
    const std::size_t length = spaceAt(text, pos);
    if (length == 0) break;
    pos += length;
  }
  return pos - start;
}

// The fields of a trimmed text, split at runs of white space.
std::vector<std::string_view> splitFields(std::string_view text) {
  std::vector<std::string_view> fields;
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t start = pos;
    // Continuation bytes are never white space, so a byte-wise walk is safe.
    while (pos < text.size() && spaceAt(text, pos) == 0) ++pos;
    // The views point into the caller's text and must not outlive it. Leading white space would
    // add an empty field here, so callers trim first.
    fields.push_back(text.substr(start, pos - start));
    pos += spaceRunAt(text, pos);
  }
  return fields;
}

// "now" in any letter case; no other character lower-cases to n, o or w.
bool isNowWord(std::string_view text) {
  if (text.size() != 3) return false;
  constexpr std::string_view kNow = "now";
  for (std::size_t i = 0; i < 3; ++i) {
    if ((text[i] | 0x20) != kNow[i]) return false;
  }
  return true;
}

std::string decimal(std::int64_t n) {
  return std::to_string(n);
}

std::string wholeSeconds(std::int64_t ms) {
  return decimal(floorDiv(ms, 1000));
}

// Math.round for a value that is not negative: halves go up.
double roundHalfUp(double x) {
  // Comparing the fraction avoids adding 0.5 to x, a sum that can itself round:
  // 0.49999999999999994 gives 0 here, but floor(x + 0.5) gives 1.
  const double whole = std::floor(x);
  return x - whole >= 0.5 ? whole + 1 : whole;
}

std::string relativeText(std::int64_t ms, std::int64_t nowMs) {
  // In doubles, as JavaScript subtracts; no clock reading can overflow it.
  const double d = static_cast<double>(ms) - static_cast<double>(nowMs);
  const double a = std::abs(d);
  const std::string_view suffix = d > 0 ? "from now" : "ago";
  struct Unit {
    double limit;  // the unit serves magnitudes below this
    double size;
    std::string_view letter;
  };
  constexpr Unit kUnits[] = {
      {60'000, 1'000, "s"},
      {3'600'000, 60'000, "m"},
      {86'400'000, 3'600'000, "h"},
      {INFINITY, 86'400'000, "d"},
  };
  // The unit is chosen before rounding, so 59,600 ms is still under the first limit and reads "60s
  // ago", while 90,000 ms is 1.5 minutes and reads "2m ago". The infinite last limit catches
  // whatever remains.
  for (const Unit& unit : kUnits) {
    if (a < unit.limit) {
      const auto count = static_cast<std::int64_t>(roundHalfUp(a / unit.size));
      return decimal(count) + std::string(unit.letter) + " " + std::string(suffix);
    }
  }
  return {};
}

// Six labelled lines; the milliseconds label is one space short of the
// others' column on purpose.
std::string epochReport(std::int64_t ms, const platform::Clock& clock) {
  LabelledLines lines(12);
  lines.add("Seconds", wholeSeconds(ms));
  lines.add("Milliseconds ", decimal(ms));
  lines.add("ISO 8601", formatIsoInstant(ms));
  lines.add("UTC", formatImfFixdate(ms));
  lines.add("Local", formatLocalLong(ms));
  // The clock is read again here, so for "now" it may be slightly past `ms`; a gap under half a
  // second still rounds to "0s ago".
  lines.add("Relative", relativeText(ms, clock.nowMs()));
  return lines.take();
}

// Common end of the three paths through epochExecute. Each caller picks the copy value: a number
// copies as an ISO date, while a date or "now" copies as seconds.
ToolResult epochAnswer(std::int64_t ms, std::string copyValue, std::string_view detected,
                       const platform::Clock& clock) {
  ToolResult result = ToolResult::ok(epochReport(ms, clock));
  result.copyValue = SharedText(std::move(copyValue));
  result.meta.emplace_back("detected", std::string(detected));
  return result;
}

// Above 10^12 a number is taken for milliseconds: that many seconds lies
// some 30,000 years ahead, while 10^12 ms is September 2001.
constexpr double kMillisecondsAbove = 1e12;

struct TimeZoneRow {
  std::string_view label;
  std::string_view zone;
};

constexpr TimeZoneRow kTimeZoneRows[] = {
    {"UTC", "UTC"},
    {"EST", "America/New_York"},
    {"CST", "America/Chicago"},
    {"MST", "America/Denver"},
    {"PST", "America/Los_Angeles"},
    {"GMT", "Europe/London"},
    {"CET", "Europe/Paris"},
    {"IST", "Asia/Kolkata"},
    {"JST", "Asia/Tokyo"},
    {"AEST", "Australia/Sydney"},
    {"SGT", "Asia/Singapore"},
    {"HKT", "Asia/Hong_Kong"},
    {"KST", "Asia/Seoul"},
    {"BRT", "America/Sao_Paulo"},
    {"WAT", "Africa/Lagos"},
};

constexpr std::string_view kCronFieldNames[] = {"minute", "hour", "day", "month", "weekday"};
constexpr std::string_view kWeekdayNames[] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                              "Thursday", "Friday", "Saturday"};
constexpr std::string_view kMonthNames[] = {"January",   "February", "March",    "April",
                                            "May",       "June",     "July",     "August",
                                            "September", "October",  "November", "December"};

// The text after the first `c` up to the next `c` or the end.
std::string_view afterFirst(std::string_view text, char c) {
  const std::string_view rest = text.substr(text.find(c) + 1);
  return rest.substr(0, rest.find(c));
}

// `field` read as an ECMAScript number, when it is a whole number in [lo, hi].
std::optional<int> wholeNumberIn(std::string_view field, int lo, int hi) {
  const double n = text::stringToNumber(field);
  // The negated test also turns away NaN, which is what text that is no number reads as. The range
  // must hold before the cast, which is undefined for values an int cannot hold.
  if (!(n >= lo && n <= hi) || n != std::floor(n)) return std::nullopt;
  return static_cast<int>(n);
}

// Appends the explanation of one field. Fields may be huge pasted texts, so
// everything is appended in place rather than through temporaries.
void appendExplanation(std::string& out, std::string_view field, std::string_view name) {
  if (field == "*") {
    out.append("every ").append(name);
  } else if (field.find('/') != std::string_view::npos) {
    out.append("every ").append(afterFirst(field, '/')).append(" ").append(name).append("s");
  } else if (const std::size_t dash = field.find('-'); dash != std::string_view::npos) {
    out.append(name).append(" ").append(field.substr(0, dash)).append(" through ");
    out.append(afterFirst(field, '-'));
  } else if (field.find(',') != std::string_view::npos) {
    out.append(name).append(" ").append(field);
  } else if (name == "weekday") {
    // Sunday is 0, so "1" gives "Monday". Anything outside 0 to 6, such as "MON", is shown as
    // written.
    const auto day = wholeNumberIn(field, 0, 6);
    out.append(day ? kWeekdayNames[*day] : field);
  } else if (name == "month") {
    const auto month = wholeNumberIn(field, 1, 12);
    out.append(month ? kMonthNames[*month - 1] : field);
  } else {
    out.append(name).append(" ").append(field);
  }
}

// Appends `text` padded with spaces to `width` UTF-16 code units.
void appendPadded(std::string& out, std::string_view text, std::size_t width) {
  out.append(text);
  // Longer text is kept whole. The comparison also guards the subtraction, which would wrap around
  // in std::size_t.
  const std::size_t length = text::utf16Length(text);
  if (length < width) out.append(width - length, ' ');
}

constexpr std::size_t kCronFields = 5;

}  // namespace

ToolResult epochExecute(std::string_view input, const ToolEnv& env) {
  const std::string_view text = text::trim(input);
  if (text.empty() || isNowWord(text)) {
    const std::int64_t now = env.clock.nowMs();
    return epochAnswer(now, wholeSeconds(now), "now", env.clock);
  }
  const double n = text::stringToNumber(text);
  // Zero, negative numbers and NaN fail this test and go on to readDateText.
  if (n > 0) {
    const bool isMilliseconds = n > kMillisecondsAbove;
    // 1700000000 is taken as seconds and becomes 1700000000000 ms, the same instant as typing
    // 1700000000000. Fractions of a millisecond are dropped.
    const double ms = std::trunc(isMilliseconds ? n : n * 1000);
    // Tested as a double, because casting one beyond the std::int64_t range is undefined. "1e400"
    // reads as infinity and fails here.
    if (!(std::abs(ms) <= static_cast<double>(kMaxInstantMs))) {
      return ToolResult::fail("Invalid timestamp");
    }
    const auto instant = static_cast<std::int64_t>(ms);
    return epochAnswer(instant, formatIsoInstant(instant),
                       isMilliseconds ? "milliseconds" : "seconds", env.clock);
  }
  const std::optional<std::int64_t> instant = readDateText(text, env.clock.nowMs());
  if (!instant) return ToolResult::fail("Paste a Unix timestamp, ISO date, or type \"now\"");
  return epochAnswer(*instant, wholeSeconds(*instant), "date string", env.clock);
}

bool epochDetect(std::string_view input) {
  const std::string_view text = text::trim(input);
  // Without leading zeros, ten digits of seconds and thirteen of milliseconds both begin in
  // September 2001.
  if (text.size() >= 10 && text.size() <= 13) {
    bool allDigits = true;
    for (const char c : text) allDigits = allDigits && isDigit(c);
    if (allDigits) return true;
  }
  return matchesShape(text, "dddd-dd-ddTdd:dd");
}

ToolResult timezoneExecute(std::string_view input, const ToolEnv& env) {
  const std::string_view text = text::trim(input);
  const std::int64_t now = env.clock.nowMs();
  const std::optional<std::int64_t> instant =
      (text.empty() || isNowWord(text)) ? std::optional(now) : readDateText(text, now);
  if (!instant) {
    return ToolResult::fail("Invalid date. Try: \"now\", ISO date, or \"3pm PST\"");
  }
  ZoneShortFormatter formatter;
  LabelledLines lines(5);
  for (const TimeZoneRow& row : kTimeZoneRows)
    lines.add(row.label, formatter.format(*instant, row.zone));
  ToolResult result = ToolResult::ok(lines.take());
  result.copyValue = SharedText(formatIsoInstant(*instant));
  // Empty input is recorded as "now"; other input keeps its own spelling, so "NOW" stays "NOW".
  result.meta.emplace_back("input", text.empty() ? std::string("now") : std::string(text));
  return result;
}

ToolResult cronExecute(std::string_view input, const ToolEnv& /*env*/) {
  const std::string_view text = text::trim(input);
  const std::vector<std::string_view> fields = splitFields(text);
  // Fields past the fifth are accepted: they appear in the "Schedule" line but get no explanation.
  if (fields.size() < kCronFields) {
    return ToolResult::fail("Expected 5 fields: min hour day month weekday");
  }
  // Room for the text once, each field twice (as written and in its explanation) and the fixed
  // wording, to spare huge inputs repeated reallocation.
  std::size_t size = text.size() + 256;
  for (std::size_t i = 0; i < kCronFields; ++i) size += 2 * fields[i].size();
  std::string out;
  out.reserve(size);
  out.append("Schedule: ").append(text).append("\n");
  for (std::size_t i = 0; i < kCronFields; ++i) {
    out.append("\n");
    appendPadded(out, kCronFieldNames[i], 8);
    out.append(": ");
    appendPadded(out, fields[i], 6);
    out.append(" → ");
    appendExplanation(out, fields[i], kCronFieldNames[i]);
  }
  return ToolResult::okCopy(std::move(out));
}

bool cronDetect(std::string_view input) {
  const std::string_view text = text::trim(input);
  int fields = 0;
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t start = pos;
    while (pos < text.size() && isCronFieldChar(text[pos])) ++pos;
    if (pos == start) return false;
    if (++fields > 5) return false;
    const std::size_t gap = spaceRunAt(text, pos);
    // A field that ends without white space before the end of the text has met a foreign
    // character, as in "5a", so the text is no cron expression.
    if (gap == 0 && pos < text.size()) return false;
    pos += gap;
  }
  return fields == 5;
}

std::optional<std::string> cronExplain(std::string_view input) {
  const std::vector<std::string_view> fields = splitFields(text::trim(input));
  // Too few fields still yield a sentence, so the result always holds a value.
  if (fields.size() < kCronFields) return "Not a valid cron expression";
  std::string out = "Runs: ";
  for (std::size_t i = 0; i < kCronFields; ++i) {
    // "0 9 * * 1" gives "Runs: minute 0, hour 9, every day, every month, Monday".
    if (i > 0) out += ", ";
    appendExplanation(out, fields[i], kCronFieldNames[i]);
  }
  return out;
}

}  // namespace quorvix::tools
