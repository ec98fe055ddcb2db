// A writer killed at any moment leaves a file that parses and that holds
// every change whose save had completed, and a history whose large texts are
// all on disk beside it.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <future>
#include <map>
#include <random>
#include <thread>
#include <vector>

#include "data/data_file.h"
#include "data/data_file_text.h"
#include "data/history.h"
#include "data/history_payloads.h"
#include "data/real_disk.h"
#include "support/node_oracle.h"

namespace quorvix::data {
namespace {

constexpr int kKills = 1000;
constexpr int kMaxWritesPerChild = 1000;
// How many saves a writer's life may span, at most: kills land before the
// first save, inside one, or between later ones.
constexpr int kSavesPerLife = 4;
constexpr int kCalibrationSaves = 20;
constexpr int kWindow = 50;

// Child `child` says it has started (0), then writes its key again and again
// and reports each value whose save completed. It never returns.
[[noreturn]] void writeUntilKilled(const std::string& path, int child, int report) {
  const platform::SystemClock clock;
  DataFile file(std::make_shared<RealDisk>(), path, clock);
  const std::string key = "child" + std::to_string(child);
  for (int value = 0; value <= kMaxWritesPerChild; ++value) {
    if (value > 0) {
      std::promise<bool> saved;
      file.writeKey(key, value, [&saved](DataResult r) { saved.set_value(r.has_value()); });
      if (!saved.get_future().get()) _exit(2);
    }
    if (write(report, &value, sizeof value) != sizeof value) _exit(3);
  }
  _exit(0);
}

// A folder in memory when there is one: a kill tests the order of write and
// rename, which a disk's sync time would only slow down to a few saves.
class MemoryFolder {
 public:
  MemoryFolder() {
    std::string pattern =
        std::filesystem::is_directory("/dev/shm")
            ? std::string("/dev/shm/quorvix-crash-XXXXXX")
            : (std::filesystem::temp_directory_path() / "quorvix-crash-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) ADD_FAILURE() << "mkdtemp failed";
    path_ = pattern;
  }
  ~MemoryFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  std::string file(std::string_view name) const { return path_ + "/" + std::string(name); }

 private:
  std::string path_;
};

// How long one save takes in this build (a sanitized build is many times
// slower), measured on a writer of its own that is then killed.
int microsecondsPerSave(const std::string& path) {
  int pipeFds[2];
  if (pipe(pipeFds) != 0) return 0;
  const pid_t pid = fork();
  if (pid == 0) {
    close(pipeFds[0]);
    writeUntilKilled(path, kKills, pipeFds[1]);
  }
  close(pipeFds[1]);
  int value = -1;
  auto start = std::chrono::steady_clock::now();
  while (read(pipeFds[0], &value, sizeof value) == sizeof value && value < kCalibrationSaves) {
    if (value == 0) start = std::chrono::steady_clock::now();
  }
  const auto elapsed = std::chrono::steady_clock::now() - start;
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  close(pipeFds[0]);
  return static_cast<int>(std::chrono::duration_cast<std::chrono::microseconds>(elapsed).count() /
                          kCalibrationSaves);
}

struct KilledChild {
  std::vector<int> reports;  // what it reported after saying it started
  int status = 0;
};

// Forks `work`, which reports numbers through the pipe it is handed and
// never returns. Once it has reported 0 (started) it lives a random time up
// to `longestLifeUs`, wherever it is in a save, and is killed.
KilledChild killDuringWork(const std::function<void(int report)>& work, int longestLifeUs,
                           std::mt19937& random) {
  KilledChild killed;
  int pipeFds[2];
  if (pipe(pipeFds) != 0) {
    ADD_FAILURE() << "pipe failed";
    return killed;
  }
  const pid_t pid = fork();
  if (pid == 0) {
    close(pipeFds[0]);
    work(pipeFds[1]);
    _exit(4);  // work never returns
  }
  close(pipeFds[1]);
  int value = -1;
  if (read(pipeFds[0], &value, sizeof value) == sizeof value) {
    std::uniform_int_distribution<int> lifeUs(0, longestLifeUs);
    std::this_thread::sleep_for(std::chrono::microseconds(lifeUs(random)));
  }
  kill(pid, SIGKILL);
  if (waitpid(pid, &killed.status, 0) != pid) ADD_FAILURE() << "waitpid failed";
  while (read(pipeFds[0], &value, sizeof value) == sizeof value) killed.reports.push_back(value);
  close(pipeFds[0]);
  return killed;
}

TEST(CrashSafety, KilledWritersNeverCorruptOrLoseCommittedKeys) {
  const MemoryFolder home;
  const std::string path = home.file("ai.quorvix.mac/quorvix.json");
  const int perSaveUs = microsecondsPerSave(path);
  ASSERT_GT(perSaveUs, 0) << "the calibrating writer did not save";
  std::mt19937 random(20240701);
  // A writer's first save also reads the file, which grows with every
  // writer; when too few writers get as far as a save, lives get longer.
  int longestLifeUs = kSavesPerLife * perSaveUs;
  int committedInWindow = 0;
  // key -> last value reported on disk; the calibrating writer's last
  // reported save may not be its last one, so only its key is known.
  std::map<std::string, int> committed{{"child" + std::to_string(kKills), 0}};
  int childrenThatCommitted = 0;

  for (int child = 0; child < kKills; ++child) {
    const KilledChild killed = killDuringWork(
        [&](int report) { writeUntilKilled(path, child, report); }, longestLifeUs, random);
    const int status = killed.status;
    ASSERT_TRUE(WIFSIGNALED(status) || (WIFEXITED(status) && WEXITSTATUS(status) == 0))
        << "child " << child << " failed with status " << status;
    for (const int value : killed.reports) committed["child" + std::to_string(child)] = value;
    if (committed.contains("child" + std::to_string(child))) {
      ++childrenThatCommitted;
      ++committedInWindow;
    }
    if ((child + 1) % kWindow == 0) {
      if (committedInWindow < kWindow / 4) longestLifeUs *= 2;
      committedInWindow = 0;
    }

    if (!std::filesystem::exists(path)) {
      ASSERT_TRUE(committed.empty()) << "the file vanished after child " << child;
      continue;
    }
    const auto members = readDataFileText(testing::readFile(path));
    ASSERT_TRUE(members) << "unparsable after child " << child << ": " << members.error();
    std::map<std::string, int> stored;
    for (const auto& [key, stored_value] : *members) {
      stored[key] = static_cast<int>(stored_value.asNumber());
    }
    for (const auto& [key, value] : committed) {
      ASSERT_TRUE(stored.contains(key)) << key << " lost after child " << child;
      ASSERT_GE(stored[key], value) << key << " went back after child " << child;
    }
  }
  // The kills must have struck writers that were saving, not only ones
  // still starting.
  EXPECT_GT(childrenThatCommitted, kKills / 10) << "one save takes " << perSaveUs << " µs";
  for (const auto& entry : std::filesystem::directory_iterator(home.file("ai.quorvix.mac"))) {
    EXPECT_EQ(entry.path().string().find(".corrupt-"), std::string::npos) << entry.path();
  }
}

// Records runs whose command and output are too large for the data file,
// each tagged with the child and its count, and reports each recorded one.
[[noreturn]] void recordUntilKilled(const std::string& path, int child, int report) {
  const platform::SystemClock clock;
  platform::SystemRandom random;
  const tools::ToolEnv env{clock, random};
  DataFile file(std::make_shared<RealDisk>(), path, clock);
  for (int value = 0; value <= kMaxWritesPerChild; ++value) {
    if (value > 0) {
      const std::string tag = "child " + std::to_string(child) + " run " + std::to_string(value);
      std::string command = tag + std::string(3 * kInlineTextLimit, 'c');
      std::string output = tag + std::string(64 * 1024, 'o');
      std::promise<bool> saved;
      addHistoryEntry(file, env, {std::move(command), "json", tools::ToolResult::okCopy(output)},
                      [&saved](DataResult r) { saved.set_value(r.has_value()); });
      if (!saved.get_future().get()) _exit(2);
    }
    if (write(report, &value, sizeof value) != sizeof value) _exit(3);
  }
  _exit(0);
}

TEST(CrashSafety, KilledRecordersNeverLeaveAnEntryWithoutItsPayloads) {
  constexpr int kRecorders = 150;
  const MemoryFolder home;
  const std::string path = home.file("ai.quorvix.mac/quorvix.json");
  PayloadStore payloads(std::make_shared<RealDisk>(), PayloadStore::folderBeside(path));
  std::mt19937 random(20261216);
  // Lives grow when too few recorders get as far as a save (a sanitized
  // build saves many times slower).
  int longestLifeUs = 20000;
  int committingInWindow = 0;
  int committedRuns = 0;
  for (int child = 0; child < kRecorders; ++child) {
    const KilledChild killed = killDuringWork(
        [&](int report) { recordUntilKilled(path, child, report); }, longestLifeUs, random);
    const int lastRun = killed.reports.empty() ? 0 : killed.reports.back();
    committedRuns += lastRun;
    committingInWindow += lastRun > 0 ? 1 : 0;
    if ((child + 1) % 25 == 0) {
      if (committingInWindow < 5) longestLifeUs *= 2;
      committingInWindow = 0;
    }
    if (!std::filesystem::exists(path)) continue;

    auto members = readDataFileText(testing::readFile(path));
    ASSERT_TRUE(members) << "unparsable after child " << child << ": " << members.error();
    for (auto& [key, history] : *members) {
      if (key != kHistoryKey) continue;
      ASSERT_FALSE(hasLargeInlineTexts(history));
      ASSERT_LE(history.asArray().size(), kHistoryLimit);
      for (const json::JsonValue& entry : history.asArray()) {
        for (const std::string_view field : {"command", "output", "copyValue"}) {
          const std::string name = payloadOf(entry.asObject(), field);
          ASSERT_FALSE(name.empty()) << field << " inline after child " << child;
          const auto text = payloads.load(name);
          ASSERT_TRUE(text) << field << " lost after child " << child << ": " << text.error();
          ASSERT_TRUE(text->starts_with("child ")) << field << " damaged after child " << child;
        }
      }
    }
  }
  EXPECT_GT(committedRuns, kRecorders / 5) << "too few kills struck a writer that was saving";
}

}  // namespace
}  // namespace quorvix::data
