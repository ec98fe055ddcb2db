#include "tools/date_reader.h"

#include <unicode/basictz.h>
#include <unicode/timezone.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <memory>

#include "text/number_text.h"
#include "text/trim.h"
#include "text/utf8.h"
#include "tools/date_calendar.h"

namespace quorvix::tools {

namespace {

// The reader follows the date parser that JavaScript engines share in
// practice: first as much of the ECMAScript date time string format as the
// text allows, then the legacy rules on the rest. Its quirks (two-digit
// years, 24:00, "hhmm" offsets, day-month guessing) are kept on purpose, so
// that a text reads here as it does in a browser console.

constexpr int kNone = INT_MAX;  // a component that was not given
constexpr int kMaxSignificantDigits = 9;
// Lengths only matter up to a few characters; the cap keeps them in an int.
constexpr int kLengthCap = 1 << 20;
// An offset beyond this is refused, as engines refuse one that does not fit
// their small integers.
constexpr std::uint32_t kMaxOffsetSeconds = INT32_MAX;

bool between(int x, int lo, int hi) {
  return static_cast<unsigned>(x) - static_cast<unsigned>(lo) <=
         static_cast<unsigned>(hi) - static_cast<unsigned>(lo);
}
bool isMonth(int x) {
  return between(x, 1, 12);
}
bool isDay(int x) {
  return between(x, 1, 31);
}
bool isHour(int x) {
  return between(x, 0, 23);
}
bool isHour12(int x) {
  return between(x, 0, 12);
}
bool isMinute(int x) {
  return between(x, 0, 59);
}
bool isSecond(int x) {
  return between(x, 0, 59);
}
bool isMillisecond(int x) {
  return between(x, 0, 999);
}

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}
// Words are runs of characters from 'A' up that are not white space. Every
// byte of a non-ASCII character lies above 'A' too, so UTF-8 text splits into
// words exactly as UTF-16 text does.
bool isWordByte(char c) {
  return static_cast<unsigned char>(c) >= 'A';
}
bool isSpaceByte(char c) {
  return c == ' ' || (c >= '\t' && c <= '\r');
}
char asciiLower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
}

enum class WordKind { Unknown, Month, Zone, TimeSeparator, AmPm, At };

struct Keyword {
  std::string_view prefix;  // up to three letters, matched with the word's first three
  WordKind kind;
  int value;  // month number, hours to add, or zone offset in minutes
};

// A word matches when its first three letters are the prefix and it is no
// longer than the prefix; month names may be longer (Sept, November).
constexpr Keyword kKeywords[] = {
    {"jan", WordKind::Month, 1},       {"feb", WordKind::Month, 2},
    {"mar", WordKind::Month, 3},       {"apr", WordKind::Month, 4},
    {"may", WordKind::Month, 5},       {"jun", WordKind::Month, 6},
    {"jul", WordKind::Month, 7},       {"aug", WordKind::Month, 8},
    {"sep", WordKind::Month, 9},       {"oct", WordKind::Month, 10},
    {"nov", WordKind::Month, 11},      {"dec", WordKind::Month, 12},
    {"am", WordKind::AmPm, 0},         {"pm", WordKind::AmPm, 12},
    {"ut", WordKind::Zone, 0},         {"utc", WordKind::Zone, 0},
    {"z", WordKind::Zone, 0},          {"gmt", WordKind::Zone, 0},
    {"cdt", WordKind::Zone, -5 * 60},  {"cst", WordKind::Zone, -6 * 60},
    {"edt", WordKind::Zone, -4 * 60},  {"est", WordKind::Zone, -5 * 60},
    {"mdt", WordKind::Zone, -6 * 60},  {"mst", WordKind::Zone, -7 * 60},
    {"pdt", WordKind::Zone, -7 * 60},  {"pst", WordKind::Zone, -8 * 60},
    {"t", WordKind::TimeSeparator, 0},
};

