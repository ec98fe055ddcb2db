/*
 * Builds each JsonError from a byte offset into the whole text. The public functions only choose
 * the words, while at() derives the line and column and appends them to the description. No state
 * is kept, so the text passed must be the one the offset was measured in.
 */
#include "json/json_error.h"

#include <fmt/format.h>

#include "text/utf8.h"

namespace quorvix::json {

namespace {

JsonError at(std::string_view text, std::size_t offset, std::string_view what) {
  JsonError error;
  error.offset = offset;
  std::size_t lineStart = 0;
  for (std::size_t i = 0; i < offset; ++i) {
    if (text[i] == '\n') {
      ++error.line;
      lineStart = i + 1;
    }
  }
  for (std::size_t i = lineStart; i < offset; ++i) {
    // UTF-8 continuation bytes (10xxxxxx) are not counted, so a two-byte character advances the
    // column once.
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) ++error.column;
  }
  error.description = fmt::format("{} at line {}, column {}", what, error.line, error.column);
  return error;
}

// 'x' for a visible ASCII character, U+XXXX for anything else.
std::string nameOf(std::string_view text, std::size_t offset) {
  const char c = text[offset];
  if (c > ' ' && c < 0x7F) return fmt::format("'{}'", c);
  return fmt::format("U+{:04X}",
                     static_cast<std::uint32_t>(text::decodeUtf8(text, offset).codePoint));
}

}  // namespace

JsonError unexpectedCharacter(std::string_view text, std::size_t offset) {
  if (offset >= text.size()) {
    JsonError error = at(text, text.size(), "Unexpected end of input");
    // Drops the position from the words only; offset, line and column still point at the end.
    error.description = "Unexpected end of input";
    return error;
  }
  return at(text, offset, "Unexpected character " + nameOf(text, offset));
}

JsonError unterminatedString(std::string_view text, std::size_t quote) {
  return at(text, quote, "Unterminated string");
}

JsonError controlCharacterInString(std::string_view text, std::size_t offset) {
  return at(text, offset, "Control character " + nameOf(text, offset) + " in string");
}

JsonError badEscape(std::string_view text, std::size_t offset) {
  // Needs a byte after the backslash; scanString reports a backslash that ends the text as an
  // unterminated string instead.
  const char next = text[offset + 1];
  if (next == 'u') return at(text, offset, "Bad Unicode escape");
  if (next > ' ' && next < 0x7F) return at(text, offset, fmt::format("Bad escape \\{}", next));
  return at(text, offset, "Bad escape: backslash before " + nameOf(text, offset + 1));
}

JsonError nestingTooDeep(std::string_view text, std::size_t offset) {
  return at(text, offset, fmt::format("Nesting deeper than {} levels", kMaxNestingDepth));
}

}  // namespace quorvix::json
