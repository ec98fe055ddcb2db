/*
 * Works on tokens in two stages. The scan functions check a token against the grammar and answer
 * where it ends, without looking at what follows it. decodeStringBody and numberValue then convert
 * the token's text and rely on that check, so they index without testing bounds. Nothing is
 * remembered between calls; the caller carries the position.
 */
#include "json/json_lexer.h"

#include <charconv>
#include <cstdint>
#include <limits>
#include <system_error>

#include "text/utf8.h"

namespace quorvix::json {

namespace {

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

bool isHexDigit(char c) {
  return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Only for characters isHexDigit accepts. The tests rely on the ASCII order: digits, then
// capitals, then small letters.
unsigned hexValue(char c) {
  if (c <= '9') return static_cast<unsigned>(c - '0');
  if (c >= 'a') return static_cast<unsigned>(c - 'a' + 10);
  return static_cast<unsigned>(c - 'A' + 10);
}

// Needs four checked digits at `pos`: "004A" gives 4 * 16 + 10 = 74.
unsigned readHex4(std::string_view text, std::size_t pos) {
  unsigned value = 0;
  for (std::size_t i = 0; i < 4; ++i) value = value * 16 + hexValue(text[pos + i]);
  return value;
}

std::size_t skipDigits(std::string_view text, std::size_t pos) {
  while (pos < text.size() && isDigit(text[pos])) ++pos;
  return pos;
}

}  // namespace

// Jumps from one special byte to the next, so ordinary text is never examined here. A string cut
// off by the end of the text is reported at its opening quote, other faults where they stand.
std::expected<StringToken, JsonError> scanString(std::string_view text, std::size_t quote) {
  StringToken token;
  std::size_t pos = quote + 1;
  while (true) {
    pos = findStringSpecial(text, pos);
    if (pos >= text.size()) return std::unexpected(unterminatedString(text, quote));
    const char c = text[pos];
    if (c == '"') {
      token.end = pos + 1;
      return token;
    }
    if (c == '\\') {
      token.hasEscapes = true;
      if (pos + 1 >= text.size()) return std::unexpected(unterminatedString(text, quote));
      switch (text[pos + 1]) {
        case '"':
        case '\\':
        case '/':
        case 'b':
        case 'f':
        case 'n':
        case 'r':
        case 't':
          pos += 2;
          continue;
        case 'u':
          for (std::size_t i = pos + 2; i < pos + 6; ++i) {
            if (i >= text.size()) return std::unexpected(unterminatedString(text, quote));
            if (!isHexDigit(text[i])) return std::unexpected(badEscape(text, pos));
          }
          pos += 6;
          continue;
        default:
          return std::unexpected(badEscape(text, pos));
      }
    }
    if (static_cast<unsigned char>(c) < 0x20) {
      return std::unexpected(controlCharacterInString(text, pos));
    }
    // 0xED: a surrogate only when the next byte is A0..BF.
    if (isWtf8SurrogateAt(text, pos)) token.hasRawSurrogate = true;
    // Only 0xED gets this far. One step suffices, since its continuation bytes are not special and
    // the next search passes over them.
    ++pos;
  }
}

void decodeStringBody(std::string_view body, std::string& out) {
  std::size_t pos = 0;
  while (pos < body.size()) {
    const std::size_t slash = body.find('\\', pos);
    if (slash == std::string_view::npos) {
      out.append(body.substr(pos));
      return;
    }
    out.append(body.substr(pos, slash - pos));
    // scanString accepts no body that ends in a lone backslash, so this byte exists.
    const char kind = body[slash + 1];
    pos = slash + 2;
    switch (kind) {
      case 'b':
        out += '\b';
        continue;
      case 'f':
        out += '\f';
        continue;
      case 'n':
        out += '\n';
        continue;
      case 'r':
        out += '\r';
        continue;
      case 't':
        out += '\t';
        continue;
      case 'u':
        break;
      default:
        out += kind;
        continue;  // " \ /
    }
    char32_t unit = readHex4(body, pos);
    pos += 4;
    // Looks for a second escape without consuming it. If that is not a low surrogate, `pos` stays
    // put: the first unit is written alone and the next round decodes the second.
    if (unit >= 0xD800 && unit <= 0xDBFF && pos + 6 <= body.size() && body[pos] == '\\' &&
        body[pos + 1] == 'u') {
      const char32_t low = readHex4(body, pos + 2);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
        pos += 6;
      }
    }
    text::appendUtf8(out, unit);
  }
}

// Follows the grammar part by part: sign, integer, fraction, exponent. `start` must lie inside the
// text. A point or exponent mark without a digit after it is a fault at the place where the digit
// was due.
std::expected<NumberToken, JsonError> scanNumber(std::string_view text, std::size_t start) {
  std::size_t pos = start;
  if (text[pos] == '-') ++pos;
  if (pos >= text.size() || !isDigit(text[pos])) {
    return std::unexpected(unexpectedCharacter(text, pos));
  }
  const std::size_t digitsStart = pos;
  // A leading zero is the whole integer part. For "01" the token is "0", and the 1 is left for the
  // caller to refuse.
  pos = text[pos] == '0' ? pos + 1 : skipDigits(text, pos);
  NumberToken token;
  // The sign is not counted. Fifteen digits stay below 2^53, up to which a double holds every
  // integer.
  token.isShortInteger = pos - digitsStart <= 15;
  if (pos < text.size() && text[pos] == '.') {
    token.isShortInteger = false;
    token.hasFraction = true;
    ++pos;
    if (pos >= text.size() || !isDigit(text[pos])) {
      return std::unexpected(unexpectedCharacter(text, pos));
    }
    pos = skipDigits(text, pos);
  }
  if (pos < text.size() && (text[pos] == 'e' || text[pos] == 'E')) {
    token.isShortInteger = false;
    token.hasExponent = true;
    ++pos;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) ++pos;
    if (pos >= text.size() || !isDigit(text[pos])) {
      return std::unexpected(unexpectedCharacter(text, pos));
    }
    pos = skipDigits(text, pos);
  }
  token.end = pos;
  return token;
}

