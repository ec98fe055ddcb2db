#pragma once

#include <string>
#include <string_view>

namespace quorvix::text {

// The Unicode default lower-case mapping (String.prototype.toLowerCase),
// final sigma included. ASCII text takes a fast path.
std::string toLowerCase(std::string_view text);

}  // namespace quorvix::text
