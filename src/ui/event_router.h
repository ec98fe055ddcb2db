#pragma once

// Turns one page event (page_protocol.md) into the launcher operation it
// names. The headless-only events ("clipboard", "deeplink", "advance") are
// not among them: the headless driver handles those itself.

#include <expected>
#include <memory>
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
  // The same for an event whose `text` came apart from it (a text of
  // megabytes is not escaped into JSON): `event` is the rest of it, and
  // `text` must be UTF-8.
  std::expected<void, std::string> routeWithText(std::string_view event, std::string text);

 private:
  using Outcome = std::expected<void, std::string>;
  struct EventRoute;

  Outcome dispatch(json::JsonObject& event);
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
  // Expires with the router (its page), for a clipboard that answers later.
  std::shared_ptr<const void> alive_ = std::make_shared<char>();
};

// Whether `message` is an event of `type` of a few bytes; longer messages
// are not read again.
bool isShortEventOfType(std::string_view message, std::string_view type);
// Whether `message` is a page's hello, which is answered at once with a
// whole snapshot.
bool isHelloEvent(std::string_view message);

}  // namespace quorvix::ui
