#pragma once

// JSON text straight to its pretty form, the fast path of the json tool. The
// result is byte for byte what writePretty(readJson(text)) gives, and the
// errors are the reader's, but no tree of the document is built: the text is
// read and written in one pass, and only objects whose members the text holds
// out of order (an array-index key after another key or after a larger index,
// or a repeated key) are rearranged, by moving their already written member
// texts, when they close.
//
// Bounds: time is linear in the text, plus the rearranged objects' written
// size. Should rearranging copy more than twice the text's length (objects
// out of order inside objects out of order, nested deep), the document is read
// into a tree and written from it instead, so the whole stays linear. Memory
// is the output plus, per object still open, a small record per member.

#include <cstddef>
#include <expected>
#include <string>
#include <string_view>

#include "json/json_error.h"

namespace quorvix::json {

struct ReformattedJson {
  std::string pretty;
  std::size_t compactLength = 0;  // of the compact form, in UTF-16 code units
  // Members (after merging repeated keys) or elements of the top-level value;
  // 0 when it is not an object or array.
  std::size_t topLevelCount = 0;
};

std::expected<ReformattedJson, JsonError> reformatJson(std::string_view text);

}  // namespace quorvix::json
