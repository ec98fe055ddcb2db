/*
 * Checks the regex tester and the line diff. The regex part covers the list of matches, the error
 * texts, the limits on running time, the detection of pasted text and the short explanation, then
 * compares execution with a JavaScript version run by Node. The diff part covers comparison by
 * line position and the choice of separator. Tests share the fixture's fixed clock, except the one
 * that needs time to pass and brings its own.
 */
#include "tools/text_tools.h"

#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <string>
#include <vector>

#include "support/no_random.h"
#include "support/node_oracle.h"

namespace quorvix::tools {
namespace {

class TextToolsTest : public ::testing::Test {
 protected:
  // env_ is built from the two members above it, so it has to stay last.
  platform::FixedClock clock_{0};
  NoRandom random_;
  ToolEnv env_{clock_, random_};
};

// A missing key becomes "(none)", so a comparison fails with a readable text and no null pointer
// is followed.
std::string metaOf(const ToolResult& result, std::string_view key) {
  const std::string* value = result.findMeta(key);
  return value ? *value : "(none)";
}

// ---- regex ----

TEST_F(TextToolsTest, RegexListsMatchesAndGroups) {
  struct Case {
    std::string input;
    std::string output;
    std::string count;
  };
  // An empty match moves the search on by one character, or it would repeat for ever. In "baa",
  // "a*" matches nothing at 0, "aa" at 1 and nothing again at the end. Without the u flag the
  // emoji is two UTF-16 units, so "." matches each surrogate by itself, written as three bytes.
  const Case kCases[] = {
      {"/(\\d+)-(\\d+)/g call 555-1234 or 555-9876",
       "Match 1: \"555-1234\" Groups: 555, 1234\nMatch 2: \"555-9876\" Groups: 555, 9876", "2"},
      {"/o/g foo", "Match 1: \"o\"\nMatch 2: \"o\"", "2"},
      // An optional group that took no part leaves an empty place.
      {"/a(b)?(c)/ ac abc", "Match 1: \"ac\" Groups: , c\nMatch 2: \"abc\" Groups: b, c", "2"},
      // Without g every match is still found.
      {"/x/i XxX", "Match 1: \"X\"\nMatch 2: \"x\"\nMatch 3: \"X\"", "3"},
      {"/a*/ baa", "Match 1: \"\"\nMatch 2: \"aa\"\nMatch 3: \"\"", "3"},
      {"/(?<word>\\w+)/ hi you", "Match 1: \"hi\" Groups: hi\nMatch 2: \"you\" Groups: you", "2"},
      // The text runs to the end, line breaks included.
      {"/^\\w/gm one\ntwo", "Match 1: \"o\"\nMatch 2: \"t\"", "2"},
      // The y flag stops at the first gap.
      {"/a/y aab", "Match 1: \"a\"\nMatch 2: \"a\"", "2"},
      // The "|||" form: flags g, the pattern may hold slashes and spaces.
      {"a/b|||xa/b a/b", "Match 1: \"a/b\"\nMatch 2: \"a/b\"", "2"},
      {"a|||b", "No matches", "0"},
      // Only white space after the flags: its last character is the text.
      {"/\\s/  ", "Match 1: \" \"", "1"},
      {"/./u 😀", "Match 1: \"😀\"", "1"},
      {"/./ 😀", "Match 1: \"\xED\xA0\xBD\"\nMatch 2: \"\xED\xB8\x80\"", "2"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.input);
    const ToolResult result = regexExecute(c.input, env_);
    ASSERT_TRUE(result.success) << result.error;
    EXPECT_EQ(result.output.view(), c.output);
    EXPECT_EQ(metaOf(result, "count"), c.count);
    // Finding nothing is still a success, but there is nothing to copy, so the copy value is
    // absent and not merely empty.
    if (c.count == "0") {
      EXPECT_FALSE(result.copyValue.has_value());
    } else {
      ASSERT_TRUE(result.copyValue.has_value());
      EXPECT_EQ(result.copyValue->view(), c.output);
    }
  }
}

TEST_F(TextToolsTest, RegexFailures) {
  struct Case {
    std::string input;
    std::string errorStart;
  };
  // Patterns and texts need at least one character. In "/abc/ " the single blank is used up as the
  // separator, which leaves no text. For invalid patterns most rows give just the start of the
  // message, as the rest describes the particular error.
  const Case kCases[] = {
      {"hello", "Format: /pattern/flags text  or  pattern|||text"},
      {"/abc/", "Format: /pattern/flags text  or  pattern|||text"},
      {"/abc/ ", "Format: /pattern/flags text  or  pattern|||text"},
      {"|||x", "Format: /pattern/flags text  or  pattern|||text"},
      {"a|||", "Format: /pattern/flags text  or  pattern|||text"},
      {"/a/gg a", "Invalid regex: the flag 'g' is given twice"},
      {"/(/ a", "Invalid regex: "},
      {"/a{2,1}/ a", "Invalid regex: "},
      {"(|||x", "Invalid regex: "},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.input);
    const ToolResult result = regexExecute(c.input, env_);
    EXPECT_FALSE(result.success);
    EXPECT_TRUE(result.output.empty());
    EXPECT_TRUE(result.error.starts_with(c.errorStart)) << result.error;
  }
}

TEST_F(TextToolsTest, RegexStopsCatastrophicBacktracking) {
  // Fifty letters can be split into "a" and "aa" in over 20 billion ways, and the final "b" makes
  // "$" fail for all of them. A plain backtracking search would not end in useful time, so the
  // matcher has to give up by itself.
  const std::string input = "/(a|aa)+$/ " + std::string(50, 'a') + "b";
  const auto start = std::chrono::steady_clock::now();
  const ToolResult result = regexExecute(input, env_);
  const auto elapsed = std::chrono::steady_clock::now() - start;
  EXPECT_LT(elapsed, std::chrono::seconds(2));
  EXPECT_FALSE(result.success);
  EXPECT_NE(result.error.find("backtracks too much"), std::string::npos) << result.error;
}

// A clock that moves on by a tenth of a second each time it is read.
class TickingClock final : public platform::Clock {
 public:
  // nowMs() is const in the interface, so the counter it moves has to be mutable.
  std::int64_t nowMs() const override { return now_ += 100; }