double numberValue(std::string_view token) {
  double value = 0;
  const auto [end, ec] = std::from_chars(token.data(), token.data() + token.size(), value);
  // from_chars reports overflow and underflow with the same code and leaves `value` unchanged, so
  // the rest works out which it was.
  if (ec != std::errc::result_out_of_range) return value;

  // Out of range: decide between overflow and underflow from the decimal
  // exponent of the first significant digit.
  const bool negative = token[0] == '-';
  std::size_t pos = negative ? 1 : 0;
  std::int64_t magnitude = 0;  // exponent of the leading significant digit, before the 'e' part
  bool seenSignificant = false;
  bool inFraction = false;
  std::int64_t integerDigits = 0;
  std::int64_t leadingFractionZeros = 0;
  for (; pos < token.size() && token[pos] != 'e' && token[pos] != 'E'; ++pos) {
    const char c = token[pos];
    if (c == '.') {
      inFraction = true;
    } else if (!seenSignificant && c == '0') {
      if (inFraction) ++leadingFractionZeros;
    } else {
      seenSignificant = true;
      if (!inFraction) ++integerDigits;
    }
  }
  // 123e400 has three integer digits, so 2, and 2 + 400 is an overflow. 0.001e-400 has two leading
  // fraction zeros, so -3, and -3 - 400 is an underflow.
  magnitude = integerDigits > 0 ? integerDigits - 1 : -(leadingFractionZeros + 1);
  std::int64_t exponent = 0;
  if (pos < token.size()) {
    ++pos;
    bool negativeExponent = false;
    if (token[pos] == '+' || token[pos] == '-') negativeExponent = token[pos++] == '-';
    for (; pos < token.size(); ++pos) {
      // The cap keeps a long run of exponent digits from overflowing the integer.
      exponent = std::min<std::int64_t>(exponent * 10 + (token[pos] - '0'), 1'000'000'000);
    }
    if (negativeExponent) exponent = -exponent;
  }
  // The sign of the sum is enough, because only values already known to be out of range arrive
  // here.
  const bool overflow = seenSignificant && magnitude + exponent > 0;
  const double result = overflow ? std::numeric_limits<double>::infinity() : 0.0;
  // Negating keeps the sign of zero: -1e-400 gives -0.0.
  return negative ? -result : result;
}

// The fault is placed at the first character that differs, or at the end of a text that stops
// early. "truex" passes with the end at the x, which the caller must then refuse.
std::expected<std::size_t, JsonError> scanLiteral(std::string_view text, std::size_t start,
                                                  std::string_view word) {
  for (std::size_t i = 0; i < word.size(); ++i) {
    if (start + i >= text.size() || text[start + i] != word[i]) {
      return std::unexpected(unexpectedCharacter(text, start + i));
    }
  }
  return start + word.size();
}

}  // namespace quorvix::json
