// The user's data file damaged, of the wrong kind, huge or read-only: `qx`
// and `quorvix-headless` still start and answer, and what the file held is
// never lost: it stays, or it is set aside as quorvix.json.corrupt-<ms>.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "hostile/child_process.h"
#include "json/json_reader.h"
#include "json/json_writer.h"
#include "text/utf8.h"

namespace quorvix::hostile {
namespace {

namespace fs = std::filesystem;

const json::JsonValue* member(const json::JsonValue& object, std::string_view key) {
  return object.isObject() ? object.asObject().find(key) : nullptr;
}

std::string keyPress(std::string_view key) {
  return R"({"type":"key","key":")" + std::string(key) +
         R"(","cmd":false,"ctrl":false,"shift":false,"alt":false})";
}

std::vector<fs::path> setAside(const std::string& folder) {
  std::vector<fs::path> found;
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (entry.path().filename().string().starts_with("quorvix.json.corrupt-")) {
      found.push_back(entry.path());
    }
  }
  return found;
}

// Runs the two programs on the data folder the way a user would: a plain
// run, an alias saved, and a run in the launcher that records history.
// `wrap` puts a command in front of each program (empty: none).
void useBothPrograms(const std::string& dataHome, const testing::TempDir& scratch,
                     const std::vector<std::string>& wrap = {}) {
  auto withWrap = [&](std::vector<std::string> argv) {
    argv.insert(argv.begin(), wrap.begin(), wrap.end());
    return argv;
  };
  const ChildRun plain = runChild(withWrap({qxProgram(), "base64 hello"}), dataHome, "", scratch);
  EXPECT_LE(plain.seconds, kAnswerBoundSeconds);
  EXPECT_EQ(plain.exitCode, 0) << plain.err;
  EXPECT_EQ(plain.out, "aGVsbG8=\n");

  const ChildRun alias =
      runChild(withWrap({qxProgram(), "/alias zz = json"}), dataHome, "", scratch);
  EXPECT_LE(alias.seconds, kAnswerBoundSeconds);
  if (alias.exitCode == 0) {
    EXPECT_EQ(alias.out, "Alias created: zz → json\n");
  } else {
    EXPECT_EQ(alias.exitCode, 1);
    EXPECT_TRUE(alias.err.starts_with("Could not save the alias: ")) << alias.err;
  }

  const std::string events = std::string(R"({"type":"hello"})") + "\n" +
                             R"({"type":"edit","text":"base64 hi","seq":1})" + "\n" +
                             keyPress("Enter") + "\n";
  const ChildRun launcher = runChild(withWrap({headlessProgram()}), dataHome, events, scratch);
  EXPECT_LE(launcher.seconds, kAnswerBoundSeconds);
  EXPECT_EQ(launcher.exitCode, 0) << launcher.err;
  const auto lines = linesOf(launcher.out);
  ASSERT_EQ(lines.size(), 3u) << launcher.err;
  const auto last = json::readJson(lines.back());
  ASSERT_TRUE(last.has_value());
  const auto* shown = member(*last, "shownResult");
  ASSERT_TRUE(shown != nullptr && shown->isObject());
  EXPECT_EQ(member(*shown, "output")->asString(), "aGk=");
}

// Equal values, whatever the order of their members: the data file is
// written with its members sorted.
bool sameValue(const json::JsonValue& a, const json::JsonValue& b) {
  if (a.isObject() && b.isObject()) {
    if (a.asObject().size() != b.asObject().size()) return false;
    for (const auto& [key, value] : a.asObject()) {
      const auto* other = b.asObject().find(key);
      if (other == nullptr || !sameValue(value, *other)) return false;
    }
    return true;
  }
  if (a.isArray() && b.isArray()) {
    if (a.asArray().size() != b.asArray().size()) return false;
    for (std::size_t i = 0; i < a.asArray().size(); ++i) {
      if (!sameValue(a.asArray()[i], b.asArray()[i])) return false;
    }
    return true;
  }
  return a == b;
}

