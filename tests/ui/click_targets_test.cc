/*
 * Checks that a click target's text is either carried out on the launcher or refused with a
 * message naming the fault. Both tests send target strings through the fixture's `click` and
 * compare the answer; the second also looks at the launcher's state afterwards. The rows of a
 * table share one driver, so state carries over from row to row.
 */
#include "ui/click_targets.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "data/fake_disk.h"
#include "ui/headless_driver.h"

namespace quorvix::ui {
namespace {

constexpr const char* kDataPath = "/data/ai.quorvix.mac/quorvix.json";

class ClickTargetsTest : public ::testing::Test {
 protected:
  // Folds the result into one string, "ok" or the error text, so that a table can hold both
  // outcomes.
  std::string click(std::string_view target) {
    const auto done = clickTarget(driver_.launcher(), target);
    return done ? "ok" : done.error();
  }
  const LauncherState& state() { return driver_.launcher().state(); }

  HeadlessDriver driver_{std::make_shared<data::FakeDisk>(), kDataPath, 1'700'000'000'000};
};

// A word target takes any word it can read; a row target wants a whole
// number first, so a bad number is named before an unknown name.
TEST_F(ClickTargetsTest, RefusalsNameWhatIsWrong) {
  struct Case {
    std::string target;
    std::string answer;
  };
  // "fly:1" has a readable number, so the unknown name is reported; "fly:x" fails on the number
  // first. Quick-tool numbers 0 and 10 are both out of range. "pipe:x:y" is accepted, so a second
  // colon does not spoil a word target.
  const Case cases[] = {
      {"fly", "unknown target"},
      {"star:1", "unknown target"},
      {"fly:1", "unknown target"},
      {"fly:x", "bad row number"},
      {"suggestion:x", "bad row number"},
      {"suggestion:", "bad row number"},
      {"suggestion:-1", "bad row number"},
      {"suggestion:1x", "bad row number"},
      {"suggestion:7", "ok"},  // no such row: nothing happens, but the target is known
      {"quick:0", "bad quick-tool number"},
      {"quick:10", "bad quick-tool number"},
      {"format:fancy", "unknown format"},
      {"theme:blue", "unknown theme"},
      {"pipe:", "ok"},
      {"pipe:x:y", "ok"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.target);
    EXPECT_EQ(click(c.target), c.answer);
  }
}

TEST_F(ClickTargetsTest, TargetsReachTheirOperation) {
  struct Case {
    std::string target;
    std::function<bool(const LauncherState&)> holds;
  };
  // Order matters: the settings are opened, closed by the backdrop, then opened again so that
  // "settings-close" has something to close.
  const Case cases[] = {
      {"sidebar-button", [](const auto& s) { return !s.sidebarOpen; }},
      {"settings-button", [](const auto& s) { return s.settingsOpen; }},
      {"settings-backdrop", [](const auto& s) { return !s.settingsOpen; }},
      {"settings-button", [](const auto& s) { return s.settingsOpen; }},
      {"settings-close", [](const auto& s) { return !s.settingsOpen; }},
      {"theme:light", [](const auto& s) { return s.theme == Theme::Light; }},
      {"format:minified", [](const auto& s) { return s.outputFormat == OutputFormat::Minified; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.target);
    // Stops at a refused click, since later rows build on the state it should have left.
    ASSERT_EQ(click(c.target), "ok");
    EXPECT_TRUE(c.holds(state()));
  }
}

}  // namespace
}  // namespace quorvix::ui
