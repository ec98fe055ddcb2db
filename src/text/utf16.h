#pragma once

// Every length, cut and padding the product defines counts UTF-16 code units,
// as a JavaScript string does; these helpers do that over UTF-8 text.

#include <cstddef>
#include <string>
#include <string_view>

namespace quorvix::text {

// Counted from the bytes alone (one unit per byte that is not a continuation
// byte, two per four-byte lead), which is exact for UTF-8 and WTF-8.
std::size_t utf16Length(std::string_view text);

// The first `units` UTF-16 code units. A cut through a surrogate pair keeps
// the high surrogate alone (in WTF-8), as String.prototype.slice does.
std::string utf16Prefix(std::string_view text, std::size_t units);

// Pads with `fill` on the right (padEnd) or left (padStart) to `width` code
// units; a longer text is returned unchanged.
std::string padEnd(std::string_view text, std::size_t width, char fill = ' ');
std::string padStart(std::string_view text, std::size_t width, char fill = ' ');

// Conversions keep lone surrogates (WTF-8 <-> UTF-16).
std::u16string toUtf16(std::string_view text);
std::string fromUtf16(std::u16string_view text);

}  // namespace quorvix::text
