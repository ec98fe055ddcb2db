/*
 * Checks three questions asked about a parsed pattern: how short and long a match can be, whether
 * an empty match comes only after the other choices, and whether a group can be left unset. Each
 * test parses a table of patterns and asks about the root node.
 */
#include "regex/pattern_analysis.h"

#include <gtest/gtest.h>

#include <string>

#include "regex/pattern_parser.h"
#include "text/utf16.h"

namespace quorvix::regex {
namespace {

// A pattern that fails to parse is reported, and an empty one is returned in its place, so the
// failed result is never dereferenced and the remaining cases still run.
ParsedPattern parse(std::string_view pattern, std::string_view flags = "") {
  auto parsed = parsePattern(text::toUtf16(pattern), *parseRegexFlags(flags));
  EXPECT_TRUE(parsed.has_value()) << pattern;
  return parsed ? std::move(*parsed) : ParsedPattern{};
}

TEST(PatternAnalysisTest, Lengths) {
  struct Case {
    std::string pattern;
    std::string flags;
    std::uint64_t min;
    std::uint64_t max;
  };
  // Lengths add up along a sequence: "a?b{2,4}" has 0 + 2 = 2 at least and 1 + 4 = 5 at most. A
  // back reference counts as anything from nothing to unbounded, so "(a)\1" starts at 1.
  const Case kCases[] = {
      {"abc", "", 3, 3},
      {"a|bc", "", 1, 2},
      {"a?b{2,4}", "", 2, 5},
      {"a*", "", 0, kInfiniteLength},
      {"(?=abc)^\\b$", "", 0, 0},
      {"(a)\\1", "", 1, kInfiniteLength},
      // Characters of the mode: an astral character is one with u, two without.
      {"😀", "u", 1, 1},
      {"😀", "", 2, 2},
      {"[\\q{abc|d|}]", "v", 0, 3},
      {"[]", "", 1, 1},
      {"(?:ab){0}", "", 0, 0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.pattern);
    const ParsedPattern parsed = parse(c.pattern, c.flags);
    PatternAnalysis analysis;
    EXPECT_EQ(analysis.info(parsed.root).minLength, c.min);
    EXPECT_EQ(analysis.info(parsed.root).maxLength, c.max);
  }
}

TEST(PatternAnalysisTest, EmptyIsLastResort) {
  struct Case {
    std::string pattern;
    bool lastResort;
  };
  const Case kCases[] = {
      {"a", true},           {"a*", true},       {"a?", true},   {"(?:a|)", true},
      {"(?:|a)", false},     {"a??", false},     {"a*?", false}, {"(?:a?|b)", false},
      {"a?b?", true},        {"(?:a|b?)", true}, {"\\b", true},  {"(?=a)|b", false},
      {"(?:a|(?=b))", true},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.pattern);
    const ParsedPattern parsed = parse(c.pattern);
    PatternAnalysis analysis;
    EXPECT_EQ(analysis.emptyIsLastResort(parsed.root), c.lastResort);
  }
}

TEST(PatternAnalysisTest, OptionalCaptures) {
  struct Case {
    std::string pattern;
    bool optional;
  };
  // A group counts as optional when a match can pass it by: "(a)+" runs it at least once, while
  // "x(?:(a)|(b))" leaves one of the two unset.
  const Case kCases[] = {
      {"(a)", false},      {"(a)|b", true},    {"(a)?", true},     {"(a)+", false},
      {"(?:(a)b)", false}, {"(?=(a))", false}, {"(?!(a))", false}, {"x(?:(a)|(b))", true},
      {"(a){0}", true},    {"b", false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.pattern);
    // The temporary pattern lives until the end of the full expression, so its root is still valid
    // during the call.
    EXPECT_EQ(hasOptionalCapture(parse(c.pattern).root, true), c.optional);
  }
}

}  // namespace
}  // namespace quorvix::regex
