/*
 * Measures, cuts, pads and converts UTF-8 text in UTF-16 code units. Counting looks at raw bytes,
 * eight at a time and then singly, and decodes nothing; cutting and converting go character by
 * character through decodeUtf8 and appendUtf8, with shortcuts for ASCII. The functions share no
 * state, and an unpaired surrogate travels as a three-byte sequence.
 */
#include "text/utf16.h"

#include <bit>
#include <cstdint>
#include <cstring>

#include "text/string_fill.h"
#include "text/utf8.h"

namespace quorvix::text {

namespace {

constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;

std::uint64_t loadWord(const char* p) {
  std::uint64_t word;
  // Copied because the position need not be aligned for a 64-bit read.
  std::memcpy(&word, p, sizeof word);
  return word;
}

// UTF-16 code units of eight bytes of UTF-8: every byte that is not a
// continuation byte (10xxxxxx) starts a unit, and a four-byte lead (11110xxx)
// starts two. Shifting left by one moves each byte's bit 6 to bit 7, so the
// tests run on all eight bytes at once.
std::size_t unitsInWord(std::uint64_t word) {
  if ((word & kHighBits) == 0) return 8;
  const std::uint64_t continuation = word & ~(word << 1) & kHighBits;
  // Bits shifted in from a neighbouring byte land below bit 7, so the mask drops them. For F0 9F
  // 98 80 and four ASCII letters this gives 8 - 3 + 1 = 6 units.
  const std::uint64_t fourByteLead = word & (word << 1) & (word << 2) & (word << 3) & kHighBits;
  return 8 - std::popcount(continuation) + std::popcount(fourByteLead);
}

std::size_t unitsInByte(unsigned char byte) {
  if ((byte & 0xC0) == 0x80) return 0;
  return byte >= 0xF0 ? 2 : 1;
}

// Needs a code point of at least 0x10000, or the subtraction wraps; 0x1F600 gives 0xD83D.
void appendHighSurrogate(std::string& out, char32_t codePoint) {
  appendUtf8(out, 0xD800 + ((codePoint - 0x10000) >> 10));
}

std::string pad(std::string_view text, std::size_t width, char fill, bool atEnd) {
  const std::size_t length = utf16Length(text);
  // Also keeps the unsigned width - length below from wrapping.
  if (length >= width) return std::string(text);
  std::string out;
  out.reserve(text.size() + (width - length));
  if (atEnd) out.append(text);
  out.append(width - length, fill);
  if (!atEnd) out.append(text);
  return out;
}

}  // namespace

std::size_t utf16Length(std::string_view text) {
  std::size_t units = 0;
  std::size_t pos = 0;
  // A word may split a character: each byte is counted by itself, so the sums still agree.
  for (; pos + 8 <= text.size(); pos += 8) units += unitsInWord(loadWord(text.data() + pos));
  for (; pos < text.size(); ++pos) units += unitsInByte(static_cast<unsigned char>(text[pos]));
  return units;
}

std::string utf16Prefix(std::string_view text, std::size_t units) {
  std::size_t pos = 0;
  std::size_t taken = 0;
  while (pos < text.size() && taken < units) {
    // Eight ASCII bytes are eight units, so the jump needs that many left in both the budget and
    // the text.
    if (units - taken >= 8 && pos + 8 <= text.size()) {
      const std::uint64_t word = loadWord(text.data() + pos);
      if ((word & kHighBits) == 0) {
        pos += 8;
        taken += 8;
        continue;
      }
    }
    const DecodedChar decoded = decodeUtf8(text, pos);
    const std::size_t width = decoded.codePoint >= 0x10000 ? 2 : 1;
    // Reached only by a two-unit character with one unit left: one unit of U+1F600 returns ED A0
    // BD, the bytes of 0xD83D.
    if (taken + width > units) {
      std::string out(text.substr(0, pos));
      appendHighSurrogate(out, decoded.codePoint);
      return out;
    }
    pos += decoded.length;
    taken += width;
  }
  return std::string(text.substr(0, pos));
}

std::string padEnd(std::string_view text, std::size_t width, char fill) {
  return pad(text, width, fill, true);
}

std::string padStart(std::string_view text, std::size_t width, char fill) {
  return pad(text, width, fill, false);
}

std::u16string toUtf16(std::string_view text) {
  std::u16string out;
  // Enough for the whole result, since no character has more units than bytes, so the advised
  // buffer is never reallocated.
  out.reserve(text.size());
  adviseLargeFill(reinterpret_cast<char*>(out.data()), out.capacity() * sizeof(char16_t));
  std::size_t pos = 0;
  while (pos < text.size()) {
    const auto byte = static_cast<unsigned char>(text[pos]);
    if (byte < 0x80) {
      out += static_cast<char16_t>(byte);
      ++pos;
      continue;
    }
    const DecodedChar decoded = decodeUtf8(text, pos);
    if (decoded.codePoint >= 0x10000) {
      out += static_cast<char16_t>(0xD800 + ((decoded.codePoint - 0x10000) >> 10));
      out += static_cast<char16_t>(0xDC00 + ((decoded.codePoint - 0x10000) & 0x3FF));
    } else {
      out += static_cast<char16_t>(decoded.codePoint);
    }
    pos += decoded.length;
  }
  return out;
}

std::string fromUtf16(std::u16string_view text) {
  std::string out;
  // Exact for ASCII only; other units can take up to three bytes, and the string then grows.
  out.reserve(text.size());
  adviseLargeFill(out.data(), out.capacity());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t unit = text[i];
    if (unit < 0x80) {
      out += static_cast<char>(unit);
      continue;
    }
    const bool high = unit >= 0xD800 && unit <= 0xDBFF;
    if (high && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      // For 0xD83D 0xDE00: 0x10000 + 0xF400 + 0x200 = 0x1F600.
      appendUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (text[i + 1] - 0xDC00));
      ++i;
      continue;
    }
    // Anything else, an unpaired surrogate included, is one code point.
    appendUtf8(out, unit);
  }
  return out;
}

}  // namespace quorvix::text