// Words that engines do not know, matched whole: the zones of the timezone
// tool's table and their summer names, and the "at" of the local long form.
constexpr Keyword kExtraWords[] = {
    {"cet", WordKind::Zone, 60},   {"cest", WordKind::Zone, 120}, {"ist", WordKind::Zone, 330},
    {"jst", WordKind::Zone, 540},  {"kst", WordKind::Zone, 540},  {"aest", WordKind::Zone, 600},
    {"aedt", WordKind::Zone, 660}, {"sgt", WordKind::Zone, 480},  {"hkt", WordKind::Zone, 480},
    {"brt", WordKind::Zone, -180}, {"wat", WordKind::Zone, 60},   {"at", WordKind::At, 0},
};

struct Token {
  enum class Kind { Invalid, Unknown, WhiteSpace, Number, Symbol, Word, End };
  Kind kind = Kind::End;
  int length = 0;  // characters, capped
  int value = 0;   // the number, the symbol, or the keyword's value
  WordKind word = WordKind::Unknown;

  bool isEnd() const { return kind == Kind::End; }
  bool isNumber() const { return kind == Kind::Number; }
  bool isNumberOfLength(int n) const { return isNumber() && length == n; }
  bool isWord() const { return kind == Kind::Word; }
  bool isWord(WordKind k) const { return isWord() && word == k; }
  bool isSymbol(char c) const { return kind == Kind::Symbol && value == c; }
  bool isSign() const { return isSymbol('+') || isSymbol('-'); }
  int sign() const { return value == '-' ? -1 : 1; }
  bool isZ() const { return isWord(WordKind::Zone) && length == 1 && value == 0; }
};

Token classifyWord(std::string_view word, int length) {
  std::array<char, 4> lower{};  // the first four letters, lower-cased, zero-padded
  for (std::size_t i = 0; i < lower.size() && i < word.size(); ++i) lower[i] = asciiLower(word[i]);
  const std::string_view prefix(lower.data(), std::min<std::size_t>(3, word.size()));
  Token token{Token::Kind::Word, length, 0, WordKind::Unknown};
  for (const Keyword& k : kKeywords) {
    if (prefix == k.prefix && (length <= 3 || k.kind == WordKind::Month)) {
      token.word = k.kind;
      token.value = k.value;
      return token;
    }
  }
  if (length <= 4) {
    const std::string_view whole(lower.data(), static_cast<std::size_t>(length));
    for (const Keyword& k : kExtraWords) {
      if (whole == k.prefix) {
        token.word = k.kind;
        token.value = k.value;
        return token;
      }
    }
  }
  return token;
}

// Splits the text into numbers, the symbols : - + . ), words, runs of white
// space and runs of other punctuation; a parenthesised part is skipped whole.
class Lexer {
 public:
  explicit Lexer(std::string_view text) : text_(text), next_(scan()) {}

  Token next() {
    const Token token = next_;
    next_ = scan();
    return token;
  }
  const Token& peek() const { return next_; }
  bool skipSymbol(char c) {
    if (!next_.isSymbol(c)) return false;
    next_ = scan();
    return true;
  }

 private:
  Token scan() {
    if (pos_ >= text_.size()) return {};
    const std::size_t start = pos_;
    const char c = text_[pos_];
    if (isDigit(c)) {
      int value = 0;
      int digits = 0;
      while (pos_ < text_.size() && isDigit(text_[pos_])) {
        // Digits past the ninth are read but not counted in the value.
        if (digits < kMaxSignificantDigits) value = value * 10 + (text_[pos_] - '0');
        if (digits < kLengthCap) ++digits;
        ++pos_;
      }
      return {Token::Kind::Number, digits, value};
    }
    if (c == ':' || c == '-' || c == '+' || c == '.' || c == ')') {
      ++pos_;
      return {Token::Kind::Symbol, 1, c};
    }
    // A run of white space reads as one token: the rules only ask whether
    // there was some.
    if (spaceLengthAt(pos_) != 0) {
      while (pos_ < text_.size()) {
        const std::size_t space = spaceLengthAt(pos_);
        if (space == 0) break;
        pos_ += space;
      }
      return {Token::Kind::WhiteSpace, 1};
    }
    if (isWordByte(c)) {
      while (pos_ < text_.size() && isWordByte(text_[pos_]) && spaceLengthAt(pos_) == 0) ++pos_;
      const std::string_view word = text_.substr(start, pos_ - start);
      return classifyWord(word, static_cast<int>(std::min<std::size_t>(word.size(), kLengthCap)));
    }
    ++pos_;
    if (c == '(') {
      for (int depth = 1; depth > 0 && pos_ < text_.size(); ++pos_) {
        if (text_[pos_] == '(') ++depth;
        if (text_[pos_] == ')') --depth;
      }
    } else {
      // Other punctuation only separates; a run of it is one separator.
      while (pos_ < text_.size() && isOtherPunctuation(text_[pos_])) ++pos_;
    }
    return {Token::Kind::Unknown, 1};
  }

