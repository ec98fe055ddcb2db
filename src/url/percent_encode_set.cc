/*
 * Escapes the bytes that a given set contains and turns escapes back into bytes, one pass each
 * way, with malformed escapes copied through unchanged.
 */
#include "url/percent_encode_set.h"

#include <optional>

namespace quorvix::url {

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

std::optional<unsigned> hexValue(char c) {
  if (c >= '0' && c <= '9') return static_cast<unsigned>(c - '0');
  if (c >= 'A' && c <= 'F') return static_cast<unsigned>(c - 'A' + 10);
  if (c >= 'a' && c <= 'f') return static_cast<unsigned>(c - 'a' + 10);
  return std::nullopt;
}

}  // namespace

void appendPercentEncoded(std::string& out, std::string_view bytes, const PercentEncodeSet& set) {
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (set.contains(byte)) {
      // The high four bits come first: byte 0xE9 has halves 14 and 9 and is written "%E9".
      out += '%';
      out += kHexDigits[byte >> 4];
      out += kHexDigits[byte & 0xF];
    } else {
      out += c;
    }
  }
}

std::string percentEncode(std::string_view bytes, const PercentEncodeSet& set) {
  std::string out;
  out.reserve(bytes.size());
  appendPercentEncoded(out, bytes, set);
  return out;
}

std::string percentDecode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // The second digit sits at i + 2 and must lie inside the text: "%41" decodes to "A", while
    // "%4" is copied as it is.
    if (text[i] == '%' && i + 2 < text.size()) {
      const auto high = hexValue(text[i + 1]);
      const auto low = hexValue(text[i + 2]);
      if (high && low) {
        out += static_cast<char>((*high << 4) | *low);
        // Skips both digits, and the loop's own step passes the "%". Decoded bytes are not read
        // again, so "%2541" becomes "%41", not "A".
        i += 2;
        continue;
      }
    }
    out += text[i];
  }
  return out;
}

}  // namespace quorvix::url
