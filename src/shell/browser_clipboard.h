#pragma once

// The browser edition's clipboard: the system clipboard is the page's, so
// each read or write is a request to the page most recently active, answered
// by a reply message that carries the request's id. A request that no page
// can take, or that no reply answers within two seconds, completes as if the
// clipboard held no text (a read) or refused the text (a write).

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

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

  // Everything, completions included, runs on `loop`'s thread.
  explicit BrowserClipboard(platform::Loop& loop);
  // Requests still open are dropped without completing.
  ~BrowserClipboard() override;
  BrowserClipboard(const BrowserClipboard&) = delete;
  BrowserClipboard& operator=(const BrowserClipboard&) = delete;

  void setSender(Sender sender);

  void readText(ReadDone done) override;
  void writeText(std::string text, WriteDone done) override;

  // Takes a message from `page` if it is a clipboard reply, and answers
  // whether it was one (nothing else is to see it then). A reply from
  // another page than the one asked, or to no open request, is dropped.
  bool takeReply(PageId page, std::string_view message);
  // The page is gone: the requests it had complete unanswered.
  void pageClosed(PageId page);

 private:
  struct Request {
    bool isRead = false;
    ReadDone readDone;
    WriteDone writeDone;
    PageId page = 0;
    platform::Loop::TimerId timer = 0;
  };

  void open(std::optional<std::string_view> text, Request request);
  // Completes request `id` with `text` (a read) or `written` (a write).
  void finish(std::uint64_t id, std::optional<std::string> text, bool written);
  static void complete(Request& request, std::optional<std::string> text, bool written);

  platform::Loop& loop_;
  Sender sender_;
  std::uint64_t nextId_ = 1;
  std::map<std::uint64_t, Request> open_;
  // The text each page last sent, which it answers "unchanged" to instead of
  // sending again.
  std::map<PageId, std::optional<std::string>> lastRead_;
};

}  // namespace quorvix::shell