  static bool isOtherPunctuation(char c) {
    return static_cast<unsigned char>(c) < 'A' && !isDigit(c) && !isSpaceByte(c) &&
           std::string_view(":-+.()").find(c) == std::string_view::npos;
  }

  // The bytes of the white space character (ECMAScript's set, the no-break
  // and other Unicode spaces included) at `pos`, or 0.
  std::size_t spaceLengthAt(std::size_t pos) const {
    const char c = text_[pos];
    if (static_cast<unsigned char>(c) < 0x80) return isSpaceByte(c) ? 1 : 0;
    const auto [codePoint, length] = text::decodeUtf8(text_, pos);
    return text::isTrimmable(codePoint) ? length : 0;
  }

  std::string_view text_;
  std::size_t pos_ = 0;
  Token next_;
};

// Fractional seconds: the first three significant digits of the numeral,
// whatever its length.
int readMilliseconds(const Token& token) {
  int number = token.value;
  int length = std::min(token.length, kMaxSignificantDigits);
  if (length == 1) return number * 100;
  if (length == 2) return number * 10;
  for (; length > 3; --length) number /= 10;
  return number;
}

// Hours, minutes, seconds and milliseconds in the order given.
class TimeParts {
 public:
  bool empty() const { return count_ == 0; }
  bool expects(int n) const {
    return (count_ == 1 && isMinute(n)) || (count_ == 2 && isSecond(n)) ||
           (count_ == 3 && isMillisecond(n));
  }
  bool add(int n) {
    if (count_ >= kSize) return false;
    parts_[count_++] = n;
    return true;
  }
  bool addFinal(int n) {
    if (!add(n)) return false;
    while (count_ < kSize) parts_[count_++] = 0;
    return true;
  }
  void setHourOffset(int hours) { hourOffset_ = hours; }

  // Milliseconds into the day, or nothing when a part is out of range.
  std::optional<std::int64_t> write() {
    while (count_ < kSize) parts_[count_++] = 0;
    int& hour = parts_[0];
    const int minute = parts_[1];
    const int second = parts_[2];
    const int millisecond = parts_[3];
    if (hourOffset_ != kNone) {
      if (!isHour12(hour)) return std::nullopt;
      hour = hour % 12 + hourOffset_;
    }
    if (!isHour(hour) || !isMinute(minute) || !isSecond(second) || !isMillisecond(millisecond)) {
      // 24:00 is the end of the day, but nothing past it.
      if (hour != 24 || minute != 0 || second != 0 || millisecond != 0) return std::nullopt;
    }
    return ((std::int64_t{hour} * 60 + minute) * 60 + second) * 1000 + millisecond;
  }

 private:
  static constexpr int kSize = 4;
  std::array<int, kSize> parts_{};
  int count_ = 0;
  int hourOffset_ = kNone;
};

// A zone offset: a sign with hours and minutes, from a zone word, a
// "+hhmm" or "+hh:mm" after a time or after UTC, or the ISO form's Z.
class ZoneParts {
 public:
  void setMinutes(int offsetMinutes) {
    sign_ = offsetMinutes < 0 ? -1 : 1;
    hour_ = offsetMinutes * sign_ / 60;
    minute_ = offsetMinutes * sign_ % 60;
  }
  void setSign(int sign) { sign_ = sign < 0 ? -1 : 1; }
  void setHour(int hour) { hour_ = hour; }
  void setMinute(int minute) { minute_ = minute; }
  bool expects(int n) const { return hour_ != kNone && minute_ == kNone && isMinute(n); }
  bool isUtc() const { return hour_ == 0 && minute_ == 0; }
  bool empty() const { return hour_ == kNone; }
  bool given() const { return sign_ != kNone; }