// Every member of `before` is still in `after`: the same value, or for a
// list, a list that still holds each of its elements.
void expectKept(const json::JsonValue& before, const json::JsonValue& after) {
  for (const auto& [key, value] : before.asObject()) {
    SCOPED_TRACE(key);
    const auto* now = member(after, key);
    ASSERT_NE(now, nullptr);
    if (value.isArray() && now->isArray()) {
      for (const auto& element : value.asArray()) {
        EXPECT_TRUE(
            std::any_of(now->asArray().begin(), now->asArray().end(),
                        [&](const json::JsonValue& kept) { return sameValue(kept, element); }))
            << json::writeCompact(element);
      }
    } else {
      EXPECT_TRUE(sameValue(*now, value)) << json::writeCompact(*now);
    }
  }
}

class DamagedDataFile : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!fs::exists(qxProgram()) || !fs::exists(headlessProgram())) {
      GTEST_SKIP() << "the programs are not built";
    }
    fs::create_directories(folder_);
  }
  testing::TempDir dataHome_;
  testing::TempDir scratch_;
  const std::string folder_ = dataHome_.path() + "/ai.quorvix.mac";
  const std::string path_ = dataFileIn(dataHome_.path());
};

TEST_F(DamagedDataFile, StartsAnswersAndKeepsWhatWasThere) {
  struct Case {
    const char* name;
    std::string content;  // written as the data file's bytes
    bool parses;          // false: must be set aside whole
  };
  const Case kCases[] = {
      {"cut short",
       R"({"aliases":[{"id":"x","name":"k","command":"json"}],"history":[{"id":"h","comm)", false},
      {"empty", "", false},
      {"top level a list", R"([{"aliases":[]}])", false},
      {"NUL bytes", std::string(4096, '\0'), false},
      {"not UTF-8", "{\"theme\":\"\xFF\xFE\",\"aliases\":[{\"name\":\"caf\xE9\"}]}", true},
      {"a million deep", R"({"history":)" + std::string(1'000'000, '['), false},
      {"wrong types under every key",
       R"({"history":5,"favorites":"json","aliases":{"a":1},"pipelines":null,)"
       R"("theme":[1],"onboarded":"yes","mine":true})",
       true},
      {"wrong element types",
       R"({"history":[1,"x",null,{"id":7}],"favorites":[1,{},null],)"
       R"("aliases":[1,{"name":5},{"name":"k"}],"pipelines":[{"toolIds":"json"},2],)"
       R"("theme":"LIGHT","onboarded":1})",
       true},
      {"aliases that name themselves and each other",
       R"({"aliases":[{"id":"1","name":"p","command":"q"},{"id":"2","name":"q","command":"p"},)"
       R"({"id":"3","name":"epoch","command":"json"},{"id":"4","name":"","command":""}]})",
       true},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    testing::writeFile(path_, c.content);

    useBothPrograms(dataHome_.path(), scratch_);

    const auto aside = setAside(folder_);
    if (c.parses) {
      EXPECT_TRUE(aside.empty());
      // The file is text: bytes that are not UTF-8 read as U+FFFD.
      const auto before = json::readJson(text::repairUtf8(c.content));
      const auto after = json::readJson(testing::readFile(path_));
      ASSERT_TRUE(before.has_value() && after.has_value());
      expectKept(*before, *after);
    } else if (aside.size() != 1u) {
      ADD_FAILURE() << aside.size() << " files set aside";
    } else {
      EXPECT_TRUE(testing::readFile(aside[0].string()) == c.content);
      // What the programs wrote since is a data file again.
      if (fs::exists(path_)) {
        EXPECT_TRUE(json::readJson(testing::readFile(path_)).has_value());
      }
    }
  }
}

