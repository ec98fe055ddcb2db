#pragma once

#include <string>
#include <string_view>

namespace quorvix::text {

// ECMAScript Number::toString(10): the shortest decimal text that reads back
// to the same double; NaN, Infinity, -Infinity; -0 as "0".
std::string numberToString(double value);
void appendNumber(std::string& out, double value);

// ECMAScript StringToNumber: trims, accepts decimal literals, Infinity with a
// sign, 0x / 0o / 0b integers; the empty text is 0; anything else is NaN.
double stringToNumber(std::string_view text);

}  // namespace quorvix::text
