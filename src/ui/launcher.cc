/*
 * Carries page events, key presses and the start-up steps to the launcher part that handles them,
 * with little logic of its own. A key press is turned into an action by keyAction and dispatched
 * by perform, whose cases mostly end in one call to a part. The parts share the state in context_,
 * and the front end hears of changes through the callback given to setOnChange, so one set after
 * start misses what start announced.
 */
#include "ui/launcher.h"

#include <utility>

#include "data/alias_store.h"
#include "engine/aliases.h"

namespace quorvix::ui {

// The auto-run callback names run_, which is built later. It captures only `this` and reaches run_
// when called, so it must not fire during construction.
Launcher::Launcher(LauncherServices services)
    : context_(services),
      explanation_(context_),
      autoRun_(context_, [this](text::SharedText line) { run_.runCommand(std::move(line)); }),
      input_(context_, explanation_, autoRun_),
      lists_(context_, input_),
      run_(context_, explanation_, input_, lists_),
      escape_(context_, explanation_, autoRun_, input_),
      suggestionList_(context_, input_, run_),
      copy_(context_),
      preferences_(context_) {}

void Launcher::setOnChange(std::function<void()> onChange) {
  context_.onChange = std::move(onChange);
}

void Launcher::start() {
  // The data-file steps wait for the file to be read; they keep their order.
  context_.services.dataFile.whenLoaded(context_.onLoop([this] {
    auto& services = context_.services;
    services.engine.setAliasMap(engine::buildAliasMap(data::listAliases(services.dataFile)));
    lists_.refresh();
    preferences_.readStored();
    context_.changed();
  }));
  // From here on nothing waits for the data file, so the change announced at the end of start
  // comes before the stored lists and preferences are read.
  preferences_.readStartAtLogin();
  lists_.watchClipboard();
  ++context_.focusRequests;
  context_.services.deepLinks.subscribe([this, weak = context_.liveness()](auto urls) {
    // A call that comes after the launcher is gone is dropped; the check must come first because
    // run_ is reached through `this`.
    if (!weak.expired()) run_.runDeepLinks(std::move(urls));
  });
  context_.changed();
}

void Launcher::userEdit(std::string text, std::optional<int> contentHeight) {
  input_.userEdit(std::move(text), contentHeight);
}

void Launcher::userAppend(std::string_view typed, std::optional<int> contentHeight) {
  input_.userAppend(typed, contentHeight);
}

bool Launcher::pastesItself() const {
  return context_.services.clipboard.changeCount().has_value();
}

void Launcher::paste(std::string pasted, std::string newText, std::optional<int> contentHeight) {
  input_.paste(std::move(pasted), std::move(newText), contentHeight);
}

bool Launcher::keyPress(const KeyPress& press) {
  const auto action = keyAction(press);
  if (!action) return false;
  perform(*action);
  return true;
}

void Launcher::perform(const KeyAction& action) {
  switch (action.command) {
    case KeyCommand::QuickRun:
      // The index counts from 0: index 2 runs the third entry, "json".
      return run_.quickRun(kQuickRunTools[action.quickRunIndex].toolId);
    case KeyCommand::CloseWindow:
      return window().close();
    case KeyCommand::MinimizeWindow:
      return window().minimize();
    case KeyCommand::ClearAll:
      return input_.clear();
    case KeyCommand::FocusInput:
      return focusInput();
    case KeyCommand::ToggleSidebar:
      return lists_.toggleSidebar();
    case KeyCommand::ToggleSettings:
      return preferences_.toggleSettings();
    case KeyCommand::Explain:
      return explanation_.explain();
    case KeyCommand::ToggleTheme:
      return preferences_.toggleTheme();
    case KeyCommand::Undo:
      return run_.undo();
    case KeyCommand::SelectNext:
      return suggestionList_.selectNext();
    case KeyCommand::SelectPrevious:
      return suggestionList_.selectPrevious();
    case KeyCommand::CompleteSuggestion:
      return suggestionList_.completeSelected();
    case KeyCommand::CopyOrRun:
      return confirm(false);
    case KeyCommand::Run:
      return confirm(true);
    case KeyCommand::Escape:
      return escape_.press();
  }
}

void Launcher::confirm(bool alwaysRun) {
  const auto& shown = context_.state.shownResult;
  // A failed result is treated like no result: the line is run again rather than the error copied.
  if (!alwaysRun && shown && shown->success) {
    copy_.copy(shown->sharedCopyText());
  } else {
    run_.runCommand(context_.state.inputText.share());
  }
  context_.changed();
}

void Launcher::focusInput() {
  ++context_.focusRequests;
  context_.changed();
}

}  // namespace quorvix::ui
