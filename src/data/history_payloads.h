#pragma once

// A history entry's large texts live beside the data file. An entry whose
// command, output or copy value is longer than kInlineTextLimit bytes keeps
// only the text's first bytes in the data file (all that the lists show)
// and names the whole text's payload under "payloads":
//
//   {"command": "<first bytes>", ..., "payloads": {"command": "<sha-256>"},
//    "result": {"output": "<first bytes>", ...}}
//
// with the keys "command", "output" and "copyValue". An entry written before
// payloads existed holds its texts whole and reads as it always did; the next
// save moves them out.

#include <cstddef>
#include <set>
#include <string>
#include <string_view>

#include "data/payload_store.h"
#include "json/json_value.h"

namespace quorvix::data {

inline constexpr std::size_t kInlineTextLimit = 2048;
inline constexpr std::size_t kPreviewBytes = 1024;

// The text's first kPreviewBytes bytes, not cutting a character.
std::string_view previewOf(std::string_view text);

// True when an entry of the list holds a text above the limit inline.
bool hasLargeInlineTexts(const json::JsonValue& history);

// Moves every large inline text of the list's entries into the store. Each
// text is on disk before its entry refers to it; a text that cannot be
// stored stays inline, and the first such failure is answered.
std::expected<void, std::string> moveLargeTexts(json::JsonValue& history, PayloadStore& store);

// Every payload the list's entries name.
std::set<std::string, std::less<>> payloadNames(const json::JsonValue& history);

// The payload named for `field` ("command", "output" or "copyValue") of an
// entry record; empty when the text is inline.
std::string payloadOf(const json::JsonObject& entry, std::string_view field);

}  // namespace quorvix::data
