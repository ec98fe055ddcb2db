/*
 * Runs the uuid, hash and color tools on tables of inputs and compares the text, the copied value
 * and the meta entries they give back. Most tests go through the fixture's run(), which supplies a
 * clock and a random source. linesOf() then splits an output so that single lines can be counted
 * or fed back in. The color conversions are also compared with a JavaScript engine over a grid of
 * colours. The last test repeats the calls with inputs of a hundred million characters.
 */
#include "tools/generators.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "support/node_oracle.h"

namespace quorvix::tools {
namespace {

// Every byte the same value.
class ConstantRandom final : public platform::RandomSource {
 public:
  explicit ConstantRandom(std::byte value) : value_(value) {}
  // Fills the span however long it is, so the result does not depend on how many bytes are asked
  // for at a time.
  void fill(std::span<std::byte> out) override {
    for (auto& b : out) b = value_;
  }

 private:
  std::byte value_;
};

// 0, 1, 2, ... so that every byte's place in the UUID shows.
class CountingRandom final : public platform::RandomSource {
 public:
  void fill(std::span<std::byte> out) override {
    // The cast keeps the low eight bits, so 255 is followed by 0 again.
    for (auto& b : out) b = static_cast<std::byte>(next_++);
  }

 private:
  // Kept between calls: bytes drawn in several pieces still continue one sequence.
  unsigned next_ = 0;
};

// GoogleTest builds a new fixture for each test, so the clock and the random source are not shared
// between tests.
class GeneratorsTest : public ::testing::Test {
 protected:
  // The environment lives for this one call. A test that needs chosen random bytes calls the tool
  // directly with its own ToolEnv instead.
  ToolResult run(ExecuteFn execute, std::string_view input) {
    return execute(input, ToolEnv{clock_, random_});
  }

