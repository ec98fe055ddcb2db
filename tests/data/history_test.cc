/*
 * Drives the command history through DataFile objects on a FakeDisk, checking both the list handed
 * back and the text stored under kPath. A fixed clock and a counting random source make timestamps
 * and ids predictable enough to compare the file character by character. Writes report through a
 * callback, so the tests wait for it before they look at the disk. Opening the same path again
 * gives a list rebuilt from the stored text, which separates what was saved from what was merely
 * held in memory. The second fixture watches the payload folder beside the file, where large texts
 * are kept.
 */
#include "data/history.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <expected>
#include <set>

#include "data/completion.h"
#include "data/fake_disk.h"
#include "data/history_payloads.h"

namespace quorvix::data {
namespace {

const std::string kPath = "/data/ai.quorvix.mac/quorvix.json";

class HistoryTest : public ::testing::Test {
 protected:
  std::shared_ptr<FakeDisk> disk_ = std::make_shared<FakeDisk>();
  platform::FixedClock clock_{1700000000000};
  CountingRandom random_;
  // Members are initialized in declaration order, so clock_ and random_ have to stay above env_,
  // which is built from them.
  tools::ToolEnv env_{clock_, random_};

  // Blocks until addHistoryEntry has called done, so a caller can read the list or the disk on its
  // next line. The result is returned unchecked, because one test expects the add to fail.
  DataResult add(DataFile& file, std::string command, tools::ToolResult result) {
    return waitFor<DataResult>([&](DataDone done) {
      addHistoryEntry(file, env_, {std::move(command), "json", std::move(result)}, std::move(done));
    });
  }

  static std::vector<std::string> commands(const std::vector<HistoryEntry>& entries) {
    std::vector<std::string> out;
    for (const auto& entry : entries) out.emplace_back(entry.command.view());
    return out;
  }

  // A stored history of `count` entries named e0 (newest) to e<count-1>.
  void storeHistory(int count) {
    // The doubled braces below are fmt's escape for literal ones, and {0} puts the same number
    // into the id, the timestamp and the command. Timestamps thus grow towards the oldest entry,
    // so a list that comes back as e0, e1, ... follows the stored order and not the times.
    std::string text = R"({"history": [)";
    for (int i = 0; i < count; ++i) {
      if (i > 0) text += ',';
      text += fmt::format(
          R"({{"id":"e{0}","timestamp":{0},"command":"e{0}","toolId":"json","result":{{"success":true,"output":"o"}}}})",
          i);
    }
    text += "]}";
    disk_->setFile(kPath, text);
  }
};

TEST_F(HistoryTest, StoresTheEntryWithIdTimeAndOnlyTheResultFieldsThatAreSet) {
  auto file = openLoaded(disk_, kPath, clock_);
  tools::ToolResult plain = tools::ToolResult::ok("[\n  1\n]");
  // ASSERT rather than EXPECT: if the add failed, the comparisons after it would only repeat that
  // failure.
  ASSERT_TRUE(add(*file, "json [1]", plain));
  // Members are sorted by name, and no error, copyValue or meta appears because the plain result
  // sets none. The id is the bytes 00 to 0f with two of them altered: 06 becomes 46 for the
  // version and 08 becomes 88 for the variant.
  EXPECT_EQ(disk_->file(kPath),
            "{\n  \"history\": [\n    {\n      \"command\": \"json [1]\",\n"
            "      \"id\": \"00010203-0405-4607-8809-0a0b0c0d0e0f\",\n"
            "      \"result\": {\n        \"output\": \"[\\n  1\\n]\",\n        \"success\": true\n"
            "      },\n      \"timestamp\": 1700000000000,\n      \"toolId\": \"json\"\n"
            "    }\n  ]\n}");

  tools::ToolResult full = tools::ToolResult::okCopy("x");
  full.meta = {{"size", "1"}, {"action", "encoded"}};
  ASSERT_TRUE(add(*file, "url x", full));
  const auto entries = listHistory(*file);
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].command, "url x");
  EXPECT_EQ(entries[0].timestamp, 1700000000000);
  // ASSERT guards the dereference on the next line; an empty optional must end the test here.
  ASSERT_TRUE(entries[0].result.copyValue);
  EXPECT_EQ(*entries[0].result.copyValue, "x");
  // Meta keeps its order until the file, which sorts members, is read again.
  EXPECT_EQ(entries[0].result.meta, full.meta);
  EXPECT_EQ(listHistory(*openLoaded(disk_, kPath, clock_))[0].result.meta,
            (tools::Meta{{"action", "encoded"}, {"size", "1"}}));
  EXPECT_FALSE(entries[1].result.copyValue);
  EXPECT_EQ(entries[1].result.output, "[\n  1\n]");
}

