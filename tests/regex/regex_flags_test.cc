/*
 * Checks that parseRegexFlags takes known letters once each, in whatever order, that its errors
 * name an offending printable flag, and that unicodeMode covers both u and v.
 */
#include "regex/regex_flags.h"

#include <gtest/gtest.h>

#include <string>

namespace quorvix::regex {
namespace {

TEST(RegexFlagsTest, ReadsEachLetterOnce) {
  struct Case {
    std::string letters;
    std::string canonical;  // empty with `error` set
    std::string error;
  };
  // letters() gives the flags back in alphabetical order, so yusmigd becomes dgimsuy. A control
  // character is not quoted in the message.
  const Case kCases[] = {
      {"", "", ""},
      {"g", "g", ""},
      {"yusmigd", "dgimsuy", ""},
      {"v", "v", ""},
      {"gg", "", "the flag 'g' is given twice"},
      {"uv", "", "the flags u and v cannot be used together"},
      {"x", "", "unknown flag 'x'"},
      {"G", "", "unknown flag 'G'"},
      {"g ", "", "unknown flag ' '"},
      {std::string("g\x01", 2), "", "unknown flag character"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.letters);
    const auto flags = parseRegexFlags(c.letters);
    // An empty error marks a case that must parse, as the first one does with no flags at all.
    if (c.error.empty()) {
      ASSERT_TRUE(flags.has_value()) << flags.error().message;
      EXPECT_EQ(flags->letters(), c.canonical);
    } else {
      ASSERT_FALSE(flags.has_value());
      EXPECT_EQ(flags.error().message, c.error);
    }
  }
}

TEST(RegexFlagsTest, UnicodeModeMeansUOrV) {
  EXPECT_FALSE(parseRegexFlags("gimsy")->unicodeMode());
  EXPECT_TRUE(parseRegexFlags("u")->unicodeMode());
  EXPECT_TRUE(parseRegexFlags("v")->unicodeMode());
}

}  // namespace
}  // namespace quorvix::regex
