#include "ui/page_session.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

#include "data/fake_disk.h"
#include "json/json_reader.h"
#include "json/json_writer.h"
#include "text/utf16.h"
#include "ui/headless_driver.h"

namespace quorvix::ui {
namespace {

constexpr const char* kDataPath = "/data/ai.quorvix.mac/quorvix.json";
constexpr const char* kJwt =
    "eyJhbGciOiJIUzI1NiIsInR5cCI6IkpXVCJ9."
    "eyJzdWIiOiIxMjM0NTY3ODkwIiwibmFtZSI6IkpvaG4gRG9lIiwiaWF0IjoxNTE2MjM5MDIyfQ."
    "SflKxwRJSMeKKF2QT4fwpMeJf36POk6yJV_adQssw5c";

std::string quoted(std::string_view text) {
  std::string out;
  json::appendJsonString(out, text);
  return out;
}

// Drives the launcher by page events and reads what the page would draw.
class PageSessionTest : public ::testing::Test {
 protected:
  json::JsonValue send(const std::string& event) {
    bool refused = false;
    const auto answer = driver_.handleLine(event, &refused);
    EXPECT_FALSE(refused) << answer;
    auto parsed = json::readJson(answer);
    EXPECT_TRUE(parsed) << answer;
    return parsed ? std::move(*parsed) : json::JsonValue();
  }
  json::JsonValue run(std::string_view line) {
    send(R"({"type":"edit","seq":1,"text":)" + quoted(line) + "}");
    return send(R"({"type":"key","key":"Enter"})");
  }
  static const json::JsonValue& at(const json::JsonValue& value, std::string_view key) {
    static const json::JsonValue kMissing;
    const auto* found = value.isObject() ? value.asObject().find(key) : nullptr;
    return found ? *found : kMissing;
  }
  static std::string text(const json::JsonValue& value, std::string_view key) {
    const auto& found = at(value, key);
    return found.isString() ? found.asString() : "<not text>";
  }
  static bool flag(const json::JsonValue& value, std::string_view key) {
    const auto& found = at(value, key);
    return found.isBool() && found.asBool();
  }