TEST_F(HistoryTest, SameCommandTwiceGivesTwoEntriesNewestFirst) {
  auto file = openLoaded(disk_, kPath, clock_);
  ASSERT_TRUE(add(*file, "b64 hi", tools::ToolResult::ok("aGk=")));
  // The clock stands still unless set, so without this step both entries would carry the same time
  // and the order of the timestamps would prove nothing.
  clock_.set(1700000000001);
  ASSERT_TRUE(add(*file, "b64 hi", tools::ToolResult::ok("aGk=")));
  const auto entries = listHistory(*file);
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_NE(entries[0].id, entries[1].id);
  EXPECT_EQ(entries[0].timestamp, 1700000000001);
  EXPECT_EQ(entries[1].timestamp, 1700000000000);
}

TEST_F(HistoryTest, TwoRecordingsInQuickSuccessionBothLand) {
  auto file = openLoaded(disk_, kPath, clock_);
  std::promise<DataResult> first;
  // Starts the first recording without waiting for it, so the second is requested while the first
  // may still be under way. The callback holds a reference to the promise, which therefore has to
  // outlive the call; waiting on its future below ensures that.
  addHistoryEntry(*file, env_, {"first", "json", tools::ToolResult::ok("1")},
                  [&](DataResult r) { first.set_value(r); });
  ASSERT_TRUE(add(*file, "second", tools::ToolResult::ok("2")));
  ASSERT_TRUE(first.get_future().get());
  // A lost update would show as one entry here. The reopened file repeats the check on the stored
  // text, since the list in memory could be right while the last write left an entry out.
  EXPECT_EQ(commands(listHistory(*file)), (std::vector<std::string>{"second", "first"}));
  auto reopened = openLoaded(disk_, kPath, clock_);
  EXPECT_EQ(commands(listHistory(*reopened)), (std::vector<std::string>{"second", "first"}));
}

TEST_F(HistoryTest, KeepsTheNewest200) {
  // Starts exactly at the limit, so a single add has to push one entry out: "new" goes in front,
  // e0 moves to index 1, and e199 drops off, leaving e198 last.
  storeHistory(200);
  auto file = openLoaded(disk_, kPath, clock_);
  ASSERT_EQ(listHistory(*file).size(), 200u);
  ASSERT_TRUE(add(*file, "new", tools::ToolResult::ok("n")));
  const auto entries = listHistory(*file);
  ASSERT_EQ(entries.size(), 200u);
  EXPECT_EQ(entries.front().command, "new");
  EXPECT_EQ(entries[1].command, "e0");
  EXPECT_EQ(entries.back().command, "e198");
  // The optional count takes entries from the newest end, so 3 gives "new", e0 and e1.
  EXPECT_EQ(commands(listHistory(*file, 3)), (std::vector<std::string>{"new", "e0", "e1"}));
}

TEST_F(HistoryTest, ClearingLeavesAnEmptyListStored) {
  // The first round clears when no file exists, the second when three entries are stored. Both
  // must end in the same text, so clearing writes an empty list even where there was nothing to
  // clear.
  for (const bool stored : {false, true}) {
    SCOPED_TRACE(stored);
    disk_ = std::make_shared<FakeDisk>();
    if (stored) storeHistory(3);
    auto file = openLoaded(disk_, kPath, clock_);
    ASSERT_TRUE(waitFor<DataResult>([&](DataDone done) { clearHistory(*file, std::move(done)); }));
    EXPECT_TRUE(listHistory(*file).empty());
    EXPECT_EQ(disk_->file(kPath), "{\n  \"history\": []\n}");
  }
}

TEST_F(HistoryTest, ValuesThatAreNoHistoryAreSkippedNotRepaired) {
  // One object lacking most fields, one number and one complete entry: the first two are left out
  // of the list and do not cost the third its place.
  disk_->setFile(kPath, R"({"history": [{"id": "x"}, 5, {"id":"e","timestamp":1,"command":"c",
                          "toolId":"json","result":{"success":true,"output":"o"}}]})");
  auto file = openLoaded(disk_, kPath, clock_);
  EXPECT_EQ(commands(listHistory(*file)), (std::vector<std::string>{"c"}));

  disk_ = std::make_shared<FakeDisk>();
  disk_->setFile(kPath, R"({"history": {"not": "a list"}})");
  file = openLoaded(disk_, kPath, clock_);
  EXPECT_TRUE(listHistory(*file).empty());
  // The key holds an object where a list belongs, so adding has to fail. Replacing it with a new
  // list would destroy data that was not written as history; the next line checks that the text is
  // unchanged, down to its spacing.
  EXPECT_FALSE(add(*file, "x", tools::ToolResult::ok("y")));
  EXPECT_EQ(disk_->file(kPath), R"({"history": {"not": "a list"}})");
}

