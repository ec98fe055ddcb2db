#pragma once

#include <expected>
#include <string>
#include <string_view>

namespace quorvix::text {

enum class PercentError {
  LoneSurrogate,  // encoding: the text holds an unpaired surrogate
  BadEscape,      // decoding: "%" not followed by two hexadecimal digits
  BadUtf8,        // decoding: the escaped bytes are not well-formed UTF-8
};

// encodeURIComponent: everything but A-Z a-z 0-9 - _ . ! ~ * ' ( ) becomes
// %XX of its UTF-8 bytes, upper-case hexadecimal.
std::expected<std::string, PercentError> encodeUriComponent(std::string_view text);

// decodeURIComponent: every escape is decoded, reserved characters included.
std::expected<std::string, PercentError> decodeUriComponent(std::string_view text);

// True when the text holds "%" followed by two hexadecimal digits.
bool containsPercentEscape(std::string_view text);

}  // namespace quorvix::text
