/*
 * Trims only to test for a blank line, then lets the interpreter's reading choose between a single
 * row built here and the engine's own suggestion list.
 */
#include "ui/suggestion_rule.h"

#include <string>
#include <variant>

#include "engine/line_interpreter.h"
#include "engine/tool_registry.h"
#include "text/trim.h"
#include "ui/launcher_state.h"

namespace quorvix::ui {

std::vector<engine::Suggestion> suggestionsFor(const engine::CommandEngine& engine,
                                               std::string_view line) {
  if (text::trim(line).empty()) return {};
  const auto meaning = engine::interpretLine(engine, line);
  if (const auto* slash = std::get_if<engine::SlashTool>(&meaning)) {
    // The label names the tool the slash word leads to, not the word typed.
    const auto* tool = engine::getTool(slash->toolId);
    return {
        {std::string(tool->id), "/" + std::string(tool->id), std::string(tool->description), 100}};
  }
  if (std::holds_alternative<engine::ChainLine>(meaning)) {
    // SuggestionList compares against this id to run the line on a click and to ignore Tab, so
    // both must use the same constant.
    return {{std::string(kChainRowId), "\u26D3 Run chain", std::string(line), 100}};
  }
  return engine.getSuggestions(line);
}

}  // namespace quorvix::ui
