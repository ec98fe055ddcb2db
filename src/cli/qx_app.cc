#include "cli/qx_app.h"

#include <fmt/format.h>

#include <string>

#include "cli/qx_options.h"
#include "cli/result_json.h"
#include "engine/command_engine.h"
#include "engine/slash_command.h"
#include "engine/tool_registry.h"
#include "text/utf16.h"
#include "text/utf8.h"
#include "tools/pending_digest.h"

namespace quorvix::cli {

namespace {

using tools::ToolResult;

struct Answer {
  ToolResult result;
  std::string toolId;
};

// The line is the words joined by single spaces, each "-" standing for the
// whole standard input; with no words it is standard input itself. Standard
// input is read straight into the line, since it may be very large.
std::string assembleLine(const std::vector<std::string>& words, StandardStreams& io) {
  std::string line;
  std::size_t inputStart = 0;
  std::size_t inputLength = std::string::npos;
  const auto appendInput = [&] {
    if (inputLength != std::string::npos) {
      line.append(line, inputStart, inputLength);
      return;
    }
    inputStart = line.size();
    io.readInput(line);
    // A pipe's last line feed belongs to the pipe, not to the line.
    if (line.size() > inputStart && line.back() == '\n') line.pop_back();
    inputLength = line.size() - inputStart;
  };
  if (words.empty()) {
    appendInput();
    return line;
  }
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (i > 0) line += ' ';
    if (words[i] == "-") {
      appendInput();
    } else {
      line += words[i];
    }
  }
  return line;
}

// The slash-command defaults of the launcher without its clipboard: "now"
// for epoch and "1" for uuid, the empty text for the rest.
std::string_view defaultArgument(std::string_view toolId) {
  if (toolId == "epoch") return "now";
  if (toolId == "uuid") return "1";
  return {};
}

Answer runLine(const std::string& line, const engine::CommandEngine& engine) {
  if (const auto slash = engine::parseSlashCommand(line)) {
    if (slash->id == engine::kAliasCommandId || slash->id == engine::kAliasesCommandId) {
      return {ToolResult::fail("Aliases are not available yet."), {}};
    }
    const std::string_view arg = slash->arg.empty() ? defaultArgument(slash->id) : slash->arg;
    return {engine.runTool(slash->id, arg), slash->id};
  }
  auto run = engine.run(line);
  return {std::move(run.result), run.tool != nullptr ? std::string(run.tool->id) : std::string()};
}

// Text that leaves the process carries no lone surrogates.
void writeText(StandardStreams& io, bool toOut, std::string_view text) {
  std::string safe;
  if (text::hasLoneSurrogate(text)) {
    safe = text::toWellFormed(text);
    text = safe;
  }
  if (toOut) {
    io.writeOut(text);
    io.writeOut("\n");
  } else {
    io.writeErr(text);
    io.writeErr("\n");
  }
}

int listTools(StandardStreams& io) {
  std::string out;
  for (const auto& tool : engine::listTools()) {
    out += text::padEnd(tool.id, 12);
    out += ' ';
    out += tool.name;
    out += '\n';
  }
  io.writeOut(out);
  return kExitSuccess;
}

}  // namespace

int runQx(std::span<const std::string_view> args, StandardStreams& io, const tools::ToolEnv& env) {
  const QxOptions options = parseQxOptions(args);
  if (!options.usageError.empty()) {
    io.writeErr(fmt::format("qx: {}\nTry 'qx --help' for more information.\n", options.usageError));
    return kExitUsage;
  }
  if (options.help) {
    io.writeOut(qxUsage());
    return kExitSuccess;
  }
  if (options.version) {
    io.writeOut("qx " QUORVIX_VERSION "\n");
    return kExitSuccess;
  }
  if (options.list) return listTools(io);
  if (options.words.empty() && io.inputIsTerminal()) {
    io.writeErr(qxUsage());
    return kExitUsage;
  }

  const std::string line = text::repairUtf8(assembleLine(options.words, io));
  const engine::CommandEngine engine(env);
  Answer answer = runLine(line, engine);
  // A pending digest is finished before anything is printed.
  if (tools::isPending(answer.result)) {
    auto completed = tools::completePending(answer.result);
    answer.result = completed ? std::move(*completed) : ToolResult::fail(completed.error());
  }
  const ToolResult& result = answer.result;

  if (options.json) {
    io.writeOut(resultToJson(result, answer.toolId));
    io.writeOut("\n");
  } else if (result.success) {
    writeText(io, true, options.copy ? result.copyText() : result.output.view());
  } else {
    writeText(io, false, result.error);
  }
  return result.success ? kExitSuccess : kExitFailure;
}

}  // namespace quorvix::cli
