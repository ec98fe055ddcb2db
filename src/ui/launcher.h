#pragma once

// The launcher view-model: the one owner of what the window shows. Every
// flow that turns typing, pasting, keys and clicks into a shown result runs
// here, on the loop's thread; the page only draws the state and reports
// events. Storage, the clipboard and the digests complete later on the same
// loop, so runs may overlap and the one that finishes last is shown.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "data/clipboard_watcher.h"
#include "data/data_file.h"
#include "engine/command_engine.h"
#include "engine/line_interpreter.h"
#include "platform/loop.h"
#include "tools/tool.h"
#include "ui/autostart_entry.h"
#include "ui/clipboard_service.h"
#include "ui/deep_link_source.h"
#include "ui/key_press.h"
#include "ui/launcher_state.h"
#include "ui/window_ops.h"

namespace quorvix::ui {

// What the launcher reaches. All of it must outlive the launcher.
struct LauncherServices {
  platform::Loop& loop;
  engine::CommandEngine& engine;  // its ToolEnv stamps history and names aliases
  data::DataFile& dataFile;
  ClipboardService& clipboard;
  data::ClipboardWatcher& clipboardWatcher;
  WindowOps& window;
  DeepLinkSource& deepLinks;
  AutostartEntry* autostart = nullptr;  // none: no "Start at login" switch
};

class Launcher {
 public:
  explicit Launcher(LauncherServices services);
  ~Launcher();
  Launcher(const Launcher&) = delete;
  Launcher& operator=(const Launcher&) = delete;

  // The start-up steps: aliases, clipboard watcher, lists, theme, focus,
  // welcome overlay, deep links. Call once.
  void start();

  const LauncherState& state() const { return state_; }
  // Height of the input box in pixels, 44 to 160.
  int inputHeight() const { return inputHeight_; }
  // Grows each time the launcher itself (not the user) sets the input text,
  // so that a page overwrites its box only then and never clobbers typing.
  std::uint64_t inputVersion() const { return inputVersion_; }
  // Grows each time the input box is to take the focus.
  std::uint64_t focusRequests() const { return focusRequests_; }
  // Grows with each successful copy; the page plays its silent clip then.
  std::uint64_t copyCount() const { return copyCount_; }
  // The tool of the input line while a result is shown, else none.
  const tools::Tool* headerTool() const;
  const engine::CommandEngine& engine() const { return services_.engine; }

  // Called after every change of the state, on the loop's thread.
  void setOnChange(std::function<void()> onChange);

  // --- what the user does in the page ---
  // The box's new text after a keystroke, cut or drop; `contentHeight` is
  // the height its content needs, when the page measured it.
  void userEdit(std::string text, std::optional<int> contentHeight = std::nullopt);
  // A paste: `pasted` is the pasted text itself, `newText` the box after it.
  void paste(std::string pasted, std::string newText, std::optional<int> contentHeight = std::nullopt);
  // Both keyboard handlers in their order; answers whether the launcher
  // acted on the press.
  bool keyPress(const KeyPress& press);

  // --- operations bound to keys, rows and buttons ---
  void runCommand(std::string text);
  void quickRun(std::string_view toolId);
  void pipeTo(std::string_view toolId);
  void explainInput();
  void copyText(std::string text);
  void clearAll();
  void undoResult();
  void refreshLists();
  void handleDeepLinks(std::vector<std::string> urls);
  void setTheme(Theme theme);
  void toggleTheme();
  void setOutputFormat(OutputFormat format);
  void toggleSidebar();
  void toggleSettings();
  void closeSettings();
  // Writes or removes the autostart entry, then shows what the disk holds.
  void toggleStartAtLogin();
  void dismissOnboarding();  // "Get Started"
  void clearHistory();
  void toggleHeaderFavorite();  // the star
  void saveChainAsPipeline();   // "💾 Save"
  void copyAsMarkdown();        // "📋 MD"
  void copyTableRow(std::size_t row);
  void clickSuggestion(std::size_t row);
  void clickRecent(std::size_t row);  // empty-state panel and sidebar alike
  void clickPipeline(std::size_t row);
  void clickFavorite(std::string_view toolId);
  void clickClipboardItem(std::size_t row);
  WindowOps& window() { return services_.window; }
  platform::Loop& loop() { return services_.loop; }

 private:
  struct Alive;

  void setInputByLauncher(std::string text);
  // Sets the line as the launcher's own text and runs it, as a recent row does.
  void rerun(std::string command);
  void readStartAtLogin();
  void afterInputChange();
  void applySuggestionRule();
  void applyAutoRunRule();
  void cancelAutoRun();
  void clearExplanation();
  void showResult(tools::ToolResult result);
  void finishRun(tools::ToolResult result, std::function<void(const tools::ToolResult&)> then);
  void recordHistory(std::string command, std::string toolId, const tools::ToolResult& result);
  void readClipboard(std::function<void(std::string)> then);
  void runSlashTool(std::string text, engine::SlashTool slash);
  void runAliasCommand(std::optional<engine::AliasDefinition> definition);
  void runAliasList();
  void changed();
  // Runs `task` on the loop unless the launcher is gone by then.
  std::function<void()> guarded(std::function<void()> task);
  // A completion for work that ends on another thread (the data file's
  // writer, the clipboard). Made on the loop's thread; when called it only
  // posts `task` with its arguments to the loop, and the launcher's liveness
  // is checked there, so nothing touches a launcher already destroyed.
  template <typename Task>
  auto onLoop(Task task) {
    return [&loop = services_.loop, weak = std::weak_ptr<Alive>(alive_),
            task = std::move(task)](auto... args) {
      loop.post([weak, task, ... args = std::move(args)]() mutable {
        if (!weak.expired()) task(std::move(args)...);
      });
    };
  }

  LauncherServices services_;
  LauncherState state_;
  int inputHeight_ = kMinInputHeight;
  std::uint64_t inputVersion_ = 0;
  std::uint64_t textChanges_ = 0;  // every change of inputText, the user's too
  std::uint64_t autoRunSeen_ = 0;  // the change the auto-run rule last followed
  std::uint64_t focusRequests_ = 0;
  std::uint64_t copyCount_ = 0;
  std::optional<platform::Loop::TimerId> autoRunTimer_;
  std::optional<platform::Loop::TimerId> typingTimer_;
  std::function<void()> onChange_;
  std::shared_ptr<Alive> alive_;
};

}  // namespace quorvix::ui
