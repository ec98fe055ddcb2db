#include "ui/page_session.h"

#include <charconv>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <utility>

#include "engine/tool_registry.h"
#include "json/json_reader.h"
#include "json/json_writer.h"
#include "text/utf16.h"
#include "text/utf8.h"
#include "tools/pending_digest.h"
#include "ui/highlight_output.h"
#include "ui/html_lines.h"
#include "ui/key_value_table.h"
#include "ui/markdown_html.h"
#include "ui/text_lines.h"

namespace quorvix::ui {

namespace {

constexpr std::size_t kShownTextUnits = 2000;
constexpr std::size_t kListTextUnits = 200;
constexpr std::size_t kMaxViewLines = 2000;

// A text longer than this never enters the page's box: laying out a line of
// megabytes freezes a browser engine for seconds. The box then shows the
// text's first kInputHeadUnits and its size, and the launcher keeps it whole.
// The page holds the same numbers (input_box.ts).
constexpr std::size_t kLargeInputUnits = 16384;
constexpr std::size_t kInputHeadUnits = 1024;

// Whether `text` has more than kLargeInputUnits UTF-16 code units. Each unit
// takes at most three bytes, so a prefix of that many bytes decides it.
bool isLargeInput(std::string_view text) {
  if (text.size() <= kLargeInputUnits) return false;
  return text::utf16Length(text.substr(0, 3 * kLargeInputUnits + 4)) > kLargeInputUnits;
}

// Meta keys that the header row never shows as chips.
bool hiddenMetaKey(std::string_view key) {
  return key == tools::kPendingKey || key == tools::kPendingInputKey || key == "color" ||
         key == "type";
}

// JSON text for the page: lone surrogates cannot cross into its strings.
void appendText(std::string& out, std::string_view text) {
  if (text::hasLoneSurrogate(text)) {
    json::appendJsonString(out, text::toWellFormed(text));
  } else {
    json::appendJsonString(out, text);
  }
}

void appendCut(std::string& out, std::string_view text, std::size_t units) {
  if (text.size() <= units) {
    appendText(out, text);  // a UTF-8 text no longer than `units` bytes has no more units
  } else {
    appendText(out, text::utf16Prefix(text, units));
  }
}

class ObjectWriter {
 public:
  explicit ObjectWriter(std::string& out) : out_(out) { out_ += '{'; }
  ~ObjectWriter() { out_ += '}'; }
  ObjectWriter(const ObjectWriter&) = delete;
  ObjectWriter& operator=(const ObjectWriter&) = delete;

  std::string& key(std::string_view name) {
    if (!first_) out_ += ',';
    first_ = false;
    json::appendJsonString(out_, name);
    out_ += ':';
    return out_;
  }
  void text(std::string_view name, std::string_view value) { appendText(key(name), value); }
  void cut(std::string_view name, std::string_view value, std::size_t units) {
    appendCut(key(name), value, units);
  }
  void number(std::string_view name, double value) { json::appendJsonNumber(key(name), value); }
  void flag(std::string_view name, bool value) { key(name) += value ? "true" : "false"; }
  void null(std::string_view name) { key(name) += "null"; }

