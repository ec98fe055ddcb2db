/*
 * Checks percent-encoding and decoding against tables of fixed cases, against node's
 * encodeURIComponent and decodeURIComponent on random texts, and by round trips. The tables turn a
 * result into one string that names the exact error, while the node comparisons only see that a
 * URIError was thrown. The random texts come from a seeded generator, which makes plain text for
 * encoding and a mix of good and broken escapes for decoding.
 */
#include "text/percent_encoding.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "support/node_oracle.h"
#include "text/utf16.h"

namespace quorvix::text {
namespace {

using Result = std::expected<std::string, PercentError>;

// The prefix keeps a successful text apart from an error even if the text itself reads like an
// error name.
std::string describe(const Result& result) {
  if (result) return "ok:" + *result;
  switch (result.error()) {
    case PercentError::LoneSurrogate:
      return "error:LoneSurrogate";
    case PercentError::BadEscape:
      return "error:BadEscape";
    case PercentError::BadUtf8:
      return "error:BadUtf8";
  }
  // With no default label above, compilers can warn about an enumerator the switch does not name;
  // this line answers for such a value.
  return "error:?";
}

// Builds the expected string in the form that describe gives to a success.
std::string ok(std::string text) {
  return "ok:" + text;
}

TEST(EncodeUriComponent, Cases) {
  struct Case {
    std::string input;
    std::string expected;
  };
  // Each UTF-8 byte gets its own escape, so the three bytes of U+20AC become %E2%82%AC. The halves
  // D800 and DC00 side by side are joined to U+10000 first and give four escapes. A cut-off
  // sequence such as F0 9F 98 becomes one U+FFFD, not one for each byte.
  const Case kCases[] = {
      {"", ok("")},
      {"AZaz09-_.!~*'()", ok("AZaz09-_.!~*'()")},
      {"a b&k=v/\xC3\xA9", ok("a%20b%26k%3Dv%2F%C3%A9")},
      {" \"#$%&+,/:;<=>?@[\\]^`{|}",
       ok("%20%22%23%24%25%26%2B%2C%2F%3A%3B%3C%3D%3E%3F%40%5B%5C%5D%5E%60%7B%7C%7D")},
      {std::string("\0\x7F", 2), ok("%00%7F")},
      {"\xE2\x82\xAC", ok("%E2%82%AC")},
      {"\xF0\x9F\x98\x80", ok("%F0%9F%98%80")},
      {"\xEF\xBF\xBF", ok("%EF%BF%BF")},
      // Lone surrogates in WTF-8 have no UTF-8 form: URIError in JavaScript.
      {"a\xED\xA0\x80", "error:LoneSurrogate"},
      {"\xED\xBF\xBFz", "error:LoneSurrogate"},
      {"\xED\xB0\x80\xED\xA0\x80", "error:LoneSurrogate"},
      // Two halves side by side are one astral character.
      {"\xED\xA0\x80\xED\xB0\x80", ok("%F0%90%80%80")},
      // Bytes that are not UTF-8 stand for U+FFFD.
      {"\xFF", ok("%EF%BF%BD")},
      {"a\xC3", ok("a%EF%BF%BD")},
      {"\xF0\x9F\x98!", ok("%EF%BF%BD!")},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(describe(encodeUriComponent(c.input)), c.expected);
  }
}

TEST(DecodeUriComponent, Cases) {
  struct Case {
    std::string input;
    std::string expected;
  };
  // A percent sign without two hexadecimal digits is BadEscape. Well-formed escapes whose bytes
  // are not UTF-8 are BadUtf8: overlong forms (%C0%80), surrogates (%ED%A0%80), values above
  // U+10FFFF (%F4%90%80%80) and sequences cut short. A raw character cannot continue an escaped
  // sequence, so "%E2%82x" is BadUtf8, but "%E2%82%" is BadEscape.
  const Case kCases[] = {
      {"", ok("")},
      {"a%20b", ok("a b")},
      {"x+y%20z", ok("x+y z")},
      // Reserved characters are decoded too.
      {"%2F%3F%23%26%3D%2B%25", ok("/?#&=+%")},
      {"%c3%a9%C3%A9", ok("\xC3\xA9\xC3\xA9")},
      {"%E2%82%AC", ok("\xE2\x82\xAC")},
      {"%F0%9F%98%80", ok("\xF0\x9F\x98\x80")},
      {"%F4%8F%BF%BF", ok("\xF4\x8F\xBF\xBF")},
      {"%00", ok(std::string(1, '\0'))},
      // Characters outside escapes are copied, lone surrogates included.
      {"\xC3\xA9%20\xED\xA0\x80", ok("\xC3\xA9 \xED\xA0\x80")},
      {"%", "error:BadEscape"},
      {"%4", "error:BadEscape"},
      {"100% sure %41", "error:BadEscape"},
      {"%G1", "error:BadEscape"},
      {"%1G", "error:BadEscape"},
      {"%FF", "error:BadUtf8"},
      {"%80", "error:BadUtf8"},
      {"%C0%80", "error:BadUtf8"},
      {"%C1%BF", "error:BadUtf8"},
      {"%E0%80%80", "error:BadUtf8"},
      {"%F0%80%80%80", "error:BadUtf8"},
      {"%ED%A0%80", "error:BadUtf8"},
      {"%ED%BF%BF", "error:BadUtf8"},
      {"%F4%90%80%80", "error:BadUtf8"},
      {"%F8%88%80%80%80", "error:BadUtf8"},
      {"%E2%82", "error:BadUtf8"},
      {"%E2%82x", "error:BadUtf8"},
      {"%E2%82%41", "error:BadUtf8"},
      {"%C3\xC3\xA9", "error:BadUtf8"},
      {"%E2%82%", "error:BadEscape"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(describe(decodeUriComponent(c.input)), c.expected);
  }
}

TEST(ContainsPercentEscape, Cases) {
  struct Case {
    std::string_view input;
    bool expected;
  };
  // In "%%41" the first percent sign starts no escape, yet the search must go on from the very
  // next character to find the second.
  const Case kCases[] = {
      {"", false},    {"%", false},    {"%4", false}, {"%4g", false},    {"100%", false},
      {"%%41", true}, {"a%20b", true}, {"%aF", true}, {"x%zz%0a", true}, {"%\xC3\xA9", false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(containsPercentEscape(c.input), c.expected);
  }
}

// Random texts built from UTF-16 code units, so that lone surrogates appear
// in the form the core keeps them in.
class TextGenerator {
 public:
  // Every draw advances this one engine, so the texts of a test depend on the seed and on the
  // order of the calls.
  explicit TextGenerator(unsigned seed) : random_(seed) {}

  // The units are converted together at the end, so a high half that happens to be followed by a
  // low half counts as a pair.
  std::string plainText() {
    std::u16string units;
    const int length = pick(0, 8);
    for (int i = 0; i < length; ++i) appendCharacter(units);
    return fromUtf16(units);
  }

  // Mostly escapes, valid and not, between plain characters.
  std::string escapedText() {
    // Each piece fails to decode on its own, but the neighbouring token can change that: "%4"
    // followed by "1" is a good escape.
    static const std::vector<std::string> kTroublesome = {
        "%",
        "%4",
        "%G1",
        "%80",
        "%BF",
        "%C0%80",
        "%C1%BF",
        "%E0%80%80",
        "%ED%A0%80",
        "%ED%BF%BF",
        "%F0%80%80%80",
        "%F4%90%80%80",
        "%F5%80%80%80",
        "%E2%82",
        "%E2%82%",
        "%F0%9F%98",
        "%FE",
        "%C3%C3",
        "%E2%82%AC%AC",
        "%%41",
    };
    std::string text;
    const int tokens = pick(1, 5);
    for (int i = 0; i < tokens; ++i) {
      // Of ten outcomes, three give plain text, five give escaped text and two give a troublesome
      // piece.
      const int kind = pick(0, 9);
      if (kind <= 2) {
        text += plainText();
      } else if (kind <= 7) {
        // A lone surrogate in the plain text turns into escapes such as %ED%A0%80, so this branch
        // produces failures too.
        text += escapeOf(plainText());
      } else {
        text += kTroublesome[static_cast<std::size_t>(
            pick(0, static_cast<int>(kTroublesome.size()) - 1))];
      }
    }
    return text;
  }

 private:
  // Both bounds are inclusive, which is why picking an index needs the size minus one.
  int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random_); }

  void appendCharacter(std::u16string& units) {
    // Three draws in eight give printable ASCII and two give a surrogate pair; the other three
    // cases take one each.
    switch (pick(0, 7)) {
      case 0:
      case 1:
      case 2:
        units += static_cast<char16_t>(pick(0x20, 0x7E));
        break;
      case 3:
        units += static_cast<char16_t>(pick(0, 0x7FF));
        break;
      case 4:
        units += static_cast<char16_t>(pick(0x800, 0xFFFF));
        break;  // lone surrogates too
      case 5:
        units += static_cast<char16_t>(pick(0xD800, 0xDFFF));
        break;
      default: {
        const char32_t cp = static_cast<char32_t>(pick(0x10000, 0x10FFFF));
        // For U+1F600 the offset is 0xF600: its upper bits, 0x3D, give D83D and its lower ten,
        // 0x200, give DE00.
        units += static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
        units += static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
      }
    }
  }

  // Every byte as %XX with hexadecimal digits of random case.
  std::string escapeOf(std::string_view bytes) {
    static constexpr char kUpper[] = "0123456789ABCDEF";
    static constexpr char kLower[] = "0123456789abcdef";
    std::string out;
    for (const char c : bytes) {
      // Where char is signed, a byte above 0x7F would be negative and index outside the digit
      // tables.
      const auto b = static_cast<unsigned char>(c);
      // The case is drawn once for each byte, so both digits of an escape share it.
      const char* digits = pick(0, 1) ? kUpper : kLower;
      out += '%';
      out += digits[b >> 4];
      out += digits[b & 0xF];
    }
    return out;
  }

  std::mt19937 random_;
};

// Node reports each failure as a URIError, so the kind of PercentError is dropped here and only
// the tables check it.
std::string asNodeAnswer(const Result& result) {
  return result ? *result : std::string("THROW:URIError");
}

TEST(PercentEncodingAgainstNode, EncodeMatches) {
  TextGenerator generator(7);
  std::vector<std::string> inputs;
  for (int i = 0; i < 3000; ++i) inputs.push_back(generator.plainText());
  const auto answers = testing::runNodeOnStrings("encodeURIComponent(s)", inputs);
  // The loop indexes answers by input, so a short list has to stop the test first.
  ASSERT_EQ(answers.size(), inputs.size());
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    SCOPED_TRACE(inputs[i]);
    EXPECT_EQ(asNodeAnswer(encodeUriComponent(inputs[i])), answers[i]);
  }
}

TEST(PercentEncodingAgainstNode, DecodeMatches) {
  TextGenerator generator(11);
  std::vector<std::string> inputs;
  for (int i = 0; i < 4000; ++i) inputs.push_back(generator.escapedText());
  const auto answers = testing::runNodeOnStrings("decodeURIComponent(s)", inputs);
  ASSERT_EQ(answers.size(), inputs.size());
  int decoded = 0;
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    SCOPED_TRACE(inputs[i]);
    const Result result = decodeUriComponent(inputs[i]);
    decoded += result.has_value() ? 1 : 0;
    EXPECT_EQ(asNodeAnswer(result), answers[i]);
  }
  // Both outcomes must be well represented for the comparison to mean much.
  EXPECT_GT(decoded, 500);
  EXPECT_LT(decoded, 3500);
}