  HeadlessDriver driver_{std::make_shared<data::FakeDisk>(), kDataPath, 1'700'000'000'000};
};

// A body is drawn from the result shown now, never from an earlier one whose
// text the allocator handed on to the next result of the same size.
TEST_F(PageSessionTest, ABodyIsNeverTakenFromAFreedResult) {
  for (int round = 0; round < 20; ++round) {
    const std::string line = "json [" + std::to_string(100 + round) + "]";
    const auto snap = run(line);
    const std::string html = text(at(at(snap, "result"), "window"), "html");
    ASSERT_NE(html.find(std::to_string(100 + round)), std::string::npos) << line << ": " << html;
    send(R"({"type":"key","key":"Escape"})");  // the result goes; its text is freed
  }
}

// The length is counted once per output and kept while it is shown; each new
// output is counted anew, whether it follows a cleared box or takes the
// place of the one shown (a recent row run again).
TEST_F(PageSessionTest, OutputLengthFollowsTheShownResult) {
  const auto units = [](const json::JsonValue& snap) {
    return at(at(snap, "shownResult"), "outputLength").asNumber();
  };
  // Two outputs of 8 bytes: "url abcd", and "url " with an emoji.
  EXPECT_EQ(units(run("url %61%62%63%64")), 8);
  EXPECT_EQ(units(run("url %F0%9F%98%80")), 6);
  EXPECT_EQ(units(send(R"({"type":"view","firstLine":0,"lineCount":10})")), 6);
  // The newest recent row is the emoji's line, the next the other.
  EXPECT_EQ(units(send(R"({"type":"click","target":"recent:1"})")), 8);
  EXPECT_EQ(units(send(R"({"type":"click","target":"recent:1"})")), 6);
  send(R"({"type":"key","key":"Escape"})");
  EXPECT_EQ(units(run("url %61%62%63%64")), 8);
}

TEST_F(PageSessionTest, ColourResultIsASwatchAndATable) {
  const auto snap = run("color #ff0000");
  const auto& area = at(snap, "result");
  EXPECT_EQ(text(at(area, "headerTool"), "id"), "color");
  EXPECT_EQ(text(area, "swatch"), "#ff0000");
  for (const auto& chip : at(area, "chips").asArray())
    EXPECT_FALSE(chip.asString().starts_with("color:"));
  EXPECT_EQ(text(area, "body"), "table");
  const auto& table = at(area, "table").asArray();
  ASSERT_EQ(table.size(), 3u);
  EXPECT_EQ(text(table[0], "label"), "HEX");
  EXPECT_EQ(text(table[1], "label"), "RGB");
  EXPECT_FALSE(flag(area, "formatSwitch"));

  const auto after = send(R"({"type":"click","target":"table-row:1"})");
  EXPECT_EQ(text(after, "clipboard"), text(table[1], "value"));
}

TEST_F(PageSessionTest, FailedResultShowsOnlyTheHeaderAndTheError) {
  const auto snap = run("jwt nope");
  const auto& area = at(snap, "result");
  EXPECT_EQ(text(area, "body"), "error");
  EXPECT_FALSE(text(area, "error").empty());
  EXPECT_FALSE(flag(area, "explainButton"));
  EXPECT_FALSE(flag(area, "formatSwitch"));
  EXPECT_FALSE(flag(area, "markdownCopy"));
  EXPECT_EQ(text(snap, "statusBar"), "ready");
  EXPECT_TRUE(at(snap, "pipeTargets").asArray().empty());
}

TEST_F(PageSessionTest, TextResultWithChipsAndControls) {
  const auto snap = run(std::string("jwt ") + kJwt);
  const auto& area = at(snap, "result");
  EXPECT_EQ(text(area, "body"), "text");
  EXPECT_TRUE(flag(area, "explainButton"));
  EXPECT_TRUE(flag(area, "formatSwitch"));
  EXPECT_TRUE(flag(area, "markdownCopy"));
  const auto& chips = at(area, "chips").asArray();
  ASSERT_FALSE(chips.empty());
  EXPECT_EQ(chips[0].asString(), "alg: HS256");
  EXPECT_NE(text(at(area, "window"), "html").find("<span style=\"color:#22D3EE\">"),
            std::string::npos);
  EXPECT_EQ(text(snap, "statusBar"), "result");
  EXPECT_EQ(text(snap, "mainColumn"), "result");
  EXPECT_FALSE(at(snap, "pipeTargets").asArray().empty());
  EXPECT_EQ(text(at(snap, "pipeTargets").asArray()[0], "name").empty(), false);

  const auto copied = send(R"({"type":"click","target":"copy-md"})");
  EXPECT_TRUE(text(copied, "clipboard").starts_with("## JWT"));
  EXPECT_TRUE(text(copied, "clipboard").ends_with("\n```"));
  EXPECT_EQ(text(copied, "statusBar"), "copied");
}

TEST_F(PageSessionTest, MarkdownCopyNamesTheJsonTool) {
  run("json [1]");
  const auto copied = send(R"({"type":"click","target":"copy-md"})");
  EXPECT_EQ(text(copied, "clipboard"), "## JSON Formatter\n```\n[\n  1\n]\n```");
}

TEST_F(PageSessionTest, FormatSwitchChangesOnlyTheDisplay) {
  run("b64 MS41MA==");  // decodes to the text 1.50
  struct Case {
    const char* format;
    const char* html;
  };
  const Case kCases[] = {{"formatted", "1.5"}, {"minified", "1.5"}, {"raw", "1.50"}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.format);
    const auto snap = send(std::string(R"({"type":"click","target":"format:)") + c.format + "\"}");
    EXPECT_EQ(text(snap, "outputFormat"), c.format);
    EXPECT_EQ(text(at(at(snap, "result"), "window"), "html"), c.html);
  }
  send(R"({"type":"click","target":"format:minified"})");
  const auto copied = send(R"({"type":"key","key":"Enter"})");
  EXPECT_EQ(text(copied, "clipboard"), "1.50");
}

TEST_F(PageSessionTest, StatusBarFollowsTheState) {
  EXPECT_EQ(text(send(R"({"type":"hello"})"), "statusBar"), "ready");
  EXPECT_EQ(text(send(R"({"type":"edit","seq":1,"text":"json"})"), "statusBar"), "suggestions");
  EXPECT_EQ(text(send(R"({"type":"edit","seq":1,"text":"json"})"), "mainColumn"), "suggestions");
  // A failed result keeps the suggestion hints when rows are offered.
  run("jwt nope");
  EXPECT_EQ(text(send(R"({"type":"advance","ms":1})"), "statusBar"), "ready");
}

TEST_F(PageSessionTest, FavouritesAreListedInRegistryOrder) {
  run("uuid");
  send(R"({"type":"click","target":"star"})");
  run(std::string("jwt ") + kJwt);
  const auto snap = send(R"({"type":"click","target":"star"})");
  const auto& favorites = at(snap, "favorites").asArray();
  ASSERT_EQ(favorites.size(), 2u);
  EXPECT_EQ(text(favorites[0], "toolId"), "jwt");
  EXPECT_EQ(text(favorites[1], "toolId"), "uuid");
  EXPECT_TRUE(flag(at(snap, "result"), "favorite"));
}

TEST_F(PageSessionTest, InputTextIsSentOnlyWhenTheLauncherChangedIt) {
  HeadlessDriver& driver = driver_;
  PageSession page(driver.launcher());
  const auto first = json::readJson(page.snapshot());
  EXPECT_TRUE(first->asObject().contains("inputText"));
  driver.launcher().userEdit("typed by the user");
  EXPECT_FALSE(json::readJson(page.snapshot())->asObject().contains("inputText"));
  driver.launcher().clearAll();
  const auto cleared = json::readJson(page.snapshot());
  EXPECT_EQ(text(*cleared, "inputText"), "");
}

// A text longer than the page's box takes leaves as its beginning; the
// launcher keeps it whole, adds what is typed to its end and copies all of it.
TEST_F(PageSessionTest, ALargeTextLeavesAsItsBeginningAndStaysWhole) {
  auto repeat = [](std::string_view piece, std::size_t times) {
    std::string out;
    for (std::size_t i = 0; i < times; ++i) out += piece;
    return out;
  };
  // The limit counts UTF-16 code units, as the page's strings do.
  const struct {
    const char* name;
    std::string text;
    bool large;
  } cases[] = {
      {"16384 ASCII", repeat("a", 16384), false},
      {"16385 ASCII", repeat("a", 16385), true},
      {"16384 two-byte", repeat("\xC3\xA9", 16384), false},
      {"8192 astral (16384 units)", repeat("\xF0\x9F\x98\x80", 8192), false},
      {"8193 astral (16386 units)", repeat("\xF0\x9F\x98\x80", 8193), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    driver_.launcher().userEdit(c.text);
    PageSession page(driver_.launcher());  // a new page is sent the text
    const auto snap = json::readJson(page.snapshot());
    ASSERT_TRUE(snap);
    EXPECT_EQ(flag(*snap, "inputLarge"), c.large);
    EXPECT_EQ(at(*snap, "inputBytes").asNumber(), static_cast<double>(c.text.size()));
    EXPECT_EQ(snap->asObject().contains("inputText"), !c.large);
    if (c.large) {
      const std::string head = text(*snap, "inputHead");
      EXPECT_EQ(head.size() % (c.text[0] == 'a' ? 1 : 4), 0u) << "cut inside a character";
      EXPECT_TRUE(c.text.starts_with(head));
      EXPECT_LE(text::utf16Length(head), 1024u);
    }
  }

  driver_.launcher().clearAll();
  PageSession page(driver_.launcher());
  const std::string big = repeat("[1,2,3],", 10000);
  ASSERT_TRUE(page.handleEvent(R"({"type":"paste","seq":1,"text":)" + ui::quoted(big) + "}"));
  ASSERT_TRUE(page.handleEvent(R"({"type":"append","seq":2,"text":"x"})"));
  // Compared whole, not printed: a failure would print 80 kB.
  EXPECT_TRUE(driver_.launcher().state().inputText == big + "x");
  ASSERT_TRUE(page.handleEvent(R"({"type":"copy-input"})"));
  EXPECT_TRUE(driver_.clipboard().lastWritten() == big + "x");
  EXPECT_FALSE(page.handleEvent(R"({"type":"append","seq":3})"));
}

// A paste the page leaves to the launcher: the clipboard's text goes where
// the box's selection was (counted in UTF-16 units), or to the end, and the
// page is sent the new line as one the launcher set.
TEST_F(PageSessionTest, APasteLeftToTheLauncherTakesTheClipboardWhereTheSelectionWas) {
  const struct {
    const char* name;
    std::string line;
    std::string clipboard;
    std::string spot;  // the event's start and end members
    std::string expected;
  } cases[] = {
      {"caret after an astral character",
       "ab\xF0\x9F\x98\x80"
       "cd",
       "XY", R"("start":4,"end":4)", "ab\xF0\x9F\x98\x80XYcd"},
      {"a selection replaced", "abcd", "XY", R"("start":1,"end":3)", "aXYd"},
      {"a caret inside a surrogate pair goes before it",
       "ab\xF0\x9F\x98\x80"
       "cd",
       "XY", R"("start":3,"end":3)",
       "abXY\xF0\x9F\x98\x80"
       "cd"},
      {"line breaks inside the line as the box keeps them", "abcd", "1\r\n2\r3",
       R"("start":2,"end":2)", "ab1\n2\n3cd"},
      {"a selection to the end", "abcd", "XY", R"("start":2,"end":4)", "abXY"},
      {"the whole line selected", "abcd", "XY", R"("start":0,"end":4)", "XY"},
      {"an empty line", "", "XY", R"("start":0,"end":0)", "XY"},
      {"no selection given", "abcd", "XY", "", "abcdXY"},
      {"a selection past the line", "ab", "XY", R"("start":5,"end":9)", "abXY"},
      {"a backward selection", "abcd", "XY", R"("start":3,"end":1)", "abcdXY"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    send(R"({"type":"clipboard","text":)" + ui::quoted(c.clipboard) + "}");
    send(R"({"type":"edit","seq":1,"text":)" + ui::quoted(c.line) + "}");
    const std::string spot = c.spot.empty() ? "" : "," + c.spot;
    const auto snap = send(R"({"type":"paste-clipboard","seq":2)" + spot + "}");
    EXPECT_EQ(text(snap, "inputText"), c.expected);
    EXPECT_EQ(at(snap, "inputSeq").asNumber(), 2);
  }

  // A text too large for the box: the page gets its beginning, the launcher
  // keeps it whole and runs it as any paste it recognises.
  std::string big = "[";
  for (int i = 0; i < 4000; ++i) big += std::to_string(i) + ",";
  big += "0]";
  send(R"({"type":"clipboard","text":)" + ui::quoted(big) + "}");
  send(R"({"type":"key","key":"Escape"})");
  send(R"({"type":"key","key":"Escape"})");
  auto snap = send(R"({"type":"paste-clipboard","seq":3})");
  EXPECT_TRUE(flag(snap, "inputLarge"));
  EXPECT_TRUE(big.starts_with(text(snap, "inputHead")));
  EXPECT_TRUE(driver_.launcher().state().inputText == big);
  snap = send(R"({"type":"advance","ms":100})");
  EXPECT_EQ(text(at(at(snap, "result"), "headerTool"), "id"), "json");

  // The page measures a line the launcher set; a measure of an older line
  // is ignored.
  snap = send(R"({"type":"paste-clipboard","seq":4})");
  const double version = at(snap, "inputVersion").asNumber();
  const std::string stale =
      fmt::format(R"({{"type":"height","height":84,"version":{}}})", version - 1);
  EXPECT_EQ(at(send(stale), "inputHeight").asNumber(), at(snap, "inputHeight").asNumber());
  const std::string current =
      fmt::format(R"({{"type":"height","height":84,"version":{}}})", version);
  EXPECT_EQ(at(send(current), "inputHeight").asNumber(), 84);

  // An empty clipboard pastes nothing.
  send(R"({"type":"clipboard","text":null})");
  send(R"({"type":"edit","seq":5,"text":"ab"})");
  snap = send(R"({"type":"paste-clipboard","seq":6,"start":1,"end":1})");
  EXPECT_EQ(driver_.launcher().state().inputText, "ab");
  EXPECT_EQ(at(snap, "inputSeq").asNumber(), 6) << "the page learns that the paste is over";

  // A clipboard slow to answer: the paste's seq is taken in only with the
  // text, as the page holds the keys pressed after the paste until then.
  send(R"({"type":"clipboard","text":"XY"})");
  driver_.clipboard().holdReads();
  snap = send(R"({"type":"paste-clipboard","seq":7,"start":1,"end":1})");
  EXPECT_EQ(at(snap, "inputSeq").asNumber(), 6);
  EXPECT_EQ(text(snap, "inputText"), "ab");
  driver_.clipboard().releaseReads();
  snap = send(R"({"type":"advance","ms":0})");
  EXPECT_EQ(at(snap, "inputSeq").asNumber(), 7);
  EXPECT_EQ(text(snap, "inputText"), "aXYb");
  send(R"({"type":"edit","seq":8,"text":"ab"})");

  // The browser edition's launcher may hold the clipboard's text already:
  // given with the event, it is pasted at once, and the clipboard is not
  // read (here it would paste nothing).
  PageSession page(driver_.launcher());
  EXPECT_TRUE(page.handleEventWithText(R"({"type":"paste-clipboard","seq":9,"start":1,"end":1})",
                                       "1\r\n2"));
  EXPECT_EQ(driver_.launcher().state().inputText, "a1\n2b");
}

TEST_F(PageSessionTest, LoneSurrogatesLeaveAsReplacementCharacters) {
  const auto snap = send(R"({"type":"edit","seq":1,"text":"a\ud800b"})");
  EXPECT_EQ(text(snap, "inputText"),
            "a\xEF\xBF\xBD"
            "b");
}

}  // namespace
}  // namespace quorvix::ui

namespace quorvix::ui {
namespace {

// With background highlighting, a body is first drawn as the plain output,
// then the highlighted body in the chosen format takes its place once the
// worker hands it back, and the page is told to ask again; the result is
// what the synchronous path draws.
TEST_F(PageSessionTest, LargeBodiesAreDrawnPlainThenHighlighted) {
  PageSession session(driver_.launcher());
  int ready = 0;
  session.highlightInBackground([&] { ++ready; }, 0);
  const auto window = [](const std::string& snapshot) {
    const auto parsed = json::readJson(snapshot);
    return parsed ? text(at(at(*parsed, "result"), "window"), "html") : "<not JSON>";
  };
  struct Case {
    const char* event;
    const char* plain;
  };
  const Case kCases[] = {
      {R"({"type":"edit","seq":1,"text":"json [\"a&<b\",{\"n\":1}]"})",
       "[\n  \"a&amp;&lt;b\",\n  {\n    \"n\": 1\n  }\n]"},
      // The output stays pretty until the worker has its compact form.
      {R"({"type":"click","target":"format:minified"})",
       "[\n  \"a&amp;&lt;b\",\n  {\n    \"n\": 1\n  }\n]"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.event);
    const int readyBefore = ready;
    auto synchronous = send(c.event);
    if (std::string_view(c.event).find("edit") != std::string_view::npos) {
      synchronous = send(R"({"type":"key","key":"Enter"})");
    }
    EXPECT_EQ(window(session.snapshot()), c.plain);
    for (int waits = 0; ready == readyBefore && waits < 100; ++waits) {
      driver_.loop().waitForPost(std::chrono::milliseconds(100));
      driver_.loop().runPending();
    }
    ASSERT_EQ(ready, readyBefore + 1);
    const std::string highlighted = window(session.snapshot());
    EXPECT_NE(highlighted.find("<span"), std::string::npos) << highlighted;
    EXPECT_EQ(highlighted, text(at(at(synchronous, "result"), "window"), "html"));
  }
}

// A result cleared while its highlighting is under way lets its body go; the
// highlighted form that arrives later finds no body and asks for no redraw.
TEST_F(PageSessionTest, AHighlightThatEndsAfterTheResultWasClearedIsDropped) {
  PageSession session(driver_.launcher());
  int ready = 0;
  session.highlightInBackground([&] { ++ready; }, 0);
  run("json [1,2,3]");
  (void)session.snapshot();  // the plain body, with its highlighting under way
  send(R"({"type":"key","key":"Escape"})");
  (void)session.snapshot();
  for (int waits = 0; waits < 10; ++waits) {
    driver_.loop().waitForPost(std::chrono::milliseconds(100));
    driver_.loop().runPending();
  }
  EXPECT_EQ(ready, 0);
  const auto parsed = json::readJson(session.snapshot());
  ASSERT_TRUE(parsed);
  EXPECT_TRUE(at(*parsed, "shownResult").isNull());
  const auto shown = run("json [4]");
  EXPECT_NE(text(at(at(shown, "result"), "window"), "html").find('4'), std::string::npos);
}

}  // namespace
}  // namespace quorvix::ui
