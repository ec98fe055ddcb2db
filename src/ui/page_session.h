#pragma once

// One page's conversation with the launcher, in the page protocol
// (page_protocol.md): events in, snapshots out. Every front end (desktop
// app, browser edition, headless driver) carries its messages through one.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "json/json_value.h"
#include "ui/html_lines.h"
#include "ui/launcher.h"

namespace quorvix::ui {

// One per connected page: each keeps its own scroll window and knows which
// input text it has already been sent.
class PageSession {
 public:
  // With `alwaysSendInput`, every snapshot carries `inputText` (the headless
  // driver's scripts read it); otherwise only those after the launcher set it.
  explicit PageSession(Launcher& launcher, bool alwaysSendInput = false);
  ~PageSession();
  PageSession(const PageSession&) = delete;
  PageSession& operator=(const PageSession&) = delete;

  // Applies one event object. A message that is not a known event (bad
  // JSON, a wrong type, an unknown target) changes nothing and answers why.
  // The headless-only events ("clipboard", "deeplink", "advance") are
  // refused here; the headless driver handles them itself.
  std::expected<void, std::string> handleEvent(std::string_view message);

  // The snapshot of the launcher's state now, as one line of JSON, with
  // `extra` members (JSON text without braces, e.g. "\"clipboard\":null")
  // appended when given.
  std::string snapshot(std::string_view extra = {});

  // From now on a text result of `fromBytes` or more is shown plain at once
  // and highlighted on a worker thread; `onReady` runs on the launcher's
  // loop when the highlighted body has taken its place and a new snapshot
  // would show it. Without this, every body is highlighted before the
  // snapshot that shows it (the headless driver's scripts rely on that).
  void highlightInBackground(std::function<void()> onReady,
                             std::size_t fromBytes = std::size_t{1} << 20);

 private:
  struct Body;
  struct WorkerLink;

  std::expected<void, std::string> click(std::string_view target);
  void takeSeq(const json::JsonObject& event);
  const Body& body(const tools::ToolResult& result, bool html, OutputFormat format);
  // False when no worker thread could be started.
  bool highlightLater(std::shared_ptr<const std::string> shown, std::uint64_t generation);
  void bodyHighlighted(std::uint64_t generation, HtmlLines lines);
  void appendResultArea(std::string& out);

  Launcher& launcher_;
  bool alwaysSendInput_;
  std::optional<std::uint64_t> inputVersionSent_;
  double inputSeq_ = 0;  // the last edit or paste seq taken in
  std::size_t viewFirstLine_ = 0;
  std::size_t viewLineCount_ = 200;
  std::unique_ptr<Body> body_;
  std::uint64_t bodyGenerations_ = 0;
  std::function<void()> onBodyReady_;
  std::size_t backgroundFromBytes_ = 0;
  std::shared_ptr<WorkerLink> link_;
};

// Whether `message` is a page's hello, which is answered at once with a
// whole snapshot. A hello is a few bytes; longer messages are not read again.
bool isHelloEvent(std::string_view message);

}  // namespace quorvix::ui
