#pragma once

// The strict JSON reader (ECMA-404): exactly one value with optional white
// space (space, tab, line feed, carriage return) around tokens; no comments,
// trailing commas or bare words other than true, false and null. Containers
// may nest kMaxNestingDepth deep; the reader keeps its own stack, so deeper
// text is refused with an error rather than by exhausting the call stack.

#include <expected>
#include <string_view>

#include "json/json_error.h"
#include "json/json_value.h"

namespace quorvix::json {

// `text` is UTF-8 (a caller repairs ill-formed bytes first).
std::expected<JsonValue, JsonError> readJson(std::string_view text);

}  // namespace quorvix::json
