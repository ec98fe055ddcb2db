/*
 * Drives the launcher as the page would, by JSON events, and checks the state it shows afterwards.
 * The fixture's helpers build an event and pass it through send to a HeadlessDriver, whose virtual
 * time moves on by advance events, so delays are tested to the millisecond without waiting. The
 * fake disk outlives the driver, which lets start() play a restart on the same data.
 * BackgroundRunTest adds real worker threads, whose answers must be awaited in real time before
 * the loop can deliver them. The last test wires the services by hand to control the moment at
 * which the launcher is destroyed.
 */
#include "ui/launcher.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "data/fake_disk.h"
#include "json/json_reader.h"
#include "json/json_writer.h"
#include "ui/headless_driver.h"
#include "ui/scripted_platform.h"

namespace quorvix::ui {
namespace {

constexpr std::int64_t kStart = 1'700'000'000'000;
constexpr const char* kDataPath = "/data/ai.quorvix.mac/quorvix.json";
constexpr const char* kJwt =
    "eyJhbGciOiJIUzI1NiIsInR5cCI6IkpXVCJ9."
    "eyJzdWIiOiIxMjM0NTY3ODkwIiwibmFtZSI6IkpvaG4gRG9lIiwiaWF0IjoxNTE2MjM5MDIyfQ."
    "SflKxwRJSMeKKF2QT4fwpMeJf36POk6yJV_adQssw5c";
constexpr const char* kAbcSha256 =
    "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";

// Events are assembled as text, so quotes and line breaks in the content must be escaped here, or
// a pasted document would break the JSON around it.
std::string quoted(std::string_view text) {
  std::string out;
  json::appendJsonString(out, text);
  return out;
}

// The launcher on a virtual loop, an in-memory disk and a scripted clipboard,
// driven through the same events the page sends.
class LauncherTest : public ::testing::Test {
 protected:
  void SetUp() override { start(); }

  // Also serves as a restart in the middle of a test. The old driver goes first: the assignment
  // alone would build the new one while the old still lived, and two launchers would share one
  // data file. The disk is kept, so saved settings, aliases and history are found again; a test
  // that wants a blank start replaces disk_ before calling this.
  void start() {
    driver_.reset();
    driver_ = std::make_unique<HeadlessDriver>(disk_, kDataPath, kStart);
  }

  // Fails the test if the driver refuses the event, so a misspelt event cannot pass for one
  // without effect. Tests that expect a refusal call handleLine themselves.
  std::string send(const std::string& event) {
    bool refused = false;
    auto answer = driver_->handleLine(event, &refused);
    EXPECT_FALSE(refused) << event << " -> " << answer;
    return answer;
  }
  // Replaces the whole text, as the page does after a keystroke, and gives no measured height.
  void edit(std::string_view text) {
    send(R"({"type":"edit","seq":1,"text":)" + quoted(text) + "}");
  }
  // Types `text` one character at a time, `gapMs` apart.
  void typeSlowly(std::string_view text, int gapMs) {
    // Sends each prefix in turn, with no pause after the last one, so that the caller's next
    // advance counts from the final edit. Ten characters make ten edits and nine gaps.
    for (std::size_t i = 1; i <= text.size(); ++i) {
      edit(text.substr(0, i));
      if (i < text.size()) advance(gapMs);
    }
  }
  void paste(std::string_view text) { send(R"({"type":"paste","text":)" + quoted(text) + "}"); }
  // The modifiers come in the order cmd, shift, ctrl. The event carries no key position, so
  // shortcuts are found from the key's value.
  void key(std::string_view name, bool cmd = false, bool shift = false, bool ctrl = false) {
    send(std::string(R"({"type":"key","key":)") + quoted(name) + R"(,"cmd":)" +
         (cmd ? "true" : "false") + R"(,"shift":)" + (shift ? "true" : "false") + R"(,"ctrl":)" +
         (ctrl ? "true" : "false") + "}");
  }
  void click(std::string_view target) {
    send(R"({"type":"click","target":)" + quoted(target) + "}");
  }
  void advance(int ms) { send(R"({"type":"advance","ms":)" + std::to_string(ms) + "}"); }
  // A missing value is sent as null and stands for a clipboard without text, which differs from an
  // empty string.
  void setClipboard(std::optional<std::string_view> text) {
    send(R"({"type":"clipboard","text":)" + (text ? quoted(*text) : std::string("null")) + "}");
  }

  const LauncherState& state() { return driver_->launcher().state(); }
  Launcher& launcher() { return driver_->launcher(); }
  // The marker keeps the absence of a result apart from a result whose output is empty.
  std::string shownOutput() {
    return state().shownResult ? state().shownResult->output.str() : std::string("<none>");
  }
  const std::optional<std::string>& copied() { return driver_->clipboard().lastWritten(); }

