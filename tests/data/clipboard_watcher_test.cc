#include "data/clipboard_watcher.h"

#include <gtest/gtest.h>

#include <thread>

#include "data/completion.h"
#include "platform/virtual_loop.h"
#include "text/utf16.h"

namespace quorvix::data {
namespace {

using std::chrono::milliseconds;

constexpr std::string_view kToken = "eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiIxIn0.c2ln";

class FakeClipboard final : public platform::Clipboard {
 public:
  std::optional<std::string> text;
  int reads = 0;
  bool fromOtherThread = false;
  // A clipboard told of its changes counts them; one that is not leaves
  // this empty.
  std::optional<std::uint64_t> changes;
  // Reads answered later, by the test, when set.
  bool answerLater = false;
  std::vector<ReadDone> pending;

  std::optional<std::uint64_t> changeCount() const override { return changes; }

  // What the app itself copied, while the clipboard still holds it.
  std::shared_ptr<const std::string> own;
  std::shared_ptr<const std::string> ownText() const override { return own; }

  std::function<void()> changed;
  void onChange(std::function<void()> listener) override { changed = std::move(listener); }
  // Another program copies, and the clipboard tells of it.
  void copiedElsewhere(std::optional<std::string> copied) {
    text = std::move(copied);
    changes = changes.value_or(0) + 1;
    if (changed) changed();
  }

  // Of the reads, those that asked only for news.
  int newsReads = 0;
  void readNewText(ReadDone done) override {
    ++newsReads;
    readText(std::move(done));
  }

  void readText(ReadDone done) override {
    ++reads;
    if (answerLater) {
      pending.push_back(std::move(done));
      return;
    }
    if (!fromOtherThread) {
      done(text);
      return;
    }
    std::thread([done = std::move(done), copy = text] { done(copy); }).join();
  }
};

class ClipboardWatcherTest : public ::testing::Test {
 protected:
  platform::VirtualLoop loop_;
  FakeClipboard clipboard_;
  platform::FixedClock clock_{1700000000000};
  CountingRandom random_;
  ClipboardWatcher watcher_{loop_, clipboard_, {clock_, random_}};

  // Puts the text on the clipboard and lets one poll see it.
  void copy(std::optional<std::string> text) {
    clipboard_.text = std::move(text);
    loop_.advance(milliseconds(1000));
  }

