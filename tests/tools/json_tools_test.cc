/*
 * Exercises the JSON text tools: pretty printing with a copyable result, detection, a one-sentence
 * explanation, and a line-by-line difference of two documents. The tests with tables run them in a
 * loop under SCOPED_TRACE, so a failure names the input that caused it. Execute calls go through
 * the fixture, which supplies the environment, while detection and explanation are called directly
 * because they take only the text. The expected strings pin exact wording, key order and number
 * spelling, so a change to one of these in the tools shows up here.
 */
#include "tools/json_tools.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "support/no_random.h"

namespace quorvix::tools {
namespace {

// Members initialise in declaration order, so clock_ and random_ must stay above env_, which is
// built from them.
class JsonToolsTest : public ::testing::Test {
 protected:
  ToolResult json(std::string_view input) { return jsonExecute(input, env_); }
  ToolResult diff(std::string_view input) { return jsonDiffExecute(input, env_); }

  platform::FixedClock clock_{0};
  NoRandom random_;
  ToolEnv env_{clock_, random_};
};

// A failed result must carry no output as well as the exact error. The checks are EXPECT, not
// ASSERT, so a caller's loop goes on to its next case.
void expectFailure(const ToolResult& result, std::string_view error) {
  EXPECT_FALSE(result.success);
  EXPECT_TRUE(result.output.empty());
  EXPECT_EQ(result.error, error);
}

// ---- json ----------------------------------------------------------------------

TEST_F(JsonToolsTest, JsonWritesThePrettyFormAndCopiesIt) {
  // Several rules meet in this input. The index-like keys "1" and "2" move to the front in numeric
  // order, the repeated "b" keeps its first place but takes its last value 3, and the no-break
  // space at the end is accepted although JSON itself does not count it as white space.
  const ToolResult result =
      json("  \n{\"b\":1,\"2\":[true,null],\"a\":\"x\",\"1\":{},\"b\":3}\u00a0\n");
  ASSERT_TRUE(result.success) << result.error;
  const std::string_view expected =
      "{\n"
      "  \"1\": {},\n"
      "  \"2\": [\n"
      "    true,\n"
      "    null\n"
      "  ],\n"
      "  \"b\": 3,\n"
      "  \"a\": \"x\"\n"
      "}";
  EXPECT_EQ(result.output.view(), expected);
  ASSERT_TRUE(result.copyValue.has_value());
  EXPECT_EQ(result.copyValue->view(), expected);
  EXPECT_EQ(result.copyText(), expected);
}

TEST_F(JsonToolsTest, JsonReportsTopLevelCountAndCompactLength) {
  struct Case {
    std::string_view input;
    std::string_view keys;
    std::string_view minified;
  };
  // The length is that of the compact rewriting, not of the input: "[1.0, -0, 1e2]" becomes
  // "[1,0,100]", 9 units, and {"a":1,"a":2} becomes {"a":2}, one key and 7 units. Nested elements
  // do not add to the count, so [1, 2, [3, 4]] has 3.
  const Case kCases[] = {
      {R"({"a":1})", "1", "7 chars"},
      {R"({ "a" : { "b" : 1, "c" : [1, 2] }, "d" : [] })", "2", "30 chars"},
      {R"({"a":1,"a":2})", "1", "7 chars"},
      {"[1, 2, [3, 4]]", "3", "11 chars"},
      {"[]", "0", "2 chars"},
      {"{}", "0", "2 chars"},
      {R"(["é😀"])", "1", "7 chars"},  // UTF-16 units: 😀 counts two
      {"[1.0, -0, 1e2]", "3", "9 chars"},
      // A top-level scalar has no members or elements.
      {" 42 ", "0", "2 chars"},
      {"\"text\"", "0", "6 chars"},
      {"null", "0", "4 chars"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.input);
    const ToolResult result = json(c.input);
    ASSERT_TRUE(result.success) << result.error;
    EXPECT_EQ(result.meta,
              (Meta{{"keys", std::string(c.keys)}, {"minified", std::string(c.minified)}}));
  }
}

TEST_F(JsonToolsTest, JsonFailsWithTheReadersDescription) {
  struct Case {
    std::string_view input;
    std::string_view error;
  };
  const Case kCases[] = {
      {"", "Invalid JSON: Unexpected end of input"},
      {"   \n ", "Invalid JSON: Unexpected end of input"},
      {"{", "Invalid JSON: Unexpected end of input"},
      {"{not json}", "Invalid JSON: Unexpected character 'n' at line 1, column 2"},
      {"{\"a\":1,}", "Invalid JSON: Unexpected character '}' at line 1, column 8"},
      {"  [1,\n   2 3]", "Invalid JSON: Unexpected character '3' at line 2, column 6"},
      {"{'a': 1}", "Invalid JSON: Unexpected character ''' at line 1, column 2"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.input);
    expectFailure(json(c.input), c.error);
  }
}

TEST(JsonDetect, ClaimsTextBetweenMatchingBracketsWithoutParsing) {
  struct Case {
    std::string_view text;
    bool claimed;
  };
  // Only the first and last characters left after trimming matter, and they must form a pair. A
  // lone "{" fails because one character cannot serve as both ends.
  const Case kCases[] = {
      {"{\"a\":1}", true},
      {"[1,2]", true},
      {"  \n{not json}\t ", true},  // malformed but bracketed
      {"\u00a0[]\u2028", true},
      {"{]", false},
      {"[}", false},
      {"{", false},
      {"[", false},
      {"", false},
      {"   ", false},
      {"\"string\"", false},
      {"42", false},
      {"x{}", false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(jsonDetect(c.text), c.claimed);
  }
}

TEST(JsonExplain, DescribesArraysObjectsAndScalars) {
  struct Case {
    std::string_view input;
    std::string_view explanation;
  };
  // Invalid input still yields a text, the reader's error, so the optional is filled in every case
  // here. Keys are listed as the parsed object holds them: "2" first, then "b" once despite its
  // repeat, then "a".
  const Case kCases[] = {
      {"[]", "Valid JSON \u2014 array with 0 items"},
      {"[1]", "Valid JSON \u2014 array with 1 items"},
      {" [1, [2, 3]] ", "Valid JSON \u2014 array with 2 items"},
      {R"({"b":1,"2":2,"a":{"x":1},"b":4})", "Valid JSON \u2014 object with keys: 2, b, a"},
      {"{}", "Valid JSON \u2014 object with keys: "},
      {"12", "Valid JSON \u2014 number"},
      {"\"s\"", "Valid JSON \u2014 string"},
      {"true", "Valid JSON \u2014 boolean"},
      {"null", "Valid JSON \u2014 null"},
      {"{x}", "Invalid JSON: Unexpected character 'x' at line 1, column 2"},
      {"", "Invalid JSON: Unexpected end of input"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(jsonExplain(c.input), std::optional<std::string>(c.explanation));
  }
}

// ---- jsondiff --------------------------------------------------------------------

TEST_F(JsonToolsTest, JsonDiffListsAddedRemovedAndChangedMembers) {
  struct Case {
    std::string_view input;
    std::string_view lines;
  };
  // Two containers are walked key by key; any other pair is compared as a whole, so null against
  // {"x":1} gives one "~" line and no added a.x. Array elements use their index as the key. The
  // value 1e400 overflows a double and is written as null.
  const Case kCases[] = {
      {R"({"a":1,"b":2} ||| {"a":1,"b":3,"c":4})", "~ b: 2 \u2192 3\n+ c: 4"},
      {R"({"a":1,"b":{"x":[1,2]}}|||{"a":1})", "- b: {\"x\":[1,2]}"},
      {R"({"a":1}|||{"a":"1"})", "~ a: 1 \u2192 \"1\""},
      {R"({"a":null}|||{"a":{"x":1}})", "~ a: null \u2192 {\"x\":1}"},
      {R"({"a":{"x":1}}|||{"a":null})", "~ a: {\"x\":1} \u2192 null"},
      {R"({"a":true}|||{"a":false})", "~ a: true \u2192 false"},
      {R"({"items":[{"name":"a"},{"name":"b"},{"name":"c"}]}|||{"items":[{"name":"a"},{"name":"b"},{"name":"C"}]})",
       "~ items.2.name: \"c\" \u2192 \"C\""},
      // An object against an array is walked member by member.
      {R"({"a":{"0":1,"x":2}}|||{"a":[1,3]})", "- a.x: 2\n+ a.1: 3"},
      // Old keys in member order first, then the new document's own keys.
      {R"({"z":1,"2":1,"y":{"q":1,"p":1}}|||{"n":0,"y":{"p":2,"r":3},"1":5})",
       "- 2: 1\n- z: 1\n- y.q: 1\n~ y.p: 1 \u2192 2\n+ y.r: 3\n+ 1: 5\n+ n: 0"},
      // Keys are not quoted: one holding a full stop reads like a deeper path.
      {R"({"a.b":1}|||{"a.b":2})", "~ a.b: 1 \u2192 2"},
      {R"({"s":"x"}|||{"s":"a\"b\n\ud800"})", "~ s: \"x\" \u2192 \"a\\\"b\\n\\ud800\""},
      {R"({"s":"é"}|||{"s":"e\u0301"})", "~ s: \"é\" \u2192 \"e\u0301\""},
      {R"([1,2,3]|||[1,5])", "~ 1: 2 \u2192 5\n- 2: 3"},
      {R"({"big":1e400}|||{"big":2})", "~ big: null \u2192 2"},
      // Top-level documents that are not both containers compare as one
      // value with the empty path.
      {"1|||2", "~ : 1 \u2192 2"},
      {"\"a\"|||[1]", "~ : \"a\" \u2192 [1]"},
      {"{\"a\":1}|||null", "~ : {\"a\":1} \u2192 null"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.input);
    const ToolResult result = diff(c.input);
    ASSERT_TRUE(result.success) << result.error;
    EXPECT_EQ(result.output.view(), c.lines);
    ASSERT_TRUE(result.copyValue.has_value());
    EXPECT_EQ(result.copyValue->view(), c.lines);
    // A line break inside a string value is written as an escape, so each real line break in the
    // output separates two changes, and the count is breaks plus one.
    const std::size_t lineCount =
        static_cast<std::size_t>(std::count(c.lines.begin(), c.lines.end(), '\n')) + 1;
    EXPECT_EQ(result.meta, (Meta{{"changes", std::to_string(lineCount)}}));
  }
}

TEST_F(JsonToolsTest, JsonDiffReportsNoDifferences) {
  // When nothing differs, the tick is shown but left out of the copied text, and meta stays empty
  // instead of reporting zero changes.
  for (const std::string_view input : {
           R"({"a":1,"b":[1,{"c":2}]}|||{"b":[1,{"c":2}],"a":1})",
           R"({"a":1}|||{"a":1.0})",  // numbers compare as doubles
           R"({"a":0}|||{"a":-0})",
           R"({"a":1,"a":2}|||{"a":2})",        // the last of a repeated key counts
           R"({"0":"x","1":"y"}|||["x","y"])",  // same index keys and values
           "1|||1.0",
           "null ||| null",
           "{\"a\":1} ||| {\"a\":1} ||| this third piece is ignored",
           "{\"a\":1}---SPLIT---{\"a\":1}",
       }) {
    SCOPED_TRACE(input);
    const ToolResult result = diff(input);
    ASSERT_TRUE(result.success) << result.error;
    EXPECT_EQ(result.output.view(), "\u2713 No differences");
    ASSERT_TRUE(result.copyValue.has_value());
    EXPECT_EQ(result.copyValue->view(), "No differences");
    EXPECT_EQ(result.copyText(), "No differences");
    EXPECT_TRUE(result.meta.empty());
  }
}

TEST_F(JsonToolsTest, JsonDiffPrefersTheBarsWhenBothSeparatorsOccur) {
  // Cutting at the other separator here would split the first string in two and leave neither
  // piece valid JSON.
  const ToolResult result = diff(R"({"a":"---SPLIT---"}|||{"a":"x"})");
  ASSERT_TRUE(result.success) << result.error;
  EXPECT_EQ(result.output.view(), "~ a: \"---SPLIT---\" \u2192 \"x\"");
  // Cut at "|||", the second piece still holds the other separator.
  expectFailure(diff("{}---SPLIT---{}|||{}"),
                "Invalid JSON: Unexpected character '-' at line 1, column 3");
}

TEST_F(JsonToolsTest, JsonDiffFailures) {
  struct Case {
    std::string_view input;
    std::string_view error;
  };
  // A separator with an empty side passes the split and fails in the reader instead. Positions
  // count within the piece: in "{}|||{y}" the "y" is the seventh character of the input but is
  // reported at column 2.
  const Case kCases[] = {
      {R"({"a":1} {"a":2})", "Separate two JSON objects with |||"},
      {"", "Separate two JSON objects with |||"},
      {"{\"a\":1}||{\"a\":2}", "Separate two JSON objects with |||"},
      {"|||{}", "Invalid JSON: Unexpected end of input"},
      {"{}|||", "Invalid JSON: Unexpected end of input"},
      {"{x}|||{y}", "Invalid JSON: Unexpected character 'x' at line 1, column 2"},  // old first
      {"{}|||{y}", "Invalid JSON: Unexpected character 'y' at line 1, column 2"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.input);
    expectFailure(diff(c.input), c.error);
  }
}

// Documents as deep as the reader allows are compared without recursion.
TEST_F(JsonToolsTest, JsonDiffWalksDeepDocuments) {
  std::string before;
  std::string after;
  // The loop adds 9,999 wrappers, and the innermost object brings the depth to 10,000.
  for (int i = 0; i < 10000 - 1; ++i) {
    before += "{\"a\":";
    after += "{\"a\":";
  }
  before += "{\"x\":1}";
  after += "{\"x\":2}";
  before.append(10000 - 1, '}');
  after.append(10000 - 1, '}');
  const ToolResult result = diff(before + "|||" + after);
  ASSERT_TRUE(result.success) << result.error;
  std::string path;
  // One "a." for each wrapper, so the single changed leaf is reported under its complete path.
  for (int i = 0; i < 10000 - 1; ++i) path += "a.";
  EXPECT_EQ(result.output.view(), "~ " + path + "x: 1 \u2192 2");
}

}  // namespace
}  // namespace quorvix::tools