  // The offset in seconds; nothing when it is too large to be one.
  std::optional<std::int64_t> offsetSeconds() const {
    const std::uint32_t hour = hour_ == kNone ? 0 : static_cast<std::uint32_t>(hour_);
    const std::uint32_t minute = minute_ == kNone ? 0 : static_cast<std::uint32_t>(minute_);
    // Wrapping arithmetic, as the engines compute it.
    const std::uint32_t total = hour * 3600U + minute * 60U;
    if (total > kMaxOffsetSeconds) return std::nullopt;
    return sign_ < 0 ? -std::int64_t{total} : std::int64_t{total};
  }

 private:
  int sign_ = kNone;
  int hour_ = kNone;
  int minute_ = kNone;
};

struct Date {
  std::int64_t year;
  int month;  // 1..12
  int day;
};

// Up to three numbers of a date and possibly a month name; which number is
// the year is decided at the end.
class DateParts {
 public:
  bool empty() const { return count_ == 0; }
  bool add(int n) {
    if (count_ >= kSize) return false;
    parts_[count_++] = n;
    return true;
  }
  int removeLast() { return parts_[--count_]; }
  void setNamedMonth(int month) { namedMonth_ = month; }
  void setIsoOrder() { iso_ = true; }

  // `today` gives the date when none is given and the year when only a day
  // and month are.
  template <typename TodayFn>
  std::optional<Date> write(bool hasTime, const TodayFn& today) {
    if (count_ == 0) {
      if (namedMonth_ != kNone || !hasTime) return std::nullopt;
      return today();
    }
    const int given = count_;
    while (count_ < kSize) parts_[count_++] = 1;
    int year = 0;
    int month = kNone;
    int day = kNone;
    bool hasYear = true;
    if (namedMonth_ == kNone) {
      if (iso_ || !isDay(parts_[0])) {
        year = parts_[0];
        month = parts_[1];
        day = parts_[2];
      } else {
        month = parts_[0];
        day = parts_[1];
        year = parts_[2];
        hasYear = given == 3;
      }
    } else {
      month = namedMonth_;
      if (!isDay(parts_[0])) {
        year = parts_[0];
        day = parts_[1];
      } else {
        day = parts_[0];
        year = parts_[1];
        hasYear = given >= 2;
      }
    }
    if (!isMonth(month) || !isDay(day)) return std::nullopt;
    if (!hasYear) return Date{today().year, month, day};
    if (!iso_) {
      if (between(year, 0, 49))
        year += 2000;
      else if (between(year, 50, 99))
        year += 1900;
    }
    return Date{year, month, day};
  }

 private:
  static constexpr int kSize = 3;
  std::array<int, kSize> parts_{};
  int count_ = 0;
  int namedMonth_ = kNone;
  bool iso_ = false;
};

struct Parts {
  DateParts date;
  TimeParts time;
  ZoneParts zone;
};

