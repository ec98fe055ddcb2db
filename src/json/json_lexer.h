#pragma once

// The tokens of JSON text (ECMA-404), shared by the tree reader and the
// reformatter so that both accept exactly the same text. Positions are byte
// offsets into the whole text, which is UTF-8.

#include <cstddef>
#include <expected>
#include <string>
#include <string_view>

#include "json/json_error.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace quorvix::json {

inline bool isJsonWhitespace(char c) {
  return c == ' ' || c == '\n' || c == '\r' || c == '\t';
}

inline std::size_t skipWhitespace(std::string_view text, std::size_t pos) {
  while (pos < text.size() && isJsonWhitespace(text[pos])) ++pos;
  return pos;
}

// The first position from `pos` on that holds a double quote, a backslash, a
// byte below 0x20 or the byte 0xED (which may begin a WTF-8 surrogate); or
// text.size(). Everything before it can be copied into a string as it is.
// Inline: it runs once per string of a document, mostly over a few bytes.
inline std::size_t findStringSpecial(std::string_view text, std::size_t pos) {
  const char* data = text.data();
  const std::size_t end = text.size();
#if defined(__SSE2__)
  const __m128i quote = _mm_set1_epi8('"');
  const __m128i backslash = _mm_set1_epi8('\\');
  const __m128i surrogateLead = _mm_set1_epi8(static_cast<char>(0xED));
  const __m128i controlMax = _mm_set1_epi8(0x1F);
  while (pos + 16 <= end) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + pos));
    const __m128i control = _mm_cmpeq_epi8(_mm_max_epu8(bytes, controlMax), controlMax);
    const __m128i hits =
        _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, quote), _mm_cmpeq_epi8(bytes, backslash)),
                     _mm_or_si128(_mm_cmpeq_epi8(bytes, surrogateLead), control));
    const int mask = _mm_movemask_epi8(hits);
    if (mask != 0)
      return pos + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(mask)));
    pos += 16;
  }
#endif
  for (; pos < end; ++pos) {
    const auto c = static_cast<unsigned char>(data[pos]);
    if (c < 0x20 || c == '"' || c == '\\' || c == 0xED) return pos;
  }
  return end;
}

// True when the three bytes at `pos` are a WTF-8 surrogate (ED A0..BF xx).
inline bool isWtf8SurrogateAt(std::string_view text, std::size_t pos) {
  return static_cast<unsigned char>(text[pos]) == 0xED && pos + 1 < text.size() &&
         static_cast<unsigned char>(text[pos + 1]) >= 0xA0;
}

struct StringToken {
  std::size_t end = 0;           // just past the closing quote
  bool hasEscapes = false;       // the body holds backslash escapes
  bool hasRawSurrogate = false;  // the body holds WTF-8 surrogate bytes
};

// Checks the string whose opening quote is at `quote`.
std::expected<StringToken, JsonError> scanString(std::string_view text, std::size_t quote);

// Appends the text of a string body (between the quotes) that scanString has
// accepted: escapes are decoded, a pair of \u surrogate escapes becomes one
// character, and a lone surrogate escape is kept as WTF-8.
void decodeStringBody(std::string_view body, std::string& out);

struct NumberToken {
  std::size_t end = 0;
  // No fraction, no exponent and at most 15 digits: the double is exact and
  // its ECMAScript text is the token itself (bar "-0").
  bool isShortInteger = false;
  bool hasFraction = false;
  bool hasExponent = false;
};

// Checks the number that begins at `start` (a '-' or a digit).
std::expected<NumberToken, JsonError> scanNumber(std::string_view text, std::size_t start);

// The nearest double to a number token that scanNumber has accepted.
// Magnitudes beyond the double range read as ±Infinity and tiny ones as ±0,
// as ECMAScript reads them.
double numberValue(std::string_view token);

// Checks that `word` (true, false or null) stands at `start`; answers its end.
std::expected<std::size_t, JsonError> scanLiteral(std::string_view text, std::size_t start,
                                                  std::string_view word);

}  // namespace quorvix::json
