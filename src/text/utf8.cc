#include "text/utf8.h"

#include <bit>
#include <cstdint>
#include <cstring>

namespace quorvix::text {

namespace {

constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;

std::uint64_t highBitsOfWord(const char* p) {
  std::uint64_t word;
  std::memcpy(&word, p, sizeof word);
  return word & kHighBits;
}

// The first position from `pos` that holds a byte above 0x7F, or
// text.size(). Long ASCII runs go 32 bytes a step, then eight bytes at a
// time; the lowest set high bit of a word (little-endian) names the byte.
std::size_t skipAscii(std::string_view text, std::size_t pos) {
  const char* data = text.data();
  while (pos + 32 <= text.size() &&
         (highBitsOfWord(data + pos) | highBitsOfWord(data + pos + 8) |
          highBitsOfWord(data + pos + 16) | highBitsOfWord(data + pos + 24)) == 0) {
    pos += 32;
  }
  while (pos + 8 <= text.size()) {
    const std::uint64_t high = highBitsOfWord(data + pos);
    if (high != 0) {
      if constexpr (std::endian::native == std::endian::little) {
        return pos + static_cast<std::size_t>(std::countr_zero(high)) / 8;
      }
      break;
    }
    pos += 8;
  }
  while (pos < text.size() && static_cast<unsigned char>(data[pos]) < 0x80) ++pos;
  return pos;
}

// One step of the WHATWG decoder: a code point and its length, or an
// ill-formed sequence (its maximal subpart, at least one byte).
struct Step {
  char32_t codePoint;
  std::size_t length;
  bool valid;
};

// `allowSurrogates` widens the byte after ED to 80..BF so that WTF-8
// surrogates decode; without it they are ill-formed like any other byte out of
// range, and only the lead byte is the ill-formed subpart.
Step decodeAt(std::string_view text, std::size_t pos, bool allowSurrogates) {
  const auto byteAt = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byteAt(pos);
  if (lead < 0x80) return {lead, 1, true};

  std::size_t needed = 0;
  char32_t codePoint = 0;
  unsigned char lower = 0x80;
  unsigned char upper = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    needed = 1;
    codePoint = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    needed = 2;
    codePoint = lead & 0x0F;
    if (lead == 0xE0) lower = 0xA0;
    if (lead == 0xED && !allowSurrogates) upper = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    needed = 3;
    codePoint = lead & 0x07;
    if (lead == 0xF0) lower = 0x90;
    if (lead == 0xF4) upper = 0x8F;
  } else {
    return {kReplacementChar, 1, false};
  }

  std::size_t length = 1;
  for (; length <= needed; ++length) {
    if (pos + length >= text.size()) return {kReplacementChar, length, false};
    const unsigned char byte = byteAt(pos + length);
    if (byte < lower || byte > upper) return {kReplacementChar, length, false};
    lower = 0x80;
    upper = 0xBF;
    codePoint = (codePoint << 6) | (byte & 0x3F);
  }
  return {codePoint, length, true};
}

// The length of the well-formed UTF-8 character that begins with the
// non-ASCII byte at `pos` (WTF-8 surrogates are ill-formed), or 0. The
// validator's hot path: it decodes nothing, it only checks the ranges.
std::size_t wellFormedLength(std::string_view text, std::size_t pos) {
  const auto byteAt = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const auto isContinuation = [](unsigned char byte) { return (byte & 0xC0) == 0x80; };
  const unsigned char lead = byteAt(pos);
  const std::size_t left = text.size() - pos;
  if (lead >= 0xC2 && lead <= 0xDF) return left >= 2 && isContinuation(byteAt(pos + 1)) ? 2 : 0;
  if (lead >= 0xE0 && lead <= 0xEF) {
    if (left < 3) return 0;
    const unsigned char second = byteAt(pos + 1);
    const unsigned char lower = lead == 0xE0 ? 0xA0 : 0x80;
    const unsigned char upper = lead == 0xED ? 0x9F : 0xBF;
    return second >= lower && second <= upper && isContinuation(byteAt(pos + 2)) ? 3 : 0;
  }
  if (lead >= 0xF0 && lead <= 0xF4) {
    if (left < 4) return 0;
    const unsigned char second = byteAt(pos + 1);
    const unsigned char lower = lead == 0xF0 ? 0x90 : 0x80;
    const unsigned char upper = lead == 0xF4 ? 0x8F : 0xBF;
    return second >= lower && second <= upper && isContinuation(byteAt(pos + 2)) &&
                   isContinuation(byteAt(pos + 3))
               ? 4
               : 0;
  }
  return 0;
}

// The position of the first byte that does not begin a well-formed UTF-8
// character (WTF-8 surrogates count as ill-formed), or text.size().
std::size_t firstInvalid(std::string_view text) {
  std::size_t pos = skipAscii(text, 0);
  while (pos < text.size()) {
    const std::size_t length = wellFormedLength(text, pos);
    if (length == 0) return pos;
    pos = skipAscii(text, pos + length);
  }
  return text.size();
}

bool isSurrogate(char32_t codePoint) {
  return codePoint >= 0xD800 && codePoint <= 0xDFFF;
}

}  // namespace

