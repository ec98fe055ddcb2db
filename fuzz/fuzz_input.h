#pragma once

// Helpers the fuzz targets share: the input as text, cut into parts, and
// the checks that turn a wrong answer into a finding.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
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

// A broken invariant stops the fuzzer as a crash does, so that libFuzzer
// keeps the input that showed it.
inline void require(bool holds, const char* invariant, std::string_view detail = {}) {
  if (holds) return;
  std::fprintf(stderr, "invariant broken: %s\n", invariant);
  if (!detail.empty()) {
    std::fprintf(stderr, "  %.*s\n", static_cast<int>(std::min<std::size_t>(detail.size(), 400)),
                 detail.data());
  }
  std::abort();
}

// UTF-8, where a lone surrogate may stand in its WTF-8 form (the core keeps
// one that a JSON escape made; it becomes U+FFFD when it leaves the process).
// Any other ill-formed byte is a fault.
inline bool isCoreText(std::string_view text) {
  std::size_t pos = 0;
  while (pos < text.size()) {
    const auto decoded = text::decodeUtf8(text, pos);
    if (decoded.codePoint == text::kReplacementChar && text.substr(pos, 3) != "\xEF\xBF\xBD") {
      return false;
    }
    pos += decoded.length;
  }
  return true;
}

// What every text a tool answers must be: core text, and free of NUL bytes
// unless its input held one, raw or percent-encoded (the url tool decodes
// "%00"). A NUL nobody asked for is a byte nobody wrote.
inline void requireSoundOutput(std::string_view input, std::string_view output,
                               const char* what) {
  require(isCoreText(output), what, output);
  const bool asked = input.find('\0') != std::string_view::npos ||
                     input.find("%00") != std::string_view::npos;
  if (!asked) require(output.find('\0') == std::string_view::npos, what, output);
}

}  // namespace quorvix::fuzz
