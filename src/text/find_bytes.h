#pragma once

// Finding the first of two bytes in a long text. std::string_view's
// find_first_of looks each byte up in the set with a call of its own, which
// on a line of megabytes costs more than everything else done with it.

#include <cstddef>
#include <string_view>

namespace quorvix::text {

// The position of the first `first` or `second` at or after `pos`, or
// std::string_view::npos.
std::size_t findEitherByte(std::string_view text, std::size_t pos, char first, char second);

}  // namespace quorvix::text