  std::shared_ptr<data::FakeDisk> disk_ = std::make_shared<data::FakeDisk>();
  std::unique_ptr<HeadlessDriver> driver_;
};

TEST_F(LauncherTest, PastedTokenRunsOnceFiftyMillisecondsLater) {
  paste(kJwt);
  advance(49);
  EXPECT_FALSE(state().shownResult);
  advance(1);
  ASSERT_TRUE(state().shownResult);
  EXPECT_TRUE(state().shownResult->success);
  // A second run would show up in two places: as another history entry and as a replaced result on
  // the undo stack. Both are checked again after the later timer has passed.
  EXPECT_EQ(state().recentHistory.size(), 1u);
  EXPECT_EQ(state().recentHistory[0].toolId, "jwt");
  // The auto-run timer armed by the paste finds the result and does nothing.
  advance(1000);
  EXPECT_EQ(state().recentHistory.size(), 1u);
  EXPECT_TRUE(state().undoStack.empty());
  EXPECT_FALSE(state().pipeTargets.empty());
}

// A ">" or "|" inside pasted content cuts it into pieces that could not run
// as a chain; the paste runs the content's own tool.
TEST_F(LauncherTest, PastedContentWithChainCharactersRunsAsThatContent) {
  struct Case {
    const char* pasted;
    const char* toolId;
    const char* outputStart;
  };
  const Case kCases[] = {
      {"<?xml version=\"1.0\"?>\n<a><b>x</b></a>", "xmljson", "{\n  \"b\": \"x\""},
      {"{\"rule\": \"a > b | c\"}", "json", "{\n  \"rule\": \"a > b | c\""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.pasted);
    // One launcher serves both cases, and without the clearing the second paste would be joined to
    // the first document.
    key("l", false, false, true);  // Ctrl+L: a clear line, no result
    paste(c.pasted);
    advance(50);
    ASSERT_TRUE(state().shownResult);
    EXPECT_TRUE(state().shownResult->success) << state().shownResult->error;
    EXPECT_TRUE(state().shownResult->output.view().starts_with(c.outputStart))
        << state().shownResult->output.view();
    EXPECT_TRUE(state().chainSteps.empty());
    ASSERT_FALSE(state().recentHistory.empty());
    EXPECT_EQ(state().recentHistory[0].toolId, c.toolId);
  }
}

TEST_F(LauncherTest, PasteIntoTextRunsThePastedPartAlone) {
  edit("hello ");
  paste(kJwt);
  EXPECT_EQ(state().inputText, std::string("hello ") + kJwt);
  advance(50);
  ASSERT_TRUE(state().shownResult);
  // The box holds both texts, but what ran and was recorded is the token without "hello " before
  // it.
  EXPECT_EQ(state().recentHistory.at(0).command, kJwt);
}

TEST_F(LauncherTest, TypedTimestampRunsFourHundredMillisecondsAfterTheLastEdit) {
  // The typing itself takes 900 ms, longer than the wait of 400 ms, so the wait has to start over
  // with the last character for the next 399 ms to stay quiet.
  typeSlowly("1700000000", 100);
  advance(399);
  EXPECT_FALSE(state().shownResult);
  advance(1);
  ASSERT_TRUE(state().shownResult);
  EXPECT_EQ(state().recentHistory.at(0).toolId, "epoch");
}

TEST_F(LauncherTest, EnterBeforeTheAutoRunRunsOnce) {
  edit("1700000000");
  advance(100);
  key("Enter");
  ASSERT_TRUE(state().shownResult);
  // Goes well past the 400 ms at which the edit would have run by itself; Enter has already
  // produced the result, so the history must stay at one entry.
  advance(1000);
  EXPECT_EQ(state().recentHistory.size(), 1u);
  EXPECT_TRUE(state().undoStack.empty());
}

TEST_F(LauncherTest, NamesAndAliasesNeverRunByThemselves) {
  // Even a complete slash command with its argument waits for Enter.
  for (const char* line : {"jwt", "b64", "json", "/b64 aGk="}) {
    SCOPED_TRACE(line);
    edit(line);
    advance(1000);
    EXPECT_FALSE(state().shownResult);
  }
}

TEST_F(LauncherTest, SuggestionRule) {
  struct Case {
    const char* line;
    const char* firstToolId;
    const char* firstLabel;
    int firstScore;
  };
  const Case kCases[] = {
      {"/b64 x", "base64", "/base64", 100},
      {"jwt x > json", "__chain", "\u26D3 Run chain", 100},
      {"/alias jd = jwt", "", "", 0},  // alias commands map to no tool and fall through
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.line);
    edit(c.line);
    // An empty id marks the alias line. Its rows, if there are any, come from ordinary matching,
    // so the check is just that none of them offers the command itself.
    if (*c.firstToolId == '\0') {
      for (const auto& row : state().suggestions) EXPECT_NE(row.label, "/alias");
      continue;
    }
    ASSERT_FALSE(state().suggestions.empty());
    EXPECT_EQ(state().suggestions[0].toolId, c.firstToolId);
    EXPECT_EQ(state().suggestions[0].label, c.firstLabel);
    EXPECT_EQ(state().suggestions[0].score, c.firstScore);
  }
  edit("   ");
  EXPECT_TRUE(state().suggestions.empty());
}

TEST_F(LauncherTest, ArrowsStayInsideTheRowsAndTabCompletesTheToolId) {
  edit("json");
  const int rows = static_cast<int>(state().suggestions.size());
  ASSERT_GE(rows, 2);
  key("ArrowUp");
  EXPECT_EQ(state().selectedIndex, 0);
  // Two presses more than there are rows, to show that the selection stops at the last row and
  // does not wrap round.
  for (int i = 0; i < rows + 2; ++i) key("ArrowDown");
  EXPECT_EQ(state().selectedIndex, rows - 1);
  key("ArrowUp");
  // Read before Tab, because the completion changes the line to which these rows belong.
  const auto expected = state().suggestions[static_cast<std::size_t>(rows - 2)].toolId + " ";
  key("Tab");
  EXPECT_EQ(state().inputText, expected);
  EXPECT_FALSE(state().shownResult);

  edit("jwt a > json");
  key("Tab");  // the chain row is never completed
  EXPECT_EQ(state().inputText, "jwt a > json");
  // Shift+Tab goes to the sidebar, which is open at the start, so one press closes it.
  key("Tab", false, true);
  EXPECT_FALSE(state().sidebarOpen);
}

TEST_F(LauncherTest, EscapeClearsExplanationThenResultThenText) {
  edit("{not json}");
  key("Enter");
  ASSERT_TRUE(state().shownResult);
  key("e", true);
  // Two typing steps of 12 ms, enough for some text to be there when Escape cuts the typing short.
  advance(24);
  EXPECT_FALSE(state().explainText.empty());
  key("Escape");
  EXPECT_TRUE(state().explainText.empty());
  advance(100);  // the typing never comes back
  EXPECT_TRUE(state().explainText.empty());
  EXPECT_TRUE(state().shownResult);
  key("Escape");
  EXPECT_FALSE(state().shownResult);
  EXPECT_EQ(state().inputText, "{not json}");
  key("Escape");
  EXPECT_EQ(state().inputText, "");
  // A fourth Escape finds nothing left to clear. It must not fail, and the version of the text
  // must not go backwards.
  const auto version = launcher().inputVersion();
  key("Escape");
  EXPECT_EQ(state().inputText, "");
  EXPECT_GE(launcher().inputVersion(), version);
}

// A dismissed result stays dismissed: Escape's second stage changes no text,
// so nothing may run the line again in the seconds after it.
TEST_F(LauncherTest, AResultClearedByEscapeDoesNotComeBack) {
  struct Case {
    const char* name;
    // The functions capture the fixture and not the driver, so they act on the launcher that
    // start() has just made for their case.
    std::function<void()> run;
  };
  const Case kCases[] = {
      {"pasted", [&] { paste(kJwt); }},
      {"typed, then auto-run", [&] { edit("1700000000"); }},
      {"typed, then Enter before the auto-run",
       [&] {
         edit("1700000000");
         advance(100);
         key("Enter");
       }},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    disk_ = std::make_shared<data::FakeDisk>();
    start();
    c.run();
    // Long enough for the 50 ms of a paste and the 400 ms of an edit, so each case has its result
    // before Escape is pressed.
    advance(600);
    ASSERT_TRUE(state().shownResult);
    key("Escape");
    // Steps of 50 ms over three seconds give 60 checks, so even a result that came back and went
    // again between them would have little room to hide.
    for (int ms = 0; ms < 3000; ms += 50) {
      advance(50);
      ASSERT_FALSE(state().shownResult) << "back after " << ms + 50 << " ms";
    }
    // A run whose result was withheld would still leave a second entry here.
    EXPECT_EQ(state().recentHistory.size(), 1u);
  }
}

// A long line runs on a worker thread, the loop free for keys meanwhile.
class BackgroundRunTest : public LauncherTest {
 protected:
  void SetUp() override {
    LauncherTest::SetUp();
    // Lines that reach this size run on a worker. The setting belongs to the launcher, so it has
    // to be made again after each start().
    launcher().runInBackground(kBackgroundRunBytes);
  }

