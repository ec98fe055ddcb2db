#include "text/percent_encoding.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <optional>

#include "text/string_fill.h"

namespace quorvix::text {

namespace {

constexpr char kUpperHex[] = "0123456789ABCDEF";
constexpr std::uint8_t kNotHex = 0xFF;

constexpr std::array<std::uint8_t, 256> makeHexTable() {
  std::array<std::uint8_t, 256> table{};
  for (auto& v : table) v = kNotHex;
  for (int c = '0'; c <= '9'; ++c) table[c] = static_cast<std::uint8_t>(c - '0');
  for (int c = 'A'; c <= 'F'; ++c) table[c] = static_cast<std::uint8_t>(c - 'A' + 10);
  for (int c = 'a'; c <= 'f'; ++c) table[c] = static_cast<std::uint8_t>(c - 'a' + 10);
  return table;
}
constexpr auto kHexValue = makeHexTable();

// The characters encodeURIComponent leaves alone.
constexpr std::array<bool, 256> makeUnreservedTable() {
  std::array<bool, 256> table{};
  for (int c = 'A'; c <= 'Z'; ++c) table[c] = true;
  for (int c = 'a'; c <= 'z'; ++c) table[c] = true;
  for (int c = '0'; c <= '9'; ++c) table[c] = true;
  for (const char c : std::string_view("-_.!~*'()")) table[static_cast<unsigned char>(c)] = true;
  return table;
}
constexpr auto kUnreserved = makeUnreservedTable();

inline std::uint8_t byteAt(std::string_view text, std::size_t pos) {
  return static_cast<std::uint8_t>(text[pos]);
}

inline bool isContinuation(std::uint8_t b) {
  return (b & 0xC0) == 0x80;
}

// What a multi-byte sequence at some position is. Invalid bytes cannot come
// from a JavaScript string; they are treated as U+FFFD over their maximal
// ill-formed subpart, as every UTF-8 decoder in the core does.
enum class SequenceKind { Valid, HighSurrogate, LowSurrogate, Invalid };
struct Sequence {
  SequenceKind kind;
  std::size_t length;
};

Sequence scanSequence(std::string_view text, std::size_t pos) {
  const std::uint8_t lead = byteAt(text, pos);
  const std::size_t left = text.size() - pos;
  std::size_t need = 0;
  std::uint8_t lo = 0x80;
  std::uint8_t hi = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    need = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    need = 3;
    if (lead == 0xE0) lo = 0xA0;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    need = 4;
    if (lead == 0xF0) lo = 0x90;
    if (lead == 0xF4) hi = 0x8F;
  } else {
    return {SequenceKind::Invalid, 1};
  }
  if (left < 2) return {SequenceKind::Invalid, 1};
  const std::uint8_t second = byteAt(text, pos + 1);
  if (second < lo || second > hi) return {SequenceKind::Invalid, 1};
  for (std::size_t i = 2; i < need; ++i) {
    if (pos + i >= text.size() || !isContinuation(byteAt(text, pos + i))) {
      return {SequenceKind::Invalid, i};
    }
  }
  if (lead == 0xED && second >= 0xA0) {
    return {second >= 0xB0 ? SequenceKind::LowSurrogate : SequenceKind::HighSurrogate, 3};
  }
  return {SequenceKind::Valid, need};
}

// Exact for UTF-8 and WTF-8 text: every byte is either kept or becomes %XX.
std::size_t encodedSize(std::string_view text) {
  std::size_t size = text.size();
  for (const char c : text) size += kUnreserved[static_cast<unsigned char>(c)] ? 0 : 2;
  return size;
}

inline char* writeEscape(char* dst, std::uint8_t b) {
  dst[0] = '%';
  dst[1] = kUpperHex[b >> 4];
  dst[2] = kUpperHex[b & 0xF];
  return dst + 3;
}

// The code point of a surrogate pair kept as two WTF-8 halves.
char32_t joinSurrogates(std::string_view text, std::size_t pos) {
  const auto unit = [&](std::size_t at) -> char32_t {
    return ((byteAt(text, at) & 0x0F) << 12) | ((byteAt(text, at + 1) & 0x3F) << 6) |
           (byteAt(text, at + 2) & 0x3F);
  };
  return 0x10000 + ((unit(pos) - 0xD800) << 10) + (unit(pos + 3) - 0xDC00);
}

// Bytes that are not UTF-8 cannot come from a JavaScript string; they stand
// for U+FFFD over their maximal ill-formed subpart, as everywhere in the core.
// Surrogates in WTF-8 are kept: they are the encoder's to judge.
std::string replaceInvalidSequences(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 16);
  std::size_t pos = 0;
  while (pos < text.size()) {
    if (byteAt(text, pos) < 0x80) {
      out += text[pos++];
      continue;
    }
    const Sequence seq = scanSequence(text, pos);
    if (seq.kind == SequenceKind::Invalid) {
      out += "\xEF\xBF\xBD";
    } else {
      out.append(text.substr(pos, seq.length));
    }
    pos += seq.length;
  }
  return out;
}

enum class EncodeOutcome { Done, LoneSurrogate, InvalidBytes };

