/*
 * Keeps JSON objects in the member order ECMAScript gives them, and copies, compares and destroys
 * nested values without recursing once per level. An object is one vector of members: a prefix of
 * array-index keys in ascending order, counted by arrayIndexCount_, then the other keys in order
 * of first appearance. Past kIndexThreshold members, an open-addressing table of positions speeds
 * up key lookup, so code that adds or shifts members must bring the count and the table up to
 * date. Values are walked through explicit `pending` lists, so deep nesting costs heap rather than
 * call stack.
 */
#include "json/json_value.h"

#include <algorithm>
#include <functional>

namespace quorvix::json {

namespace {

std::size_t hashKey(std::string_view key) {
  return std::hash<std::string_view>{}(key);
}

}  // namespace

// Accepts just the canonical decimal spelling, so that different keys never share an index: "42"
// gives 42, while "042", "+42" and "" are ordinary names.
std::optional<std::uint32_t> arrayIndexOf(std::string_view key) {
  if (key.empty() || key.size() > 10) return std::nullopt;
  if (key[0] == '0') return key.size() == 1 ? std::optional<std::uint32_t>(0) : std::nullopt;
  std::uint64_t value = 0;
  for (const char c : key) {
    if (c < '0' || c > '9') return std::nullopt;
    // Cannot overflow: the length check leaves at most ten digits, far below the 64-bit limit.
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
  }
  // 2^32 - 1 is not an array index in ECMAScript.
  if (value > 4294967294ULL) return std::nullopt;
  return static_cast<std::uint32_t>(value);
}

// ---- JsonObject ------------------------------------------------------------

JsonObject::JsonObject() noexcept = default;
JsonObject::JsonObject(const JsonObject& other) = default;
// The source's count drops to 0 and its vectors are cleared, so it is left as a valid empty
// object; a stale count would claim a prefix that no longer exists.
JsonObject::JsonObject(JsonObject&& other) noexcept
    : members_(std::move(other.members_)),
      arrayIndexCount_(std::exchange(other.arrayIndexCount_, 0)),
      hashIndex_(std::move(other.hashIndex_)) {
  other.members_.clear();
  other.hashIndex_.clear();
}
JsonObject& JsonObject::operator=(const JsonObject& other) = default;
JsonObject& JsonObject::operator=(JsonObject&& other) noexcept {
  members_ = std::move(other.members_);
  arrayIndexCount_ = std::exchange(other.arrayIndexCount_, 0);
  hashIndex_ = std::move(other.hashIndex_);
  other.members_.clear();
  other.hashIndex_.clear();
  return *this;
}
JsonObject::~JsonObject() = default;

// Sorts the index keys once instead of inserting them one by one, which would shift members each
// time. Keys b, 2, a, 1, b come out as 1, 2, b, a, with b holding its last value in its first
// place.
JsonObject JsonObject::fromMembers(std::vector<JsonMember> members) {
  struct Indexed {
    std::uint32_t index;
    std::size_t from;
  };
  std::vector<Indexed> indexed;
  std::vector<std::size_t> named;
  for (std::size_t i = 0; i < members.size(); ++i) {
    if (const auto index = arrayIndexOf(members[i].key)) {
      indexed.push_back({*index, i});
    } else {
      named.push_back(i);
    }
  }
  // Stable, so that of two equal keys the later one comes second and wins.
  std::stable_sort(indexed.begin(), indexed.end(),
                   [](const Indexed& a, const Indexed& b) { return a.index < b.index; });

  JsonObject object;
  object.members_.reserve(members.size());
  for (std::size_t i = 0; i < indexed.size(); ++i) {
    // Equal indexes are adjacent after the sort, so skipping all but the last of a run keeps the
    // latest value.
    if (i + 1 < indexed.size() && indexed[i + 1].index == indexed[i].index) continue;
    object.members_.push_back(std::move(members[indexed[i].from]));
  }
  // Taken while the vector holds index keys alone; the named members that follow must not be
  // counted.
  object.arrayIndexCount_ = object.members_.size();
  for (const std::size_t from : named) {
    if (JsonValue* existing = object.find(members[from].key)) {
      *existing = std::move(members[from].value);
      continue;
    }
    object.members_.push_back(std::move(members[from]));
    if (object.hashIndex_.empty()) {
      if (object.members_.size() > kIndexThreshold) object.rebuildHashIndex();
    } else {
      object.addToHashIndex(object.members_.size() - 1);
    }
  }
  // Reached with a large object when no named member was appended, since the loop above builds the
  // table only on an append.
  if (object.hashIndex_.empty() && object.members_.size() > kIndexThreshold) {
    object.rebuildHashIndex();
  }
  return object;
}

// Binary search over the sorted prefix; dereferencing arrayIndexOf is valid because every key
// there is an index. With 1, 5, 9 stored, 7 gives position 2 and 12 gives 3, just before the first
// named member.
std::size_t JsonObject::insertionPoint(std::uint32_t index) const {
  const auto first = members_.begin();
  const auto last = first + static_cast<std::ptrdiff_t>(arrayIndexCount_);
  const auto at = std::lower_bound(first, last, index, [](const JsonMember& m, std::uint32_t i) {
    return *arrayIndexOf(m.key) < i;
  });
  return static_cast<std::size_t>(at - first);
}

// Scans linearly while there is no table, otherwise probes it. A slot holds position + 1, so that
// 0 can mean empty.
std::optional<std::size_t> JsonObject::position(std::string_view key) const {
  if (hashIndex_.empty()) {
    for (std::size_t i = 0; i < members_.size(); ++i) {
      if (members_[i].key == key) return i;
    }
    return std::nullopt;
  }
  const std::size_t mask = hashIndex_.size() - 1;
  // The probe ends because at least half of the slots are empty. The mask wraps the slot round and
  // works because the capacity is a power of two.
  for (std::size_t slot = hashKey(key) & mask;; slot = (slot + 1) & mask) {
    const std::uint32_t entry = hashIndex_[slot];
    if (entry == 0) return std::nullopt;
    if (members_[entry - 1].key == key) return entry - 1;
  }
}

void JsonObject::rebuildHashIndex() {
  if (members_.size() <= kIndexThreshold) {
    hashIndex_.clear();
    return;
  }
  // Doubles until at least half of the slots stay free: 40 members need 80, so 32 grows through 64
  // to 128.
  std::size_t capacity = 32;
  while (capacity < members_.size() * 2) capacity *= 2;
  hashIndex_.assign(capacity, 0);
  for (std::size_t i = 0; i < members_.size(); ++i) addToHashIndex(i);
}

// The member must already be in members_, since its key is read from there and a rebuild covers
// the whole vector.
void JsonObject::addToHashIndex(std::size_t position) {
  // With 64 slots, position 32 is the 33rd member and 66 > 64, so the table is rebuilt with 128. A
  // rebuild sizes the table for every member first, so its own calls back here never take this
  // branch.
  if ((position + 1) * 2 > hashIndex_.size()) {
    rebuildHashIndex();  // grows the table and includes `position`
    return;
  }
  const std::size_t mask = hashIndex_.size() - 1;
  std::size_t slot = hashKey(members_[position].key) & mask;
  while (hashIndex_[slot] != 0) slot = (slot + 1) & mask;
  hashIndex_[slot] = static_cast<std::uint32_t>(position + 1);
}

// An existing key keeps its place and gets the new value. A new name goes to the end, a new index
// into the sorted prefix.
void JsonObject::set(std::string key, JsonValue value) {
  if (const auto at = position(key)) {
    members_[*at].value = std::move(value);
    return;
  }
  const auto index = arrayIndexOf(key);
  if (!index) {
    members_.push_back({std::move(key), std::move(value)});
    if (hashIndex_.empty()) {
      if (members_.size() > kIndexThreshold) rebuildHashIndex();
    } else {
      addToHashIndex(members_.size() - 1);
    }
    return;
  }
  const std::size_t at = insertionPoint(*index);
  members_.insert(members_.begin() + static_cast<std::ptrdiff_t>(at),
                  JsonMember{std::move(key), std::move(value)});
  ++arrayIndexCount_;
  // The new member is last only if there are no named members and its index is the largest; then
  // no stored position has changed and one table entry is enough.
  if (at + 1 == members_.size() && !hashIndex_.empty()) {
    addToHashIndex(at);
  } else {
    rebuildHashIndex();  // later positions moved
  }
}

const JsonValue* JsonObject::find(std::string_view key) const {
  const auto at = position(key);
  return at ? &members_[*at].value : nullptr;
}

JsonValue* JsonObject::find(std::string_view key) {
  const auto at = position(key);
  return at ? &members_[*at].value : nullptr;
}

bool JsonObject::erase(std::string_view key) {
  const auto at = position(key);
  if (!at) return false;
  // A position below the count lies in the index prefix, which is about to lose a member.
  if (*at < arrayIndexCount_) --arrayIndexCount_;
  members_.erase(members_.begin() + static_cast<std::ptrdiff_t>(*at));
  // Members after the erased one moved down by one, so their table entries are stale. This makes
  // each erase linear in the object's size.
  rebuildHashIndex();
  return true;
}

// Order counts: the same members in a different order compare unequal. The table is left out
// because it merely follows from the members.
bool operator==(const JsonObject& a, const JsonObject& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a.members_[i].key != b.members_[i].key || a.members_[i].value != b.members_[i].value) {
      return false;
    }
  }
  return true;
}

