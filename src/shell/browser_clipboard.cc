#include "shell/browser_clipboard.h"

#include <cmath>
#include <utility>
#include <vector>

#include "json/json_reader.h"
#include "json/json_writer.h"
#include "text/utf8.h"

namespace quorvix::shell {

namespace {

constexpr std::string_view kReadReply = "clipboard-text";
constexpr std::string_view kWriteReply = "clipboard-written";

// A reply's id, when it is a whole number a request could have had.
std::optional<std::uint64_t> idOf(const json::JsonObject& reply) {
  const json::JsonValue* id = reply.find("id");
  if (id == nullptr || !id->isNumber()) return std::nullopt;
  constexpr double kLargestExactInteger = 9007199254740991.0;  // 2^53 - 1
  const double value = id->asNumber();
  if (!(value >= 1 && value <= kLargestExactInteger) || std::floor(value) != value) {
    return std::nullopt;
  }
  return static_cast<std::uint64_t>(value);
}

}  // namespace

std::chrono::milliseconds BrowserClipboard::replyTimeout(std::size_t bytes) {
  return kReplyTimeout + std::chrono::milliseconds(bytes / kWrittenBytesPerMs);
}

BrowserClipboard::BrowserClipboard(platform::Loop& loop) : loop_(loop) {}

BrowserClipboard::~BrowserClipboard() {
  for (const auto& [id, request] : open_) loop_.cancelTimer(request.timer);
  if (readOnItsWay_) loop_.cancelTimer(readOnItsWay_->giveUpTimer);
}

void BrowserClipboard::setSender(Sender sender) {
  sender_ = std::move(sender);
}

void BrowserClipboard::readText(ReadDone done) {
  read(Request{.isRead = true, .readDone = std::move(done)});
}

void BrowserClipboard::readNewText(ReadDone done) {
  read(Request{.isRead = true, .onlyNew = true, .readDone = std::move(done)});
}

void BrowserClipboard::read(Request request) {
  if (readOnItsWay_) {
    join(std::move(request));
  } else {
    open(std::nullopt, std::move(request));
  }
}

void BrowserClipboard::join(Request request) {
  const std::uint64_t id = nextId_++;
  request.page = readOnItsWay_->page;
  request.timer = loop_.startTimer(kReplyTimeout, [this, id] { finish(id, std::nullopt, false); });
  open_.emplace(id, std::move(request));
  joinedReads_.push_back(id);
}

void BrowserClipboard::writeText(text::SharedText text, WriteDone done) {
  // The page's strings cannot hold a lone surrogate.
  if (text::hasLoneSurrogate(text.view())) text = text::SharedText(text::toWellFormed(text.view()));
  const std::string_view bytes = text.view();
  open(bytes, Request{.isRead = false, .writeDone = std::move(done), .written = std::move(text)});
}

void BrowserClipboard::open(std::optional<std::string_view> text, Request request) {
  const std::uint64_t id = nextId_++;
  std::string message =
      request.isRead ? R"({"type":"clipboard-read")" : R"({"type":"clipboard-write")";
  message += R"(,"id":)";
  json::appendJsonNumber(message, static_cast<double>(id));
  if (text) {
    message += R"(,"text":)";
    json::appendJsonString(message, *text);
  }
  message += '}';

  const std::optional<PageId> page = sender_ ? sender_(message) : std::nullopt;
  if (!page) {
    // Later, as an answer would come: the caller may not expect its
    // completion before readText or writeText returns.
    loop_.post(
        [request = std::move(request)]() mutable { complete(request, std::nullopt, false); });
    return;
  }
  request.page = *page;
  request.timer = loop_.startTimer(replyTimeout(text ? text->size() : 0),
                                   [this, id] { finish(id, std::nullopt, false); });
  if (request.isRead) {
    readOnItsWay_ = ReadOnItsWay{
        .id = id, .page = *page, .giveUpTimer = loop_.startTimer(kBusyPageTimeout, [this] {
          readOnItsWay_.reset();
          joinedReads_.clear();
        })};
  }
  open_.emplace(id, std::move(request));
}

bool BrowserClipboard::takeReply(PageId page, std::string_view message) {
  // Most messages are events, some of them many megabytes long: only a
  // message that names a reply type is worth reading here.
  if (message.find(kReadReply) == std::string_view::npos &&
      message.find(kWriteReply) == std::string_view::npos) {
    return false;
  }
  return takeParsedReply(page, message, nullptr);
}

bool BrowserClipboard::takeReplyWithText(PageId page, std::string_view reply, std::string& text) {
  if (reply.find(kReadReply) == std::string_view::npos) return false;
  return takeParsedReply(page, reply, &text);
}

bool BrowserClipboard::takeParsedReply(PageId page, std::string_view message, std::string* apart) {
  const auto parsed = json::readJson(message);
  if (!parsed || !parsed->isObject()) return false;
  const json::JsonObject& reply = parsed->asObject();
  const json::JsonValue* type = reply.find("type");
  if (type == nullptr || !type->isString()) return false;
  const bool isRead = type->asString() == kReadReply;
  if (!isRead && (apart != nullptr || type->asString() != kWriteReply)) return false;

  // From here on the message is a reply: taken, even when it answers nothing.
  const auto id = idOf(reply);
  if (!id) return true;
  if (isRead) {
    if (!readOnItsWay_ || readOnItsWay_->id != *id || readOnItsWay_->page != page) return true;
    const json::JsonValue* unchanged = reply.find("unchanged");
    if (unchanged == nullptr || !unchanged->isBool() || !unchanged->asBool()) {
      LastRead& last = lastRead_[page];
      last.text.reset();
      const json::JsonValue* value = reply.find("text");
      if (apart != nullptr) {
        // A text sent apart must come alone, and as UTF-8; otherwise the
        // read answers no text rather than a guess.
        if (value == nullptr && text::isValidUtf8(*apart))
          last.text = text::SharedText(std::move(*apart));
      } else if (value != nullptr && value->isString()) {
        last.text = text::SharedText(value->asString());
      }
      ++last.version;
    }
    readAnswered(*id, page);
    return true;
  }
  const auto request = open_.find(*id);
  if (request == open_.end() || request->second.page != page || request->second.isRead) {
    return true;
  }
  const json::JsonValue* ok = reply.find("ok");
  const bool written = ok != nullptr && ok->isBool() && ok->asBool();
  if (written) {
    // The page holds the launcher's text now, and answers the next read
    // "unchanged" rather than read it back: it is news to a reader of news.
    LastRead& last = lastRead_[page];
    last.text = request->second.written;
    ++last.version;
  }
  finish(*id, std::nullopt, written);
  return true;
}

void BrowserClipboard::readAnswered(std::uint64_t id, PageId page) {
  loop_.cancelTimer(readOnItsWay_->giveUpTimer);
  readOnItsWay_.reset();
  // Taken out first: a completion may ask for the next read.
  std::vector<std::uint64_t> answered = std::move(joinedReads_);
  joinedReads_.clear();
  answered.insert(answered.begin(), id);
  for (const std::uint64_t each : answered) {
    const auto found = open_.find(each);
    if (found == open_.end()) continue;
    // Looked up for each: a completion may close the page. A page that
    // answers "unchanged" before it ever sent a text has none to give.
    const auto last = lastRead_.find(page);
    std::optional<std::string> text;
    if (last != lastRead_.end() &&
        (!found->second.onlyNew || last->second.versionGivenAsNew != last->second.version)) {
      if (last->second.text) text = last->second.text->str();
      if (found->second.onlyNew) last->second.versionGivenAsNew = last->second.version;
    }
    finish(each, std::move(text), false);
  }
}

std::optional<std::string> BrowserClipboard::heldText(PageId page) const {
  const auto last = lastRead_.find(page);
  if (last == lastRead_.end()) return std::nullopt;
  if (!last->second.text) return std::nullopt;
  return last->second.text->str();
}

void BrowserClipboard::pageClosed(PageId page) {
  lastRead_.erase(page);
  if (readOnItsWay_ && readOnItsWay_->page == page) {
    loop_.cancelTimer(readOnItsWay_->giveUpTimer);
    readOnItsWay_.reset();
    joinedReads_.clear();
  }
  std::vector<std::uint64_t> ids;
  for (const auto& [id, request] : open_) {
    if (request.page == page) ids.push_back(id);
  }
  for (const std::uint64_t id : ids) finish(id, std::nullopt, false);
}

void BrowserClipboard::finish(std::uint64_t id, std::optional<std::string> text, bool written) {
  const auto found = open_.find(id);
  if (found == open_.end()) return;
  Request request = std::move(found->second);
  open_.erase(found);
  loop_.cancelTimer(request.timer);
  // The request is closed before its completion runs: a completion may
  // open the next request.
  complete(request, std::move(text), written);
}

void BrowserClipboard::complete(Request& request, std::optional<std::string> text, bool written) {
  if (request.isRead) {
    if (request.readDone) request.readDone(std::move(text));
  } else if (request.writeDone) {
    request.writeDone(written);
  }
}

}  // namespace quorvix::shell
