#pragma once

// Trimming removes white space and line terminators as ECMAScript's
// String.prototype.trim does: tab, VT, FF, space, U+00A0, U+FEFF, every
// Unicode space separator (Zs), LF, CR, U+2028 and U+2029.

#include <string_view>

namespace quorvix::text {

bool isTrimmable(char32_t codePoint);
bool isLineTerminator(char32_t codePoint);

std::string_view trim(std::string_view text);
std::string_view trimStart(std::string_view text);
std::string_view trimEnd(std::string_view text);

}  // namespace quorvix::text