 private:
  mutable std::int64_t now_ = 0;
};

TEST_F(TextToolsTest, RegexStopsARunThatTakesTooLong) {
  TickingClock clock;
  // Time passes here only when the clock is read, so the run stops at the same match on any
  // machine. The 100 letters offer far more matches than the 16 expected. A change in how often
  // the matcher reads the clock changes that number.
  const ToolResult result = regexExecute("/a/g " + std::string(100, 'a'), ToolEnv{clock, random_});
  EXPECT_FALSE(result.success);
  EXPECT_TRUE(result.error.starts_with("Matching was stopped after about a second, at match 16:"))
      << result.error;
}

TEST_F(TextToolsTest, RegexDetection) {
  struct Case {
    std::string text;
    bool detected;
  };
  // Detection skips white space in front and accepts an empty pattern, but the pattern may not run
  // over a line feed. A path such as "/usr/bin/ls -la" is refused because neither inner slash is
  // followed by flags and white space.
  const Case kCases[] = {
      {"/\\d+/g 123", true},      {"  /a/ x", true},   {"/a/\nx", true},  {"/a/gimsuy\tx", true},
      {"/usr/bin/ls -la", false}, {"/a/ ", false},     {"/a/x y", false}, {"a/b/ c", false},
      {"/a\n/ b", false},         {"//\u00a0x", true},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(regexDetect(c.text), c.detected);
  }
}

TEST_F(TextToolsTest, RegexExplanation) {
  struct Case {
    std::string input;
    std::string explanation;
  };
  // The explanation ends the pattern at the first slash that leaves it at least one character, and
  // does not look at what follows. So "/a/b/g x" is explained as "/a/", while execution, which
  // needs white space after the flags, takes "a/b" with the flag g. Leading blanks are not skipped
  // here.
  const Case kCases[] = {
      {"/a/b/g x", "Regex: /a/\nFlags: none"},
      {"/\\d+/gi 12", "Regex: /\\d+/gi\nFlags: gi"},
      {"//x/ y", "Regex: //x/\nFlags: none"},
      {"/ab", "Paste a regex like /pattern/flags text"},
      {"/a\n/ b", "Paste a regex like /pattern/flags text"},
      {"abc", "Paste a regex like /pattern/flags text"},
      {" /a/ x", "Paste a regex like /pattern/flags text"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(regexExplain(c.input), c.explanation);
  }
}

// The tool as the product describes it, written in JavaScript.
constexpr std::string_view kNodeRegexTool = R"JS((() => {
  let m = s.match(/^\/(.+?)\/([gimsuy]*)\s+(.+)$/s), pattern, flags, text;
  if (m) { [, pattern, flags, text] = m; }
  else if ((m = s.match(/^(.+?)\|\|\|(.+)$/s))) { [, pattern, text] = m; flags = 'g'; }
  else return 'FORMAT';
  try { new RegExp(pattern, flags); } catch (e) { return 'INVALID'; }
  const re = new RegExp(pattern, flags.includes('g') ? flags : flags + 'g');
  const ms = [...text.matchAll(re)];
  if (!ms.length) return 'No matches';
  return ms.map((x, i) => 'Match ' + (i + 1) + ': "' + x[0] + '"' +
      (x.length > 1 ? ' Groups: ' + x.slice(1).map(g => g ?? '').join(', ') : '')).join('\n');
})())JS";