// As much of the ECMAScript date time string format as the text holds:
// [+-YY]YYYY[-MM[-DD]][THH:mm[:ss[.sss]][Z|+-hh:mm|+-hhmm]]. Answers End when
// the whole text was in that format, Invalid when it went wrong after the T,
// and otherwise the first token the legacy rules have to take on.
Token readIsoForm(Lexer& lexer, Parts& parts) {
  if (lexer.peek().isSign()) {
    const Token signToken = lexer.next();
    if (!lexer.peek().isNumberOfLength(6)) return signToken;
    const int year = lexer.next().value;
    if (signToken.sign() < 0 && year == 0) return signToken;  // -000000 is not a year
    parts.date.add(signToken.sign() * year);
  } else if (lexer.peek().isNumberOfLength(4)) {
    parts.date.add(lexer.next().value);
  } else {
    return lexer.next();
  }
  if (lexer.skipSymbol('-')) {
    if (!lexer.peek().isNumberOfLength(2) || !isMonth(lexer.peek().value)) return lexer.next();
    parts.date.add(lexer.next().value);
    if (lexer.skipSymbol('-')) {
      if (!lexer.peek().isNumberOfLength(2) || !isDay(lexer.peek().value)) return lexer.next();
      parts.date.add(lexer.next().value);
    }
  }
  if (!lexer.peek().isWord(WordKind::TimeSeparator)) {
    if (!lexer.peek().isEnd()) return lexer.next();
  } else {
    lexer.next();
    if (!lexer.peek().isNumberOfLength(2) || !between(lexer.peek().value, 0, 24))
      return {Token::Kind::Invalid};
    const bool hourIs24 = lexer.peek().value == 24;
    parts.time.add(lexer.next().value);
    if (!lexer.skipSymbol(':')) return {Token::Kind::Invalid};
    if (!lexer.peek().isNumberOfLength(2) || !isMinute(lexer.peek().value) ||
        (hourIs24 && lexer.peek().value > 0)) {
      return {Token::Kind::Invalid};
    }
    parts.time.add(lexer.next().value);
    if (lexer.skipSymbol(':')) {
      if (!lexer.peek().isNumberOfLength(2) || !isSecond(lexer.peek().value) ||
          (hourIs24 && lexer.peek().value > 0)) {
        return {Token::Kind::Invalid};
      }
      parts.time.add(lexer.next().value);
      if (lexer.skipSymbol('.')) {
        if (!lexer.peek().isNumber() || (hourIs24 && lexer.peek().value > 0)) {
          return {Token::Kind::Invalid};
        }
        parts.time.add(readMilliseconds(lexer.next()));
      }
    }
    if (lexer.peek().isZ()) {
      lexer.next();
      parts.zone.setMinutes(0);
    } else if (lexer.peek().isSign()) {
      parts.zone.setSign(lexer.next().sign());
      if (lexer.peek().isNumberOfLength(4)) {
        const int hourMinute = lexer.next().value;
        if (!isHour(hourMinute / 100) || !isMinute(hourMinute % 100)) return {Token::Kind::Invalid};
        parts.zone.setHour(hourMinute / 100);
        parts.zone.setMinute(hourMinute % 100);
      } else {
        if (!lexer.peek().isNumberOfLength(2) || !isHour(lexer.peek().value)) {
          return {Token::Kind::Invalid};
        }
        parts.zone.setHour(lexer.next().value);
        if (!lexer.skipSymbol(':')) return {Token::Kind::Invalid};
        if (!lexer.peek().isNumberOfLength(2) || !isMinute(lexer.peek().value)) {
          return {Token::Kind::Invalid};
        }
        parts.zone.setMinute(lexer.next().value);
      }
    }
    if (!lexer.peek().isEnd()) return {Token::Kind::Invalid};
  }
  // A date-only form is UTC; a date-time form without an offset is local.
  if (parts.zone.empty() && parts.time.empty()) parts.zone.setMinutes(0);
  parts.date.setIsoOrder();
  return {};
}

