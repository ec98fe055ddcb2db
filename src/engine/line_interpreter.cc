#include "engine/line_interpreter.h"

#include <utility>

#include "engine/slash_command.h"
#include "engine/tool_registry.h"

namespace quorvix::engine {

std::string_view defaultInput(std::string_view toolId) {
  if (toolId == "epoch") return "now";
  if (toolId == "uuid") return "1";
  return {};
}

LineMeaning interpretLine(const CommandEngine& engine, std::string_view line,
                          std::span<const LineSpan> data) {
  if (auto slash = parseSlashCommand(line)) {
    if (slash->id == kAliasCommandId) return DefineAlias{parseAliasDefinition(slash->arg)};
    if (slash->id == kAliasesCommandId) return ListAliases{};
    // Every slash name leads to a tool; one that did not would read as a line.
    if (getTool(slash->id) != nullptr) {
      const bool typed = !slash->arg.empty();
      std::string input = typed ? std::move(slash->arg) : std::string(defaultInput(slash->id));
      return SlashTool{std::move(slash->id), std::move(input), typed};
    }
  }
  auto cut = chainStepsToStop(line, data);
  if (cut.steps.size() < 2) return PlainLine{};
  // A chain's later steps are tool ids; when they are not, as a chain the
  // line would stop at the first of them. Markup, JSON or a pattern with a
  // ">" or "|" inside, or a tool's name before such a text (diff a ||| b,
  // sql ... where a > 1), is then what the engine reads: one tool's input.
  if (cut.stopsAtNonTool && engine.toolOf(line) != nullptr) return PlainLine{};
  return ChainLine{std::move(cut.steps)};
}

}  // namespace quorvix::engine
