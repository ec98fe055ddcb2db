/*
 * Turns an instant in epoch milliseconds into text. The two fixed forms split it with civilFromMs
 * and lay out the fields through fmt, without ICU. The two US-English forms use an ICU format
 * whose calendar is replaced by a proleptic Gregorian one, and share a last step that evens out
 * the spaces. The local form builds its ICU objects on every call, while the zone formatter builds
 * them once and swaps the zone before each text.
 */
#include "tools/date_format.h"

#include <fmt/format.h>
#include <unicode/datefmt.h>
#include <unicode/dtptngen.h>
#include <unicode/gregocal.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include "tools/date_calendar.h"

namespace quorvix::tools {

namespace {

// Indexed by CivilTime::weekday, so Sunday must stay at 0. readImfFixdate matches the same
// spellings, case included.
constexpr std::string_view kWeekdays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr std::string_view kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// JavaScript's dates are proleptic Gregorian; ICU's calendar turns Julian
// before October 1582 unless its change date is moved before every instant.
constexpr UDate kStartOfTime = -9007199254740992.0;  // -2^53 ms

// A Gregorian calendar for every instant, in the given zone (adopted).
std::unique_ptr<icu::Calendar> prolepticCalendar(icu::TimeZone* zone) {
  UErrorCode status = U_ZERO_ERROR;
  auto calendar = std::make_unique<icu::GregorianCalendar>(zone, icu::Locale::getUS(), status);
  calendar->setGregorianChange(kStartOfTime, status);
  if (U_FAILURE(status)) return nullptr;
  return calendar;
}

// ICU 72 puts U+202F before AM and PM where JavaScript engines print a plain
// space; users paste and compare the JavaScript text.
std::string toOutputText(icu::UnicodeString text) {
  text.findAndReplace(icu::UnicodeString(static_cast<UChar>(0x202F)),
                      icu::UnicodeString(static_cast<UChar>(0x20)));
  std::string out;
  text.toUTF8String(out);
  return out;
}

std::string formatWith(const icu::DateFormat& format, std::int64_t ms) {
  icu::UnicodeString text;
  format.format(static_cast<UDate>(ms), text);
  return toOutputText(text);
}

}  // namespace

std::string formatIsoInstant(std::int64_t ms) {
  const CivilTime t = civilFromMs(ms);
  // The sign is written apart from the digits because a width counts it: -5 under {:06d} would
  // give -00005, not -000005. Year 12023 becomes +012023.
  const std::string year =
      (t.year >= 0 && t.year <= 9999)
          ? fmt::format("{:04d}", t.year)
          : fmt::format("{}{:06d}", t.year < 0 ? '-' : '+', t.year < 0 ? -t.year : t.year);
  return fmt::format("{}-{:02d}-{:02d}T{:02d}:{:02d}:{:02d}.{:03d}Z", year, t.month, t.day, t.hour,
                     t.minute, t.second, t.millisecond);
}

std::string formatImfFixdate(std::int64_t ms) {
  const CivilTime t = civilFromMs(ms);
  // Year -5 becomes -0005; {:04d} on the negative number would give -005, too few digits for
  // readImfFixdate.
  const std::string year =
      t.year < 0 ? fmt::format("-{:04d}", -t.year) : fmt::format("{:04d}", t.year);
  return fmt::format("{}, {:02d} {} {} {:02d}:{:02d}:{:02d} GMT", kWeekdays[t.weekday], t.day,
                     kMonths[t.month - 1], year, t.hour, t.minute, t.second);
}

std::string formatLocalLong(std::int64_t ms) {
  std::unique_ptr<icu::DateFormat> format(icu::DateFormat::createDateTimeInstance(
      icu::DateFormat::kFull, icu::DateFormat::kLong, icu::Locale::getUS()));
  if (!format) return {};
  auto calendar = prolepticCalendar(icu::TimeZone::createDefault());
  if (!calendar) return {};
  // The format takes ownership, hence release(); the calendar also brings the local zone with it.
  format->adoptCalendar(calendar.release());
  return formatWith(*format, ms);
}

struct ZoneShortFormatter::Impl {
  std::unique_ptr<icu::SimpleDateFormat> format;
};

// A failed step leaves impl_->format null, which format() answers with an empty string.
ZoneShortFormatter::ZoneShortFormatter() : impl_(std::make_unique<Impl>()) {
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::DateTimePatternGenerator> generator(
      icu::DateTimePatternGenerator::createInstance(icu::Locale::getUS(), status));
  if (U_FAILURE(status)) return;
  // Matching every field's length keeps the two-digit hour that a plain
  // best-pattern lookup shortens to one digit.
  const icu::UnicodeString pattern =
      generator->getBestPattern(u"EEEMMMdhhmm", UDATPG_MATCH_ALL_FIELDS_LENGTH, status);
  if (U_FAILURE(status)) return;
  auto format = std::make_unique<icu::SimpleDateFormat>(pattern, icu::Locale::getUS(), status);
  // GMT only holds the place until format() sets a zone. ICU owns the getGMT() object, so the
  // calendar must adopt a clone.
  auto calendar = prolepticCalendar(icu::TimeZone::getGMT()->clone());
  if (U_FAILURE(status) || !calendar) return;
  format->adoptCalendar(calendar.release());
  impl_->format = std::move(format);
}

ZoneShortFormatter::~ZoneShortFormatter() = default;

std::string ZoneShortFormatter::format(std::int64_t ms, std::string_view zoneId) {
  if (!impl_->format) return {};
  // This changes the shared format, so calls on one formatter must not overlap. An id unknown to
  // ICU gives a zone with GMT's offset, not an empty result.
  impl_->format->adoptTimeZone(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(
      icu::StringPiece(zoneId.data(), static_cast<int32_t>(zoneId.size())))));
  return formatWith(*impl_->format, ms);
}

}  // namespace quorvix::tools
