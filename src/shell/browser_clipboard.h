#pragma once

// The browser edition's clipboard: the system clipboard is the page's, so
// each read or write is a request to the page most recently active, answered
// by a reply message that carries the request's id. A request that no page
// can take, or that no reply answers within two seconds (more for a write of
// megabytes), completes as if the clipboard held no text (a read) or refused
// the text (a write).
//
// The page has one read at a time: reading megabytes from the browser's
// clipboard can take the page seconds, and a request each second on top of
// one still running would keep it reading for ever. A read asked for while
// one is on its way waits for that one's answer (still two seconds at most).

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/loop.h"
#include "ui/clipboard_service.h"

namespace quorvix::shell {

class BrowserClipboard final : public ui::ClipboardService {
 public:
  using PageId = std::uint64_t;
  // Sends one message to the page most recently active and names it, or
  // answers nothing when no page is connected.
  using Sender = std::function<std::optional<PageId>(const std::string& message)>;

  static constexpr std::chrono::milliseconds kReplyTimeout{2000};
  // A write of megabytes takes the connection and the page a while: its
  // reply may take a millisecond longer for every this many bytes.
  static constexpr std::size_t kWrittenBytesPerMs = 2048;
  static std::chrono::milliseconds replyTimeout(std::size_t bytes);
  // How long a read may stay unanswered before the page is asked again: a
  // page that lost a request must not stop the reads for good.
  static constexpr std::chrono::milliseconds kBusyPageTimeout{30000};

  // Everything, completions included, runs on `loop`'s thread.
  explicit BrowserClipboard(platform::Loop& loop);
  // Requests still open are dropped without completing.
  ~BrowserClipboard() override;
  BrowserClipboard(const BrowserClipboard&) = delete;
  BrowserClipboard& operator=(const BrowserClipboard&) = delete;

  void setSender(Sender sender);

  void readText(ReadDone done) override;
  // The page's "unchanged" answer tells that the text is the last one it
  // sent: a text already given to a reader of news is not given again.
  void readNewText(ReadDone done) override;
  void writeText(text::SharedText text, WriteDone done) override;

  // Takes a message from `page` if it is a clipboard reply, and answers
  // whether it was one (nothing else is to see it then). A reply from
  // another page than the one asked, or to no open request, is dropped.
  bool takeReply(PageId page, std::string_view message);
  // The same for a read's reply whose text came apart from its JSON (a
  // binary message); the text is moved from `text` when it is taken.
  bool takeReplyWithText(PageId page, std::string_view reply, std::string& text);
  // The page is gone: the requests it had complete unanswered.
  void pageClosed(PageId page);
  // The text `page` last sent or wrote, which it would answer "unchanged" to: a
  // paste the page leaves to the launcher while the clipboard still holds
  // it takes it at once, without asking the page again.
  std::optional<std::string> heldText(PageId page) const;

 private:
  // `apart` is the reply's text when it came apart from `message`.
  bool takeParsedReply(PageId page, std::string_view message, std::string* apart);

  struct Request {
    bool isRead = false;
    bool onlyNew = false;
    ReadDone readDone;
    WriteDone writeDone;
    PageId page = 0;
    platform::Loop::TimerId timer = 0;
    // A write's text, which the page holds once it took it.
    text::SharedText written;
  };

  // The read the page was last asked for and has not answered yet; it may
  // outlive its request, which ends after kReplyTimeout.
  struct ReadOnItsWay {
    std::uint64_t id = 0;
    PageId page = 0;
    platform::Loop::TimerId giveUpTimer = 0;
  };

  void read(Request request);
  void open(std::optional<std::string_view> text, Request request);
  // Opens a read that takes the answer of the one on its way.
  void join(Request request);
  // Completes the read on its way, and every read that joined it, with the
  // text `page` last sent.
  void readAnswered(std::uint64_t id, PageId page);
  // Completes request `id` with `text` (a read) or `written` (a write).
  void finish(std::uint64_t id, std::optional<std::string> text, bool written);
  static void complete(Request& request, std::optional<std::string> text, bool written);

  platform::Loop& loop_;
  Sender sender_;
  std::uint64_t nextId_ = 1;
  std::map<std::uint64_t, Request> open_;
  std::optional<ReadOnItsWay> readOnItsWay_;
  std::vector<std::uint64_t> joinedReads_;
  // The text each page last sent, which it answers "unchanged" to instead of
  // sending again; the count of the texts it sent, and that count when a
  // reader of news was last given one.
  // The text a page last sent, or last wrote for the launcher: what it
  // answers "unchanged" to.
  struct LastRead {
    std::optional<text::SharedText> text;
    std::uint64_t version = 0;
    std::uint64_t versionGivenAsNew = 0;
  };
  std::map<PageId, LastRead> lastRead_;
};

}  // namespace quorvix::shell
