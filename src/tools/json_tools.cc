/*
 * Formats, recognises and explains a JSON document, and compares two documents held in one input.
 * Input is trimmed before it is parsed, and a parse error becomes a message with a shared prefix.
 * The comparison cuts the input at a separator, parses both sides and hands them to a class that
 * walks the two values in parallel with its own stack. That class keeps one growing path string
 * and collects a line of text for each difference; no lines at all means the documents are equal.
 */
#include "tools/json_tools.h"

#include <fmt/format.h>

#include <vector>

#include "json/json_reader.h"
#include "json/json_reformat.h"
#include "json/json_value.h"
#include "json/json_writer.h"
#include "text/trim.h"

namespace quorvix::tools {

namespace {

using json::JsonKind;
using json::JsonValue;

constexpr std::string_view kInvalid = "Invalid JSON: ";
constexpr std::string_view kValid = "Valid JSON \u2014 ";

// ---- jsondiff ----------------------------------------------------------------

// Objects and arrays are walked alike: an array's keys are its indices.
std::size_t keyCount(const JsonValue& container) {
  return container.isArray() ? container.asArray().size() : container.asObject().size();
}

std::string keyAt(const JsonValue& container, std::size_t i) {
  return container.isArray() ? std::to_string(i) : container.asObject().members()[i].key;
}

const JsonValue& valueAt(const JsonValue& container, std::size_t i) {
  return container.isArray() ? container.asArray()[i] : container.asObject().members()[i].value;
}

// Answers null when the key is absent. An object may be compared with an array: the object's key
// "0" then meets element 0, while a key that is no array index finds nothing.
const JsonValue* lookUp(const JsonValue& container, std::string_view key) {
  if (container.isObject()) return container.asObject().find(key);
  const auto index = json::arrayIndexOf(key);
  if (!index || *index >= container.asArray().size()) return nullptr;
  return &container.asArray()[*index];
}

// Scalars of one kind with one value; containers never come here together.
bool sameScalar(const JsonValue& a, const JsonValue& b) {
  // A container against a scalar counts as different and is reported as one change, with both
  // sides written whole.
  if (a.isContainer() || b.isContainer()) return false;
  return a == b;  // kinds first, then the value; numbers as doubles
}

// Lists the differences of two documents depth first, with an explicit stack
// so that documents nested as deep as the reader allows are compared safely.
class Differ {
 public:
  // Moves the collected lines out, so use a fresh Differ for each comparison. The stack points
  // into both documents, which must stay alive during the call.
  std::vector<std::string> compare(const JsonValue& before, const JsonValue& after) {
    // Two documents that are not both containers compare as one member with
    // the empty path: 1 against 2 gives "~ : 1 → 2".
    if (!(before.isContainer() && after.isContainer())) {
      if (!sameScalar(before, after)) addChange(before, after);
      return std::move(lines_);
    }
    stack_.push_back({&before, &after, 0});
    while (!stack_.empty()) step();
    return std::move(lines_);
  }

 private:
  struct Frame {
    const JsonValue* before;
    const JsonValue* after;
    // The length of `path_` at this container, to which step() cuts it back before each key.
    std::size_t pathLength;
    bool visitingAfter = false;  // the new document's own keys come second
    std::size_t next = 0;
  };

  void step() {
    Frame& frame = stack_.back();
    // Drops what the previous key or a nested container left behind: after "a.b" inside "a" the
    // path returns to "a", and back in the root it becomes empty before "c" is entered.
    path_.resize(frame.pathLength);
    if (!frame.visitingAfter) {
      // The first pass over the old keys finds removals and changes, including those in nested
      // containers; only then does the second pass list this container's additions.
      if (frame.next == keyCount(*frame.before)) {
        frame.visitingAfter = true;
        frame.next = 0;
        return;
      }
      // Advanced before any push, since pushing may move the frames, and this one must resume at
      // the following key.
      const std::size_t i = frame.next++;
      const std::string key = keyAt(*frame.before, i);
      const JsonValue& before = valueAt(*frame.before, i);
      const JsonValue* after = lookUp(*frame.after, key);
      enter(key);
      if (after == nullptr) {
        addLine("- ", json::writeCompact(before));
      } else if (before.isContainer() && after->isContainer()) {
        stack_.push_back({&before, after, path_.size()});  // `frame` is not used after this
      } else if (!sameScalar(before, *after)) {
        addChange(before, *after);
      }
      return;
    }
    if (frame.next == keyCount(*frame.after)) {
      stack_.pop_back();
      return;
    }
    const std::size_t i = frame.next++;
    const std::string key = keyAt(*frame.after, i);
    // Keys present on both sides were dealt with in the first pass.
    if (lookUp(*frame.before, key) != nullptr) return;
    enter(key);
    addLine("+ ", json::writeCompact(valueAt(*frame.after, i)));
  }

