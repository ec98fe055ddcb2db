/*
 * Tests defining and listing aliases through a data file on a fake disk. Each test opens the file,
 * saves through the fixture, then compares the list handed to the completion with the list read
 * back or the text on disk. The disk outlives any one data file, so a test can plant contents,
 * reopen and look again.
 */
#include "data/alias_store.h"

#include <gtest/gtest.h>

#include "data/completion.h"
#include "data/fake_disk.h"

namespace quorvix::data {
namespace {

const std::string kPath = "/data/ai.quorvix.mac/quorvix.json";
using Saved = std::expected<std::vector<engine::Alias>, std::string>;

class AliasStoreTest : public ::testing::Test {
 protected:
  std::shared_ptr<FakeDisk> disk_ = std::make_shared<FakeDisk>();
  platform::FixedClock clock_{1700000000000};
  CountingRandom random_;

  // Blocks until the completion has delivered its result, so a following check sees the finished
  // save.
  Saved save(DataFile& file, std::string name, std::string command) {
    return waitFor<Saved>([&](AliasesDone done) {
      saveAlias(file, random_, {std::move(name), std::move(command)}, std::move(done));
    });
  }
};

TEST_F(AliasStoreTest, DefiningAgainReplacesTheCommandInPlace) {
  auto file = openLoaded(disk_, kPath, clock_);
  EXPECT_TRUE(listAliases(*file).empty());
  ASSERT_TRUE(save(*file, "jd", "jwt"));
  ASSERT_TRUE(save(*file, "MyJ", "json"));
  const Saved replaced = save(*file, "jd", "json");
  ASSERT_TRUE(replaced);

  // The counting bytes give the first id 00 to 0f and the second 10 to 1f, with 06 turned into 46
  // and 08 into 88 by the UUID's version and variant bits. Redefining jd keeps its id and its
  // place.
  const std::vector<engine::Alias> expected = {
      {"00010203-0405-4607-8809-0a0b0c0d0e0f", "jd", "json"},
      {"10111213-1415-4617-9819-1a1b1c1d1e1f", "MyJ", "json"},
  };
  EXPECT_EQ(*replaced, expected);
  EXPECT_EQ(listAliases(*file), expected);
  EXPECT_EQ(disk_->file(kPath),
            "{\n  \"aliases\": [\n    {\n      \"command\": \"json\",\n"
            "      \"id\": \"00010203-0405-4607-8809-0a0b0c0d0e0f\",\n      \"name\": \"jd\"\n"
            "    },\n    {\n      \"command\": \"json\",\n"
            "      \"id\": \"10111213-1415-4617-9819-1a1b1c1d1e1f\",\n      \"name\": \"MyJ\"\n"
            "    }\n  ]\n}");
}

TEST_F(AliasStoreTest, NamesCompareExactlyAndForeignRecordsStay) {
  // The 7 is no alias: it is left out of the list, yet must survive the rewrite.
  disk_->setFile(kPath, R"({"aliases": [7, {"id": "a", "name": "JD", "command": "jwt"}]})");
  auto file = openLoaded(disk_, kPath, clock_);
  const Saved saved = save(*file, "jd", "json");
  ASSERT_TRUE(saved);
  ASSERT_EQ(saved->size(), 2u);
  EXPECT_EQ((*saved)[0].name, "JD");
  EXPECT_EQ((*saved)[1].name, "jd");
  EXPECT_NE(disk_->file(kPath)->find("    7,\n"), std::string::npos);
}

TEST_F(AliasStoreTest, FailuresAreReported) {
  auto file = openLoaded(disk_, kPath, clock_);
  disk_->failReplace = true;
  EXPECT_FALSE(save(*file, "jd", "json"));
  disk_->failReplace = false;
  // Closed before the next contents are planted, or that late save would overwrite them.
  file.reset();  // its save at exit writes the alias

  disk_->setFile(kPath, R"({"aliases": "jd"})");
  file = openLoaded(disk_, kPath, clock_);
  EXPECT_FALSE(save(*file, "jd", "json"));
  EXPECT_TRUE(listAliases(*file).empty());
}

}  // namespace
}  // namespace quorvix::data
