/*
 * Pins down the text of the data file in both directions. The writer takes members in any order
 * and must give sorted JSON indented by two spaces, either as one string or in pieces handed to a
 * callback. The reader must accept a single top-level object and refuse anything else, including
 * cut-off text and trailing characters.
 */
#include "data/data_file_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "json/json_reader.h"
#include "json/json_writer.h"

namespace quorvix::data {
namespace {

// Builds a member from JSON text, so a case can state its value in the same notation as the
// expected output.
StoredMember member(std::string key, std::string_view json) {
  auto value = json::readJson(json);
  EXPECT_TRUE(value.has_value()) << json;
  return {std::move(key), std::make_shared<const json::JsonValue>(std::move(*value))};
}

TEST(DataFileText, WritesTheFileForm) {
  struct Case {
    std::string name;
    // Given out of order on purpose. Sorting by bytes puts Zeta (Z is 0x5A) before the lowercase
    // names, and é, which starts with 0xC3, after z (0x7A).
    std::vector<StoredMember> members;
    std::string text;
  };
  const Case cases[] = {
      {"empty file", {}, "{}"},
      {"empty containers",
       {member("b", "[]"), member("a", "{}")},
       "{\n  \"a\": {},\n  \"b\": []\n}"},
      {"scalars, sorted by UTF-8 bytes",
       {member("theme", "\"light\""), member("onboarded", "true"), member("Zeta", "1700000000000"),
        member("é", "null"), member("z", "-0.5")},
       "{\n  \"Zeta\": 1700000000000,\n  \"onboarded\": true,\n  \"theme\": \"light\",\n"
       "  \"z\": -0.5,\n  \"é\": null\n}"},
      {"nested records sorted at every level",
       {member(
           "history",
           R"([{"toolId":"b","result":{"success":true,"output":"x","meta":{"z":"1","a":"2"}},"id":"i","command":"c","timestamp":5},[1,[]]])")},
       "{\n  \"history\": [\n    {\n      \"command\": \"c\",\n      \"id\": \"i\",\n"
       "      \"result\": {\n        \"meta\": {\n          \"a\": \"2\",\n          \"z\": \"1\"\n"
       "        },\n        \"output\": \"x\",\n        \"success\": true\n      },\n"
       "      \"timestamp\": 5,\n      \"toolId\": \"b\"\n    },\n    [\n      1,\n      []\n"
       "    ]\n  ]\n}"},
      {"escapes: quote, backslash, named and numbered controls; solidus and non-ASCII as they are",
       {member("k", R"("\"\\\b\t\n\f\r\u0001\u001f/é😀")")},
       "{\n  \"k\": \"\\\"\\\\\\b\\t\\n\\f\\r\\u0001\\u001f/é😀\"\n}"},
      {"a key that needs escaping", {member("a\nb", "1")}, "{\n  \"a\\nb\": 1\n}"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(writeDataFileText(c.members), c.text);
  }
}

TEST(DataFileText, ReadsTopLevelObjectsOnly) {
  struct Case {
    std::string text;
    bool ok;
    // Checked only when ok is true. A repeated key counts once, so the text with a, b and a again
    // has 2 members.
    std::size_t members;
  };
  const Case cases[] = {
      {"{}", true, 0},
      {" {\"a\": 1, \"b\": [2], \"a\": 3} ", true, 2},
      {"[1, 2]", false, 0},
      {"\"text\"", false, 0},
      {"{\"history\": [", false, 0},
      {"", false, 0},
      {"{\"a\": 1} x", false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto members = readDataFileText(c.text);
    ASSERT_EQ(members.has_value(), c.ok);
    if (c.ok) {
      EXPECT_EQ(members->size(), c.members);
    }
  }
  const auto repeated = readDataFileText(R"({"a": 1, "a": 3})");
  ASSERT_TRUE(repeated);
  // The later of two equal keys wins, so a is 3 and not 1.
  EXPECT_EQ(repeated->front().second, json::JsonValue(3));
  // Bytes that are not UTF-8 read as U+FFFD rather than failing the file.
  const auto repaired = readDataFileText("{\"a\": \"x\xff\"}");
  ASSERT_TRUE(repaired);
  EXPECT_EQ(repaired->front().second, json::JsonValue("x\uFFFD"));
}

TEST(DataFileText, LongTextsAreWrittenInPiecesWithTheSameEscapes) {
  // Over a megabyte of text whose characters and escapes straddle every
  // slice and piece boundary.
  std::string text;
  while (text.size() < (3 << 20) / 2) text += "a\"é😀\n\x01\xed\xa0\x80";
  // The expected text is escaped in a single call, so a character or escape damaged at a cut shows
  // up as a difference from the joined pieces.
  std::string expected = "{\n  \"k\": ";
  json::appendJsonString(expected, text);
  expected += "\n}";

  std::vector<StoredMember> members = {
      {"k", std::make_shared<const json::JsonValue>(json::JsonValue(text))}};
  std::vector<std::size_t> pieces;
  std::string written;
  // The callback returns true to ask for more. It copies each piece at once, as the view is used
  // only during the call.
  EXPECT_TRUE(writeDataFileText(members, [&](std::string_view piece) {
    pieces.push_back(piece.size());
    written.append(piece);
    return true;
  }));
  EXPECT_EQ(written, expected);
  // The text has at least 1,572,864 bytes and the limit checked below is 1,048,576, so a single
  // piece cannot hold it.
  EXPECT_GT(pieces.size(), 1u);
  EXPECT_LE(*std::max_element(pieces.begin(), pieces.end()), std::size_t{1} << 20);

  int calls = 0;
  // Returns false on the first call and true on later ones, so a writer that carried on after the
  // failure would push calls above 1.
  EXPECT_FALSE(writeDataFileText(members, [&](std::string_view) { return ++calls > 1; }));
  EXPECT_EQ(calls, 1);  // nothing more after a failed piece
}

}  // namespace
}  // namespace quorvix::data
