#include "ui/headless_driver.h"

#include <chrono>
#include <utility>

#include "json/json_reader.h"
#include "json/json_writer.h"
#include "text/utf8.h"

namespace quorvix::ui {

namespace {

constexpr double kLongestAdvanceMs = 3'600'000;

std::string errorLine(std::string_view why) {
  std::string out = R"({"type":"error","error":)";
  json::appendJsonString(out, why);
  out += '}';
  return out;
}

}  // namespace

HeadlessDriver::HeadlessDriver(std::shared_ptr<data::DiskInterface> disk, std::string dataPath,
                               std::int64_t startMs, std::string autostartPath)
    : clock_(loop_, startMs) {
  auto autostart = autostartPath.empty() ? nullptr
                                         : std::make_unique<AutostartEntry>(
                                               disk, std::move(autostartPath), "quorvix");
  host_ = std::make_unique<LauncherHost>(
      HostPlatform{loop_, clipboard_, window_, deepLinks_, clock_, random_}, std::move(disk),
      std::move(dataPath), std::move(autostart));
  session_ = std::make_unique<PageSession>(host_->launcher(), true);
  host_->start();
  settle();
}

HeadlessDriver::~HeadlessDriver() {
  session_.reset();
  host_.reset();
}

void HeadlessDriver::settle() {
  // A completion may start another change (a history write, then the
  // lists); two rounds see every chain of them that one event starts.
  // A round that queued nothing for the data file needs no flush: a long
  // advance runs a clipboard poll every virtual second.
  for (int round = 0; round < 3; ++round) {
    loop_.runPending();
    auto& file = host_->dataFile();
    if (file.requestsQueued() == requestsSettled_) break;
    (void)file.flush();
    requestsSettled_ = file.requestsQueued();
  }
  loop_.runPending();
}

std::string HeadlessDriver::snapshot() {
  std::string extra = R"("clipboard":)";
  if (const auto& written = clipboard_.lastWritten()) {
    json::appendJsonString(extra, *written);
  } else {
    extra += "null";
  }
  extra += R"(,"windowState":{"visible":)";
  extra += window_.visible ? "true" : "false";
  extra += R"(,"minimized":)";
  extra += window_.minimized ? "true" : "false";
  extra += R"(,"maximized":)";
  extra += window_.maximized ? "true" : "false";
  extra += R"(},"now":)";
  json::appendJsonNumber(extra, static_cast<double>(loop_.now().count()));
  return session_->snapshot(extra);
}

std::string HeadlessDriver::handleLine(std::string_view line, bool* refused) {
  if (refused != nullptr) *refused = false;
  auto fail = [&](std::string_view why) {
    if (refused != nullptr) *refused = true;
    return errorLine(why);
  };
  // The page only ever sends well-formed text; bytes that are not UTF-8
  // would otherwise reach the launcher and come back out in the snapshot.
  if (!text::isValidUtf8(line)) return fail("an event must be UTF-8 text");
  const auto parsed = json::readJson(line);
  const json::JsonObject* event = parsed && parsed->isObject() ? &parsed->asObject() : nullptr;
  const auto* type = event ? event->find("type") : nullptr;
  const std::string kind = type && type->isString() ? type->asString() : std::string();

  if (kind == "clipboard") {
    const auto* text = event->find("text");
    if (text == nullptr || !(text->isString() || text->isNull())) {
      return fail("clipboard needs a text or null");
    }
    clipboard_.setSystemText(text->isString() ? std::optional(text->asString()) : std::nullopt);
  } else if (kind == "deeplink") {
    const auto* urls = event->find("urls");
    if (urls == nullptr || !urls->isArray()) return fail("deeplink needs a list of urls");
    std::vector<std::string> list;
    for (const auto& url : urls->asArray()) {
      if (!url.isString()) return fail("deeplink urls must be texts");
      list.push_back(url.asString());
    }
    deepLinks_.send(list);
  } else if (kind == "advance") {
    const auto* ms = event->find("ms");
    // An hour at most per line: every virtual second runs the clipboard
    // poll, so days in one line would take seconds; longer spans take
    // several lines.
    if (ms == nullptr || !ms->isNumber() ||
        !(ms->asNumber() >= 0 && ms->asNumber() <= kLongestAdvanceMs)) {
      return fail("advance needs ms from 0 to 3600000 (an hour)");
    }
    // Timer by timer, so that the completions each one causes arrive before
    // the next one fires, as they would in real time.
    const auto end = loop_.now() + std::chrono::milliseconds(static_cast<long>(ms->asNumber()));
    while (const auto due = loop_.nextDue()) {
      if (*due > end) break;
      loop_.advance(*due - loop_.now());
      settle();
    }
    loop_.advance(end - loop_.now());
  } else if (auto handled = session_->handleEvent(line); !handled) {
    settle();
    return fail(handled.error());
  }
  settle();
  return snapshot();
}

}  // namespace quorvix::ui
