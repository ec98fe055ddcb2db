/*
 * Drives toggleFavorite and listFavorites through a DataFile on a FakeDisk. A toggle yields true
 * when it added the id, false when it removed it, and an error when the change could not be made
 * or saved.
 */
#include "data/favorites.h"

#include <gtest/gtest.h>

#include "data/completion.h"
#include "data/fake_disk.h"

namespace quorvix::data {
namespace {

const std::string kPath = "/data/ai.quorvix.mac/quorvix.json";
using Toggled = std::expected<bool, std::string>;

class FavoritesTest : public ::testing::Test {
 protected:
  std::shared_ptr<FakeDisk> disk_ = std::make_shared<FakeDisk>();
  platform::FixedClock clock_{1700000000000};

  Toggled toggle(DataFile& file, std::string id) {
    return waitFor<Toggled>(
        [&](ToggleDone done) { toggleFavorite(file, std::move(id), std::move(done)); });
  }
};

// Ids match by exact case, so json is added next to JSON. Only the first match goes, so json, jwt,
// json becomes jwt, json. Entries that are not strings are left out of the listing, as the 1 in
// the last case shows.
TEST_F(FavoritesTest, TogglesAddAtTheEndAndRemoveTheFirstEqualId) {
  struct Case {
    std::string stored;  // the favorites value before, empty when absent
    std::string toolId;
    bool added;
    std::vector<std::string> after;
  };
  const Case cases[] = {
      {"", "json", true, {"json"}},
      {R"(["json"])", "json", false, {}},
      {R"(["json"])", "jwt", true, {"json", "jwt"}},
      {R"(["json", "jwt", "json"])", "json", false, {"jwt", "json"}},
      {R"(["JSON"])", "json", true, {"JSON", "json"}},
      {R"([1, "json"])", "json", false, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored + " " + c.toolId);
    disk_ = std::make_shared<FakeDisk>();
    if (!c.stored.empty()) disk_->setFile(kPath, R"({"favorites": )" + c.stored + "}");
    auto file = openLoaded(disk_, kPath, clock_);
    EXPECT_EQ(toggle(*file, c.toolId), Toggled(c.added));
    EXPECT_EQ(listFavorites(*file), c.after);
    // A second DataFile loads from the disk, which proves the change was saved and not just held
    // in memory.
    EXPECT_EQ(listFavorites(*openLoaded(disk_, kPath, clock_)), c.after);
  }
}

TEST_F(FavoritesTest, FailedSaveIsReported) {
  auto file = openLoaded(disk_, kPath, clock_);
  disk_->failReplace = true;
  EXPECT_FALSE(toggle(*file, "json").has_value());
  disk_->failReplace = false;
  // Must go before setFile, or its pending save would land on the content set next.
  file.reset();  // its save at exit writes the favourite
  disk_->setFile(kPath, R"({"favorites": "json"})");
  file = openLoaded(disk_, kPath, clock_);
  // The stored value is a string instead of a list, so the toggle is refused and the listing is
  // empty.
  EXPECT_FALSE(toggle(*file, "json").has_value());
  EXPECT_TRUE(listFavorites(*file).empty());
}

}  // namespace
}  // namespace quorvix::data
