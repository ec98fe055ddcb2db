#pragma once

// The property escapes \p{...} and \P{...} of the u and v flags, with
// exactly the names ECMA-262 accepts: General_Category values (alone or as
// General_Category=, gc=), Script= / sc= and Script_Extensions= / scx=
// values, the listed binary properties, and under v the properties of
// strings. Names are matched exactly, never loosely.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "regex/char_set.h"

namespace quorvix::regex {

struct PropertySet {
  CharSet chars;
  std::vector<std::u32string> strings;  // properties of strings only
};

// `text` is what stands between the braces. Nothing when the name or value
// is unknown, or names a property of strings while `allowStrings` is false.
std::optional<PropertySet> lookupUnicodeProperty(std::u16string_view text, bool allowStrings);

}  // namespace quorvix::regex
