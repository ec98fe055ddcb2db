/*
 * Checks the path, quoting and text of the login entry, and then the settings' switch that creates
 * and removes it. The first two tests call the path and text functions directly. The fixture sends
 * JSON click events to a headless driver and reads `startAtLogin` out of the snapshot that comes
 * back. Test and driver share one in-memory disk, so a test can change the file or make an
 * operation fail between two clicks.
 */
#include "ui/autostart_entry.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "data/fake_disk.h"
#include "json/json_reader.h"
#include "ui/headless_driver.h"

namespace quorvix::ui {
namespace {

constexpr const char* kEntry = "/home/ada/.config/autostart/ai.quorvix.mac.desktop";

TEST(AutostartEntry, LivesInTheConfigFolder) {
  struct Case {
    std::map<std::string, std::string> environment;
    std::optional<std::string> expected;  // nothing: no path
  };
  // An empty or relative XDG_CONFIG_HOME counts as unset and the path falls back to HOME. The
  // trailing slash of "/cfg/" must not give "/cfg//autostart". With neither variable usable there
  // is no path at all.
  const Case kCases[] = {
      {{{"HOME", "/home/ada"}}, kEntry},
      {{{"HOME", "/home/ada"}, {"XDG_CONFIG_HOME", "/cfg/"}},
       "/cfg/autostart/ai.quorvix.mac.desktop"},
      {{{"HOME", "/home/ada"}, {"XDG_CONFIG_HOME", ""}}, kEntry},
      {{{"HOME", "/home/ada"}, {"XDG_CONFIG_HOME", "relative"}}, kEntry},
      {{{"XDG_CONFIG_HOME", "/cfg"}}, "/cfg/autostart/ai.quorvix.mac.desktop"},
      {{}, std::nullopt},
      {{{"HOME", ""}}, std::nullopt},
  };
  for (const auto& c : kCases) {
    // The lookup keeps an unset variable (nothing) apart from one set to the empty string, as the
    // table has rows for both.
    const auto path = autostartEntryPath([&](std::string_view name) -> std::optional<std::string> {
      const auto found = c.environment.find(std::string(name));
      if (found == c.environment.end()) return std::nullopt;
      return found->second;
    });
    SCOPED_TRACE(c.expected.value_or("(none)"));
    if (c.expected) {
      EXPECT_EQ(path, *c.expected);
    } else {
      EXPECT_FALSE(path.has_value());
    }
  }
}

TEST(AutostartEntry, QuotesTheProgramSoItStaysOneArgument) {
  struct Case {
    std::string_view program;
    std::string_view expected;
  };
  // Expected values are raw strings, so the backslashes count as written. Two layers of escaping
  // apply: `$` becomes `\$` inside the quotes, and that backslash is doubled again, giving `\\$`.
  // One backslash therefore ends up as four. A line feed becomes the two characters `\n`, so it
  // cannot begin a second Exec line.
  const Case kCases[] = {
      {"/usr/bin/quorvix", "/usr/bin/quorvix"},
      {"quorvix", "quorvix"},
      {"/opt/my apps/quorvix", R"("/opt/my apps/quorvix")"},
      {"/x/$HOME/`id`/\"q\"", R"("/x/\\$HOME/\\`id\\`/\\"q\\"")"},
      {"/x/a\\b", R"("/x/a\\\\b")"},
      {"/x/%u", R"("/x/%%u")"},
      {"/x/a\nExec=evil", R"("/x/a\nExec=evil")"},
      {"/x/it's", R"("/x/it's")"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.program);
    EXPECT_EQ(execWord(c.program), c.expected);
  }
  const std::string text = autostartEntryText("/usr/bin/quorvix");
  // The line feeds on both sides make this match a whole line, not a part of one.
  EXPECT_NE(text.find("\nExec=/usr/bin/quorvix --hidden\n"), std::string::npos) << text;
  EXPECT_TRUE(text.starts_with("[Desktop Entry]\nType=Application\n")) << text;
}

// The settings' switch through the page protocol, on an in-memory disk.
class StartAtLoginTest : public ::testing::Test {
 protected:
  // Gives nothing when the answer is no object or `startAtLogin` is missing or not a boolean, so a
  // comparison with true or false then fails.
  std::optional<bool> send(const std::string& event) {
    bool refused = false;
    const auto answer = driver_.handleLine(event, &refused);
    EXPECT_FALSE(refused) << answer;
    const auto snapshot = json::readJson(answer);
    if (!snapshot || !snapshot->isObject()) return std::nullopt;
    const auto* value = snapshot->asObject().find("startAtLogin");
    if (value == nullptr || !value->isBool()) return std::nullopt;
    return value->asBool();
  }
  std::optional<bool> click(std::string_view target) {
    return send(R"({"type":"click","target":")" + std::string(target) + "\"}");
  }
  std::optional<bool> toggle() { return click("start-at-login"); }
  std::optional<bool> openSettings() {
    // Closing first means the next click starts from closed settings, whatever the test did
    // before.
    click("settings-close");
    return click("settings-button");
  }

  // Must be declared before `driver_`, whose initialiser reads it.
  std::shared_ptr<data::FakeDisk> disk_ = std::make_shared<data::FakeDisk>();
  HeadlessDriver driver_{disk_, "/home/ada/.local/share/ai.quorvix.mac/quorvix.json",
                         1'700'000'000'000, kEntry};
};

TEST_F(StartAtLoginTest, OnWritesTheEntryAndOffRemovesIt) {
  EXPECT_EQ(openSettings(), false);
  EXPECT_EQ(toggle(), true);
  const auto written = disk_->file(kEntry);
  ASSERT_TRUE(written);
  EXPECT_EQ(*written, autostartEntryText("quorvix"));
  EXPECT_TRUE(disk_->folders().contains("/home/ada/.config/autostart"));
  EXPECT_EQ(toggle(), false);
  EXPECT_FALSE(disk_->file(kEntry));
  // Switching on again shows that a removal leaves the switch usable.
  EXPECT_EQ(toggle(), true);
}

TEST_F(StartAtLoginTest, TheSwitchShowsTheFileAsItIsWhenTheSettingsOpen) {
  EXPECT_EQ(openSettings(), false);
  EXPECT_EQ(toggle(), true);
  click("settings-close");
  (void)disk_->removeFile(kEntry);  // the user removes it by hand
  // The file went away while the settings were closed, so false shows that opening them reads the
  // disk again.
  EXPECT_EQ(click("settings-button"), false);
  click("settings-close");
  // The text differs from what the switch writes: the file's presence decides, not its content.
  disk_->setFile(kEntry, "[Desktop Entry]\n");  // or puts one there
  EXPECT_EQ(click("settings-button"), true);
  EXPECT_EQ(toggle(), false) << "a click on an on switch removes the file";
  EXPECT_FALSE(disk_->file(kEntry));
}

TEST_F(StartAtLoginTest, AFailedWriteOrRemovalShowsWhatIsOnDisk) {
  EXPECT_EQ(openSettings(), false);
  // Each flag breaks one step: replacing the file, making its folder, removing it. The answer must
  // be the state left on disk, not the one asked for.
  disk_->failReplace = true;
  EXPECT_EQ(toggle(), false);
  disk_->failReplace = false;
  disk_->failMakeDirectories = true;
  EXPECT_EQ(toggle(), false);
  disk_->failMakeDirectories = false;
  EXPECT_EQ(toggle(), true);
  disk_->failRemove = true;
  EXPECT_EQ(toggle(), true);
  EXPECT_TRUE(disk_->file(kEntry));
}

TEST(StartAtLogin, AFrontEndWithoutTheSwitchSendsNull) {
  // No entry path is passed here, which is what makes the value null.
  HeadlessDriver driver(std::make_shared<data::FakeDisk>(), "/d/quorvix.json", 0);
  const auto snapshot = json::readJson(driver.handleLine(R"({"type":"hello"})"));
  ASSERT_TRUE(snapshot);
  const auto* value = snapshot->asObject().find("startAtLogin");
  // The member must be present and null; a missing one fails here.
  ASSERT_NE(value, nullptr);
  EXPECT_TRUE(value->isNull());
  // And a click on it changes nothing.
  bool refused = false;
  driver.handleLine(R"({"type":"click","target":"start-at-login"})", &refused);
  EXPECT_FALSE(refused);
}

}  // namespace
}  // namespace quorvix::ui
