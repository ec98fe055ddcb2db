#include "cli/qx_app.h"

#include <fmt/format.h>

#include <future>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "cli/alias_names.h"
#include "cli/qx_options.h"
#include "cli/result_json.h"
#include "data/alias_store.h"
#include "data/data_file.h"
#include "data/stored_keys.h"
#include "engine/alias_commands.h"
#include "engine/chain.h"
#include "engine/command_engine.h"
#include "engine/line_interpreter.h"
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
  std::vector<engine::ChainStep> steps;
  // The output is already out, written in pieces as the tool made it.
  bool written = false;
};

// A line and where standard input stands in it.
struct AssembledLine {
  std::string text;
  // Each copy of standard input that a "-" put in: data, never cut.
  std::vector<engine::LineSpan> inputs;
};

// Repairs ill-formed UTF-8 piece by piece, so that the input's places move
// with it. Only a line that needs repair pays for this.
void repairLine(AssembledLine& line) {
  if (text::isValidUtf8(line.text)) return;
  AssembledLine repaired;
  std::size_t done = 0;
  const auto take = [&](std::size_t end) {
    repaired.text += text::repairUtf8(line.text.substr(done, end - done));
    done = end;
  };
  for (const auto& [start, length] : line.inputs) {
    take(start);
    const std::size_t repairedStart = repaired.text.size();
    take(start + length);
    repaired.inputs.push_back({repairedStart, repaired.text.size() - repairedStart});
  }
  take(line.text.size());
  line = std::move(repaired);
}

// The line is the words joined by single spaces, each "-" standing for the
// whole standard input; with no words it is standard input itself. Standard
// input is read straight into the line, since it may be very large.
AssembledLine assembleLine(const std::vector<std::string>& words, StandardStreams& io) {
  AssembledLine line;
  std::string& text = line.text;
  std::size_t inputStart = 0;
  std::size_t inputLength = std::string::npos;
  const auto appendInput = [&] {
    if (inputLength != std::string::npos) {
      text.append(text, inputStart, inputLength);
      return;
    }
    inputStart = text.size();
    io.readInput(text);
    // A pipe's last line feed belongs to the pipe, not to the line.
    if (text.size() > inputStart && text.back() == '\n') text.pop_back();
    inputLength = text.size() - inputStart;
  };
  if (words.empty()) {
    appendInput();
  } else {
    for (std::size_t i = 0; i < words.size(); ++i) {
      if (i > 0) text += ' ';
      if (words[i] == "-") {
        const std::size_t start = text.size();
        appendInput();
        line.inputs.push_back({start, text.size() - start});
      } else {
        text += words[i];
      }
    }
  }
  repairLine(line);
  return line;
}

constexpr std::string_view kAliasKeys[] = {data::kAliasesKey};

// The user's aliases, read once without opening the data file for writing;
// a missing or unreadable file has none.
std::vector<engine::Alias> readAliases(const QxData& stored) {
  if (!stored.path || !stored.disk) return {};
  const data::StoredKeys keys = data::readStoredKeys(*stored.disk, *stored.path, kAliasKeys);
  const auto found = keys.find(data::kAliasesKey);
  return data::aliasesFromJson(found == keys.end() ? nullptr : &found->second);
}

ToolResult defineAlias(const std::optional<engine::AliasDefinition>& definition,
                       const QxData& stored, const tools::ToolEnv& env) {
  if (!definition) return engine::aliasUsageResult();
  if (!stored.path) return ToolResult::fail("Could not save the alias: " + stored.path.error());
  if (!stored.disk) return ToolResult::fail("Could not save the alias: no disk");

  using Saved = std::expected<std::vector<engine::Alias>, std::string>;
  std::promise<Saved> saved;
  auto written = saved.get_future();
  {
    data::DataFile file(stored.disk, *stored.path, env.clock);
    data::saveAlias(file, env.random, *definition,
                    [&saved](Saved result) { saved.set_value(std::move(result)); });
    if (const Saved result = written.get(); !result) {
      return ToolResult::fail("Could not save the alias: " + result.error());
    }
  }
  return engine::aliasCreatedResult(*definition);
}