TEST_F(DamagedDataFile, AFolderInItsPlaceIsSetAside) {
  fs::create_directories(path_);
  testing::writeFile(path_ + "/inside", "the user's");
  useBothPrograms(dataHome_.path(), scratch_);
  const auto aside = setAside(folder_);
  ASSERT_EQ(aside.size(), 1u);
  EXPECT_EQ(testing::readFile((aside[0] / "inside").string()), "the user's");
  EXPECT_TRUE(json::readJson(testing::readFile(path_)).has_value());
}

// The file is read whole before it can be judged, so a huge one costs its
// reading time and no more. QUORVIX_HUGE_FILE_MB sets its size.
TEST_F(DamagedDataFile, AHugeFileCostsItsReadingTime) {
  const char* given = std::getenv("QUORVIX_HUGE_FILE_MB");
  const std::uintmax_t megabytes = given != nullptr ? std::strtoull(given, nullptr, 10) : 1024;
  testing::writeFile(path_, R"({"aliases":[],"history":")");
  fs::resize_file(path_, megabytes << 20);  // the rest reads as NUL bytes

  const auto start = std::chrono::steady_clock::now();
  const std::size_t read = testing::readFile(path_).size();
  const double readingSeconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  ASSERT_EQ(read, megabytes << 20);

  const ChildRun run = runChild({qxProgram(), "base64 hello"}, dataHome_.path(), "", scratch_);
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out, "aGVsbG8=\n");
  EXPECT_LE(run.seconds, 2 * readingSeconds + kAnswerBoundSeconds)
      << "reading alone took " << readingSeconds << " s";
  RecordProperty("readingMs", static_cast<int>(readingSeconds * 1000));
  RecordProperty("qxMs", static_cast<int>(run.seconds * 1000));
  // A run that saves nothing leaves the file where it is; one that saves
  // first sets it aside. Either way it is whole.
  const auto aside = setAside(folder_);
  const std::string kept = aside.empty() ? path_ : aside[0].string();
  EXPECT_LE(aside.size(), 1u);
  EXPECT_EQ(fs::file_size(kept), megabytes << 20);
}

// Tests run as root, for whom file modes do not bite; a folder mounted
// read-only in a mount namespace of the child's own does.
TEST_F(DamagedDataFile, AReadOnlyFolderIsReadButNeverReplaced) {
  const std::vector<std::string> readOnly = {
      "/usr/bin/unshare",
      "-m",
      "/bin/sh",
      "-c",
      "mount --bind \"$1\" \"$1\" && mount -o remount,bind,ro \"$1\" \"$1\" && shift && "
      "exec \"$@\"",
      "sh",
      folder_};
  {
    auto probe = readOnly;
    probe.push_back("true");
    const ChildRun run = runChild(probe, dataHome_.path(), "", scratch_);
    if (run.exitCode != 0) {
      GTEST_SKIP() << "cannot mount a read-only folder here (needs unshare and mount): " << run.err;
    }
  }
  struct Case {
    const char* name;
    std::string content;
  };
  const Case kCases[] = {
      {"a sound file",
       R"({"aliases":[{"id":"x","name":"k","command":"json"}],"theme":"light","onboarded":true})"},
      {"a damaged file", R"({"aliases":[{"id":"x","name":"k",)"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    testing::writeFile(path_, c.content);
    fs::permissions(path_, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    fs::permissions(folder_, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                 fs::perms::group_exec | fs::perms::others_read |
                                 fs::perms::others_exec);

    useBothPrograms(dataHome_.path(), scratch_, readOnly);

    const ChildRun alias = runChild(
        [&] {
          auto argv = readOnly;
          argv.insert(argv.end(), {qxProgram(), "/alias yy = json"});
          return argv;
        }(),
        dataHome_.path(), "", scratch_);
    EXPECT_EQ(alias.exitCode, 1);
    EXPECT_TRUE(alias.err.starts_with("Could not save the alias: ")) << alias.err;
    EXPECT_EQ(testing::readFile(path_), c.content);
    EXPECT_TRUE(setAside(folder_).empty());
    fs::permissions(folder_, fs::perms::owner_all);
  }
}

}  // namespace
}  // namespace quorvix::hostile
