#pragma once

// One page's conversation with the launcher, in the page protocol
// (page_protocol.md): events in, snapshots out. Every front end (desktop
// app, browser edition, headless driver) carries its messages through one.

#include <cstddef>
#include <expected>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

#include "ui/body_cache.h"
#include "ui/event_router.h"
#include "ui/launcher.h"
#include "ui/page_report.h"
#include "ui/snapshot_writer.h"

namespace quorvix::ui {

// One per connected page: each keeps its own scroll window and knows which
// input text it has already been sent.
class PageSession {
 public:
  // With `alwaysSendInput`, every snapshot carries `inputText` (the headless
  // driver's scripts read it); otherwise only those after the launcher set it.
  explicit PageSession(Launcher& launcher, bool alwaysSendInput = false);
  PageSession(const PageSession&) = delete;
  PageSession& operator=(const PageSession&) = delete;

  // Applies one event object. A message that is not a known event (bad
  // JSON, a wrong type, an unknown target) changes nothing and answers why.
  // The headless-only events ("clipboard", "deeplink", "advance") are
  // refused here; the headless driver handles them itself.
  std::expected<void, std::string> handleEvent(std::string_view message) {
    return router_.route(message);
  }
  std::expected<void, std::string> handleEventWithText(std::string_view event, std::string text) {
    return router_.routeWithText(event, std::move(text));
  }

  // The snapshot of the launcher's state now, as one line of JSON, with
  // `extra` members (JSON text without braces, e.g. "\"clipboard\":null")
  // appended when given.
  std::string snapshot(std::string_view extra = {}) { return writer_.write(report_, extra); }

  // From now on a text result of `fromBytes` or more is shown plain at once
  // and highlighted on a worker thread; `onReady` runs on the launcher's
  // loop when the highlighted body has taken its place and a new snapshot
  // would show it. Without this, every body is highlighted before the
  // snapshot that shows it (the headless driver's scripts rely on that).
  void highlightInBackground(std::function<void()> onReady,
                             std::size_t fromBytes = std::size_t{1} << 20) {
    bodies_.highlightInBackground(std::move(onReady), fromBytes);
  }

 private:
  PageReport report_;
  BodyCache bodies_;
  EventRouter router_;
  SnapshotWriter writer_;
};

}  // namespace quorvix::ui
