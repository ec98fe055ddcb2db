#include "regex/replacement.h"

#include <gtest/gtest.h>

#include <string>

#include "text/utf16.h"

namespace quorvix::regex {
namespace {

std::string replaced(std::string_view pattern, std::string_view flags, std::string_view subject,
                     std::string_view replacement) {
  const auto regex = Regex::compile(pattern, flags);
  EXPECT_TRUE(regex.has_value());
  if (!regex) return "(no regex)";
  const auto result = replace(*regex, text::toUtf16(subject), text::toUtf16(replacement));
  EXPECT_TRUE(result.has_value());
  return result ? text::fromUtf16(*result) : "(error)";
}

TEST(ReplacementTest, ExpandsTemplates) {
  struct Case {
    std::string pattern;
    std::string flags;
    std::string subject;
    std::string replacement;
    std::string result;
  };
  const Case kCases[] = {
      {"(a)(b)?", "", "xaby", "[$1|$2]", "x[a|b]y"},
      {"(a)(b)?", "", "xay", "[$1|$2]", "x[a|]y"},
      {"b", "", "abc", "[$&|$`|$'|$$]", "a[b|a|c|$]c"},
      // One group: "$10" is group 1 and a zero; "$01" is group 1; "$0",
      // "$00" and "$2" stay as written.
      {"(a)", "", "a", "$10|$01|$0|$00|$2", "a0|a|$0|$00|$2"},
      {"(a)(b)(c)(d)(e)(f)(g)(h)(i)(j)(k)", "", "abcdefghijk", "$10$11|$1$11", "jk|ak"},
      // A lone or trailing "$" is itself.
      {"a", "", "a", "$", "$"},
      {"a", "", "a", "x$", "x$"},
      {"a", "", "a", "$x", "$x"},
      // Names only where the expression has named groups.
      {"(?<n>a)", "", "a", "[$<n>|$<m>|$<n]", "[a||$<n]"},
      {"(a)", "", "a", "[$<n>]", "[$<n>]"},
      // g replaces every match, without it only the first.
      {"a", "g", "banana", "o", "bonono"},
      {"a", "", "banana", "o", "bonana"},
      // Empty matches, advancing by code points with u.
      {"", "g", "ab", "-", "-a-b-"},
      {"", "gu", "😀", "-", "-😀-"},
      {"x*", "g", "axb", "-", "-a--b-"},
      // y: only from the start, and with g only an unbroken run.
      {"a", "y", "ba", "x", "ba"},
      {"a", "gy", "aaba", "x", "xxba"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE("/" + c.pattern + "/" + c.flags + " " + c.replacement);
    EXPECT_EQ(replaced(c.pattern, c.flags, c.subject, c.replacement), c.result);
  }
}

TEST(ReplacementTest, TemplateIsReusable) {
  const auto regex = Regex::compile("(\\w)(\\w)", "g");
  ASSERT_TRUE(regex);
  const ReplacementTemplate swap(u"$2$1", *regex);
  std::u16string out;
  ASSERT_TRUE(replaceInto(*regex, u"abcd", swap, out));
  ASSERT_TRUE(replaceInto(*regex, u"xy", swap, out));
  EXPECT_EQ(out, u"badcyx");
}

}  // namespace
}  // namespace quorvix::regex
