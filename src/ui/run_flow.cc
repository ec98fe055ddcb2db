#include "ui/run_flow.h"

#include <new>
#include <utility>
#include <variant>

#include "data/alias_store.h"
#include "data/history.h"
#include "engine/aliases.h"
#include "engine/pipe_targets.h"
#include "engine/tool_registry.h"
#include "text/trim.h"
#include "tools/pending_digest.h"
#include "ui/deep_link.h"

namespace quorvix::ui {

RunFlow::RunFlow(LauncherContext& context, ExplanationTyping& explanation, InputBox& input,
                 SidebarLists& lists)
    : context_(context),
      explanation_(explanation),
      input_(input),
      lists_(lists),
      worker_(context.services.loop) {}

void RunFlow::runInBackground(std::size_t fromBytes) {
  backgroundFromBytes_ = fromBytes;
}

void RunFlow::beginRun() {
  ++runs_;
  context_.runUnderWayAt.reset();
}

void RunFlow::runCommand(text::SharedText text) {
  beginRun();
  explanation_.clear();
  auto meaning = engine::interpretLine(context_.services.engine, text.view());
  if (auto* alias = std::get_if<engine::DefineAlias>(&meaning)) {
    runAliasCommand(std::move(alias->definition));
  } else if (std::holds_alternative<engine::ListAliases>(meaning)) {
    runAliasList();
  } else if (auto* slash = std::get_if<engine::SlashTool>(&meaning)) {
    runSlashTool(std::move(text), std::move(*slash));
  } else if (const auto* chain = std::get_if<engine::ChainLine>(&meaning)) {
    runChain(*chain);
  } else {
    runPlainLine(std::move(text));
  }
  context_.changed();
}

void RunFlow::runSlashTool(text::SharedText text, engine::SlashTool slash) {
  auto execute = [this, text = std::move(text), toolId = slash.toolId](std::string input) {
    finishRun(context_.services.engine.runTool(toolId, input),
              [this, text, toolId](const tools::ToolResult& result) {
                showAndRecord(result, {{}, toolId, text});
              });
    context_.changed();
  };
  if (slash.argumentTyped) {
    execute(std::move(slash.input));
  } else {
    // The clipboard's text stands in for the argument; the tool's default
    // input when it holds none.
    readClipboard([execute = std::move(execute),
                   fallback = std::move(slash.input)](std::string clipboard) mutable {
      execute(clipboard.empty() ? std::move(fallback) : std::move(clipboard));
    });
  }
}

void RunFlow::runChain(const engine::ChainLine& line) {
  auto chain = engine::runChainSteps(context_.services.engine, line.steps);
  if (!chain) return;
  finishRun(std::move(chain->finalResult),
            [this, steps = std::move(chain->steps)](const tools::ToolResult& result) mutable {
              // Chains are not recorded; their last tool offers its targets.
              std::string last = steps.empty() ? std::string() : steps.back().toolId;
              showAndRecord(result, {std::move(steps), std::move(last), std::nullopt});
            });
}

void RunFlow::runPlainLine(text::SharedText text) {
  if (backgroundFromBytes_ != 0 && text.size() >= backgroundFromBytes_ && runLater(text)) return;
  auto run = context_.services.engine.runLine(text.view());
  finishRun(std::move(run), [this, text = std::move(text)](const tools::ToolResult& result) {
    showPlainRun(result, text);
  });
}

void RunFlow::showPlainRun(const tools::ToolResult& result, text::SharedText text) {
  // Only a line that names its tool offers targets and is recorded; the
  // line, shared, goes into the history's record.
  const auto* tool = context_.services.engine.toolOf(text.view());
  showAndRecord(result, tool ? Aftermath{{}, std::string(tool->id), std::move(text)} : Aftermath{});
}

bool RunFlow::runLater(const text::SharedText& text) {
  // The worker has its own engine: a copy shares the alias map as it is
  // now, which a later change replaces rather than alters.
  const bool started = worker_.start<tools::ToolResult>(
      [engine = context_.services.engine, text] {
        try {
          return engine.runLine(text.view());
        } catch (const std::bad_alloc&) {
          return tools::ToolResult::fail("Not enough memory to run this text");
        } catch (...) {
          // Nothing may leave a detached thread: it would end the app.
          return tools::ToolResult::fail("The run failed");
        }
      },
      [this, run = runs_, changes = context_.textChanges, text](tools::ToolResult result) {
        ranLater(run, changes, text, std::move(result));
      });
  if (!started) return false;  // no thread to be had: run here and now
  context_.runUnderWayAt = context_.textChanges;
  return true;
}

void RunFlow::ranLater(std::uint64_t run, std::uint64_t textChanges, text::SharedText text,
                       tools::ToolResult result) {
  // Another run began, or the line changed (an edit, Escape clearing it):
  // the result answers nothing that is shown any more.
  if (run != runs_) return;
  context_.runUnderWayAt.reset();
  if (textChanges != context_.textChanges) return;
  finishRun(std::move(result), [this, text = std::move(text)](const tools::ToolResult& shown) {
    showPlainRun(shown, text);
  });
  context_.changed();
}

void RunFlow::runAliasCommand(std::optional<engine::AliasDefinition> definition) {
  if (!definition) {
    showAndRecord(engine::aliasUsageResult(), {});
    return;
  }
  auto& services = context_.services;
  data::saveAlias(services.dataFile, services.engine.env().random, *definition,
                  context_.onLoop([this, definition = *definition](const auto& saved) {
                    if (!saved) return;  // nothing is shown when the alias could not be stored
                    context_.services.engine.setAliasMap(engine::buildAliasMap(*saved));
                    showAndRecord(engine::aliasCreatedResult(definition), {});
                    context_.changed();
                  }));
}

void RunFlow::runAliasList() {
  context_.services.loop.post(context_.guarded([this] {
    showAndRecord(engine::aliasListResult(data::listAliases(context_.services.dataFile)), {});
    context_.changed();
  }));
}

void RunFlow::quickRun(std::string_view toolId) {
  const auto* tool = engine::getTool(toolId);
  if (tool == nullptr) return;
  beginRun();
  readClipboard([this, id = std::string(tool->id)](std::string text) {
    if (text.empty()) text = engine::defaultInput(id);
    std::string command = id + " " + text;
    context_.setInputByLauncher(std::string(text::trim(command)));
    finishRun(context_.services.engine.runTool(id, text),
              [this, id, command = std::move(command)](const tools::ToolResult& result) {
                explanation_.clear();
                showAndRecord(result, {{}, id, command});
              });
    input_.afterChange();
    context_.changed();
  });
}

void RunFlow::pipeTo(std::string_view toolId) {
  const auto& shown = context_.state.shownResult;
  if (!shown || !shown->success) return;
  beginRun();
  const auto* tool = engine::getTool(toolId);
  if (tool == nullptr) return;
  text::SharedText value = shown->sharedCopyText();
  finishRun(context_.services.engine.runTool(tool->id, value.view()),
            [this, id = std::string(tool->id), value](const tools::ToolResult& result) {
              explanation_.clear();
              // Pipe-to steps grow the chain and are not recorded.
              auto chain = std::move(context_.state.chainSteps);
              chain.push_back({id, value, result});
              showAndRecord(result, {std::move(chain), id, std::nullopt});
            });
  context_.changed();
}

void RunFlow::rerunRecent(std::size_t row) {
  const auto& recent = context_.state.recentHistory;
  if (row >= recent.size()) return;
  const data::HistoryEntry& entry = recent[row];
  if (entry.commandPayload.empty() && !entry.commandCut) return rerun(entry.command.str());
  // A large command lives beside the data file, or whole in its record
  // only: read it off this thread, or take it from the record, and run it
  // once it is here.
  data::readWholeCommand(context_.services.dataFile, entry, context_.onLoop([this](auto command) {
    if (command) return rerun(std::move(*command));
    showResult(tools::ToolResult::fail("Could not read the stored command: " + command.error()));
    context_.changed();
  }));
}

void RunFlow::rerun(std::string command) {
  context_.setInputByLauncher(command);
  runCommand(std::move(command));
  input_.afterChange();
  context_.changed();
}

void RunFlow::runDeepLinks(std::vector<std::string> urls) {
  for (const auto& url : urls) {
    auto command = deepLinkCommand(url);
    if (!command) continue;
    context_.setInputByLauncher(*command);
    runCommand(std::move(*command));
  }
  if (!urls.empty()) input_.afterChange();
  context_.changed();
}

void RunFlow::undo() {
  auto& state = context_.state;
  if (state.undoStack.empty()) return;
  beginRun();  // a run still under way would cover the result brought back
  state.shownResult = std::move(state.undoStack.back());
  state.undoStack.pop_back();
  context_.changed();
}

void RunFlow::showAndRecord(const tools::ToolResult& result, Aftermath after) {
  showResult(result);
  auto& state = context_.state;
  state.chainSteps = std::move(after.chain);
  const bool offered = result.success && !after.toolId.empty();
  state.pipeTargets = offered ? engine::getPipeTargets(after.toolId, result.copyText())
                              : std::vector<std::string>{};
  if (!offered || !after.command) return;
  // A failed write is ignored; the lists are read all the same.
  data::addHistoryEntry(context_.services.dataFile, context_.services.engine.env(),
                        {std::move(*after.command), std::move(after.toolId), result},
                        context_.onLoop([this](data::DataResult) { lists_.refresh(); }));
}

void RunFlow::showResult(tools::ToolResult result) {
  auto& state = context_.state;
  if (state.shownResult) {
    auto& stack = state.undoStack;
    if (stack.size() > kUndoKeep) stack.erase(stack.begin(), stack.end() - kUndoKeep);
    stack.push_back(std::move(*state.shownResult));
  }
  state.shownResult = std::move(result);
}

// Digests are computed as a task of their own, so a large hash input does not
// hold up the handler that asked for it; any other result goes on at once.
void RunFlow::finishRun(tools::ToolResult result,
                        std::function<void(const tools::ToolResult&)> then) {
  if (!tools::isPending(result)) {
    then(result);
    return;
  }
  context_.services.loop.post(
      context_.guarded([this, result = std::move(result), then = std::move(then)] {
        const auto completed = tools::completePending(result);
        if (!completed) return;  // the run ends without showing anything
        then(*completed);
        context_.changed();
      }));
}

void RunFlow::readClipboard(std::function<void(std::string)> then) {
  // The watcher holds a large text it read already, or is reading it.
  context_.services.clipboardWatcher.readCurrent(
      context_.onLoop([then = std::move(then)](std::optional<text::SharedText> text) {
        then(text ? text->str() : std::string());
      }));
}

}  // namespace quorvix::ui
