/*
 * Builds the results that tools return and answers lookups on them; `ok` and `fail` start from a
 * default ToolResult, which counts as failed.
 */
#include "tools/tool.h"

namespace quorvix::tools {

const SharedText& ToolResult::sharedCopyText() const {
  // An empty copy value counts as none, so the output stands in.
  if (copyValue && !copyValue->empty()) return *copyValue;
  return output;
}

const std::string* ToolResult::findMeta(std::string_view key) const {
  for (const auto& [k, v] : meta) {
    if (k == key) return &v;
  }
  return nullptr;
}

ToolResult ToolResult::ok(SharedText output) {
  ToolResult result;
  result.success = true;
  result.output = std::move(output);
  return result;
}

ToolResult ToolResult::okCopy(SharedText output) {
  ToolResult result = ok(std::move(output));
  // `output` has been moved from by now, so the text is taken from the result.
  result.copyValue = result.output;
  return result;
}

ToolResult ToolResult::fail(std::string error) {
  ToolResult result;
  result.error = std::move(error);
  return result;
}

std::string_view categoryName(Category category) {
  switch (category) {
    case Category::Security: return "security";
    case Category::Encoding: return "encoding";
    case Category::Formatting: return "formatting";
    case Category::Time: return "time";
    case Category::Utilities: return "utilities";
  }
  // Reached just by a value outside the enumerators.
  return "";
}

}  // namespace quorvix::tools