  platform::FixedClock clock_{0};
  // Gives different bytes on each run, so tests that use it can check counts, shape and
  // distinctness but no exact UUID.
  platform::SystemRandom random_;
};

// Splits at line feeds and keeps empty pieces: "a\n" gives "a" and "". The result has at least one
// element even for empty text, so front() may be called on it.
std::vector<std::string> linesOf(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (true) {
    const std::size_t end = text.find('\n', start);
    // On the last line end is npos and the length is far too large; substr cuts it down to what is
    // left.
    lines.emplace_back(text.substr(start, end - start));
    if (end == std::string_view::npos) return lines;
    start = end + 1;
  }
}

// ---- uuid --------------------------------------------------------------------

TEST_F(GeneratorsTest, UuidCountComesFromTheStartOfTheInput) {
  struct Case {
    std::string input;
    std::size_t count;
  };
  // White space before the number is skipped, digits are read up to the first character that does
  // not fit, and the result is held between 1 and 50. So "12.9" stops at the point and gives 12,
  // "0X0a" is read as hexadecimal 10, and "500" gives 50. Where no digits are found, as in "abc"
  // or "0xg", the count is 1.
  const Case kCases[] = {
      {"", 1},
      {"abc", 1},
      {"5", 5},
      {"12.9", 12},
      {"0x10", 16},
      {"0X0a", 10},
      {"500", 50},
      {"50", 50},
      {"51", 50},
      {"0", 1},
      {" 7 ", 7},
      {"\u00a0\u3000\n4", 4},
      {"+3", 3},
      {"3abc", 3},
      {"0x", 1},
      {"0xg", 1},
      {"x5", 1},
      {"99999999999999999999999999", 50},
      {"0x7fffffffffffffffff", 50},
      // Counts below zero give one UUID (our choice).
      {"-3", 1},
      {"-0x10", 1},
      {"-", 1},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.input);
    const ToolResult result = run(uuidExecute, c.input);
    ASSERT_TRUE(result.success);
    const auto lines = linesOf(result.output);
    // A line feed after the last UUID would add an empty line and fail here.
    EXPECT_EQ(lines.size(), c.count);
    // Meta reports the count after limiting: "500" is recorded as "50".
    EXPECT_EQ(result.meta, (Meta{{"count", std::to_string(c.count)}}));
    // Copying takes the first UUID alone, even when fifty are shown.
    EXPECT_EQ(result.copyText(), lines.front());
  }
}

TEST_F(GeneratorsTest, UuidsAreVersionFourInCanonicalForm) {
  struct Case {
    std::string name;
    // A factory rather than a source, because filling changes the source: each case starts with a
    // fresh one, and the counting source begins at 0.
    std::function<std::unique_ptr<platform::RandomSource>()> source;
    std::string uuid;
  };
  // Two bytes are partly overwritten. Byte 6 gets 4 as its high digit, and byte 8 gets binary 10
  // as its top two bits. In the counting case 06 becomes 46 and 08 becomes 88; with all bits set
  // they become 4f and bf. The other fourteen bytes appear unchanged and in order.
  const Case kCases[] = {
      {"all zero", [] { return std::make_unique<ConstantRandom>(std::byte{0}); },
       "00000000-0000-4000-8000-000000000000"},
      {"all one", [] { return std::make_unique<ConstantRandom>(std::byte{0xFF}); },
       "ffffffff-ffff-4fff-bfff-ffffffffffff"},
      {"counting", [] { return std::make_unique<CountingRandom>(); },
       "00010203-0405-4607-8809-0a0b0c0d0e0f"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const auto source = c.source();
    const ToolResult result = uuidExecute("1", ToolEnv{clock_, *source});
    EXPECT_EQ(result.output.view(), c.uuid);
    EXPECT_EQ(result.copyText(), c.uuid);
  }
}

TEST_F(GeneratorsTest, RandomUuidsAreDistinctAndWellFormed) {
  // The variant digit is one of 8, 9, a and b, since its top two bits are fixed at 10 and the
  // lower two are random.
  const std::regex kVersion4("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
  // Declared outside the loop so that a UUID repeated in a later call is noticed too.
  std::set<std::string> seen;
  for (int round = 0; round < 4; ++round) {
    const ToolResult result = run(uuidExecute, "50");
    for (const auto& uuid : linesOf(result.output)) {
      SCOPED_TRACE(uuid);
      EXPECT_TRUE(std::regex_match(uuid, kVersion4));
      EXPECT_TRUE(uuidDetect(uuid));
      // insert() reports false in second when the UUID is already in the set.
      EXPECT_TRUE(seen.insert(uuid).second);
    }
  }
  // Four rounds of fifty. The checks in the loop would also pass if a call gave too few lines;
  // this total would not.
  EXPECT_EQ(seen.size(), 200u);
}

TEST(UuidDetectTest, AcceptsAnyUuidShape) {
  struct Case {
    std::string text;
    bool claimed;
  };
  // Detection takes either letter case, white space around the text and other versions than 4
  // (these samples have version digit 1). The hyphens and the exact length are required.
  const Case kCases[] = {
      {"123e4567-e89b-12d3-a456-426614174000", true},
      {" 123E4567-E89B-12D3-A456-426614174000\n", true},
      {"123e4567e89b12d3a456426614174000", false},
      {"123e4567-e89b-12d3-a456-42661417400g", false},
      {"123e4567-e89b-12d3-a456-4266141740001", false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(uuidDetect(c.text), c.claimed);
  }
}

// ---- hash --------------------------------------------------------------------

TEST_F(GeneratorsTest, HashAnswersAPendingPlaceholder) {
  struct Case {
    std::string input;
    std::string shown;  // between the quotation marks
    // The trimmed input in full, even where the shown text is cut.
    std::string pendingInput;
  };
  const std::string fifty(50, 'x');
  const std::string fortyNine(49, 'x');
  // Trimming comes first, then the length is judged: 50 units are shown whole, 51 are cut to 50
  // and followed by "...". "é" takes two bytes but one unit, so 49 + 1 still fits. The emoji makes
  // 49 + 2 = 51, so its first half, the surrogate D83D, is kept and written as the three bytes ED
  // A0 BD.
  const Case kCases[] = {
      {"abc", "abc", "abc"},
      {"  abc \n", "abc", "abc"},
      {fifty, fifty, fifty},
      {fifty + "y", fifty + "...", fifty + "y"},
      {fifty + std::string(10, 'y'), fifty + "...", fifty + std::string(10, 'y')},
      // Fifty UTF-16 units; an emoji counts two and may be cut in half.
      {fortyNine + "é", fortyNine + "é", fortyNine + "é"},
      {fortyNine + "😀", fortyNine + "\xed\xa0\xbd...", fortyNine + "😀"},
      {"", "", ""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.input);
    const ToolResult result = run(hashExecute, c.input);
    ASSERT_TRUE(result.success);
    EXPECT_EQ(result.output.view(), "Input: \"" + c.shown + "\"\n\nComputing hashes...");
    // The copy value must be present and empty, which is not the same as absent. The assertion
    // also guards the dereference below.
    ASSERT_TRUE(result.copyValue.has_value());
    EXPECT_TRUE(result.copyValue->empty());
    EXPECT_EQ(result.meta, (Meta{{"pending", "true"}, {"input", c.pendingInput}}));
  }
}

// ---- color -------------------------------------------------------------------

TEST_F(GeneratorsTest, ColorIsTheSameInEveryNotation) {
  // Each label is padded to 13 columns; later tests cut the value out with substr(13).
  const std::string kExpected =
      "HEX          #ff6600\nRGB          rgb(255, 102, 0)\nHSL          hsl(24, 100%, 50%)";
  // Commas, white space (the no-break space included) or a mixture separate the numbers, and the
  // brackets may be missing. Leading zeros do not make a number octal: 0255 is 255. An alpha value
  // is accepted but appears nowhere in the result.
  for (const std::string input :
       {"#ff6600", "ff6600", "  #ff6600\n", "rgb(255,102,0)", "rgb 255 102 0",
        "RGBA(255 , 102 ,0, 0.5)", "rgba(255, 102, 0, 0.5)", "rgb255,102,0",
        "rgb(\u00a0255\u2003,\n102\t0)", "rgb(0255,102,000)", "hsl(24,100%,50%)", "hsl 24 100 50",
        "HSLA(24, 100%, 50%, .3)"}) {
    SCOPED_TRACE(input);
    const ToolResult result = run(colorExecute, input);
    ASSERT_TRUE(result.success) << result.error;
    EXPECT_EQ(result.output.view(), kExpected);
    EXPECT_EQ(result.copyText(), "#ff6600");
    EXPECT_EQ(result.meta, (Meta{{"color", "#ff6600"}}));
  }
}

TEST_F(GeneratorsTest, ColorConvertsEachForm) {
  struct Case {
    std::string input;
    std::string hex;
    std::string rgb;
    std::string hsl;
  };
  // Hex digits keep the letter case they were typed in, while hex made from RGB or HSL is lower
  // case. A computed hue may round up to 360: #ff0001 lies at about 359.76 degrees. HSL input is
  // shown with its own numbers after clamping, not recomputed from the rounded channels, so a hue
  // of 400 stays 400.
  const Case kCases[] = {
      {"#FF6600", "#FF6600", "rgb(255, 102, 0)", "hsl(24, 100%, 50%)"},
      {"FF6600", "#FF6600", "rgb(255, 102, 0)", "hsl(24, 100%, 50%)"},
      {"#ff0001", "#ff0001", "rgb(255, 0, 1)", "hsl(360, 100%, 50%)"},
      {"#123456", "#123456", "rgb(18, 52, 86)", "hsl(210, 65%, 20%)"},
      {"#808080", "#808080", "rgb(128, 128, 128)", "hsl(0, 0%, 50%)"},
      {"#000000", "#000000", "rgb(0, 0, 0)", "hsl(0, 0%, 0%)"},
      {"#ffffff", "#ffffff", "rgb(255, 255, 255)", "hsl(0, 0%, 100%)"},
      {"rgb(0,0,255)", "#0000ff", "rgb(0, 0, 255)", "hsl(240, 100%, 50%)"},
      {"rgb(1,2,3)", "#010203", "rgb(1, 2, 3)", "hsl(210, 50%, 1%)"},
      // The conversions are not exact inverses.
      {"hsl(210,65%,20%)", "#123354", "rgb(18, 51, 84)", "hsl(210, 65%, 20%)"},
      // Hues of 360 and more fall in the last sector.
      {"hsl(400,100%,50%)", "#ff00aa", "rgb(255, 0, 170)", "hsl(400, 100%, 50%)"},
      {"hsl(360,100%,50%)", "#ff0000", "rgb(255, 0, 0)", "hsl(360, 100%, 50%)"},
      {"hsl(007,100%,50%)", "#ff1e00", "rgb(255, 30, 0)", "hsl(7, 100%, 50%)"},
      // Out-of-range numbers are clamped as CSS clamps them (our choice).
      {"rgb(300,0,0)", "#ff0000", "rgb(255, 0, 0)", "hsl(0, 100%, 50%)"},
      {"rgb(99999999999999999999999,0,0)", "#ff0000", "rgb(255, 0, 0)", "hsl(0, 100%, 50%)"},
      {"hsl(0,150%,50%)", "#ff0000", "rgb(255, 0, 0)", "hsl(0, 100%, 50%)"},
      {"hsl(0,100%,500%)", "#ffffff", "rgb(255, 255, 255)", "hsl(0, 100%, 100%)"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.input);
    const ToolResult result = run(colorExecute, c.input);
    ASSERT_TRUE(result.success) << result.error;
    EXPECT_EQ(result.output.view(),
              "HEX          " + c.hex + "\nRGB          " + c.rgb + "\nHSL          " + c.hsl);
    EXPECT_EQ(result.copyText(), c.hex);
    EXPECT_EQ(result.meta, (Meta{{"color", c.hex}}));
  }
}

TEST_F(GeneratorsTest, ColorRefusesOtherNotations) {
  // The notation must match from end to end. Three, four, seven or eight hex digits are refused,
  // as are signs, fractions and empty places between commas. A percent sign may follow saturation
  // and lightness once, but not the hue. Control characters such as backspace do not count as
  // separators. Four hundred nines exceed the largest double, about 1.8e308.
  const std::string kInputs[] = {
      "",
      "#fff",
      "#ff66001",
      "#ff660080",
      "ff66",
      "#gg6600",
      "##ff6600",
      "#ff6600 x",
      "blue",
      "rgb(1,2)",
      "rgb(1,,2,3)",
      "rgb(1;2;3)",
      "rgb(-1,2,3)",
      "rgb(1.5,2,3)",
      "rgb()",
      "xrgb(1,2,3)",
      "rgb((1,2,3)",
      "hsl(24,100%%,50%)",
      "rgb\b1,2,3",
      "hsl(24,100\x05,50)",

      "hsl(24%,100%,50%)",
      "hsl(" + std::string(400, '9') + ",100%,50%)",  // no finite hue (our choice)
  };
  for (const auto& input : kInputs) {
    SCOPED_TRACE(input);
    const ToolResult result = run(colorExecute, input);
    EXPECT_FALSE(result.success);
    EXPECT_EQ(result.error, "Enter HEX (#ff6600), RGB (rgb(255,102,0)), or HSL (hsl(24,100%,50%))");
    // A refused input leaves no partial output beside the error.
    EXPECT_TRUE(result.output.empty());
  }
}

// The two conversions against the same formulas evaluated by a JavaScript
// engine, so that the order of floating-point steps and Math.round's halves
// are checked over many colours.
TEST_F(GeneratorsTest, ColorConversionsMatchJavaScript) {
  // Steps of 15 and 17 both divide 255, so each channel reaches 0 and 255. That makes 18 * 16 * 18
  // = 5184 colours.
  std::vector<std::string> rgbInputs;
  for (int r = 0; r < 256; r += 15) {
    for (int g = 0; g < 256; g += 17) {
      for (int b = 0; b < 256; b += 15) {
        rgbInputs.push_back(fmt::format("rgb({},{},{})", r, g, b));
      }
    }
  }
  // Hues run to 715 to cover values past the full circle. With 11 saturations and 21 lightnesses
  // there are 56 * 11 * 21 = 12936 inputs.
  std::vector<std::string> hslInputs;
  for (int h = 0; h < 720; h += 13) {
    for (int s = 0; s <= 100; s += 10) {
      // Percent signs are left out because the script passes each part to Number, which gives NaN
      // for "50%".
      for (int l = 0; l <= 100; l += 5) hslInputs.push_back(fmt::format("hsl({},{},{})", h, s, l));
    }
  }
  // The script sees one input as s; slice(4, -1) takes off "rgb(" and ")". Results are matched to
  // inputs by position below.
  const auto rgbExpected = testing::runNodeOnStrings(R"JS((() => {
    const [r, g, b] = s.slice(4, -1).split(',').map(v => v / 255);
    const max = Math.max(r, g, b), min = Math.min(r, g, b), l = (max + min) / 2;
    let h = 0, sat = 0;
    if (max !== min) {
      const d = max - min;
      sat = l > 0.5 ? d / (2 - max - min) : d / (max + min);
      if (max === r) h = ((g - b) / d + (g < b ? 6 : 0)) / 6;
      else if (max === g) h = ((b - r) / d + 2) / 6;
      else h = ((r - g) / d + 4) / 6;
    }
    return `hsl(${Math.round(h * 360)}, ${Math.round(sat * 100)}%, ${Math.round(l * 100)}%)`;
  })())JS",
                                                     rgbInputs);
  const auto hslExpected = testing::runNodeOnStrings(R"JS((() => {
    const [h, s1, l] = s.slice(4, -1).split(',').map(Number);
    const c = (1 - Math.abs(2 * l / 100 - 1)) * s1 / 100;
    const x = c * (1 - Math.abs((h / 60) % 2 - 1));
    const m = l / 100 - c / 2;
    const rgb = h < 60 ? [c, x, 0] : h < 120 ? [x, c, 0] : h < 180 ? [0, c, x]
              : h < 240 ? [0, x, c] : h < 300 ? [x, 0, c] : [c, 0, x];
    return '#' + rgb.map(v => Math.round((v + m) * 255).toString(16).padStart(2, '0')).join('');
  })())JS",
                                                     hslInputs);
  for (std::size_t i = 0; i < rgbInputs.size(); ++i) {
    SCOPED_TRACE(rgbInputs[i]);
    EXPECT_EQ(linesOf(run(colorExecute, rgbInputs[i]).output)[2].substr(13), rgbExpected[i]);
  }
  for (std::size_t i = 0; i < hslInputs.size(); ++i) {
    SCOPED_TRACE(hslInputs[i]);
    EXPECT_EQ(run(colorExecute, hslInputs[i]).copyText(), hslExpected[i]);
  }
}

