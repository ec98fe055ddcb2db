#pragma once

#include <string_view>

namespace quorvix::tools {

// "<?xml", or "<" followed by an ASCII letter.
bool xmlJsonDetect(std::string_view text);

}  // namespace quorvix::tools