// Standard output for a tool that writes its output in pieces, under the
// rule writeText keeps for a whole text. A piece ends on a whole character,
// so a piece repaired alone is repaired as the whole text would be.
class PiecesToOut final : public tools::OutputSink {
 public:
  explicit PiecesToOut(StandardStreams& io) : io_(io) {}

  void write(std::string_view piece) override {
    if (text::hasLoneSurrogate(piece)) {
      io_.writeOut(text::toWellFormed(piece));
    } else {
      io_.writeOut(piece);
    }
  }

 private:
  StandardStreams& io_;
};

// The chain's final result counts as a tool's answer unless the chain
// stopped on a step that named no tool.
std::string chainToolId(const engine::ChainRun& chain) {
  if (chain.steps.empty()) return {};
  const ToolResult& last = chain.steps.back().result;
  if (!chain.finalResult.success && last.success) return {};
  return chain.steps.back().toolId;
}

// The line as the launcher runs it on Enter, without its clipboard: a slash
// command with no argument takes the tool's default input. Chain steps cut
// only at the separators typed in the words: a ">" or "|" inside text read
// for a "-" is data (a JSON document, markup), never a separator. A tool
// that can write its output in pieces writes it to `out` when there is one.
Answer runLine(const AssembledLine& line, engine::CommandEngine& engine, const QxData& stored,
               tools::OutputSink* out) {
  auto meaning = engine::interpretLine(engine, line.text, line.inputs);
  if (const auto* alias = std::get_if<engine::DefineAlias>(&meaning)) {
    return {defineAlias(alias->definition, stored, engine.env()), {}, {}};
  }
  if (std::holds_alternative<engine::ListAliases>(meaning)) {
    return {engine::aliasListResult(readAliases(stored)), {}, {}};
  }
  if (auto* slash = std::get_if<engine::SlashTool>(&meaning)) {
    auto run = engine.runTool(slash->toolId, slash->input, out);
    return {std::move(run.result), std::move(slash->toolId), {}, run.written};
  }
  if (const auto* chain = std::get_if<engine::ChainLine>(&meaning)) {
    auto run = engine::runChainSteps(engine, chain->steps);
    if (!run) return {ToolResult::fail(std::move(run.error())), {}, {}};
    std::string toolId = chainToolId(*run);
    return {std::move(run->finalResult), std::move(toolId), std::move(run->steps)};
  }
  engine.setAliasMap(engine::buildAliasMap(readAliases(stored)));
  auto run = engine.run(line.text, out);
  return {std::move(run.result),
          run.tool != nullptr ? std::string(run.tool->id) : std::string(),
          {},
          run.written};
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

int runQx(std::span<const std::string_view> args, StandardStreams& io, const tools::ToolEnv& env,
          const QxData& data) {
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
  if (options.names) {
    io.writeOut(completionWords(data.path));
    return kExitSuccess;
  }
  if (options.words.empty() && io.inputIsTerminal()) {
    io.writeErr(qxUsage());
    return kExitUsage;
  }

  const AssembledLine line = assembleLine(options.words, io);
  engine::CommandEngine engine(env);
  // Output printed as it is may be written as the tool makes it; JSON and
  // the copy value need the result whole.
  PiecesToOut pieces(io);
  const bool printedAsIs = !options.json && !options.copy;
  Answer answer = runLine(line, engine, data, printedAsIs ? &pieces : nullptr);
  // A pending digest is finished before anything is printed.
  if (tools::isPending(answer.result)) {
    auto completed = tools::completePending(answer.result);
    answer.result = completed ? std::move(*completed) : ToolResult::fail(completed.error());
  }
  const ToolResult& result = answer.result;

  if (options.json) {
    io.writeOut(resultToJson(result, answer.toolId, answer.steps));
    io.writeOut("\n");
  } else if (result.success && answer.written) {
    io.writeOut("\n");
  } else if (result.success) {
    writeText(io, true, options.copy ? result.copyText() : result.output.view());
  } else {
    writeText(io, false, result.error);
  }
  return result.success ? kExitSuccess : kExitFailure;
}

}  // namespace quorvix::cli
