/*
 * Checks the trimming functions against hand-written tables and against JavaScript's own answers
 * from node. The character predicates are tested first, since they settle which code points may
 * go. The trimming functions follow: on a table of UTF-8 edge cases, on the addresses of the views
 * they return, and on random texts that node trims too. The tests share no state, so each can run
 * alone.
 */
#include "text/trim.h"

#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "support/node_oracle.h"
#include "text/utf8.h"

namespace quorvix::text {
namespace {

TEST(IsTrimmable, MatchesNodeOnEveryCodePoint) {
  // Node lists the trimmable code points in lowercase hexadecimal, one per line with a final
  // newline. The string built below must match it in order, letter case and line ends, and both
  // loops must skip the same surrogate range.
  const std::string output = testing::runNodeRaw(R"JS(
const out = [];
for (let c = 0; c <= 0x10FFFF; c++) {
  if (c >= 0xD800 && c <= 0xDFFF) continue;
  if (String.fromCodePoint(c).trim() === '') out.push(c.toString(16));
}
process.stdout.write(out.join('\n') + '\n');
)JS",
                                                 "");
  std::string expected;
  for (char32_t c = 0; c <= 0x10FFFF; ++c) {
    if (c >= 0xD800 && c <= 0xDFFF) continue;
    if (isTrimmable(c)) {
      std::ostringstream hex;
      // The cast makes the stream print a number; char32_t has no numeric output of its own.
      hex << std::hex << static_cast<unsigned>(c) << '\n';
      expected += hex.str();
    }
  }
  EXPECT_EQ(output, expected);
}

TEST(IsLineTerminator, KnowsTheFourTerminators) {
  struct Case {
    char32_t codePoint;
    bool terminator;
  };
  const Case kCases[] = {
      {0x0A, true},  {0x0D, true},  {0x2028, true}, {0x2029, true},
      {0x0B, false}, {0x0C, false}, {0x85, false},  {0x20, false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(static_cast<unsigned>(c.codePoint));
    EXPECT_EQ(isLineTerminator(c.codePoint), c.terminator);
  }
}

TEST(Trim, RemovesTheEcmaScriptSetFromEitherEnd) {
  struct Case {
    std::string text;
    std::string start;
    std::string end;
  };
  const Case kCases[] = {
      {"", "", ""},
      {" \t\n\r\v\f", "", ""},
      {"  a b  ", "a b  ", "  a b"},
      {"\xC2\xA0x\xC2\xA0", "x\xC2\xA0", "\xC2\xA0x"},
      {"\xEF\xBB\xBFx\xE3\x80\x80", "x\xE3\x80\x80", "\xEF\xBB\xBFx"},
      {"\xE2\x80\xA8x\xE2\x80\xA9", "x\xE2\x80\xA9", "\xE2\x80\xA8x"},
      {"\xE1\x9A\x80\xE2\x80\x8Ax\xE2\x80\xAF\xE2\x81\x9F", "x\xE2\x80\xAF\xE2\x81\x9F",
       "\xE1\x9A\x80\xE2\x80\x8Ax"},
      // U+0085, U+180E and U+200B are not white space here.
      {"\xC2\x85x\xC2\x85", "\xC2\x85x\xC2\x85", "\xC2\x85x\xC2\x85"},
      {"\xE1\xA0\x8E"
       "x\xE2\x80\x8B",
       "\xE1\xA0\x8E"
       "x\xE2\x80\x8B",
       "\xE1\xA0\x8E"
       "x\xE2\x80\x8B"},
      // Lone surrogates and ill-formed bytes are kept, even next to spaces.
      {" \xED\xA0\x80 ", "\xED\xA0\x80 ", " \xED\xA0\x80"},
      {" \x80 ", "\x80 ", " \x80"},
      {"x \xE2\x80", "x \xE2\x80", "x \xE2\x80"},
      {"\xA0 x", "\xA0 x", "\xA0 x"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(trimStart(c.text), c.start);
    EXPECT_EQ(trimEnd(c.text), c.end);
    // Trimming both ends must equal trimming one end and then the other, so the table needs no
    // column for it.
    EXPECT_EQ(trim(c.text), trimEnd(trimStart(c.text)));
  }
}

TEST(Trim, AnswersViewsIntoTheText) {
  // Two spaces lead the text, so a view trimmed at the start begins at offset 2 and one trimmed at
  // the end only at offset 0. A copy would have another address.
  const std::string text = "  middle  ";
  EXPECT_EQ(trim(text).data(), text.data() + 2);
  EXPECT_EQ(trimStart(text).data(), text.data() + 2);
  EXPECT_EQ(trimEnd(text).data(), text.data());
}

TEST(Trim, MatchesNodeOnRandomTexts) {
  // JavaScript trims 17 of these 23 code points, so texts of 0 to 7 of them often have runs to
  // remove at both ends. The rest must stop the trimming.
  const char32_t kPool[] = {' ',    '\t',   '\n',   '\r',   0x0B,   0x0C,   0xA0,   0xFEFF,
                            0x1680, 0x2000, 0x2005, 0x200A, 0x2028, 0x2029, 0x202F, 0x205F,
                            0x3000, 0x85,   0x180E, 0x200B, 'a',    0xE9,   0x1F600};
  std::mt19937 random(314);
  std::vector<std::string> texts;
  for (int i = 0; i < 2000; ++i) {
    std::string text;
    const int length = static_cast<int>(random() % 8);
    for (int j = 0; j < length; ++j) appendUtf8(text, kPool[random() % std::size(kPool)]);
    texts.push_back(text);
  }
  const auto both = testing::runNodeOnStrings("s.trim()", texts);
  const auto start = testing::runNodeOnStrings("s.trimStart()", texts);
  const auto end = testing::runNodeOnStrings("s.trimEnd()", texts);
  for (std::size_t i = 0; i < texts.size(); ++i) {
    SCOPED_TRACE(texts[i]);
    EXPECT_EQ(trim(texts[i]), both[i]);
    EXPECT_EQ(trimStart(texts[i]), start[i]);
    EXPECT_EQ(trimEnd(texts[i]), end[i]);
  }
}

}  // namespace
}  // namespace quorvix::text
