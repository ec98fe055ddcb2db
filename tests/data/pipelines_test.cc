/*
 * Saves pipelines through a DataFile on a FakeDisk and reads them back, both from the open file
 * and from one opened afresh. New records go to the end of the list, unlike history entries, which
 * go to the front. The fixed clock and counting random source let whole records be compared.
 */
#include "data/pipelines.h"

#include <gtest/gtest.h>

#include "data/completion.h"
#include "data/fake_disk.h"

namespace quorvix::data {
namespace {

const std::string kPath = "/data/ai.quorvix.mac/quorvix.json";

TEST(Pipelines, SavedPipelinesAreAppendedWithTheirOwnIdsAndTimes) {
  auto disk = std::make_shared<FakeDisk>();
  platform::FixedClock clock(1700000000000);
  CountingRandom random;
  const tools::ToolEnv env{clock, random};
  auto file = openLoaded(disk, kPath, clock);
  EXPECT_TRUE(listPipelines(*file).empty());

  // Waits for the callback, so the clock can be moved between two saves without affecting the
  // first.
  const auto save = [&](std::string name, std::vector<std::string> ids) {
    return waitFor<DataResult>([&](DataDone done) {
      savePipeline(*file, env, std::move(name), std::move(ids), std::move(done));
    });
  };
  ASSERT_TRUE(save("jwt → json", {"jwt", "json"}));
  clock.set(1700000000500);
  ASSERT_TRUE(save("jwt → json", {"jwt", "json"}));

  // Name and steps are the same in both, so only id and time tell them apart. The second id
  // continues the byte count at 10, with 16 turned into 46 and 18 into 98.
  const std::vector<Pipeline> expected = {
      {"00010203-0405-4607-8809-0a0b0c0d0e0f", "jwt → json", {"jwt", "json"}, 1700000000000},
      {"10111213-1415-4617-9819-1a1b1c1d1e1f", "jwt → json", {"jwt", "json"}, 1700000000500},
  };
  EXPECT_EQ(listPipelines(*file), expected);
  EXPECT_EQ(listPipelines(*openLoaded(disk, kPath, clock)), expected);
  EXPECT_NE(disk->file(kPath)->find("\"createdAt\": 1700000000000,\n      \"id\""),
            std::string::npos);
}

TEST(Pipelines, RecordsThatAreNoPipelinesAreSkipped) {
  auto disk = std::make_shared<FakeDisk>();
  platform::FixedClock clock(0);
  disk->setFile(kPath, R"({"pipelines": [{"id":"a","name":"n","toolIds":["jwt",1],"createdAt":1},
                          {"id":"b","name":"n","toolIds":[],"createdAt":2}, "x"]})");
  auto file = openLoaded(disk, kPath, clock);
  const auto pipelines = listPipelines(*file);
  // One number among the tool ids costs record "a" its place; it is not kept with the remaining
  // id. An empty list of tool ids is accepted, so "b" stays.
  ASSERT_EQ(pipelines.size(), 1u);
  EXPECT_EQ(pipelines[0].id, "b");
}

}  // namespace
}  // namespace quorvix::data
