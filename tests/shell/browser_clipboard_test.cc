#include "shell/browser_clipboard.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/virtual_loop.h"

namespace quorvix::shell {
namespace {

using std::chrono::milliseconds;
using PageId = BrowserClipboard::PageId;

// A clipboard whose sender records each message and hands it to `page`
// (none: no page is connected).
struct Fixture {
  Fixture() {
    clipboard.setSender([this](const std::string& message) -> std::optional<PageId> {
      if (page) sent.push_back(message);
      return page;
    });
  }

  // Starts a read; the result lands in `read` (outer empty: not completed).
  void startRead() {
    clipboard.readText([this](std::optional<std::string> text) { read = std::move(text); });
  }
  void startNewsRead() {
    clipboard.readNewText([this](std::optional<std::string> text) { read = std::move(text); });
  }
  void startWrite(std::string text) {
    clipboard.writeText(std::move(text), [this](bool ok) { written = ok; });
  }

  platform::VirtualLoop loop;
  BrowserClipboard clipboard{loop};
  std::optional<PageId> page = 7;
  std::vector<std::string> sent;
  std::optional<std::optional<std::string>> read;
  std::optional<bool> written;
};

TEST(BrowserClipboard, RequestsAreMessagesToThePage) {
  Fixture f;
  f.startRead();
  f.startWrite("say \"hi\"\n");
  f.startWrite(std::string("lone \xED\xA0\x80 surrogate"));  // WTF-8 for U+D800
  ASSERT_EQ(f.sent.size(), 3u);
  EXPECT_EQ(f.sent[0], R"({"type":"clipboard-read","id":1})");
  EXPECT_EQ(f.sent[1], R"({"type":"clipboard-write","id":2,"text":"say \"hi\"\n"})");
  EXPECT_EQ(f.sent[2],
            "{\"type\":\"clipboard-write\",\"id\":3,\"text\":\"lone \xEF\xBF\xBD surrogate\"}");
}

TEST(BrowserClipboard, ReadRepliesGiveTheTextOrNone) {
  struct Case {
    const char* reply;
    std::optional<std::string> text;
  };
  const Case kCases[] = {
      {R"({"type":"clipboard-text","id":1,"text":"eyJhbGciOiJIUzI1NiJ9"})", "eyJhbGciOiJIUzI1NiJ9"},
      {R"({"type":"clipboard-text","id":1,"text":""})", ""},
      {R"({"type":"clipboard-text","id":1,"text":null})", std::nullopt},
      {R"({"type":"clipboard-text","id":1})", std::nullopt},
      {R"({"type":"clipboard-text","id":1,"text":42})", std::nullopt},
      {R"({"id":1.0,"text":"x\u00e9","type":"clipboard-text"})", "x\xC3\xA9"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.reply);
    Fixture f;
    f.startRead();
    EXPECT_TRUE(f.clipboard.takeReply(7, c.reply));
    ASSERT_TRUE(f.read.has_value());
    EXPECT_EQ(*f.read, c.text);
    EXPECT_EQ(f.loop.armedTimers(), 0u);
  }
}

// A long text comes apart from its reply's JSON, as a binary message does.
TEST(BrowserClipboard, AReadsTextMayComeApartFromItsReply) {
  struct Case {
    const char* reply;
    std::string apart;
    bool taken;
    std::optional<std::string> text;
  };
  const std::string megabyte(1 << 20, 'a');
  const Case kCases[] = {
      {R"({"type":"clipboard-text","id":1})", megabyte + "\xC3\xA9\n", true,
       megabyte + "\xC3\xA9\n"},
      {R"({"type":"clipboard-text","id":1,"text":"x"})", "y", true, std::nullopt},
      {R"({"type":"clipboard-text","id":1})", "caf\xE9", true, std::nullopt},
      {R"({"type":"clipboard-written","id":1,"ok":true})", "x", false, std::nullopt},
      {R"({"type":"paste","text":"clipboard-text"})", "x", false, std::nullopt},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.reply);
    Fixture f;
    f.startRead();
    std::string apart = c.apart;
    EXPECT_EQ(f.clipboard.takeReplyWithText(7, c.reply, apart), c.taken);
    if (!c.taken) {
      EXPECT_FALSE(f.read.has_value());
      EXPECT_EQ(apart, c.apart);  // left whole for the event it is
      continue;
    }
    ASSERT_TRUE(f.read.has_value());
    EXPECT_EQ(*f.read, c.text);
  }
}