  std::vector<std::string> texts() const {
    std::vector<std::string> out;
    for (const auto& entry : watcher_.entries()) out.push_back(entry.text);
    return out;
  }
};

TEST_F(ClipboardWatcherTest, RecordsTheStartTextAtOnceAndPollsEverySecond) {
  clipboard_.text = "first";
  watcher_.start();
  loop_.runPending();
  ASSERT_EQ(texts(), (std::vector<std::string>{"first"}));
  const ClipboardEntry& entry = watcher_.entries().front();
  EXPECT_EQ(entry.id, "00010203-0405-4607-8809-0a0b0c0d0e0f");
  EXPECT_EQ(entry.timestamp, 1700000000000);
  EXPECT_EQ(entry.detectedTool, std::nullopt);

  watcher_.start();  // neither a second timer nor a poll
  EXPECT_EQ(clipboard_.reads, 1);
  EXPECT_EQ(loop_.armedTimers(), 1u);
  loop_.advance(milliseconds(999));
  EXPECT_EQ(clipboard_.reads, 1);
  loop_.advance(milliseconds(1));
  EXPECT_EQ(clipboard_.reads, 2);
  // Polls of a clipboard that does not count ask only for news.
  EXPECT_EQ(clipboard_.newsReads, 2);
}

TEST_F(ClipboardWatcherTest, RecordsEachChangeOnceNewestFirst) {
  watcher_.start();
  struct Step {
    std::optional<std::string> clipboard;
    std::vector<std::string> texts;
  };
  const Step steps[] = {
      {std::nullopt, {}},  // no text at all (an image)
      {"", {}},           {"A", {"A"}},           {"A", {"A"}},
      {"B", {"B", "A"}},  {"", {"B", "A"}},  // clearing keeps B as the last seen text
      {"B", {"B", "A"}},  {"A", {"A", "B", "A"}},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.clipboard.value_or("(none)"));
    copy(step.clipboard);
    EXPECT_EQ(texts(), step.texts);
  }
}

TEST_F(ClipboardWatcherTest, KeepsTwentyEntriesOfAtMost2000Units) {
  watcher_.start();
  for (int i = 0; i < 21; ++i) copy("text " + std::to_string(i));
  ASSERT_EQ(watcher_.entries().size(), 20u);
  EXPECT_EQ(texts().front(), "text 20");
  EXPECT_EQ(texts().back(), "text 1");

  const std::string longText(5000, 'x');
  copy(longText);
  copy(longText);
  EXPECT_EQ(texts().front(), std::string(2000, 'x'));
  EXPECT_EQ(texts()[1], "text 20");

  // A cut through a surrogate pair drops the pair's first half.
  copy(std::string(1999, 'y') + "😀z");
  EXPECT_EQ(texts().front(), std::string(1999, 'y'));
  copy(std::string(1998, 'y') + "😀z");
  EXPECT_EQ(text::utf16Length(texts().front()), 2000u);
}

TEST_F(ClipboardWatcherTest, DetectsTheWholeCopiedText) {
  watcher_.start();
  copy(std::string(kToken));
  EXPECT_EQ(watcher_.entries().front().detectedTool, "jwt");
  copy("just some prose");
  EXPECT_EQ(watcher_.entries().front().detectedTool, std::nullopt);
}

TEST_F(ClipboardWatcherTest, ListenersGetCopiesInSubscriptionOrderUntilRemoved) {
  std::string log;
  std::vector<ClipboardEntry> kept;
  const auto removeFirst = watcher_.subscribe([&](std::vector<ClipboardEntry> entries) {
    log += "1:" + std::to_string(entries.size()) + " ";
    entries.clear();  // the listener's own copy
  });
  watcher_.subscribe([&](std::vector<ClipboardEntry> entries) {
    log += "2:" + std::to_string(entries.size()) + " ";
    kept = std::move(entries);
  });
  EXPECT_EQ(log, "");
  watcher_.start();
  copy("A");
  EXPECT_EQ(log, "1:1 2:1 ");
  removeFirst();
  copy("B");
  EXPECT_EQ(log, "1:1 2:1 2:2 ");
  EXPECT_EQ(kept, watcher_.entries());
}

TEST_F(ClipboardWatcherTest, ReadsACountingClipboardOnlyAfterItsCountMoves) {
  struct Step {
    const char* what;
    std::uint64_t changes;
    std::optional<std::string> clipboard;
    int reads;  // in all, after a further 3 s
    std::vector<std::string> texts;
  };
  // A clipboard that cannot be read (on Wayland, while another window has
  // the focus) answers nothing until its count moves again, as it does
  // when the window gains the focus.
  const Step steps[] = {
      {"unchanged", 1, "A", 1, {"A"}},
      {"a new text", 2, "B", 2, {"B", "A"}},
      {"unreadable", 3, std::nullopt, 3, {"B", "A"}},
      {"readable again", 4, "C", 4, {"C", "B", "A"}},
      {"the same text owned anew", 5, "C", 5, {"C", "B", "A"}},
  };
  clipboard_.changes = 1;
  clipboard_.text = "A";
  watcher_.start();
  for (const auto& step : steps) {
    SCOPED_TRACE(step.what);
    clipboard_.changes = step.changes;
    clipboard_.text = step.clipboard;
    loop_.advance(milliseconds(3000));
    EXPECT_EQ(clipboard_.reads, step.reads);
    EXPECT_EQ(texts(), step.texts);
  }
  // Read after a change, the whole text is wanted: a paste may take it.
  EXPECT_EQ(clipboard_.newsReads, 0);
}

// A paste may take the text the watcher read instead of reading megabytes
// again, but only while the clipboard has told of no change since that read.
TEST_F(ClipboardWatcherTest, HoldsTheWholeCurrentTextOnlyWhileTheClipboardIsUnchanged) {
  const std::string large(5000, 'x');  // more than an entry keeps
  struct Step {
    const char* what;
    std::optional<std::uint64_t> changes;
    std::optional<std::string> clipboard;
    bool advance;  // let a poll read before looking
    std::optional<std::string> held;
  };
  const Step steps[] = {
      {"read at start", 1, large, true, large},
      {"copied anew, not read yet", 2, "B", false, std::nullopt},
      {"read", 2, "B", true, "B"},
      {"no text any more (an image)", 3, std::nullopt, true, std::nullopt},
      {"the same text as before, owned anew", 4, "B", true, "B"},
      {"a clipboard that stops counting", std::nullopt, "B", true, std::nullopt},
  };
  clipboard_.changes = steps[0].changes;
  clipboard_.text = steps[0].clipboard;
  watcher_.start();
  for (const auto& step : steps) {
    SCOPED_TRACE(step.what);
    clipboard_.changes = step.changes;
    clipboard_.text = step.clipboard;
    if (step.advance) loop_.advance(milliseconds(1000));
    EXPECT_EQ(watcher_.currentText(), step.held);
  }
}

TEST_F(ClipboardWatcherTest, HoldsNothingWhileAReadIsUnderWay) {
  clipboard_.changes = 1;
  clipboard_.answerLater = true;
  watcher_.start();
  clipboard_.pending.front()("A");
  clipboard_.pending.clear();
  loop_.advance(milliseconds(500));
  EXPECT_EQ(watcher_.currentText(), "A");
  clipboard_.changes = 2;
  loop_.advance(milliseconds(500));  // the next read begins and waits
  ASSERT_EQ(clipboard_.pending.size(), 1u);
  EXPECT_EQ(watcher_.currentText(), std::nullopt);
  clipboard_.pending.front()("B");
  clipboard_.pending.clear();
  loop_.advance(milliseconds(10));
  EXPECT_EQ(watcher_.currentText(), "B");
}

// A paste soon after a copy shares the watcher's read rather than reading
// megabytes a second time.
TEST_F(ClipboardWatcherTest, ReadCurrentSharesTheWatchersRead) {
  struct Case {
    const char* what;
    std::optional<std::uint64_t> changes;  // when asked
    bool readUnderWay;                     // the poll's read at this count waits
    std::optional<std::string> answer;     // what the read under way, or a new one, gets
    int reads;                             // in all, the start's included
    std::optional<std::string> given;
  };
  const Case cases[] = {
      {"held", 1, false, std::nullopt, 1, "A"},
      {"copied anew, a poll's read under way", 2, true, "B", 2, "B"},
      {"copied anew, no read yet", 2, false, "B", 2, "B"},
      {"copied anew, an image", 2, false, std::nullopt, 2, std::nullopt},
      {"a clipboard that does not count", std::nullopt, false, "B", 2, "B"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    platform::VirtualLoop loop;
    FakeClipboard clipboard;
    ClipboardWatcher watcher{loop, clipboard, {clock_, random_}};
    clipboard.changes = c.changes ? std::optional<std::uint64_t>(1) : std::nullopt;
    clipboard.text = "A";
    watcher.start();
    loop.runPending();
    clipboard.changes = c.changes;
    clipboard.answerLater = true;
    if (c.readUnderWay) watcher.poll();
    std::vector<std::optional<std::string>> given;
    std::shared_ptr<const std::string> givenText;
    std::size_t entriesWhenGiven = 0;
    watcher.readCurrent([&](std::optional<text::SharedText> text) {
      given.push_back(text ? std::optional(text->str()) : std::nullopt);
      if (text) givenText = text->shared();
      entriesWhenGiven = watcher.entries().size();
    });
    ASSERT_LE(clipboard.pending.size(), 1u);
    if (!clipboard.pending.empty()) clipboard.pending.front()(c.answer);
    loop.runPending();
    EXPECT_EQ(clipboard.reads, c.reads);
    EXPECT_EQ(given, std::vector<std::optional<std::string>>{c.given});
    // What the paste got, the watcher recorded from the same read; a
    // clipboard that does not count is read apart from the polls.
    if (c.changes) {
      EXPECT_EQ(watcher.entries().front().text, c.given.value_or("A"));
    }
    // The paste is answered before a new text is recorded: finding the
    // tool of megabytes takes a while.
    EXPECT_EQ(entriesWhenGiven, 1u);
    // Handed over, not copied: it may be megabytes.
    if (c.changes && c.given) {
      EXPECT_EQ(givenText, watcher.currentText()->shared());
    }
  }
}

TEST_F(ClipboardWatcherTest, AChangeDuringAReadIsReadAfterIt) {
  clipboard_.changes = 1;
  clipboard_.answerLater = true;
  watcher_.start();
  ASSERT_EQ(clipboard_.pending.size(), 1u);
  clipboard_.changes = 2;  // copied anew while the first read is under way
  loop_.advance(milliseconds(500));
  clipboard_.pending.front()("old");
  clipboard_.pending.clear();
  loop_.advance(milliseconds(500));
  ASSERT_EQ(clipboard_.pending.size(), 1u);
  clipboard_.pending.front()("new");
  clipboard_.pending.clear();
  loop_.advance(milliseconds(3000));
  EXPECT_EQ(clipboard_.reads, 2);
  EXPECT_EQ(texts(), (std::vector<std::string>{"new", "old"}));
}

// Told of a copy, the watcher reads it at once instead of at the next poll,
// unless a read is under way; the poll after it reads what came meanwhile.
TEST_F(ClipboardWatcherTest, ReadsACopyWhenTheClipboardTellsOfIt) {
  clipboard_.changes = 1;
  clipboard_.text = "A";
  clipboard_.answerLater = true;
  watcher_.start();
  ASSERT_EQ(clipboard_.pending.size(), 1u);
  clipboard_.copiedElsewhere("B");  // while the first read is under way
  EXPECT_EQ(clipboard_.reads, 1);
  clipboard_.pending.front()("A");
  clipboard_.pending.clear();
  loop_.advance(milliseconds(1000));
  ASSERT_EQ(clipboard_.pending.size(), 1u);
  clipboard_.pending.front()("B");
  clipboard_.pending.clear();
  loop_.advance(milliseconds(300));
  EXPECT_EQ(clipboard_.reads, 2);

  clipboard_.copiedElsewhere("C");
  EXPECT_EQ(clipboard_.reads, 3);  // at once, 700 ms before the poll
  ASSERT_EQ(clipboard_.pending.size(), 1u);
  clipboard_.pending.front()("C");
  clipboard_.pending.clear();
  loop_.runPending();
  EXPECT_EQ(texts(), (std::vector<std::string>{"C", "B", "A"}));
  EXPECT_EQ(watcher_.currentText(), std::optional<text::SharedText>("C"));
  loop_.advance(milliseconds(3000));  // the polls find nothing new to read
  EXPECT_EQ(clipboard_.reads, 3);
}

// The app's own copy is recorded and held as it is, the same text rather
// than a copy read back; another program's next copy is read again.
TEST_F(ClipboardWatcherTest, TakesTheAppsOwnCopyWithoutReadingItBack) {
  clipboard_.changes = 1;
  clipboard_.text = "A";
  watcher_.start();
  loop_.runPending();
  ASSERT_EQ(clipboard_.reads, 1);

  clipboard_.own = std::make_shared<const std::string>("copied here");
  clipboard_.copiedElsewhere("copied here");  // the notice of our own copy
  loop_.runPending();
  EXPECT_EQ(clipboard_.reads, 1);
  EXPECT_EQ(texts(), (std::vector<std::string>{"copied here", "A"}));
  const auto held = watcher_.currentText();
  ASSERT_TRUE(held);
  EXPECT_EQ(held->shared(), clipboard_.own);

  clipboard_.own = nullptr;
  clipboard_.copiedElsewhere("B");
  loop_.runPending();
  EXPECT_EQ(clipboard_.reads, 2);
  EXPECT_EQ(texts(), (std::vector<std::string>{"B", "copied here", "A"}));
}

TEST_F(ClipboardWatcherTest, ReadsCompletingOnAnotherThreadRecordOnTheLoop) {
  clipboard_.fromOtherThread = true;
  clipboard_.text = "A";
  watcher_.poll();
  watcher_.poll();
  EXPECT_TRUE(watcher_.entries().empty());
  loop_.runPending();
  EXPECT_EQ(texts(), (std::vector<std::string>{"A"}));
}

}  // namespace
}  // namespace quorvix::data
