#pragma once

// The HTTP request a cURL command line describes, as far as a handful of
// fixed patterns can see it: the method, the first HTTP(S) address, the
// quoted -H headers and a quoted -d / --data body. This is not a shell
// parser; options other than these are ignored.

#include <optional>
#include <string>
#include <string_view>

#include "json/json_value.h"

namespace quorvix::tools {

struct CurlRequest {
  std::string method;  // as written after -X, else "POST" or "GET"
  std::string url;     // empty when the command names no address
  // Header names to string values, in JSON member order; a repeated name
  // keeps its first position and its last value.
  json::JsonObject headers;
  std::optional<std::string> body;  // never the empty text
};

CurlRequest extractCurlRequest(std::string_view command);

}  // namespace quorvix::tools
