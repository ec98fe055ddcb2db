/*
 * Turns doubles into text and text into doubles by JavaScript's number rules. Going out, exact
 * integers print directly; other finite values get their shortest digits from std::to_chars, which
 * layOut then places in plain or exponent form. Coming in, the trimmed text goes to a radix reader
 * chosen by its prefix, or must pass the decimal grammar check before std::from_chars sees it.
 * Text that fits no form gives NaN rather than an error. Calls share no state.
 */
#include "text/number_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <system_error>

#include "text/trim.h"

namespace quorvix::text {

namespace {

// Integers up to 2^53 are exact doubles and print as their plain digits.
constexpr double kExactIntegerLimit = 9007199254740992.0;

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

// Lays out the shortest digits of a finite, non-zero double as ECMA-262's
// Number::toString does: `digits` holds k significant digits and the value is
// 0.digits × 10^n.
std::size_t layOut(char* out, bool negative, std::string_view digits, int n) {
  char* p = out;
  if (negative) *p++ = '-';
  const int k = static_cast<int>(digits.size());
  const auto put = [&p](std::string_view part) {
    for (const char c : part) *p++ = c;
  };
  const auto zeros = [&p](int count) {
    for (int i = 0; i < count; ++i) *p++ = '0';
  };
  // The point falls after the last digit: "1" with n = 21 prints 1 and twenty zeros, while n = 22
  // goes to the exponent form, "1e+21".
  if (k <= n && n <= 21) {
    put(digits);
    zeros(n - k);
  } else if (0 < n && n <= 21) {
    // "12345" with n = 3 gives "123.45".
    put(digits.substr(0, static_cast<std::size_t>(n)));
    *p++ = '.';
    put(digits.substr(static_cast<std::size_t>(n)));
  } else if (-6 < n && n <= 0) {
    *p++ = '0';
    *p++ = '.';
    // "1" with n = -5 gives "0.000001"; n = -6 is already too small for this form and prints
    // "1e-7".
    zeros(-n);
    put(digits);
  } else {
    *p++ = digits[0];
    if (k > 1) {
      *p++ = '.';
      put(digits.substr(1));
    }
    *p++ = 'e';
    *p++ = n - 1 < 0 ? '-' : '+';
    // Four characters are enough, as a double's decimal exponent has at most three digits. The
    // sign is already written, hence the absolute value.
    const auto [end, ec] = std::to_chars(p, p + 4, std::abs(n - 1));
    p = end;
  }
  return static_cast<std::size_t>(p - out);
}

// Writes the text of any double into `out` (at least 32 bytes); answers its length.
std::size_t writeNumber(char* out, double value) {
  if (std::isnan(value)) return std::string_view("NaN").copy(out, 3);
  if (std::isinf(value)) {
    const std::string_view text = value < 0 ? "-Infinity" : "Infinity";
    return text.copy(out, text.size());
  }
  // The range check must come first: casting a double that does not fit std::int64_t is undefined.
  if (value >= -kExactIntegerLimit && value <= kExactIntegerLimit &&
      value == static_cast<double>(static_cast<std::int64_t>(value))) {
    // Also turns -0 into "0".
    const auto [end, ec] = std::to_chars(out, out + 32, static_cast<std::int64_t>(value));
    return static_cast<std::size_t>(end - out);
  }

  // The shortest round-trip digits, as "-d.ddde-XX".
  char scientific[32];
  const auto [end, ec] = std::to_chars(scientific, scientific + sizeof scientific, value,
                                       std::chars_format::scientific);
  const std::string_view text(scientific, static_cast<std::size_t>(end - scientific));
  const bool negative = text.front() == '-';
  const std::size_t mark = text.find('e');
  // Shortest round-trip output has at most 17 significant digits.
  char digits[20];
  std::size_t count = 0;
  for (std::size_t i = negative ? 1 : 0; i < mark; ++i) {
    if (text[i] != '.') digits[count++] = text[i];
  }
  int exponent = 0;
  const std::string_view exponentText = text.substr(mark + 1);
  // std::from_chars takes a leading minus but refuses a plus.
  const std::size_t skip = exponentText.front() == '+' ? 1 : 0;
  std::from_chars(exponentText.data() + skip, exponentText.data() + exponentText.size(), exponent);
  // Scientific form has one digit before the point and layOut expects none, so the exponent rises
  // by one: 1.5e-7 becomes "15" with n = -6.
  return layOut(out, negative, std::string_view(digits, count), exponent + 1);
}

// ECMAScript's NonDecimalIntegerLiteral value, rounded to the nearest double.
// The digits are rewritten in hexadecimal, which std::from_chars reads with
// correct rounding however long the text is.
double readRadixInteger(std::string_view digits, int bitsPerDigit) {
  const auto digitValue = [](char c) -> int {
    if (isDigit(c)) return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    // Above every radix used here, so the caller's range check rejects the character.
    return 99;
  };
  const int radix = 1 << bitsPerDigit;
  std::string hex;
  hex.reserve(digits.size() * static_cast<std::size_t>(bitsPerDigit) / 4 + 2);
  // Bits waiting to be written, aligned so that the total is a multiple of 4.
  const std::size_t totalBits = digits.size() * static_cast<std::size_t>(bitsPerDigit);
  // Counts the padding as zero bits already read. Octal "17" has 6 bits, so 2 are padded: the 1
  // completes the hex digit 0 and the 7 completes f, giving "0f", which is 15.
  int pendingBits = static_cast<int>((4 - totalBits % 4) % 4);
  unsigned pending = 0;
  for (const char c : digits) {
    const int value = digitValue(c);
    if (value >= radix) return std::numeric_limits<double>::quiet_NaN();
    pending = (pending << bitsPerDigit) | static_cast<unsigned>(value);
    pendingBits += bitsPerDigit;
    while (pendingBits >= 4) {
      pendingBits -= 4;
      hex += "0123456789abcdef"[(pending >> pendingBits) & 0xF];
    }
    // Keeps just the bits not yet written, at most three, so `pending` cannot overflow on long
    // input.
    pending &= (1u << pendingBits) - 1;
  }
  double result = 0;
  const auto [end, ec] =
      std::from_chars(hex.data(), hex.data() + hex.size(), result, std::chars_format::hex);
  // An integer is either zero or at least 1, so out of range can only mean too large.
  if (ec == std::errc::result_out_of_range) return std::numeric_limits<double>::infinity();
  return result;
}

// The decimal exponent of the first significant digit of a checked decimal
// literal without sign, for telling overflow from underflow. Saturates.
std::int64_t leadingExponent(std::string_view literal) {
  constexpr std::int64_t kLimit = 1'000'000'000;
  std::int64_t exponent = 0;
  const std::size_t mark = literal.find_first_of("eE");
  if (mark != std::string_view::npos) {
    std::size_t i = mark + 1;
    // Reading literal[i] relies on isUnsignedDecimal having found a digit after the mark.
    const bool negative = literal[i] == '-';
    if (literal[i] == '-' || literal[i] == '+') ++i;
    for (; i < literal.size(); ++i) exponent = std::min(kLimit, exponent * 10 + (literal[i] - '0'));
    if (negative) exponent = -exponent;
  }
  const std::string_view mantissa = literal.substr(0, mark);
  const std::size_t point = std::min(mantissa.find('.'), mantissa.size());
  const std::size_t first = mantissa.find_first_of("123456789");
  if (first == std::string_view::npos) return 0;
  // "123.4" has first = 0 and point = 3, giving 2; "0.05" has first = 3 and point = 1, giving -2.
  const auto offset = static_cast<std::int64_t>(first < point ? point - first - 1 : 0) -
                      static_cast<std::int64_t>(first > point ? first - point : 0);
  return exponent + std::clamp(offset, -kLimit, kLimit);
}

// StrUnsignedDecimalLiteral without Infinity: digits with an optional
// fraction (at least one digit in all), then an optional exponent.
bool isUnsignedDecimal(std::string_view text) {
  std::size_t i = 0;
  std::size_t mantissaDigits = 0;
  while (i < text.size() && isDigit(text[i])) ++i, ++mantissaDigits;
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && isDigit(text[i])) ++i, ++mantissaDigits;
  }
  // Accepts "5." and ".5" but not a lone ".".
  if (mantissaDigits == 0) return false;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    const std::size_t exponentStart = i;
    while (i < text.size() && isDigit(text[i])) ++i;
    if (i == exponentStart) return false;
  }
  return i == text.size();
}

