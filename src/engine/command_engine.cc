#include "engine/command_engine.h"

#include <fmt/format.h>

#include "engine/tool_registry.h"
#include "text/lower_case.h"
#include "text/trim.h"

namespace quorvix::engine {

namespace {

using tools::Tool;
using tools::ToolResult;

constexpr std::string_view kUnknownCommand = "Unknown command. Type a tool name or paste content.";
constexpr std::size_t kDidYouMeanCount = 3;

// Tool words and alias names are short; a long first word of a pasted text
// need not be lower-cased to learn that it names nothing. Lower-casing can
// shrink a character to a third of its bytes (the Kelvin sign becomes "k").
constexpr std::size_t kMaxWordBytes = 256;

std::string lowerWord(std::string_view word) {
  return word.size() <= kMaxWordBytes ? text::toLowerCase(word) : std::string();
}

ToolResult didYouMean(std::string_view line) {
  const auto found = searchTools(line);
  if (found.empty()) return ToolResult::fail(std::string(kUnknownCommand));
  std::string error = "Did you mean: ";
  for (std::size_t i = 0; i < found.size() && i < kDidYouMeanCount; ++i) {
    if (i > 0) error += ", ";
    error += found[i]->name;
  }
  error += "?";
  return ToolResult::fail(std::move(error));
}

}  // namespace

CommandEngine::CommandEngine(tools::ToolEnv env)
    : env_(env), aliases_(std::make_shared<const AliasMap>()) {}

void CommandEngine::setAliasMap(AliasMap aliases) {
  aliases_ = std::make_shared<const AliasMap>(std::move(aliases));
}

// A stored alias with a non-empty command wins over the short alias of the
// same name.
std::optional<std::string_view> CommandEngine::aliasTarget(std::string_view word) const {
  const auto stored = aliases_->find(word);
  if (stored != aliases_->end() && !stored->second.empty()) return stored->second;
  return shortAliasTarget(word);
}

std::optional<CommandEngine::ParsedView> CommandEngine::parse(std::string_view line) const {
  const std::string_view trimmed = text::trim(line);
  if (trimmed.empty()) return std::nullopt;

  // Recognised content wins over a tool name typed in front of it.
  if (const Tool* tool = detectTool(trimmed)) return ParsedView{tool, trimmed};

  // Only U+0020 separates the tool word; a tab or line break does not.
  if (const std::size_t space = trimmed.find(' '); space != std::string_view::npos) {
    const std::string word = lowerWord(trimmed.substr(0, space));
    const std::string_view target = aliasTarget(word).value_or(word);
    if (const Tool* tool = getTool(target)) return ParsedView{tool, trimmed.substr(space + 1)};
  }

  // A bare tool id or short alias; stored aliases are not consulted here.
  const std::string whole = lowerWord(trimmed);
  if (const Tool* tool = getTool(whole)) return ParsedView{tool, {}};
  if (const auto target = shortAliasTarget(whole)) {
    if (const Tool* tool = getTool(*target)) return ParsedView{tool, {}};
  }
  return std::nullopt;
}

std::optional<ParsedCommand> CommandEngine::parseCommand(std::string_view line) const {
  const auto parsed = parse(line);
  if (!parsed) return std::nullopt;
  return ParsedCommand{std::string(parsed->tool->id), std::string(parsed->input)};
}

const tools::Tool* CommandEngine::toolOf(std::string_view line) const {
  const auto parsed = parse(line);
  return parsed ? parsed->tool : nullptr;
}

ToolResult CommandEngine::runLine(std::string_view line) const {
  return run(line).result;
}

LineRun CommandEngine::runOn(const Tool& tool, std::string_view input,
                             tools::OutputSink* sink) const {
  if (sink != nullptr && tool.write != nullptr)
    return {tool.write(input, env_, *sink), &tool, true};
  return {tool.execute(input, env_), &tool};
}

LineRun CommandEngine::run(std::string_view line) const {
  return run(line, nullptr);
}

LineRun CommandEngine::run(std::string_view line, tools::OutputSink* sink) const {
  const auto parsed = parse(line);
  if (!parsed) return {didYouMean(line), nullptr};
  return runOn(*parsed->tool, parsed->input, sink);
}

ToolResult CommandEngine::runTool(std::string_view toolId, std::string_view input) const {
  const Tool* tool = getTool(toolId);
  if (tool == nullptr) return ToolResult::fail(fmt::format("Tool not found: {}", toolId));
  return tool->execute(input, env_);
}

LineRun CommandEngine::runTool(std::string_view toolId, std::string_view input,
                               tools::OutputSink* sink) const {
  const Tool* tool = getTool(toolId);
  if (tool == nullptr) return {ToolResult::fail(fmt::format("Tool not found: {}", toolId))};
  return runOn(*tool, input, sink);
}

std::vector<Suggestion> CommandEngine::getSuggestions(std::string_view line) const {
  const std::string_view trimmed = text::trim(line);
  if (trimmed.empty()) return {};

  if (const Tool* tool = detectTool(line)) {
    return {{std::string(tool->id), std::string(tool->name),
             fmt::format("Auto-detected — {}", tool->description), 100}};
  }

  const std::string word = lowerWord(trimmed.substr(0, trimmed.find(' ')));
  if (const auto target = aliasTarget(word)) {
    if (const Tool* tool = getTool(*target)) {
      return {{std::string(tool->id), fmt::format("{} → {}", word, tool->name),
               std::string(tool->description), 95}};
    }
  }

  std::vector<Suggestion> rows;
  int score = 90;
  for (const Tool* tool : searchTools(line)) {
    if (rows.size() == kMaxSuggestions) break;
    rows.push_back(
        {std::string(tool->id), std::string(tool->name), std::string(tool->description), score});
    score -= 10;
  }
  return rows;
}

}  // namespace quorvix::engine
