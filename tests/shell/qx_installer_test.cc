/*
 * Runs installQx on real files in a temporary folder made afresh for each case, and checks the
 * paths qxCandidates builds. A case lays out the shipped qx, the candidate places and sometimes a
 * command path, then compares the returned path, the files on disk and the logged lines. The cases
 * pin down that one copy goes to the first usable candidate, that something already standing there
 * ends the search, and that a runnable qx on the path prevents the copy.
 */
#include "shell/qx_installer.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "support/node_oracle.h"

namespace quorvix::shell {
namespace {

namespace fs = std::filesystem;
using testing::readFile;
using testing::TempDir;
using testing::writeFile;

// What stands at a candidate's place before the installer runs.
enum class Place {
  Free,           // the folder exists, the file does not
  NoFolder,       // neither the file nor its folder exists; the folder can be made
  Taken,          // some file is there already
  TakenByFolder,  // a folder is there, under the file's name
  Blocked,        // the folder's name is taken by a plain file: nothing can be made
};

// Expects an untouched temporary folder, which is why NoFolder has nothing to do.
void prepare(const std::string& candidate, Place place) {
  const fs::path path(candidate);
  switch (place) {
    case Place::Free:
      fs::create_directories(path.parent_path());
      break;
    case Place::NoFolder:
      break;
    case Place::Taken:
      fs::create_directories(path.parent_path());
      writeFile(candidate, "someone else's qx");
      break;
    case Place::TakenByFolder:
      fs::create_directories(path);
      break;
    case Place::Blocked:
      // For usr/local/bin/qx this makes the folder usr/local and then a plain file named bin
      // inside it. Creating folders fails there whatever rights the user has, which taking away
      // write permission would not ensure for root.
      fs::create_directories(path.parent_path().parent_path());
      writeFile(path.parent_path().string(), "not a folder");
      break;
  }
}

// The mask drops the file type and keeps the permission, setuid, setgid and sticky bits: 0100755
// becomes 0755. A failed stat gives 0, which cannot match the expected 0755.
unsigned modeOf(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return 0;
  return info.st_mode & 07777;
}

TEST(QxInstaller, CopiesToTheFirstPlaceThatTakesItOnce) {
  struct Case {
    std::string_view name;
    bool sourcePresent;
    Place first;
    Place second;
    // Empty means that nullopt comes back and nothing is logged.
    std::optional<int> installedAt;  // index of the candidate
  };
  // Blocked and Taken differ in what follows. A blocked first place passes the copy on to the
  // second, index 1, while a taken first place ends the search even though the second is free.
  const Case kCases[] = {
      {"a free system folder takes it", true, Place::Free, Place::Free, 0},
      {"missing folders on the way are made", true, Place::NoFolder, Place::NoFolder, 0},
      {"an unusable system folder hands over to the home folder", true, Place::Blocked,
       Place::NoFolder, 1},
      {"a tool already in the system folder ends it", true, Place::Taken, Place::Free,
       std::nullopt},
      {"anything at all under that name counts as the tool", true, Place::TakenByFolder,
       Place::Free, std::nullopt},
      {"a tool already in the home folder ends it", true, Place::Blocked, Place::Taken,
       std::nullopt},
      {"nowhere to put it: nothing happens", true, Place::Blocked, Place::Blocked, std::nullopt},
      {"no tool shipped: nothing happens", false, Place::Free, Place::Free, std::nullopt},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const TempDir dir;
    const std::string resources = dir.file("resources");
    fs::create_directories(resources);
    const std::string shipped = "#!/bin/sh\necho qx\n";
    if (c.sourcePresent) {
      writeFile(resources + "/qx", shipped);
      // The copy's mode is set, not inherited from the shipped file.
      fs::permissions(resources + "/qx", fs::perms(0600));
    }
    // The order is the order of preference, and installedAt indexes into it.
    const std::vector<std::string> candidates = {dir.file("usr/local/bin/qx"),
                                                 dir.file("home/.local/bin/qx")};
    prepare(candidates[0], c.first);
    prepare(candidates[1], c.second);
    // The check keeps readFile away from folders and missing files. A candidate below a plain
    // file, as in Blocked, also counts as not regular, without an exception.
    const std::string before0 = fs::is_regular_file(candidates[0]) ? readFile(candidates[0]) : "";
    const std::string before1 = fs::is_regular_file(candidates[1]) ? readFile(candidates[1]) : "";

    std::vector<std::string> logged;
    // The callback gets a view, so each line is copied into logged to outlast the call.
    const auto installed =
        installQx(resources, candidates, [&](std::string_view line) { logged.emplace_back(line); });

    if (c.installedAt) {
      const std::string& target = candidates[static_cast<std::size_t>(*c.installedAt)];
      // Stops the test on a mismatch, since the checks below read the target. An empty optional
      // never equals a string, so a missing install fails here too.
      ASSERT_EQ(installed, target);
      EXPECT_EQ(readFile(target), shipped);
      EXPECT_EQ(modeOf(target), 0755u);
      EXPECT_EQ(logged, std::vector<std::string>{"Installed qx CLI to " + target});
      // Just for index 0, because with index 1 the second candidate is the copy itself.
      if (*c.installedAt == 0) {
        EXPECT_FALSE(fs::exists(candidates[1])) << "copied once only";
      }
    } else {
      EXPECT_EQ(installed, std::nullopt);
      EXPECT_TRUE(logged.empty());
    }
    // What stood there before is never replaced.
    if (c.first == Place::Taken) {
      EXPECT_EQ(readFile(candidates[0]), before0);
    }
    if (c.second == Place::Taken) {
      EXPECT_EQ(readFile(candidates[1]), before1);
    }
  }
}

TEST(QxInstaller, RunsAgainWithoutReplacingItsOwnCopy) {
  const TempDir dir;
  const std::string resources = dir.file("resources");
  fs::create_directories(resources);
  writeFile(resources + "/qx", "first");
  const std::vector<std::string> candidates = {dir.file("bin/qx"), dir.file("home/bin/qx")};
  // Both calls pass {} in place of a log callback, so installing must work without one.
  ASSERT_EQ(installQx(resources, candidates, {}), candidates[0]);
  writeFile(resources + "/qx", "second");  // a newer app ships a newer tool
  // The earlier copy fills the first candidate and ends the search like any other file. The two
  // texts differ, so an overwrite would show in the next check.
  EXPECT_EQ(installQx(resources, candidates, {}), std::nullopt);
  EXPECT_EQ(readFile(candidates[0]), "first");
}

TEST(QxInstaller, LeavesAQxOnTheCommandPathAlone) {
  // Folders of PATH, under the test's folder; "qx" marks which hold what.
  enum class OnPath { Executable, NotExecutable, Folder };
  struct Case {
    std::string_view name;
    // A list of pairs and not a map, because the order of the folders decides which qx is found.
    // nullopt stands for a folder that exists but holds no qx.
    std::vector<std::pair<std::string, std::optional<OnPath>>> path;
    std::optional<std::string> foundIn;  // nothing: the usual install happens
  };
  // In the second row, the folder without a qx is passed over and opt/bin wins over usr/bin, so
  // the log must name opt/bin.
  const Case kCases[] = {
      {"a packaged qx stops it", {{"usr/bin", OnPath::Executable}}, "usr/bin"},
      {"the first of several counts",
       {{"empty", std::nullopt}, {"opt/bin", OnPath::Executable}, {"usr/bin", OnPath::Executable}},
       "opt/bin"},
      {"a file that cannot run is no tool", {{"usr/bin", OnPath::NotExecutable}}, std::nullopt},
      {"nor is a folder", {{"usr/bin", OnPath::Folder}}, std::nullopt},
      {"nothing on the path", {{"usr/bin", std::nullopt}}, std::nullopt},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const TempDir dir;
    const std::string resources = dir.file("resources");
    fs::create_directories(resources);
    writeFile(resources + "/qx", "shipped");
    // Every entry appended below ends in a colon, so the finished path also has an empty last
    // entry, which the search has to cope with.
    std::string path = "relative:";  // relative entries never count
    for (const auto& [folder, what] : c.path) {
      const std::string qx = dir.file(folder + "/qx");
      fs::create_directories(dir.file(folder));
      // Folders normally carry execute bits, so a search that looked at those bits alone would
      // take this one for a tool.
      if (what == OnPath::Folder) fs::create_directories(qx);
      if (what == OnPath::Executable || what == OnPath::NotExecutable) {
        writeFile(qx, "packaged");
        // The two cases differ in the execute bits alone, so these are what decides between them.
        fs::permissions(qx, fs::perms(what == OnPath::Executable ? 0755 : 0644));
      }
      path += dir.file(folder) + ":";
    }
    const std::vector<std::string> candidates = {dir.file("usr/local/bin/qx"),
                                                 dir.file("home/.local/bin/qx")};
    std::vector<std::string> logged;
    const auto installed = installQx(
        resources, candidates, [&](std::string_view line) { logged.emplace_back(line); }, path);
    if (c.foundIn) {
      EXPECT_EQ(installed, std::nullopt);
      EXPECT_FALSE(fs::exists(candidates[0]));
      // Here nullopt comes with a log line naming the qx found, unlike a taken candidate, which is
      // passed over in silence.
      EXPECT_EQ(logged,
                std::vector<std::string>{"qx CLI already on the command path at " +
                                         dir.file(*c.foundIn + "/qx") + ", nothing installed"});
    } else {
      // No runnable qx was found on the path and the first candidate is free, so the usual install
      // goes there.
      EXPECT_EQ(installed, candidates[0]);
    }
  }
}

TEST(QxInstaller, AQxItInstalledItselfOnThePathStaysSilent) {
  const TempDir dir;
  const std::string resources = dir.file("resources");
  fs::create_directories(resources);
  writeFile(resources + "/qx", "shipped");
  const std::vector<std::string> candidates = {dir.file("usr/local/bin/qx"),
                                               dir.file("home/.local/bin/qx")};
  // The path is the first candidate's own folder. It does not exist before the first call, so
  // nothing is found and the copy is made. The second call then meets that copy on the path.
  const std::string path = dir.file("usr/local/bin");
  std::vector<std::string> logged;
  const auto log = [&](std::string_view line) { logged.emplace_back(line); };
  ASSERT_EQ(installQx(resources, candidates, log, path), candidates[0]);
  EXPECT_EQ(installQx(resources, candidates, log, path), std::nullopt);
  // The one line is from the first call. Had the second reported its own copy the way it reports a
  // packaged qx, there would be two.
  EXPECT_EQ(logged.size(), 1u);
}

TEST(QxInstaller, NamesTheSystemThenTheHomeFolder) {
  struct Case {
    std::optional<std::string> home;
    std::vector<std::string> expected;
  };
  // The home folder is a plain prefix to /.local/bin/qx. Unset and empty give the same result, and
  // the list has two entries in each case.
  const Case kCases[] = {
      {"/home/ada", {"/usr/local/bin/qx", "/home/ada/.local/bin/qx"}},
      {std::nullopt, {"/usr/local/bin/qx", "/.local/bin/qx"}},
      {"", {"/usr/local/bin/qx", "/.local/bin/qx"}},
  };
  for (const auto& c : kCases) {
    // Shows an unset home as "(unset)" in the trace, so that a failure there can be told from one
    // with an empty home.
    SCOPED_TRACE(c.home.value_or("(unset)"));
    EXPECT_EQ(qxCandidates(c.home), c.expected);
  }
}

}  // namespace
}  // namespace quorvix::shell