// A page answers "unchanged" for the text it sent last; the clipboard keeps
// that text per page, so the answer (or a paste that takes the held text)
// never borrows another page's text.
TEST(BrowserClipboard, UnchangedRepliesRepeatThatPagesLastText) {
  Fixture f;
  EXPECT_EQ(f.clipboard.heldText(7), std::nullopt);
  f.startRead();
  EXPECT_TRUE(f.clipboard.takeReply(7, R"({"type":"clipboard-text","id":1,"text":"big"})"));
  f.startRead();
  EXPECT_TRUE(f.clipboard.takeReply(7, R"({"type":"clipboard-text","id":2,"unchanged":true})"));
  ASSERT_TRUE(f.read.has_value());
  EXPECT_EQ(*f.read, std::optional<std::string>("big"));
  EXPECT_EQ(f.clipboard.heldText(7), std::optional<std::string>("big"));
  EXPECT_EQ(f.clipboard.heldText(8), std::nullopt);
  f.clipboard.pageClosed(7);
  EXPECT_EQ(f.clipboard.heldText(7), std::nullopt);
  f.startRead();
  EXPECT_TRUE(f.clipboard.takeReply(7, R"({"type":"clipboard-text","id":3,"unchanged":true})"));
  ASSERT_TRUE(f.read.has_value());
  EXPECT_EQ(*f.read, std::nullopt);
}

// The watcher polls for news each second: the text the page repeats as
// "unchanged" is given to it once, not copied again at every poll, though a
// plain read still gets it whole.
TEST(BrowserClipboard, AReaderOfNewsGetsEachTextOnce) {
  struct Step {
    bool onlyNew;
    const char* reply;  // after the id
    std::optional<std::string> given;
  };
  const Step steps[] = {
      {true, R"("text":"big"})", "big"},
      {true, R"("unchanged":true})", std::nullopt},
      {false, R"("unchanged":true})", "big"},
      {false, R"("text":"new"})", "new"},
      {true, R"("unchanged":true})", "new"},  // a plain read had it first
      {true, R"("unchanged":true})", std::nullopt},
      {true, R"("text":"new"})", "new"},  // sent again, as after a reconnect
      {true, R"("text":null})", std::nullopt},
  };
  Fixture f;
  int id = 0;
  for (const auto& step : steps) {
    SCOPED_TRACE(++id);
    f.read.reset();
    if (step.onlyNew) {
      f.startNewsRead();
    } else {
      f.startRead();
    }
    const std::string reply =
        R"({"type":"clipboard-text","id":)" + std::to_string(id) + "," + step.reply;
    EXPECT_TRUE(f.clipboard.takeReply(7, reply));
    ASSERT_TRUE(f.read.has_value());
    EXPECT_EQ(*f.read, step.given);
  }
}

// The page writes the launcher's copies and answers the next read
// "unchanged" rather than read megabytes back: a text it took is the one it
// holds, news once to the watcher and whole to a read or a paste; a text it
// refused changes nothing.
TEST(BrowserClipboard, AWrittenTextIsWhatThePageHolds) {
  enum class Ask { news, read, write };
  struct Step {
    Ask ask;
    std::string written;  // for a write
    const char* reply;    // after the id
    std::optional<std::string> given;
    std::optional<std::string> held;
  };
  const std::string lone("a \xED\xA0\x80 b");  // WTF-8 for U+D800
  const Step steps[] = {
      {Ask::news, "", R"("text":"old"})", "old", "old"},
      {Ask::write, "copied", R"("ok":true})", std::nullopt, "copied"},
      {Ask::news, "", R"("unchanged":true})", "copied", "copied"},
      {Ask::news, "", R"("unchanged":true})", std::nullopt, "copied"},
      {Ask::write, "refused", R"("ok":false})", std::nullopt, "copied"},
      {Ask::read, "", R"("unchanged":true})", "copied", "copied"},
      {Ask::write, lone, R"("ok":true})", std::nullopt, "a \xEF\xBF\xBD b"},
      {Ask::news, "", R"("text":"elsewhere"})", "elsewhere", "elsewhere"},
  };
  Fixture f;
  int id = 0;
  for (const auto& step : steps) {
    SCOPED_TRACE(++id);
    f.read.reset();
    std::string type = "clipboard-text";
    if (step.ask == Ask::news) f.startNewsRead();
    if (step.ask == Ask::read) f.startRead();
    if (step.ask == Ask::write) {
      f.startWrite(step.written);
      type = "clipboard-written";
    }
    const std::string reply =
        R"({"type":")" + type + R"(","id":)" + std::to_string(id) + "," + step.reply;
    EXPECT_TRUE(f.clipboard.takeReply(7, reply));
    if (step.ask != Ask::write) {
      ASSERT_TRUE(f.read.has_value());
      EXPECT_EQ(*f.read, step.given);
    }
    EXPECT_EQ(f.clipboard.heldText(7), step.held);
  }
}

