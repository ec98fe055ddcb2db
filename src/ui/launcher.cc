#include "ui/launcher.h"

#include <algorithm>
#include <utility>
#include <variant>

#include "data/alias_store.h"
#include "data/favorites.h"
#include "data/history.h"
#include "data/pipelines.h"
#include "engine/alias_commands.h"
#include "engine/aliases.h"
#include "engine/chain.h"
#include "engine/line_interpreter.h"
#include "engine/pipe_targets.h"
#include "engine/slash_command.h"
#include "engine/tool_registry.h"
#include "text/trim.h"
#include "text/utf16.h"
#include "tools/pending_digest.h"
#include "ui/deep_link.h"
#include "ui/key_value_table.h"
#include "ui/result_view.h"

namespace quorvix::ui {

namespace {

using namespace std::chrono_literals;

constexpr auto kAutoRunDelay = 400ms;
constexpr auto kPasteCheckDelay = 50ms;
constexpr auto kTypingInterval = 12ms;
constexpr std::size_t kTypedPerTick = 3;
constexpr auto kCopiedNoticeTime = 1200ms;
constexpr std::string_view kPipelineNameSeparator = " \u2192 ";
constexpr std::string_view kPipelineTemplateSeparator = " > ";

// Pixel height of the box for text whose content the page did not measure:
// 12 px padding above and below and 20 px per line.
int estimatedHeight(std::string_view text) {
  const auto lines = 1 + std::count(text.begin(), text.end(), '\n');
  return static_cast<int>(std::min<long>(24 + 20 * lines, kMaxInputHeight));
}

int clampHeight(int height) { return std::clamp(height, kMinInputHeight, kMaxInputHeight); }

bool isBlank(std::string_view text) { return text::trim(text).empty(); }

bool autoDetected(const engine::CommandEngine& engine, std::string_view text) {
  const auto rows = engine.getSuggestions(text);
  return !rows.empty() && rows.front().score == 100;
}

// The welcome overlay shows until `onboarded` holds a value JavaScript calls
// true: missing, null, false, 0 and the empty text all count as not yet.
bool onboardedValue(const json::JsonValue* value) {
  if (value == nullptr || value->isNull()) return false;
  if (value->isBool()) return value->asBool();
  if (value->isNumber()) return value->asNumber() != 0 && value->asNumber() == value->asNumber();
  if (value->isString()) return !value->asString().empty();
  return true;
}

}  // namespace

struct Launcher::Alive {};

Launcher::Launcher(LauncherServices services)
    : services_(services), alive_(std::make_shared<Alive>()) {}

Launcher::~Launcher() {
  if (autoRunTimer_) services_.loop.cancelTimer(*autoRunTimer_);
  if (typingTimer_) services_.loop.cancelTimer(*typingTimer_);
}

std::function<void()> Launcher::guarded(std::function<void()> task) {
  return [weak = std::weak_ptr<Alive>(alive_), task = std::move(task)] {
    if (!weak.expired()) task();
  };
}

void Launcher::setOnChange(std::function<void()> onChange) { onChange_ = std::move(onChange); }

void Launcher::changed() {
  if (onChange_) onChange_();
}

// --- start-up ---

void Launcher::start() {
  auto& file = services_.dataFile;
  // The data-file steps wait for the file to be read; they keep their order.
  file.whenLoaded(onLoop([this] {
    auto& data = services_.dataFile;
    services_.engine.setAliasMap(engine::buildAliasMap(data::listAliases(data)));
    refreshLists();
    if (const auto theme = data.readKey("theme");
        theme && theme->isString() && theme->asString() == "light") {
      state_.theme = Theme::Light;
    }
    if (!onboardedValue(data.readKey("onboarded").get())) state_.onboardingOpen = true;
    changed();
  }));
  readStartAtLogin();
  services_.clipboardWatcher.start();
  services_.clipboardWatcher.subscribe([this, weak = std::weak_ptr<Alive>(alive_)](auto entries) {
    if (weak.expired()) return;
    state_.clipboardItems = std::move(entries);
    changed();
  });
  ++focusRequests_;
  services_.deepLinks.subscribe([this, weak = std::weak_ptr<Alive>(alive_)](auto urls) {
    if (!weak.expired()) handleDeepLinks(std::move(urls));
  });
  changed();
}

void Launcher::refreshLists() {
  auto& data = services_.dataFile;
  state_.recentHistory = data::listHistory(data, kRecentHistoryLimit);
  state_.favoriteIds = data::listFavorites(data);
  state_.savedPipelines = data::listPipelines(data);
  changed();
}

// --- the input box ---

void Launcher::userEdit(std::string text, std::optional<int> contentHeight) {
  inputHeight_ = clampHeight(contentHeight.value_or(estimatedHeight(text)));
  state_.inputText = std::move(text);
  ++textChanges_;
  state_.shownResult.reset();
  state_.chainSteps.clear();
  clearExplanation();
  state_.selectedIndex = 0;
  afterInputChange();
  changed();
}

void Launcher::paste(std::string pasted, std::string newText, std::optional<int> contentHeight) {
  userEdit(std::move(newText), contentHeight);
  // Each paste checks its own text; none is cancelled by a later edit.
  services_.loop.startTimer(kPasteCheckDelay, guarded([this, pasted = std::move(pasted)] {
                              if (autoDetected(services_.engine, pasted)) runCommand(pasted);
                            }));
}

void Launcher::setInputByLauncher(std::string text) {
  state_.inputText = std::move(text);
  ++inputVersion_;
  ++textChanges_;
}

void Launcher::afterInputChange() {
  applySuggestionRule();
  // Only a real change of the text arms the auto-run: a handler that merely
  // cleared the result (Escape's second stage) must not bring it back.
  if (textChanges_ == autoRunSeen_) return;
  autoRunSeen_ = textChanges_;
  applyAutoRunRule();
}

void Launcher::cancelAutoRun() {
  if (autoRunTimer_) services_.loop.cancelTimer(*autoRunTimer_);
  autoRunTimer_.reset();
}

void Launcher::applySuggestionRule() {
  const std::string_view text = state_.inputText;
  auto& rows = state_.suggestions;
  rows.clear();
  if (isBlank(text)) return;
  if (text.starts_with('/')) {
    if (const auto slash = engine::parseSlashCommand(text)) {
      if (const auto* tool = engine::getTool(slash->id)) {
        rows.push_back({std::string(tool->id), "/" + std::string(tool->id),
                        std::string(tool->description), 100});
        return;
      }
    }
  }
  if (engine::isChain(text)) {
    rows.push_back({std::string(kChainRowId), "\u26D3 Run chain", std::string(text), 100});
    return;
  }
  rows = services_.engine.getSuggestions(text);
}

void Launcher::applyAutoRunRule() {
  cancelAutoRun();
  if (isBlank(state_.inputText) || state_.shownResult) return;
  autoRunTimer_ = services_.loop.startTimer(kAutoRunDelay, guarded([this, kept = state_.inputText] {
                                    autoRunTimer_.reset();
                                    if (state_.shownResult) return;
                                    if (autoDetected(services_.engine, kept)) runCommand(kept);
                                  }));
}

// --- results ---

void Launcher::clearExplanation() {
  if (typingTimer_) services_.loop.cancelTimer(*typingTimer_);
  typingTimer_.reset();
  state_.explainText.clear();
  state_.explainTyping = false;
}

void Launcher::showResult(tools::ToolResult result) {
  if (state_.shownResult) {
    auto& stack = state_.undoStack;
    if (stack.size() > kUndoKeep) stack.erase(stack.begin(), stack.end() - kUndoKeep);
    stack.push_back(std::move(*state_.shownResult));
  }
  state_.shownResult = std::move(result);
}

// Digests are computed as a task of their own, so a large hash input does not
// hold up the handler that asked for it; any other result goes on at once.
void Launcher::finishRun(tools::ToolResult result,
                         std::function<void(const tools::ToolResult&)> then) {
  if (!tools::isPending(result)) {
    then(result);
    return;
  }
  services_.loop.post(guarded([this, result = std::move(result), then = std::move(then)] {
    const auto completed = tools::completePending(result);
    if (!completed) return;  // the run ends without showing anything
    then(*completed);
    changed();
  }));
}

void Launcher::recordHistory(std::string command, std::string toolId,
                             const tools::ToolResult& result) {
  // A failed write is ignored; the lists are read all the same.
  data::addHistoryEntry(services_.dataFile, services_.engine.env(),
                        {std::move(command), std::move(toolId), result},
                        onLoop([this](data::DataResult) { refreshLists(); }));
}

void Launcher::readClipboard(std::function<void(std::string)> then) {
  services_.clipboard.readText(onLoop([then = std::move(then)](std::optional<std::string> text) {
    then(text.value_or(std::string()));
  }));
}

void Launcher::runCommand(std::string text) {
  clearExplanation();
  auto meaning = engine::interpretLine(text);
  if (auto* alias = std::get_if<engine::DefineAlias>(&meaning)) {
    runAliasCommand(std::move(alias->definition));
    changed();
    return;
  }
  if (std::holds_alternative<engine::ListAliases>(meaning)) {
    runAliasList();
    changed();
    return;
  }
  if (auto* slash = std::get_if<engine::SlashTool>(&meaning)) {
    runSlashTool(std::move(text), std::move(*slash));
    changed();
    return;
  }
  if (const auto* steps = std::get_if<engine::ChainLine>(&meaning)) {
    auto chain = engine::runChainSteps(services_.engine, steps->steps);
    if (chain) {
      finishRun(std::move(chain->finalResult),
                [this, steps = std::move(chain->steps)](const tools::ToolResult& result) mutable {
                  const bool offer = result.success && !steps.empty();
                  state_.pipeTargets =
                      offer ? engine::getPipeTargets(steps.back().toolId, result.copyText())
                            : std::vector<std::string>{};
                  state_.chainSteps = std::move(steps);
                  showResult(result);
                });
    }
    changed();
    return;
  }
  auto run = services_.engine.runLine(text);
  finishRun(std::move(run), [this, text = std::move(text)](const tools::ToolResult& result) {
    showResult(result);
    state_.chainSteps.clear();
    const auto parsed = services_.engine.parseCommand(text);
    if (parsed && result.success) {
      state_.pipeTargets = engine::getPipeTargets(parsed->toolId, result.copyText());
      recordHistory(text, parsed->toolId, result);
    } else {
      state_.pipeTargets.clear();
    }
  });
  changed();
}

void Launcher::runSlashTool(std::string text, engine::SlashTool slash) {
  auto execute = [this, text = std::move(text), toolId = slash.toolId](std::string input) {
    finishRun(services_.engine.runTool(toolId, input),
              [this, text, toolId](const tools::ToolResult& result) {
                showResult(result);
                state_.chainSteps.clear();
                if (result.success) {
                  state_.pipeTargets = engine::getPipeTargets(toolId, result.copyText());
                  recordHistory(text, toolId, result);
                } else {
                  state_.pipeTargets.clear();
                }
              });
    changed();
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

void Launcher::runAliasCommand(std::optional<engine::AliasDefinition> definition) {
  if (!definition) {
    showResult(engine::aliasUsageResult());
    state_.chainSteps.clear();
    state_.pipeTargets.clear();
    return;
  }
  data::saveAlias(services_.dataFile, services_.engine.env().random, *definition,
                  onLoop([this, definition = *definition](const auto& saved) {
                    if (!saved) return;  // nothing is shown when the alias could not be stored
                    services_.engine.setAliasMap(engine::buildAliasMap(*saved));
                    showResult(engine::aliasCreatedResult(definition));
                    state_.chainSteps.clear();
                    state_.pipeTargets.clear();
                    changed();
                  }));
}

void Launcher::runAliasList() {
  services_.loop.post(guarded([this] {
    showResult(engine::aliasListResult(data::listAliases(services_.dataFile)));
    state_.chainSteps.clear();
    state_.pipeTargets.clear();
    changed();
  }));
}

void Launcher::quickRun(std::string_view toolId) {
  const auto* tool = engine::getTool(toolId);
  if (tool == nullptr) return;
  readClipboard([this, id = std::string(tool->id)](std::string text) {
    if (text.empty()) text = engine::defaultInput(id);
    std::string command = id + " " + text;
    setInputByLauncher(std::string(text::trim(command)));
    finishRun(services_.engine.runTool(id, text),
              [this, id, command = std::move(command)](const tools::ToolResult& result) {
                showResult(result);
                state_.chainSteps.clear();
                clearExplanation();
                if (result.success) {
                  state_.pipeTargets = engine::getPipeTargets(id, result.copyText());
                  recordHistory(command, id, result);
                } else {
                  state_.pipeTargets.clear();
                }
              });
    afterInputChange();
    changed();
  });
}

void Launcher::pipeTo(std::string_view toolId) {
  if (!state_.shownResult || !state_.shownResult->success) return;
  const auto* tool = engine::getTool(toolId);
  if (tool == nullptr) return;
  text::SharedText value = state_.shownResult->copyText();
  finishRun(services_.engine.runTool(tool->id, value.view()),
            [this, id = std::string(tool->id), value](const tools::ToolResult& result) {
              state_.chainSteps.push_back({id, value, result});
              showResult(result);
              clearExplanation();
              state_.pipeTargets = result.success
                                       ? engine::getPipeTargets(id, result.copyText())
                                       : std::vector<std::string>{};
            });
  changed();
}

void Launcher::undoResult() {
  if (state_.undoStack.empty()) return;
  state_.shownResult = std::move(state_.undoStack.back());
  state_.undoStack.pop_back();
  changed();
}

void Launcher::clearAll() {
  setInputByLauncher({});
  state_.shownResult.reset();
  state_.chainSteps.clear();
  state_.pipeTargets.clear();
  clearExplanation();
  inputHeight_ = kMinInputHeight;
  ++focusRequests_;
  afterInputChange();
  changed();
}

// --- explanation ---

void Launcher::explainInput() {
  const auto parsed = services_.engine.parseCommand(state_.inputText);
  if (!parsed) return;
  const auto* tool = engine::getTool(parsed->toolId);
  if (tool == nullptr || tool->explain == nullptr) return;
  const std::string_view subject = parsed->input.empty() ? std::string_view(state_.inputText)
                                                         : std::string_view(parsed->input);
  auto explanation = tool->explain(subject, services_.engine.env());
  if (!explanation || explanation->empty()) return;
  clearExplanation();
  state_.explainTyping = true;
  const std::size_t total = text::utf16Length(*explanation);
  auto typed = std::make_shared<std::size_t>(0);
  typingTimer_ = services_.loop.startRepeatingTimer(
      kTypingInterval,
      guarded([this, typed, total, text = std::move(*explanation)] {
        *typed += kTypedPerTick;
        state_.explainText = text::utf16Prefix(text, *typed);
        if (*typed >= total) {
          if (typingTimer_) services_.loop.cancelTimer(*typingTimer_);
          typingTimer_.reset();
          state_.explainTyping = false;
        }
        changed();
      }));
  changed();
}

// --- copying ---

void Launcher::copyText(std::string text) {
  services_.clipboard.writeText(std::move(text), onLoop([this](bool written) {
    if (!written) return;
    state_.copied = true;
    ++copyCount_;
    // Each copy has its own timer; an earlier one ends the notice early.
    services_.loop.startTimer(kCopiedNoticeTime, guarded([this] {
                                state_.copied = false;
                                changed();
                              }));
    changed();
  }));
}

void Launcher::copyAsMarkdown() {
  const auto& shown = state_.shownResult;
  if (!shown || !shown->success) return;
  const auto* tool = headerTool();
  copyText(markdownCopyText(tool ? tool->name : std::string_view("Result"), shown->output.view()));
}

void Launcher::copyTableRow(std::size_t row) {
  const auto& shown = state_.shownResult;
  if (!shown || !shown->success) return;
  const auto rows = detectKeyValueTable(shown->output.view());
  if (!rows || row >= rows->size()) return;
  copyText((*rows)[row].value);
}

// --- keys ---

bool Launcher::keyPress(const KeyPress& press) {
  if (press.cmd || press.ctrl) {
    const std::string code = physicalCode(press);
    if (code.size() == 6 && code.starts_with("Digit") && code[5] >= '1' && code[5] <= '9') {
      quickRun(kQuickRunTools[static_cast<std::size_t>(code[5] - '1')].toolId);
      return true;  // stopped here: the input box never sees it
    }
    bool acted = true;
    if (code == "KeyW") {
      services_.window.close();
    } else if (code == "KeyM") {
      services_.window.minimize();
    } else if (code == "KeyL" || code == "KeyN") {
      clearAll();
    } else if (code == "KeyK") {
      ++focusRequests_;
      changed();
    } else if (code == "KeyB") {
      toggleSidebar();
    } else if (code == "Comma") {
      toggleSettings();
    } else if (code == "KeyE") {
      explainInput();
    } else if (code == "KeyD") {
      toggleTheme();
    } else if (code == "KeyZ") {
      undoResult();
    } else {
      acted = false;
    }
    if (acted) return true;
  }
  if (!press.inInput) return false;
  const auto count = static_cast<int>(state_.suggestions.size());
  if (press.key == "ArrowDown") {
    // Never below the first row, even with no rows at all.
    state_.selectedIndex = std::max(0, std::min(state_.selectedIndex + 1, count - 1));
  } else if (press.key == "ArrowUp") {
    state_.selectedIndex = std::max(state_.selectedIndex - 1, 0);
  } else if (press.key == "Tab") {
    if (press.shift) {
      toggleSidebar();
      return true;
    }
    const int index = state_.selectedIndex;
    if (index < 0 || index >= count) return true;
    const auto& row = state_.suggestions[static_cast<std::size_t>(index)];
    if (row.toolId == kChainRowId) return true;
    setInputByLauncher(row.toolId + " ");
    afterInputChange();
  } else if (press.key == "Enter") {
    const auto& shown = state_.shownResult;
    if (!press.cmd && shown && shown->success) {
      copyText(std::string(shown->copyText()));
    } else {
      runCommand(state_.inputText);
    }
  } else if (press.key == "Escape") {
    if (!state_.explainText.empty()) {
      clearExplanation();
    } else if (state_.shownResult) {
      // The result is dismissed: nothing armed before it may run it again.
      cancelAutoRun();
      state_.shownResult.reset();
      state_.chainSteps.clear();
      state_.pipeTargets.clear();
      clearExplanation();
      afterInputChange();
    } else {
      setInputByLauncher({});
      afterInputChange();
    }
  } else {
    return false;
  }
  changed();
  return true;
}

// --- rows and buttons ---

void Launcher::clickSuggestion(std::size_t row) {
  if (row >= state_.suggestions.size()) return;
  const auto& suggestion = state_.suggestions[row];
  if (suggestion.toolId == kChainRowId) {
    runCommand(state_.inputText);
  } else {
    setInputByLauncher(suggestion.toolId + " ");
    afterInputChange();
  }
  ++focusRequests_;
  changed();
}

void Launcher::clickRecent(std::size_t row) {
  if (row >= state_.recentHistory.size()) return;
  const data::HistoryEntry& entry = state_.recentHistory[row];
  if (entry.commandPayload.empty()) return rerun(entry.command.str());
  // A large command lives beside the data file: read it off this thread and
  // run it once it is here.
  data::readWholeCommand(services_.dataFile, entry, onLoop([this](auto command) {
                           if (command) return rerun(std::move(*command));
                           showResult(tools::ToolResult::fail(
                               "Could not read the stored command: " + command.error()));
                           changed();
                         }));
}

void Launcher::rerun(std::string command) {
  setInputByLauncher(command);
  runCommand(std::move(command));
  afterInputChange();
  changed();
}

void Launcher::clickPipeline(std::size_t row) {
  if (row >= state_.savedPipelines.size()) return;
  std::string line;
  for (const auto& id : state_.savedPipelines[row].toolIds) {
    if (!line.empty()) line += kPipelineTemplateSeparator;
    line += id;
  }
  setInputByLauncher(std::move(line));
  ++focusRequests_;
  afterInputChange();
  changed();
}

void Launcher::clickFavorite(std::string_view toolId) {
  setInputByLauncher(std::string(toolId) + " ");
  ++focusRequests_;
  afterInputChange();
  changed();
}

void Launcher::clickClipboardItem(std::size_t row) {
  if (row >= state_.clipboardItems.size()) return;
  setInputByLauncher(state_.clipboardItems[row].text);
  ++focusRequests_;
  afterInputChange();
  changed();
}

void Launcher::saveChainAsPipeline() {
  if (state_.chainSteps.size() < 2) return;
  std::string name;
  std::vector<std::string> ids;
  for (const auto& step : state_.chainSteps) {
    if (!ids.empty()) name += kPipelineNameSeparator;
    name += step.toolId;
    ids.push_back(step.toolId);
  }
  data::savePipeline(services_.dataFile, services_.engine.env(), std::move(name), std::move(ids),
                     onLoop([this](data::DataResult) { refreshLists(); }));
}

void Launcher::toggleHeaderFavorite() {
  const auto* tool = headerTool();
  if (tool == nullptr) return;
  data::toggleFavorite(services_.dataFile, std::string(tool->id), onLoop([this](auto) {
                         state_.favoriteIds = data::listFavorites(services_.dataFile);
                         changed();
                       }));
}

void Launcher::clearHistory() {
  data::clearHistory(services_.dataFile, onLoop([this](data::DataResult cleared) {
                       if (cleared) refreshLists();
                     }));
}

// --- frame ---

void Launcher::setTheme(Theme theme) {
  state_.theme = theme;
  // Not waited for; a failed write only means the theme is not remembered.
  services_.dataFile.writeKey("theme", std::string(themeName(theme)));
  changed();
}

void Launcher::toggleTheme() { setTheme(state_.theme == Theme::Dark ? Theme::Light : Theme::Dark); }

void Launcher::setOutputFormat(OutputFormat format) {
  state_.outputFormat = format;
  changed();
}

void Launcher::toggleSidebar() {
  state_.sidebarOpen = !state_.sidebarOpen;
  changed();
}

void Launcher::toggleSettings() {
  state_.settingsOpen = !state_.settingsOpen;
  // The user may have removed the entry by hand since it was last looked at.
  if (state_.settingsOpen) readStartAtLogin();
  changed();
}

void Launcher::readStartAtLogin() {
  if (services_.autostart) state_.startAtLogin = services_.autostart->present();
}

void Launcher::toggleStartAtLogin() {
  if (!services_.autostart) return;
  // A failed write or removal shows in the switch, which tells the truth.
  (void)services_.autostart->set(!services_.autostart->present());
  readStartAtLogin();
  changed();
}

void Launcher::closeSettings() {
  state_.settingsOpen = false;
  changed();
}

void Launcher::dismissOnboarding() {
  state_.onboardingOpen = false;
  services_.dataFile.writeKey("onboarded", true);
  changed();
}

const tools::Tool* Launcher::headerTool() const {
  if (!state_.shownResult) return nullptr;
  const auto parsed = services_.engine.parseCommand(state_.inputText);
  return parsed ? engine::getTool(parsed->toolId) : nullptr;
}

// --- deep links ---

void Launcher::handleDeepLinks(std::vector<std::string> urls) {
  for (const auto& url : urls) {
    auto command = deepLinkCommand(url);
    if (!command) continue;
    setInputByLauncher(*command);
    runCommand(std::move(*command));
  }
  if (!urls.empty()) afterInputChange();
  changed();
}

}  // namespace quorvix::ui
