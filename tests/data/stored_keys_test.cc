/*
 * Compares two ways of getting a few keys out of the data file: the skimming reader under test,
 * and a full read filtered to the same keys. The full read sets the standard, so no expected value
 * is written beside the texts. Both results become maps of compact JSON, which makes them
 * comparable whatever order the keys came in.
 */
#include "data/stored_keys.h"

#include <gtest/gtest.h>

#include "data/data_file_text.h"
#include "data/fake_disk.h"
#include "json/json_writer.h"

namespace quorvix::data {
namespace {

constexpr std::string_view kKeys[] = {"aliases", "theme"};

// What reading the whole file gives for the same keys.
std::map<std::string, std::string> fromWholeFile(const std::string& text) {
  std::map<std::string, std::string> values;
  auto members = readDataFileText(text);
  // A text the full reader refuses gives an empty map, so the skimming reader has to give nothing
  // for it either, even if it passed a good "theme" before the damage.
  if (!members) return values;
  for (const auto& [key, value] : *members) {
    // Has to name the same keys as kKeys, or the two maps differ for a reason unrelated to the
    // reader.
    if (key == "aliases" || key == "theme") values[key] = json::writeCompact(value);
  }
  return values;
}

std::map<std::string, std::string> fromScan(const std::string& text) {
  std::map<std::string, std::string> values;
  for (const auto& [key, value] : readStoredKeysFromText(text, kKeys)) {
    values[key] = json::writeCompact(value);
  }
  return values;
}

TEST(StoredKeys, SkimsTheFileAsTheWholeReadWouldReadIt) {
  // The valid texts hide the keys behind traps: brackets and escaped quotes inside strings, a name
  // spelled with an escape, a repeated key, and a "theme" below the top level. Others are damaged
  // before, inside or after the wanted key.
  const std::string texts[] = {
      R"({})",
      R"( { "theme" : "light" } )",
      R"({"aliases":[{"id":"1","name":"jd","command":"json"}],"history":[{"a":[1,{"b":[]}]}]})",
      R"({"history":[{"x":"a \" ] } \\ [ {"}, -1.5e3, true, false, null, {}, []],"theme":"dark"})",
      R"({"theme":"dark","theme":"light"})",
      R"({"th\u0065me":"escaped name"})",
      R"({"nested":{"theme":"not top level"}})",
      R"({"aliases":[1,2,]})",
      R"({"history":[1 2],"theme":"dark"})",
      R"({"theme":"dark"} trailing)",
      R"({"theme":"dark",})",
      R"({"history":{"a" 1},"theme":"dark"})",
      R"({"history":[01],"theme":"dark"})",
      R"({"history":"\x"})",
      R"([{"theme":"dark"}])",
      R"({"theme":"dark")",
      R"({"history":[tru],"theme":"dark"})",
      "{\"theme\":\"a\nb\"}",
      "",
      "{\"theme\":\"caf\xe9\"}",
  };
  for (const auto& text : texts) {
    SCOPED_TRACE(text);
    EXPECT_EQ(fromScan(text), fromWholeFile(text));
  }
}

TEST(StoredKeys, ReadsFromTheDiskAndGivesNothingForAMissingFile) {
  FakeDisk disk;
  EXPECT_TRUE(readStoredKeys(disk, "/d/quorvix.json", kKeys).empty());
  disk.setFile("/d/quorvix.json", R"({"theme": "light", "onboarded": true})");
  const StoredKeys keys = readStoredKeys(disk, "/d/quorvix.json", kKeys);
  // "onboarded" is in the file but was not asked for, so it is left out.
  ASSERT_EQ(keys.size(), 1u);
  EXPECT_EQ(keys.at("theme"), json::JsonValue("light"));
  // A failed read looks the same to the caller as a missing file: no keys, and no error to handle.
  disk.failRead = true;
  EXPECT_TRUE(readStoredKeys(disk, "/d/quorvix.json", kKeys).empty());
}

}  // namespace
}  // namespace quorvix::data