// HEX and RGB are exact inverses; HSL, whose numbers are rounded to whole
// degrees and percents, comes back within 5 of each channel.
TEST_F(GeneratorsTest, ColorRoundTrips) {
  for (int r = 0; r < 256; r += 17) {
    for (int g = 0; g < 256; g += 15) {
      for (int b = 0; b < 256; b += 5) {
        const std::string hex = fmt::format("#{:02x}{:02x}{:02x}", r, g, b);
        SCOPED_TRACE(hex);
        const ToolResult fromHex = run(colorExecute, hex);
        const auto lines = linesOf(fromHex.output);
        const ToolResult fromRgb = run(colorExecute, lines[1].substr(13));
        // The whole outputs can be equal because {:02x} writes lower-case digits, as the tool does
        // for RGB input.
        EXPECT_EQ(fromRgb.output, fromHex.output);

        // Held in a string of its own, since the result it comes from is a temporary that ends
        // with this statement.
        const std::string back(run(colorExecute, lines[2].substr(13)).copyText());
        // "#rrggbb" has seven characters; the substr calls below count on that.
        ASSERT_EQ(back.size(), 7u);
        const int channels[] = {r, g, b};
        for (int i = 0; i < 3; ++i) {
          // The channel pairs start at 1, 3 and 5. By the table above, #123456 comes back from its
          // HSL form as #123354, which is off by 0, 1 and 2.
          const int value = std::stoi(back.substr(1 + 2 * i, 2), nullptr, 16);
          EXPECT_LE(std::abs(value - channels[i]), 5) << back;
        }
      }
    }
  }
}

