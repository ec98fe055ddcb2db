/*
 * Checks decodeCharacterReferences() on named references, numeric references and text that only
 * resembles them. The named ones are compared with the HTML Standard's complete table, and the
 * rest with written-out cases. Expected values are UTF-8 strings, given as literals, as bytes or
 * through utf8().
 */
#include "tools/html_entities.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <sstream>
#include <string>

#include "support/node_oracle.h"
#include "text/utf8.h"

namespace quorvix::tools {
namespace {

// Builds expected text from code points, which keeps combining and invisible characters readable
// in the tables.
std::string utf8(std::initializer_list<char32_t> codePoints) {
  std::string out;
  for (const char32_t cp : codePoints) text::appendUtf8(out, cp);
  return out;
}

// Every name of the HTML Standard's table, read from its entities.json.
TEST(DecodeCharacterReferences, EveryNamedReference) {
  // The macro must expand to a string literal, since it is joined to the next literal at compile
  // time.
  const std::string path = QUORVIX_SOURCE_DIR "/tests/conformance/entities.json";
  ASSERT_TRUE(std::filesystem::exists(path))
      << "the HTML Standard's entities.json is missing; expected at " << path;
  std::istringstream lines(testing::readFile(path));
  // Relies on name and code points standing on one line of the file. The optional ";" is captured
  // as part of the name.
  const std::regex entry(R"re(^\s*"&([A-Za-z0-9]+;?)": \{ "codepoints": \[([0-9, ]+)\])re");
  int names = 0;
  int legacy = 0;
  for (std::string line; std::getline(lines, line);) {
    std::smatch match;
    // Lines that are no entry, such as the outer braces, are passed over. An entry the pattern
    // failed to match would vanish here too, which the totals at the end would reveal.
    if (!std::regex_search(line, match, entry)) continue;
    const std::string name = match[1];
    std::string expected;
    std::istringstream points(match[2].str());
    for (std::string point; std::getline(points, point, ',');) {
      // The numbers are decimal, and stoul skips the space after a comma: "8811, 8402" gives
      // U+226B and U+20D2.
      text::appendUtf8(expected, static_cast<char32_t>(std::stoul(point)));
    }
    ++names;
    legacy += name.ends_with(';') ? 0 : 1;
    SCOPED_TRACE(name);
    // The "]" cannot belong to a name, so a name without ";" ends there: "[&lt]" becomes "[<]".
    EXPECT_EQ(decodeCharacterReferences("[&" + name + "]"), "[" + expected + "]");
  }
  EXPECT_EQ(names, 2231);
  EXPECT_EQ(legacy, 106);
}

TEST(DecodeCharacterReferences, NamedReferences) {
  struct Case {
    std::string input;
    std::string expected;
  };
  // Decoded text is not scanned again, so "&amp;copy;" stops at "&copy;". Names are
  // case-sensitive: "&LT;" and "&Lt;" are different characters, and "&AMp;" is none. For "&notit;"
  // no longer name fits, so the legacy name "not" is taken and "it;" stays.
  const Case kCases[] = {
      {"&lt;b&gt;", "<b>"},
      {"&amp;copy;", "&copy;"},
      {"&copy; &amp;", "\xC2\xA9 &"},
      {"&LT;&Lt;", "<\xE2\x89\xAA"},
      {"&nGt;", utf8({0x226B, 0x20D2})},
      {"&CounterClockwiseContourIntegral;", utf8({0x2233})},
      // Legacy names need no ";", even before a letter or digit (not so in
      // attribute values, which this is not).
      {"&lt", "<"},
      {"&ampx", "&x"},
      {"&copyright", "\xC2\xA9right"},
      {"&amp=1", "&=1"},
      // The longest name wins; without ";" only legacy names count.
      {"&notin;", utf8({0x2209})},
      {"&notin", "\xC2\xACin"},
      {"&notit;", "\xC2\xACit;"},
      {"&sup1", "\xC2\xB9"},
      {"&sup1;", "\xC2\xB9"},
      {"&sup", "&sup"},
      {"&sup3x", "\xC2\xB3x"},
      {"&supe;", utf8({0x2287})},
      {"&ampamp;", "&amp;"},
      // Names that are no reference stay as written.
      {"&Abreve", "&Abreve"},
      {"&nbspx;", "\xC2\xA0x;"},
      {"&foo;", "&foo;"},
      {"&AMp;", "&AMp;"},
      {"&" + std::string(100, 'a') + ";", "&" + std::string(100, 'a') + ";"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(decodeCharacterReferences(c.input), c.expected);
  }
}

TEST(DecodeCharacterReferences, NumericReferences) {
  struct Case {
    std::string input;
    std::string expected;
  };
  // Leading zeros do not matter, and a number with too many digits must stay out of range instead
  // of wrapping round to a valid one. Zero, surrogates and values above 0x10FFFF become U+FFFD.
  // "&#13;" gives a carriage return as it is, although one written directly in the input becomes a
  // line feed.
  const Case kCases[] = {
      {"&#65;&#x42;&#X43;&#x0000044;", "ABCD"},
      {"&#128512;&#x1F600;", "\xF0\x9F\x98\x80\xF0\x9F\x98\x80"},
      {"&#39;&#x27;", "''"},
      {"&#38;amp;", "&amp;"},
      // Without ";" the reference still ends at the first non-digit.
      {"&#65", "A"},
      {"&#65x", "Ax"},
      {"&#x41g", "Ag"},
      {"&#x41;;", "A;"},
      // Replacements.
      {"&#0;", utf8({0xFFFD})},
      {"&#x110000;", utf8({0xFFFD})},
      {"&#x10FFFF;", utf8({0x10FFFF})},
      {"&#99999999999999999999999;", utf8({0xFFFD})},
      {"&#xFFFFFFFFFFFFFFFF41;", utf8({0xFFFD})},
      {"&#xD800;&#xDFFF;", utf8({0xFFFD, 0xFFFD})},
      // Noncharacters and controls are parse errors only: they stand.
      {"&#xFFFE;&#xFDD0;&#x1FFFF;", utf8({0xFFFE, 0xFDD0, 0x1FFFF})},
      {"&#1;&#x7F;&#11;", utf8({0x01, 0x7F, 0x0B})},
      {"&#13;", "\r"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(decodeCharacterReferences(c.input), c.expected);
  }
}

// 0x80 to 0x9F are read as Windows-1252 where it has a character.
TEST(DecodeCharacterReferences, Windows1252Numbers) {
  // Entry i belongs to the number 0x80 + i. Five numbers, 81, 8D, 8F, 90 and 9D, have no
  // Windows-1252 character and keep their control code, written here as two bytes.
  const char* const kExpected[32] = {
      "€", "\xC2\x81", "‚",        "ƒ", "„",        "…",        "†", "‡",        "ˆ", "‰", "Š",
      "‹", "Œ",        "\xC2\x8D", "Ž", "\xC2\x8F", "\xC2\x90", "‘", "’",        "“", "”", "•",
      "–", "—",        "˜",        "™", "š",        "›",        "œ", "\xC2\x9D", "ž", "Ÿ",
  };
  for (int i = 0; i < 32; ++i) {
    const int number = 0x80 + i;
    SCOPED_TRACE(number);
    // Two streams, because std::hex stays in force once set. The hex form also goes without ";",
    // so 0x80 is tried as "&#128;" and "&#x80".
    std::ostringstream decimal, hex;
    decimal << "&#" << number << ";";
    hex << "&#x" << std::hex << number;
    EXPECT_EQ(decodeCharacterReferences(decimal.str()), kExpected[i]);
    EXPECT_EQ(decodeCharacterReferences(hex.str()), kExpected[i]);
  }
}

TEST(DecodeCharacterReferences, TextThatIsNoReference) {
  struct Case {
    std::string input;
    std::string expected;
  };
  // A failed reference is copied and scanning goes on, so in "&#x&lt;" the second one is still
  // decoded. "\r\n" counts as one break, hence "\r\r\n" is two. The string with a NUL needs its
  // length given, or it would end after "a". Its expected text is split into two literals because
  // "b" would otherwise be read as another digit of \xBD.
  const Case kCases[] = {
      {"", ""},
      {"&", "&"},
      {"a & b", "a & b"},
      {"&;", "&;"},
      {"&&amp;", "&&"},
      {"&#", "&#"},
      {"&#;", "&#;"},
      {"&#x", "&#x"},
      {"&#x;", "&#x;"},
      {"&#xg;", "&#xg;"},
      {"&#-1;", "&#-1;"},
      {"&#x&lt;", "&#x<"},
      {"& amp;", "& amp;"},
      {"&\xC3\xA9;", "&\xC3\xA9;"},
      // Markup is not interpreted.
      {"<b>&lt;</b><!-- &gt; --></title>", "<b><</b><!-- > --></title>"},
      // The input stream's line breaks and NUL.
      {"a\r\nb\rc\n\rd", "a\nb\nc\n\nd"},
      {"\r\r\n", "\n\n"},
      {std::string("a\0b", 3),
       "a\xEF\xBF\xBD"
       "b"},
      // Other characters, lone surrogates included, are copied.
      {"\xE4\xB8\xAD\xED\xA0\x80&lt;", "\xE4\xB8\xAD\xED\xA0\x80<"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(decodeCharacterReferences(c.input), c.expected);
  }
}

}  // namespace
}  // namespace quorvix::tools
