#include "engine/chain.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstring>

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

// The separators of a line, found with memchr and each kept until it is
// passed: a line may be a pasted text of megabytes, looked at on every key,
// and rich in one separator (markup is full of '>') but not the other.
class SeparatorFinder {
 public:
  explicit SeparatorFinder(std::string_view line) : line_(line) {}

  // The first separator at `from` or after it, or the line's size.
  std::size_t next(std::size_t from) {
    return std::min(nextOf('>', greater_, from), nextOf('|', bar_, from));
  }

 private:
  std::size_t nextOf(char c, std::size_t& kept, std::size_t from) const {
    if (kept != kUnknown && kept >= from) return kept;
    if (from >= line_.size()) return kept = line_.size();
    const void* found = std::memchr(line_.data() + from, c, line_.size() - from);
    kept = found != nullptr
               ? static_cast<std::size_t>(static_cast<const char*>(found) - line_.data())
               : line_.size();
    return kept;
  }

  static constexpr std::size_t kUnknown = static_cast<std::size_t>(-1);
  std::string_view line_;
  std::size_t greater_ = kUnknown;
  std::size_t bar_ = kUnknown;
};

// Calls `visit` with each trimmed, non-empty piece until it answers false.
// The separators are ASCII, so cutting the UTF-8 bytes at them is safe, and
// trimming each piece removes the white space the separator pattern takes.
template <typename Visit>
void forEachStep(std::string_view line, std::span<const LineSpan> data, Visit visit) {
  SeparatorFinder separators(line);
  std::size_t start = 0;
  std::size_t nextData = 0;
  while (start <= line.size()) {
    std::size_t end = start;
    for (;;) {
      const std::size_t separator = separators.next(end);
      // Data that begins before the separator is stepped over whole: it is
      // never cut.
      if (nextData < data.size() && data[nextData].offset >= end &&
          data[nextData].offset <= separator && data[nextData].offset < line.size()) {
        end = data[nextData].offset + data[nextData].length;
        ++nextData;
        continue;
      }
      end = separator;
      break;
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

ChainCut chainStepsToStop(std::string_view line, std::span<const LineSpan> data) {
  ChainCut cut;
  forEachStep(line, data, [&](std::string_view step) {
    cut.steps.push_back(step);
    cut.stopsAtNonTool = cut.steps.size() > 1 && getTool(lowerToolWord(step)) == nullptr;
    return !cut.stopsAtNonTool;
  });
  return cut;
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
