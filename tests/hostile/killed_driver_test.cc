// The launcher killed outright while it saves, again and again, on the real
// disk: after every kill the data file parses and holds every alias whose
// save had completed. The driver saves before it answers an event, so an
// answer read back means that change is on disk.

#include <gtest/gtest.h>
#include <poll.h>

#include <cstdlib>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "hostile/child_process.h"
#include "json/json_reader.h"

namespace quorvix::hostile {
namespace {

namespace fs = std::filesystem;

constexpr int kDefaultKills = 200;
constexpr int kAliasesPerLife = 40;
// A kill lands this long, at most, after the driver's first answer.
constexpr int kLatestKillUs = 100'000;

int killCount() {
  const char* given = std::getenv("QUORVIX_KILLS");
  return given != nullptr ? std::atoi(given) : kDefaultKills;
}

std::string aliasEvents(const std::vector<std::string>& names) {
  std::string events = "{\"type\":\"hello\"}\n";
  int seq = 0;
  for (const auto& name : names) {
    events += R"({"type":"edit","text":"/alias )" + name + R"( = json","seq":)" +
              std::to_string(++seq) + "}\n";
    events += R"({"type":"key","key":"Enter","cmd":false,"ctrl":false,"shift":false,"alt":false})";
    events += "\n";
  }
  return events;
}

struct Life {
  int answers = 0;  // whole lines read before and after the kill
  bool startFailed = false;
};

// Starts the driver on `events`, kills it `delayUs` after its first answer
// and counts the answers it had written.
Life liveAndDie(const std::string& dataHome, const std::string& events, int delayUs) {
  Life life;
  int in[2];
  int out[2];
  if (pipe(in) != 0 || pipe(out) != 0) {
    life.startFailed = true;
    return life;
  }
  std::vector<std::string> argv = {headlessProgram()};
  std::vector<std::string> env = childEnvironment(dataHome);
  auto args = pointersTo(argv);
  auto envp = pointersTo(env);
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(in[0], 0);
    dup2(out[1], 1);
    close(in[0]);
    close(in[1]);
    close(out[0]);
    close(out[1]);
    execve(args[0], args.data(), envp.data());
    _exit(127);
  }
  close(in[0]);
  close(out[1]);
  // The events fit in the pipe; standard input stays open, so the driver
  // waits for more instead of ending.
  const bool sent =
      write(in[1], events.data(), events.size()) == static_cast<ssize_t>(events.size());
  std::string answered;
  char buffer[65536];
  while (sent && answered.find('\n') == std::string::npos) {
    const ssize_t got = read(out[0], buffer, sizeof buffer);
    if (got <= 0) break;
    answered.append(buffer, static_cast<std::size_t>(got));
  }
  usleep(static_cast<useconds_t>(delayUs));
  kill(pid, SIGKILL);
  int status = 0;
  waitpid(pid, &status, 0);
  while (true) {
    const ssize_t got = read(out[0], buffer, sizeof buffer);
    if (got <= 0) break;
    answered.append(buffer, static_cast<std::size_t>(got));
  }
  close(in[1]);
  close(out[0]);
  for (const char c : answered) life.answers += c == '\n' ? 1 : 0;
  life.startFailed = !sent || life.answers == 0;
  return life;
}

std::set<std::string> storedAliasNames(const std::string& path, bool* parses) {
  std::set<std::string> names;
  *parses = true;
  if (!fs::exists(path)) return names;
  const auto stored = json::readJson(testing::readFile(path));
  if (!stored || !stored->isObject()) {
    *parses = false;
    return names;
  }
  const auto* aliases = stored->asObject().find("aliases");
  if (aliases == nullptr || !aliases->isArray()) return names;
  for (const auto& alias : aliases->asArray()) {
    const auto* name = alias.isObject() ? alias.asObject().find("name") : nullptr;
    if (name != nullptr && name->isString()) names.insert(name->asString());
  }
  return names;
}

TEST(KilledDriver, NeverCorruptsNorLosesACompletedSave) {
  if (!fs::exists(headlessProgram())) GTEST_SKIP() << "no driver at " << headlessProgram();
  const testing::TempDir dataHome;
  const std::string path = dataFileIn(dataHome.path());
  std::mt19937 rng(20261216);
  std::set<std::string> acknowledged;
  int killedMidway = 0;
  const int kills = killCount();
  for (int life = 0; life < kills; ++life) {
    SCOPED_TRACE("life " + std::to_string(life));
    std::vector<std::string> names;
    for (int i = 0; i < kAliasesPerLife; ++i) {
      names.push_back("l" + std::to_string(life) + "a" + std::to_string(i));
    }
    const Life lived =
        liveAndDie(dataHome.path(), aliasEvents(names), static_cast<int>(rng() % kLatestKillUs));
    ASSERT_FALSE(lived.startFailed) << "the driver did not start";
    // Answer 0 is the hello; answer 2 + 2i is the Enter that saved alias i.
    for (int i = 0; i < kAliasesPerLife && 2 + 2 * i < lived.answers; ++i) {
      acknowledged.insert(names[static_cast<std::size_t>(i)]);
    }
    if (lived.answers < 1 + 2 * kAliasesPerLife) ++killedMidway;

    bool parses = false;
    const auto stored = storedAliasNames(path, &parses);
    ASSERT_TRUE(parses) << testing::readFile(path).substr(0, 300);
    for (const auto& name : acknowledged) {
      ASSERT_TRUE(stored.contains(name)) << name << " was saved and is gone";
    }
  }
  // A file that never broke is never set aside.
  for (const auto& entry : fs::directory_iterator(dataHome.path() + "/ai.quorvix.mac")) {
    EXPECT_FALSE(entry.path().filename().string().starts_with("quorvix.json.corrupt-"))
        << entry.path();
  }
  // Most kills must strike a driver still at work, not one that had finished.
  EXPECT_GE(killedMidway, kills / 2);
  RecordProperty("killedMidway", killedMidway);
  RecordProperty("acknowledged", static_cast<int>(acknowledged.size()));
}

}  // namespace
}  // namespace quorvix::hostile
