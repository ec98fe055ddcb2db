/*
 * Builds the JSON by appending to one string that nested writers share, so the order of calls is
 * the order of the text. A writer opens its brace when constructed, and must be closed before the
 * writer around it goes on.
 */
#include "cli/result_json.h"

#include "json/json_writer.h"

namespace quorvix::cli {

namespace {

// Members of one object at one depth of indentation.
class ObjectWriter {
 public:
  ObjectWriter(std::string& out, std::size_t depth) : out_(out), depth_(depth) { out_ += '{'; }

  // The comma goes before every member but the first, so none trails. The caller must append
  // exactly one value next. Members sit one level inside their braces: depth 2 puts them at six
  // spaces and the closing brace at four.
  void name(std::string_view key) {
    out_ += first_ ? "\n" : ",\n";
    first_ = false;
    out_.append(2 * (depth_ + 1), ' ');
    json::appendJsonString(out_, key);
    out_ += ": ";
  }
  void text(std::string_view key, std::string_view value) {
    name(key);
    json::appendJsonString(out_, value);
  }
  void close() {
    out_ += '\n';
    out_.append(2 * depth_, ' ');
    out_ += '}';
  }

 private:
  std::string& out_;
  std::size_t depth_;
  bool first_ = true;
};

// Here `out` must be the string `object` writes to, and `depth` that object's own, since the bare
// true or false and the nested meta go straight into it.
void appendResultMembers(ObjectWriter& object, std::string& out, std::size_t depth,
                         const tools::ToolResult& result) {
  object.name("success");
  out += result.success ? "true" : "false";
  object.text("output", result.output);
  if (!result.success) object.text("error", result.error);
  if (result.copyValue) object.text("copyValue", *result.copyValue);
  if (!result.meta.empty()) {
    object.name("meta");
    ObjectWriter meta(out, depth + 1);
    for (const auto& [key, value] : result.meta) meta.text(key, value);
    meta.close();
  }
}

}  // namespace

std::string resultToJson(const tools::ToolResult& result, std::string_view toolId,
                         std::span<const engine::ChainStep> steps) {
  std::string out;
  // Only saves regrowth: escapes and chain steps may still take the text past this size.
  out.reserve(result.output.size() + (result.copyValue ? result.copyValue->size() : 0) + 256);
  ObjectWriter object(out, 0);
  appendResultMembers(object, out, 0, result);
  if (!toolId.empty()) object.text("toolId", toolId);
  if (!steps.empty()) {
    object.name("steps");
    out += '[';
    for (std::size_t i = 0; i < steps.size(); ++i) {
      // The four spaces written by hand match depth 2 below; change them together.
      out += i == 0 ? "\n    " : ",\n    ";
      ObjectWriter step(out, 2);
      step.text("toolId", steps[i].toolId);
      step.text("input", steps[i].input);
      step.name("result");
      ObjectWriter stepResult(out, 3);
      appendResultMembers(stepResult, out, 3, steps[i].result);
      stepResult.close();
      step.close();
    }
    out += "\n  ]";
  }
  object.close();
  return out;
}

}  // namespace quorvix::cli