DecodedChar decodeUtf8(std::string_view text, std::size_t pos) {
  if (pos >= text.size()) return {kReplacementChar, 0};
  const Step step = decodeAt(text, pos, true);
  return {step.codePoint, step.length};
}

void appendUtf8(std::string& out, char32_t codePoint) {
  if (codePoint > 0x10FFFF) codePoint = kReplacementChar;
  if (codePoint < 0x80) {
    out += static_cast<char>(codePoint);
  } else if (codePoint < 0x800) {
    const char bytes[] = {static_cast<char>(0xC0 | (codePoint >> 6)),
                          static_cast<char>(0x80 | (codePoint & 0x3F))};
    out.append(bytes, 2);
  } else if (codePoint < 0x10000) {
    const char bytes[] = {static_cast<char>(0xE0 | (codePoint >> 12)),
                          static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F)),
                          static_cast<char>(0x80 | (codePoint & 0x3F))};
    out.append(bytes, 3);
  } else {
    const char bytes[] = {static_cast<char>(0xF0 | (codePoint >> 18)),
                          static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F)),
                          static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F)),
                          static_cast<char>(0x80 | (codePoint & 0x3F))};
    out.append(bytes, 4);
  }
}

bool isValidUtf8(std::string_view bytes) {
  return firstInvalid(bytes) == bytes.size();
}

std::string repairUtf8(std::string bytes) {
  const std::size_t bad = firstInvalid(bytes);
  if (bad == bytes.size()) return bytes;

  const std::string_view text = bytes;
  std::string out;
  out.reserve(bytes.size() + bytes.size() / 8);
  out.append(text.substr(0, bad));
  std::size_t pos = bad;
  while (pos < text.size()) {
    const std::size_t ascii = skipAscii(text, pos);
    out.append(text.substr(pos, ascii - pos));
    pos = ascii;
    if (pos >= text.size()) break;
    // Bytes from outside are UTF-8, not WTF-8: ED A0 80 is three ill-formed
    // bytes and becomes three U+FFFD, as TextDecoder makes it.
    const Step step = decodeAt(text, pos, false);
    if (step.valid) {
      out.append(text.substr(pos, step.length));
    } else {
      appendUtf8(out, kReplacementChar);
    }
    pos += step.length;
  }
  return out;
}

std::string toWellFormed(std::string_view text) {
  if (isValidUtf8(text)) return std::string(text);

  // A high and a low surrogate that follow each other form one character once
  // the text is read as UTF-16 (joining "\ud83d" and "\ude00" gives an emoji),
  // so such a pair becomes that character rather than two U+FFFD.
  std::string out;
  out.reserve(text.size());
  std::size_t pos = 0;
  while (pos < text.size()) {
    const Step step = decodeAt(text, pos, true);
    if (!isSurrogate(step.codePoint)) {
      if (step.valid) {
        out.append(text.substr(pos, step.length));
      } else {
        appendUtf8(out, kReplacementChar);
      }
      pos += step.length;
      continue;
    }
    if (step.codePoint <= 0xDBFF && pos + 3 < text.size()) {
      const Step next = decodeAt(text, pos + 3, true);
      if (next.codePoint >= 0xDC00 && next.codePoint <= 0xDFFF) {
        appendUtf8(out, 0x10000 + ((step.codePoint - 0xD800) << 10) + (next.codePoint - 0xDC00));
        pos += 6;
        continue;
      }
    }
    appendUtf8(out, kReplacementChar);
    pos += 3;
  }
  return out;
}

bool hasLoneSurrogate(std::string_view text) {
  std::size_t pos = 0;
  while (pos < text.size()) {
    const void* found = std::memchr(text.data() + pos, 0xED, text.size() - pos);
    if (found == nullptr) return false;
    pos = static_cast<std::size_t>(static_cast<const char*>(found) - text.data());
    const Step step = decodeAt(text, pos, true);
    if (!isSurrogate(step.codePoint)) {
      pos += step.length;
      continue;
    }
    // A high surrogate directly followed by a low one is a pair, not lone.
    if (step.codePoint <= 0xDBFF && pos + 3 < text.size()) {
      const Step next = decodeAt(text, pos + 3, true);
      if (next.codePoint >= 0xDC00 && next.codePoint <= 0xDFFF) {
        pos += 6;
        continue;
      }
    }
    return true;
  }
  return false;
}

std::string_view utf8Prefix(std::string_view text, std::size_t maxBytes) {
  if (text.size() <= maxBytes) return text;
  std::size_t cut = maxBytes;
  // Back to the first byte of the character the cut falls in.
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  return text.substr(0, cut);
}

}  // namespace quorvix::text