  // One line of JSON of about 2 MB, a few tens of milliseconds to format.
  static std::string largeJson() {
    std::string text = "[";
    // Grows to twice the size at which lines go to a worker, so the text is well past the limit.
    // The comma comes before each element but the first, which keeps the array valid.
    for (int i = 0; text.size() < 2 * kBackgroundRunBytes; ++i) {
      if (i > 0) text += ',';
      text += R"({"id":)" + std::to_string(i) + R"(,"name":"item","tags":["a","b"]})";
    }
    return text + "]";
  }

  // Lets the worker's result reach the loop, however it ends.
  void awaitWorker() {
    // The worker runs in real time while the loop's clock is virtual. Each round waits up to 100
    // ms for a post and then runs it by an advance of zero, which leaves the timers where they
    // are. After 100 rounds, about ten seconds, the helper gives up and the assertion fails.
    for (int i = 0; i < 100 && launcher().runUnderWay(); ++i) {
      driver_->loop().waitForPost(std::chrono::milliseconds(100));
      advance(0);
    }
    ASSERT_FALSE(launcher().runUnderWay());
  }

  // What a person may do to the line while its worker is busy: its answer
  // then fits nothing shown.
  struct Change {
    const char* what;
    std::function<void()> apply;
  };
  std::vector<Change> changesOfTheLine() {
    // Both changes go through events, so they take the same path as a person's keys. The append
    // adds one character at the end without sending the long text again.
    return {{"typed into", [this] { send(R"({"type":"append","text":"x","seq":2})"); }},
            {"cleared by Escape", [this] { key("Escape"); }}};
  }