// The legacy rules, from `token` on. False when the text cannot be a date.
bool readLegacyForm(Lexer& lexer, Token token, Parts& parts) {
  bool hasReadNumber = !parts.date.empty();
  // The last thing read was a lone number taken for a date part; an AM or
  // PM that follows makes it an hour instead ("3pm").
  bool lastWasLoneNumber = false;
  for (; !token.isEnd(); token = lexer.next()) {
    const bool afterLoneNumber = lastWasLoneNumber;
    if (token.kind != Token::Kind::WhiteSpace) lastWasLoneNumber = false;
    if (token.isNumber()) {
      hasReadNumber = true;
      const int n = token.value;
      if (lexer.skipSymbol(':')) {
        if (lexer.skipSymbol(':')) {
          if (!parts.time.empty()) return false;
          parts.time.add(n);
          parts.time.add(0);
        } else {
          if (!parts.time.add(n)) return false;
          if (lexer.peek().isSymbol('.')) lexer.next();
        }
      } else if (lexer.skipSymbol('.') && parts.time.expects(n)) {
        parts.time.add(n);
        if (!lexer.peek().isNumber()) return false;
        parts.time.addFinal(readMilliseconds(lexer.next()));
      } else if (parts.zone.expects(n)) {
        parts.zone.setMinute(n);
      } else if (parts.time.expects(n)) {
        parts.time.addFinal(n);
        // The time must end here: at the end, white space, a zone, an
        // offset, or (beyond what engines take) AM or PM.
        const Token& peek = lexer.peek();
        if (!peek.isEnd() && peek.kind != Token::Kind::WhiteSpace && !peek.isZ() &&
            !peek.isSign() && !peek.isWord(WordKind::AmPm)) {
          return false;
        }
      } else {
        if (!parts.date.add(n)) return false;
        lastWasLoneNumber = !lexer.skipSymbol('-');
      }
    } else if (token.isWord()) {
      if (token.word == WordKind::AmPm && !parts.time.empty()) {
        parts.time.setHourOffset(token.value);
      } else if (token.word == WordKind::AmPm && afterLoneNumber) {
        parts.time.add(parts.date.removeLast());
        parts.time.setHourOffset(token.value);
      } else if (token.word == WordKind::Month) {
        parts.date.setNamedMonth(token.value);
        lexer.skipSymbol('-');
      } else if (token.word == WordKind::Zone && hasReadNumber) {
        parts.zone.setMinutes(token.value);
      } else if (token.word == WordKind::At && hasReadNumber) {
        // "Tuesday, November 14, 2023 at 11:13:20 PM"
      } else {
        // Words before the first number are ignored (weekday names and the
        // like), but must not run into it; after it they are not allowed.
        if (hasReadNumber) return false;
        if (lexer.peek().isNumber()) return false;
      }
    } else if (token.isSign() && (parts.zone.isUtc() || !parts.time.empty())) {
      // An offset after a time or after UTC: +h, +hh, +hmm, +hhmm or +hh:mm.
      parts.zone.setSign(token.sign());
      int n = 0;
      int length = 0;
      if (lexer.peek().isNumber()) {
        const Token number = lexer.next();
        length = number.length;
        n = number.value;
      }
      hasReadNumber = true;
      if (lexer.peek().isSymbol(':')) {
        parts.zone.setHour(n);
        parts.zone.setMinute(kNone);
      } else if (length == 1 || length == 2) {
        parts.zone.setHour(n);
        parts.zone.setMinute(0);
      } else if (length == 3 || length == 4) {
        parts.zone.setHour(n / 100);
        parts.zone.setMinute(n % 100);
      } else {
        return false;
      }
    } else if ((token.isSign() || token.isSymbol(')')) && hasReadNumber) {
      return false;
    }
    // Anything else (white space, other punctuation) separates.
  }
  return true;
}

std::unique_ptr<icu::TimeZone> localZone() {
  return std::unique_ptr<icu::TimeZone>(icu::TimeZone::createDefault());
}

// The local zone's offset at a UTC instant.
std::int64_t localOffsetAt(std::int64_t utcMs) {
  std::int32_t raw = 0;
  std::int32_t dst = 0;
  UErrorCode status = U_ZERO_ERROR;
  localZone()->getOffset(static_cast<UDate>(utcMs), false, raw, dst, status);
  return U_SUCCESS(status) ? std::int64_t{raw} + dst : 0;
}

// The local zone's offset for a wall-clock time. A time skipped by a change
// to summer time, or repeated by the change back, takes the offset in force
// before the change, as ECMAScript's LocalTime reading does.
std::int64_t localOffsetForWallTime(std::int64_t localMs) {
  const auto zone = localZone();
  std::int32_t raw = 0;
  std::int32_t dst = 0;
  UErrorCode status = U_ZERO_ERROR;
  if (const auto* basic = dynamic_cast<const icu::BasicTimeZone*>(zone.get())) {
    basic->getOffsetFromLocal(static_cast<UDate>(localMs), UCAL_TZ_LOCAL_FORMER,
                              UCAL_TZ_LOCAL_FORMER, raw, dst, status);
  } else {
    zone->getOffset(static_cast<UDate>(localMs), true, raw, dst, status);
  }
  return U_SUCCESS(status) ? std::int64_t{raw} + dst : 0;
}

// Engines allow a wall-clock time this far beyond the valid range before
// they look at its offset.
constexpr std::int64_t kWallTimeSlackMs = 10 * kMsPerDay;
// ECMA-262 MakeDay gives up on years beyond this.
constexpr std::int64_t kMaxYear = 1'000'000;

