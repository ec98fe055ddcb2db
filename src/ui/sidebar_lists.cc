/*
 * Copies the stored lists and the clipboard entries into the shared launcher state, and turns row
 * clicks into text for the input box. Whatever changes the state here ends by calling changed().
 * Changes to storage report back through callbacks wrapped by onLoop, which read the lists again
 * from the data file, so the state shows what was stored rather than what was asked for.
 */
#include "ui/sidebar_lists.h"

#include <string>
#include <utility>
#include <vector>

#include "data/favorites.h"
#include "data/history.h"
#include "data/pipelines.h"

namespace quorvix::ui {

namespace {

constexpr std::string_view kPipelineNameSeparator = " \u2192 ";
constexpr std::string_view kPipelineTemplateSeparator = " > ";

}  // namespace

SidebarLists::SidebarLists(LauncherContext& context, InputBox& input)
    : context_(context), input_(input) {}

void SidebarLists::watchClipboard() {
  auto& watcher = context_.services.clipboardWatcher;
  watcher.start();
  watcher.subscribe([this, weak = context_.liveness()](auto entries) {
    // The watcher may still call after the context has ended, so the weak handle is tested before
    // `this` is touched.
    if (weak.expired()) return;
    context_.state.clipboardItems = std::move(entries);
    context_.changed();
  });
}

void SidebarLists::refresh() {
  auto& data = context_.services.dataFile;
  auto& state = context_.state;
  state.recentHistory = data::listHistory(data, kRecentHistoryLimit);
  state.favoriteIds = data::listFavorites(data);
  state.savedPipelines = data::listPipelines(data);
  context_.changed();
}

void SidebarLists::toggleSidebar() {
  context_.state.sidebarOpen = !context_.state.sidebarOpen;
  context_.changed();
}

void SidebarLists::takeRow(std::string text) {
  context_.setInputByLauncher(std::move(text));
  // A count rather than a flag, so that a second click asks for the focus again.
  ++context_.focusRequests;
  input_.afterChange();
  context_.changed();
}

void SidebarLists::clickPipeline(std::size_t row) {
  const auto& pipelines = context_.state.savedPipelines;
  if (row >= pipelines.size()) return;
  std::string line;
  // The ids "a" and "b" become the line "a > b"; a pipeline without ids gives an empty line.
  for (const auto& id : pipelines[row].toolIds) {
    if (!line.empty()) line += kPipelineTemplateSeparator;
    line += id;
  }
  takeRow(std::move(line));
}

void SidebarLists::clickFavorite(std::string_view toolId) {
  takeRow(std::string(toolId) + " ");
}

void SidebarLists::clickClipboardItem(std::size_t row) {
  const auto& items = context_.state.clipboardItems;
  if (row >= items.size()) return;
  // takeRow takes its text by value, so the item is copied before anything can replace the list.
  takeRow(items[row].text);
}

void SidebarLists::saveChainAsPipeline() {
  const auto& steps = context_.state.chainSteps;
  // A single step is no chain worth a name, so fewer than two steps save nothing.
  if (steps.size() < 2) return;
  std::string name;
  std::vector<std::string> ids;
  for (const auto& step : steps) {
    if (!ids.empty()) name += kPipelineNameSeparator;
    name += step.toolId;
    ids.push_back(step.toolId);
  }
  data::savePipeline(context_.services.dataFile, context_.services.engine.env(), std::move(name),
                     std::move(ids), context_.onLoop([this](data::DataResult) { refresh(); }));
}

void SidebarLists::toggleHeaderFavorite() {
  const auto* tool = context_.headerTool();
  if (tool == nullptr) return;
  data::toggleFavorite(
      context_.services.dataFile, std::string(tool->id), context_.onLoop([this](auto) {
        context_.state.favoriteIds = data::listFavorites(context_.services.dataFile);
        context_.changed();
      }));
}

void SidebarLists::clearHistory() {
  data::clearHistory(context_.services.dataFile, context_.onLoop([this](data::DataResult cleared) {
    // After a failure the lists stay as they are shown.
    if (cleared) refresh();
  }));
}

}  // namespace quorvix::ui
