/*
 * Offers the tools to continue with after a result: a fixed table gives the follow-ups of the tool
 * that ran, and the registry's detection over its copy text may add one more in front.
 */
#include "engine/pipe_targets.h"

#include <algorithm>
#include <array>

#include "engine/tool_registry.h"

namespace quorvix::engine {

namespace {

struct PipeRow {
  std::string_view toolId;
  std::array<std::string_view, 3> targets;  // unused places are empty
};

constexpr std::array<PipeRow, 9> kPipeTable = {{
    {"jwt", {"json", "base64", "diff"}},
    {"base64", {"json", "jwt", "html-escape"}},
    {"json", {"yamljson", "diff", "base64"}},
    {"epoch", {"diff"}},
    {"url", {"json", "base64"}},
    {"curl-fetch", {"json"}},
    {"curl-axios", {"json"}},
    {"yamljson", {"json", "diff"}},
    {"html-escape", {"json", "base64"}},
}};

}  // namespace

std::vector<std::string> getPipeTargets(std::string_view toolId, std::string_view copyText) {
  std::vector<std::string> targets;
  for (const PipeRow& row : kPipeTable) {
    if (row.toolId != toolId) continue;
    for (const std::string_view target : row.targets) {
      if (!target.empty()) targets.emplace_back(target);
    }
    break;
  }
  // A detected tool already in the row keeps its place: base64 output detected as jwt leaves json,
  // jwt, html-escape in that order, while epoch output detected as json gives json, diff.
  if (const tools::Tool* detected = detectTool(copyText)) {
    if (std::find(targets.begin(), targets.end(), detected->id) == targets.end()) {
      targets.insert(targets.begin(), std::string(detected->id));
    }
  }
  return targets;
}

}  // namespace quorvix::engine