TEST(PercentEncoding, LargeTextRoundTrips) {
  TextGenerator generator(3);
  std::string text;
  while (text.size() < (4u << 20)) {
    std::string piece = generator.plainText();
    // A piece with a lone surrogate cannot be encoded, and a single one would make the whole text
    // fail.
    if (encodeUriComponent(piece)) text += piece;
  }
  // Halves of a pair that met at a seam become the one character they are.
  text = fromUtf16(toUtf16(text));
  const Result encoded = encodeUriComponent(text);
  // Dereferencing a result that holds an error is undefined, so the test must stop here on
  // failure.
  ASSERT_TRUE(encoded);
  EXPECT_TRUE(containsPercentEscape(*encoded));
  const Result decoded = decodeUriComponent(*encoded);
  ASSERT_TRUE(decoded);
  // A plain comparison keeps a failure from printing megabytes of text.
  EXPECT_TRUE(*decoded == text);
}

// Outputs of every short length, across the string's small buffer and the
// first growth past it, hold exactly the encoded or decoded text.
TEST(PercentEncoding, EveryShortOutputLength) {
  // Encoded lengths run from 6 to 64 bytes and decoded ones from 2 to 60. The leading character
  // makes sure that each text has something to convert.
  for (std::size_t plain = 0; plain <= 58; ++plain) {
    const std::string text = "\u00e9" + std::string(plain, 'a');
    const std::string encoded = "%C3%A9" + std::string(plain, 'a');
    SCOPED_TRACE(encoded);
    EXPECT_EQ(encodeUriComponent(text), Result(encoded));
    EXPECT_EQ(decodeUriComponent(encoded), Result(text));
  }
}

}  // namespace
}  // namespace quorvix::text
