#include "tools/yaml_json.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "json/json_error.h"

namespace quorvix::tools {
namespace {

struct Case {
  std::string_view input;
  std::string_view output;
};

constexpr std::size_t kNoLimit = SIZE_MAX;

std::string yamlOfJson(std::string_view json) {
  auto yaml = jsonToYaml(json, kNoLimit);
  EXPECT_TRUE(yaml.has_value()) << json;
  return yaml ? std::move(*yaml) : std::string();
}

// ---- reading -------------------------------------------------------------------

TEST(YamlToJson, NestsByIndentation) {
  const Case kCases[] = {
      {"db:\n  host: localhost\n  port: 5432\nname: x",
       "{\n  \"db\": {\n    \"host\": \"localhost\",\n    \"port\": 5432\n  },\n  \"name\": "
       "\"x\"\n}"},
      // A line closes every block opened at its indentation or deeper.
      {"a:\n  b:\n    c: 1\n  d: 2\ne: 3",
       "{\n  \"a\": {\n    \"b\": {\n      \"c\": 1\n    },\n    \"d\": 2\n  },\n  \"e\": 3\n}"},
      // Uneven indentation counts only as deeper or not.
      {"a:\n     b: 1\n  c: 2", "{\n  \"a\": {\n    \"b\": 1,\n    \"c\": 2\n  }\n}"},
      // A tab and U+00A0 count one character each.
      {"a:\n\tb: 1\n \tc: 2", "{\n  \"a\": {\n    \"b\": 1,\n    \"c\": 2\n  }\n}"},
      {"a:\n\u00a0b: 1\nc: 2", "{\n  \"a\": {\n    \"b\": 1\n  },\n  \"c\": 2\n}"},
      // Carriage returns go with the trimming.
      {"a: 1\r\nb:\r\n  c: x\r\n\r\n", "{\n  \"a\": 1,\n  \"b\": {\n    \"c\": \"x\"\n  }\n}"},
      // An opened block that gets no members stays an empty object.
      {"a:\nb: 1", "{\n  \"a\": {},\n  \"b\": 1\n}"},
      {"text: |\n  line one\n  line two\nn: 1", "{\n  \"text\": {},\n  \"n\": 1\n}"},
      {"text: >\n  folded: yes", "{\n  \"text\": {\n    \"folded\": \"yes\"\n  }\n}"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(yamlToJson(c.input), c.output);
  }
}

TEST(YamlToJson, ReadsOnlyWhatTheDialectHas) {
  const Case kCases[] = {
      {"", "{}"},
      // A view without any data, as a bare tool name hands its tool.
      {std::string_view(), "{}"},
      {"  \n\t\n", "{}"},
      {"# only a comment", "{}"},
      {"key: value # note\n  # indented comment\nx: 1",
       "{\n  \"key\": \"value # note\",\n  \"x\": 1\n}"},
      {"no colon here\nk: v", "{\n  \"k\": \"v\"\n}"},
      {"time: 12:30\nurl: http://x", "{\n  \"time\": \"12:30\",\n  \"url\": \"http://x\"\n}"},
      {"'k': v\n\"q\" : w\n: empty key",
       "{\n  \"'k'\": \"v\",\n  \"\\\"q\\\"\": \"w\",\n  \"\": \"empty key\"\n}"},
      {"-x: 1\n-: 2\n-", "{\n  \"-x\": 1,\n  \"-\": 2\n}"},
      // A repeated key keeps its place and takes the later value.
      {"a: 1\nb: 2\na: 3", "{\n  \"a\": 3,\n  \"b\": 2\n}"},
      {"a:\n  x: 1\na:\n  y: 2", "{\n  \"a\": {\n    \"y\": 2\n  }\n}"},
      {"a:\n  x: 1\na: flat", "{\n  \"a\": \"flat\"\n}"},
      // Array-index keys come first, ascending.
      {"b: 1\n2: x\na: 2\n1: y\n4294967295: z",
       "{\n  \"1\": \"y\",\n  \"2\": \"x\",\n  \"b\": 1,\n  \"a\": 2,\n  \"4294967295\": \"z\"\n}"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(yamlToJson(c.input), c.output);
  }
}

TEST(YamlToJson, GivesListItemsToTheirOwningKey) {
  const Case kCases[] = {
      // Items at the key's own indentation, and indented under it.
      {"tags:\n- a\n- b", "{\n  \"tags\": [\n    \"a\",\n    \"b\"\n  ]\n}"},
      {"tags:\n  - a\n  - 2\nn: 1", "{\n  \"tags\": [\n    \"a\",\n    2\n  ],\n  \"n\": 1\n}"},
      // The owner is the current object's last member, whatever it held.
      {"a: 1\n- x", "{\n  \"a\": [\n    \"x\"\n  ]\n}"},
      {"a:\n  b: 1\n  - x", "{\n  \"a\": {\n    \"b\": [\n      \"x\"\n    ]\n  }\n}"},
      {"b: 1\n2: x\n- i", "{\n  \"2\": \"x\",\n  \"b\": [\n    \"i\"\n  ]\n}"},
      {"2: x\n10: y\n1: z\n- i",
       "{\n  \"1\": \"z\",\n  \"2\": \"x\",\n  \"10\": [\n    \"i\"\n  ]\n}"},
      // The key that opened the block owns its items; a member after them
      // lands in the object that the array replaced, and is lost with the
      // items that it owns in turn.
      {"a:\n  - x\n  - y\n  b: 1\n  - z", "{\n  \"a\": [\n    \"x\",\n    \"y\"\n  ]\n}"},
      // Items are scalars: a mapping in an item stays one string.
      {"l:\n  - name: x\n    id: 1", "{\n  \"l\": [\n    \"name: x\"\n  ]\n}"},
      // With no key to own them, items are dropped.
      {"- a\n- b", "{}"},
      {"-  spaced  \nk:\n-\t- z", "{\n  \"k\": {}\n}"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(yamlToJson(c.input), c.output);
  }
}

TEST(YamlToJson, ReadsScalarsByTheirPlainForm) {
  const std::string nines(400, '9');
  const Case kCases[] = {
      {"true", "true"},
      {"false", "false"},
      {"null", "null"},
      {"10", "10"},
      {"-12", "-12"},
      {"007", "7"},
      {"-0", "0"},
      {"1.2", "1.2"},
      {"1.50", "1.5"},
      {"-0.0", "0"},
      {"12345678901234567890", "12345678901234567000"},
      {nines, "null"},  // beyond the doubles, as JSON.stringify writes Infinity
      // Everything else is a string, with one quote off each end.
      {"True", "\"True\""},
      {"yes", "\"yes\""},
      {"~", "\"~\""},
      {"1e3", "\"1e3\""},
      {"+1", "\"+1\""},
      {".5", "\".5\""},
      {"1.", "\"1.\""},
      {"[a, b]", "\"[a, b]\""},
      {"\"x\"", "\"x\""},
      {"'x'", "\"x\""},
      {"\"x'", "\"x\""},
      {"'a", "\"a\""},
      {"a\"", "\"a\""},
      {"\"", "\"\""},
      {"''", "\"\""},
      {"\"\"\"", "\"\\\"\""},
      {"\"a\\nb\"", "\"a\\\\nb\""},  // no unescaping
      {"\"true\"", "\"true\""},
      {"caf\u00e9 \U0001F600", "\"caf\u00e9 \U0001F600\""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(yamlToJson("v: " + std::string(c.input)),
              "{\n  \"v\": " + std::string(c.output) + "\n}");
    EXPECT_EQ(yamlToJson("l:\n  - " + std::string(c.input)),
              "{\n  \"l\": [\n    " + std::string(c.output) + "\n  ]\n}");
  }
}

// ---- writing -------------------------------------------------------------------

TEST(JsonToYaml, WritesMembersAndItemsTwoSpacesDeeperPerLevel) {
  const Case kCases[] = {
      {R"({"a":1,"b":[1,2],"m":{"d":null},"e":[]})", "a: 1\nb:\n  - 1\n  - 2\nm:\n  d: null\ne:\n"},
      {R"([{"a":1,"b":"x"},{"a":2}])", "- \n  a: 1\n  b: x\n- \n  a: 2"},
      {"[1,null,true,\"s\"]", "- 1\n- null\n- true\n- s"},
      {"[[1,2],[],{}]", "- \n  - 1\n  - 2\n- \n\n- \n"},
      {R"({"e":{},"f":1})", "e:\n\nf: 1"},
      {R"({"a":{"b":{"c":[{"d":1}]}}})", "a:\n  b:\n    c:\n      - \n        d: 1"},
      {"[]", ""},
      {"{}", ""},
      // Strings and keys unquoted and unescaped; a line feed starts a new line.
      {R"({"k ey":"two\nlines","q":"\"x\"","u":"\u00e9\ud83d\ude00","c":"a: b"})",
       "k ey: two\nlines\nq: \"x\"\nu: \u00e9\U0001F600\nc: a: b"},
      // Numbers in their ECMAScript form.
      {"[1.0,-0,1e21,1e-7,0.1,123456789012345678,1e400,-1e400]",
       "- 1\n- 0\n- 1e+21\n- 1e-7\n- 0.1\n- 123456789012345680\n- Infinity\n- -Infinity"},
      // Member order: array indices first; a repeated key where it first
      // stood, with its last value (also when written with an escape).
      {R"({"b":1,"2":2,"a":3,"1":4,"b":5,"\u0061":6})", "1: 4\n2: 2\nb: 5\na: 6"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(yamlOfJson(c.input), c.output);
  }
}

TEST(JsonToYaml, WritesTopLevelScalarsAsTheirPlainText) {
  const Case kCases[] = {
      {"\"a\\tb\"", "a\tb"}, {"null", "null"}, {"2.50", "2.5"}, {"false", "false"}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(yamlOfJson(c.input), c.output);
  }
}

TEST(JsonToYaml, FailsOnTextThatIsNotJson) {
  // Top-level arrays are written while they are read; a later fault still
  // makes the whole fail.
  for (const std::string_view text : {"{bad}", "[1,", "[1] x", "[1, {]", "", "{\"a\":1}}"}) {
    SCOPED_TRACE(text);
    const auto yaml = jsonToYaml(text, kNoLimit);
    ASSERT_FALSE(yaml.has_value());
    EXPECT_EQ(yaml.error(), YamlFailure::NotJson);
  }
}

TEST(JsonToYaml, StopsAtItsOutputLimit) {
  // 200 levels of arrays: 39 KB of indentation from 400 bytes.
  const std::string deep = std::string(200, '[') + std::string(200, ']');
  ASSERT_GT(yamlOfJson(deep).size(), 39000u);
  for (const std::string& text : {deep, "[1, " + deep + "]", "[" + deep + ", 1]"}) {
    SCOPED_TRACE(text);
    const auto yaml = jsonToYaml(text, 10000);
    ASSERT_FALSE(yaml.has_value());
    EXPECT_EQ(yaml.error(), YamlFailure::TooLarge);
  }
  // Text that is not JSON is that first, however large it would grow.
  const auto broken = jsonToYaml("[" + deep + ", x]", 10000);
  ASSERT_FALSE(broken.has_value());
  EXPECT_EQ(broken.error(), YamlFailure::NotJson);
  EXPECT_TRUE(jsonToYaml(deep, 50000).has_value());
}

TEST(JsonToYaml, WritesTheDeepestDocumentTheReaderTakes) {
  const std::size_t depth = json::kMaxNestingDepth;
  std::string text;
  for (std::size_t i = 0; i < depth; ++i) text += "{\"k\":";
  text += "1";
  text.append(depth, '}');
  const std::string yaml = yamlOfJson(text);
  // Line d holds 2d spaces and "k:" with its line feed; the last "k: 1".
  EXPECT_EQ(yaml.size(), depth * (depth - 1) + depth * 3 + 1);
  EXPECT_TRUE(yaml.ends_with("  k: 1"));
}

// ---- size ----------------------------------------------------------------------

TEST(YamlJsonSize, ConvertsAHundredMegabytesBothWays) {
  std::string yaml;
  yaml.reserve(101 << 20);
  for (int i = 0; yaml.size() < (100u << 20); ++i) {
    yaml += "user" + std::to_string(i) +
            ":\n  name: Al\n  score: 12.5\n  tags:\n    - a\n"
            "    - b\n  address:\n    city: Z\u00fcrich\n";
  }
  const std::string json = yamlToJson(yaml);
  EXPECT_TRUE(json.ends_with("\"Z\u00fcrich\"\n    }\n  }\n}"));
  const std::string back = yamlOfJson(json);
  EXPECT_EQ(back.size(), yaml.size() - 1);  // the last line feed is not written
}

}  // namespace
}  // namespace quorvix::tools
