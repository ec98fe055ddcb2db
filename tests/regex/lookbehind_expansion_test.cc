/*
 * Parses a lookbehind body, has it spelled out into alternatives and checks either their lengths
 * or the message of the refusal. The parsed pattern must stay alive while the alternatives are
 * read, as their pieces are pointers to nodes.
 */
#include "regex/lookbehind_expansion.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "regex/pattern_analysis.h"
#include "regex/pattern_parser.h"
#include "text/utf16.h"

namespace quorvix::regex {
namespace {

TEST(LookbehindExpansionTest, SpellsOutFixedLengthAlternatives) {
  struct Case {
    std::string body;
    std::string flags;
    std::vector<std::uint64_t> lengths;  // of each alternative, in order
  };
  // The lengths follow the order of the alternatives: "(?:\$|USD )\d" gives 1 + 1 = 2 and then 4 +
  // 1 = 5. In "a*b+c" the star shrinks to nothing, which leaves "b+" at the edge with its minimum
  // of 1, so the length is 1 + 1 = 2.
  const Case kCases[] = {
      {"a|bc", "", {1, 2}},         {"(?:\\$|USD )\\d", "", {2, 5}},
      {"a{1,3}", "", {1}},           // the left edge keeps its minimum
      {"x\\d{1,3}", "", {2, 3, 4}},  // elsewhere every count is written
      {"a*b+c", "", {2}},           {".*", "", {0}},
      {"(?:a+|b)c", "", {2, 2}},    {"[\\q{abc|d}]", "v", {3, 1}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.body);
    const auto parsed = parsePattern(text::toUtf16(c.body), *parseRegexFlags(c.flags));
    ASSERT_TRUE(parsed);
    LookbehindExpansion expansion(false, false);
    const auto alternatives = expansion.spellOut(parsed->root);
    ASSERT_TRUE(alternatives.has_value()) << alternatives.error().message;
    std::vector<std::uint64_t> lengths;
    PatternAnalysis analysis;
    for (const PieceList& pieces : *alternatives) {
      std::uint64_t length = 0;
      for (const Node* piece : pieces) {
        const NodeInfo& info = analysis.info(*piece);
        // A piece must have one fixed length; otherwise the sum of the minimums would not be the
        // length of the alternative.
        EXPECT_EQ(info.minLength, info.maxLength);
        length += info.minLength;
      }
      lengths.push_back(length);
    }
    EXPECT_EQ(lengths, c.lengths);
  }
}

TEST(LookbehindExpansionTest, RefusesWhatItCannotBound) {
  struct Case {
    std::string body;
    std::string message;
  };
  // "^a*" is refused although ".*" passes in the test above, because the star no longer stands at
  // the left edge. In "x(?:a|b){20}" each match has the same length, but two choices taken 20
  // times make 2^20 = 1048576 alternatives.
  const Case kCases[] = {
      {"x.+", "a lookbehind must match text of bounded length"},
      {"^a*", "a lookbehind must match text of bounded length"},
      {"x(?:a|b){20}", "a lookbehind has too many possible lengths"},
      // Few lengths, but each spelled out at length: 512 alternatives of
      // about 400 pieces.
      {"x(?:y?){9}" + std::string(400, 'z'), "a lookbehind is too large to match"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.body);
    const auto parsed = parsePattern(text::toUtf16(c.body), RegexFlags{});
    ASSERT_TRUE(parsed);
    LookbehindExpansion expansion(false, false);
    const auto alternatives = expansion.spellOut(parsed->root);
    ASSERT_FALSE(alternatives.has_value());
    EXPECT_EQ(alternatives.error().message, c.message);
  }
}

}  // namespace
}  // namespace quorvix::regex
