#pragma once

// The faults of reading JSON text, described in words a user can act on. The
// reader and the reformatter build their errors here, so that both describe
// the same fault in the same words.

#include <cstddef>
#include <string>
#include <string_view>

namespace quorvix::json {

// Containers nested deeper than this are refused.
inline constexpr std::size_t kMaxNestingDepth = 10000;

struct JsonError {
  // For example "Unexpected character 'x' at line 3, column 5".
  std::string description;
  std::size_t offset = 0;  // byte offset of the fault in the text read
  // Lines are counted from 1 at every line feed; columns from 1 in code points.
  std::size_t line = 1;
  std::size_t column = 1;

  friend bool operator==(const JsonError&, const JsonError&) = default;
};

// A character that cannot stand at `offset`; at the end of the text this is
// "Unexpected end of input".
JsonError unexpectedCharacter(std::string_view text, std::size_t offset);
// A string whose closing quote is missing; `quote` is its opening quote.
JsonError unterminatedString(std::string_view text, std::size_t quote);
// A raw character below U+0020 inside a string.
JsonError controlCharacterInString(std::string_view text, std::size_t offset);
// A backslash at `offset` that does not begin a valid escape.
JsonError badEscape(std::string_view text, std::size_t offset);
// The opening bracket at `offset` goes beyond kMaxNestingDepth.
JsonError nestingTooDeep(std::string_view text, std::size_t offset);

}  // namespace quorvix::json
