#pragma once

// Reading the fields of stored records. A field of the wrong type reads as
// missing; the records are written by this program, but the file is the
// user's and may have been edited.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "json/json_value.h"

namespace quorvix::data {

const std::string* stringField(const json::JsonObject& record, std::string_view name);
// An integral number within the range of milliseconds times.
std::optional<std::int64_t> integerField(const json::JsonObject& record, std::string_view name);
std::optional<bool> boolField(const json::JsonObject& record, std::string_view name);

// The value written for a time in milliseconds.
json::JsonValue integerValue(std::int64_t value);

}  // namespace quorvix::data