// Writes the encoding of `text` to `dst`, which holds encodedSize(text)
// bytes; answers the end of what was written, or where it stopped.
EncodeOutcome encodeInto(std::string_view text, char*& dst) {
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::uint8_t b = byteAt(text, pos);
    if (kUnreserved[b]) {
      *dst++ = static_cast<char>(b);
      ++pos;
      continue;
    }
    if (b < 0x80) {
      dst = writeEscape(dst, b);
      ++pos;
      continue;
    }
    const Sequence seq = scanSequence(text, pos);
    switch (seq.kind) {
      case SequenceKind::Valid:
        for (std::size_t i = 0; i < seq.length; ++i) dst = writeEscape(dst, byteAt(text, pos + i));
        pos += seq.length;
        break;
      case SequenceKind::HighSurrogate: {
        // Two WTF-8 halves side by side are one character to JavaScript.
        const bool paired =
            pos + 3 < text.size() && scanSequence(text, pos + 3).kind == SequenceKind::LowSurrogate;
        if (!paired) return EncodeOutcome::LoneSurrogate;
        const char32_t cp = joinSurrogates(text, pos);
        dst = writeEscape(dst, static_cast<std::uint8_t>(0xF0 | (cp >> 18)));
        dst = writeEscape(dst, static_cast<std::uint8_t>(0x80 | ((cp >> 12) & 0x3F)));
        dst = writeEscape(dst, static_cast<std::uint8_t>(0x80 | ((cp >> 6) & 0x3F)));
        dst = writeEscape(dst, static_cast<std::uint8_t>(0x80 | (cp & 0x3F)));
        pos += 6;
        break;
      }
      case SequenceKind::LowSurrogate:
        return EncodeOutcome::LoneSurrogate;
      case SequenceKind::Invalid:
        // U+FFFD may need more room than its bytes were given.
        return EncodeOutcome::InvalidBytes;
    }
  }
  return EncodeOutcome::Done;
}

// Reads "%XX" at `pos`: the byte, or -1.
inline int readEscape(std::string_view text, std::size_t pos) {
  if (pos + 2 >= text.size() || text[pos] != '%') return -1;
  const std::uint8_t hi = kHexValue[byteAt(text, pos + 1)];
  const std::uint8_t lo = kHexValue[byteAt(text, pos + 2)];
  if (hi == kNotHex || lo == kNotHex) return -1;
  return (hi << 4) | lo;
}

// ECMA-262 Decode with an empty reserved set. Writes to `dst`, which has room
// for text.size() bytes.
std::optional<PercentError> decodeInto(std::string_view text, char*& dst) {
  std::size_t pos = 0;
  while (pos < text.size()) {
    if (text[pos] != '%') {
      *dst++ = text[pos++];
      continue;
    }
    const int lead = readEscape(text, pos);
    if (lead < 0) return PercentError::BadEscape;
    pos += 3;
    if (lead < 0x80) {
      *dst++ = static_cast<char>(lead);
      continue;
    }
    // The lead byte announces the length; each following byte must be an
    // escape of its own, and together they must be UTF-8.
    std::size_t need = 0;
    if ((lead & 0xE0) == 0xC0) {
      need = 2;
    } else if ((lead & 0xF0) == 0xE0) {
      need = 3;
    } else if ((lead & 0xF8) == 0xF0) {
      need = 4;
    } else {
      return PercentError::BadUtf8;
    }
    char bytes[4] = {static_cast<char>(lead)};
    for (std::size_t i = 1; i < need; ++i) {
      if (pos >= text.size() || text[pos] != '%') return PercentError::BadUtf8;
      const int b = readEscape(text, pos);
      if (b < 0) return PercentError::BadEscape;
      if (!isContinuation(static_cast<std::uint8_t>(b))) return PercentError::BadUtf8;
      bytes[i] = static_cast<char>(b);
      pos += 3;
    }
    const Sequence seq = scanSequence(std::string_view(bytes, need), 0);
    if (seq.kind != SequenceKind::Valid || seq.length != need) return PercentError::BadUtf8;
    std::memcpy(dst, bytes, need);
    dst += need;
  }
  return std::nullopt;
}

}  // namespace

std::expected<std::string, PercentError> encodeUriComponent(std::string_view text) {
  EncodeOutcome outcome = EncodeOutcome::Done;
  std::string out;
  fillString(out, encodedSize(text), [&](char* buffer, std::size_t) {
    char* dst = buffer;
    outcome = encodeInto(text, dst);
    return static_cast<std::size_t>(dst - buffer);
  });
  switch (outcome) {
    case EncodeOutcome::Done:
      return out;
    case EncodeOutcome::LoneSurrogate:
      return std::unexpected(PercentError::LoneSurrogate);
    case EncodeOutcome::InvalidBytes:
      return encodeUriComponent(replaceInvalidSequences(text));
  }
  return out;
}

std::expected<std::string, PercentError> decodeUriComponent(std::string_view text) {
  std::optional<PercentError> error;
  std::string out;
  // Decoding never lengthens the text.
  fillString(out, text.size(), [&](char* buffer, std::size_t) {
    char* dst = buffer;
    error = decodeInto(text, dst);
    return static_cast<std::size_t>(dst - buffer);
  });
  if (error) return std::unexpected(*error);
  return out;
}

bool containsPercentEscape(std::string_view text) {
  std::size_t pos = 0;
  while (pos < text.size()) {
    const void* found = std::memchr(text.data() + pos, '%', text.size() - pos);
    if (!found) return false;
    pos = static_cast<std::size_t>(static_cast<const char*>(found) - text.data());
    if (readEscape(text, pos) >= 0) return true;
    ++pos;
  }
  return false;
}

}  // namespace quorvix::text
