#pragma once

// Helpers the fuzz targets share: the input as text, cut into parts.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "text/utf8.h"

namespace quorvix::fuzz {

inline std::string_view asText(const std::uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

// Text inside the core is UTF-8, so raw bytes are repaired first, as every
// front end does with what it receives.
inline std::string asUtf8(std::string_view bytes) {
  return text::repairUtf8(std::string(bytes));
}

// At most `count` pieces split on `separator`; the last takes the rest.
inline std::vector<std::string_view> splitInput(std::string_view text, char separator,
                                                std::size_t count) {
  std::vector<std::string_view> parts;
  while (parts.size() + 1 < count) {
    const auto cut = text.find(separator);
    if (cut == std::string_view::npos) break;
    parts.push_back(text.substr(0, cut));
    text.remove_prefix(cut + 1);
  }
  parts.push_back(text);
  return parts;
}

}  // namespace quorvix::fuzz
