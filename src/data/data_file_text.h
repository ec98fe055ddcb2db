#pragma once

// The text of the data file: one JSON object, two-space indentation, the
// members of every object (the top level included) in the UTF-8 byte order
// of their names, non-ASCII characters as they are, and no final line break.

#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "json/json_value.h"

namespace quorvix::data {

using StoredMember = std::pair<std::string, std::shared_ptr<const json::JsonValue>>;

// Receives the text piece by piece; answers false to stop the writing.
using TextSink = std::function<bool(std::string_view piece)>;

// Writes the text in pieces of about a megabyte, so that a history of large
// results is never held twice in memory. `members` need not be sorted.
// Answers false when the sink stopped it.
bool writeDataFileText(std::vector<StoredMember> members, const TextSink& sink);
std::string writeDataFileText(std::vector<StoredMember> members);

// The members of the file's top-level object; fails on text that is not
// JSON or whose top level is not an object. Bytes that are not UTF-8 read
// as U+FFFD.
std::expected<std::vector<std::pair<std::string, json::JsonValue>>, std::string> readDataFileText(
    std::string text);

}  // namespace quorvix::data
