/*
 * Turns the name of a clicked target into one call on the launcher or its window. The name's shape
 * picks the table: without a colon it is looked up among the plain targets, otherwise the part
 * before the colon is tried among the word targets and then among the row targets. Small adapters
 * give the functions of each table one signature, so a new target usually needs only a table row.
 * Refusals are decided before the launcher is touched.
 */
#include "ui/click_targets.h"

#include <array>
#include <charconv>
#include <cstddef>
#include <optional>
#include <system_error>
#include <utility>

#include "ui/launcher_state.h"
#include "ui/window_ops.h"

namespace quorvix::ui {

namespace {

using Outcome = std::expected<void, std::string>;

Outcome refuse(std::string why) {
  return std::unexpected(std::move(why));
}

// The member function is a template argument, not a captured value, so each use yields an ordinary
// function pointer that fits a constexpr table. The adapters report success whatever the action
// did, since the actions return nothing.
template <void (Launcher::*act)()>
Outcome onLauncher(Launcher& launcher) {
  (launcher.*act)();
  return {};
}

template <void (WindowOps::*act)()>
Outcome onWindow(Launcher& launcher) {
  (launcher.window().*act)();
  return {};
}

template <void (Launcher::*act)(std::string_view)>
Outcome withWord(Launcher& launcher, std::string_view word) {
  (launcher.*act)(word);
  return {};
}

template <void (Launcher::*act)(std::size_t)>
Outcome withRow(Launcher& launcher, std::size_t row) {
  (launcher.*act)(row);
  return {};
}

Outcome setFormat(Launcher& launcher, std::string_view name) {
  const auto format = outputFormatFromName(name);
  if (!format) return refuse("unknown format");
  launcher.setOutputFormat(*format);
  return {};
}

Outcome setTheme(Launcher& launcher, std::string_view name) {
  if (name != "dark" && name != "light") return refuse("unknown theme");
  // Only the two checked names get this far, so whatever is not "light" is "dark".
  launcher.setTheme(name == "light" ? Theme::Light : Theme::Dark);
  return {};
}

// Links open outside the page, if the window's shell lets them.
Outcome openLink(Launcher& launcher, std::string_view url) {
  launcher.window().openLink(std::string(url));
  return {};
}

Outcome quickRun(Launcher& launcher, std::size_t position) {
  // Positions count from 1: "quick:1" runs entry 0. Zero must be refused before the subtraction
  // below, which would wrap around to a huge index.
  if (position < 1 || position > kQuickRunTools.size()) return refuse("bad quick-tool number");
  launcher.quickRun(kQuickRunTools[position - 1].toolId);
  return {};
}

template <typename Act>
struct Target {
  std::string_view name;
  Act act;
};

// The array size must match the number of rows. With a row too few, the last entry would have an
// empty name and a null function, and an empty target would match it and call through null.
constexpr std::array<Target<Outcome (*)(Launcher&)>, 15> kPlainTargets{{
    {"star", onLauncher<&Launcher::toggleHeaderFavorite>},
    {"explain", onLauncher<&Launcher::explainInput>},
    {"copy-md", onLauncher<&Launcher::copyAsMarkdown>},
    {"chain-save", onLauncher<&Launcher::saveChainAsPipeline>},
    {"window-close", onWindow<&WindowOps::close>},
    {"window-minimize", onWindow<&WindowOps::minimize>},
    {"window-maximize", onWindow<&WindowOps::toggleMaximize>},
    {"titlebar", onWindow<&WindowOps::startDrag>},
    {"settings-button", onLauncher<&Launcher::toggleSettings>},
    {"sidebar-button", onLauncher<&Launcher::toggleSidebar>},
    {"settings-backdrop", onLauncher<&Launcher::closeSettings>},
    {"settings-close", onLauncher<&Launcher::closeSettings>},
    {"clear-history", onLauncher<&Launcher::clearHistory>},
    {"start-at-login", onLauncher<&Launcher::toggleStartAtLogin>},
    {"get-started", onLauncher<&Launcher::dismissOnboarding>},
}};

constexpr std::array<Target<Outcome (*)(Launcher&, std::string_view)>, 5> kWordTargets{{
    {"pipe", withWord<&Launcher::pipeTo>},
    {"sidebar-favorite", withWord<&Launcher::clickFavorite>},
    {"format", setFormat},
    {"theme", setTheme},
    {"link", openLink},
}};

// Numbers reach the launcher as parsed. The range check in quickRun covers the quick tools alone.
constexpr std::array<Target<Outcome (*)(Launcher&, std::size_t)>, 7> kRowTargets{{
    {"suggestion", withRow<&Launcher::clickSuggestion>},
    {"recent", withRow<&Launcher::clickRecent>},
    {"sidebar-recent", withRow<&Launcher::clickRecent>},
    {"table-row", withRow<&Launcher::copyTableRow>},
    {"sidebar-pipeline", withRow<&Launcher::clickPipeline>},
    {"sidebar-clipboard", withRow<&Launcher::clickClipboardItem>},
    {"quick", quickRun},
}};

// The pointer leads into the table itself, so the table must outlive it; the tables here are
// constants at namespace scope.
template <typename Targets>
auto findTarget(const Targets& targets, std::string_view name) -> decltype(&targets[0]) {
  for (const auto& target : targets) {
    if (target.name == name) return &target;
  }
  return nullptr;
}

std::optional<std::size_t> parseRow(std::string_view text) {
  std::size_t value = 0;
  const auto* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  // The whole text must be digits: "2" gives 2, while "2x" stops before the end, "-1" fails
  // because the type is unsigned, and a number too large for size_t sets an error.
  if (ec != std::errc() || ptr != end || text.empty()) return std::nullopt;
  return value;
}

}  // namespace

Outcome clickTarget(Launcher& launcher, std::string_view target) {
  // Only the first colon splits, so a link keeps the colons of its own.
  const auto colon = target.find(':');
  if (colon == std::string_view::npos) {
    const auto* plain = findTarget(kPlainTargets, target);
    return plain ? plain->act(launcher) : refuse("unknown target");
  }
  const std::string_view name = target.substr(0, colon);
  const std::string_view arg = target.substr(colon + 1);
  // Word targets come first because their argument need not be a number.
  if (const auto* word = findTarget(kWordTargets, name)) return word->act(launcher, arg);
  const auto row = parseRow(arg);
  // The number is judged before the name: an unknown name with "x" answers "bad row number", and
  // with "1" it answers "unknown target".
  if (!row) return refuse("bad row number");
  const auto* rowTarget = findTarget(kRowTargets, name);
  return rowTarget ? rowTarget->act(launcher, *row) : refuse("unknown target");
}

}  // namespace quorvix::ui