// ---- JsonValue ---------------------------------------------------------------

namespace {

bool isNonEmptyContainer(const JsonValue& value) {
  if (value.isArray()) return !value.asArray().empty();
  if (value.isObject()) return !value.asObject().empty();
  return false;
}

}  // namespace

// Copies level by level: shallowCopy makes the outer shell, then each pending pair names a source
// container and the still empty target to fill.
JsonValue::JsonValue(const JsonValue& other) : JsonValue(shallowCopy(other)) {
  if (!isNonEmptyContainer(other)) return;
  std::vector<std::pair<const JsonValue*, JsonValue*>> pending{{&other, this}};
  while (!pending.empty()) {
    // Copies the pair out, because copyMembersFrom appends to `pending` and may reallocate it.
    const auto [source, target] = pending.back();
    pending.pop_back();
    target->copyMembersFrom(*source, pending);
  }
}

JsonValue& JsonValue::operator=(const JsonValue& other) {
  // The copy is complete before this value changes, so `other` may be a value nested inside it.
  if (this != &other) *this = JsonValue(other);
  return *this;
}

// Containers come back empty, with array capacity reserved; for a container that has members, the
// caller must queue the pair for filling.
JsonValue JsonValue::shallowCopy(const JsonValue& value) {
  switch (value.kind()) {
    case JsonKind::Array: {
      JsonArray array;
      array.reserve(value.asArray().size());
      return array;
    }
    case JsonKind::Object:
      return JsonObject();
    default: {
      JsonValue copy;
      copy.data_ = value.data_;  // a scalar: nothing nested
      return copy;
    }
  }
}

