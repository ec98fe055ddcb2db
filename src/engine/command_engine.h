#pragma once

// What a typed line means: which tool runs on which input, what running it
// answers, and which rows are offered while the user types.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/aliases.h"
#include "tools/tool.h"

namespace quorvix::engine {

struct ParsedCommand {
  std::string toolId;
  std::string input;
};

struct Suggestion {
  std::string toolId;
  std::string label;
  std::string description;
  int score = 0;
};

inline constexpr std::size_t kMaxSuggestions = 6;

// A run of a line together with the tool that answered (none when the line
// named no tool).
struct LineRun {
  tools::ToolResult result;
  const tools::Tool* tool = nullptr;
  // The output went to the run's sink in pieces; `result` holds none.
  bool written = false;
};

class CommandEngine {
 public:
  explicit CommandEngine(tools::ToolEnv env);

  // Replaces the alias map as a whole; readers see the old map or the new one.
  void setAliasMap(AliasMap aliases);
  const AliasMap& aliasMap() const { return *aliases_; }

  std::optional<ParsedCommand> parseCommand(std::string_view line) const;
  // The tool parseCommand would name, without copying the line's input.
  const tools::Tool* toolOf(std::string_view line) const;
  tools::ToolResult runLine(std::string_view line) const;
  LineRun run(std::string_view line) const;
  // As run, but a tool that can write its output in pieces (Tool::write)
  // writes it to `sink` when there is one; any other output comes back whole.
  LineRun run(std::string_view line, tools::OutputSink* sink) const;
  std::vector<Suggestion> getSuggestions(std::string_view line) const;

  // Runs one tool by id; an unknown id answers "Tool not found: <id>".
  tools::ToolResult runTool(std::string_view toolId, std::string_view input) const;
  // As runTool, with the output of a tool that can write it in pieces going
  // to `sink` when there is one.
  LineRun runTool(std::string_view toolId, std::string_view input, tools::OutputSink* sink) const;

  const tools::ToolEnv& env() const { return env_; }

 private:
  struct ParsedView {
    const tools::Tool* tool;
    std::string_view input;  // points into the parsed line
  };
  std::optional<ParsedView> parse(std::string_view line) const;
  LineRun runOn(const tools::Tool& tool, std::string_view input, tools::OutputSink* sink) const;
  std::optional<std::string_view> aliasTarget(std::string_view word) const;

  tools::ToolEnv env_;
  std::shared_ptr<const AliasMap> aliases_;
};

}  // namespace quorvix::engine
