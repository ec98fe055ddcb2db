/*
 * Turns the launcher's state into one JSON object for the page. write() goes through the state in
 * a fixed order and adds the result area, which holds an error, a table or just the lines of the
 * body that the page reported as in view. Long texts are cut, and the input text is normally sent
 * only when its version has changed, so a snapshot stays small beside megabytes of input or
 * output. The writer keeps the last input version sent and the last output measured between calls,
 * so one writer should serve one page.
 */
#include "ui/snapshot_writer.h"

#include <algorithm>
#include <vector>

#include "engine/tool_registry.h"
#include "json/json_writer.h"
#include "text/utf16.h"
#include "text/utf8.h"
#include "tools/pending_digest.h"
#include "ui/key_value_table.h"

namespace quorvix::ui {

namespace {

constexpr std::size_t kShownTextUnits = 2000;

// What the box shows of a large text (kLargeInputUnits); the page holds the
// same number (input_box.ts).
constexpr std::size_t kInputHeadUnits = 1024;

// Whether `text` has more than kLargeInputUnits UTF-16 code units. Each unit
// takes at most three bytes, so a prefix of that many bytes decides it.
bool isLargeInput(std::string_view text) {
  // UTF-8 never has more UTF-16 units than bytes, so a text this short needs no counting.
  if (text.size() <= kLargeInputUnits) return false;
  // The 4 spare bytes cover a character split by the cut. With a limit of 10 the prefix is 34
  // bytes; without up to 3 bytes of a split character 31 remain, and 10 units hold at most 30.
  return text::utf16Length(text.substr(0, 3 * kLargeInputUnits + 4)) > kLargeInputUnits;
}
constexpr std::size_t kListTextUnits = 200;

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

// Writes at most `units` UTF-16 units of the text. The byte count is compared first, so a short
// text is never measured.
void appendCut(std::string& out, std::string_view text, std::size_t units) {
  if (text.size() <= units) {
    appendText(out, text);  // a UTF-8 text no longer than `units` bytes has no more units
  } else {
    appendText(out, text::utf16Prefix(text, units));
  }
}

// Writes one JSON object straight into the shared string: the constructor opens the brace and the
// destructor closes it. A nested writer must therefore end before its parent writes another key,
// which is why nested writers sit in blocks, in lambdas or last in a function.
class ObjectWriter {
 public:
  explicit ObjectWriter(std::string& out) : out_(out) { out_ += '{'; }
  ~ObjectWriter() { out_ += '}'; }
  ObjectWriter(const ObjectWriter&) = delete;
  ObjectWriter& operator=(const ObjectWriter&) = delete;

