/*
 * Reads typed fields out of stored records, answering null or nothing on a missing or mistyped
 * value so that callers can reject a record without exceptions.
 */
#include "data/json_fields.h"

#include <cmath>

namespace quorvix::data {

namespace {

// Integers up to 2^53 are exact in a double.
constexpr double kLargestExactInteger = 9007199254740992.0;

}  // namespace

// The pointer leads into `record` and is valid no longer than the value it holds.
const std::string* stringField(const json::JsonObject& record, std::string_view name) {
  const json::JsonValue* value = record.find(name);
  return value != nullptr && value->isString() ? &value->asString() : nullptr;
}

std::optional<std::int64_t> integerField(const json::JsonObject& record, std::string_view name) {
  const json::JsonValue* value = record.find(name);
  if (value == nullptr || !value->isNumber()) return std::nullopt;
  const double number = value->asNumber();
  // 1.5 fails the first test, as does NaN, which equals nothing; infinity fails the second. What
  // remains fits an int64, so the cast is well defined.
  if (std::trunc(number) != number || std::fabs(number) > kLargestExactInteger) return std::nullopt;
  return static_cast<std::int64_t>(number);
}

std::optional<bool> boolField(const json::JsonObject& record, std::string_view name) {
  const json::JsonValue* value = record.find(name);
  if (value == nullptr || !value->isBool()) return std::nullopt;
  return value->asBool();
}

json::JsonValue integerValue(std::int64_t value) {
  return json::JsonValue(static_cast<double>(value));
}

}  // namespace quorvix::data