double readUnsignedDecimal(std::string_view literal) {
  double result = 0;
  const auto [end, ec] = std::from_chars(literal.data(), literal.data() + literal.size(), result,
                                         std::chars_format::general);
  if (ec == std::errc::result_out_of_range) {
    // std::from_chars reports both extremes with the same error and leaves `result` unchanged, so
    // the leading exponent decides: "1e400" gives 400 and Infinity, "1e-400" gives -400 and 0.
    return leadingExponent(literal) >= 0 ? std::numeric_limits<double>::infinity() : 0.0;
  }
  if (ec != std::errc() || end != literal.data() + literal.size()) {
    return std::numeric_limits<double>::quiet_NaN();
  }
  return result;
}

}  // namespace

std::string numberToString(double value) {
  // The longest text is 25 characters: a minus, "0.", five zeros and 17 digits.
  char buffer[32];
  return std::string(buffer, writeNumber(buffer, value));
}

void appendNumber(std::string& out, double value) {
  char buffer[32];
  out.append(buffer, writeNumber(buffer, value));
}

double stringToNumber(std::string_view text) {
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  const std::string_view trimmed = trim(text);
  if (trimmed.empty()) return 0;

  // A bare "0x" has no digits and falls through to the decimal check, which makes it NaN. So does
  // a signed prefix such as "-0x10".
  if (trimmed.size() > 2 && trimmed[0] == '0') {
    const std::string_view digits = trimmed.substr(2);
    switch (trimmed[1]) {
      case 'x':
      case 'X':
        return readRadixInteger(digits, 4);
      case 'o':
      case 'O':
        return readRadixInteger(digits, 3);
      case 'b':
      case 'B':
        return readRadixInteger(digits, 1);
      default:
        break;
    }
  }

  const bool negative = trimmed[0] == '-';
  const std::string_view unsignedText =
      trimmed[0] == '-' || trimmed[0] == '+' ? trimmed.substr(1) : trimmed;
  double magnitude = kNaN;
  if (unsignedText == "Infinity") {
    magnitude = std::numeric_limits<double>::infinity();
  } else if (isUnsignedDecimal(unsignedText)) {
    // The grammar check also keeps out "inf" and "nan", which std::from_chars would accept.
    magnitude = readUnsignedDecimal(unsignedText);
  }
  // Negating the magnitude, instead of parsing the sign with it, makes "-0" give -0; NaN stays
  // NaN.
  return negative ? -magnitude : magnitude;
}

}  // namespace quorvix::text
