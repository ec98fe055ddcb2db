#include "text/trim.h"

#include "text/utf8.h"

namespace quorvix::text {

namespace {

bool isContinuation(unsigned char byte) {
  return (byte & 0xC0) == 0x80;
}

// The byte length of the trimmable character that starts at `pos`, or 0.
std::size_t trimmableAt(std::string_view text, std::size_t pos) {
  const DecodedChar decoded = decodeUtf8(text, pos);
  // An ill-formed sequence decodes to U+FFFD, which is not trimmable.
  return isTrimmable(decoded.codePoint) ? decoded.length : 0;
}

// The byte length of the trimmable character that ends at `end`, or 0. Every
// trimmable character is at most three bytes long.
std::size_t trimmableBefore(std::string_view text, std::size_t end) {
  std::size_t start = end - 1;
  while (start > 0 && end - start < 3 && isContinuation(static_cast<unsigned char>(text[start]))) {
    --start;
  }
  const DecodedChar decoded = decodeUtf8(text, start);
  if (start + decoded.length != end) return 0;
  return isTrimmable(decoded.codePoint) ? decoded.length : 0;
}

}  // namespace

bool isLineTerminator(char32_t codePoint) {
  return codePoint == 0x0A || codePoint == 0x0D || codePoint == 0x2028 || codePoint == 0x2029;
}

bool isTrimmable(char32_t codePoint) {
  switch (codePoint) {
    case 0x09:
    case 0x0B:
    case 0x0C:
    case 0x20:
    case 0xA0:
    case 0xFEFF:
    // The space separators (Zs) beyond U+0020 and U+00A0.
    case 0x1680:
    case 0x202F:
    case 0x205F:
    case 0x3000:
      return true;
    default:
      return (codePoint >= 0x2000 && codePoint <= 0x200A) || isLineTerminator(codePoint);
  }
}

std::string_view trimStart(std::string_view text) {
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t length = trimmableAt(text, pos);
    if (length == 0) break;
    pos += length;
  }
  return text.substr(pos);
}

std::string_view trimEnd(std::string_view text) {
  std::size_t end = text.size();
  while (end > 0) {
    const std::size_t length = trimmableBefore(text, end);
    if (length == 0) break;
    end -= length;
  }
  return text.substr(0, end);
}

std::string_view trim(std::string_view text) {
  return trimEnd(trimStart(text));
}

}  // namespace quorvix::text