// --- large texts beside the file ---

const std::string kPayloads = "/data/ai.quorvix.mac/quorvix-payloads";

// Adds helpers for the payload folder, which lies beside the data file on the same FakeDisk.
class HistoryPayloadTest : public HistoryTest {
 protected:
  std::set<std::string> payloadFiles() const {
    std::set<std::string> names;
    for (const std::string& path : disk_->paths()) {
      // The slash is part of the prefix, so a path that merely begins with the folder's name is
      // not counted, and the names come back without the folder.
      if (path.starts_with(kPayloads + "/")) names.insert(path.substr(kPayloads.size() + 1));
    }
    return names;
  }

  std::string wholeCommand(DataFile& file, const HistoryEntry& entry) {
    using Read = std::expected<std::string, std::string>;
    const Read read =
        waitFor<Read>([&](CommandDone done) { readWholeCommand(file, entry, std::move(done)); });
    // read.error() is evaluated only when the check fails, which is the one case in which an error
    // exists. The empty string returned after a failure then makes the caller's comparison fail
    // too.
    EXPECT_TRUE(read) << read.error();
    return read.value_or("");
  }

  // A large text that differs by its tag, with a multi-byte character
  // across the preview's cut.
  static std::string large(std::string_view tag, std::size_t size = 1 << 20) {
    // The two bytes of the accented letter land at offsets kPreviewBytes - 1 and kPreviewBytes, so
    // a cut after kPreviewBytes bytes would fall between them. The tag must be shorter than
    // kPreviewBytes - 1, or the unsigned subtraction wraps round to a huge padding length.
    std::string text(tag);
    text += std::string(kPreviewBytes - 1 - text.size(), 'x') + "\u00e9";
    text.resize(size, 'y');
    return text;
  }
};

TEST_F(HistoryPayloadTest, LargeTextsLeaveTheFileAndComeBackWhole) {
  auto file = openLoaded(disk_, kPath, clock_);
  // The five characters in front push the accented letter past the preview, so it is the output,
  // stored without a prefix, that has the letter across the cut.
  const std::string command = "json " + large("c");
  const std::string output = large("o");
  ASSERT_TRUE(add(*file, command, tools::ToolResult::okCopy(output)));
  ASSERT_TRUE(add(*file, "json [1]", tools::ToolResult::ok("[1]")));

  // The main file holds previews: the cut does not split the character.
  const std::string stored = disk_->file(kPath).value_or("");
  EXPECT_LT(stored.size(), 8u * 1024);
  EXPECT_EQ(stored.find("\u00e9"), std::string::npos);
  EXPECT_EQ(payloadFiles().size(), 2u);  // the output and copy value are one text

  // A fresh start lists previews and reads the whole command when asked.
  file = openLoaded(disk_, kPath, clock_);
  const auto entries = listHistory(*file);
  ASSERT_EQ(entries.size(), 2u);
  // Comparing inside EXPECT_TRUE keeps long texts out of the failure message, where EXPECT_EQ
  // would print both sides.
  EXPECT_TRUE(entries[1].command.view() == previewOf(command));
  EXPECT_TRUE(entries[1].result.output.view() == previewOf(output));
  EXPECT_TRUE(wholeCommand(*file, entries[1]) == command);
  EXPECT_EQ(wholeCommand(*file, entries[0]), "json [1]");
}

