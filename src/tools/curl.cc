#include "tools/curl.h"

#include "text/trim.h"

namespace quorvix::tools {

bool curlFetchDetect(std::string_view input) { return text::trim(input).starts_with("curl "); }

}  // namespace quorvix::tools
