#pragma once

// Chains: a line of steps joined by ">" or "|", each step running on the
// copy text of the one before. The first step carries the data; later steps
// are bare tool ids. Chains never consult aliases.

#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/command_engine.h"
#include "text/shared_text.h"
#include "tools/tool.h"

namespace quorvix::engine {

struct ChainStep {
  std::string toolId;
  text::SharedText input;
  tools::ToolResult result;
};

// A stretch of a line that is data and is never cut, as text a front end
// put in for the user (qx's "-" for standard input).
struct LineSpan {
  std::size_t offset = 0;
  std::size_t length = 0;
};

struct ChainRun {
  // The steps that ran, a failing one included; empty when the chain failed
  // before any tool ran.
  std::vector<ChainStep> steps;
  // The last step's result, or the failure that stopped the chain.
  tools::ToolResult finalResult;
};

// At least two non-empty pieces between separators (a ">" or "|" with the
// white space around it). Markup and "|||" pass too, as only separators
// count here; interpretLine gives such a line to one tool whole when its
// later pieces are no tool ids and the engine names a tool for it, and a
// slash command's text always. A separator inside one of `data` (in
// ascending order, apart) is no separator.
bool isChain(std::string_view line, std::span<const LineSpan> data = {});

// The steps of a line: the pieces between separators, trimmed, empty ones
// dropped.
std::vector<std::string_view> splitChain(std::string_view line,
                                         std::span<const LineSpan> data = {});

// The steps of a line as far as a chain's run takes them: splitChain's
// pieces up to and including the first later one that is no tool id, where
// the run stops (`stopsAtNonTool`). A text of megabytes cut at every ">" of
// its markup is not cut up at every key.
struct ChainCut {
  std::vector<std::string_view> steps;
  bool stopsAtNonTool = false;
};
ChainCut chainStepsToStop(std::string_view line, std::span<const LineSpan> data = {});

// Runs the chain. A pending hash step is completed before its digest text is
// handed on; the run fails as a whole only when that completion does.
std::expected<ChainRun, std::string> runChain(const CommandEngine& engine, std::string_view line);
// The same over steps already cut (trimmed and non-empty).
std::expected<ChainRun, std::string> runChainSteps(const CommandEngine& engine,
                                                   std::span<const std::string_view> steps);

}  // namespace quorvix::engine
