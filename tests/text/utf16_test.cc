/*
 * Checks how UTF-8 strings are measured, cut, padded and converted in UTF-16 code units, the units
 * in which JavaScript counts. Fixed tables pin the edge cases, and randomTexts supplies larger
 * sets that are checked twice: utf16Length against the size of the toUtf16 result, then length and
 * prefix against node. Lone surrogates run through all of this as three-byte WTF-8, so that a text
 * cut in the middle of a pair can still be written down. The last two tests also check that the
 * node helper carries such texts, and empty ones, without loss.
 */
#include "text/utf16.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "support/node_oracle.h"

namespace quorvix::text {
namespace {

// Random texts built from UTF-16 code units: ASCII runs, Latin, CJK, emoji
// pairs and lone surrogates, written through fromUtf16 so that a lone
// surrogate is WTF-8 and a pair is one four-byte character.
std::vector<std::string> randomTexts(std::size_t count, unsigned seed) {
  std::mt19937 random(seed);
  std::vector<std::string> texts;
  for (std::size_t i = 0; i < count; ++i) {
    std::u16string units;
    // Zero pieces are allowed, so empty texts turn up among the random ones.
    const int pieces = static_cast<int>(random() % 20);
    for (int j = 0; j < pieces; ++j) {
      switch (random() % 7) {
        case 0:
          // A run of 0 to 11 equal letters gives stretches of plain ASCII between the wider
          // characters.
          units.append(random() % 12, static_cast<char16_t>('a' + random() % 26));
          break;
        case 1:
          units += static_cast<char16_t>(0x80 + random() % 0x780);
          break;
        case 2:
          units += static_cast<char16_t>(0x4E00 + random() % 0x5000);
          break;
        case 3:
          // A high half from D800 to DBFF followed by a low half from DC00 to DFFF: two units, but
          // one four-byte character once converted.
          units += static_cast<char16_t>(0xD800 + random() % 0x400);
          units += static_cast<char16_t>(0xDC00 + random() % 0x400);
          break;
        case 4:
          units += static_cast<char16_t>(0xD800 + random() % 0x800);  // maybe unpaired
          break;
        case 5:
          // U+E000 to U+FFFF lies above the surrogates, yet takes one unit and three bytes.
          units += static_cast<char16_t>(0xE000 + random() % 0x2000);
          break;
        default:
          units += static_cast<char16_t>(' ' + random() % 95);
          break;
      }
    }
    texts.push_back(fromUtf16(units));
  }
  return texts;
}

TEST(Utf16Length, CountsCodeUnits) {
  struct Case {
    std::string text;
    std::size_t length;
  };
  // A character counts as one unit up to U+FFFF and as two above it, however many bytes it has. In
  // the last case 8 digits, two emoji of 2 units each and three single units make 15. Two WTF-8
  // halves count 2, the same as the pair they form.
  const Case kCases[] = {
      {"", 0},
      {"abc", 3},
      {"exactly sixteen!", 16},
      {"caf\xC3\xA9", 4},
      {"\xE2\x82\xAC", 1},
      {"\xF0\x9F\x98\x80", 2},
      {"\xED\xA0\x80", 1},  // a lone surrogate is one unit
      {"\xED\xA0\xBD\xED\xB8\x80", 2},
      {"12345678\xF0\x9F\x98\x80\xF0\x9F\x98\x80 \xC3\xA9\xE2\x82\xAC", 8 + 4 + 3},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(utf16Length(c.text), c.length);
  }
}

TEST(Utf16Length, AgreesWithToUtf16OnRandomTexts) {
  for (const auto& text : randomTexts(2000, 7)) {
    ASSERT_EQ(utf16Length(text), toUtf16(text).size()) << text;
  }
}

TEST(Utf16Prefix, CutsAtCodeUnits) {
  struct Case {
    std::string text;
    std::size_t units;
    std::string prefix;
  };
  // The limit counts units, not bytes or characters: in "a", U+1F600, "b" a limit of 3 takes the
  // whole pair, and 2 leaves only its high half D83D, written ED A0 BD. The literals are split
  // before "b" because a hex escape would swallow that letter as another digit.
  const Case kCases[] = {
      {"", 3, ""},
      {"abc", 0, ""},
      {"abc", 2, "ab"},
      {"abc", 10, "abc"},
      {"caf\xC3\xA9!", 4, "caf\xC3\xA9"},
      {"a\xF0\x9F\x98\x80"
       "b",
       3, "a\xF0\x9F\x98\x80"},
      // A cut through a pair keeps the high surrogate alone.
      {"a\xF0\x9F\x98\x80"
       "b",
       2, "a\xED\xA0\xBD"},
      {"0123456789\xF0\x9F\x98\x80", 11, "0123456789\xED\xA0\xBD"},
      {"01234567890123456789", 9, "012345678"},
      {"\xED\xA0\x80\xED\xA0\x80", 1, "\xED\xA0\x80"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.text);
    // Some texts appear with several limits, so the trace needs both values to name the case.
    SCOPED_TRACE(c.units);
    EXPECT_EQ(utf16Prefix(c.text, c.units), c.prefix);
  }
}

TEST(Padding, PadsToAWidthInCodeUnits) {
  struct Case {
    std::string text;
    std::size_t width;
    char fill;
    std::string end;
    std::string start;
  };
  // Width is in code units: the emoji already fills 2 of 3 and gets one fill character, not two. A
  // text at or over the width comes back unchanged, never cut.
  const Case kCases[] = {
      {"", 3, ' ', "   ", "   "},
      {"ab", 4, '0', "ab00", "00ab"},
      {"abcd", 2, ' ', "abcd", "abcd"},
      {"abcd", 4, ' ', "abcd", "abcd"},
      {"\xF0\x9F\x98\x80", 3, '.', "\xF0\x9F\x98\x80.", ".\xF0\x9F\x98\x80"},
      {"\xC3\xA9", 2, '-', "\xC3\xA9-", "-\xC3\xA9"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(padEnd(c.text, c.width, c.fill), c.end);
    EXPECT_EQ(padStart(c.text, c.width, c.fill), c.start);
  }
}

TEST(Utf16Conversion, KeepsLoneSurrogates) {
  struct Case {
    std::string utf8;
    std::u16string utf16;
  };
  const Case kCases[] = {
      {"", u""},
      {"a\xC3\xA9\xE2\x82\xAC", u"a\u00E9\u20AC"},
      {"\xF0\x9F\x98\x80", u"\U0001F600"},
      {"\xED\xA0\xBD", std::u16string(1, 0xD83D)},
      {"x\xED\xB8\x80", std::u16string{u'x', 0xDE00}},
      {"\xED\xB8\x80\xED\xA0\xBD", std::u16string{0xDE00, 0xD83D}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.utf8);
    EXPECT_EQ(toUtf16(c.utf8), c.utf16);
    EXPECT_EQ(fromUtf16(c.utf16), c.utf8);
  }
}

TEST(Utf16Conversion, JoinsWtf8HalvesAndReplacesIllFormedBytes) {
  struct Case {
    std::string utf8;
    std::u16string utf16;
  };
  // These rows go one way only, since the UTF-16 no longer shows how the bytes were written. The
  // truncated E2 82 becomes a single U+FFFD, not one for each byte.
  const Case kCases[] = {
      {"\xED\xA0\xBD\xED\xB8\x80", u"\U0001F600"},
      {"a\xFF"
       "b",
       u"a\uFFFDb"},
      {"\xE2\x82", u"\uFFFD"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.utf8);
    EXPECT_EQ(toUtf16(c.utf8), c.utf16);
  }
  // The round trip turns the six bytes of two halves into the usual four-byte form.
  EXPECT_EQ(fromUtf16(toUtf16("\xED\xA0\xBD\xED\xB8\x80")), "\xF0\x9F\x98\x80");
}

// These also check the oracle itself: every text, lone surrogates included,
// must reach node and come back exactly.
TEST(Utf16Oracle, NodeSeesTheSameCodeUnits) {
  const std::vector<std::string> texts = randomTexts(2000, 11);
  const auto same = testing::runNodeOnStrings("s", texts);
  const auto lengths = testing::runNodeOnStrings("s.length", texts);
  // Slicing at 9 units may fall inside a pair, in which case node's answer ends in a lone high
  // surrogate that utf16Prefix must reproduce.
  const auto prefixes = testing::runNodeOnStrings("s.slice(0, 9)", texts);
  for (std::size_t i = 0; i < texts.size(); ++i) {
    SCOPED_TRACE(texts[i]);
    EXPECT_EQ(same[i], texts[i]);
    EXPECT_EQ(lengths[i], std::to_string(utf16Length(texts[i])));
    EXPECT_EQ(prefixes[i], utf16Prefix(texts[i], 9));
  }
}

TEST(Utf16Oracle, AnswersEmptyTextsAndNoInputs) {
  // An empty answer must keep its place in the list, or later answers would move to the wrong
  // input.
  EXPECT_EQ(testing::runNodeOnStrings("s + s", {"", "a"}), (std::vector<std::string>{"", "aa"}));
  EXPECT_TRUE(testing::runNodeOnStrings("s", {}).empty());
}

}  // namespace
}  // namespace quorvix::text
