#pragma once

// The rows offered under the input while the user types. They follow what
// Enter would do with the line, as the engine's interpreter reads it: a
// slash command for a tool offers that tool, a chain offers to run the chain,
// and any other line (the alias commands among them) gets the engine's
// suggestions.

#include <string_view>
#include <vector>

#include "engine/command_engine.h"

namespace quorvix::ui {

std::vector<engine::Suggestion> suggestionsFor(const engine::CommandEngine& engine,
                                               std::string_view line);

}  // namespace quorvix::ui