  // A fresh launcher with a long line pasted.
  void startWithALongPaste() {
    disk_ = std::make_shared<data::FakeDisk>();
    start();
    launcher().runInBackground(kBackgroundRunBytes);
    paste(largeJson());
  }

  // The status bar as the snapshot of an advance by `ms` tells it.
  std::string statusBarAfter(int ms) {
    // The answer to an event is a JSON snapshot, and the status is read from there because that is
    // what the page gets to see. An advance of zero takes a snapshot without moving time.
    const auto snapshot =
        json::readJson(send(R"({"type":"advance","ms":)" + std::to_string(ms) + "}"));
    return snapshot->asObject().find("statusBar")->asString();
  }
};

TEST_F(BackgroundRunTest, ALongPasteIsShownOnceWhenItsRunEnds) {
  const std::string json = largeJson();
  paste(json);
  // The paste's run starts at 50 ms. The worker's answer has to come back through the loop, so the
  // bar shows a run under way until it is delivered.
  EXPECT_EQ(statusBarAfter(50), "running");
  awaitWorker();
  EXPECT_EQ(statusBarAfter(0), "result");
  ASSERT_TRUE(state().shownResult);
  EXPECT_TRUE(state().shownResult->success);
  EXPECT_TRUE(state().shownResult->output.view().starts_with("[\n  {\n    \"id\": 0,"));
  // The line's own auto-run leaves alone the line whose run was under way.
  advance(1000);
  EXPECT_EQ(state().recentHistory.size(), 1u);
  EXPECT_TRUE(state().undoStack.empty());
}

TEST_F(BackgroundRunTest, AResultForALineChangedMeanwhileIsNotShown) {
  for (const Change& c : changesOfTheLine()) {
    SCOPED_TRACE(c.what);
    startWithALongPaste();
    advance(50);
    // Nothing is shown yet at this point, so Escape goes straight to its last stage and clears the
    // text.
    c.apply();
    EXPECT_NE(statusBarAfter(0), "running");  // the run under way is not the line's
    awaitWorker();
    // Gives a late run of the changed line its chance as well; neither change may end with a
    // result on show.
    advance(1000);
    EXPECT_FALSE(state().shownResult);
  }
}

// Explaining a document reads it whole: for a long line that happens on a
// worker thread, and only an answer that still fits the line is typed out.
TEST_F(BackgroundRunTest, TheExplanationOfALongLineIsMadeOffTheLoop) {
  paste(largeJson());
  awaitWorker();
  advance(1000);
  key("e", true);
  // With a short line explainTyping is true as soon as the key is handled. Here it must still be
  // false, since the text to type does not exist yet.
  EXPECT_FALSE(state().explainTyping);  // not made on the loop's thread
  for (int i = 0; i < 100 && !state().explainTyping; ++i) {
    driver_->loop().waitForPost(std::chrono::milliseconds(100));
    advance(0);
  }
  // A minute of virtual time is 5000 typing steps, room for 15,000 units, so the explanation is
  // complete when it is compared.
  advance(60000);
  EXPECT_TRUE(state().explainText.starts_with("Valid JSON \u2014 array with "))
      << state().explainText;
}

TEST_F(BackgroundRunTest, AnExplanationForALineChangedMeanwhileIsNotShown) {
  for (const Change& c : changesOfTheLine()) {
    SCOPED_TRACE(c.what);
    startWithALongPaste();
    awaitWorker();
    advance(1000);
    key("e", true);
    c.apply();
    // The worker's answer reaches the loop and is dropped there; time stands
    // still meanwhile, so that no later run clears what it might type.
    for (int i = 0; i < 10; ++i) {
      // Up to ten waits of 100 ms give the worker about a second of real time to answer; the state
      // is checked after each, so typing that starts is caught at once.
      driver_->loop().waitForPost(std::chrono::milliseconds(100));
      advance(0);
      ASSERT_FALSE(state().explainTyping) << "after " << (i + 1) * 100 << " ms";
    }
  }
}

TEST_F(LauncherTest, ExplanationTypesThreeUnitsEveryTwelveMilliseconds) {
  edit("{not json}");
  key("Enter");
  key("e", true);
  EXPECT_TRUE(state().explainTyping);
  EXPECT_EQ(state().explainText, "");
  advance(12);
  EXPECT_EQ(state().explainText, "Inv");
  advance(12);
  // Two steps of three units give six characters: "Inv", then "Invali".
  EXPECT_EQ(state().explainText, "Invali");
  advance(10000);
  EXPECT_FALSE(state().explainTyping);
  EXPECT_TRUE(state().explainText.starts_with("Invalid JSON: "));
}

TEST_F(LauncherTest, UndoAfterTwoPipeTos) {
  edit(std::string("jwt ") + kJwt);
  key("Enter");
  const auto jwtOutput = shownOutput();
  click("pipe:json");
  const auto jsonOutput = shownOutput();
  click("pipe:base64");
  // The steps hold the two tools piped to and not the jwt run they began with, so the saved
  // pipeline is named from json and base64 alone.
  ASSERT_EQ(state().chainSteps.size(), 2u);
  EXPECT_EQ(state().chainSteps[0].toolId, "json");
  EXPECT_EQ(state().chainSteps[1].toolId, "base64");
  // The header still names the input line's tool.
  ASSERT_NE(launcher().headerTool(), nullptr);
  EXPECT_EQ(launcher().headerTool()->id, "jwt");

  click("chain-save");
  ASSERT_EQ(state().savedPipelines.size(), 1u);
  EXPECT_EQ(state().savedPipelines[0].name, "json \u2192 base64");

  key("z", true);
  EXPECT_EQ(shownOutput(), jsonOutput);
  key("z", true);
  EXPECT_EQ(shownOutput(), jwtOutput);
  // Three results make two replacements, so two undos empty the stack and the third leaves the
  // first result in place.
  key("z", true);
  EXPECT_EQ(shownOutput(), jwtOutput);
  EXPECT_EQ(state().chainSteps.size(), 2u);  // undo leaves the steps alone
  // Results made by piping are not recorded; the one entry is the line that was entered.
  EXPECT_EQ(state().recentHistory.size(), 1u);
}

TEST_F(LauncherTest, UndoStackKeepsTwentyOneResults) {
  edit("uuid");
  // Cmd+Enter runs again where plain Enter would copy the result. The first of the 23 runs
  // replaces nothing, so 22 results are pushed and the oldest of them has to go.
  for (int run = 0; run < 23; ++run) key("Enter", true);  // 22 replacements
  ASSERT_EQ(state().undoStack.size(), 21u);
  const auto newestReplaced = state().undoStack.back().output.str();
  key("z", true);
  // Each run makes a new random identifier, so equal text shows that undo took the newest entry
  // and not just some entry.
  EXPECT_EQ(shownOutput(), newestReplaced);
}

TEST_F(LauncherTest, CopiedNoticeEndsWithTheFirstCopysTimer) {
  edit("b64 hello");
  key("Enter");
  // The first Enter runs the line, and the second finds a success on show and copies it.
  key("Enter");
  EXPECT_TRUE(state().copied);
  EXPECT_EQ(copied(), "aGVsbG8=");
  advance(1000);
  key("Enter");
  EXPECT_TRUE(state().copied);
  // The notice ends 1200 ms after the first copy, although the second was made at 1000 ms; that
  // copy counts but does not extend the notice.
  advance(199);
  EXPECT_TRUE(state().copied);
  advance(1);
  EXPECT_FALSE(state().copied);
  EXPECT_EQ(launcher().copyCount(), 2u);
}

TEST_F(LauncherTest, FailedClipboardWriteShowsNoNotice) {
  edit("b64 hello");
  key("Enter");
  // The clipboard breaks after the run, so the result is there and just the copying fails.
  driver_->clipboard().setBroken(true);
  key("Enter");
  EXPECT_FALSE(state().copied);
  EXPECT_EQ(launcher().copyCount(), 0u);
}

TEST_F(LauncherTest, DeepLinkEventRunsEachUrlInOrder) {
  // The text that is no URL is passed over without the event being refused. The last one is
  // decoded once: %25 becomes a percent sign, so "a%2520b" turns into "a%20b" and not into "a b".
  send(
      R"({"type":"deeplink","urls":["quorvix://json?q=%5B1%2C2%5D","not a url","quorvix:url/a%2520b"]})");
  EXPECT_EQ(state().inputText, "url a%20b");
  ASSERT_TRUE(state().shownResult);
  ASSERT_EQ(state().recentHistory.size(), 2u);
  EXPECT_EQ(state().recentHistory[0].command, "url a%20b");
  EXPECT_EQ(state().recentHistory[1].command, "json [1,2]");
  // The second run replaced the first one's result, which can therefore be brought back by undo.
  EXPECT_EQ(state().undoStack.size(), 1u);
}

TEST_F(LauncherTest, SlashCommandsFallBackToTheClipboardAndDefaults) {
  struct Case {
    const char* line;
    std::optional<const char*> clipboard;
    const char* toolId;
    const char* outputStart;
  };
  const Case kCases[] = {
      {"/uuid", std::nullopt, "uuid", ""},
      {"/epoch", std::nullopt, "epoch", ""},
      {"/b64 aGk=", "ignored", "base64", "hi"},
      {"/jwt", kJwt, "jwt", ""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.line);
    // Set for each case, also when it is null, so that no case sees the text left by the one
    // before.
    setClipboard(c.clipboard ? std::optional<std::string_view>(*c.clipboard) : std::nullopt);
    edit(c.line);
    key("Enter");
    ASSERT_TRUE(state().shownResult);
    EXPECT_TRUE(state().shownResult->success) << state().shownResult->error;
    // An empty start matches whatever is shown; it is used where the output depends on the moment
    // or on chance. "/b64 aGk=" has its own argument, so it decodes that to "hi" and leaves the
    // clipboard unread.
    EXPECT_TRUE(shownOutput().starts_with(c.outputStart)) << shownOutput();
    ASSERT_FALSE(state().recentHistory.empty());
    // The history keeps the line as it was typed, not the text taken from the clipboard.
    EXPECT_EQ(state().recentHistory[0].command, c.line);
    EXPECT_EQ(state().recentHistory[0].toolId, c.toolId);
  }
}

TEST_F(LauncherTest, QuickRunHashOnTheClipboardShowsTheDigests) {
  setClipboard("abc");
  key("7", true);
  EXPECT_EQ(state().inputText, "hash abc");
  ASSERT_TRUE(state().shownResult);
  // Copying gives the SHA-256 digest alone, while the output on show also carries its label.
  EXPECT_EQ(state().shownResult->copyText(), kAbcSha256);
  EXPECT_NE(shownOutput().find("SHA-256"), std::string::npos);
  EXPECT_TRUE(state().shownResult->meta.empty());
  EXPECT_EQ(state().recentHistory.at(0).command, "hash abc");
  EXPECT_FALSE(state().pipeTargets.empty());
}

TEST_F(LauncherTest, QuickRunKeys) {
  struct Case {
    const char* key;
    bool cmd, ctrl, shift;
    std::optional<const char*> clipboard;
    const char* input;
  };
  // The flags here are listed as cmd, ctrl, shift, but key() takes shift before ctrl, so the call
  // below swaps the last two.
  const Case kCases[] = {
      {"1", true, false, false, std::nullopt, "epoch now"},
      {"1", false, true, false, std::nullopt, "epoch now"},
      {"!", true, false, true, std::nullopt, "epoch now"},  // Cmd+Shift+1 by value
      {"3", true, false, false, "{\n  \"a\": 1\n}", "json {\n  \"a\": 1\n}"},
      {"6", true, false, false, std::nullopt, "uuid 1"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.key);
    setClipboard(c.clipboard ? std::optional<std::string_view>(*c.clipboard) : std::nullopt);
    key("l", true);
    const int height = launcher().inputHeight();
    key(c.key, c.cmd, c.shift, c.ctrl);
    EXPECT_EQ(state().inputText, c.input);
    // The text put in by a quick run does not resize the box: the JSON case fills in three lines
    // and the height stays as Cmd+L left it.
    EXPECT_EQ(launcher().inputHeight(), height);
    ASSERT_TRUE(state().shownResult);
    EXPECT_TRUE(state().shownResult->success);
  }
}

TEST_F(LauncherTest, EnterCopiesASuccessAndRerunsAFailure) {
  edit("b64 hi");
  key("Enter");
  key("Enter", false, true);  // Shift+Enter copies too
  EXPECT_EQ(copied(), "aGk=");
  key("Enter", true);  // Cmd+Enter runs again
  // A copy leaves the undo stack alone, so the one entry comes from the run forced by Cmd+Enter.
  EXPECT_EQ(state().undoStack.size(), 1u);

  edit("jwt nope");
  key("Enter");
  ASSERT_TRUE(state().shownResult);
  EXPECT_FALSE(state().shownResult->success);
  EXPECT_TRUE(state().pipeTargets.empty());
  key("Enter");
  EXPECT_EQ(state().undoStack.size(), 2u);
}

TEST_F(LauncherTest, ChainShowsStepsAndRecordsNothing) {
  edit(std::string("jwt ") + kJwt + " > json");
  ASSERT_EQ(state().suggestions.at(0).toolId, "__chain");
  click("suggestion:0");
  ASSERT_TRUE(state().shownResult);
  // A typed chain counts its first tool as a step too, so jwt and json make two; piping from a
  // finished result lists just the tools piped to.
  EXPECT_EQ(state().chainSteps.size(), 2u);
  EXPECT_FALSE(state().pipeTargets.empty());
  EXPECT_TRUE(state().recentHistory.empty());
}

TEST_F(LauncherTest, AliasCommands) {
  edit("/alias jd = jwt");
  key("Enter");
  ASSERT_TRUE(state().shownResult);
  EXPECT_TRUE(state().shownResult->success);
  EXPECT_EQ(state().shownResult->copyText(), "jd");
  EXPECT_TRUE(state().pipeTargets.empty());
  EXPECT_TRUE(state().recentHistory.empty());

  edit(std::string("jd ") + kJwt);
  key("Enter");
  ASSERT_EQ(state().recentHistory.size(), 1u);
  // The entry names the tool behind the alias, so the history does not depend on the alias name.
  EXPECT_EQ(state().recentHistory[0].toolId, "jwt");

  edit("/aliases");
  key("Enter");
  EXPECT_NE(shownOutput().find("jd"), std::string::npos);
  edit("/alias nothing");
  key("Enter");
  EXPECT_FALSE(state().shownResult->success);

  // A new launcher on the same file knows the alias.
  start();
  edit(std::string("jd ") + kJwt);
  key("Enter");
  EXPECT_TRUE(state().shownResult->success);
}

TEST_F(LauncherTest, StartUpReadsThemeAndWelcomeFromTheFile) {
  EXPECT_TRUE(state().onboardingOpen);
  EXPECT_EQ(state().theme, Theme::Dark);
  click("get-started");
  EXPECT_FALSE(state().onboardingOpen);
  key("d", true);
  EXPECT_EQ(state().theme, Theme::Light);
  start();
  EXPECT_FALSE(state().onboardingOpen);
  EXPECT_EQ(state().theme, Theme::Light);

  struct Case {
    const char* stored;
    bool welcome;
  };
  // The stored value is judged as JavaScript judges truth: false, 0, the empty string and null
  // count as not onboarded, while 1 and a filled string count as done.
  const Case kCases[] = {{"false", true}, {"0", true},  {"\"\"", true},    {"null", true},
                         {"true", false}, {"1", false}, {"\"yes\"", false}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.stored);
    // The theme is spelt with a capital letter here, which is not accepted as the light theme, so
    // the dark default applies.
    disk_->setFile(kDataPath, std::string(R"({"onboarded":)") + c.stored + R"(,"theme":"Light"})");
    start();
    EXPECT_EQ(state().onboardingOpen, c.welcome);
    EXPECT_EQ(state().theme, Theme::Dark);
  }
}

TEST_F(LauncherTest, FavouriteStarAndSidebarRows) {
  edit(std::string("jwt ") + kJwt);
  key("Enter");
  click("pipe:json");
  click("star");  // the header tool, jwt
  EXPECT_EQ(state().favoriteIds, std::vector<std::string>{"jwt"});
  click("sidebar-favorite:jwt");
  // A favourite fills in its id and a space, ready for an argument, whereas the recent row below
  // runs its command and adds a second history entry.
  EXPECT_EQ(state().inputText, "jwt ");

  click("sidebar-recent:0");
  EXPECT_EQ(state().inputText, std::string("jwt ") + kJwt);
  EXPECT_EQ(state().recentHistory.size(), 2u);

  click("settings-button");
  click("clear-history");
  EXPECT_TRUE(state().recentHistory.empty());
  EXPECT_TRUE(state().settingsOpen);
}

// A large run keeps only a preview in the data file; a recent row still
// runs the whole command after a restart, and says so when it is gone.
TEST_F(LauncherTest, ARecentRowRerunsALargeCommandWhole) {
  std::string document = "[";
  while (document.size() < (20u << 20)) document += "12345678,";  // a 20 MB paste
  // The loop leaves a comma at the end, and the closing zero after it makes the array valid.
  document += "0]";
  const std::string command = "json " + document;
  edit(command);
  key("Enter");
  const std::string firstOutput = shownOutput();
  ASSERT_NE(firstOutput, "<none>");
  start();
  ASSERT_EQ(state().recentHistory.size(), 1u);
  // After the restart the list holds a short preview, so the whole command has to be read from its
  // own file when the row is clicked.
  EXPECT_LT(state().recentHistory[0].command.size(), 4096u);

  click("recent:0");
  // Compared inside EXPECT_TRUE on purpose: EXPECT_EQ would print both texts of 20 MB if they
  // differed.
  EXPECT_TRUE(state().inputText == command);
  EXPECT_TRUE(shownOutput() == firstOutput);
  EXPECT_EQ(state().recentHistory.size(), 2u);

  // Takes away the stored commands but leaves the data file, so the row is still listed when its
  // content is gone.
  for (const std::string& path : disk_->paths()) {
    if (path.find("/quorvix-payloads/") != std::string::npos) disk_->removeFile(path);
  }
  click("recent:0");
  ASSERT_TRUE(state().shownResult.has_value());
  EXPECT_TRUE(state().shownResult->error.starts_with("Could not read the stored command"));
}

TEST_F(LauncherTest, UserEditSetsHeightAndClearAllResetsIt) {
  send(R"({"type":"edit","seq":1,"text":"a\nb\nc","height":90})");
  EXPECT_EQ(launcher().inputHeight(), 90);
  send(R"({"type":"edit","seq":2,"text":"a","height":5})");
  // A measured height is held within the box's bounds: 5 is raised to the minimum, and 900 further
  // down is cut to the maximum.
  EXPECT_EQ(launcher().inputHeight(), kMinInputHeight);
  send(R"({"type":"edit","seq":3,"text":"a","height":900})");
  EXPECT_EQ(launcher().inputHeight(), kMaxInputHeight);
  key("Escape");  // the third stage leaves the height alone
  EXPECT_EQ(launcher().inputHeight(), kMaxInputHeight);
  key("l", true);
  EXPECT_EQ(launcher().inputHeight(), kMinInputHeight);
  // Typed at the end of a text too large for the box, unmeasured: each line
  // break adds a line.
  send(R"({"type":"append","seq":4,"text":"b\nc\n"})");
  EXPECT_EQ(launcher().inputHeight(), kMinInputHeight + 40);
  send(R"({"type":"append","seq":5,"text":"d","height":70})");
  // A height measured by the page takes the place of the estimate, even when it is smaller.
  EXPECT_EQ(launcher().inputHeight(), 70);
}

// A text the page did not measure takes 20 px a line within the box's
// bounds; lines past the tallest box are not counted.
TEST_F(LauncherTest, AnUnmeasuredTextTakesAHeightByItsLines) {
  // The first line takes 44 px and each line break adds 20: five breaks give 44 + 100 = 144, and
  // the sixth reaches the tallest box, where 40 breaks end up too.
  const struct {
    std::string text;
    int height;
  } cases[] = {
      {"a", 44},
      {"a\nb", 64},
      {"\n\n\n\n\n", 144},
      {"1\n2\n3\n4\n5\n6", 144},
      {"1\n2\n3\n4\n5\n6\n7", kMaxInputHeight},
      {std::string(40, '\n'), kMaxInputHeight},
  };
  int seq = 1;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    send(R"({"type":"edit","seq":)" + std::to_string(seq++) + R"(,"text":)" +
         quoted(std::string_view(c.text)) + "}");
    EXPECT_EQ(launcher().inputHeight(), c.height);
  }
}

