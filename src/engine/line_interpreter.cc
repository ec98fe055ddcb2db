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

LineMeaning interpretLine(std::string_view line, std::span<const LineSpan> data) {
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
  auto steps = splitChain(line, data);
  if (steps.size() < 2) return PlainLine{};
  // Markup, or JSON, SQL or a pattern with a ">" or "|" inside, is cut into
  // pieces too, and as a chain it would only stop at its second piece. Taken
  // whole by a detector, it is that content.
  if (!laterStepsAreTools(steps) && detectTool(line) != nullptr) return PlainLine{};
  return ChainLine{std::move(steps)};
}

}  // namespace quorvix::engine
