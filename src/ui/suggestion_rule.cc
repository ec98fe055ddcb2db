#include "ui/suggestion_rule.h"

#include <string>

#include "engine/chain.h"
#include "engine/slash_command.h"
#include "engine/tool_registry.h"
#include "text/trim.h"
#include "ui/launcher_state.h"

namespace quorvix::ui {

std::vector<engine::Suggestion> suggestionsFor(const engine::CommandEngine& engine,
                                               std::string_view line) {
  if (text::trim(line).empty()) return {};
  if (line.starts_with('/')) {
    if (const auto slash = engine::parseSlashCommand(line)) {
      // The label names the tool the slash word leads to, not the word typed.
      if (const auto* tool = engine::getTool(slash->id)) {
        return {{std::string(tool->id), "/" + std::string(tool->id), std::string(tool->description),
                 100}};
      }
    }
  }
  if (engine::isChain(line)) {
    return {{std::string(kChainRowId), "\u26D3 Run chain", std::string(line), 100}};
  }
  return engine.getSuggestions(line);
}

}  // namespace quorvix::ui
