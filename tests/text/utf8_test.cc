/*
 * Checks the UTF-8 layer: decoding and encoding single characters, validating and repairing whole
 * strings, and handling surrogates. Two rule sets meet here. decodeUtf8, appendUtf8, toWellFormed
 * and hasLoneSurrogate work on WTF-8, where a surrogate may appear as three bytes, whereas
 * isValidUtf8 and repairUtf8 hold to strict UTF-8 and treat those bytes as ill-formed. Tables fix
 * the boundary cases, one loop covers the whole code point range, and random bytes are compared
 * with node's decoder. Bytes are shown and exchanged as hexadecimal through hexOf, because
 * ill-formed text may not survive printing.
 */
#include "text/utf8.h"

#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "support/node_oracle.h"

namespace quorvix::text {
namespace {

constexpr char kReplacement[] = "\xEF\xBF\xBD";

std::string hexOf(std::string_view bytes) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (const char c : bytes) {
    // Without the cast a byte such as 0x80 could be negative where char is signed, and would index
    // before the table.
    out += kHex[static_cast<unsigned char>(c) >> 4];
    out += kHex[static_cast<unsigned char>(c) & 0xF];
  }
  return out;
}

TEST(DecodeUtf8, DecodesCharactersAndReplacesMaximalSubparts) {
  struct Case {
    std::string bytes;
    std::size_t pos;
    char32_t codePoint;
    std::size_t length;
  };
  // The length tells a caller how far to advance, counted from pos. An ill-formed sequence covers
  // the bytes that could still have begun a character: E2 82 gives 2, but E0 80 80 gives 1,
  // because E0 needs a second byte of at least A0. In F0 9F F0 9F 98 80 the second F0 is left to
  // start its own character. ED A0 gives 2 since it could have become a WTF-8 surrogate.
  const Case kCases[] = {
      {"A", 0, U'A', 1},
      {"\xC3\xA9", 0, 0xE9, 2},
      {"\xE2\x82\xAC", 0, 0x20AC, 3},
      {"\xF0\x9F\x98\x80", 0, 0x1F600, 4},
      {"\xF4\x8F\xBF\xBF", 0, 0x10FFFF, 4},
      {"\xEF\xBF\xBD", 0, 0xFFFD, 3},  // U+FFFD itself is a character
      {"a\xC3\xA9", 1, 0xE9, 2},
      // Overlong forms: the lead byte alone is ill-formed.
      {"\xC0\x80", 0, kReplacementChar, 1},
      {"\xC1\xBF", 0, kReplacementChar, 1},
      {"\xE0\x80\x80", 0, kReplacementChar, 1},
      {"\xF0\x8F\xBF\xBF", 0, kReplacementChar, 1},
      // Above U+10FFFF.
      {"\xF4\x90\x80\x80", 0, kReplacementChar, 1},
      {"\xF5\x80\x80\x80", 0, kReplacementChar, 1},
      {"\xFF", 0, kReplacementChar, 1},
      // Lone continuation bytes.
      {"\x80", 0, kReplacementChar, 1},
      {"\xBF\x80", 0, kReplacementChar, 1},
      // Truncated sequences: the valid prefix is one ill-formed subpart.
      {"\xC3", 0, kReplacementChar, 1},
      {"\xE2\x82", 0, kReplacementChar, 2},
      {"\xE2\x82"
       "A",
       0, kReplacementChar, 2},
      {"\xF0\x9F\x98", 0, kReplacementChar, 3},
      {"\xF0\x9F\x98"
       "A",
       0, kReplacementChar, 3},
      {"\xF0\x9F\xF0\x9F\x98\x80", 0, kReplacementChar, 2},
      // WTF-8 surrogates decode to the surrogate itself.
      {"\xED\xA0\x80", 0, 0xD800, 3},
      {"\xED\xBF\xBF", 0, 0xDFFF, 3},
      {"\xED\x9F\xBF", 0, 0xD7FF, 3},
      {"\xED\xA0", 0, kReplacementChar, 2},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(hexOf(c.bytes));
    const DecodedChar decoded = decodeUtf8(c.bytes, c.pos);
    EXPECT_EQ(decoded.codePoint, c.codePoint);
    EXPECT_EQ(decoded.length, c.length);
  }
}

TEST(AppendUtf8, EncodesEveryLength) {
  struct Case {
    char32_t codePoint;
    std::string bytes;
  };
  // The rows sit on both sides of each change in length: 7F and 80, 7FF and 800, FFFF and 10000.
  // Zero needs the counted constructor, as a plain literal would end at the null and give an empty
  // string. 0x110000 is past the last code point and is written as U+FFFD.
  const Case kCases[] = {
      {0, std::string(1, '\0')},
      {0x7F, "\x7F"},
      {0x80, "\xC2\x80"},
      {0x7FF, "\xDF\xBF"},
      {0x800, "\xE0\xA0\x80"},
      {0xD800, "\xED\xA0\x80"},  // a surrogate is written as WTF-8
      {0xDFFF, "\xED\xBF\xBF"},
      {0xFFFF, "\xEF\xBF\xBF"},
      {0x10000, "\xF0\x90\x80\x80"},
      {0x10FFFF, "\xF4\x8F\xBF\xBF"},
      {0x110000, kReplacement},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(static_cast<unsigned>(c.codePoint));
    // Starting from a non-empty string shows that the bytes are added after what is there.
    std::string out = "x";
    appendUtf8(out, c.codePoint);
    EXPECT_EQ(out, "x" + c.bytes);
  }
}

TEST(AppendUtf8, EveryCodePointDecodesBack) {
  std::string bytes;
  for (char32_t codePoint = 0; codePoint <= 0x10FFFF; ++codePoint) {
    bytes.clear();
    appendUtf8(bytes, codePoint);
    const DecodedChar decoded = decodeUtf8(bytes, 0);
    // Surrogates are included, as both functions accept them. ASSERT ends the test at the first
    // mismatch instead of reporting up to 1,114,112 of them.
    ASSERT_EQ(decoded.codePoint, codePoint);
    ASSERT_EQ(decoded.length, bytes.size());
  }
}

TEST(IsValidUtf8, AcceptsUtf8AndRejectsEverythingElse) {
  struct Case {
    std::string bytes;
    bool valid;
  };
  // U+D7FF and U+E000, the neighbours of the surrogate range, must pass while the surrogates fail.
  // The two alphabet rows put the bad byte at index 8, just after eight ASCII bytes, and at index
  // 15, where a lead byte ends the text.
  const Case kCases[] = {
      {"", true},
      {"plain ASCII longer than one word", true},
      {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", true},
      {"\xEF\xBF\xBD", true},
      {"\xED\x9F\xBF", true},
      {"\xEE\x80\x80", true},
      {"\xF4\x8F\xBF\xBF", true},
      {"\xED\xA0\x80", false},  // a WTF-8 surrogate is not UTF-8
      {"\xED\xBF\xBF", false},
      {"\xC0\x80", false},
      {"\xE0\x80\x80", false},
      {"\xF4\x90\x80\x80", false},
      {"abcdefgh\x80", false},
      {"abcdefghijklmno\xC3", false},
      {"\xE2\x82", false},
      {"\xF0\x9F\x98", false},
      {"\xFE", false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(hexOf(c.bytes));
    EXPECT_EQ(isValidUtf8(c.bytes), c.valid);
  }
}

TEST(RepairUtf8, ReplacesIllFormedSequences) {
  struct Case {
    std::string bytes;
    std::string repaired;
  };
  const std::string r = kReplacement;
  // One replacement stands for each ill-formed subpart, not for each broken character. E2 82 is
  // one truncated prefix and gives one, while in F4 90 80 80 no byte can follow from the one
  // before, which gives four. A surrogate gives three here, as strict UTF-8 allows no byte above
  // 9F after ED.
  const Case kCases[] = {
      {"", ""},
      {"caf\xC3\xA9", "caf\xC3\xA9"},
      {"\xC0\x80", r + r},
      {"\xE0\x80\x80", r + r + r},
      {"\xF4\x90\x80\x80", r + r + r + r},
      {"\xE2\x82", r},
      {"a\xF0\x9F\x98", "a" + r},
      {"\xF0\x9F\x98"
       "a",
       r + "a"},
      {"\xED\xA0\x80", r + r + r},  // outside bytes are UTF-8, not WTF-8
      {"\xF0\x9F\x98\x80\xFF\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80" + r + "\xF0\x9F\x98\x80"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(hexOf(c.bytes));
    EXPECT_EQ(repairUtf8(c.bytes), c.repaired);
  }
}

// Within a word, across the words of a step, and in the tail after the
// last whole step.
TEST(RepairUtf8, FindsTheFaultAtEveryOffset) {
  for (std::size_t offset = 0; offset < 80; ++offset) {
    SCOPED_TRACE(offset);
    const std::string head(offset, 'a');
    // The text is 80 bytes long at each offset, so only the position of the bad byte changes; at
    // offset 79 nothing follows it.
    const std::string tail(79 - offset, 'b');
    EXPECT_EQ(repairUtf8(head + "\x80" + tail), head + kReplacement + tail);
    EXPECT_FALSE(isValidUtf8(head + "\x80" + tail));
  }
}

TEST(RepairUtf8, HandsValidInputBackWithoutCopying) {
  // The string must be long enough to live on the heap. A short one sits inside the string object,
  // and moving it would change the address even without a copy by repairUtf8. The multi-byte
  // characters come last, so the text is not pure ASCII.
  std::string text(1 << 20, 'a');
  text += "\xC3\xA9\xF0\x9F\x98\x80";
  // The address has to be read before the move, after which text no longer owns the buffer.
  const char* const data = text.data();
  const std::string repaired = repairUtf8(std::move(text));
  EXPECT_EQ(repaired.data(), data);
}

// Node's TextDecoder implements the WHATWG decoder; random bytes weighted
// towards the interesting lead and continuation bytes must decode alike.
TEST(RepairUtf8, MatchesTextDecoder) {
  const unsigned char kInteresting[] = {0x00, 0x41, 0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0,
                                        0xBF, 0xC0, 0xC1, 0xC2, 0xDF, 0xE0, 0xE1, 0xED,
                                        0xEE, 0xEF, 0xF0, 0xF1, 0xF4, 0xF5, 0xF8, 0xFF};
  std::mt19937 random(20240611);
  std::vector<std::string> inputs;
  for (int i = 0; i < 3000; ++i) {
    std::string bytes;
    const int length = static_cast<int>(random() % 12);
    for (int j = 0; j < length; ++j) {
      // One byte in three is drawn from all 256 values and the others from the table, so sequences
      // that are valid or nearly so come up more often than with uniform bytes.
      bytes += random() % 3 == 0 ? static_cast<char>(random() % 256)
                                 : static_cast<char>(kInteresting[random() % sizeof kInteresting]);
    }
    inputs.push_back(bytes);
  }

  std::string input;
  // The leading "x" keeps an empty input as a non-empty line. Without it the script's filter would
  // drop the line and shift the later answers against their inputs.
  for (const auto& bytes : inputs) input += "x" + hexOf(bytes) + "\n";
  // The script decodes each input twice: the fatal decoder throws on ill-formed bytes and so gives
  // the validity flag, and the default one gives the repaired text.
  const std::string output = testing::runNodeRaw(R"JS(
const lines = require('fs').readFileSync(0, 'latin1').split('\n').filter(l => l.length > 0);
const out = lines.map(line => {
  const bytes = Buffer.from(line.slice(1), 'hex');
  let valid = 1;
  try { new TextDecoder('utf-8', { fatal: true }).decode(bytes); } catch (e) { valid = 0; }
  const text = new TextDecoder('utf-8').decode(bytes);
  return valid + ' x' + Buffer.from(text, 'utf8').toString('hex');
});
process.stdout.write(out.join('\n') + '\n');
)JS",
                                                 input);
  std::istringstream lines(output);
  std::string line;
  for (const auto& bytes : inputs) {
    // A missing answer must stop the test, since the comparison below would otherwise use a stale
    // line.
    ASSERT_TRUE(std::getline(lines, line));
    SCOPED_TRACE(hexOf(bytes));
    // One line checks both functions: the bytes E2 82 must give "0 xefbfbd", and the single byte
    // 41 must give "1 x41".
    EXPECT_EQ(line, (isValidUtf8(bytes) ? "1 x" : "0 x") + hexOf(repairUtf8(bytes)));
  }
}

TEST(ToWellFormed, ReplacesLoneSurrogatesAndJoinsPairs) {
  struct Case {
    std::string text;
    std::string wellFormed;
  };
  const std::string r = kReplacement;
  // Unlike repairUtf8, this gives one replacement for a whole lone surrogate. With two high halves
  // and then a low one, the first is replaced and the second joins the low half.
  const Case kCases[] = {
      {"", ""},
      {"caf\xC3\xA9 \xF0\x9F\x98\x80", "caf\xC3\xA9 \xF0\x9F\x98\x80"},
      {"a\xED\xA0\xBD"
       "b",
       "a" + r + "b"},             // lone high
      {"a\xED\xB8\x80", "a" + r},  // lone low
      // A high then a low surrogate, each in WTF-8, is the pair U+1F600.
      {"\xED\xA0\xBD\xED\xB8\x80", "\xF0\x9F\x98\x80"},
      {"\xED\xA0\xBD\xED\xA0\xBD\xED\xB8\x80", r + "\xF0\x9F\x98\x80"},
      {"\xED\xB8\x80\xED\xA0\xBD", r + r},  // low then high is no pair
      {"\xED\xA0\xBD"
       "a\xED\xB8\x80",
       r + "a" + r},
      {"\xFF"
       "a\xE2\x82",
       r + "a" + r},  // other ill-formed bytes too
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(hexOf(c.text));
    EXPECT_EQ(toWellFormed(c.text), c.wellFormed);
  }
}

TEST(HasLoneSurrogate, FindsOnlyUnpairedSurrogates) {
  struct Case {
    std::string text;
    bool lone;
  };
  // U+D7FF shares the lead byte ED with the surrogates, so the second byte has to decide. A low
  // half after a complete pair is lone, because the high half before it is already used.
  const Case kCases[] = {
      {"", false},
      {"\xF0\x9F\x98\x80", false},
      {"\xED\x9F\xBF", false},  // U+D7FF is no surrogate
      {"abc\xED\xA0\x80", true},
      {"\xED\xB0\x80xyz", true},
      {"\xED\xA0\xBD\xED\xB8\x80", false},  // a pair written as two WTF-8 halves
      {"\xED\xA0\xBD\xED\xB8\x80\xED\xB8\x80", true},
      {"\xED\xB8\x80\xED\xA0\xBD", true},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(hexOf(c.text));
    EXPECT_EQ(hasLoneSurrogate(c.text), c.lone);
  }
}

}  // namespace
}  // namespace quorvix::text
