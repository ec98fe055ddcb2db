/*
 * Checks how the shell works out its folders: the log folder from environment variables, the
 * shipped files from the program's path, and that path from the running process. The log folder
 * test passes its own lookup function, so the real environment plays no part in the result.
 */
#include "shell/app_paths.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace quorvix::shell {
namespace {

TEST(AppPaths, KeepsTheLogInTheUsersStateFolder) {
  struct Case {
    std::map<std::string, std::string> environment;
    std::string expected;  // empty: no folder can be named
  };
  // An absolute XDG_STATE_HOME wins and gets the application's folder directly; otherwise
  // .local/state is added to HOME. Trailing slashes are dropped, so "/var/state//" gives one
  // separator, yet "/" still yields an absolute path.
  const Case kCases[] = {
      {{{"HOME", "/home/ada"}}, "/home/ada/.local/state/ai.quorvix.mac"},
      {{{"HOME", "/home/ada"}, {"XDG_STATE_HOME", "/var/state"}}, "/var/state/ai.quorvix.mac"},
      {{{"HOME", "/home/ada"}, {"XDG_STATE_HOME", "/var/state//"}}, "/var/state/ai.quorvix.mac"},
      // The base directory rules ignore a relative or empty value.
      {{{"HOME", "/home/ada"}, {"XDG_STATE_HOME", "state"}},
       "/home/ada/.local/state/ai.quorvix.mac"},
      {{{"HOME", "/home/ada"}, {"XDG_STATE_HOME", ""}}, "/home/ada/.local/state/ai.quorvix.mac"},
      {{{"HOME", "/home/ada/"}}, "/home/ada/.local/state/ai.quorvix.mac"},
      {{{"XDG_STATE_HOME", "/"}}, "/ai.quorvix.mac"},
      {{{"XDG_STATE_HOME", "/var/state"}}, "/var/state/ai.quorvix.mac"},
      {{}, ""},
      {{{"HOME", ""}}, ""},
  };
  for (const auto& c : kCases) {
    std::string trace;
    for (const auto& [name, value] : c.environment) trace += name + "=" + value + " ";
    SCOPED_TRACE(trace);
    // An unset variable is nullopt and a set but empty one is an empty string; the table covers
    // both, and neither may be used as a folder.
    const auto folder = logDirectory([&](std::string_view name) -> std::optional<std::string> {
      const auto found = c.environment.find(std::string(name));
      if (found == c.environment.end()) return std::nullopt;
      return found->second;
    });
    if (c.expected.empty()) {
      EXPECT_FALSE(folder.has_value());
    } else {
      ASSERT_TRUE(folder.has_value()) << folder.error();
      EXPECT_EQ(*folder, c.expected);
    }
  }
}

TEST(AppPaths, FindsTheShippedFilesBesideTheProgram) {
  struct Case {
    std::string_view program;
    std::string_view expected;
  };
  const Case kCases[] = {
      {"/usr/bin/quorvix", "/usr/lib/ai.quorvix.mac"},
      {"/home/ada/.local/bin/quorvix", "/home/ada/.local/lib/ai.quorvix.mac"},
      {"/opt/quorvix/bin/quorvix", "/opt/quorvix/lib/ai.quorvix.mac"},
  };
  // The program's name and its bin folder are replaced by lib and the application's folder:
  // /opt/quorvix/bin/quorvix leads to /opt/quorvix/lib.
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.program);
    EXPECT_EQ(resourceDirectory(c.program), c.expected);
  }
}

TEST(AppPaths, KnowsTheRunningProgram) {
  const std::string program = runningProgramPath();
  EXPECT_TRUE(program.starts_with('/')) << program;
  // This ties the test to the name of its own executable, so renaming that binary means changing
  // the suffix here.
  EXPECT_TRUE(program.ends_with("/shell_tests")) << program;
}

}  // namespace
}  // namespace quorvix::shell
