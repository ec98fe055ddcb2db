/*
 * Exercises DataFile on a FakeDisk: loading, reading keys, saving changes, surviving failed saves
 * and sharing one path between two instances. The write and update helpers turn the callback
 * interface into blocking calls, so the checks after them see a finished attempt. A change goes
 * into memory first and then to disk, and one whose save failed stays pending until a later flush
 * or the save on destruction. Tests switch on FakeDisk's failure flags to reach those paths and
 * compare the stored text with what readKey returns.
 */
#include "data/data_file.h"

#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "data/completion.h"
#include "data/data_file_text.h"
#include "data/fake_disk.h"
#include "json/json_reader.h"
#include "json/json_writer.h"

namespace quorvix::data {
namespace {

constexpr std::string_view kFolder = "/home/u/.local/share/ai.quorvix.mac";
const std::string kPath = std::string(kFolder) + "/quorvix.json";

// EXPECT_TRUE records bad JSON but does not stop the test, so a null value is returned instead of
// reading an empty result.
json::JsonValue parse(std::string_view text) {
  auto value = json::readJson(text);
  EXPECT_TRUE(value.has_value()) << text;
  return value ? std::move(*value) : json::JsonValue();
}

// Objects compare by their members in order; the file's order is sorted.
std::string sorted(const json::JsonValue& value) {
  return json::writeSortedPretty(value);
}

// Blocks until the file calls done. The lambda moves key and value out of this call's parameters,
// so it can run only once.
DataResult write(DataFile& file, std::string key, json::JsonValue value) {
  return waitFor<DataResult>(
      [&](DataDone done) { file.writeKey(std::move(key), std::move(value), std::move(done)); });
}

DataResult update(DataFile& file, std::string key, KeyUpdate change) {
  return waitFor<DataResult>(
      [&](DataDone done) { file.updateKey(std::move(key), std::move(change), std::move(done)); });
}

// Appends `value` to the list under the key.
KeyUpdate append(json::JsonValue value) {
  // A null value becomes an empty list first, so append also works on a key that has no list yet:
  // append(1) leaves [1]. The captured value is copied in, not moved, so the closure stays usable.
  return [value = std::move(value)](json::JsonValue& list) -> DataResult {
    if (list.isNull()) list = json::JsonArray();
    list.asArray().push_back(value);
    return {};
  };
}

class DataFileTest : public ::testing::Test {
 protected:
  // Shared with the DataFiles that open() makes, which is how two of them meet on the same files
  // and locks. Tests that loop over cases replace it to start from an empty disk.
  std::shared_ptr<FakeDisk> disk_ = std::make_shared<FakeDisk>();
  // Fixed so that the name of a set-aside file is known beforehand: its suffix is
  // .corrupt-1700000000000.
  platform::FixedClock clock_{1700000000000};

  std::unique_ptr<DataFile> open() { return openLoaded(disk_, kPath, clock_); }

  // A missing file turns into empty text, which is not JSON, so parse reports it as a test
  // failure.
  json::JsonValue onDisk() { return parse(disk_->file(kPath).value_or("")); }
};

TEST_F(DataFileTest, FirstSaveCreatesTheFolderAndTheFile) {
  auto file = open();
  EXPECT_EQ(file->readKey("theme"), nullptr);
  // Neither opening nor reading a key may create the file; only a save does.
  EXPECT_EQ(disk_->file(kPath), std::nullopt);

  ASSERT_TRUE(write(*file, "theme", "light"));
  EXPECT_TRUE(disk_->folders().contains(std::string(kFolder)));
  EXPECT_EQ(disk_->file(kPath), "{\n  \"theme\": \"light\"\n}");
  ASSERT_NE(file->readKey("theme"), nullptr);
  EXPECT_EQ(*file->readKey("theme"), json::JsonValue("light"));
}

TEST_F(DataFileTest, ReadsTheFileOnceAndKeepsKeysItDoesNotKnow) {
  disk_->setFile(kPath, R"({"theme": "dark", "extra": {"z": [1, {"b": 2, "a": null}], "a": "é"},
                           "onboarded": false, "gone": null})");
  auto file = open();
  EXPECT_EQ(*file->readKey("onboarded"), json::JsonValue(false));
  // A stored null and an absent key differ: the first gives a pointer to a null value, the second
  // gives nullptr.
  EXPECT_EQ(*file->readKey("gone"), json::JsonValue());
  EXPECT_EQ(file->readKey("history"), nullptr);
  // Compared with a later count rather than with a fixed number, so the test does not depend on
  // how many reads opening takes.
  const int readsAfterOpen = disk_->reads();
  for (int i = 0; i < 3; ++i) file->readKey("theme");
  EXPECT_EQ(disk_->reads(), readsAfterOpen);

