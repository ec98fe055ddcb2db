#pragma once

// Turns one page event (page_protocol.md) into the launcher operation it
// names. The headless-only events ("clipboard", "deeplink", "advance") are
// not among them: the headless driver handles those itself.

#include <expected>
#include <string>
#include <string_view>

#include "json/json_value.h"
#include "ui/launcher.h"
#include "ui/page_report.h"

namespace quorvix::ui {

class EventRouter {
 public:
  EventRouter(Launcher& launcher, PageReport& report);

  // Applies one event object. A message that is not a known event (bad
  // JSON, a wrong type, an unknown target) changes nothing and answers why.
  std::expected<void, std::string> route(std::string_view message);

 private:
  using Outcome = std::expected<void, std::string>;
  struct EventRoute;

  Outcome hello(json::JsonObject& event);
  Outcome edit(json::JsonObject& event);
  Outcome paste(json::JsonObject& event);
  Outcome pasteClipboard(json::JsonObject& event);
  Outcome height(json::JsonObject& event);
  Outcome append(json::JsonObject& event);
  Outcome copyInput(json::JsonObject& event);
  Outcome key(json::JsonObject& event);
  Outcome click(json::JsonObject& event);
  Outcome view(json::JsonObject& event);
  void takeSeq(const json::JsonObject& event);

  Launcher& launcher_;
  PageReport& report_;
};

// Whether `message` is a page's hello, which is answered at once with a
// whole snapshot. A hello is a few bytes; longer messages are not read again.
bool isHelloEvent(std::string_view message);

}  // namespace quorvix::ui