TEST(ColorDetectTest, AcceptsOnlyHashAndSixDigits) {
  struct Case {
    std::string text;
    bool claimed;
  };
  // Detection is narrower than execution: "ff6600" and "rgb(1,2,3)" can be converted but are not
  // claimed.
  const Case kCases[] = {
      {"#ff6600", true}, {" #FF6600\n", true}, {"ff6600", false},
      {"#fff", false},   {"#ff66001", false},  {"rgb(1,2,3)", false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(colorDetect(c.text), c.claimed);
  }
}

// ---- large inputs ------------------------------------------------------------

TEST_F(GeneratorsTest, HundredMegabyteInputsFinish) {
  constexpr std::size_t kSize = 100'000'000;
  const std::string digits(kSize, '7');
  // The number fits no built-in integer type, yet it must count as large and not wrap round. The
  // zeros in the next call are still 0 and give the minimum of 1.
  EXPECT_EQ(run(uuidExecute, digits).meta, (Meta{{"count", "50"}}));
  EXPECT_EQ(run(uuidExecute, std::string(kSize, '0')).meta, (Meta{{"count", "1"}}));

  const ToolResult hash = run(hashExecute, digits);
  EXPECT_EQ(hash.output.view(),
            "Input: \"" + digits.substr(0, 50) + "...\"\n\nComputing hashes...");
  // The output shows fifty characters, but meta holds the complete input.
  EXPECT_EQ(hash.findMeta("input")->size(), kSize);

  EXPECT_EQ(run(colorExecute, "rgb(" + digits + ",0,0)").copyText(), "#ff0000");
  // A lightness too large for a double is clamped to 100, which is white at any hue. The closing
  // bracket may be missing.
  EXPECT_EQ(run(colorExecute, "hsl(1,1," + digits).copyText(), "#ffffff");
  // 7 is a valid hex digit, so it is the length that rules this out.
  EXPECT_FALSE(run(colorExecute, "#" + digits).success);
  EXPECT_FALSE(run(colorExecute, std::string(kSize, ' ')).success);
}

}  // namespace
}  // namespace quorvix::tools