std::optional<std::int64_t> compose(Parts& parts, std::int64_t nowMs) {
  const bool hasTime = !parts.time.empty();
  const std::optional<std::int64_t> time = parts.time.write();
  if (!time) return std::nullopt;
  std::optional<std::int64_t> offsetSeconds;
  if (parts.zone.given()) {
    offsetSeconds = parts.zone.offsetSeconds();
    if (!offsetSeconds) return std::nullopt;
  }
  const auto today = [&] {
    const std::int64_t clamped = std::clamp(nowMs, -kMaxInstantMs, kMaxInstantMs);
    const std::int64_t offsetMs = offsetSeconds ? *offsetSeconds * 1000 : localOffsetAt(clamped);
    const CivilTime now = civilFromMs(clamped + offsetMs);
    return Date{now.year, now.month, now.day};
  };
  const std::optional<Date> date = parts.date.write(hasTime, today);
  if (!date || date->year < -kMaxYear || date->year > kMaxYear) return std::nullopt;

  std::int64_t ms = daysFromCivil(date->year, date->month, date->day) * kMsPerDay + *time;
  if (offsetSeconds) {
    ms -= *offsetSeconds * 1000;
  } else {
    if (ms < -kMaxInstantMs - kWallTimeSlackMs || ms > kMaxInstantMs + kWallTimeSlackMs) {
      return std::nullopt;
    }
    ms -= localOffsetForWallTime(ms);
  }
  if (!isValidInstant(ms)) return std::nullopt;
  return ms;
}

// IMF-fixdate exactly as formatImfFixdate writes it, with any year.
std::optional<std::int64_t> readImfFixdate(std::string_view text) {
  constexpr std::string_view kWeekdays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  constexpr std::string_view kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  std::size_t pos = 0;
  const auto literal = [&](std::string_view s) {
    if (text.substr(pos, s.size()) != s) return false;
    pos += s.size();
    return true;
  };
  // Reads between `min` and `max` digits.
  const auto number = [&](std::size_t min, std::size_t max) -> std::optional<std::int64_t> {
    std::int64_t value = 0;
    std::size_t digits = 0;
    while (pos < text.size() && isDigit(text[pos]) && digits < max) {
      value = value * 10 + (text[pos++] - '0');
      ++digits;
    }
    if (digits < min || (pos < text.size() && isDigit(text[pos]))) return std::nullopt;
    return value;
  };
  const auto oneOf = [&](const auto& names) -> int {
    for (int i = 0; i < static_cast<int>(std::size(names)); ++i) {
      if (literal(names[i])) return i;
    }
    return -1;
  };

  if (oneOf(kWeekdays) < 0 || !literal(", ")) return std::nullopt;
  const auto day = number(2, 2);
  if (!day || *day < 1 || *day > 31 || !literal(" ")) return std::nullopt;
  const int month = oneOf(kMonths);
  if (month < 0 || !literal(" ")) return std::nullopt;
  const bool negative = literal("-");
  const auto year = number(4, 7);
  if (!year || !literal(" ")) return std::nullopt;
  const auto hour = number(2, 2);
  if (!hour || *hour > 23 || !literal(":")) return std::nullopt;
  const auto minute = number(2, 2);
  if (!minute || *minute > 59 || !literal(":")) return std::nullopt;
  const auto second = number(2, 2);
  if (!second || *second > 59 || !literal(" GMT") || pos != text.size()) return std::nullopt;

  const std::int64_t days = daysFromCivil(negative ? -*year : *year, month + 1, *day);
  const std::int64_t ms = days * kMsPerDay + ((*hour * 60 + *minute) * 60 + *second) * 1000;
  if (!isValidInstant(ms)) return std::nullopt;
  return ms;
}

bool isBareNumber(std::string_view text) {
  return !text::trim(text).empty() && !std::isnan(text::stringToNumber(text));
}

}  // namespace

std::optional<std::int64_t> readDateText(std::string_view text, std::int64_t nowMs) {
  // Engines stop reading at a NUL character.
  text = text.substr(0, text.find('\0'));
  if (const auto imf = readImfFixdate(text)) return imf;

  Lexer lexer(text);
  Parts parts;
  const Token rest = readIsoForm(lexer, parts);
  if (rest.kind == Token::Kind::Invalid) return std::nullopt;
  if (!rest.isEnd()) {
    if (isBareNumber(text)) return std::nullopt;
    if (!readLegacyForm(lexer, rest, parts)) return std::nullopt;
  }
  return compose(parts, nowMs);
}

}  // namespace quorvix::tools
