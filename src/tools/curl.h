#pragma once

#include <string_view>

namespace quorvix::tools {

bool curlFetchDetect(std::string_view text);

}  // namespace quorvix::tools
