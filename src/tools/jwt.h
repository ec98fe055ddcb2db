#pragma once

// The JSON Web Token tools (RFC 7519, compact form): jwt decodes a token and
// shows its claims' times, jwtgen builds an unsigned token for tests. Neither
// computes nor checks a signature.

#include <optional>
#include <string>
#include <string_view>

#include "platform/clock.h"
#include "tools/tool.h"

namespace quorvix::tools {

// The third segment of every generated token. It stands where an HS256
// signature would, so that tokens have the usual shape, but it is a fixed
// text: generated tokens are for tests and are never signed.
inline constexpr std::string_view kTestSignature = "test-signature";

// A token of three Base64url segments, the first two starting with "eyJ".
bool jwtDetect(std::string_view text);

// Header and payload in their pretty JSON form, with the algorithm and, from
// `exp` and `iat`, the expiry, issue time and status.
ToolResult jwtExecute(std::string_view input, const ToolEnv& env);

// What the token is, its algorithm, status and expiry; or the decoding error.
std::optional<std::string> jwtExplain(std::string_view input, const ToolEnv& env);

// A token for the JSON payload in `input` (a default one when empty), with
// `iat` and `exp` filled in when they are missing.
ToolResult jwtGenExecute(std::string_view input, const ToolEnv& env);

}  // namespace quorvix::tools