// Reading megabytes takes a page seconds: while it reads, it is not asked
// again, and what it answers serves every read asked for meanwhile.
TEST(BrowserClipboard, ThePageHasOneReadAtATime) {
  Fixture f;
  std::vector<std::optional<std::string>> reads;
  const auto startRead = [&] {
    f.clipboard.readText(
        [&](std::optional<std::string> text) { reads.push_back(std::move(text)); });
  };
  startRead();
  f.loop.advance(BrowserClipboard::kReplyTimeout);  // the first one gives up waiting
  ASSERT_EQ(reads.size(), 1u);
  startRead();
  startRead();
  EXPECT_EQ(f.sent.size(), 1u) << "the page is still reading";
  EXPECT_TRUE(f.clipboard.takeReply(7, R"({"type":"clipboard-text","id":1,"text":"big"})"));
  EXPECT_EQ(reads, (std::vector<std::optional<std::string>>{std::nullopt, "big", "big"}));
  startRead();
  EXPECT_EQ(f.sent.size(), 2u) << "answered: the next read is a new request";

  // A page that never answers is asked again after a while.
  f.loop.advance(BrowserClipboard::kBusyPageTimeout);
  startRead();
  EXPECT_EQ(f.sent.size(), 3u);
}

TEST(BrowserClipboard, WriteRepliesGiveTheOutcome) {
  struct Case {
    const char* reply;
    bool ok;
  };
  const Case kCases[] = {
      {R"({"type":"clipboard-written","id":1,"ok":true})", true},
      {R"({"type":"clipboard-written","id":1,"ok":false})", false},
      {R"({"type":"clipboard-written","id":1})", false},
      {R"({"type":"clipboard-written","id":1,"ok":"yes"})", false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.reply);
    Fixture f;
    f.startWrite("text");
    EXPECT_TRUE(f.clipboard.takeReply(7, c.reply));
    ASSERT_TRUE(f.written.has_value());
    EXPECT_EQ(*f.written, c.ok);
  }
}

// Replies that answer no open request are taken (no launcher event may see
// them) but complete nothing; the request then runs out of time.
TEST(BrowserClipboard, StrayRepliesAreTakenAndAnswerNothing) {
  struct Case {
    const char* name;
    PageId from;
    const char* reply;
  };
  const Case kCases[] = {
      {"another page", 8, R"({"type":"clipboard-text","id":1,"text":"x"})"},
      {"an id never given", 7, R"({"type":"clipboard-text","id":2,"text":"x"})"},
      {"a fractional id", 7, R"({"type":"clipboard-text","id":1.5,"text":"x"})"},
      {"an id as text", 7, R"({"type":"clipboard-text","id":"1","text":"x"})"},
      {"no id", 7, R"({"type":"clipboard-text","text":"x"})"},
      {"the write reply kind", 7, R"({"type":"clipboard-written","id":1,"ok":true})"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    Fixture f;
    f.startRead();
    EXPECT_TRUE(f.clipboard.takeReply(c.from, c.reply));
    EXPECT_FALSE(f.read.has_value());
    f.loop.advance(BrowserClipboard::kReplyTimeout);
    ASSERT_TRUE(f.read.has_value());
    EXPECT_EQ(*f.read, std::nullopt);
  }
}

TEST(BrowserClipboard, OtherMessagesAreLeftForTheLauncher) {
  const char* kMessages[] = {
      R"({"type":"hello"})",
      R"({"type":"edit","text":"{\"type\":\"clipboard-text\",\"id\":1,\"text\":\"x\"}","seq":1})",
      R"({"type":"clipboard-text","id":1,"text":"x")",  // cut short: not JSON
      R"(["clipboard-text",1])",
      R"({"type":"clipboard-read","id":1})",
      "",
  };
  for (const char* message : kMessages) {
    SCOPED_TRACE(message);
    Fixture f;
    f.startRead();
    EXPECT_FALSE(f.clipboard.takeReply(7, message));
    EXPECT_FALSE(f.read.has_value());
  }
}

