/*
 * Checks the lexer's pieces one at a time: finding the end of a string, decoding its body, and
 * scanning numbers and literals. The scanners take the whole text and a start offset, and give
 * either the offset just past the token or an error placed in that text. Scanning and converting
 * are separate steps: decodeStringBody gets a body without its quotes, and numberValue gets only
 * the number's text.
 */
#include "json/json_lexer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace quorvix::json {
namespace {

TEST(FindStringSpecial, StopsAtQuotesBackslashesControlsAndSurrogateLeads) {
  struct Case {
    std::string text;
    std::size_t from;
    std::size_t found;
  };
  // Forty letters fill two blocks of 16 and leave eight over, so both the block steps and the
  // remainder are covered.
  const std::string longRun(40, 'a');
  const Case kCases[] = {
      {"abc\"", 0, 3},
      {"abc\\n", 0, 3},
      {"ab\x1f", 0, 2},
      {"ab\x7f\"", 0, 3},       // DEL is copied as it is
      {"abc", 0, 3},            // none: the end
      {longRun + "\"", 0, 40},  // past the 16-byte blocks
      {longRun + "\n", 5, 40},
      {"\xED\x9F\xBF\"", 0, 0},  // any 0xED is looked at (U+D7FF is ordinary)
      {"é日😀\"", 0, 9},
      {std::string(20, 'x') + "\xED\xA0\x80", 0, 20},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(findStringSpecial(c.text, c.from), c.found);
  }
}

TEST(ScanString, ReportsEscapesRawSurrogatesAndEnd) {
  struct Case {
    std::string text;
    std::size_t end;
    bool hasEscapes;
    bool hasRawSurrogate;
  };
  // end is one past the closing quote, in bytes: for "plain é" that is 1 + 6 + 2 + 1 = 10. The
  // last two texts both start with 0xED, but only the one with A0 next is a surrogate; 9F next is
  // U+D7FF, an ordinary character.
  const Case kCases[] = {
      {"\"\"", 2, false, false},
      {"\"plain é\" tail", 10, false, false},
      {"\"a\\\"b\"", 6, true, false},
      {"\"\\u00e9\\/\"", 10, true, false},
      {"\"\xED\xA0\x80\"", 5, false, true},  // WTF-8 from a repaired caller's chain
      {"\"\xED\x9F\xBF\"", 5, false, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    const auto token = scanString(c.text, 0);
    ASSERT_TRUE(token.has_value()) << token.error().description;
    EXPECT_EQ(token->end, c.end);
    EXPECT_EQ(token->hasEscapes, c.hasEscapes);
    EXPECT_EQ(token->hasRawSurrogate, c.hasRawSurrogate);
  }
}

TEST(ScanString, RefusesBrokenStrings) {
  struct Case {
    std::string text;
    std::string_view description;
  };
  const Case kCases[] = {
      {"\"abc", "Unterminated string at line 1, column 1"},
      {"\"abc\\", "Unterminated string at line 1, column 1"},
      {"\"\\u12", "Unterminated string at line 1, column 1"},
      {"\"a\nb\"", "Control character U+000A in string at line 1, column 3"},
      {std::string("\"a\0b\"", 5), "Control character U+0000 in string at line 1, column 3"},
      {"\"\\x41\"", "Bad escape \\x at line 1, column 2"},
      {"\"\\U0041\"", "Bad escape \\U at line 1, column 2"},
      {"\"\\u004G\"", "Bad Unicode escape at line 1, column 2"},
      {"\"\\'\"", "Bad escape \\' at line 1, column 2"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    const auto token = scanString(c.text, 0);
    ASSERT_FALSE(token.has_value());
    EXPECT_EQ(token.error().description, c.description);
  }
}

TEST(DecodeStringBody, DecodesEscapesPairsAndLoneSurrogates) {
  struct Case {
    std::string_view body;
    std::string_view text;
  };
  const Case kCases[] = {
      {"a\\\"b\\\\c\\/d", "a\"b\\c/d"},
      {"\\b\\f\\n\\r\\t", "\b\f\n\r\t"},
      {"\\u0041\\u00e9\\u00E9\\u20ac", "Aéé€"},
      {"\\ud83d\\ude00", "😀"},  // a pair is one character
      {"\\uD83D\\uDE00x", "😀x"},
      {"\\ud800", "\xED\xA0\x80"},                     // lone high: WTF-8
      {"\\udc00\\ud800", "\xED\xB0\x80\xED\xA0\x80"},  // reversed pair: two lone
      {"\\ud83d\\u0041",
       "\xED\xA0\xBD"
       "A"},
      {"\\ud83d\\ud83d\\ude00", "\xED\xA0\xBD😀"},
      {"\\u0000", std::string_view("\0", 1)},
      {"raw é", "raw é"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.body);
    std::string out;
    decodeStringBody(c.body, out);
    EXPECT_EQ(out, c.text);
  }
}

TEST(ScanNumber, AcceptsTheJsonGrammarAndMarksShortIntegers) {
  struct Case {
    std::string_view text;
    std::size_t end;
    bool isShortInteger;
  };
  // A short integer has at most 15 digits, not counting the sign, and no fraction or exponent. Any
  // such value is below 2^53, so a double holds it exactly.
  const Case kCases[] = {
      {"0", 1, true},
      {"-0", 2, true},
      {"123456789012345", 15, true},
      {"1234567890123456", 16, false},
      {"-123456789012345,", 16, true},
      {"1.5", 3, false},
      {"1e5", 3, false},
      {"1E+5]", 4, false},
      {"-0.0e-0", 7, false},
      {"01", 1, true},  // the number ends at the 0; the reader refuses what follows
      {"1.5.5", 3, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    const auto token = scanNumber(c.text, 0);
    ASSERT_TRUE(token.has_value()) << token.error().description;
    EXPECT_EQ(token->end, c.end);
    EXPECT_EQ(token->isShortInteger, c.isShortInteger);
  }
}

TEST(ScanNumber, RefusesMissingDigits) {
  struct Case {
    std::string_view text;
    std::string_view description;
  };
  // The fault is placed where a digit had to come: for 1.e5 that is the e in column 3.
  const Case kCases[] = {
      {"-", "Unexpected end of input"},
      {"-a", "Unexpected character 'a' at line 1, column 2"},
      {"1.", "Unexpected end of input"},
      {"1.e5", "Unexpected character 'e' at line 1, column 3"},
      {"1e", "Unexpected end of input"},
      {"1e+", "Unexpected end of input"},
      {"1ex", "Unexpected character 'x' at line 1, column 3"},
      {"-.5", "Unexpected character '.' at line 1, column 2"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    const auto token = scanNumber(c.text, 0);
    ASSERT_FALSE(token.has_value());
    EXPECT_EQ(token.error().description, c.description);
  }
}

TEST(NumberValue, ReadsTheNearestDoubleAndSaturatesOutOfRange) {
  constexpr double kInfinity = std::numeric_limits<double>::infinity();
  struct Case {
    std::string_view text;
    double value;
  };
  // 9007199254740993 is 2^53 + 1, halfway between two doubles. Range is judged on the whole value,
  // not the exponent: 0.0001e310 is 1e306 and fits, while 1000e306 is 1e309 and does not.
  const Case kCases[] = {
      {"0", 0.0},
      {"1.0", 1.0},
      {"1e2", 100.0},
      {"0.1", 0.1},
      {"9007199254740993", 9007199254740992.0},  // ties to even
      {"5e-324", 5e-324},
      {"1.7976931348623157e308", 1.7976931348623157e308},
      {"1e400", kInfinity},
      {"-1e400", -kInfinity},
      {"1e999999999999999999999", kInfinity},
      {"0.0001e310", 1e306},
      {"1000e306", kInfinity},
      {"1e-400", 0.0},
      {"0e999999", 0.0},
      {"0.000001e-320", 0.0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(numberValue(c.text), c.value);
  }
  // EXPECT_EQ takes -0.0 and 0.0 as equal, so the sign of a zero needs its own check.
  EXPECT_TRUE(std::signbit(numberValue("-1e-400")));
  EXPECT_TRUE(std::signbit(numberValue("-0")));
}

TEST(ScanLiteral, MatchesWholeWordsOnly) {
  // The result is the offset past the word, so null found at 1 ends at 5. A mismatch is reported
  // at the first differing character, which is why frue fails in column 2.
  EXPECT_EQ(scanLiteral("true]", 0, "true"), 4u);
  EXPECT_EQ(scanLiteral("[null", 1, "null"), 5u);
  EXPECT_EQ(scanLiteral("tru", 0, "true").error().description, "Unexpected end of input");
  EXPECT_EQ(scanLiteral("frue", 0, "false").error().description,
            "Unexpected character 'r' at line 1, column 2");
  EXPECT_EQ(scanLiteral("nULL", 0, "null").error().description,
            "Unexpected character 'U' at line 1, column 2");
}

}  // namespace
}  // namespace quorvix::json
