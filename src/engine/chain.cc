#include "engine/chain.h"

#include <fmt/format.h>

#include <algorithm>

#include "engine/tool_registry.h"
#include "text/lower_case.h"
#include "text/trim.h"
#include "text/utf16.h"
#include "tools/pending_digest.h"

namespace quorvix::engine {

namespace {

using tools::Tool;
using tools::ToolResult;

constexpr std::string_view kTooShort = "Chain needs at least 2 steps (e.g., jwt > json)";
constexpr std::size_t kShownStepUnits = 40;
// No tool id is longer than this, even before lower-casing shrinks a word.
constexpr std::size_t kMaxToolWordBytes = 256;

bool isSeparator(char c) {
  return c == '>' || c == '|';
}

// Calls `visit` with each trimmed, non-empty piece until it answers false.
// The separators are ASCII, so cutting the UTF-8 bytes at them is safe, and
// trimming each piece removes the white space the separator pattern takes.
template <typename Visit>
void forEachStep(std::string_view line, std::span<const LineSpan> data, Visit visit) {
  std::size_t start = 0;
  std::size_t nextData = 0;
  while (start <= line.size()) {
    std::size_t end = start;
    for (;; ++end) {
      while (nextData < data.size() && end == data[nextData].offset) {
        end += data[nextData++].length;  // over the data: it is never cut
      }
      if (end >= line.size() || isSeparator(line[end])) break;
    }
    end = std::min(end, line.size());
    const std::string_view piece = text::trim(line.substr(start, end - start));
    if (!piece.empty() && !visit(piece)) return;
    start = end + 1;
  }
}

std::string lowerToolWord(std::string_view word) {
  return word.size() <= kMaxToolWordBytes ? text::toLowerCase(word) : std::string();
}

// The copy text as a shared text, so that a large result is handed on
// without a copy.
text::SharedText sharedCopyText(const ToolResult& result) {
  if (result.copyValue && !result.copyValue->empty()) return *result.copyValue;
  return result.output;
}

struct FirstStep {
  const Tool* tool = nullptr;
  std::string_view input;
  std::string failure;  // set when no tool takes the step
};

FirstStep readFirstStep(std::string_view step) {
  if (const std::size_t space = step.find(' '); space != std::string_view::npos) {
    if (const Tool* tool = getTool(lowerToolWord(step.substr(0, space)))) {
      return {tool, step.substr(space + 1), {}};
    }
    if (const Tool* tool = detectTool(step)) return {tool, step, {}};
    return {nullptr,
            {},
            fmt::format("Can't detect tool for: {}...", text::utf16Prefix(step, kShownStepUnits))};
  }
  if (getTool(lowerToolWord(step)) != nullptr) {
    return {nullptr, {}, fmt::format("First chain step needs input: {} <data>", step)};
  }
  if (const Tool* tool = detectTool(step)) return {tool, step, {}};
  return {nullptr, {}, fmt::format("Can't detect tool for: {}", step)};
}

}  // namespace

bool isChain(std::string_view line, std::span<const LineSpan> data) {
  int pieces = 0;
  forEachStep(line, data, [&](std::string_view) { return ++pieces < 2; });
  return pieces >= 2;
}

std::vector<std::string_view> splitChain(std::string_view line, std::span<const LineSpan> data) {
  std::vector<std::string_view> steps;
  forEachStep(line, data, [&](std::string_view step) {
    steps.push_back(step);
    return true;
  });
  return steps;
}

std::expected<ChainRun, std::string> runChain(const CommandEngine& engine, std::string_view line) {
  return runChainSteps(engine, splitChain(line));
}

std::expected<ChainRun, std::string> runChainSteps(const CommandEngine& engine,
                                                   std::span<const std::string_view> steps) {
  ChainRun run;
  if (steps.size() < 2) {
    run.finalResult = ToolResult::fail(std::string(kTooShort));
    return run;
  }

  text::SharedText carried;
  for (std::size_t i = 0; i < steps.size(); ++i) {
    const Tool* tool = nullptr;
    if (i == 0) {
      FirstStep first = readFirstStep(steps[0]);
      if (first.tool == nullptr) {
        run.finalResult = ToolResult::fail(std::move(first.failure));
        return run;
      }
      tool = first.tool;
      carried = text::SharedText(first.input);
    } else {
      tool = getTool(lowerToolWord(steps[i]));
      if (tool == nullptr) {
        run.finalResult = ToolResult::fail(fmt::format("Unknown tool in chain: {}", steps[i]));
        return run;
      }
    }

    ToolResult result = tool->execute(carried, engine.env());
    if (tools::isPending(result)) {
      auto completed = tools::completePending(result);
      if (!completed) return std::unexpected(std::move(completed.error()));
      result = std::move(*completed);
    }
    run.steps.push_back({std::string(tool->id), carried, result});
    if (!result.success) {
      run.finalResult = std::move(result);
      return run;
    }
    carried = sharedCopyText(result);
    run.finalResult = std::move(result);
  }
  return run;
}

}  // namespace quorvix::engine
