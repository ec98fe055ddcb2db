#include "tools/converters.h"

#include "text/trim.h"

namespace quorvix::tools {

bool xmlJsonDetect(std::string_view input) {
  const std::string_view text = text::trim(input);
  if (text.starts_with("<?xml")) return true;
  if (text.size() < 2 || text[0] != '<') return false;
  const char c = text[1];
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

}  // namespace quorvix::tools
