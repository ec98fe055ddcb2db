/*
 * Runs RealDisk on actual files in temporary folders, checking contents, permission bits, stamps
 * and locking. Some tests go through DataFile or PayloadStore, so the permissions they leave
 * behind are checked as well. Missing files are tried in each operation that treats them
 * specially: some report them as a plain answer, others as a failure.
 */
#include "data/real_disk.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <filesystem>
#include <thread>

#include "data/completion.h"
#include "data/data_file.h"
#include "data/payload_store.h"
#include "support/node_oracle.h"

namespace quorvix::data {
namespace {

using testing::TempDir;

mode_t modeOf(const std::string& path) {
  struct stat info {};
  EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
  // The mask drops the file type bits, leaving the permissions and the set-id and sticky bits, so
  // an unexpected special bit fails the comparison too.
  return info.st_mode & 07777;
}

TEST(RealDisk, DataFileCreatesAPrivateFolderAndFile) {
  const TempDir home;
  const std::string folder = home.file("share/ai.quorvix.mac");
  const std::string path = folder + "/quorvix.json";
  platform::FixedClock clock(0);
  {
    // The scope destroys the DataFile before the checks, so they see what remains on disk once it
    // is gone: the data file and its .lock, but no .tmp.
    DataFile file(std::make_shared<RealDisk>(), path, clock);
    ASSERT_TRUE(waitFor<DataResult>(
        [&](DataDone done) { file.writeKey("theme", "light", std::move(done)); }));
  }
  EXPECT_EQ(testing::readFile(path), "{\n  \"theme\": \"light\"\n}");
  // "share" did not exist either, so the parent created on the way has to be as private as the
  // folder itself.
  EXPECT_EQ(modeOf(home.file("share")), 0700u);
  EXPECT_EQ(modeOf(folder), 0700u);
  EXPECT_EQ(modeOf(path), 0600u);
  EXPECT_EQ(modeOf(path + ".lock"), 0600u);
  EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));
}

TEST(RealDisk, ReplacesReadsAndStampsFiles) {
  const TempDir dir;
  RealDisk disk;
  const std::string path = dir.file("f.json");
  const auto missingStat = disk.stat(path);
  ASSERT_TRUE(missingStat);
  // A missing file is a successful stat with no stamp, whereas reading it is an error marked as
  // missing.
  EXPECT_FALSE(missingStat->has_value());
  const auto missingRead = disk.readFile(path);
  ASSERT_FALSE(missingRead);
  EXPECT_TRUE(missingRead.error().missing);

  // Both the old file and a leftover .tmp start with wider permissions than 0600. Neither mode may
  // carry over to the new file, nor may the leftover text.
  testing::writeFile(path, "old");
  ::chmod(path.c_str(), 0644);
  testing::writeFile(path + ".tmp", "left by a killed writer");
  ::chmod((path + ".tmp").c_str(), 0666);
  const auto before = disk.stat(path);
  // The content arrives in two pieces, which have to be joined in order.
  ASSERT_TRUE(disk.replaceFile(path, [](const ContentSink& sink) {
    sink("new ");
    sink("content");
  }));
  EXPECT_EQ(modeOf(path), 0600u);
  const auto read = disk.readFile(path);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->bytes, "new content");
  // The stamp that came with the read equals a later stat, so an unchanged file can be recognized
  // by its stamp. The next check shows that the replacement changed it.
  EXPECT_EQ(std::optional(read->stamp), *disk.stat(path));
  EXPECT_NE(*before, *disk.stat(path));

  ASSERT_TRUE(disk.renameFile(path, path + ".aside"));
  EXPECT_EQ(testing::readFile(path + ".aside"), "new content");
  // The first rename took the file away, so a second from the same path has nothing to move.
  EXPECT_FALSE(disk.renameFile(path, path + ".again"));
  // replaceFile does not create the folders above its target; that is the job of makeDirectories.
  EXPECT_FALSE(
      disk.replaceFile(dir.file("no/such/folder/f"), [](const ContentSink& sink) { sink("x"); }));
  // An ordinary file stands where a folder is wanted, once as the target itself and once as its
  // parent.
  testing::writeFile(dir.file("plain"), "");
  EXPECT_FALSE(disk.makeDirectories(dir.file("plain")));
  EXPECT_FALSE(disk.makeDirectories(dir.file("plain/below")));
}

// Payloads are private like the data file, and the folder can be listed
// and tidied; a folder or file that is not there is no failure.
TEST(RealDisk, PayloadsArePrivateAndTheFolderIsListedAndTidied) {
  const TempDir home;
  const std::string path = home.file("share/ai.quorvix.mac/quorvix.json");
  const std::string folder = PayloadStore::folderBeside(path);
  RealDisk disk;
  EXPECT_EQ(disk.listFolder(folder), std::vector<std::string>{});
  EXPECT_TRUE(disk.removeFile(folder + "/missing"));

  PayloadStore payloads(std::make_shared<RealDisk>(), folder);
  const auto name = payloads.store("a large text");
  ASSERT_TRUE(name) << name.error();
  EXPECT_EQ(modeOf(folder), 0700u);
  EXPECT_EQ(modeOf(folder + "/" + *name), 0600u);
  EXPECT_EQ(payloads.load(*name), "a large text");
  EXPECT_EQ(disk.listFolder(folder), std::vector<std::string>{*name});
  // An empty list of names to keep removes the one payload stored above.
  ASSERT_TRUE(payloads.keepOnly({}));
  EXPECT_EQ(disk.listFolder(folder), std::vector<std::string>{});
}

TEST(RealDisk, LocksExcludeEachOther) {
  const TempDir dir;
  RealDisk disk;
  const std::string lockPath = dir.file("quorvix.json.lock");
  auto first = disk.lockFile(lockPath);
  ASSERT_TRUE(first);
  std::atomic<bool> taken = false;
  std::thread other([&] {
    // A disk object of its own, so the exclusion has to come from the lock on the path and not
    // from state inside one RealDisk.
    RealDisk otherDisk;
    auto second = otherDisk.lockFile(lockPath);
    EXPECT_TRUE(second);
    taken = true;
  });
  // Gives the other thread time to get the lock wrongly. A thread that starts late leaves taken
  // false as well, so a slow machine cannot make this check fail.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(taken);
  // Empties the handle inside the result, which releases the lock and lets the other thread
  // finish; joining before this would wait forever.
  first->reset();
  other.join();
  EXPECT_TRUE(taken);
}

}  // namespace
}  // namespace quorvix::data