TEST_F(LauncherTest, WindowKeysReachTheWindow) {
  key("w", true);
  EXPECT_FALSE(driver_->window().visible);
  // Minimizing is sent with Ctrl and the other keys with Cmd, so both modifiers are seen to reach
  // the window's shortcuts.
  key("m", false, false, true);
  EXPECT_TRUE(driver_->window().minimized);
  key("b", true);
  EXPECT_FALSE(state().sidebarOpen);
  key(",", true);
  EXPECT_TRUE(state().settingsOpen);
  key("b", true);  // works under the overlay
  EXPECT_TRUE(state().sidebarOpen);
}

TEST_F(LauncherTest, RefusedEventsChangeNothing) {
  // The events fail at different depths: no JSON, no object, an unknown type, a missing field, a
  // bad target and a number out of range. An advance of 3,600,001 ms is one past an hour.
  const char* kEvents[] = {
      "not json",
      "[]",
      R"({"type":"fly"})",
      R"({"type":"edit"})",
      R"({"type":"click","target":"suggestion:x"})",
      R"({"type":"click","target":"quick:10"})",
      R"({"type":"advance","ms":-1})",
      R"({"type":"advance","ms":3600001})",
  };
  edit("keep");
  for (const char* event : kEvents) {
    SCOPED_TRACE(event);
    bool refused = false;
    // Called directly because send() would report the refusal as a failure.
    const auto answer = driver_->handleLine(event, &refused);
    EXPECT_TRUE(refused);
    EXPECT_TRUE(answer.starts_with(R"({"type":"error")"));
    EXPECT_EQ(state().inputText, "keep");
  }
}

