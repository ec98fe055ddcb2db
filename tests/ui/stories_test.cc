// The story table (tests/stories/stories.json) on quorvix-headless's engine in
// virtual time: each step as the page would send it, each check against what
// the page would draw from the snapshots, the box as the page keeps it, and
// the system clipboard. The browser edition runs the same table in
// tests/e2e/stories.test.mjs.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "data/fake_disk.h"
#include "json/json_reader.h"
#include "json/json_writer.h"
#include "support/node_oracle.h"
#include "ui/headless_driver.h"

namespace quorvix::ui {
namespace {

constexpr const char* kDataPath = "/data/ai.quorvix.mac/quorvix.json";
constexpr int kTypingGapMs = 30;  // a quick typist
constexpr int kHoldStepMs = 50;

std::string jsonText(std::string_view text) {
  std::string out;
  json::appendJsonString(out, text);
  return out;
}

const json::JsonValue* member(const json::JsonValue& value, std::string_view key) {
  return value.isObject() ? value.asObject().find(key) : nullptr;
}

std::string textOf(const json::JsonValue& value, std::string_view key) {
  const auto* found = member(value, key);
  return found && found->isString() ? found->asString() : std::string();
}

// Markup as a reader sees it: tags dropped, the few entities the launcher
// writes turned back into their characters.
std::string withoutMarkup(std::string_view html) {
  std::string out;
  bool inTag = false;
  for (const char c : html) {
    if (c == '<')
      inTag = true;
    else if (c == '>')
      inTag = false;
    else if (!inTag)
      out += c;
  }
  for (const auto& [entity, character] : std::vector<std::pair<std::string, std::string>>{
           {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&#39;", "'"}, {"&amp;", "&"}}) {
    for (std::size_t at = out.find(entity); at != std::string::npos; at = out.find(entity, at)) {
      out.replace(at, entity.size(), character);
      at += character.size();
    }
  }
  return out;
}

std::vector<std::string> names(const json::JsonValue* rows, std::string_view key) {
  std::vector<std::string> out;
  if (rows != nullptr && rows->isArray()) {
    for (const auto& row : rows->asArray()) out.push_back(textOf(row, key));
  }
  return out;
}

bool flag(const json::JsonValue& snap, std::string_view key) {
  const auto* found = member(snap, key);
  return found != nullptr && found->isBool() && found->asBool();
}

// A list as the page draws it: its title (in capitals, as the page shows
// its titles) and its rows, nothing when it has no rows; a row shows the
// first `units` of its text.
std::string section(std::string_view title, const std::vector<std::string>& rows,
                    std::size_t units = std::string::npos) {
  if (rows.empty()) return {};
  std::string out = std::string(title) + "\n";
  for (const auto& row : rows) out += row.substr(0, units) + "\n";
  return out;
}

// What a person sees of one snapshot: the main column as it shows, the
// chain and pipe-to rows, the sidebar, the copy notice and the overlays.
std::string visibleText(const json::JsonValue& snap) {
  std::string seen;
  const std::string column = textOf(snap, "mainColumn");
  if (const auto* area = member(snap, "result"); area && column == "result") {
    if (const auto* tool = member(*area, "headerTool"); tool && tool->isObject()) {
      seen += textOf(*tool, "name") + (flag(*area, "favorite") ? " \u2605\n" : " \u2606\n");
    }
    seen += textOf(*area, "error") + "\n";
    if (const auto* window = member(*area, "window"))
      seen += withoutMarkup(textOf(*window, "html"));
    if (const auto* table = member(*area, "table"); table && table->isArray()) {
      for (const auto& row : table->asArray()) {
        seen += textOf(row, "label") + " " + textOf(row, "value") + "\n";
      }
    }
    const auto steps = names(member(snap, "chainSteps"), "name");
    for (std::size_t i = 0; i < steps.size(); ++i) seen += (i > 0 ? " \u2192 " : "") + steps[i];
    if (steps.size() >= 2) seen += " \U0001F4BE Save";
    seen += "\n";
    const auto* shown = member(snap, "shownResult");
    const auto targets = names(member(snap, "pipeTargets"), "name");
    if (shown != nullptr && flag(*shown, "success") && !targets.empty()) {
      seen += "PIPE TO \u2192";
      for (const auto& name : targets) seen += " " + name;
      seen += "\n";
    }
  }
  if (const auto* rows = member(snap, "suggestions"); rows && column == "suggestions") {
    for (const auto& row : rows->asArray()) {
      seen += textOf(row, "label") + " " + textOf(row, "description") + "\n";
    }
  }
  if (column == "empty") {
    auto recent = names(member(snap, "recentHistory"), "command");
    recent.resize(std::min<std::size_t>(recent.size(), 3));
    seen += section("RECENT", recent, 60);
    for (const auto& caption : names(member(snap, "quickRunTools"), "caption"))
      seen += caption + " ";
    seen += "\n";
  }
  if (flag(snap, "sidebarOpen")) {
    auto clipboard = names(member(snap, "clipboardItems"), "text");
    clipboard.resize(std::min<std::size_t>(clipboard.size(), 5));
    auto recent = names(member(snap, "recentHistory"), "command");
    recent.resize(std::min<std::size_t>(recent.size(), 6));
    seen += section("\u26D3 PIPELINES", names(member(snap, "savedPipelines"), "name")) +
            section("\u2605 FAVORITES", names(member(snap, "favorites"), "name")) +
            section("\U0001F4CB CLIPBOARD", clipboard, 36) +
            section("\U0001F550 RECENT", recent, 36);
  }
  if (textOf(snap, "statusBar") == "copied") seen += "\u2713 Copied\n";
  if (flag(snap, "settingsOpen")) seen += "Settings\nTheme\nClear History\n";
  if (flag(snap, "onboardingOpen")) seen += "Welcome to Quorvix\nGet Started\n";
  return seen;
}

class StoryDriver {
 public:
  // A returning user with the story's `data` in the data file, unless the
  // story is `fresh`: a first start, with the welcome overlay.
  explicit StoryDriver(const json::JsonValue& story) {
    if (!flag(story, "fresh")) {
      std::string data = R"({"onboarded":true)";
      if (const auto* seed = member(story, "data"); seed && seed->isObject()) {
        for (const auto& [key, value] : seed->asObject()) {
          data += "," + jsonText(key) + ":" + json::writeCompact(value);
        }
      }
      disk_->setFile(kDataPath, data + "}");
    }
    start();
  }

  void step(const json::JsonValue& step) {
    if (const auto* text = member(step, "paste")) {
      box_ += text->asString();
      send(R"({"type":"paste","text":)" + jsonText(text->asString()) + R"(,"newText":)" +
           jsonText(box_) + "}");
    } else if (const auto* copied = member(step, "copyElsewhere")) {
      send(R"({"type":"clipboard","text":)" + jsonText(copied->asString()) + "}");
    } else if (const auto* typed = member(step, "type")) {
      for (const char c : typed->asString()) {
        box_ += c;
        send(R"({"type":"edit","seq":)" + std::to_string(++seq_) + R"(,"text":)" + jsonText(box_) +
             "}");
        advance(kTypingGapMs);
      }
    } else if (const auto* key = member(step, "key")) {
      send(R"({"type":"key","key":)" + jsonText(key->asString()) + R"(,"cmd":)" +
           (flag(step, "cmd") ? "true" : "false") + R"(,"shift":)" +
           (flag(step, "shift") ? "true" : "false") + "}");
    } else if (member(step, "click") != nullptr) {
      // What the person clicks is named by its label; the page reports it by
      // its target.
      send(R"({"type":"click","target":)" + jsonText(textOf(step, "target")) + "}");
    } else if (const auto* link = member(step, "open")) {
      send(R"({"type":"deeplink","urls":[)" + jsonText(link->asString()) + "]}");
    } else if (const auto* wait = member(step, "wait")) {
      advance(static_cast<int>(wait->asNumber()));
    } else if (flag(step, "restart")) {
      driver_->settle();
      driver_.reset();
      box_.clear();
      start();
    } else {
      check(step);
    }
  }

  // The checks of `expect`: see and notSee take one text or a list.
  void check(const json::JsonValue& expect) {
    for (const std::string_view kind : {"see", "notSee"}) {
      const auto* texts = member(expect, kind);
      if (texts == nullptr) continue;
      std::vector<std::string> list;
      if (texts->isString()) list.push_back(texts->asString());
      if (texts->isArray()) {
        for (const auto& t : texts->asArray()) list.push_back(t.asString());
      }
      for (const auto& text : list) {
        const bool seen = seen_.find(text) != std::string::npos;
        EXPECT_EQ(seen, kind == "see") << kind << " " << text << " at " << now_ << " ms in:\n"
                                       << seen_;
      }
    }
    if (const auto* box = member(expect, "box")) {
      EXPECT_EQ(box_, box->asString()) << "the box at " << now_ << " ms";
    }
    if (const auto* theme = member(expect, "theme")) {
      EXPECT_EQ(theme_, theme->asString()) << "the theme at " << now_ << " ms";
    }
    if (const auto* clipboard = member(expect, "clipboard")) {
      EXPECT_EQ(driver_->clipboard().systemText().value_or(""), clipboard->asString());
    }
    checkDataFile(expect);
  }

  void hold(const json::JsonValue& expect, int ms) {
    for (int held = 0; held < ms; held += kHoldStepMs) {
      advance(kHoldStepMs);
      check(expect);
    }
  }

 private:
  void start() {
    driver_ = std::make_unique<HeadlessDriver>(disk_, kDataPath, 1'700'000'000'000);
    send(R"({"type":"hello"})");
  }

  // `data`: keys of the data file and their values; `dataLength`: keys and
  // how many entries their lists hold.
  void checkDataFile(const json::JsonValue& expect) {
    const auto* values = member(expect, "data");
    const auto* lengths = member(expect, "dataLength");
    if (values == nullptr && lengths == nullptr) return;
    driver_->settle();
    const auto file = json::readJson(disk_->file(kDataPath).value_or("{}"));
    ASSERT_TRUE(file) << "the data file is JSON";
    if (values != nullptr) {
      for (const auto& [key, value] : values->asObject()) {
        const auto* stored = member(*file, key);
        EXPECT_EQ(stored ? json::writeCompact(*stored) : "(none)", json::writeCompact(value))
            << "the data file's " << key;
      }
    }
    if (lengths != nullptr) {
      for (const auto& [key, length] : lengths->asObject()) {
        const auto* stored = member(*file, key);
        EXPECT_EQ(stored && stored->isArray() ? stored->asArray().size() : 0,
                  static_cast<std::size_t>(length.asNumber()))
            << "the data file's " << key;
      }
    }
  }

  void send(const std::string& event) {
    bool refused = false;
    const std::string answer = driver_->handleLine(event, &refused);
    ASSERT_FALSE(refused) << event << " -> " << answer;
    const auto snap = json::readJson(answer);
    ASSERT_TRUE(snap) << answer;
    // The page takes the box's text from a snapshot only when the launcher
    // changed it.
    if (const auto* text = member(*snap, "inputText")) box_ = text->asString();
    theme_ = textOf(*snap, "theme");
    seen_ = visibleText(*snap);
  }
  void advance(int ms) {
    now_ += ms;
    send(R"({"type":"advance","ms":)" + std::to_string(ms) + "}");
  }

  std::shared_ptr<data::FakeDisk> disk_ = std::make_shared<data::FakeDisk>();
  std::unique_ptr<HeadlessDriver> driver_;
  std::string box_;
  std::string seen_;
  std::string theme_;
  int seq_ = 0;
  int now_ = 0;
};

TEST(Stories, EveryStoryHoldsOnVirtualTime) {
  const auto table =
      json::readJson(testing::readFile(QUORVIX_SOURCE_DIR "/tests/stories/stories.json"));
  ASSERT_TRUE(table);
  const auto* stories = member(*table, "stories");
  ASSERT_TRUE(stories && stories->isArray() && !stories->asArray().empty());
  for (const auto& story : stories->asArray()) {
    SCOPED_TRACE(textOf(story, "name"));
    StoryDriver driver(story);
    for (const auto& step : member(story, "steps")->asArray()) driver.step(step);
    const auto& then = *member(story, "then");
    driver.check(then);
    if (const auto* hold = member(then, "hold"))
      driver.hold(then, static_cast<int>(hold->asNumber()));
  }
}

}  // namespace
}  // namespace quorvix::ui
