#pragma once

// Every way a line or a result becomes the shown result: Enter and the
// auto-run, slash commands and their clipboard input, the alias commands,
// chains, quick runs, pipe-to steps, reruns of recent commands and deep
// links, and undo. Storage, the clipboard and the digests complete later on
// the loop, so runs may overlap and the one that finishes last is shown.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/alias_commands.h"
#include "engine/chain.h"
#include "engine/line_interpreter.h"
#include "text/shared_text.h"
#include "tools/tool.h"
#include "ui/explanation_typing.h"
#include "ui/input_box.h"
#include "ui/launcher_context.h"
#include "ui/loop_worker.h"
#include "ui/sidebar_lists.h"

namespace quorvix::ui {

class RunFlow {
 public:
  RunFlow(LauncherContext& context, ExplanationTyping& explanation, InputBox& input,
          SidebarLists& lists);
  RunFlow(const RunFlow&) = delete;
  RunFlow& operator=(const RunFlow&) = delete;

  // From now on a plain line of `fromBytes` or more runs on a worker
  // thread, so that the loop answers keys meanwhile. Its result is shown
  // when it comes, unless the line changed or another run began since.
  // Without this every run ends before the handler that began it returns
  // (the headless driver's scripts rely on that).
  void runInBackground(std::size_t fromBytes);

  // Runs the line as its meaning asks (engine::interpretLine).
  // The text is shared: a pasted line may be megabytes.
  void runCommand(text::SharedText text);
  // Runs the tool on the clipboard's text, or on its default input.
  void quickRun(std::string_view toolId);
  // Runs the tool on the shown result's copy text, one more chain step.
  void pipeTo(std::string_view toolId);
  // Runs a recent command again, reading a large one from storage first.
  void rerunRecent(std::size_t row);
  void runDeepLinks(std::vector<std::string> urls);
  void undo();

 private:
  // What a shown result leaves beside itself.
  struct Aftermath {
    std::vector<engine::ChainStep> chain;  // the steps the result ends, if any
    // The tool that answered: offers its pipe targets after a success.
    std::string toolId;
    // Recorded in history with the tool after a success.
    std::optional<text::SharedText> command;
  };

  // A run begins: one still under way on a worker thread will not be shown.
  void beginRun();
  // Sets the line as the launcher's own text and runs it.
  void rerun(std::string command);
  void runSlashTool(text::SharedText text, engine::SlashTool slash);
  void runChain(const engine::ChainLine& line);
  void runPlainLine(text::SharedText text);
  void runAliasCommand(std::optional<engine::AliasDefinition> definition);
  void runAliasList();
  // The one step that ends a run: show the result, then set the chain and
  // the pipe targets and record the command as `after` says.
  void showAndRecord(const tools::ToolResult& result, Aftermath after);
  // Shows the result, keeping the one it replaces for undo.
  void showResult(tools::ToolResult result);
  void finishRun(tools::ToolResult result, std::function<void(const tools::ToolResult&)> then);
  void readClipboard(std::function<void(std::string)> then);
  // False when no worker thread could be started.
  bool runLater(const text::SharedText& text);
  void ranLater(std::uint64_t run, std::uint64_t textChanges, text::SharedText text,
                tools::ToolResult result);
  void showPlainRun(const tools::ToolResult& result, text::SharedText text);

  LauncherContext& context_;
  ExplanationTyping& explanation_;
  InputBox& input_;
  SidebarLists& lists_;
  std::size_t backgroundFromBytes_ = 0;
  std::uint64_t runs_ = 0;  // grows as each run begins
  // A run still on its worker thread when the flow ends is dropped unseen.
  LoopWorker worker_;
};

}  // namespace quorvix::ui
