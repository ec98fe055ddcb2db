#pragma once

// What a whole line asks for, decided in the one order every front end
// follows: a slash command (/alias, /aliases, then a tool's), a chain, and
// last the line as the command engine reads it. Interpreting runs nothing;
// the front end runs what the line means and keeps its own side effects
// (storing an alias, the clipboard, history, the view).

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "engine/alias_commands.h"
#include "engine/chain.h"
#include "engine/command_engine.h"

namespace quorvix::engine {

// "/alias name = command"; no definition when the argument is none, which
// aliasUsageResult answers.
struct DefineAlias {
  std::optional<AliasDefinition> definition;
};

// "/aliases".
struct ListAliases {};

// "/name argument" for a tool.
struct SlashTool {
  std::string toolId;
  // The typed argument, or the tool's default input when none was typed.
  std::string input;
  // False when no argument was typed: a front end with a clipboard offers
  // its text first and falls back on `input` when it holds none.
  bool argumentTyped = false;
};

// Two or more steps; the views point into the interpreted line.
struct ChainLine {
  std::vector<std::string_view> steps;
};

// Anything else: CommandEngine::run reads it.
struct PlainLine {};

using LineMeaning = std::variant<DefineAlias, ListAliases, SlashTool, ChainLine, PlainLine>;

// The input a tool runs on when a slash command gives it none: "now" for
// epoch, "1" for uuid, the empty text for the rest.
std::string_view defaultInput(std::string_view toolId);

// `data` marks stretches of the line that are data (see isChain). A line cut
// into pieces that could not run as a chain, which `engine` reads as one
// tool's input, is a plain line (see the definition).
LineMeaning interpretLine(const CommandEngine& engine, std::string_view line,
                          std::span<const LineSpan> data = {});

}  // namespace quorvix::engine