TEST_F(TextToolsTest, RegexAgreesWithNode) {
  // Chosen for the places where the two input forms are easily split wrongly: slashes within the
  // pattern, four bars in a row, separators that are line breaks or wide blanks, and flags outside
  // the accepted set, such as v.
  std::vector<std::string> inputs = {
      "/a/b/g x a/b a", "/a/ /b/ c",           "/x/g \n\n x",   "/x/g\n\nx",   "a||||b",
      "x|||a|||x",      "/(a)|b/g ab",         "/\\bw/gi We w", "/é/i É é",    "/[/]/ a/b",
      "/a/m\u2028a",    "/a/\u3000a",          "/a/  ",         "/a/gimsuy a", "/a/v a",
      "//g a",          "/(?<n>.)\\k<n>/ aab", "/$/gm a\nb",    "/\\// a/b/",  "/a/g\ta\tb",
  };
  // Generated lines: random slashes, bars, flags and blanks.
  std::mt19937 random(7);
  const std::string pieces[] = {"/", "a", "b", "|||", " ", "\n", "g", "i", "y",
                                "(", ")", "*", "\\d", "1", "é",  "?", "."};
  for (int i = 0; i < 300; ++i) {
    // About half the lines start with a slash, so that both input forms come up often. Each line
    // then gets 2 to 11 pieces.
    std::string line = random() % 2 ? "/" : "";
    const int length = 2 + static_cast<int>(random() % 10);
    for (int k = 0; k < length; ++k) line += pieces[random() % std::size(pieces)];
    inputs.push_back(line);
  }
  const auto expected = testing::runNodeOnStrings(kNodeRegexTool, inputs);
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    SCOPED_TRACE(inputs[i]);
    const ToolResult result = regexExecute(inputs[i], env_);
    // Node answers FORMAT or INVALID for the two kinds of failure. Engines word their syntax
    // errors differently, so for an invalid pattern just the prefix is compared. "No matches"
    // falls into the last branch, as it is a success.
    if (expected[i] == "FORMAT") {
      EXPECT_EQ(result.error, "Format: /pattern/flags text  or  pattern|||text");
    } else if (expected[i] == "INVALID") {
      EXPECT_TRUE(result.error.starts_with("Invalid regex: ")) << result.error;
    } else {
      EXPECT_TRUE(result.success) << result.error;
      EXPECT_EQ(result.output.view(), expected[i]);
    }
  }
}

// ---- diff ----

TEST_F(TextToolsTest, DiffComparesByPosition) {
  struct Case {
    std::string input;
    std::string output;
    std::string changes;
  };
  // Lines are paired by index, and a side that has run out counts as an empty line. In the first
  // row "two" meets "three", then "three" meets nothing, which gives two changes although four
  // marked lines are printed. Both sides are trimmed first, a third part is dropped, and a
  // carriage return stays in its line, so "a\r" differs from "a".
  const Case kCases[] = {
      {"one\ntwo\nthree|||one\nthree", "  one\n- two\n+ three\n- three\n+ ", "2"},
      {"a\nb|||a\nb", "  a\n  b", "0"},
      {"|||", "  ", "0"},
      {"  a  ---SPLIT---  b  ", "- a\n+ b", "1"},
      {"x|||y|||z", "- x\n+ y", "1"},
      // "|||" wins over "---SPLIT---" when both occur.
      {"a---SPLIT---b|||a---SPLIT---b", "  a---SPLIT---b", "0"},
      {"a\r\nb|||a\nb", "- a\r\n+ a\n  b", "1"},
      {"a|||", "- a\n+ ", "1"},
      {"\n\na\n\n|||a", "  a", "0"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.input);
    const ToolResult result = diffExecute(c.input, env_);
    ASSERT_TRUE(result.success) << result.error;
    EXPECT_EQ(result.output.view(), c.output);
    ASSERT_TRUE(result.copyValue.has_value());
    EXPECT_EQ(result.copyValue->view(), c.output);
    EXPECT_EQ(metaOf(result, "changes"), c.changes);
  }
}

TEST_F(TextToolsTest, DiffNeedsASeparator) {
  // Near misses are included: two bars in place of three, and a marker one dash short.
  for (const std::string input : {"", "a\nb", "a||b", "---SPLIT--"}) {
    SCOPED_TRACE(input);
    const ToolResult result = diffExecute(input, env_);
    EXPECT_FALSE(result.success);
    EXPECT_EQ(result.error, "Separate two texts with ||| or ---SPLIT---");
    EXPECT_TRUE(result.output.empty());
  }
}

}  // namespace
}  // namespace quorvix::tools