TEST_F(HistoryPayloadTest, AFileFromBeforePayloadsIsReadWholeAndMovedOnTheFirstSave) {
  const std::string command = large("old");
  // Written by hand with both texts inline and no payload folder. They go into the JSON unescaped,
  // which works because large() yields nothing that JSON needs escaped.
  disk_->setFile(kPath, fmt::format(R"({{"history": [{{"id":"e","timestamp":1,"command":"{}",
      "toolId":"json","result":{{"success":true,"output":"{}"}}}}], "theme": "dark"}})",
                                    command, large("out")));
  auto file = openLoaded(disk_, kPath, clock_);
  ASSERT_EQ(listHistory(*file).size(), 1u);
  // Before any save the record holds the texts whole; the list has their
  // first bytes all the same, and the whole command comes from the record.
  const auto listed = listHistory(*file)[0];
  EXPECT_TRUE(listed.command.view() == previewOf(command));
  EXPECT_TRUE(listed.result.output.view() == previewOf(large("out")));
  const auto before = wholeCommand(*file, listed);
  EXPECT_EQ(before.size(), command.size());
  EXPECT_TRUE(before == command);

  // Any save moves the texts out, whichever key it was for.
  ASSERT_TRUE(waitFor<DataResult>(
      [&](DataDone done) { file->writeKey("theme", "light", std::move(done)); }));
  // The write was for "theme", yet the file has shrunk from over two megabytes to under eight
  // kilobytes, with one payload for the command and one for the output.
  EXPECT_LT(disk_->file(kPath).value_or("").size(), 8u * 1024);
  EXPECT_EQ(payloadFiles().size(), 2u);
  EXPECT_TRUE(wholeCommand(*file, listed) == command) << "listed before the save, read after it";
  file = openLoaded(disk_, kPath, clock_);
  EXPECT_TRUE(wholeCommand(*file, listHistory(*file)[0]) == command);

  // Listed, then gone from the history: an error, not the preview.
  ASSERT_TRUE(waitFor<DataResult>([&](DataDone done) { clearHistory(*file, std::move(done)); }));
  using Read = std::expected<std::string, std::string>;
  // The entry object still carries its preview, but clearing has removed the record it came from.
  // Handing back the preview would pass off a shortened command as the whole one.
  EXPECT_FALSE(
      waitFor<Read>([&](CommandDone done) { readWholeCommand(*file, listed, std::move(done)); }));
}

TEST_F(HistoryPayloadTest, PayloadsNoEntryNamesAreRemoved) {
  auto file = openLoaded(disk_, kPath, clock_);
  // What a crash between a payload and its entry leaves behind.
  disk_->setFile(kPayloads + "/" + std::string(64, 'a'), "orphan");
  disk_->setFile(kPayloads + "/" + std::string(64, 'b') + ".tmp", "cut short");
  disk_->setFile(kPayloads + "/notes.txt", "the user's own");
  const std::string shared = large("shared");
  ASSERT_TRUE(add(*file, shared, tools::ToolResult::ok("1")));
  // Starting at 1 makes kHistoryLimit - 1 adds, which together with the shared entry fill the
  // history exactly, so nothing has dropped out yet.
  for (std::size_t i = 1; i < kHistoryLimit; ++i) {
    ASSERT_TRUE(add(*file, fmt::format("json {}", i), tools::ToolResult::ok("1")));
  }
  // The orphan and the unfinished .tmp are gone by now, while notes.txt stays because its name is
  // not that of a payload.
  EXPECT_EQ(payloadFiles().size(), 2u);  // the shared text, and notes.txt
  // The same text run again keeps its payload while the older entry drops out.
  ASSERT_TRUE(add(*file, shared, tools::ToolResult::ok("1")));
  EXPECT_EQ(payloadFiles().size(), 2u);
  // This add pushes out "json 1", the oldest entry by now. The shared text is still named by the
  // entry added just before, so its payload has to stay.
  ASSERT_TRUE(add(*file, "json 0", tools::ToolResult::ok("1")));
  EXPECT_EQ(payloadFiles().size(), 2u);

  ASSERT_TRUE(waitFor<DataResult>([&](DataDone done) { clearHistory(*file, std::move(done)); }));
  EXPECT_EQ(payloadFiles(), (std::set<std::string>{"notes.txt"}));
}

TEST_F(HistoryPayloadTest, AMissingPayloadIsAnErrorNotAPreview) {
  auto file = openLoaded(disk_, kPath, clock_);
  ASSERT_TRUE(add(*file, large("gone"), tools::ToolResult::ok("1")));
  const auto entry = listHistory(*file).at(0);
  // payloadFiles returns a set of its own, so deleting from the disk does not disturb the loop.
  for (const std::string& name : payloadFiles()) disk_->removeFile(kPayloads + "/" + name);
  using Read = std::expected<std::string, std::string>;
  const Read read =
      waitFor<Read>([&](CommandDone done) { readWholeCommand(*file, entry, std::move(done)); });
  EXPECT_FALSE(read);
}

}  // namespace
}  // namespace quorvix::data
