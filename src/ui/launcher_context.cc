#include "ui/launcher_context.h"

#include <utility>

#include "engine/tool_registry.h"

namespace quorvix::ui {

LauncherContext::LauncherContext(LauncherServices launcherServices)
    : services(launcherServices), alive_(std::make_shared<int>(0)) {}

void LauncherContext::changed() const {
  if (onChange) onChange();
}

void LauncherContext::setInputByLauncher(LineText text) {
  state.inputText = std::move(text);
  ++inputVersion;
  ++textChanges;
}

const tools::Tool* LauncherContext::headerTool() const {
  if (!state.shownResult) return nullptr;
  // Asked by every snapshot; parsing a line of megabytes each time would
  // slow every key while its result is shown.
  if (!headerToolAt_ || headerToolAt_->first != textChanges) {
    headerToolAt_.emplace(textChanges, services.engine.toolOf(state.inputText));
  }
  return headerToolAt_->second;
}

std::function<void()> LauncherContext::guarded(std::function<void()> task) const {
  return [weak = std::weak_ptr<const void>(alive_), task = std::move(task)] {
    if (!weak.expired()) task();
  };
}

}  // namespace quorvix::ui
