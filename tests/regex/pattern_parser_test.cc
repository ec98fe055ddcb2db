/*
 * Feeds patterns and flags to the parser and checks three kinds of outcome: the number and names
 * of the groups, the exact message of a syntax error, and the shape and contents of the node tree.
 * The tests reach the parser through one helper that converts narrow text to UTF-16. Two of them
 * walk a table of cases, with a trace that names the failing case; the third looks into single
 * trees.
 */
#include "regex/pattern_parser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "text/utf16.h"

namespace quorvix::regex {
namespace {

// The flags must be valid: the result of parseRegexFlags is dereferenced unchecked, so only errors
// in the pattern come back to the caller.
std::expected<ParsedPattern, RegexError> parse(std::string_view pattern, std::string_view flags) {
  return parsePattern(text::toUtf16(pattern), *parseRegexFlags(flags));
}

TEST(PatternParserTest, CountsAndNamesGroups) {
  struct Case {
    std::string pattern;
    std::string flags;
    // Has one entry for each capturing group in order of its number, empty for an unnamed one, so
    // the size is also the expected groupCount: {"", ""} stands for two groups without names.
    std::vector<std::string> names;
  };
  const Case kCases[] = {
      {"abc", "", {}},
      {"(a)(?:b)(c)", "", {"", ""}},
      {"(?<year>\\d+)-(?<mois>\\d+)", "", {"year", "mois"}},
      {"(?<\\u0061\\u{62}>x)", "", {"ab"}},
      {"(?<\u00e9t\u00e9>x)", "", {"\u00e9t\u00e9"}},
      {"(?<$_\u200c>x)", "", {"$_\u200c"}},
      // Group-like text inside classes and escapes is no group.
      {"[(]\\((?=a)(?<=b)", "", {}},
      {"[[\\(]]", "v", {}},
      // Without named groups \k is a letter; \8 and \9 are digits.
      {"\\k<a>\\8", "", {}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.pattern);
    const auto parsed = parse(c.pattern, c.flags);
    ASSERT_TRUE(parsed.has_value()) << parsed.error().message;
    EXPECT_EQ(parsed->groupCount, static_cast<int>(c.names.size()));
    EXPECT_EQ(parsed->groupNames, c.names);
  }
}

TEST(PatternParserTest, DescribesSyntaxErrors) {
  struct Case {
    std::string pattern;
    std::string flags;
    std::string message;
  };
  // The whole message is compared, so a case has to be wrong in one clear way. The 600 parentheses
  // are balanced, for example, so that only the depth can be refused.
  const Case kCases[] = {
      {"(a", "", "a group is not closed with ')'"},
      {"a)", "", "unmatched ')'"},
      {"*a", "", "a quantifier has nothing to repeat"},
      {"a**", "", "a quantifier has nothing to repeat"},
      {"^*", "", "a quantifier has nothing to repeat"},
      {"{2}", "", "a quantifier has nothing to repeat"},
      {"(?<=a)+", "", "a quantifier has nothing to repeat"},
      {"a{3,2}", "", "the numbers in a {} quantifier are in the wrong order"},
      {"a{", "u", "a '{' starts no valid quantifier"},
      {"}", "u", "a lone '}' (write \\} for the character)"},
      {"[a", "", "a character class is not closed with ']'"},
      {"[z-a]", "", "a range in a character class goes from a higher to a lower character"},
      {"[\\d-z]", "u", "a class escape cannot be the end of a range"},
      {"a\\", "", "the pattern ends with a lone backslash"},
      {"(?x)", "", "unknown group syntax after '(?'"},
      {"(?<a>.)(?<a>.)", "", "the group name 'a' is used twice"},
      {"(?<1>.)", "", "invalid group name"},
      {"(?<a>.)\\k<b>", "", "\\k<b> names no group"},
      {"(?<a>.)\\k", "", "\\k must be followed by a group name in angle brackets"},
      {"\\p{Nope}", "u", "unknown Unicode property 'Nope'"},
      {"\\p{RGI_Emoji}", "u", "unknown Unicode property 'RGI_Emoji'"},
      {"[^\\p{RGI_Emoji}]", "v", "a negated class cannot hold a property of strings"},
      {"[^\\q{ab}]", "v", "a negated class cannot hold strings"},
      {"[a&&&b]", "v", "invalid set operation in a character class"},
      {"[(]", "v", "the character '(' must be escaped in a character class with the v flag"},
      {"[a!!]", "v",
       "a doubled punctuation character is reserved in a character class with the v flag"},
      {"\\2(a)", "u", "a backreference names a group that does not exist"},
      {"\\01", "u", "\\0 must not be followed by a digit"},
      {"\\c1", "u", "\\c must be followed by a letter"},
      {"\\xz", "u", "\\x must be followed by two hexadecimal digits"},
      {"\\u{110000}", "u", "invalid \\u escape"},
      {"\\a", "u", "invalid escape"},
      {std::string(600, '(') + std::string(600, ')'), "", "the pattern is nested too deeply"},
  };
  for (const auto& c : kCases) {
    // The flags are part of the trace because they change what a text means: [(] is an ordinary
    // class without v and an error with it.
    SCOPED_TRACE(c.pattern + " /" + c.flags);
    const auto parsed = parse(c.pattern, c.flags);
    ASSERT_FALSE(parsed.has_value());
    EXPECT_EQ(parsed.error().message, c.message);
  }
}

TEST(PatternParserTest, BuildsTheTree) {
  const auto alternation = parse("a|b{2,3}?", "");
  ASSERT_TRUE(alternation);
  const Node& root = alternation->root;
  ASSERT_EQ(root.kind, NodeKind::Alternation);
  ASSERT_EQ(root.children.size(), 2u);
  EXPECT_EQ(root.children[0].kind, NodeKind::Literal);
  const Node& repeat = root.children[1];
  ASSERT_EQ(repeat.kind, NodeKind::Repeat);
  EXPECT_EQ(repeat.min, 2u);
  EXPECT_EQ(repeat.max, 3u);
  EXPECT_FALSE(repeat.greedy);

  // A huge count means no limit.
  const auto unbounded = parse("a{2,99999999999}", "");
  ASSERT_TRUE(unbounded);
  // The pattern is a single term, so the Repeat node is the root itself. 99999999999 does not fit
  // in 32 bits and has to end as kUnbounded, not as a wrapped number.
  EXPECT_EQ(unbounded->root.max, kUnbounded);

  // Under i a letter becomes the set of its case forms, and a negated class
  // is the complement of the folded set.
  const auto folded = parse("k[^k]", "iu");
  ASSERT_TRUE(folded);
  const Node& letter = folded->root.children[0];
  ASSERT_EQ(letter.kind, NodeKind::Class);
  // U+212A, the Kelvin sign, folds to k under Unicode case folding, so with u it belongs to the
  // same set as k and K.
  EXPECT_TRUE(letter.set->chars.contains(0x212A));
  const Node& negated = folded->root.children[1];
  EXPECT_FALSE(negated.set->chars.contains('K'));
  EXPECT_FALSE(negated.set->chars.contains(0x212A));
  EXPECT_TRUE(negated.set->chars.contains('j'));

  // Strings of a v class are kept apart from its single characters.
  const auto strings = parse("[\\q{abc|d|}x]", "v");
  ASSERT_TRUE(strings);
  // The three alternatives are abc, d and the empty string. d is a single character and goes to
  // chars with x, while the other two stay in strings, with the empty one first.
  EXPECT_EQ(strings->root.set->strings, (std::vector<std::u32string>{U"", U"abc"}));
  EXPECT_TRUE(strings->root.set->chars.contains('d'));
  EXPECT_TRUE(strings->root.set->chars.contains('x'));

  // A named backreference before its group refers to it by number.
  const auto forward = parse("\\k<x>(?<x>a)", "");
  ASSERT_TRUE(forward);
  EXPECT_EQ(forward->root.children[0].kind, NodeKind::Backreference);
  EXPECT_EQ(forward->root.children[0].group, 1);
}

}  // namespace
}  // namespace quorvix::regex
