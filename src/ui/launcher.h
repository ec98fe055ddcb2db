#pragma once

// The launcher view-model: the one owner of what the window shows. It
// coordinates parts with one job each over the one state and the one loop
// they share (launcher_context.h); every flow runs on the loop's thread, and
// the page only draws the state and reports events. Its surface is what the
// page protocol and the shell ask of it.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/loop.h"
#include "tools/tool.h"
#include "ui/auto_run_rule.h"
#include "ui/copy_notice.h"
#include "ui/escape_rule.h"
#include "ui/explanation_typing.h"
#include "ui/input_box.h"
#include "ui/key_map.h"
#include "ui/key_press.h"
#include "ui/launcher_context.h"
#include "ui/launcher_state.h"
#include "ui/preferences.h"
#include "ui/run_flow.h"
#include "ui/sidebar_lists.h"
#include "ui/suggestion_list.h"
#include "ui/window_ops.h"

namespace quorvix::ui {

// A line this long takes a run long enough (a few tens of milliseconds for
// JSON) that the window would miss frames waiting for it.
inline constexpr std::size_t kBackgroundRunBytes = std::size_t{1} << 20;

class Launcher {
 public:
  explicit Launcher(LauncherServices services);
  Launcher(const Launcher&) = delete;
  Launcher& operator=(const Launcher&) = delete;

  // The start-up steps: aliases, clipboard watcher, lists, theme, focus,
  // welcome overlay, deep links. Call once.
  void start();

  const LauncherState& state() const { return context_.state; }
  // Height of the input box in pixels, 44 to 160.
  int inputHeight() const { return context_.inputHeight; }
  // Grows each time the launcher itself (not the user) sets the input text,
  // so that a page overwrites its box only then and never clobbers typing.
  std::uint64_t inputVersion() const { return context_.inputVersion; }
  // Grows each time the input box is to take the focus.
  std::uint64_t focusRequests() const { return context_.focusRequests; }
  // Grows with each successful copy; the page plays its silent clip then.
  std::uint64_t copyCount() const { return context_.copyCount; }
  // The tool of the input line while a result is shown, else none.
  const tools::Tool* headerTool() const { return context_.headerTool(); }

  // Called after every change of the state, on the loop's thread.
  void setOnChange(std::function<void()> onChange);
  // A plain line of `fromBytes` or more runs on a worker thread from now on
  // (RunFlow::runInBackground); the front ends ask for it, from
  // kBackgroundRunBytes.
  // The explanation of such a line (Cmd+E) is made on a worker thread too.
  void runInBackground(std::size_t fromBytes) {
    run_.runInBackground(fromBytes);
    explanation_.explainInBackground(fromBytes);
  }
  // Whether the line's run is still under way on a worker thread.
  bool runUnderWay() const { return context_.runUnderWayAt.has_value(); }
  // Whether that run is the line's as it stands, which the status bar says.
  bool lineRunning() const { return context_.runUnderWayAt == context_.textChanges; }

  // --- what the user does in the page ---
  // The box's new text after a keystroke, cut or drop; `contentHeight` is
  // the height its content needs, when the page measured it.
  void userEdit(std::string text, std::optional<int> contentHeight = std::nullopt);
  // The same for `typed` added at the end of the text (a text too large for
  // the page's box, which holds only its beginning).
  void userAppend(std::string_view typed, std::optional<int> contentHeight = std::nullopt);
  // A paste: `pasted` is the pasted text itself, `newText` the box after it.
  void paste(std::string pasted, std::string newText,
             std::optional<int> contentHeight = std::nullopt);
  // A paste from the clipboard that the launcher reads itself (see
  // InputBox::pasteClipboard).
  void pasteClipboard(std::optional<PasteSpot> spot, std::function<void()> answered = {}) {
    input_.pasteClipboard(spot, std::move(answered));
  }
  // The same with the clipboard's text already at hand (InputBox::pasteHeld).
  void pasteHeld(std::string pasted, std::optional<PasteSpot> spot) {
    input_.pasteHeld(std::move(pasted), spot);
  }
  // See InputBox::measuredHeight.
  void measuredHeight(int contentHeight, std::uint64_t inputVersion) {
    input_.measuredHeight(contentHeight, inputVersion);
  }
  // Whether the launcher reads the system clipboard itself (the desktop
  // app's, which tells of its changes): the page then leaves its paste keys
  // to the launcher rather than carrying the text, which may be megabytes,
  // from the clipboard through the page and back.
  bool pastesItself() const;
  // Both keyboard handlers in their order (key_map.h); answers whether the
  // launcher acted on the press.
  bool keyPress(const KeyPress& press);

  // --- operations bound to rows and buttons ---
  void quickRun(std::string_view toolId) { run_.quickRun(toolId); }
  void pipeTo(std::string_view toolId) { run_.pipeTo(toolId); }
  void explainInput() { explanation_.explain(); }
  void clearAll() { input_.clear(); }
  void setTheme(Theme theme) { preferences_.setTheme(theme); }
  void setOutputFormat(OutputFormat format) { preferences_.setOutputFormat(format); }
  void toggleSidebar() { lists_.toggleSidebar(); }
  void toggleSettings() { preferences_.toggleSettings(); }
  void closeSettings() { preferences_.closeSettings(); }
  // Writes or removes the autostart entry, then shows what the disk holds.
  void toggleStartAtLogin() { preferences_.toggleStartAtLogin(); }
  void dismissOnboarding() { preferences_.dismissOnboarding(); }  // "Get Started"
  void clearHistory() { lists_.clearHistory(); }
  void toggleHeaderFavorite() { lists_.toggleHeaderFavorite(); }  // the star
  void saveChainAsPipeline() { lists_.saveChainAsPipeline(); }    // "💾 Save"
  void copyAsMarkdown() { copy_.copyAsMarkdown(); }               // "📋 MD"
  void copyTableRow(std::size_t row) { copy_.copyTableRow(row); }
  // The page's box holds only the beginning of a large text: a copy of the
  // box copies the whole text.
  void copyInput() { copy_.copy(context_.state.inputText.share()); }
  void clickSuggestion(std::size_t row) { suggestionList_.click(row); }
  void clickRecent(std::size_t row) { run_.rerunRecent(row); }  // empty-state panel and sidebar
  void clickPipeline(std::size_t row) { lists_.clickPipeline(row); }
  void clickFavorite(std::string_view toolId) { lists_.clickFavorite(toolId); }
  void clickClipboardItem(std::size_t row) { lists_.clickClipboardItem(row); }
  WindowOps& window() { return context_.services.window; }
  platform::Loop& loop() { return context_.services.loop; }

 private:
  void perform(const KeyAction& action);
  // Enter: copies a successful result unless `alwaysRun`, else runs the line.
  void confirm(bool alwaysRun);
  void focusInput();

  // Built in this order: each part reaches only parts built before it, save
  // the auto-run rule, whose runs go to the run flow built after it.
  LauncherContext context_;
  ExplanationTyping explanation_;
  AutoRunRule autoRun_;
  InputBox input_;
  SidebarLists lists_;
  RunFlow run_;
  EscapeRule escape_;
  SuggestionList suggestionList_;
  CopyNotice copy_;
  Preferences preferences_;
};

}  // namespace quorvix::ui
