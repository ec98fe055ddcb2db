/*
 * Checks the JSON reader from outside: texts go into readJson, and the tree or the fault that
 * comes back is compared with an expected one. Texts that should be accepted mostly pass through
 * the read helper, which records a failure and carries on with null, while refused texts call
 * readJson directly so that the error can be inspected. Nesting is tried at kMaxNestingDepth, one
 * level past it and far past it. The last test takes node's verdict as the reference for both
 * hand-written and random texts.
 */
#include "json/json_reader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "json/node_json.h"
#include "json/random_json.h"

namespace quorvix::json {
namespace {

// The streamed message is evaluated only when the expectation fails, so error() is read only when
// there is no value. EXPECT_TRUE does not leave the function, hence the null returned after a
// failure.
JsonValue read(std::string_view text) {
  auto value = readJson(text);
  EXPECT_TRUE(value.has_value()) << text << ": " << value.error().description;
  return value ? std::move(*value) : JsonValue();
}

std::string repeat(std::string_view piece, std::size_t times) {
  std::string out;
  // Reserving the full size avoids regrowing: a million five-byte pieces make five million bytes.
  out.reserve(piece.size() * times);
  for (std::size_t i = 0; i < times; ++i) out += piece;
  return out;
}

TEST(ReadJson, ReadsEveryKindOfValue) {
  const JsonValue value = read(
      " {\"n\": null, \"t\": true, \"f\": false, \"num\": -1.5e2, \"s\": \"a\\u00e9\\n\","
      " \"arr\": [1, [], {}], \"obj\": {\"x\": \"y\"}}\r\n\t");
  // A failed read yields null, so the test stops here before treating the value as an object.
  ASSERT_TRUE(value.isObject());
  const JsonObject& object = value.asObject();
  EXPECT_TRUE(object.find("n")->isNull());
  EXPECT_EQ(*object.find("t"), JsonValue(true));
  EXPECT_EQ(*object.find("f"), JsonValue(false));
  EXPECT_EQ(*object.find("num"), JsonValue(-150.0));
  EXPECT_EQ(*object.find("s"), JsonValue("aé\n"));
  EXPECT_EQ(*object.find("arr"), JsonValue(JsonArray{1, JsonArray{}, JsonObject{}}));
  EXPECT_EQ(object.find("obj")->asObject().find("x")->asString(), "y");
}

TEST(ReadJson, AcceptsAnyValueAtTheTopLevel) {
  EXPECT_TRUE(read("null").isNull());
  EXPECT_EQ(read(" 42 "), JsonValue(42));
  EXPECT_EQ(read("\"x\""), JsonValue("x"));
  EXPECT_EQ(read("[]"), JsonValue(JsonArray{}));
}

TEST(ReadJson, KeepsMemberOrderAndMergesRepeatedKeys) {
  const JsonValue value = read(R"({"b":1,"2":2,"a":3,"1":4,"b":5,"\u0061":6})");
  std::vector<std::string> keys;
  for (const JsonMember& member : value.asObject()) keys.push_back(member.key);
  // The index keys "1" and "2" come first in numeric order. "b" stays ahead of "a" because it
  // appeared first; its second occurrence replaces 1 with 5 but does not move it.
  EXPECT_EQ(keys, (std::vector<std::string>{"1", "2", "b", "a"}));
  EXPECT_EQ(*value.asObject().find("b"), JsonValue(5));
  EXPECT_EQ(*value.asObject().find("a"), JsonValue(6));  // "\u0061" is "a"
}

TEST(ReadJson, KeepsLoneSurrogateEscapesAsWtf8) {
  EXPECT_EQ(read(R"("\ud800x")").asString(), "\xED\xA0\x80x");
  EXPECT_EQ(read(R"("\ud83d\ude00")").asString(), "😀");
}

TEST(ReadJson, ReadsOutOfRangeNumbersAsECMAScriptDoes) {
  // 1e400 is above the largest double, about 1.8e308, and 1e-400 is below the smallest, about
  // 5e-324. Both are read as values, infinity and zero, not as faults.
  EXPECT_EQ(read("1e400").asNumber(), INFINITY);
  EXPECT_EQ(read("-1e400").asNumber(), -INFINITY);
  EXPECT_EQ(read("1e-400").asNumber(), 0.0);
}

TEST(ReadJson, DescribesFaultsWithTheirPosition) {
  struct Case {
    std::string text;
    std::string_view description;
  };
  // Lines and columns count from one, and the column restarts after a newline. A text that merely
  // stops early gets no position, so "nul" differs from "[tru]", where a wrong character arrives.
  // String faults point at the opening quote if unterminated, at the control character itself, or
  // at the backslash of a bad escape. The no-break space literal is split because a hex escape
  // would otherwise take the following 1 as another digit.
  const Case kCases[] = {
      {"", "Unexpected end of input"},
      {"   ", "Unexpected end of input"},
      {"{", "Unexpected end of input"},
      {"[1,", "Unexpected end of input"},
      {"{\"a\":1", "Unexpected end of input"},
      {"[1,]", "Unexpected character ']' at line 1, column 4"},
      {"{\"a\":1,}", "Unexpected character '}' at line 1, column 8"},
      {"{a:1}", "Unexpected character 'a' at line 1, column 2"},
      {"{'a':1}", "Unexpected character ''' at line 1, column 2"},
      {"{\"a\" 1}", "Unexpected character '1' at line 1, column 6"},
      {"{\"a\":1 \"b\":2}", "Unexpected character '\"' at line 1, column 8"},
      {"[1 2]", "Unexpected character '2' at line 1, column 4"},
      {"[1}", "Unexpected character '}' at line 1, column 3"},
      {"{\"a\":1]", "Unexpected character ']' at line 1, column 7"},
      {"1 2", "Unexpected character '2' at line 1, column 3"},
      {"{} x", "Unexpected character 'x' at line 1, column 4"},
      {"01", "Unexpected character '1' at line 1, column 2"},
      {"+1", "Unexpected character '+' at line 1, column 1"},
      {".5", "Unexpected character '.' at line 1, column 1"},
      {"1.", "Unexpected end of input"},
      {"NaN", "Unexpected character 'N' at line 1, column 1"},
      {"Infinity", "Unexpected character 'I' at line 1, column 1"},
      {"-Infinity", "Unexpected character 'I' at line 1, column 2"},
      {"undefined", "Unexpected character 'u' at line 1, column 1"},
      {"True", "Unexpected character 'T' at line 1, column 1"},
      {"nul", "Unexpected end of input"},
      {"[tru]", "Unexpected character ']' at line 1, column 5"},
      {"// c\n1", "Unexpected character '/' at line 1, column 1"},
      {"[1,\n  2,\n  @]", "Unexpected character '@' at line 3, column 3"},
      {"\xC2\xA0"
       "1",
       "Unexpected character U+00A0 at line 1, column 1"},  // not JSON space
      {"\v1", "Unexpected character U+000B at line 1, column 1"},
      {"[\"abc]", "Unterminated string at line 1, column 2"},
      {"\"a\tb\"", "Control character U+0009 in string at line 1, column 3"},
      {"[\"\\a\"]", "Bad escape \\a at line 1, column 3"},
      {"\"\\u12\"", "Bad Unicode escape at line 1, column 2"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    const auto value = readJson(c.text);
    // The error is read next, which needs a refused text, so an accepted one ends the test here.
    ASSERT_FALSE(value.has_value());
    EXPECT_EQ(value.error().description, c.description);
  }
}

TEST(ReadJson, AcceptsNestingUpToTheLimit) {
  const std::size_t limit = kMaxNestingDepth;
  EXPECT_TRUE(readJson(repeat("[", limit) + repeat("]", limit)).has_value());
  // The inner "{}" is a level too, so limit - 1 objects around it make exactly the limit.
  EXPECT_TRUE(readJson(repeat("{\"a\":", limit - 1) + "{}" + repeat("}", limit - 1)).has_value());
  const auto tooDeep = readJson(repeat("[", limit + 1) + repeat("]", limit + 1));
  ASSERT_FALSE(tooDeep.has_value());
  EXPECT_EQ(tooDeep.error().description,
            "Nesting deeper than 10000 levels at line 1, column 10001");
}

// A million open brackets must fail at the limit, not exhaust the stack.
TEST(ReadJson, RefusesAMillionOpenContainers) {
  for (const std::string_view piece : {"[", "{\"a\":"}) {
    SCOPED_TRACE(piece);
    // Nothing is closed, so a reader that noticed depth only at the end would report an unexpected
    // end of input instead.
    const auto value = readJson(repeat(piece, 1'000'000));
    ASSERT_FALSE(value.has_value());
    EXPECT_TRUE(value.error().description.starts_with("Nesting deeper than 10000 levels"));
    // The offset counts bytes from zero and marks the first container too many: 10000 for "[", and
    // 50000 for the five-byte object piece.
    EXPECT_EQ(value.error().offset, kMaxNestingDepth * piece.size());
  }
}

// Invalid texts made by breaking valid ones are refused by node too, and
// every valid one is accepted by both.
TEST(ReadJson, AcceptsAndRefusesWhatNodeDoes) {
  testing::RandomJson random(3);
  std::vector<std::string> documents = {
      "[1,]",           "{\"a\":1,}",   "[01]",         "[1.]",
      "[.1]",           "[-]",          "[1e]",         "[\"\\x\"]",
      "[\"\t\"]",       "[\"\\u12\"]",  "{\"a\" 1}",    "[1 2]",
      "[] []",          "[NaN]",        "[Infinity]",   "['a']",
      "{a:1}",          "[true false]", "[\"a\"\"b\"]", "[\x0c]",
      "\xEF\xBB\xBF[]", "[+1]",         "[0x10]",       "[1_000]",
      "[\"\\u00e9\"]",  "[1e+2]",       "[-0.0E-0]",    " \t\r\n[] \t\r\n",
      "{\"\":\"\"}",
  };
  const std::string_view kBreakers[] = {",", "]", "}", ":", "\"", "x", " ", "\\", "{", "["};
  for (int i = 0; i < 300; ++i) {
    std::string document = random.document(4);
    // Even rounds keep the generated document. Odd ones insert a breaker at a random place and
    // drop up to two bytes after it. The result may still be valid, for instance when a space
    // lands between tokens, so the verdicts are compared and refusal is not assumed.
    if (i % 2 == 1) {
      const std::size_t at = random.below(document.size() + 1);
      const std::size_t cut = random.below(3);
      document = document.substr(0, at) +
                 std::string(kBreakers[random.below(std::size(kBreakers))]) +
                 document.substr(std::min(document.size(), at + cut));
    }
    documents.push_back(document);
  }
  // One call covers the whole list, and answers[i] belongs to documents[i].
  const std::vector<testing::NodeJson> answers = testing::nodeJson(documents);
  for (std::size_t i = 0; i < documents.size(); ++i) {
    SCOPED_TRACE(documents[i]);
    const auto value = readJson(documents[i]);
    // Only acceptance is compared here, not the values read. The conditional reads the error just
    // when there is one.
    EXPECT_EQ(value.has_value(), answers[i].valid) << (value ? "" : value.error().description);
  }
}

}  // namespace
}  // namespace quorvix::json