  void enter(std::string_view key) {
    if (!path_.empty()) path_ += '.';
    path_ += key;
  }

  void addChange(const JsonValue& before, const JsonValue& after) {
    addLine("~ ", json::writeCompact(before) + " \u2192 " + json::writeCompact(after));
  }

  void addLine(std::string_view mark, std::string_view text) {
    lines_.push_back(fmt::format("{}{}: {}", mark, path_, text));
  }

  std::vector<Frame> stack_;
  std::string path_;
  std::vector<std::string> lines_;
};

std::string_view scalarKindName(const JsonValue& value) {
  switch (value.kind()) {
    case JsonKind::Null:
      return "null";
    case JsonKind::Bool:
      return "boolean";
    case JsonKind::Number:
      return "number";
    // Stands for strings only; jsonExplain deals with arrays and objects before it calls this.
    default:
      return "string";
  }
}

}  // namespace

// A top-level scalar is valid JSON with no members or elements: `keys` is "0".
ToolResult jsonExecute(std::string_view input, const ToolEnv& /*env*/) {
  auto formatted = json::reformatJson(text::trim(input));
  if (!formatted) return ToolResult::fail(std::string(kInvalid) + formatted.error().description);
  ToolResult result = ToolResult::okCopy(std::move(formatted->pretty));
  result.meta.emplace_back("keys", std::to_string(formatted->topLevelCount));
  result.meta.emplace_back("minified", fmt::format("{} chars", formatted->compactLength));
  return result;
}

bool jsonDetect(std::string_view text) {
  const std::string_view trimmed = text::trim(text);
  // front() and back() below need at least one character.
  if (trimmed.empty()) return false;
  // Looks at the outer brackets without parsing: "{x}" is accepted, while "12" is not, although it
  // is valid JSON.
  return (trimmed.front() == '{' && trimmed.back() == '}') ||
         (trimmed.front() == '[' && trimmed.back() == ']');
}

// A top-level scalar is explained by its kind: "Valid JSON — number".
std::optional<std::string> jsonExplain(std::string_view input) {
  const auto value = json::readJson(text::trim(input));
  if (!value) return std::string(kInvalid) + value.error().description;
  if (value->isArray())
    return fmt::format("{}array with {} items", kValid, value->asArray().size());
  if (!value->isObject()) return fmt::format("{}{}", kValid, scalarKindName(*value));
  std::string text = fmt::format("{}object with keys: ", kValid);
  bool first = true;
  // An empty object adds nothing here, so the text ends after "keys: ".
  for (const json::JsonMember& member : value->asObject()) {
    if (!first) text += ", ";
    text += member.key;
    first = false;
  }
  return text;
}

ToolResult jsonDiffExecute(std::string_view input, const ToolEnv& /*env*/) {
  // The long separator is tried only when "|||" occurs nowhere in the input.
  std::string_view separator = "|||";
  std::size_t cut = input.find(separator);
  if (cut == std::string_view::npos) {
    separator = "---SPLIT---";
    cut = input.find(separator);
    if (cut == std::string_view::npos)
      return ToolResult::fail("Separate two JSON objects with |||");
  }
  const std::string_view rest = input.substr(cut + separator.size());
  const auto before = json::readJson(text::trim(input.substr(0, cut)));
  if (!before) return ToolResult::fail(std::string(kInvalid) + before.error().description);
  // Without a second separator find answers npos and substr takes all the rest. With one, what
  // follows is ignored: "1|||2|||3" compares 1 with 2.
  const auto after = json::readJson(text::trim(rest.substr(0, rest.find(separator))));
  if (!after) return ToolResult::fail(std::string(kInvalid) + after.error().description);

  const std::vector<std::string> lines = Differ().compare(*before, *after);
  if (lines.empty()) {
    ToolResult result = ToolResult::ok("\u2713 No differences");
    result.copyValue = SharedText("No differences");
    return result;
  }
  ToolResult result = ToolResult::okCopy(fmt::format("{}", fmt::join(lines, "\n")));
  // Counts lines, so a whole object added or removed is one change however much it holds.
  result.meta.emplace_back("changes", std::to_string(lines.size()));
  return result;
}

}  // namespace quorvix::tools
