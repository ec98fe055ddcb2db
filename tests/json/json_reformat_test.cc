/*
 * Checks reformatJson, which yields a text's pretty form, its compact length and its top-level
 * count, against two references: the tree path of readJson followed by the writers, and
 * JSON.stringify in node. Most of the random, broken, deep and rearranged texts go through
 * expectSameAsTree, which demands the same success, output and error from both paths. Tables of
 * literal results pin down numbers, escapes and member order independently of the tree path.
 */
#include "json/json_reformat.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "json/json_reader.h"
#include "json/json_writer.h"
#include "json/node_json.h"
#include "json/random_json.h"
#include "text/utf16.h"

namespace quorvix::json {
namespace {

std::string repeat(std::string_view piece, std::size_t times) {
  std::string out;
  for (std::size_t i = 0; i < times; ++i) out += piece;
  return out;
}

// The reformatter must agree with the tree path in everything it answers.
void expectSameAsTree(std::string_view text) {
  // Some callers pass texts of more than twenty thousand bytes, so the trace shows just the
  // beginning.
  SCOPED_TRACE(text.substr(0, 300));
  const auto fast = reformatJson(text);
  const auto value = readJson(text);
  // A fatal failure leaves this helper but not the calling test, which goes on to its next text.
  // Past this line both paths have succeeded or both have failed.
  ASSERT_EQ(fast.has_value(), value.has_value());
  if (!value) {
    // The whole error is compared, not just its description.
    EXPECT_EQ(fast.error(), value.error());
    return;
  }
  EXPECT_EQ(fast->pretty, writePretty(*value));
  // The length is in UTF-16 units, not bytes: "é" takes two bytes in UTF-8 but counts one.
  EXPECT_EQ(fast->compactLength, text::utf16Length(writeCompact(*value)));
  // Scalars have no members, so they keep the count of zero. For objects, size() counts a repeated
  // key once.
  std::size_t count = 0;
  if (value->isObject()) count = value->asObject().size();
  if (value->isArray()) count = value->asArray().size();
  EXPECT_EQ(fast->topLevelCount, count);
}

std::string pretty(std::string_view text) {
  const auto result = reformatJson(text);
  EXPECT_TRUE(result.has_value()) << text << ": " << result.error().description;
  // An empty string is not a JSON text, so after a failure the caller's comparison fails too.
  return result ? result->pretty : std::string();
}

TEST(ReformatJson, NormalisesNumbersAsECMAScriptWritesThem) {
  struct Case {
    std::string_view number;
    std::string_view written;
  };
  // The written form has the fewest digits that read back as the same double, with an exponent
  // from 1e21 upwards and below 0.000001. 9007199254740993 is 2^53 + 1, which no double holds, so
  // it becomes ...992. Negative zero loses its sign, and overflow becomes null because JSON has no
  // infinity.
  const Case kCases[] = {
      {"0", "0"},
      {"-0", "0"},
      {"-0.0", "0"},
      {"-0e5", "0"},
      {"1.0", "1"},
      {"1.50", "1.5"},
      {"100.000", "100"},
      {"1e2", "100"},
      {"1E+2", "100"},
      {"2.5e-3", "0.0025"},
      {"0.000001", "0.000001"},
      {"0.0000001", "1e-7"},
      {"0.00000012", "1.2e-7"},
      {"1e21", "1e+21"},
      {"1e20", "100000000000000000000"},
      {"123456789012345", "123456789012345"},
      {"-123456789012345", "-123456789012345"},
      {"1234567890123456", "1234567890123456"},
      {"12345678901234567890", "12345678901234567000"},
      {"9007199254740993", "9007199254740992"},
      {"123456789012.345", "123456789012.345"},
      {"1234567890123.456", "1234567890123.456"},  // 16 digits: the long way
      {"0.1", "0.1"},
      {"-3.14159", "-3.14159"},
      {"0.30000000000000004", "0.30000000000000004"},
      {"1e400", "null"},
      {"-1e400", "null"},
      {"1e-400", "0"},
      {"5e-324", "5e-324"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.number);
    EXPECT_EQ(pretty(c.number), c.written);
    // Inside an array the number is ended by a bracket instead of the end of input, and its output
    // is indented.
    EXPECT_EQ(pretty("[" + std::string(c.number) + "]"), "[\n  " + std::string(c.written) + "\n]");
  }
}

TEST(ReformatJson, NormalisesEscapes) {
  struct Case {
    std::string_view string;
    std::string_view written;
  };
  const Case kCases[] = {
      {R"("\u0041\/")", R"("A/")"},
      {R"("\u00e9\u00E9")", "\"éé\""},
      {R"("\ud83d\ude00")", "\"😀\""},
      {R"("\uD800")", R"("\ud800")"},
      {R"("\u001F\u000a\u0009")", R"("\u001f\n\t")"},
      {R"("\u0022\u005c")", R"("\"\\")"},
      {"\"raw é\x7f\"", "\"raw é\x7f\""},
      {"\"\xED\xA0\x80\"", R"("\ud800")"},  // a raw WTF-8 surrogate is escaped too
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.string);
    EXPECT_EQ(pretty(c.string), c.written);
  }
}

TEST(ReformatJson, RearrangesObjectsWhoseMembersAreOutOfOrder) {
  struct Case {
    std::string_view text;
    std::string_view written;
  };
  // The rows cover index keys that arrive late, repeated keys, a key repeated through an escape,
  // and objects out of order inside others. 4294967294 is the largest index; 4294967295, "01" and
  // "-1" are ordinary keys and follow in order of first appearance.
  const Case kCases[] = {
      {R"({"b":1,"2":2,"a":3,"1":4})", "{\n  \"1\": 4,\n  \"2\": 2,\n  \"b\": 1,\n  \"a\": 3\n}"},
      {R"({"a":1,"b":2,"a":3})", "{\n  \"a\": 3,\n  \"b\": 2\n}"},
      {R"({"a":1,"\u0061":{"x":[1]},"b":2})",
       "{\n  \"a\": {\n    \"x\": [\n      1\n    ]\n  },\n  \"b\": 2\n}"},
      {R"({"10":1,"9":2,"4294967295":3,"4294967294":4})",
       "{\n  \"9\": 2,\n  \"10\": 1,\n  \"4294967294\": 4,\n  \"4294967295\": 3\n}"},
      {R"({"01":1,"-1":2,"1":3})", "{\n  \"1\": 3,\n  \"01\": 1,\n  \"-1\": 2\n}"},
      {R"({"a":{"b":1,"0":2},"0":{"y":1,"y":2}})",
       "{\n  \"0\": {\n    \"y\": 2\n  },\n  \"a\": {\n    \"0\": 2,\n    \"b\": 1\n  }\n}"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(pretty(c.text), c.written);
    expectSameAsTree(c.text);
  }
}

TEST(ReformatJson, CountsTopLevelMembersAfterMergingAndTheCompactLength) {
  const auto result = reformatJson(R"({"a":1,"b":[1,2,{"c":3}],"a":2})");
  ASSERT_TRUE(result.has_value());
  // The second "a" replaces the first, leaving two members. The compact length must likewise leave
  // out the replaced member: 25 characters remain.
  EXPECT_EQ(result->topLevelCount, 2u);
  EXPECT_EQ(result->compactLength, std::string_view(R"({"a":2,"b":[1,2,{"c":3}]})").size());

  // UTF-16 units: é is one, 😀 two.
  const auto units = reformatJson("[\"é😀\", \"\\ud83d\\ude00\"]");
  ASSERT_TRUE(units.has_value());
  // The brackets and comma take 3 units, the first string 2 + 1 + 2 = 5, and the second 2 + 2 = 4.
  // The escaped pair counts as the character it decodes to, and the space after the comma is
  // dropped.
  EXPECT_EQ(units->compactLength, 12u);
  EXPECT_EQ(units->topLevelCount, 2u);
  EXPECT_EQ(reformatJson(" 42 ")->topLevelCount, 0u);
}

// Objects with many members look repeated keys up in a hash table.
TEST(ReformatJson, FindsRepeatedKeysInLargeObjects) {
  std::string text = "{";
  for (int i = 0; i < 200; ++i) text += "\"k" + std::to_string(i) + "\":" + std::to_string(i) + ",";
  // "k17" repeats a key plainly, and the escaped key decodes to "k199", so it must match the raw
  // one stored earlier. "150" is a new index key that has to move to the front.
  text += "\"k17\":\"again\",\"k\\u0031\\u0039\\u0039\":\"escaped\",\"150\":0,";
  for (int i = 200; i < 300; ++i)
    text += "\"k" + std::to_string(i) + "\":" + std::to_string(i) + ",";
  text += "\"k0\":\"last\"}";
  expectSameAsTree(text);
  const auto result = reformatJson(text);
  ASSERT_TRUE(result.has_value());
  // 200 keys, then "150", then 100 more; the three repeated keys add nothing.
  EXPECT_EQ(result->topLevelCount, 301u);
  // "k0" keeps its early position although its final value comes last in the text.
  EXPECT_TRUE(result->pretty.starts_with("{\n  \"150\": 0,\n  \"k0\": \"last\",\n"));
}

TEST(ReformatJson, AgreesWithTheTreePathOnRandomDocuments) {
  testing::RandomJson random(17);
  for (int i = 0; i < 3000; ++i) expectSameAsTree(random.document(6));
}

// Broken texts fail with the reader's own description and position.
TEST(ReformatJson, FailsAsTheReaderFails) {
  testing::RandomJson random(23);
  // A newline moves the positions that follow onto another line, and \x01 is a control character
  // that JSON refuses raw in a string. Some insertions, such as a digit within a number, leave a
  // valid text, which is then compared by its output.
  const std::string_view kBreakers[] = {",", "]", "}",  ":", "\"", "x",   "\\",
                                        "{", "[", "\n", "-", "0",  "\x01"};
  for (int i = 0; i < 3000; ++i) {
    std::string text = random.document(5);
    const std::size_t at = random.below(text.size() + 1);
    text = text.substr(0, at) + std::string(kBreakers[random.below(std::size(kBreakers))]) +
           text.substr(std::min(text.size(), at + random.below(3)));
    expectSameAsTree(text);
  }
  for (const std::string_view text :
       {"", " ", "{", "[1,]", "{\"a\" 1}", "\"abc", "[\"\\q\"]", "[1 2]", "{} {}", "nul", "[-]"}) {
    expectSameAsTree(text);
  }
}

// Nesting at the limit is accepted (the pretty form of ten thousand nested
// arrays is some 200 MB of indentation, so only its size is checked); one
// level more, or a million, is refused without exhausting the stack.
TEST(ReformatJson, HandlesNestingUpToTheLimitAndRefusesDeeper) {
  const std::size_t limit = kMaxNestingDepth;
  const auto deepest = reformatJson(repeat("[", limit) + repeat("]", limit));
  ASSERT_TRUE(deepest.has_value());
  EXPECT_EQ(deepest->compactLength, 2 * limit);
  // With n levels, the opening lines are indented by n(n - 1) spaces in total and the closing ones
  // by (n - 1)(n - 2), together 2(n - 1)^2. Then come 2(n - 1) newlines, 2(n - 1) outer brackets
  // and the innermost pair on one line. For n = 2 that is 2 + 2 + 2 + 2 = 8 characters.
  EXPECT_EQ(deepest->pretty.size(),
            2 * (limit - 1) * (limit - 1) + 2 * (limit - 1) + 2 * (limit - 1) + 2);
  expectSameAsTree(repeat("[", limit + 1) + repeat("]", limit + 1));
  // Key "0" stands behind "b" on each of the 1500 levels, so every one of those objects needs
  // rearranging.
  expectSameAsTree(repeat("{\"b\":1,\"0\":", 1500) + "{}" + repeat("}", 1500));
  for (const std::string_view piece : {"[", "{\"a\":"}) {
    const auto result = reformatJson(repeat(piece, 1'000'000));
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error(), readJson(repeat(piece, 1'000'000)).error());
  }
}

// Objects out of order nested in objects out of order would copy the inner
// text once per level; past a budget the reformatter writes from a tree.
TEST(ReformatJson, StaysCorrectWhenNestedRearrangingGoesOverBudget) {
  const std::string payload = "[\"" + std::string(20000, 'x') + "\"]";
  std::string text;
  // Each of the 300 objects is out of order. Copying the payload of about 20,000 bytes once per
  // level would move some six million bytes.
  for (int i = 0; i < 300; ++i) text += "{\"b\":1,\"0\":";
  text += payload;
  for (int i = 0; i < 300; ++i) text += "}";
  expectSameAsTree(text);
}

// Our pretty form and compact length against JSON.stringify in node.
TEST(ReformatJson, MatchesNode) {
  testing::RandomJson random(29);
  std::vector<std::string> documents;
  for (int i = 0; i < 400; ++i) documents.push_back(random.document());
  const std::vector<testing::NodeJson> answers = testing::nodeJson(documents);
  for (std::size_t i = 0; i < documents.size(); ++i) {
    SCOPED_TRACE(documents[i]);
    const auto result = reformatJson(documents[i]);
    ASSERT_TRUE(result.has_value());
    // The generated documents are meant to be valid, so a refusal by either side ends the test
    // before any output is compared.
    ASSERT_TRUE(answers[i].valid);
    EXPECT_EQ(result->pretty, answers[i].pretty);
    EXPECT_EQ(result->compactLength, text::utf16Length(answers[i].compact));
  }
}

// Documents of every short output length, across the output's first
// growths, hold exactly their pretty text.
TEST(ReformatJson, EveryShortOutputLength) {
  // The quotes take two characters, so length 2 is the empty string. The array around the text
  // adds six characters to the pretty form, which carries those outputs up to 70.
  for (std::size_t length = 2; length <= 64; ++length) {
    const std::string text = "\"" + std::string(length - 2, 'x') + "\"";
    SCOPED_TRACE(text);
    const auto fast = reformatJson(text);
    ASSERT_TRUE(fast);
    EXPECT_EQ(fast->pretty, text);
    expectSameAsTree("[" + text + "]");
  }
}

}  // namespace
}  // namespace quorvix::json