// Fills this container, made by shallowCopy, with shallow copies of the
// source's members; those that are containers wait in `pending`. All the
// members are in place before any address is taken, so none moves after.
void JsonValue::copyMembersFrom(const JsonValue& source,
                                std::vector<std::pair<const JsonValue*, JsonValue*>>& pending) {
  if (source.isArray()) {
    const JsonArray& from = source.asArray();
    JsonArray& array = asArray();
    for (const JsonValue& child : from) array.push_back(shallowCopy(child));
    for (std::size_t i = 0; i < array.size(); ++i) {
      if (isNonEmptyContainer(from[i])) pending.emplace_back(&from[i], &array[i]);
    }
    return;
  }
  const JsonObject& from = source.asObject();
  JsonObject& object = asObject();
  object.members_.reserve(from.members_.size());
  for (const JsonMember& member : from.members_) {
    object.members_.push_back({member.key, shallowCopy(member.value)});
  }
  object.arrayIndexCount_ = from.arrayIndexCount_;
  // The table can be copied as it is, since it stores positions rather than addresses and the
  // members keep their order.
  object.hashIndex_ = from.hashIndex_;
  for (std::size_t i = 0; i < object.members_.size(); ++i) {
    if (isNonEmptyContainer(from.members_[i].value)) {
      pending.emplace_back(&from.members_[i].value, &object.members_[i].value);
    }
  }
}

