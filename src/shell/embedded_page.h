#pragma once

// The page, built from web/ and embedded into the program when it is built
// (a short page that says so when web/ was not built).

#include <string_view>

namespace quorvix::shell {

std::string_view embeddedPage();

}  // namespace quorvix::shell
