/*
 * Checks the writing side of the JSON code: the functions that append one string or number, and
 * the writers that turn a whole tree into pretty, compact or sorted text. The trees are made by
 * reading texts, so these tests also rely on readJson. Results are compared with literal texts,
 * with the input itself where that is already in the written form, and with node's output.
 */
#include "json/json_writer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "json/json_reader.h"
#include "json/node_json.h"
#include "json/random_json.h"

namespace quorvix::json {
namespace {

JsonValue read(std::string_view text) {
  auto value = readJson(text);
  EXPECT_TRUE(value.has_value()) << text;
  // After a failed read the writer under test still gets a value, null, and the failure is already
  // recorded.
  return value ? std::move(*value) : JsonValue();
}

TEST(AppendJsonString, EscapesExactlyWhatJsonStringifyEscapes) {
  struct Case {
    std::string text;
    std::string written;
  };
  // The quote, the backslash and characters below 0x20 are escaped, while the slash, 0x7f and
  // U+2028 stay raw. The control string is given its length because a plain literal would end at
  // the NUL. U+D7FF and the surrogates share the first byte 0xED, so the second decides: 0x9F is
  // ordinary, 0xA0 and above is a surrogate.
  const Case kCases[] = {
      {"plain", "\"plain\""},
      {"", "\"\""},
      {"q\"b\\s/", R"("q\"b\\s/")"},
      {"\b\t\n\f\r", R"("\b\t\n\f\r")"},
      {std::string("\0\x01\x1f\x0b", 4), R"("\u0000\u0001\u001f\u000b")"},
      {"\x7f é 😀 \u2028\u2029", "\"\x7f é 😀 \u2028\u2029\""},
      {"\xED\xA0\x80", R"("\ud800")"},  // lone surrogates as lowercase escapes
      {"a\xED\xBF\xBFz", R"("a\udfffz")"},
      {"\xED\x9F\xBF", "\"\xED\x9F\xBF\""},  // U+D7FF is an ordinary character
      {std::string(30, 'x') + "\"", "\"" + std::string(30, 'x') + "\\\"\""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    // The functions append to what is there, so each case starts with an empty string.
    std::string out;
    appendJsonString(out, c.text);
    EXPECT_EQ(out, c.written);
  }
}

TEST(AppendJsonNumber, WritesTheECMAScriptTextAndNullForNonFinite) {
  struct Case {
    double value;
    std::string_view written;
  };
  // The rows on either side of 1e21 and of 0.000001 show where the exponent form begins. JSON
  // cannot express infinity or NaN, so they become null as in JSON.stringify.
  const Case kCases[] = {
      {0.0, "0"},
      {-0.0, "0"},
      {1.0, "1"},
      {100.0, "100"},
      {0.1, "0.1"},
      {-1.5, "-1.5"},
      {1e21, "1e+21"},
      {1e20, "100000000000000000000"},
      {1e-7, "1e-7"},
      {0.000001, "0.000001"},
      {5e-324, "5e-324"},
      {1.7976931348623157e308, "1.7976931348623157e+308"},
      {0.30000000000000004, "0.30000000000000004"},
      {INFINITY, "null"},
      {-INFINITY, "null"},
      {NAN, "null"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.written);
    std::string out;
    appendJsonNumber(out, c.value);
    EXPECT_EQ(out, c.written);
  }
}

TEST(Writers, WriteThePrettyCompactAndSortedForms) {
  // "2" is an index key and leads in the unsorted forms as well. Sorting puts "B" before "a"
  // because uppercase letters have lower byte values, and it reaches into nested objects, turning
  // "z", "y" into "y", "z". Array elements keep their order, and empty containers stay on one
  // line.
  const JsonValue value = read(R"({"b":[1,{},[],{"x":null}],"a":"é","2":true,"B":{"z":1,"y":2}})");
  EXPECT_EQ(writePretty(value),
            "{\n"
            "  \"2\": true,\n"
            "  \"b\": [\n"
            "    1,\n"
            "    {},\n"
            "    [],\n"
            "    {\n"
            "      \"x\": null\n"
            "    }\n"
            "  ],\n"
            "  \"a\": \"é\",\n"
            "  \"B\": {\n"
            "    \"z\": 1,\n"
            "    \"y\": 2\n"
            "  }\n"
            "}");
  EXPECT_EQ(writeCompact(value),
            R"({"2":true,"b":[1,{},[],{"x":null}],"a":"é","B":{"z":1,"y":2}})");
  EXPECT_EQ(writeSortedPretty(value),
            "{\n"
            "  \"2\": true,\n"
            "  \"B\": {\n"
            "    \"y\": 2,\n"
            "    \"z\": 1\n"
            "  },\n"
            "  \"a\": \"é\",\n"
            "  \"b\": [\n"
            "    1,\n"
            "    {},\n"
            "    [],\n"
            "    {\n"
            "      \"x\": null\n"
            "    }\n"
            "  ]\n"
            "}");
}

TEST(Writers, WriteScalarsAndEmptyContainersAlone) {
  // These texts are already in written form, so both writers must return them unchanged, with no
  // newline added.
  for (const std::string_view text : {"null", "true", "1", "\"s\"", "[]", "{}"}) {
    EXPECT_EQ(writePretty(read(text)), text);
    EXPECT_EQ(writeCompact(read(text)), text);
  }
}

// Sorted by UTF-8 bytes: U+E000 sorts before U+1F600, unlike in UTF-16.
TEST(Writers, SortKeysByUtf8Bytes) {
  const JsonValue value = read(R"({"😀":1,"\ue000":2,"a":3,"Z":4,"":5})");
  // U+E000 starts with byte 0xEE and U+1F600 with 0xF0. In UTF-16 the latter starts with the unit
  // 0xD83D, which is below 0xE000, so the order would be reversed. The empty key comes before any
  // other.
  EXPECT_EQ(writeSortedPretty(value),
            "{\n  \"\": 5,\n  \"Z\": 4,\n  \"a\": 3,\n  \"\ue000\": 2,\n  \"😀\": 1\n}");
}

std::string nestedObjects(std::size_t depth) {
  std::string text;
  for (std::size_t i = 0; i < depth; ++i) text += "{\"a\":";
  // The innermost value is a scalar and adds no level, so the text has exactly depth containers
  // and is still accepted at the limit.
  text += "0";
  text.append(depth, '}');
  return text;
}

// The writers keep their own stack: values at the nesting limit are written
// without deep recursion. (The pretty forms indent every level, so they are
// tried a tenth as deep, where the output stays small.)
TEST(Writers, WriteValuesAtTheNestingLimit) {
  std::string arrays(kMaxNestingDepth, '[');
  arrays.append(kMaxNestingDepth, ']');
  EXPECT_EQ(writeCompact(read(arrays)), arrays);
  const std::string objects = nestedObjects(kMaxNestingDepth);
  EXPECT_EQ(writeCompact(read(objects)), objects);
  const std::string shallower = nestedObjects(kMaxNestingDepth / 10);
  // The indented text is not compared directly; reading it back and writing it compactly must
  // restore the input. With one key per object, sorting changes nothing, so the same check serves
  // both pretty forms.
  EXPECT_EQ(writeCompact(read(writeSortedPretty(read(shallower)))), shallower);
  EXPECT_EQ(writeCompact(read(writePretty(read(shallower)))), shallower);
}

// Random documents written by us and by node's JSON.stringify, pretty and
// compact, byte for byte.
TEST(Writers, MatchNode) {
  testing::RandomJson random(5);
  std::vector<std::string> documents;
  for (int i = 0; i < 400; ++i) documents.push_back(random.document());
  const std::vector<testing::NodeJson> answers = testing::nodeJson(documents);
  for (std::size_t i = 0; i < documents.size(); ++i) {
    SCOPED_TRACE(documents[i]);
    ASSERT_TRUE(answers[i].valid);
    const JsonValue value = read(documents[i]);
    // Node starts from the same text as read does, so a difference in how a number, an escape or a
    // repeated key was read would also show here.
    EXPECT_EQ(writePretty(value), answers[i].pretty);
    EXPECT_EQ(writeCompact(value), answers[i].compact);
  }
}

}  // namespace
}  // namespace quorvix::json
