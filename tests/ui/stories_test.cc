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
    if (c == '<') inTag = true;
    else if (c == '>') inTag = false;
    else if (!inTag) out += c;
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

// What a person sees of one snapshot: the main column as it shows, and the
// copy notice.
std::string visibleText(const json::JsonValue& snap) {
  std::string seen;
  const std::string column = textOf(snap, "mainColumn");
  if (const auto* area = member(snap, "result"); area && column == "result") {
    seen += textOf(*area, "error") + "\n";
    if (const auto* window = member(*area, "window")) seen += withoutMarkup(textOf(*window, "html"));
    if (const auto* table = member(*area, "table"); table && table->isArray()) {
      for (const auto& row : table->asArray()) {
        seen += textOf(row, "label") + " " + textOf(row, "value") + "\n";
      }
    }
  }
  if (const auto* rows = member(snap, "suggestions"); rows && column == "suggestions") {
    for (const auto& row : rows->asArray()) {
      seen += textOf(row, "label") + " " + textOf(row, "description") + "\n";
    }
  }
  if (textOf(snap, "statusBar") == "copied") seen += "\u2713 Copied\n";
  return seen;
}

class StoryDriver {
 public:
  StoryDriver() { send(R"({"type":"click","target":"get-started"})"); }

  void step(const json::JsonValue& step) {
    if (const auto* text = member(step, "paste")) {
      box_ += text->asString();
      send(R"({"type":"paste","text":)" + jsonText(text->asString()) + R"(,"newText":)" +
           jsonText(box_) + "}");
    } else if (const auto* typed = member(step, "type")) {
      for (const char c : typed->asString()) {
        box_ += c;
        send(R"({"type":"edit","seq":)" + std::to_string(++seq_) + R"(,"text":)" + jsonText(box_) +
             "}");
        advance(kTypingGapMs);
      }
    } else if (const auto* key = member(step, "key")) {
      const bool cmd = member(step, "cmd") != nullptr && member(step, "cmd")->asBool();
      send(R"({"type":"key","key":)" + jsonText(key->asString()) + R"(,"cmd":)" +
           (cmd ? "true" : "false") + "}");
    } else if (const auto* wait = member(step, "wait")) {
      advance(static_cast<int>(wait->asNumber()));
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
    if (const auto* clipboard = member(expect, "clipboard")) {
      EXPECT_EQ(driver_.clipboard().systemText().value_or(""), clipboard->asString());
    }
  }

  void hold(const json::JsonValue& expect, int ms) {
    for (int held = 0; held < ms; held += kHoldStepMs) {
      advance(kHoldStepMs);
      check(expect);
    }
  }

 private:
  void send(const std::string& event) {
    bool refused = false;
    const std::string answer = driver_.handleLine(event, &refused);
    ASSERT_FALSE(refused) << event << " -> " << answer;
    const auto snap = json::readJson(answer);
    ASSERT_TRUE(snap) << answer;
    // The page takes the box's text from a snapshot only when the launcher
    // changed it.
    if (const auto* text = member(*snap, "inputText")) box_ = text->asString();
    seen_ = visibleText(*snap);
  }
  void advance(int ms) {
    now_ += ms;
    send(R"({"type":"advance","ms":)" + std::to_string(ms) + "}");
  }

  HeadlessDriver driver_{std::make_shared<data::FakeDisk>(), kDataPath, 1'700'000'000'000};
  std::string box_;
  std::string seen_;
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
    StoryDriver driver;
    for (const auto& step : member(story, "steps")->asArray()) driver.step(step);
    const auto& then = *member(story, "then");
    driver.check(then);
    if (const auto* hold = member(then, "hold")) driver.hold(then, static_cast<int>(hold->asNumber()));
  }
}

}  // namespace
}  // namespace quorvix::ui
