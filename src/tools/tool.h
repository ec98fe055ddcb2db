#pragma once

// The contract every text tool fulfils. A tool is a set of plain functions;
// the registry in the engine binds them to their names and order.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/clock.h"
#include "platform/random_source.h"
#include "text/shared_text.h"

namespace quorvix::tools {

using text::SharedText;

// Small facts about a result, in display order.
using Meta = std::vector<std::pair<std::string, std::string>>;

struct ToolResult {
  bool success = false;
  SharedText output;
  std::string error;  // failures only
  std::optional<SharedText> copyValue;
  Meta meta;

  // What Enter copies and what a chain or pipe hands on.
  std::string_view copyText() const { return sharedCopyText().view(); }
  // The same text shared, for a holder that keeps it: it may be megabytes.
  const SharedText& sharedCopyText() const;
  const std::string* findMeta(std::string_view key) const;

  static ToolResult ok(SharedText output);
  // Output and copy value are the same text, shared rather than copied.
  static ToolResult okCopy(SharedText output);
  static ToolResult fail(std::string error);
};

enum class Category { Security, Encoding, Formatting, Time, Utilities };
std::string_view categoryName(Category category);

// What a tool may reach besides its input: the time and randomness, so that
// tests can fix both.
struct ToolEnv {
  const platform::Clock& clock;
  platform::RandomSource& random;
};

// Takes a tool's output in pieces, in order, as the tool makes them.
class OutputSink {
 public:
  virtual ~OutputSink() = default;
  // Each piece ends on a whole character, and never between the two
  // halves of a surrogate pair.
  virtual void write(std::string_view piece) = 0;
};

using ExecuteFn = ToolResult (*)(std::string_view input, const ToolEnv& env);
using DetectFn = bool (*)(std::string_view text);
using ExplainFn = std::optional<std::string> (*)(std::string_view input, const ToolEnv& env);
// Runs the tool as its execute does, except that a successful output goes
// to `sink` in pieces as it is made instead of being held: the result
// carries no output and no copy value. A failed run writes nothing. For
// tools whose outputs can be far larger than what making them takes.
using WriteFn = ToolResult (*)(std::string_view input, const ToolEnv& env, OutputSink& sink);

struct Tool {
  std::string_view id;
  std::string_view name;
  std::string_view description;
  std::vector<std::string_view> keywords;
  Category category;
  ExecuteFn execute;
  DetectFn detect = nullptr;
  ExplainFn explain = nullptr;
  WriteFn write = nullptr;
};

}  // namespace quorvix::tools
