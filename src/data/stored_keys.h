#pragma once

// A one-time read of a few keys of the data file, for a process that only
// looks (qx running a line): no writer thread, and no tree built for the
// keys it does not ask for, so a long history costs one pass over its text.

#include <map>
#include <span>
#include <string>
#include <string_view>

#include "data/disk_interface.h"
#include "json/json_value.h"

namespace quorvix::data {

using StoredKeys = std::map<std::string, json::JsonValue, std::less<>>;

// The asked-for keys that the file holds. A missing, unreadable or invalid
// file gives none, as it opens empty.
StoredKeys readStoredKeys(DiskInterface& disk, const std::string& path,
                          std::span<const std::string_view> keys);

// The same over the file's text.
StoredKeys readStoredKeysFromText(std::string text, std::span<const std::string_view> keys);

}  // namespace quorvix::data
