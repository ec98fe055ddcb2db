#pragma once

// The JSON text forms: pretty (two-space indentation), compact (no white
// space at all) and sorted-pretty (pretty with every object's members in the
// UTF-8 byte order of their keys, for files that are compared or merged).
// Strings are escaped as ECMAScript's JSON.stringify escapes them; numbers
// are written by the ECMAScript Number-to-String rule. None of these texts
// ends with a line break.

#include <string>
#include <string_view>

#include "json/json_value.h"

namespace quorvix::json {

std::string writePretty(const JsonValue& value);
std::string writeCompact(const JsonValue& value);
std::string writeSortedPretty(const JsonValue& value);

// Appends `text` between double quotes: " and \ with a backslash; U+0008,
// U+0009, U+000A, U+000C and U+000D as \b \t \n \f \r; every other character
// below U+0020 and every lone (WTF-8) surrogate as \u and four lowercase
// hexadecimal digits; everything else as it is.
void appendJsonString(std::string& out, std::string_view text);

// Appends the ECMAScript text of `value`; NaN and the infinities, which JSON
// cannot hold, are written as null (as JSON.stringify writes them).
void appendJsonNumber(std::string& out, double value);

}  // namespace quorvix::json