TEST(BrowserClipboard, UnansweredRequestsEndAfterTwoSeconds) {
  Fixture f;
  f.startRead();
  f.startWrite("text");
  f.loop.advance(BrowserClipboard::kReplyTimeout - milliseconds(1));
  EXPECT_FALSE(f.read.has_value());
  EXPECT_FALSE(f.written.has_value());
  f.loop.advance(milliseconds(1));
  ASSERT_TRUE(f.read.has_value());
  EXPECT_EQ(*f.read, std::nullopt);
  EXPECT_EQ(f.written, false);
  // A reply that comes too late changes nothing.
  EXPECT_TRUE(f.clipboard.takeReply(7, R"({"type":"clipboard-written","id":2,"ok":true})"));
  EXPECT_EQ(f.written, false);
}

// A write of 20 MB is not given up on while the page may still be taking it.
TEST(BrowserClipboard, ALargeWriteWaitsLongerForItsReply) {
  Fixture f;
  f.startWrite(std::string(20u << 20, 'x'));
  f.loop.advance(BrowserClipboard::kReplyTimeout * 4);
  EXPECT_FALSE(f.written.has_value());
  EXPECT_TRUE(f.clipboard.takeReply(7, R"({"type":"clipboard-written","id":1,"ok":true})"));
  EXPECT_EQ(f.written, true);
}

TEST(BrowserClipboard, WithoutAPageRequestsCompleteLaterUnanswered) {
  Fixture f;
  f.page = std::nullopt;
  f.startRead();
  f.startWrite("text");
  EXPECT_FALSE(f.read.has_value());  // never inside the call itself
  EXPECT_FALSE(f.written.has_value());
  f.loop.runPending();
  ASSERT_TRUE(f.read.has_value());
  EXPECT_EQ(*f.read, std::nullopt);
  EXPECT_EQ(f.written, false);
  EXPECT_EQ(f.loop.armedTimers(), 0u);
}

TEST(BrowserClipboard, AClosedPageEndsOnlyItsOwnRequests) {
  Fixture f;
  f.startRead();  // to page 7
  f.page = 9;
  f.startWrite("text");  // to page 9
  f.clipboard.pageClosed(7);
  ASSERT_TRUE(f.read.has_value());
  EXPECT_EQ(*f.read, std::nullopt);
  EXPECT_FALSE(f.written.has_value());
  EXPECT_TRUE(f.clipboard.takeReply(9, R"({"type":"clipboard-written","id":2,"ok":true})"));
  EXPECT_EQ(f.written, true);
}

TEST(BrowserClipboard, ACompletionMayStartTheNextRequest) {
  Fixture f;
  std::vector<std::optional<std::string>> reads;
  std::function<void(std::optional<std::string>)> again = [&](std::optional<std::string> text) {
    reads.push_back(std::move(text));
    if (reads.size() < 2) f.clipboard.readText(again);
  };
  f.clipboard.readText(again);
  EXPECT_TRUE(f.clipboard.takeReply(7, R"({"type":"clipboard-text","id":1,"text":"a"})"));
  EXPECT_TRUE(f.clipboard.takeReply(7, R"({"type":"clipboard-text","id":2,"text":"b"})"));
  EXPECT_EQ(reads, (std::vector<std::optional<std::string>>{"a", "b"}));
  EXPECT_EQ(f.loop.armedTimers(), 0u);
}

TEST(BrowserClipboard, DestroyingItDropsOpenRequestsAndTheirTimers) {
  platform::VirtualLoop loop;
  bool completed = false;
  {
    BrowserClipboard clipboard(loop);
    clipboard.setSender([](const std::string&) { return std::optional<PageId>(1); });
    clipboard.readText([&](std::optional<std::string>) { completed = true; });
    EXPECT_GT(loop.armedTimers(), 0u);  // the reply timeout, and the give-up on a busy page
  }
  EXPECT_EQ(loop.armedTimers(), 0u);
  loop.advance(BrowserClipboard::kReplyTimeout);
  EXPECT_FALSE(completed);
}

}  // namespace
}  // namespace quorvix::shell
