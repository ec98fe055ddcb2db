/*
 * Feeds dataFilePath a table of made-up environments and checks the path it builds, or that it
 * builds none. An absolute XDG_DATA_HOME wins, and an unset, empty or relative one gives way to
 * .local/share under HOME.
 */
#include "data/data_file_path.h"

#include <gtest/gtest.h>

#include <map>

namespace quorvix::data {
namespace {

TEST(DataFilePath, FollowsXdgDataHomeWithTheHomeFolderAsFallback) {
  struct Case {
    std::map<std::string, std::string> environment;
    std::string path;  // empty: no path
  };
  const Case cases[] = {
      {{{"XDG_DATA_HOME", "/x/data"}, {"HOME", "/home/u"}}, "/x/data/ai.quorvix.mac/quorvix.json"},
      {{{"XDG_DATA_HOME", "/x/data/"}}, "/x/data/ai.quorvix.mac/quorvix.json"},
      {{{"HOME", "/home/u"}}, "/home/u/.local/share/ai.quorvix.mac/quorvix.json"},
      {{{"XDG_DATA_HOME", ""}, {"HOME", "/home/u"}},
       "/home/u/.local/share/ai.quorvix.mac/quorvix.json"},
      {{{"XDG_DATA_HOME", "relative"}, {"HOME", "/home/u"}},
       "/home/u/.local/share/ai.quorvix.mac/quorvix.json"},
      {{{"XDG_DATA_HOME", "relative"}}, ""},
      {{{"HOME", ""}}, ""},
      {{}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    // Unset gives nullopt and set-but-empty gives an empty string, so the table can tell the two
    // apart without touching the real environment.
    const auto path = dataFilePath([&](std::string_view name) -> std::optional<std::string> {
      const auto found = c.environment.find(std::string(name));
      if (found == c.environment.end()) return std::nullopt;
      return found->second;
    });
    if (c.path.empty()) {
      EXPECT_FALSE(path.has_value());
    } else {
      // Stops this test before an empty optional is dereferenced below.
      ASSERT_TRUE(path.has_value());
      EXPECT_EQ(*path, c.path);
    }
  }
}

}  // namespace
}  // namespace quorvix::data