// Kinds, sizes and keys are checked as each pair is popped, so a mismatch ends the walk before the
// values below it are queued.
bool operator==(const JsonValue& a, const JsonValue& b) {
  std::vector<std::pair<const JsonValue*, const JsonValue*>> pending{{&a, &b}};
  while (!pending.empty()) {
    const auto [left, right] = pending.back();
    pending.pop_back();
    if (left->kind() != right->kind()) return false;
    if (left->isArray()) {
      const JsonArray& x = left->asArray();
      const JsonArray& y = right->asArray();
      if (x.size() != y.size()) return false;
      for (std::size_t i = 0; i < x.size(); ++i) pending.emplace_back(&x[i], &y[i]);
    } else if (left->isObject()) {
      const auto x = left->asObject().members();
      const auto y = right->asObject().members();
      if (x.size() != y.size()) return false;
      for (std::size_t i = 0; i < x.size(); ++i) {
        if (x[i].key != y[i].key) return false;
        pending.emplace_back(&x[i].value, &y[i].value);
      }
    } else if (left->data_ != right->data_) {
      return false;  // scalars; numbers compare as doubles
    }
  }
  return true;
}

// Flat values skip dismantle, which also stops the recursion: the emptied values that die inside
// it have no non-empty containers left.
JsonValue::~JsonValue() {
  if (hasNestedContainer()) dismantle();
}

bool JsonValue::hasNestedContainer() const {
  if (const auto* array = std::get_if<JsonArray>(&data_)) {
    return std::any_of(array->begin(), array->end(), isNonEmptyContainer);
  }
  if (const auto* object = std::get_if<JsonObject>(&data_)) {
    return std::any_of(object->begin(), object->end(),
                       [](const JsonMember& m) { return isNonEmptyContainer(m.value); });
  }
  return false;
}

// For [[[1]]], the root gives up [[1]], which when popped gives up [1], which has nothing to give;
// each dies flat.
void JsonValue::dismantle() {
  // Every non-empty child container moves to `pending`; what a value still
  // holds when it dies is then flat, so no destructor recurses more than once.
  std::vector<JsonValue> pending;
  const auto takeChildren = [&pending](JsonValue& value) {
    if (auto* array = std::get_if<JsonArray>(&value.data_)) {
      for (JsonValue& child : *array) {
        if (isNonEmptyContainer(child)) pending.push_back(std::move(child));
      }
    } else if (auto* object = std::get_if<JsonObject>(&value.data_)) {
      for (JsonMember& member : object->members_) {
        if (isNonEmptyContainer(member.value)) pending.push_back(std::move(member.value));
      }
    }
  };
  takeChildren(*this);
  while (!pending.empty()) {
    // Moved out before its children are taken, as takeChildren pushes to `pending` and could
    // invalidate a reference into it.
    JsonValue value = std::move(pending.back());
    pending.pop_back();
    takeChildren(value);
  }
}

}  // namespace quorvix::json