 private:
  std::string& out_;
  bool first_ = true;
};

template <typename Range, typename Write>
void appendArray(std::string& out, const Range& items, Write write) {
  out += '[';
  bool first = true;
  for (const auto& item : items) {
    if (!first) out += ',';
    first = false;
    write(out, item);
  }
  out += ']';
}

std::string_view toolName(std::string_view id) {
  const auto* tool = engine::getTool(id);
  return tool ? tool->name : id;
}

void appendToolRef(std::string& out, std::string_view id) {
  ObjectWriter object(out);
  object.text("toolId", id);
  object.text("name", toolName(id));
}

void appendResult(std::string& out, const tools::ToolResult& result) {
  ObjectWriter object(out);
  object.flag("success", result.success);
  object.cut("output", result.output.view(), kShownTextUnits);
  object.number("outputLength", static_cast<double>(text::utf16Length(result.output.view())));
  object.text("error", result.error);
  if (result.copyValue) {
    object.cut("copyValue", result.copyValue->view(), kShownTextUnits);
  } else {
    object.null("copyValue");
  }
  appendArray(object.key("meta"), result.meta, [](std::string& out, const auto& entry) {
    out += '[';
    appendText(out, entry.first);
    out += ',';
    appendText(out, entry.second);
    out += ']';
  });
}

std::string_view mainColumn(const LauncherState& state) {
  if (state.shownResult) return "result";
  return state.suggestions.empty() ? "empty" : "suggestions";
}

std::string_view statusBar(const LauncherState& state) {
  if (state.copied) return "copied";
  if (state.shownResult && state.shownResult->success) return "result";
  if (!state.suggestions.empty()) return "suggestions";
  return "ready";
}

std::optional<std::size_t> parseIndex(std::string_view text) {
  std::size_t value = 0;
  const auto* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (ec != std::errc() || ptr != end || text.empty()) return std::nullopt;
  return value;
}

const json::JsonValue* member(const json::JsonObject& object, std::string_view name) {
  return object.find(name);
}

std::optional<std::string> stringMember(const json::JsonObject& object, std::string_view name) {
  const auto* value = member(object, name);
  if (value == nullptr || !value->isString()) return std::nullopt;
  return value->asString();
}

bool flagMember(const json::JsonObject& object, std::string_view name) {
  const auto* value = member(object, name);
  return value != nullptr && value->isBool() && value->asBool();
}

std::optional<int> heightMember(const json::JsonObject& object) {
  const auto* value = member(object, "height");
  if (value == nullptr || !value->isNumber()) return std::nullopt;
  const double height = value->asNumber();
  if (!(height >= 0 && height < 1e6)) return std::nullopt;
  return static_cast<int>(height);
}

std::optional<std::size_t> countMember(const json::JsonObject& object, std::string_view name) {
  const auto* value = member(object, name);
  if (value == nullptr || !value->isNumber()) return std::nullopt;
  const double number = value->asNumber();
  if (!(number >= 0 && number <= 1e12)) return std::nullopt;
  return static_cast<std::size_t>(number);
}

using Outcome = std::expected<void, std::string>;

Outcome refuse(std::string why) {
  return std::unexpected(std::move(why));
}

}  // namespace

// The body of the shown result, highlighted or sanitised once and cut into
// lines, kept while the same result is shown in the same format. A large
// text is shown plain until its highlighted form, built on a worker thread,
// takes its place.
struct PageSession::Body {
  // Held, not only pointed at: while the body lives no other result's text
  // can take this address, so the address tells whether the body is current.
  text::SharedText output;
  bool html = false;
  OutputFormat format = OutputFormat::Formatted;
  std::uint64_t generation = 0;
  std::optional<HtmlLines> lines;
  std::optional<TextLines> plain;  // until `lines` is built

