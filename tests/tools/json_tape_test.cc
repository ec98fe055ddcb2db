/*
 * Holds JsonTape to the behaviour of the ordinary JSON reader and writer. Both read the same text,
 * and then either their errors or their compact output must agree. This is done for chosen texts,
 * for nesting at the limit and for generated documents. Separate tests cover reading an array
 * element by element and the plain text of scalars.
 */
#include "tools/json_tape.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "json/json_reader.h"
#include "json/json_writer.h"

namespace quorvix::tools {
namespace {

// Writes from the root node, so the whole document is covered.
std::string compactOf(const JsonTape& tape) {
  std::string out;
  appendCompactJson(out, tape, tape.root());
  return out;
}

// The tape must accept what the JSON reader accepts, fail where it fails
// with the same words, and walk objects in the reader's member order.
void expectSameAsReader(std::string_view text) {
  SCOPED_TRACE(text);
  const auto value = json::readJson(text);
  const auto tape = JsonTape::read(text);
  // Stops here if just one of the two accepted the text, since the lines below use the value or
  // the error of both.
  ASSERT_EQ(tape.has_value(), value.has_value());
  if (!value) {
    EXPECT_EQ(tape.error(), value.error());
    return;
  }
  // Comparing the written text checks number formatting, escapes and member order in one step.
  EXPECT_EQ(compactOf(*tape), json::writeCompact(*value));
}

TEST(JsonTape, AcceptsAndFailsAsTheReader) {
  const std::string_view kTexts[] = {
      "0",
      "-0",
      " [1, -0.0, 1e400, -1e-400, 1E+2, 123456789012345678] ",
      "\"\"",
      "null",
      "{\"a\":{\"b\":[true,false,null,{}]},\"c\":[]}",
      "\"\\u00e9\\ud83d\\ude00\\/\\b\\f\\n\\r\\t\\\"\\\\\\u001f\"",
      "\"\\ud800 lone\"",
      "\"raw \xed\xa0\x80 surrogate\"",
      // Member order: indices first, a repeated key in its first place.
      "{\"b\":1,\"2\":2,\"a\":3,\"1\":4,\"b\":5,\"\\u0061\":6,\"4294967295\":7,\"4294967294\":8}",
      "{\"1\":1,\"1\":2}",
      "{\"2\":1,\"1\":2}",
      "{\"01\":1,\"1\":2}",
      // Faults of every kind.
      "",
      " ",
      "[",
      "[1,]",
      "[1 2]",
      "{\"a\" 1}",
      "{\"a\":}",
      "{a:1}",
      "{\"a\":1,}",
      "01",
      "1.",
      "-",
      "tru",
      "nul",
      "\"open",
      "\"bad \\x\"",
      "\"ctl \x01\"",
      "[1]]",
      "{} x",
      "[\"a\",\n  1 2]",
  };
  for (const std::string_view text : kTexts) expectSameAsReader(text);
}

TEST(JsonTape, RefusesDocumentsNestedBeyondTheReadersLimit) {
  // The deepest nesting allowed and one level more, so a limit that is off by one on either side
  // shows up.
  for (const std::size_t depth : {json::kMaxNestingDepth, json::kMaxNestingDepth + 1}) {
    std::string text(depth, '[');
    text.append(depth, ']');
    expectSameAsReader(text);
    // Read element by element, the outer array counts as one level.
    const auto streamed = JsonTape::readArrayElements(text, [](const JsonTape&) {});
    const auto read = json::readJson(text);
    ASSERT_EQ(streamed.has_value(), read.has_value());
    if (!read) {
      EXPECT_EQ(streamed.error(), read.error());
    }
  }
}

// Returns one random JSON value with at most depth containers inside each other. The engine is
// passed by reference so that nested calls go on with the same sequence.
std::string randomJson(std::mt19937& random, int depth) {
  static const std::vector<std::string_view> kScalars = {"null",
                                                         "true",
                                                         "false",
                                                         "0",
                                                         "-0",
                                                         "1.0",
                                                         "1e21",
                                                         "1e-7",
                                                         "-12.5e3",
                                                         "1e400",
                                                         "\"\"",
                                                         "\"x\"",
                                                         "\"\\n\\u0041\"",
                                                         "\"\\ud83d\\ude00\"",
                                                         "\"q\\\"\""};
  static const std::vector<std::string_view> kKeys = {"\"a\"",  "\"b\"",       "\"1\"",  "\"2\"",
                                                      "\"10\"", "\"\\u0061\"", "\"01\"", "\"\""};
  // Plain remainders instead of a standard distribution, whose results may differ between
  // libraries.
  const auto pick = [&random](const auto& list) {
    return std::string(list[random() % list.size()]);
  };
  // Depth 0 must give a scalar, which ends the recursion. Above that, about one value in three is
  // a scalar.
  if (depth == 0 || random() % 3 == 0) return pick(kScalars);
  const bool isObject = random() % 2 == 0;
  std::string text = isObject ? "{" : "[";
  // Zero to four entries, so empty objects and arrays occur as well.
  const int entries = static_cast<int>(random() % 5);
  for (int i = 0; i < entries; ++i) {
    if (i > 0) text += random() % 2 ? "," : " , ";
    if (isObject) text += pick(kKeys) + ":";
    text += randomJson(random, depth - 1);
  }
  return text + (isObject ? "}" : "]");
}

TEST(JsonTape, WritesRandomDocumentsAsTheWriterDoes) {
  // The fixed seed gives the same 2000 documents on each run, so a failure can be repeated.
  std::mt19937 random(7);
  for (int i = 0; i < 2000; ++i) expectSameAsReader(randomJson(random, 5));
}

TEST(JsonTape, ReadsArrayElementsOneByOne) {
  const std::string text = " [ {\"b\":1,\"1\":2} , [3] ,\"s\", 4 ] ";
  std::vector<std::string> seen;
  // Each element is written out inside the callback, so the test keeps no reference to a tape
  // after it returns. Members are already in reader order: {"b":1,"1":2} is seen as {"1":2,"b":1}.
  const auto read = JsonTape::readArrayElements(
      text, [&](const JsonTape& element) { seen.push_back(compactOf(element)); });
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(seen, (std::vector<std::string>{"{\"1\":2,\"b\":1}", "[3]", "\"s\"", "4"}));

  bool visited = false;
  // An array with nothing but white space in it is valid and must not call the callback.
  EXPECT_TRUE(JsonTape::readArrayElements("[\n]", [&](const JsonTape&) { visited = true; }));
  EXPECT_FALSE(visited);

  // Faults anywhere, elements before them already seen.
  for (const std::string_view bad : {"[1,", "[1 2]", "[1]x", "[", "[,1]", "[1,{\"a\"}]"}) {
    SCOPED_TRACE(bad);
    // The error must match that of reading the whole text at once. In "[1]x" the fault comes after
    // the array has closed, so what follows it has to be checked too.
    const auto streamed = JsonTape::readArrayElements(bad, [](const JsonTape&) {});
    const auto reader = json::readJson(bad);
    ASSERT_FALSE(streamed.has_value());
    ASSERT_FALSE(reader.has_value());
    EXPECT_EQ(streamed.error(), reader.error());
  }
}

TEST(JsonTape, GivesThePlainTextOfScalars) {
  struct Case {
    std::string_view json;
    std::string_view text;
  };
  // Strings lose their quotation marks and escapes. Numbers are written as JavaScript prints them:
  // 1.50 becomes 1.5, -0 becomes 0, and 1e400, too large for a double, becomes Infinity.
  const Case kCases[] = {{"\"a\\tb\\u00e9\"", "a\tb\u00e9"},
                         {"1.50", "1.5"},
                         {"-0", "0"},
                         {"1e400", "Infinity"},
                         {"12", "12"},
                         {"true", "true"},
                         {"null", "null"}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.json);
    const auto tape = JsonTape::read(c.json);
    ASSERT_TRUE(tape.has_value());
    std::string text;
    // Adds to the end of the string, which is why each case starts with an empty one.
    tape->appendPlainText(text, tape->node(tape->root()));
    EXPECT_EQ(text, c.text);
  }
}

}  // namespace
}  // namespace quorvix::tools
