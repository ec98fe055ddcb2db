/*
 * Turns tool results into JSON and back, then feeds the reader records that are incomplete or of
 * the wrong type. Success and output are required; the other fields may be absent, and unusable
 * values in them are dropped without losing the record.
 */
#include "data/stored_result.h"

#include <gtest/gtest.h>

#include "json/json_reader.h"
#include "json/json_writer.h"

namespace quorvix::data {
namespace {

TEST(StoredResult, WritesOnlyTheFieldsThatAreSetAndReadsThemBack) {
  tools::ToolResult withCopy = tools::ToolResult::ok("out");
  // Set but empty, which must stay distinct from not set: the field is written as "" and read back
  // as present.
  withCopy.copyValue = text::SharedText("");
  tools::ToolResult withMeta = tools::ToolResult::okCopy("x");
  // Deliberately not in alphabetical order, so a round trip that sorted the members would be
  // noticed.
  withMeta.meta = {{"b", "2"}, {"a", "1"}};
  struct Case {
    std::string name;
    tools::ToolResult result;
    std::string json;
  };
  const Case cases[] = {
      {"plain", tools::ToolResult::ok("out"), R"({"output":"out","success":true})"},
      {"empty copy value is kept", withCopy, R"({"copyValue":"","output":"out","success":true})"},
      {"meta", withMeta,
       R"({"copyValue":"x","meta":{"a":"1","b":"2"},"output":"x","success":true})"},
      {"failure", tools::ToolResult::fail("bad"), R"({"error":"bad","output":"","success":false})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const json::JsonValue stored = toolResultToJson(c.result);
    // Sorting and reading again gives the members a fixed order, so the expected text does not
    // depend on the order in which toolResultToJson adds them.
    auto sorted = json::readJson(json::writeSortedPretty(stored));
    ASSERT_TRUE(sorted);
    EXPECT_EQ(json::writeCompact(*sorted), c.json);

    // Reads the unsorted value, not the sorted copy. That is why the meta check below can expect b
    // before a, while the text above has a before b.
    const auto read = toolResultFromJson(stored);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->success, c.result.success);
    EXPECT_EQ(read->output, c.result.output);
    EXPECT_EQ(read->error, c.result.error);
    EXPECT_EQ(read->copyValue.has_value(), c.result.copyValue.has_value());
    EXPECT_EQ(read->meta, c.result.meta);
  }
}

TEST(StoredResult, RecordsWithoutSuccessOrOutputAreNoResults) {
  // In turn: no success, no output, a success that is a string, and an array instead of an object.
  for (const std::string_view text :
       {R"({"output":"x"})", R"({"success":true})", R"({"success":"yes","output":"x"})", "[]"}) {
    SCOPED_TRACE(text);
    auto value = json::readJson(text);
    ASSERT_TRUE(value);
    EXPECT_FALSE(toolResultFromJson(*value));
  }
  auto value = json::readJson(R"({"success":true,"output":"x","meta":{"n":1,"s":"t"},"error":5})");
  ASSERT_TRUE(value);
  const auto read = toolResultFromJson(*value);
  ASSERT_TRUE(read);
  // The number under "n" is skipped while "s" survives, and an error that is not a string reads as
  // empty.
  EXPECT_EQ(read->meta, (tools::Meta{{"s", "t"}}));
  EXPECT_EQ(read->error, "");
}

}  // namespace
}  // namespace quorvix::data
