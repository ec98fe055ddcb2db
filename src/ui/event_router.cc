/*
 * Takes the page's JSON events and turns them into calls on the launcher. Both entry points parse
 * the message and pass the object to dispatch(), which finds the handler by the event's type; the
 * handler checks the members it needs before it acts, so a refused event changes neither the
 * launcher nor the report. The report is shared state: handlers record in it the window of lines
 * the page wants and the `seq` of the input taken in.
 */
#include "ui/event_router.h"

#include <algorithm>
#include <array>
#include <memory>
#include <optional>
#include <utility>

#include "json/json_reader.h"
#include "text/utf8.h"
#include "ui/click_targets.h"
#include "ui/key_press.h"

namespace quorvix::ui {

namespace {

// Caps the lines one view event can ask for: a request for 5000 is recorded as 2000.
constexpr std::size_t kMaxViewLines = 2000;

std::expected<void, std::string> refuse(std::string why) {
  return std::unexpected(std::move(why));
}

// A member of another type reads the same as a missing one, so callers have a single case to
// refuse.
std::optional<std::string> stringMember(const json::JsonObject& object, std::string_view name) {
  const auto* value = object.find(name);
  if (value == nullptr || !value->isString()) return std::nullopt;
  return value->asString();
}

// The member's string moved out of the event, which is read only once: a
// pasted text of megabytes is not copied on its way in.
std::optional<std::string> takeStringMember(json::JsonObject& object, std::string_view name) {
  auto* value = object.find(name);
  if (value == nullptr || !value->isString()) return std::nullopt;
  return value->takeString();
}

// Only a JSON `true` counts; a missing member, a number or a string reads as false.
bool flagMember(const json::JsonObject& object, std::string_view name) {
  const auto* value = object.find(name);
  return value != nullptr && value->isBool() && value->asBool();
}

std::optional<int> heightMember(const json::JsonObject& object) {
  const auto* value = object.find("height");
  if (value == nullptr || !value->isNumber()) return std::nullopt;
  const double height = value->asNumber();
  // Written as a negated range so that NaN fails too. The bounds also keep the cast to int
  // defined; a fraction is cut off, so 41.7 becomes 41.
  if (!(height >= 0 && height < 1e6)) return std::nullopt;
  return static_cast<int>(height);
}

std::optional<std::size_t> countMember(const json::JsonObject& object, std::string_view name) {
  const auto* value = object.find(name);
  if (value == nullptr || !value->isNumber()) return std::nullopt;
  const double number = value->asNumber();
  // The range is tested on the double, because casting a negative or far too large one to an
  // integer is undefined. The upper bound itself is allowed.
  if (!(number >= 0 && number <= 1e12)) return std::nullopt;
  return static_cast<std::size_t>(number);
}

std::optional<double> seqMember(const json::JsonObject& object) {
  const auto* value = object.find("seq");
  if (value == nullptr || !value->isNumber()) return std::nullopt;
  return value->asNumber();
}

}  // namespace

// Pairs a type name with the member function that handles it. The handlers share one signature, so
// even those that need nothing from the event take it.
struct EventRouter::EventRoute {
  std::string_view type;
  Outcome (EventRouter::*handle)(json::JsonObject&);
};

bool isShortEventOfType(std::string_view message, std::string_view type) {
  constexpr std::size_t kLongestShortEvent = 256;
  // The size is tested before parsing, so a large message costs nothing here. At 257 bytes the
  // answer is false whatever the type.
  if (message.size() > kLongestShortEvent) return false;
  const auto parsed = json::readJson(message);
  if (!parsed || !parsed->isObject()) return false;
  const json::JsonValue* found = parsed->asObject().find("type");
  return found != nullptr && found->isString() && found->asString() == type;
}

bool isHelloEvent(std::string_view message) {
  return isShortEventOfType(message, "hello");
}

EventRouter::EventRouter(Launcher& launcher, PageReport& report)
    : launcher_(launcher), report_(report) {}

EventRouter::Outcome EventRouter::route(std::string_view message) {
  auto parsed = json::readJson(message);
  if (!parsed) return refuse("not JSON");
  if (!parsed->isObject()) return refuse("not an object");
  return dispatch(parsed->asObject());
}

// For a text that travels beside its event instead of inside the JSON. It is put in as the "text"
// member, so the handlers find it where an ordinary event has it.
EventRouter::Outcome EventRouter::routeWithText(std::string_view event, std::string text) {
  auto parsed = json::readJson(event);
  if (!parsed) return refuse("not JSON");
  if (!parsed->isObject()) return refuse("not an object");
  // Refused, because set() below would otherwise have to choose between two texts.
  if (parsed->asObject().find("text") != nullptr) return refuse("a text twice");
  // This text did not pass through the JSON reader, so its encoding is checked here.
  if (!text::isValidUtf8(text)) return refuse("a text that is not UTF-8");
  parsed->asObject().set("text", json::JsonValue(std::move(text)));
  return dispatch(parsed->asObject());
}

// A new event type needs a row here and a larger array size. The table is static, so it is not
// rebuilt for each event.
EventRouter::Outcome EventRouter::dispatch(json::JsonObject& event) {
  static constexpr std::array<EventRoute, 10> kRoutes{{
      {"hello", &EventRouter::hello},
      {"edit", &EventRouter::edit},
      {"paste", &EventRouter::paste},
      {"paste-clipboard", &EventRouter::pasteClipboard},
      {"height", &EventRouter::height},
      {"append", &EventRouter::append},
      {"copy-input", &EventRouter::copyInput},
      {"key", &EventRouter::key},
      {"click", &EventRouter::click},
      {"view", &EventRouter::view},
  }};
  const auto type = stringMember(event, "type");
  if (!type) return refuse("no type");
  const auto found = std::find_if(kRoutes.begin(), kRoutes.end(),
                                  [&](const EventRoute& route) { return route.type == *type; });
  if (found == kRoutes.end()) return refuse("unknown event type");
  return (this->*found->handle)(event);
}

// Accepted with no effect, so that a hello is not refused as an unknown type.
EventRouter::Outcome EventRouter::hello(json::JsonObject& /*event*/) {
  return {};
}

EventRouter::Outcome EventRouter::edit(json::JsonObject& event) {
  auto text = takeStringMember(event, "text");
  if (!text) return refuse("edit without text");
  // Taken in only after the text check, so a refused edit does not count as received, and before
  // the launcher call, so the report already holds the number while the edit is handled.
  takeSeq(event);
  launcher_.userEdit(std::move(*text), heightMember(event));
  return {};
}

EventRouter::Outcome EventRouter::paste(json::JsonObject& event) {
  auto pasted = takeStringMember(event, "text");
  if (!pasted) return refuse("paste without text");
  takeSeq(event);
  auto newText = takeStringMember(event, "newText");
  // Without the box's new content the paste is taken to go at the end: "ab" in the box and "cd"
  // pasted give "abcd". The pasted text is copied here, since it is still needed on its own below.
  if (!newText) newText = std::string(launcher_.state().inputText.view()) + *pasted;
  launcher_.paste(std::move(*pasted), std::move(*newText), heightMember(event));
  return {};
}

// A paste left to the launcher: the page sent where in its box it goes, not
// the clipboard's text. A text given with it is the clipboard's, which the
// launcher already held; it is pasted at once, before any later event.
// Otherwise the paste's `seq` is taken in only once the clipboard answered:
// the page holds the keys pressed after the paste until a snapshot shows it,
// so that they land after the pasted text.
EventRouter::Outcome EventRouter::pasteClipboard(json::JsonObject& event) {
  const auto start = countMember(event, "start");
  const auto end = countMember(event, "end");
  // A spot needs both ends; with one missing the launcher gets none and the paste still goes
  // ahead.
  const auto spot = start && end ? std::optional(PasteSpot{*start, *end}) : std::nullopt;
  if (auto held = takeStringMember(event, "text")) {
    takeSeq(event);
    launcher_.pasteHeld(std::move(*held), spot);
    return {};
  }
  // A paste without a number counts as 0, which the maximum below turns into no change for a
  // report already at 0 or more.
  const double seq = seqMember(event).value_or(0);
  launcher_.pasteClipboard(spot,
                           [alive = std::weak_ptr<const void>(alive_), &report = report_, seq] {
                             // The maximum keeps a late answer from turning the number back: if
                             // the paste was 7 and an edit numbered 9 came in meanwhile, 9 stays.
                             if (!alive.expired()) report.inputSeq = std::max(report.inputSeq, seq);
                           });
  return {};
}

EventRouter::Outcome EventRouter::height(json::JsonObject& event) {
  const auto height = heightMember(event);
  const auto version = countMember(event, "version");
  // Both are required, because the launcher is told which version the measured height belongs to.
  if (!height || !version) return refuse("height without height or version");
  launcher_.measuredHeight(*height, *version);
  return {};
}

// The page's box holds only the beginning of a large text: what is typed
// goes to the end of the whole text.
EventRouter::Outcome EventRouter::append(json::JsonObject& event) {
  const auto typed = stringMember(event, "text");
  if (!typed) return refuse("append without text");
  takeSeq(event);
  // Only the typed piece is passed on, so the page need not send the large text back.
  launcher_.userAppend(*typed, heightMember(event));
  return {};
}

EventRouter::Outcome EventRouter::copyInput(json::JsonObject& /*event*/) {
  launcher_.copyInput();
  return {};
}

EventRouter::Outcome EventRouter::key(json::JsonObject& event) {
  auto key = stringMember(event, "key");
  if (!key) return refuse("key without key");
  // Only the key name is required. A missing code becomes the empty string and missing modifiers
  // count as not held.
  KeyPress press{std::move(*key),
                 stringMember(event, "code").value_or(""),
                 flagMember(event, "cmd"),
                 flagMember(event, "ctrl"),
                 flagMember(event, "shift"),
                 flagMember(event, "alt")};
  // Unlike the modifiers, a missing or non-boolean `inInput` is not read as false: the press keeps
  // the default that KeyPress gives it.
  if (const auto* inInput = event.find("inInput"); inInput && inInput->isBool()) {
    press.inInput = inInput->asBool();
  }
  launcher_.keyPress(press);
  return {};
}

EventRouter::Outcome EventRouter::click(json::JsonObject& event) {
  const auto target = stringMember(event, "target");
  if (!target) return refuse("click without target");
  return clickTarget(launcher_, *target);
}

EventRouter::Outcome EventRouter::view(json::JsonObject& event) {
  const auto first = countMember(event, "firstLine");
  const auto count = countMember(event, "lineCount");
  if (!first || !count) return refuse("view without lines");
  // Only recorded here: the launcher is not called, and the values stay until the next valid view
  // event replaces them.
  report_.firstLine = *first;
  report_.lineCount = std::min(*count, kMaxViewLines);
  return {};
}

void EventRouter::takeSeq(const json::JsonObject& event) {
  // An event without a number leaves the last one standing. A number that is given replaces it
  // outright, with no maximum as in the clipboard paste.
  if (const auto seq = seqMember(event)) report_.inputSeq = *seq;
}

}  // namespace quorvix::ui