  ASSERT_TRUE(write(*file, "theme", "light"));
  // Changing one key rewrites the whole file, so keys nobody asked about must come through. Object
  // members end up sorted at each depth, while the array under z keeps its order.
  EXPECT_EQ(disk_->file(kPath),
            "{\n  \"extra\": {\n    \"a\": \"é\",\n    \"z\": [\n      1,\n      {\n"
            "        \"a\": null,\n        \"b\": 2\n      }\n    ]\n  },\n  \"gone\": null,\n"
            "  \"onboarded\": false,\n  \"theme\": \"light\"\n}");
}

TEST_F(DataFileTest, UnreadableFileIsSetAsideBeforeTheFirstSave) {
  struct Case {
    std::string name;
    std::string content;
    // Lets a file with valid content still count as unreadable, so its content has to be set aside
    // as well.
    bool failRead;
  };
  const Case cases[] = {
      {"top level is an array", "[1, 2]", false},
      {"truncated", "{\"history\": [{\"id\": ", false},
      {"empty", "", false},
      {"cannot be read", "{\"theme\": \"light\"}", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    disk_ = std::make_shared<FakeDisk>();
    disk_->setFile(kPath, c.content);
    // Takes the first name a set-aside file would get, so the next one must move on to the suffix
    // -1 instead of overwriting it.
    disk_->setFile(kPath + ".corrupt-1700000000000", "an older one");
    disk_->failRead = c.failRead;
    auto file = open();
    // An unreadable file loads as if it held no keys, and the file itself moves only when
    // something is saved.
    EXPECT_EQ(file->readKey("theme"), nullptr);

    ASSERT_TRUE(write(*file, "onboarded", true));
    disk_->failRead = false;
    EXPECT_EQ(disk_->file(kPath + ".corrupt-1700000000000"), "an older one");
    EXPECT_EQ(disk_->file(kPath + ".corrupt-1700000000000-1"), c.content);
    EXPECT_EQ(disk_->file(kPath), "{\n  \"onboarded\": true\n}");
  }
}

TEST_F(DataFileTest, FileThatCannotBeSetAsideIsNeverOverwritten) {
  disk_->setFile(kPath, "not json");
  auto file = open();
  disk_->failRename = true;
  EXPECT_FALSE(write(*file, "theme", "light"));
  EXPECT_EQ(disk_->file(kPath), "not json");
  disk_->failRename = false;
  // The refused save left the change pending, so flush alone sets the old file aside and then
  // writes light, with no second write call.
  EXPECT_TRUE(file->flush());
  EXPECT_EQ(disk_->file(kPath), "{\n  \"theme\": \"light\"\n}");
}

TEST_F(DataFileTest, FailedSaveKeepsTheValueForTheNextSave) {
  struct Case {
    std::string name;
    // Points at one of FakeDisk's flags, so the same loop body can switch a different failure on
    // and off for each case.
    bool FakeDisk::*failure;
  };
  const Case cases[] = {
      {"no space", &FakeDisk::failReplace},
      {"no folder", &FakeDisk::failMakeDirectories},
      {"no lock", &FakeDisk::failLock},
      {"no stat", &FakeDisk::failStat},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    disk_ = std::make_shared<FakeDisk>();
    {
      // Opened before the failure is switched on, so only the save meets it. It is destroyed at
      // the end of this block, after the failure is off again, and that is what lets the last save
      // succeed.
      auto file = open();
      (*disk_).*c.failure = true;
      const DataResult saved = write(*file, "theme", "light");
      ASSERT_FALSE(saved);
      EXPECT_FALSE(saved.error().empty());
      // Readers see the new value even though the disk does not have it yet.
      EXPECT_EQ(*file->readKey("theme"), json::JsonValue("light"));
      EXPECT_EQ(disk_->file(kPath), std::nullopt);
      (*disk_).*c.failure = false;
    }  // the save at exit
    EXPECT_EQ(disk_->file(kPath), "{\n  \"theme\": \"light\"\n}");
  }
}

TEST_F(DataFileTest, FailedChangeLeavesTheValueAndSavesNothing) {
  auto file = open();
  ASSERT_TRUE(write(*file, "history", json::JsonArray{1}));
  const int saves = disk_->replacements();
  const DataResult refused = update(*file, "history", [](json::JsonValue&) -> DataResult {
    return std::unexpected(std::string("refused"));
  });
  EXPECT_EQ(refused, DataResult(std::unexpected(std::string("refused"))));
  EXPECT_EQ(*file->readKey("history"), json::JsonValue(json::JsonArray{1}));
  EXPECT_EQ(disk_->replacements(), saves);
  // A refused change leaves nothing pending, so flush succeeds without replacing the file and the
  // count stays at saves.
  EXPECT_TRUE(file->flush());
  EXPECT_EQ(disk_->replacements(), saves);
}

TEST_F(DataFileTest, ChangesQueuedTogetherAreAppliedInOrderAndAllLand) {
  auto file = open();
  constexpr int kChanges = 200;
  std::vector<std::future<DataResult>> saved;
  for (int i = 0; i < kChanges; ++i) {
    // A promise cannot be copied, and it has to outlive this loop step, so the callback shares
    // ownership of it until it has run.
    auto promise = std::make_shared<std::promise<DataResult>>();
    saved.push_back(promise->get_future());
    file->updateKey("list", append(i), [promise](DataResult r) { promise->set_value(r); });
  }
  for (auto& result : saved) EXPECT_TRUE(result.get());
  const json::JsonArray& list = file->readKey("list")->asArray();
  ASSERT_EQ(list.size(), static_cast<std::size_t>(kChanges));
  // Item i equals i only if the changes were applied in the order they were queued.
  for (int i = 0; i < kChanges; ++i) EXPECT_EQ(list[i], json::JsonValue(i));
  EXPECT_LT(disk_->replacements(), kChanges);  // saved in batches
  EXPECT_EQ(onDisk().asObject().find("list")->asArray().size(), static_cast<std::size_t>(kChanges));
}

TEST_F(DataFileTest, ReadersKeepTheValueTheyRead) {
  auto file = open();
  ASSERT_TRUE(update(*file, "list", append(1)));
  // Holds on to the version read here. The next update must build a new value rather than edit
  // this one, or before would change from [1] to [1, 2] under its reader.
  const KeyValue before = file->readKey("list");
  ASSERT_TRUE(update(*file, "list", append(2)));
  EXPECT_EQ(*before, json::JsonValue(json::JsonArray{1}));
  EXPECT_EQ(*file->readKey("list"), json::JsonValue(json::JsonArray{1, 2}));
}

// Two DataFiles on one path stand for the launcher and qx.
TEST_F(DataFileTest, ChangesOfTwoProcessesBothSurvive) {
  // Both open while there is no file, so neither knows the other's keys. Each save must therefore
  // merge with what is on disk instead of writing only its own view.
  auto launcher = open();
  auto qx = open();
  ASSERT_TRUE(update(*launcher, "history", append("run")));
  ASSERT_TRUE(update(*qx, "aliases", append("jd")));
  ASSERT_TRUE(write(*launcher, "theme", "light"));

  const json::JsonValue expected =
      parse(R"({"history": ["run"], "aliases": ["jd"], "theme": "light"})");
  EXPECT_EQ(sorted(onDisk()), sorted(expected));
  // The launcher adopted the alias when it saved on top of qx's file.
  ASSERT_NE(launcher->readKey("aliases"), nullptr);
  EXPECT_EQ(*launcher->readKey("aliases"), json::JsonValue(json::JsonArray{"jd"}));
  // A read-modify-write starts from the other process's latest list.
  ASSERT_TRUE(update(*qx, "history", append("second")));
  EXPECT_EQ(*onDisk().asObject().find("history"), parse(R"(["run", "second"])"));
}

TEST_F(DataFileTest, UnsavedChangeWinsOverTheOtherProcessesValue) {
  auto launcher = open();
  auto qx = open();
  disk_->failReplace = true;
  // Leaves light pending in the launcher while qx saves dark and a second key. The flush must then
  // put light over dark, since that change is still unsaved, yet keep onboarded, which the
  // launcher never changed.
  ASSERT_FALSE(write(*launcher, "theme", "light"));
  disk_->failReplace = false;
  ASSERT_TRUE(write(*qx, "theme", "dark"));
  ASSERT_TRUE(write(*qx, "onboarded", true));
  ASSERT_TRUE(launcher->flush());
  EXPECT_EQ(sorted(onDisk()), sorted(parse(R"({"theme": "light", "onboarded": true})")));
}

TEST_F(DataFileTest, ProcessesWritingAtOnceLoseNothing) {
  auto first = open();
  auto second = open();
  constexpr int kRounds = 50;
  auto writeRounds = [](DataFile& file, std::string prefix) {
    for (int i = 0; i < kRounds; ++i) {
      // Appends to one shared list per prefix, while the next line adds a key of its own per
      // round, a0 to a49. The list shows lost updates and the separate keys show lost members.
      file.updateKey(prefix, append(i));
      file.writeKey(prefix + std::to_string(i), i);
    }
    // Neither call above waits for its save, so flush is what brings the rounds to disk before the
    // result is returned.
    return file.flush();
  };
  // std::async copies its arguments, so std::ref is needed to pass the DataFile itself. Each
  // instance is used by one thread, and the two meet only on the disk.
  auto a = std::async(std::launch::async, writeRounds, std::ref(*first), "a");
  auto b = std::async(std::launch::async, writeRounds, std::ref(*second), "b");
  ASSERT_TRUE(a.get());
  ASSERT_TRUE(b.get());
  // Whichever saved last wrote on top of the other's keys.
  const json::JsonValue disk = onDisk();
  const json::JsonObject& stored = disk.asObject();
  for (const std::string prefix : {"a", "b"}) {
    ASSERT_NE(stored.find(prefix), nullptr) << prefix;
    EXPECT_EQ(stored.find(prefix)->asArray().size(), static_cast<std::size_t>(kRounds));
    for (int i = 0; i < kRounds; ++i) EXPECT_TRUE(stored.contains(prefix + std::to_string(i)));
  }
}

}  // namespace
}  // namespace quorvix::data
