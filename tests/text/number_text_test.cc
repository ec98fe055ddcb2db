/*
 * Checks conversion between doubles and ECMAScript number text in both directions, first on tables
 * of fixed cases and then on generated inputs for which node gives the expected answer. The
 * generators use fixed seeds, so a failing input comes up again on the next run. Doubles travel to
 * node as decimal text. Texts read by stringToNumber are printed with numberToString before they
 * are compared with node, so that comparison depends on both functions.
 */
#include "text/number_text.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "support/node_oracle.h"

namespace quorvix::text {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();

// A text that node's Number() reads back to exactly `value`.
std::string roundTripText(double value) {
  // printf would write "inf", which Number() reads as NaN, so infinities get the spelling it
  // accepts.
  if (std::isinf(value)) return value < 0 ? "-Infinity" : "Infinity";
  char buffer[40];
  // Seventeen significant digits tell any two doubles apart: 0.1 goes out as 0.10000000000000001
  // and still reads back as 0.1. The longest results, such as -2.2250738585072014e-308, take 24
  // characters and fit the buffer.
  std::snprintf(buffer, sizeof buffer, "%.17g", value);
  return buffer;
}

TEST(NumberToString, LaysOutDigitsAsEcmaScriptDoes) {
  struct Case {
    double value;
    std::string text;
  };
  // Plain digits run up to just below 1e21 and down to 0.000001; outside that span the exponent
  // form takes over, so 1e20 is written in full but 1e21 is "1e+21". Negative zero loses its sign.
  const Case kCases[] = {
      {0.0, "0"},
      {-0.0, "0"},
      {1.0, "1"},
      {-42.0, "-42"},
      {0.1, "0.1"},
      {-1.5, "-1.5"},
      {0.1 + 0.2, "0.30000000000000004"},
      {123.456, "123.456"},
      {9007199254740992.0, "9007199254740992"},
      {9007199254740994.0, "9007199254740994"},
      {18014398509481984.0, "18014398509481984"},
      {123456789012345680000.0, "123456789012345680000"},
      {1e20, "100000000000000000000"},
      {1e21, "1e+21"},
      {-1.5e21, "-1.5e+21"},
      {1.2345e22, "1.2345e+22"},
      {0.000001, "0.000001"},
      {0.0000012345, "0.0000012345"},
      {1e-7, "1e-7"},
      {-1.2345e-7, "-1.2345e-7"},
      {1.7976931348623157e308, "1.7976931348623157e+308"},
      {5e-324, "5e-324"},
      {2.2250738585072014e-308, "2.2250738585072014e-308"},
      {kNaN, "NaN"},
      {kInfinity, "Infinity"},
      {-kInfinity, "-Infinity"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(numberToString(c.value), c.text);
  }
}

// The bracket and the commas would be lost if appendNumber replaced the text instead of extending
// it.
TEST(AppendNumber, AppendsToWhatIsThere) {
  std::string out = "[";
  appendNumber(out, 1);
  out += ',';
  appendNumber(out, -2.5e-9);
  out += ',';
  appendNumber(out, kNaN);
  EXPECT_EQ(out, "[1,-2.5e-9,NaN");
}

// The generator is local and seeded alike on each call, so both tests that use this list see the
// same values. Adding or removing a draw changes all the random values after it.
std::vector<double> generatedDoubles() {
  std::mt19937_64 random(1234567);
  std::vector<double> values;
  for (int i = 0; i < 2000; ++i) {
    // Random bits spread the values over the whole exponent range. NaN is dropped because the
    // read-back test compares bit patterns, and the text "NaN" does not carry the original bits.
    const double value = std::bit_cast<double>(random());
    if (!std::isnan(value)) values.push_back(value);
  }
  for (int i = 0; i < 500; ++i) {
    // A shift of 0 to 63 bits varies the length of the integer; an unshifted draw with its top bit
    // set turns negative in the signed cast.
    values.push_back(static_cast<double>(static_cast<std::int64_t>(random() >> (random() % 64))));
  }
  // The range passes both ends of what a double holds: 1e-330 becomes zero and 1e330 becomes
  // infinity.
  for (int exponent = -330; exponent <= 330; ++exponent) {
    values.push_back(std::pow(10.0, exponent));
  }
  for (const double base : {1e21, 1e-7, 1e-6}) {
    for (int step = -5; step <= 5; ++step) {
      double value = base;
      for (int i = 0; i < std::abs(step); ++i) {
        // Each call moves to the adjacent double, towards zero for negative steps and upwards for
        // positive ones. Step 0 keeps the base, so each base is tested with five neighbours on
        // either side.
        value = std::nextafter(value, step < 0 ? 0.0 : kInfinity);
      }
      values.push_back(value);
      values.push_back(-value);
    }
  }
  for (int i = 0; i < 300; ++i) {
    values.push_back(std::bit_cast<double>(random() & 0x000FFFFFFFFFFFFFULL));  // subnormal
  }
  for (int i = 1; i <= 100; ++i) {
    // Sums like this need many digits: for i = 1 the result prints as 0.30000000000000004.
    values.push_back(i * 0.1 + 0.2);
    values.push_back(i / 3.0);
    // Powers of two from 2^-490 to 2^500. The gap to the next double below a power of two is half
    // the gap above it, an edge case for finding the shortest digits.
    values.push_back(std::ldexp(1.0, i * 10 - 500));
  }
  return values;
}

TEST(NumberToString, MatchesNode) {
  const std::vector<double> values = generatedDoubles();
  std::vector<std::string> inputs;
  for (const double value : values) inputs.push_back(roundTripText(value));
  const auto expected = testing::runNodeOnStrings("String(Number(s))", inputs);
  for (std::size_t i = 0; i < values.size(); ++i) {
    SCOPED_TRACE(inputs[i]);
    EXPECT_EQ(numberToString(values[i]), expected[i]);
  }
}

TEST(NumberToString, ReadsBackToTheSameDouble) {
  for (const double value : generatedDoubles()) {
    const std::string text = numberToString(value);
    // Bits are compared because == takes 0 and -0 for equal. Both zeros print as "0" and read back
    // as positive zero, hence the replacement on the expected side.
    ASSERT_EQ(std::bit_cast<std::uint64_t>(stringToNumber(text)),
              std::bit_cast<std::uint64_t>(value == 0 ? 0.0 : value))
        << text;
  }
}

TEST(StringToNumber, ReadsEcmaScriptNumericText) {
  struct Case {
    std::string text;
    double value;
  };
  // 9007199254740993 lies halfway between two doubles and goes to the even one, while a single
  // nonzero digit far behind the point tips it up to 9007199254740994. Exponents too long for an
  // integer type still give infinity or zero.
  const Case kCases[] = {
      {"", 0},
      {" \t\n ", 0},
      {"\xC2\xA0 42 \xE2\x80\xA8", 42},
      {"007", 7},
      {"-0", -0.0},
      {"+1.5", 1.5},
      {".5", 0.5},
      {"5.", 5},
      {"-.5e1", -5},
      {"1e3", 1000},
      {"1E+3", 1000},
      {"1e-3", 0.001},
      {"0.1", 0.1},
      {"9007199254740993", 9007199254740992.0},  // ties to even
      {"1e400", kInfinity},
      {"-1e400", -kInfinity},
      {"1e-400", 0},
      {"0.0000000000000000000000000000000000000000001e43", 1},
      {"1000000000000000000000000000000000000000000e-43", 0.1},
      // Correct rounding needs every digit, however many there are.
      {"9007199254740993.0000000000000000000000000000001", 9007199254740994.0},
      {"1" + std::string(400, '0') + "e-400", 1},
      {"0." + std::string(400, '0') + "1e400", 0.1},
      {"1.7976931348623158e308", 1.7976931348623157e308},
      {"1.7976931348623159e308", kInfinity},
      {"2.4703282292062328e-324", 5e-324},
      {"2.4703282292062327e-324", 0},
      {"1e99999999999999999999999", kInfinity},
      {"1e-99999999999999999999999", 0},
      {"0e99999999999999999999999", 0},
      {"0x" + std::string(5000, '0') + "1", 1},
      {"Infinity", kInfinity},
      {"+Infinity", kInfinity},
      {" -Infinity ", -kInfinity},
      {"0x1F", 31},
      {"0XfF", 255},
      {"0o17", 15},
      {"0O17", 15},
      {"0b101", 5},
      {"0B11", 3},
      {"0x20000000000001", 9007199254740992.0},  // ties to even
      {"0x20000000000003", 9007199254740996.0},
      {"0b100000000000000000000000000000000000000000000000000011", 9007199254740996.0},
      {"0o400000000000000001", 9007199254740992.0},
      {"0x" + std::string(300, 'f'), kInfinity},
      // Everything else is NaN.
      {"0x", kNaN},
      {"-0x10", kNaN},
      {"+0x10", kNaN},
      {"0x1.8", kNaN},
      {"0xg", kNaN},
      {"0o8", kNaN},
      {"0b2", kNaN},
      {"0b", kNaN},
      {".", kNaN},
      {"+", kNaN},
      {"-.", kNaN},
      {"e5", kNaN},
      {"1e", kNaN},
      {"1e+", kNaN},
      {".e1", kNaN},
      {"1_000", kNaN},
      {"1 2", kNaN},
      {"12px", kNaN},
      {"+-1", kNaN},
      {"infinity", kNaN},
      {"inf", kNaN},
      {"nan", kNaN},
      {"NaN", kNaN},
      {"Infinityx", kNaN},
      {"0x1p3", kNaN},
      {"1,5", kNaN},
      {"\xD9\xA1", kNaN},  // ARABIC-INDIC DIGIT ONE
      {"\xC2\x85"
       "1",
       kNaN},  // U+0085 is not white space
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.text);
    const double value = stringToNumber(c.text);
    // NaN equals nothing, itself included, so it needs its own test; the other values are compared
    // by bits so that "-0" must give negative zero.
    if (std::isnan(c.value)) {
      EXPECT_TRUE(std::isnan(value)) << value;
    } else {
      EXPECT_EQ(std::bit_cast<std::uint64_t>(value), std::bit_cast<std::uint64_t>(c.value))
          << value;
    }
  }
}

std::vector<std::string> generatedNumericTexts() {
  // The point is listed twice and so drawn twice as often. The multi-byte pieces are whole
  // characters, which keeps the texts valid UTF-8.
  const std::string kPieces[] = {"0",  "1",           "5",        "9",  "00",       "123",
                                 ".",  ".",           "e",        "E",  "+",        "-",
                                 " ",  "\t",          "\n",       "0x", "0o",       "0b",
                                 "f",  "A",           "Infinity", "x",  "_",        "e-",
                                 "e+", "999999999",   "2",        "7",  "\xC2\xA0", "\xE3\x80\x80",
                                 "n",  "\xEF\xBB\xBF"};
  std::mt19937 random(2718);
  std::vector<std::string> texts;
  for (int i = 0; i < 4000; ++i) {
    std::string text;
    // Zero to six pieces; the empty text is a valid input that reads as 0.
    const int length = static_cast<int>(random() % 7);
    for (int j = 0; j < length; ++j) text += kPieces[random() % std::size(kPieces)];
    texts.push_back(text);
  }
  // Well-formed literals too, so that most texts are numbers.
  for (int i = 0; i < 2000; ++i) {
    std::string text = random() % 3 == 0 ? "-" : "";
    text += std::to_string(random() % 100000);
    if (random() % 2 == 0) text += "." + std::to_string(random());
    // Exponents from -350 to 349 reach past both ends of the double range, so some texts overflow
    // to infinity or vanish to zero.
    if (random() % 2 == 0) text += "e" + std::to_string(static_cast<int>(random() % 700) - 350);
    texts.push_back(text);
  }
  return texts;
}

TEST(StringToNumber, MatchesNode) {
  const std::vector<std::string> texts = generatedNumericTexts();
  const auto expected = testing::runNodeOnStrings("String(Number(s))", texts);
  for (std::size_t i = 0; i < texts.size(); ++i) {
    SCOPED_TRACE(texts[i]);
    // The sign of a zero does not show here, since both sides print -0 as "0"; the table above
    // checks it.
    EXPECT_EQ(numberToString(stringToNumber(texts[i])), expected[i]);
  }
}

}  // namespace
}  // namespace quorvix::text
