#pragma once

// The generators: uuid makes random version 4 UUIDs, hash answers a pending
// placeholder for the SHA digests of a text (completed by completePending in
// tools/pending_digest.h), color converts between hexadecimal, RGB and HSL.

#include <string_view>

#include "tools/tool.h"

namespace quorvix::tools {

// The count at the start of `input` (1 when there is none, at most 50) of
// random version 4 UUIDs, one a line; the first is the copy value.
ToolResult uuidExecute(std::string_view input, const ToolEnv& env);

// Any 8-4-4-4-12 hexadecimal text, whatever its version; letters in either case.
bool uuidDetect(std::string_view text);

// The placeholder "Input: ..." result, marked pending with the trimmed input.
ToolResult hashExecute(std::string_view input, const ToolEnv& env);

// A colour written as #rrggbb (the "#" optional), rgb(r, g, b) or
// hsl(h, s%, l%), in all three notations.
ToolResult colorExecute(std::string_view input, const ToolEnv& env);

// "#" and six hexadecimal digits.
bool colorDetect(std::string_view text);

}  // namespace quorvix::tools
