/*
 * Checks how a byte offset into a JSON text becomes an error with a line, a column and a readable
 * description. Each factory function gets the text and the offset of the fault, and the tables
 * compare the finished error with fixed values. The wording is compared exactly, so changing a
 * message means changing it here too.
 */
#include "json/json_error.h"

#include <gtest/gtest.h>

namespace quorvix::json {
namespace {

TEST(JsonError, CountsLinesAtLineFeedsAndColumnsInCodePoints) {
  struct Case {
    std::string_view text;
    std::size_t offset;
    std::size_t line;
    std::size_t column;
  };
  // In the last text offset 12 is the comma: the nine bytes of the three characters count as three
  // columns, giving column 7 and not 13.
  const Case kCases[] = {
      {"x", 0, 1, 1},
      {"[1,x]", 3, 1, 4},
      {"[\n  1,\n  x]", 9, 3, 3},
      {"[\r\nx", 3, 2, 1},         // CR LF is one line break, counted at the LF
      {"[\"é日😀\",x]", 12, 1, 7},  // three characters of 2, 3 and 4 bytes
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    const JsonError error = unexpectedCharacter(c.text, c.offset);
    EXPECT_EQ(error.offset, c.offset);
    EXPECT_EQ(error.line, c.line);
    EXPECT_EQ(error.column, c.column);
  }
}

TEST(JsonError, DescribesEachFault) {
  struct Case {
    JsonError error;
    std::string_view description;
  };
  // Printable ASCII is quoted as it is, other characters as U+ and at least four hex digits. An
  // offset at the end of the text gives a message without a position.
  const Case kCases[] = {
      {unexpectedCharacter("[1 x", 3), "Unexpected character 'x' at line 1, column 4"},
      {unexpectedCharacter("[1,", 3), "Unexpected end of input"},
      {unexpectedCharacter("\x01", 0), "Unexpected character U+0001 at line 1, column 1"},
      {unexpectedCharacter("é", 0), "Unexpected character U+00E9 at line 1, column 1"},
      {unexpectedCharacter("😀", 0), "Unexpected character U+1F600 at line 1, column 1"},
      {unterminatedString("[\"abc", 1), "Unterminated string at line 1, column 2"},
      {controlCharacterInString("\"a\tb\"", 2),
       "Control character U+0009 in string at line 1, column 3"},
      {badEscape("\"\\q\"", 1), "Bad escape \\q at line 1, column 2"},
      {badEscape("\"\\\x01\"", 1), "Bad escape: backslash before U+0001 at line 1, column 2"},
      {badEscape("\"\\u12G4\"", 1), "Bad Unicode escape at line 1, column 2"},
      {nestingTooDeep("[[", 1), "Nesting deeper than 10000 levels at line 1, column 2"},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(c.error.description, c.description);
  }
}

}  // namespace
}  // namespace quorvix::json