  // Returns the string with the key and colon already in it; the caller must append exactly one
  // value before the next key.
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

// An id that the registry doesn't know, such as one stored earlier, stands as its own name.
std::string_view toolName(std::string_view id) {
  const auto* tool = engine::getTool(id);
  return tool ? tool->name : id;
}

void appendToolRef(std::string& out, std::string_view id) {
  ObjectWriter object(out);
  object.text("toolId", id);
  object.text("name", toolName(id));
}

void appendResult(std::string& out, const tools::ToolResult& result, std::size_t outputUnits) {
  ObjectWriter object(out);
  object.flag("success", result.success);
  object.cut("output", result.output.view(), kShownTextUnits);
  // The length of the whole output, not of the cut text above, so the page can tell that something
  // is left out.
  object.number("outputLength", static_cast<double>(outputUnits));
  object.text("error", result.error);
  // No copy value is sent as null, which keeps it apart from an empty one.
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

// The order is the priority: "copied" hides "running", and both hide a result. A failed result
// doesn't count as one, so it falls through to "suggestions" or "ready".
std::string_view statusBar(const Launcher& launcher) {
  const LauncherState& state = launcher.state();
  if (state.copied) return "copied";
  // A line of megabytes takes a moment on its worker; the bar says so.
  if (launcher.lineRunning()) return "running";
  if (state.shownResult && state.shownResult->success) return "result";
  if (!state.suggestions.empty()) return "suggestions";
  return "ready";
}

}  // namespace

SnapshotWriter::SnapshotWriter(const Launcher& launcher, BodyCache& bodies, bool alwaysSendInput)
    : launcher_(launcher), bodies_(bodies), alwaysSendInput_(alwaysSendInput) {}

// Needs a shown result, which write() checks before the call. The keys up to the copy and format
// flags are written for every result; an error or a table then returns early, and only text and
// HTML bodies get a window of lines.
void SnapshotWriter::appendResultArea(std::string& out, const PageReport& report) {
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
  // The button goes once there is explanation text to show.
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

  // A detected table wins over a "html" type, and a failed result is neither. Only a body that is
  // not a table can switch its format.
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
  const ResultBody& lines = bodies_.bodyFor(result, html, state.outputFormat);
  const std::size_t total = lines.lineCount();
  // The page's report may be older than this result. With 120 lines and a reported first line of
  // 500, `first` becomes 119 and `count` at most 1; with no lines both are 0, and the test keeps
  // `total - 1` from wrapping round.
  const std::size_t first = std::min(report.firstLine, total == 0 ? 0 : total - 1);
  // Declared after `area`, so it is destroyed first and its brace closes inside the outer object.
  ObjectWriter window(area.key("window"));
  window.number("firstLine", static_cast<double>(first));
  const std::size_t count = std::min(report.lineCount, total - first);
  window.number("lineCount", static_cast<double>(count));
  window.number("totalLines", static_cast<double>(total));
  window.text("html", lines.window(first, count));
}

// Counting megabytes for each snapshot would be slow, so the count is kept as long as the output
// is the same shared string. Pointers are compared, not contents; holding the pointer keeps the
// old string alive, so a new one cannot turn up at its address and pass for it.
std::size_t SnapshotWriter::outputUnits(const text::SharedText& output) {
  std::shared_ptr<const std::string> text = output.shared();
  if (!text) return 0;
  if (text != countedOutput_) {
    countedUnits_ = text::utf16Length(*text);
    countedOutput_ = std::move(text);
  }
  return countedUnits_;
}

std::string SnapshotWriter::write(const PageReport& report, std::string_view extra) {
  const auto& launcher = launcher_;
  const auto& state = launcher.state();
  std::string out;
  {
    // The block ends `snap` before `out` is returned, so the closing brace is in the string by
    // then.
    ObjectWriter snap(out);
    snap.text("type", "snapshot");
    const bool large = isLargeInput(state.inputText);
    // An unchanged input is left out altogether; the page still gets its version, size and large
    // flag below.
    if (alwaysSendInput_ || inputVersionSent_ != launcher.inputVersion()) {
      if (large) {
        // A large input goes under another key, so its first units cannot be taken for the whole
        // text.
        snap.cut("inputHead", state.inputText, kInputHeadUnits);
      } else {
        snap.text("inputText", state.inputText);
      }
      inputVersionSent_ = launcher.inputVersion();
    }
    snap.flag("inputLarge", large);
    snap.number("inputBytes", static_cast<double>(state.inputText.size()));
    snap.flag("launcherPastes", launcher.pastesItself());
    snap.number("inputVersion", static_cast<double>(launcher.inputVersion()));
    snap.number("inputSeq", report.inputSeq);
    snap.number("inputHeight", launcher.inputHeight());
    snap.number("focusRequests", static_cast<double>(launcher.focusRequests()));
    snap.number("copyCount", static_cast<double>(launcher.copyCount()));
    if (state.shownResult) {
      appendResult(snap.key("shownResult"), *state.shownResult,
                   outputUnits(state.shownResult->output));
    } else {
      snap.null("shownResult");
      // Without a shown result the writer gives up its share of the last output, which may be
      // large.
      countedOutput_.reset();
      bodies_.release();
    }
    appendArray(snap.key("suggestions"), state.suggestions, [](std::string& o, const auto& row) {
      ObjectWriter s(o);
      s.text("toolId", row.toolId);
      s.text("label", row.label);
      s.cut("description", row.description, kListTextUnits);
      s.number("score", row.score);
      // Marks a row with the full score of 100, but never the chain row, whatever its score.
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
    // Walks the registry rather than the stored ids, so these come in registry order and an id
    // without a tool is dropped. favoriteIds above keeps every stored id in its stored order.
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
    snap.text("statusBar", statusBar(launcher_));
    if (state.shownResult) {
      appendResultArea(snap.key("result"), report);
    } else {
      snap.null("result");
    }
    // `extra` is pasted in unescaped, so it must already be JSON members without a comma or braces
    // around them, such as "a":1. The comma is right because `snap` has keys by now.
    if (!extra.empty()) {
      out += ',';
      out += extra;
    }
  }
  return out;
}

}  // namespace quorvix::ui