// Completions of saves still queued when the launcher goes (the app
// quitting) only reach the loop, where the launcher is found gone; nothing
// touches it on the writer's thread. The sanitized run of this test catches
// the use after free it guards against.
TEST(LauncherLifetime, SavesInFlightAtQuitNeverReachTheLauncher) {
  auto disk = std::make_shared<data::FakeDisk>();
  platform::VirtualLoop loop;
  VirtualClock clock(loop, kStart);
  platform::SystemRandom random;
  ScriptedClipboard clipboard;
  RecordingWindow window;
  ScriptedDeepLinks deepLinks;
  engine::CommandEngine engine(tools::ToolEnv{clock, random});
  auto file = data::openDataFile(disk, kDataPath, clock);
  data::ClipboardWatcher watcher(loop, clipboard, tools::ToolEnv{clock, random});
  // The writer waits for this lock, so every save below is still queued
  // when the launcher is destroyed.
  auto held = disk->lockFile(std::string(kDataPath) + ".lock");
  ASSERT_TRUE(held);
  // Created after the services whose references it takes, so it is also destroyed before them if
  // an assertion ends the test early.
  auto launcher = std::make_unique<Launcher>(
      LauncherServices{loop, engine, *file, clipboard, watcher, window, deepLinks});
  launcher->start();
  // Lets the work posted by start() finish, so that what remains afterwards belongs to the three
  // saves.
  loop.runPending();
  launcher->clearHistory();
  launcher->dismissOnboarding();
  launcher->setTheme(Theme::Light);
  launcher.reset();
  // The lock has to go before the flush, because the writer cannot proceed while it is held.
  held->reset();
  ASSERT_TRUE(file->flush());
  // The saves are done by now and their completions wait in the loop; running them is the moment
  // at which they must find the launcher gone.
  loop.runPending();
  // Quitting must not lose the saves either: the welcome dismissed just before the end is in the
  // file.
  EXPECT_TRUE(disk->file(kDataPath).value_or("").find("\"onboarded\": true") != std::string::npos);
}

}  // namespace
}  // namespace quorvix::ui
