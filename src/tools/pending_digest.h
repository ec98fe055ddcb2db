#pragma once

// The one step of a tool run that is finished outside the tool: the hash
// tool answers at once with a pending placeholder, and whoever is about to
// show, record or hand on a result (the launcher, a chain, qx) completes it
// here into the SHA-1, SHA-256 and SHA-512 digests of the text it carries.

#include <expected>
#include <string>
#include <string_view>

#include "tools/tool.h"

namespace quorvix::tools {

// Meta keys of a pending result: kPendingKey is "true", kPendingInputKey
// holds the whole text to digest.
inline constexpr std::string_view kPendingKey = "pending";
inline constexpr std::string_view kPendingInputKey = "input";

// A result whose digests are still to be computed: `pending` is "true" and
// `input` is not empty. A placeholder for the empty text is not pending and
// stays as it is.
bool isPending(const ToolResult& result);

// The completed result of a pending one: the three digest lines as output,
// the SHA-256 digits as copy value, no meta. Any other result comes back
// unchanged. Fails only when the digest library does; the caller then shows
// nothing for that run. Pure and thread-safe, so it may run off the
// launcher's thread.
std::expected<ToolResult, std::string> completePending(const ToolResult& result);

}  // namespace quorvix::tools
