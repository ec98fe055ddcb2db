#include "text/lower_case.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "support/node_oracle.h"
#include "text/utf16.h"
#include "text/utf8.h"

namespace quorvix::text {
namespace {

TEST(ToLowerCase, FollowsTheDefaultMapping) {
  struct Case {
    std::string text;
    std::string lower;
  };
  const Case kCases[] = {
      {"", ""},
      {"Hello, WORLD 123 @[`{", "hello, world 123 @[`{"},
      {"\xC3\x89T\xC3\x89", "\xC3\xA9t\xC3\xA9"},  // ÉTÉ
      // Final sigma: after a cased letter and not before one.
      {"\xCE\xA3\xCE\x91\xCE\xA3", "\xCF\x83\xCE\xB1\xCF\x82"},    // ΣΑΣ -> σας
      {"\xCE\x91\xCE\xA3.", "\xCE\xB1\xCF\x82."},                  // ΑΣ. -> ας.
      {"\xCE\xA3", "\xCF\x83"},                                    // Σ alone
      {"\xCE\x91\xCE\xA3\xCE\x91", "\xCE\xB1\xCF\x83\xCE\xB1"},    // ΑΣΑ -> ασα
      {"\xCE\x91\xCE\xA3 \xCE\x91", "\xCE\xB1\xCF\x82 \xCE\xB1"},  // ΑΣ Α -> ας α
      {"\xC4\xB0stanbul", "i\xCC\x87stanbul"},                     // İ -> i + U+0307
      {"\xE1\xBA\x9E", "\xC3\x9F"},                                // ẞ -> ß
      {"\xE2\x84\xAA", "k"},                                       // Kelvin sign
      {"\xC7\x84", "\xC7\x86"},                                    // Ǆ -> ǆ
      {"\xE1\x8E\xA0", "\xEA\xAD\xB0"},                            // Cherokee Ꭰ -> ꭰ
      {"\xF0\x90\x90\x80", "\xF0\x90\x90\xA8"},                    // Deseret 𐐀 -> 𐐨
      {"A\xED\xA0\x80"
       "B\xED\xBF\xBF",
       "a\xED\xA0\x80"
       "b\xED\xBF\xBF"},  // lone surrogates stay
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(toLowerCase(c.text), c.lower);
  }
}

// The system ICU implements Unicode 15 and node's ICU Unicode 17. The letters
// below came in Unicode 16 and 17: node lower-cases the capitals, and counts
// all of them as cased, which changes a neighbouring final sigma. They are
// left out of the comparisons.
struct Range {
  char32_t first;
  char32_t last;
};
constexpr Range kNewerThanSystemIcu[] = {
    {0x1C89, 0x1C8A},    // Cyrillic
    {0xA7CB, 0xA7CF},    // Latin Extended-D
    {0xA7D2, 0xA7D2},    // Latin Extended-D
    {0xA7D4, 0xA7D4},    // Latin Extended-D
    {0xA7DA, 0xA7DC},    // Latin Extended-D
    {0xA7F1, 0xA7F1},    // Latin Extended-D
    {0x10D40, 0x10D8F},  // the Garay block
    {0x16EA0, 0x16EDF},  // the Beria Erfe block
};

bool isNewerThanSystemIcu(char32_t codePoint) {
  for (const Range& range : kNewerThanSystemIcu) {
    if (codePoint >= range.first && codePoint <= range.last) return true;
  }
  return false;
}

std::string unitsInHex(std::string_view text) {
  std::string out;
  char buffer[8];
  for (const char16_t unit : toUtf16(text)) {
    std::snprintf(buffer, sizeof buffer, " %04x", static_cast<unsigned>(unit));
    out += buffer;
  }
  return out;
}

TEST(ToLowerCase, MatchesNodeOnEveryCodePoint) {
  const std::string output = testing::runNodeRaw(R"JS(
const out = [];
for (let c = 0; c <= 0x10FFFF; c++) {
  if (c >= 0xD800 && c <= 0xDFFF) continue;
  const s = String.fromCodePoint(c);
  const lower = s.toLowerCase();
  if (lower === s) continue;
  let line = c.toString(16);
  for (let i = 0; i < lower.length; i++) line += ' ' + lower.charCodeAt(i).toString(16).padStart(4, '0');
  out.push(line);
}
process.stdout.write(out.join('\n') + '\n');
)JS",
                                                 "");
  std::string fromNode;
  std::istringstream lines(output);
  for (std::string line; std::getline(lines, line);) {
    if (!isNewerThanSystemIcu(std::stoul(line, nullptr, 16))) fromNode += line + "\n";
  }
  std::string ours;
  for (char32_t c = 0; c <= 0x10FFFF; ++c) {
    if ((c >= 0xD800 && c <= 0xDFFF) || isNewerThanSystemIcu(c)) continue;
    std::string text;
    appendUtf8(text, c);
    const std::string lower = toLowerCase(text);
    if (lower == text) continue;
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%x", static_cast<unsigned>(c));
    ours += buffer + unitsInHex(lower) + "\n";
  }
  EXPECT_EQ(ours, fromNode);
}

// Code points drawn from cased scripts, spaces and punctuation (so that sigma
// often ends a word) and lone surrogates, skipping the letters above.
std::vector<std::string> randomTexts(std::size_t count, unsigned seed) {
  const Range kRanges[] = {
      {0x41, 0x5A},       {0x61, 0x7A},       {0xC0, 0x24F},      {0x370, 0x3FF},
      {0x3A3, 0x3A3},     {0x3C2, 0x3C3},     {0x130, 0x131},     {0x400, 0x52F},
      {0x531, 0x587},     {0x10A0, 0x10FF},   {0x13A0, 0x13FD},   {0x1C80, 0x1C8F},
      {0x1C90, 0x1CBF},   {0x1E00, 0x1FFF},   {0x2126, 0x2183},   {0x24B6, 0x24E9},
      {0x2C00, 0x2C7F},   {0x2C80, 0x2CFF},   {0xA640, 0xA69F},   {0xA720, 0xA7FF},
      {0xAB70, 0xABBF},   {0xFB00, 0xFB17},   {0xFF21, 0xFF5A},   {0x10400, 0x1044F},
      {0x104B0, 0x104FB}, {0x10570, 0x105BC}, {0x10C80, 0x10CF2}, {0x118A0, 0x118DF},
      {0x16E40, 0x16E7F}, {0x1E900, 0x1E943}, {0x20, 0x20},       {0x2E, 0x2E},
      {0x27, 0x27},       {0x307, 0x307},     {0xAD, 0xAD},       {0x4E00, 0x4E10},
      {0xD800, 0xDFFF},
  };
  std::mt19937 random(seed);
  std::vector<std::string> texts;
  for (std::size_t i = 0; i < count; ++i) {
    std::u16string units;
    const int length = static_cast<int>(random() % 10);
    for (int j = 0; j < length; ++j) {
      const Range& range = kRanges[random() % std::size(kRanges)];
      const char32_t codePoint = range.first + random() % (range.last - range.first + 1);
      if (isNewerThanSystemIcu(codePoint)) continue;
      if (codePoint >= 0x10000) {
        units += static_cast<char16_t>(0xD800 + ((codePoint - 0x10000) >> 10));
        units += static_cast<char16_t>(0xDC00 + ((codePoint - 0x10000) & 0x3FF));
      } else {
        units += static_cast<char16_t>(codePoint);
      }
    }
    texts.push_back(fromUtf16(units));
  }
  return texts;
}

TEST(ToLowerCase, MatchesNode) {
  const std::vector<std::string> texts = randomTexts(4000, 99);
  const auto expected = testing::runNodeOnStrings("s.toLowerCase()", texts);
  for (std::size_t i = 0; i < texts.size(); ++i) {
    SCOPED_TRACE(texts[i]);
    EXPECT_EQ(toLowerCase(texts[i]), expected[i]);
  }
}

}  // namespace
}  // namespace quorvix::text
