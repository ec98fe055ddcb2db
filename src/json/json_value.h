#pragma once

// A JSON value as the ECMAScript JSON facilities hold it: numbers are doubles,
// strings are UTF-8 (WTF-8 when a lone surrogate was escaped), and objects
// keep their members in the ECMAScript property order.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace quorvix::json {

class JsonValue;
struct JsonMember;

// When a key is an array index (the canonical decimal of 0..4294967294),
// its numeric value.
std::optional<std::uint32_t> arrayIndexOf(std::string_view key);

// Members in ECMAScript order: array-index keys first, ascending by number,
// then every other key in the order of its first insertion. Setting a key
// that is present keeps its position and replaces its value.
class JsonObject {
 public:
  JsonObject() noexcept;
  JsonObject(const JsonObject& other);
  JsonObject(JsonObject&& other) noexcept;
  JsonObject& operator=(const JsonObject& other);
  JsonObject& operator=(JsonObject&& other) noexcept;
  ~JsonObject();

  // The object that setting each member in turn would give, built in
  // O(n log n) rather than by n single insertions.
  static JsonObject fromMembers(std::vector<JsonMember> members);

  std::size_t size() const;
  bool empty() const;

  void set(std::string key, JsonValue value);
  const JsonValue* find(std::string_view key) const;
  JsonValue* find(std::string_view key);
  bool contains(std::string_view key) const { return find(key) != nullptr; }
  // Answers whether a member was removed.
  bool erase(std::string_view key);

  std::span<const JsonMember> members() const;
  const JsonMember* begin() const;
  const JsonMember* end() const;

  friend bool operator==(const JsonObject& a, const JsonObject& b);

 private:
  // Small objects are searched linearly; past this size a hash index of
  // member positions is kept as well.
  static constexpr std::size_t kIndexThreshold = 12;

  std::size_t insertionPoint(std::uint32_t index) const;
  std::optional<std::size_t> position(std::string_view key) const;
  void rebuildHashIndex();
  void addToHashIndex(std::size_t position);

  friend class JsonValue;  // copies, compares and destroys deep values without recursion

  std::vector<JsonMember> members_;
  std::size_t arrayIndexCount_ = 0;  // leading members whose keys are array indices
  // Open addressing over member positions (position + 1; 0 is an empty slot).
  std::vector<std::uint32_t> hashIndex_;
};

using JsonArray = std::vector<JsonValue>;

enum class JsonKind { Null, Bool, Number, String, Array, Object };

class JsonValue {
 public:
  JsonValue() noexcept = default;
  JsonValue(std::nullptr_t) noexcept {}               // NOLINT(google-explicit-constructor)
  JsonValue(bool value) noexcept : data_(value) {}    // NOLINT(google-explicit-constructor)
  JsonValue(double value) noexcept : data_(value) {}  // NOLINT(google-explicit-constructor)
  JsonValue(int value) noexcept : data_(static_cast<double>(value)) {}  // NOLINT
  JsonValue(std::string value) noexcept : data_(std::move(value)) {}    // NOLINT
  JsonValue(std::string_view value) : data_(std::string(value)) {}      // NOLINT
  JsonValue(const char* value) : data_(std::string(value)) {}           // NOLINT
  JsonValue(JsonArray value) noexcept : data_(std::move(value)) {}      // NOLINT
  JsonValue(JsonObject value) noexcept : data_(std::move(value)) {}     // NOLINT

  // Copying, comparing and destroying walk nested containers with a stack of
  // their own, so that values nested as deep as the reader allows never
  // exhaust the call stack.
  JsonValue(const JsonValue& other);
  JsonValue(JsonValue&& other) noexcept = default;
  JsonValue& operator=(const JsonValue& other);
  JsonValue& operator=(JsonValue&& other) noexcept = default;
  ~JsonValue();

  JsonKind kind() const { return static_cast<JsonKind>(data_.index()); }
  bool isNull() const { return kind() == JsonKind::Null; }
  bool isBool() const { return kind() == JsonKind::Bool; }
  bool isNumber() const { return kind() == JsonKind::Number; }
  bool isString() const { return kind() == JsonKind::String; }
  bool isArray() const { return kind() == JsonKind::Array; }
  bool isObject() const { return kind() == JsonKind::Object; }
  bool isContainer() const { return isArray() || isObject(); }

  // Accessors for the matching kind only.
  bool asBool() const { return std::get<bool>(data_); }
  double asNumber() const { return std::get<double>(data_); }
  const std::string& asString() const { return std::get<std::string>(data_); }
  // The string itself, moved out; this value is left an empty string.
  std::string takeString() { return std::move(std::get<std::string>(data_)); }
  const JsonArray& asArray() const { return std::get<JsonArray>(data_); }
  JsonArray& asArray() { return std::get<JsonArray>(data_); }
  const JsonObject& asObject() const { return std::get<JsonObject>(data_); }
  JsonObject& asObject() { return std::get<JsonObject>(data_); }

  // Numbers compare as doubles (so 0 equals -0), strings by their bytes.
  friend bool operator==(const JsonValue& a, const JsonValue& b);

 private:
  // A copy whose containers are left empty (an array with room for its
  // elements); copyMembersFrom fills them in, one level at a time.
  static JsonValue shallowCopy(const JsonValue& value);
  void copyMembersFrom(const JsonValue& source,
                       std::vector<std::pair<const JsonValue*, JsonValue*>>& pending);
  bool hasNestedContainer() const;
  void dismantle();

  std::variant<std::nullptr_t, bool, double, std::string, JsonArray, JsonObject> data_;
};

struct JsonMember {
  std::string key;
  JsonValue value;

  friend bool operator==(const JsonMember& a, const JsonMember& b) = default;
};

inline std::size_t JsonObject::size() const {
  return members_.size();
}
inline bool JsonObject::empty() const {
  return members_.empty();
}
inline std::span<const JsonMember> JsonObject::members() const {
  return members_;
}
inline const JsonMember* JsonObject::begin() const {
  return members_.data();
}
inline const JsonMember* JsonObject::end() const {
  return members_.data() + members_.size();
}

}  // namespace quorvix::json