  std::size_t lineCount() const { return lines ? lines->lineCount() : plain->lineCount(); }
  std::string window(std::size_t first, std::size_t count) const {
    return lines ? lines->window(first, count) : plain->window(first, count);
  }
};

// What a worker needs to hand its body back: cut by the session's end, so a
// worker that finishes later finds no loop to post to and no session.
struct PageSession::WorkerLink {
  std::mutex mutex;
  platform::Loop* loop = nullptr;
  PageSession* session = nullptr;
};

bool isHelloEvent(std::string_view message) {
  constexpr std::size_t kLongestHello = 256;
  if (message.size() > kLongestHello) return false;
  const auto parsed = json::readJson(message);
  if (!parsed || !parsed->isObject()) return false;
  const json::JsonValue* type = parsed->asObject().find("type");
  return type != nullptr && type->isString() && type->asString() == "hello";
}

PageSession::PageSession(Launcher& launcher, bool alwaysSendInput)
    : launcher_(launcher),
      alwaysSendInput_(alwaysSendInput),
      link_(std::make_shared<WorkerLink>()) {
  link_->loop = &launcher.loop();
  link_->session = this;
}

PageSession::~PageSession() {
  const std::lock_guard lock(link_->mutex);
  link_->loop = nullptr;
  link_->session = nullptr;
}

void PageSession::highlightInBackground(std::function<void()> onReady, std::size_t fromBytes) {
  onBodyReady_ = std::move(onReady);
  backgroundFromBytes_ = fromBytes;
}

Outcome PageSession::handleEvent(std::string_view message) {
  auto parsed = json::readJson(message);
  if (!parsed) return refuse("not JSON");
  if (!parsed->isObject()) return refuse("not an object");
  const auto& event = parsed->asObject();
  const auto type = stringMember(event, "type");
  if (!type) return refuse("no type");
  auto& launcher = launcher_;

  if (*type == "hello") return {};
  if (*type == "edit") {
    auto text = stringMember(event, "text");
    if (!text) return refuse("edit without text");
    takeSeq(event);
    launcher.userEdit(std::move(*text), heightMember(event));
    return {};
  }
  if (*type == "paste") {
    auto pasted = stringMember(event, "text");
    if (!pasted) return refuse("paste without text");
    takeSeq(event);
    auto newText = stringMember(event, "newText");
    if (!newText) newText = launcher.state().inputText + *pasted;
    launcher.paste(std::move(*pasted), std::move(*newText), heightMember(event));
    return {};
  }
  // The page's box holds only the beginning of a large text: what is typed
  // goes to the end of the whole text, and copying the box copies all of it.
  if (*type == "append") {
    auto typed = stringMember(event, "text");
    if (!typed) return refuse("append without text");
    takeSeq(event);
    launcher.userEdit(launcher.state().inputText + *typed, heightMember(event));
    return {};
  }
  if (*type == "copy-input") {
    launcher.copyText(launcher.state().inputText);
    return {};
  }
  if (*type == "key") {
    auto key = stringMember(event, "key");
    if (!key) return refuse("key without key");
    KeyPress press{std::move(*key),
                   stringMember(event, "code").value_or(""),
                   flagMember(event, "cmd"),
                   flagMember(event, "ctrl"),
                   flagMember(event, "shift"),
                   flagMember(event, "alt")};
    if (const auto* inInput = member(event, "inInput"); inInput && inInput->isBool()) {
      press.inInput = inInput->asBool();
    }
    launcher.keyPress(press);
    return {};
  }
  if (*type == "click") {
    const auto target = stringMember(event, "target");
    if (!target) return refuse("click without target");
    return click(*target);
  }
  if (*type == "view") {
    const auto first = countMember(event, "firstLine");
    const auto count = countMember(event, "lineCount");
    if (!first || !count) return refuse("view without lines");
    viewFirstLine_ = *first;
    viewLineCount_ = std::min(*count, kMaxViewLines);
    return {};
  }
  return refuse("unknown event type");
}

void PageSession::takeSeq(const json::JsonObject& event) {
  if (const auto* seq = member(event, "seq"); seq != nullptr && seq->isNumber()) {
    inputSeq_ = seq->asNumber();
  }
}

Outcome PageSession::click(std::string_view target) {
  auto& launcher = launcher_;
  const auto colon = target.find(':');
  const std::string_view name = target.substr(0, colon);
  const std::string_view arg =
      colon == std::string_view::npos ? std::string_view() : target.substr(colon + 1);
  const auto index = parseIndex(arg);

  if (colon != std::string_view::npos) {
    if (name == "pipe") return launcher.pipeTo(arg), Outcome{};
    if (name == "sidebar-favorite") return launcher.clickFavorite(arg), Outcome{};
    if (name == "format") {
      const auto format = outputFormatFromName(arg);
      if (!format) return refuse("unknown format");
      launcher.setOutputFormat(*format);
      return {};
    }
    if (name == "theme") {
      if (arg != "dark" && arg != "light") return refuse("unknown theme");
      launcher.setTheme(arg == "light" ? Theme::Light : Theme::Dark);
      return {};
    }
    // Links open outside the page, if the window's shell lets them.
    if (name == "link") return launcher.window().openLink(std::string(arg)), Outcome{};
    if (!index) return refuse("bad row number");
    if (name == "suggestion") return launcher.clickSuggestion(*index), Outcome{};
    if (name == "recent" || name == "sidebar-recent")
      return launcher.clickRecent(*index), Outcome{};
    if (name == "table-row") return launcher.copyTableRow(*index), Outcome{};
    if (name == "sidebar-pipeline") return launcher.clickPipeline(*index), Outcome{};
    if (name == "sidebar-clipboard") return launcher.clickClipboardItem(*index), Outcome{};
    if (name == "quick") {
      if (*index < 1 || *index > kQuickRunTools.size()) return refuse("bad quick-tool number");
      launcher.quickRun(kQuickRunTools[*index - 1].toolId);
      return {};
    }
    return refuse("unknown target");
  }
  if (target == "star") return launcher.toggleHeaderFavorite(), Outcome{};
  if (target == "explain") return launcher.explainInput(), Outcome{};
  if (target == "copy-md") return launcher.copyAsMarkdown(), Outcome{};
  if (target == "chain-save") return launcher.saveChainAsPipeline(), Outcome{};
  if (target == "window-close") return launcher.window().close(), Outcome{};
  if (target == "window-minimize") return launcher.window().minimize(), Outcome{};
  if (target == "window-maximize") return launcher.window().toggleMaximize(), Outcome{};
  if (target == "titlebar") return launcher.window().startDrag(), Outcome{};
  if (target == "settings-button") return launcher.toggleSettings(), Outcome{};
  if (target == "sidebar-button") return launcher.toggleSidebar(), Outcome{};
  if (target == "settings-backdrop" || target == "settings-close") {
    return launcher.closeSettings(), Outcome{};
  }
  if (target == "clear-history") return launcher.clearHistory(), Outcome{};
  if (target == "start-at-login") return launcher.toggleStartAtLogin(), Outcome{};
  if (target == "get-started") return launcher.dismissOnboarding(), Outcome{};
  return refuse("unknown target");
}

const PageSession::Body& PageSession::body(const tools::ToolResult& result, bool html,
                                           OutputFormat format) {
  const auto output = result.output.view();
  if (!body_ || body_->output.view().data() != output.data() ||
      body_->output.size() != output.size() || body_->html != html ||
      (!html && body_->format != format)) {
    auto built = std::make_unique<Body>();
    built->output = result.output;
    built->html = html;
    built->format = format;
    built->generation = ++bodyGenerations_;
    if (html) {
      built->lines.emplace(sanitizeMarkdownHtml(output));
    } else if (!onBodyReady_ || output.size() < backgroundFromBytes_) {
      built->lines.emplace(highlightOutput(output, format));
    } else {
      auto shown = std::make_shared<const std::string>(displayText(output, format));
      built->plain.emplace(shown);
      if (!highlightLater(shown, built->generation)) {
        built->plain.reset();
        built->lines.emplace(highlightDisplayText(*shown));
      }
    }
    body_ = std::move(built);
  }
  return *body_;
}

bool PageSession::highlightLater(std::shared_ptr<const std::string> shown,
                                 std::uint64_t generation) {
  try {
    std::thread([link = link_, shown = std::move(shown), generation] {
      std::shared_ptr<HtmlLines> lines;
      try {
        lines = std::make_shared<HtmlLines>(highlightDisplayText(*shown));
      } catch (const std::bad_alloc&) {
        return;  // the body stays plain
      }
      const std::lock_guard lock(link->mutex);
      if (link->loop == nullptr) return;
      link->loop->post([link, lines, generation] {
        // The loop's thread, where the session also ends: no race with it.
        if (link->session != nullptr) link->session->bodyHighlighted(generation, std::move(*lines));
      });
    }).detach();
    return true;
  } catch (const std::system_error&) {
    return false;  // no thread to be had: highlight here and now
  }
}

void PageSession::bodyHighlighted(std::uint64_t generation, HtmlLines lines) {
  // A body for another result or format has taken its place meanwhile.
  if (!body_ || body_->generation != generation) return;
  body_->lines.emplace(std::move(lines));
  body_->plain.reset();
  onBodyReady_();
}

void PageSession::appendResultArea(std::string& out) {
  const auto& state = launcher_.state();
  const auto& result = *state.shownResult;
  ObjectWriter area(out);
  const auto* tool = launcher_.headerTool();
  if (tool != nullptr) {
    ObjectWriter header(area.key("headerTool"));
    header.text("id", tool->id);
    header.text("name", tool->name);
  } else {
    area.null("headerTool");
  }
  const bool favorite =
      tool != nullptr && std::find(state.favoriteIds.begin(), state.favoriteIds.end(), tool->id) !=
                             state.favoriteIds.end();
  area.flag("favorite", favorite);
  area.flag("explainButton", result.success && tool != nullptr && tool->explain != nullptr &&
                                 state.explainText.empty());
  if (const auto* color = result.findMeta("color")) {
    area.text("swatch", *color);
  } else {
    area.null("swatch");
  }
  std::vector<std::string> chips;
  for (const auto& [key, value] : result.meta) {
    if (!hiddenMetaKey(key)) chips.push_back(key + ": " + value);
  }
  appendArray(area.key("chips"), chips,
              [](std::string& o, const auto& chip) { appendText(o, chip); });

  const auto table = result.success ? detectKeyValueTable(result.output.view()) : std::nullopt;
  const auto* type = result.findMeta("type");
  const bool html = result.success && !table && type != nullptr && *type == "html";
  area.flag("formatSwitch", result.success && !table);
  area.flag("markdownCopy", result.success);
  if (!result.success) {
    area.text("body", "error");
    area.text("error", result.error);
    return;
  }
  if (table) {
    area.text("body", "table");
    appendArray(area.key("table"), *table, [](std::string& o, const TableRow& row) {
      ObjectWriter cells(o);
      cells.text("label", row.label);
      cells.text("value", row.value);
    });
    return;
  }
  area.text("body", html ? "html" : "text");
  const Body& lines = body(result, html, state.outputFormat);
  const std::size_t total = lines.lineCount();
  const std::size_t first = std::min(viewFirstLine_, total == 0 ? 0 : total - 1);
  ObjectWriter window(area.key("window"));
  window.number("firstLine", static_cast<double>(first));
  const std::size_t count = std::min(viewLineCount_, total - first);
  window.number("lineCount", static_cast<double>(count));
  window.number("totalLines", static_cast<double>(total));
  window.text("html", lines.window(first, count));
}

std::string PageSession::snapshot(std::string_view extra) {
  const auto& launcher = launcher_;
  const auto& state = launcher.state();
  std::string out;
  {
    ObjectWriter snap(out);
    snap.text("type", "snapshot");
    const bool large = isLargeInput(state.inputText);
    if (alwaysSendInput_ || inputVersionSent_ != launcher.inputVersion()) {
      if (large) {
        snap.cut("inputHead", state.inputText, kInputHeadUnits);
      } else {
        snap.text("inputText", state.inputText);
      }
      inputVersionSent_ = launcher.inputVersion();
    }
    snap.flag("inputLarge", large);
    snap.number("inputBytes", static_cast<double>(state.inputText.size()));
    snap.number("inputVersion", static_cast<double>(launcher.inputVersion()));
    snap.number("inputSeq", inputSeq_);
    snap.number("inputHeight", launcher.inputHeight());
    snap.number("focusRequests", static_cast<double>(launcher.focusRequests()));
    snap.number("copyCount", static_cast<double>(launcher.copyCount()));
    if (state.shownResult) {
      appendResult(snap.key("shownResult"), *state.shownResult);
    } else {
      snap.null("shownResult");
    }
    appendArray(snap.key("suggestions"), state.suggestions, [](std::string& o, const auto& row) {
      ObjectWriter s(o);
      s.text("toolId", row.toolId);
      s.text("label", row.label);
      s.cut("description", row.description, kListTextUnits);
      s.number("score", row.score);
      s.flag("auto", row.score == 100 && row.toolId != kChainRowId);
    });
    snap.number("selectedIndex", state.selectedIndex);
    snap.flag("copied", state.copied);
    appendArray(snap.key("chainSteps"), state.chainSteps,
                [](std::string& o, const auto& step) { appendToolRef(o, step.toolId); });
    appendArray(snap.key("pipeTargets"), state.pipeTargets,
                [](std::string& o, const auto& id) { appendToolRef(o, id); });
    appendArray(snap.key("clipboardItems"), state.clipboardItems,
                [](std::string& o, const auto& item) {
                  ObjectWriter c(o);
                  c.text("id", item.id);
                  c.cut("text", item.text, kListTextUnits);
                  if (item.detectedTool) {
                    c.text("detectedTool", *item.detectedTool);
                  } else {
                    c.null("detectedTool");
                  }
                });
    snap.flag("sidebarOpen", state.sidebarOpen);
    appendArray(snap.key("savedPipelines"), state.savedPipelines,
                [](std::string& o, const auto& pipeline) {
                  ObjectWriter p(o);
                  p.text("id", pipeline.id);
                  p.text("name", pipeline.name);
                  appendArray(p.key("toolIds"), pipeline.toolIds,
                              [](std::string& a, const auto& id) { appendText(a, id); });
                });
    appendArray(snap.key("recentHistory"), state.recentHistory,
                [](std::string& o, const auto& entry) {
                  ObjectWriter h(o);
                  h.text("id", entry.id);
                  h.cut("command", entry.command.view(), kListTextUnits);
                  h.text("toolId", entry.toolId);
                  h.number("timestamp", static_cast<double>(entry.timestamp));
                });
    appendArray(snap.key("favoriteIds"), state.favoriteIds,
                [](std::string& o, const auto& id) { appendText(o, id); });
    std::vector<std::string_view> favorites;
    for (const auto& tool : engine::listTools()) {
      if (std::find(state.favoriteIds.begin(), state.favoriteIds.end(), tool.id) !=
          state.favoriteIds.end()) {
        favorites.push_back(tool.id);
      }
    }
    appendArray(snap.key("favorites"), favorites,
                [](std::string& o, std::string_view id) { appendToolRef(o, id); });
    snap.text("explainText", state.explainText);
    snap.flag("explainTyping", state.explainTyping);
    snap.flag("settingsOpen", state.settingsOpen);
    snap.flag("onboardingOpen", state.onboardingOpen);
    if (state.startAtLogin) {
      snap.flag("startAtLogin", *state.startAtLogin);
    } else {
      snap.null("startAtLogin");
    }
    snap.text("outputFormat", outputFormatName(state.outputFormat));
    snap.text("theme", themeName(state.theme));
    snap.number("undoStack", static_cast<double>(state.undoStack.size()));
    snap.number("toolCount", static_cast<double>(engine::listTools().size()));
    appendArray(snap.key("quickRunTools"), kQuickRunTools, [](std::string& o, const auto& quick) {
      ObjectWriter q(o);
      q.text("toolId", quick.toolId);
      q.text("caption", quick.caption);
    });
    snap.text("mainColumn", mainColumn(state));
    snap.text("statusBar", statusBar(state));
    if (state.shownResult) {
      appendResultArea(snap.key("result"));
    } else {
      snap.null("result");
    }
    if (!extra.empty()) {
      out += ',';
      out += extra;
    }
  }
  return out;
}

}  // namespace quorvix::ui
