#include "tools/yaml_json.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <vector>

#include "json/json_lexer.h"
#include "json/json_value.h"
#include "json/json_writer.h"
#include "text/number_text.h"
#include "text/trim.h"
#include "tools/json_tape.h"

namespace quorvix::tools {

namespace {

constexpr std::uint32_t kNone = UINT32_MAX;

// ---- reading -------------------------------------------------------------------
//
// The reader keeps places in the text instead of copies: keys and scalars are
// never unescaped, so every one of them is a piece of some line. Objects,
// their members and array items live in three flat arenas and link to each
// other by index, so that a document of millions of lines makes a handful of
// allocations, an object replaced by another value simply becomes
// unreachable, and nothing is destroyed or walked by recursion. Places in
// the text take 32 bits when the text is shorter than 4 GiB (always, in
// practice), which nearly halves the arenas.

enum class ScalarKind : std::uint8_t { Null, True, False, Number, String };

struct Scalar {
  std::string_view text;  // a number's digits, or the string without its quotes
  ScalarKind kind = ScalarKind::Null;
};

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

// The position after a run of one or more digits from `pos`, or npos.
std::size_t skipDigits(std::string_view text, std::size_t pos) {
  const std::size_t start = pos;
  while (pos < text.size() && isDigit(text[pos])) ++pos;
  return pos == start ? std::string_view::npos : pos;
}

// An optional "-", digits, and optionally "." and more digits.
bool isPlainNumber(std::string_view text) {
  std::size_t pos = text.starts_with('-') ? 1 : 0;
  pos = skipDigits(text, pos);
  if (pos == text.size()) return true;
  if (pos == std::string_view::npos || text[pos] != '.') return false;
  return skipDigits(text, pos + 1) == text.size();
}

bool isQuote(char c) {
  return c == '"' || c == '\'';
}

Scalar scalarOf(std::string_view text) {
  if (text == "true") return {text, ScalarKind::True};
  if (text == "false") return {text, ScalarKind::False};
  if (text == "null") return {text, ScalarKind::Null};
  if (isPlainNumber(text)) return {text, ScalarKind::Number};
  // One quote off each end, independently; nothing is unescaped.
  if (!text.empty() && isQuote(text.front())) text.remove_prefix(1);
  if (!text.empty() && isQuote(text.back())) text.remove_suffix(1);
  return {text, ScalarKind::String};
}

// Trims as text::trim does, without decoding when the ends are plain ASCII.
std::string_view trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  if (text.empty()) return text;
  const auto first = static_cast<unsigned char>(text.front());
  const auto last = static_cast<unsigned char>(text.back());
  if (first <= 0x20 || first >= 0x80 || last <= 0x20 || last >= 0x80) return text::trim(text);
  return text;
}

enum class ValueKind : std::uint8_t { Scalar, Array, Object };

// A piece of the text: where it starts and how long it is.
template <typename Position>
struct Piece {
  Position start = 0;
  Position length = 0;
};

template <typename Position>
struct Member {
  Piece<Position> key;
  // Scalar: its text. Array: `start` is the first item, `length` the last.
  // Object: `start` is the object.
  Piece<Position> value;
  std::uint32_t next = kNone;  // the next member of its object, in insertion order
  ValueKind kind = ValueKind::Scalar;
  ScalarKind scalar = ScalarKind::Null;
};

template <typename Position>
struct Item {
  Piece<Position> text;
  std::uint32_t next = kNone;
  ScalarKind scalar = ScalarKind::Null;
};

struct Object {
  std::uint32_t first = kNone;  // members in insertion order
  std::uint32_t last = kNone;
  std::uint32_t count = 0;
  std::uint32_t lastNamed = kNone;     // the last member whose key is not an array index
  std::uint32_t largestIndex = kNone;  // the member with the largest array-index key
  std::uint32_t largestIndexValue = 0;
  bool hashed = false;  // its members are in the key table
};

struct TrimmedLine {
  std::size_t indentation;  // characters before the first non-blank one
  std::string_view text;
};

// Plain spaces and tabs are the common case; any other blank (form feed,
// U+00A0, U+3000 ...) takes the general path and counts one character.
TrimmedLine trimLine(std::string_view line) {
  std::size_t pos = 0;
  while (pos < line.size() && (line[pos] == ' ' || line[pos] == '\t')) ++pos;
  std::size_t indentation = pos;
  if (pos < line.size()) {
    const auto c = static_cast<unsigned char>(line[pos]);
    if (c <= 0x20 || c >= 0x80) {
      const std::string_view rest = text::trimStart(line.substr(pos));
      for (std::size_t i = pos; i < line.size() - rest.size(); ++i) {
        if ((static_cast<unsigned char>(line[i]) & 0xC0) != 0x80) ++indentation;
      }
      pos = line.size() - rest.size();
    }
  }
  return {indentation, trimmed(line.substr(pos))};
}

template <typename Position>
class YamlReader {
 public:
  explicit YamlReader(std::string_view text) : text_(text) {}

  void read() {
    const auto lines = static_cast<std::size_t>(std::count(text_.begin(), text_.end(), '\n')) + 1;
    // Virtual room: pages that are never used cost nothing, and the arenas
    // are never copied while they grow.
    objects_.reserve(lines + 1);
    members_.reserve(lines);
    items_.reserve(lines);
    objects_.emplace_back();  // the root
    blocks_.push_back({0, 0, kNone});
    std::size_t start = 0;
    while (start <= text_.size()) {
      // find, not memchr: an empty view may have no data at all.
      const std::size_t feed = text_.find('\n', start);
      const std::size_t end = feed == std::string_view::npos ? text_.size() : feed;
      const TrimmedLine line = trimLine(text_.substr(start, end - start));
      if (!line.text.empty() && line.text.front() != '#') readLine(line);
      start = end + 1;
    }
  }

  std::string_view view(Piece<Position> piece) const {
    return text_.substr(piece.start, piece.length);
  }
  const std::vector<Member<Position>>& members() const { return members_; }
  const std::vector<Item<Position>>& items() const { return items_; }
  const std::vector<Object>& objects() const { return objects_; }

 private:
  // An open block: the object that a "key:" line opened, that line's
  // indentation and the member it set. The root has none.
  struct Block {
    std::uint32_t object;
    std::size_t indentation;
    std::uint32_t openedBy;
  };

  Piece<Position> pieceOf(std::string_view part) const {
    return {static_cast<Position>(part.data() - text_.data()), static_cast<Position>(part.size())};
  }

  void readLine(const TrimmedLine& line) {
    while (blocks_.size() > 1 && blocks_.back().indentation >= line.indentation) {
      blocks_.pop_back();
    }
    if (line.text.starts_with("- ")) {
      addItem(trimmed(line.text.substr(2)));
      return;
    }
    const std::size_t colon = line.text.find(':');
    if (colon == std::string_view::npos) return;
    const std::string_view key = trimmed(line.text.substr(0, colon));
    const std::string_view value = trimmed(line.text.substr(colon + 1));
    const std::uint32_t m = memberOf(blocks_.back().object, key);
    Member<Position>& member = members_[m];
    if (value.empty() || value == "|" || value == ">") {
      // Block scalars open an object too: their lines are read as members.
      const auto object = static_cast<std::uint32_t>(objects_.size());
      objects_.emplace_back();
      member.kind = ValueKind::Object;
      member.value = {object, 0};
      blocks_.push_back({object, line.indentation, m});
      return;
    }
    const Scalar scalar = scalarOf(value);
    member.kind = ValueKind::Scalar;
    member.scalar = scalar.kind;
    member.value = pieceOf(scalar.text);
  }

  // An item belongs to the last member of the current object; in an object
  // that has none yet, to the key that opened it, which then holds the array
  // instead of that object.
  void addItem(std::string_view text) {
    const Block& top = blocks_.back();
    const Object& current = objects_[top.object];
    std::uint32_t owner = current.lastNamed != kNone ? current.lastNamed : current.largestIndex;
    if (owner == kNone) owner = top.openedBy;
    if (owner == kNone) return;  // no key to own it
    Member<Position>& member = members_[owner];
    const auto item = static_cast<std::uint32_t>(items_.size());
    const Scalar scalar = scalarOf(text);
    items_.push_back({pieceOf(scalar.text), kNone, scalar.kind});
    if (member.kind != ValueKind::Array) {
      member.kind = ValueKind::Array;
      member.value = {item, item};
    } else {
      items_[member.value.length].next = item;
      member.value.length = item;
    }
  }

  // The member of `key` in the object; a new one goes after the others.
  std::uint32_t memberOf(std::uint32_t objectIndex, std::string_view key) {
    Object& object = objects_[objectIndex];
    const std::uint32_t found = find(object, objectIndex, key);
    if (found != kNone) return found;
    const auto member = static_cast<std::uint32_t>(members_.size());
    members_.push_back({pieceOf(key)});
    if (object.last == kNone) {
      object.first = member;
    } else {
      members_[object.last].next = member;
    }
    object.last = member;
    ++object.count;
    if (const auto index = json::arrayIndexOf(key)) {
      if (object.largestIndex == kNone || *index > object.largestIndexValue) {
        object.largestIndex = member;
        object.largestIndexValue = *index;
      }
    } else {
      object.lastNamed = member;
    }
    if (object.hashed) {
      addToTable(objectIndex, member);
    } else if (object.count > kWalkLimit) {
      object.hashed = true;
      for (std::uint32_t m = object.first; m != kNone; m = members_[m].next) {
        addToTable(objectIndex, m);
      }
    }
    return member;
  }

  // ---- finding members: a walk through small objects, a hash table shared
  // by the members of large ones ----

  static constexpr std::uint32_t kWalkLimit = 16;

  // The low half of the hash is kept, to skip most unequal keys and to grow
  // the table without hashing again.
  struct Slot {
    std::uint32_t member = kNone;
    std::uint32_t hash = 0;
    std::uint32_t object = 0;
  };

  static std::uint32_t hashOf(std::uint32_t object, std::string_view key) {
    const std::size_t hash = std::hash<std::string_view>{}(key) ^ (object * 0x9E3779B97F4A7C15ULL);
    return static_cast<std::uint32_t>(hash ^ (hash >> 32));
  }

  std::uint32_t find(const Object& object, std::uint32_t objectIndex, std::string_view key) const {
    if (!object.hashed) {
      for (std::uint32_t m = object.first; m != kNone; m = members_[m].next) {
        if (view(members_[m].key) == key) return m;
      }
      return kNone;
    }
    const std::uint32_t hash = hashOf(objectIndex, key);
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
      const Slot& slot = slots_[at];
      if (slot.member == kNone) return kNone;
      if (slot.hash == hash && slot.object == objectIndex &&
          view(members_[slot.member].key) == key) {
        return slot.member;
      }
    }
  }

  void addToTable(std::uint32_t object, std::uint32_t member) {
    if ((hashed_ + 1) * 2 > slots_.size()) {
      std::vector<Slot> old = std::move(slots_);
      slots_.assign(std::max<std::size_t>(64, old.size() * 2), Slot{});
      for (const Slot& slot : old) {
        if (slot.member != kNone) place(slot);
      }
    }
    place({member, hashOf(object, view(members_[member].key)), object});
    ++hashed_;
  }

  void place(Slot slot) {
    const std::size_t mask = slots_.size() - 1;
    std::size_t at = slot.hash & mask;
    while (slots_[at].member != kNone) at = (at + 1) & mask;
    slots_[at] = slot;
  }

  std::string_view text_;
  std::vector<Object> objects_;
  std::vector<Member<Position>> members_;
  std::vector<Item<Position>> items_;
  std::vector<Block> blocks_;
  std::vector<Slot> slots_;
  std::size_t hashed_ = 0;
};

// ---- the pretty form of what was read --------------------------------------------

// Digits that are their own ECMAScript text: no leading zero, no "-0", and
// few enough to be exact.
bool isCanonicalInteger(std::string_view text) {
  const std::string_view digits = text.starts_with('-') ? text.substr(1) : text;
  if (digits.empty() || digits.size() > 15) return false;
  if (digits[0] == '0') return digits.size() == 1 && text.size() == 1;
  return std::all_of(digits.begin(), digits.end(), isDigit);
}

void appendScalarJson(std::string& out, ScalarKind kind, std::string_view text) {
  switch (kind) {
    case ScalarKind::Null:
      out += "null";
      return;
    case ScalarKind::True:
      out += "true";
      return;
    case ScalarKind::False:
      out += "false";
      return;
    case ScalarKind::Number:
      if (isCanonicalInteger(text)) {
        out += text;
      } else {
        json::appendJsonNumber(out, text::stringToNumber(text));  // a long run may overflow
      }
      return;
    case ScalarKind::String:
      json::appendJsonString(out, text);
      return;
  }
}

void newLine(std::string& out, std::size_t depth) {
  out += '\n';
  out.append(depth * 2, ' ');
}

// Writes the objects read, root first, with a stack of open objects.
template <typename Position>
class PrettyWriter {
 public:
  explicit PrettyWriter(const YamlReader<Position>& reader) : reader_(reader) {}

  std::string write(std::size_t sizeHint) {
    out_.reserve(sizeHint);
    open(0);
    while (!stack_.empty()) step();
    return std::move(out_);
  }

 private:
  struct Frame {
    std::vector<std::uint32_t>
        ordered;  // members in member order, when that is not insertion order
    std::size_t position = 0;
    std::uint32_t next = kNone;  // in insertion order otherwise
    bool first = true;
  };

  void open(std::uint32_t objectIndex) {
    const Object& object = reader_.objects()[objectIndex];
    if (object.count == 0) {
      out_ += "{}";
      return;
    }
    out_ += '{';
    Frame frame;
    frame.next = object.first;
    if (object.largestIndex != kNone) frame.ordered = memberOrder(object);
    stack_.push_back(std::move(frame));
  }

  // Array-index keys first, ascending; then the others as they came.
  std::vector<std::uint32_t> memberOrder(const Object& object) const {
    const auto& members = reader_.members();
    std::vector<std::pair<std::uint32_t, std::uint32_t>> indexed;
    std::vector<std::uint32_t> named;
    for (std::uint32_t m = object.first; m != kNone; m = members[m].next) {
      if (const auto index = json::arrayIndexOf(reader_.view(members[m].key))) {
        indexed.emplace_back(*index, m);
      } else {
        named.push_back(m);
      }
    }
    std::sort(indexed.begin(), indexed.end());
    std::vector<std::uint32_t> order;
    order.reserve(object.count);
    for (const auto& entry : indexed) order.push_back(entry.second);
    order.insert(order.end(), named.begin(), named.end());
    return order;
  }

  void step() {
    Frame& frame = stack_.back();
    const std::size_t depth = stack_.size();
    std::uint32_t m;
    if (!frame.ordered.empty()) {
      m = frame.position < frame.ordered.size() ? frame.ordered[frame.position++] : kNone;
    } else {
      m = frame.next;
      if (m != kNone) frame.next = reader_.members()[m].next;
    }
    if (m == kNone) {
      stack_.pop_back();
      newLine(out_, depth - 1);
      out_ += '}';
      return;
    }
    if (!frame.first) out_ += ',';
    frame.first = false;
    const Member<Position>& member = reader_.members()[m];
    newLine(out_, depth);
    json::appendJsonString(out_, reader_.view(member.key));
    out_ += ": ";
    switch (member.kind) {
      case ValueKind::Scalar:
        appendScalarJson(out_, member.scalar, reader_.view(member.value));
        return;
      case ValueKind::Array:
        writeItems(static_cast<std::uint32_t>(member.value.start), depth);
        return;
      case ValueKind::Object:
        open(static_cast<std::uint32_t>(
            member.value.start));  // may grow the stack; `frame` is not used after
        return;
    }
  }

  // An array is made when its first item comes, so it is never empty.
  void writeItems(std::uint32_t first, std::size_t depth) {
    out_ += '[';
    for (std::uint32_t i = first; i != kNone; i = reader_.items()[i].next) {
      if (i != first) out_ += ',';
      newLine(out_, depth + 1);
      const Item<Position>& item = reader_.items()[i];
      appendScalarJson(out_, item.scalar, reader_.view(item.text));
    }
    newLine(out_, depth);
    out_ += ']';
  }

  const YamlReader<Position>& reader_;
  std::string out_;
  std::vector<Frame> stack_;
};

template <typename Position>
std::string convertYaml(std::string_view text) {
  YamlReader<Position> reader(text);
  reader.read();
  return PrettyWriter<Position>(reader).write(text.size() + text.size() / 2);
}

// ---- writing YAML --------------------------------------------------------------

// Appends the entries of the tape's root container at `depth`, joined by line
// feeds, with a stack of open containers rather than by recursion, since the
// JSON reader lets documents nest thousands deep. Stops, answering false,
// once `out` passes `maxOutput` bytes: indentation makes deep documents grow
// many times over.
bool appendYaml(std::string& out, const JsonTape& tape, std::size_t depth, std::size_t maxOutput) {
  struct Frame {
    JsonTape::Cursor cursor;
    std::size_t depth;
    bool isObject;
    bool first = true;
  };
  const TapeNode& root = tape.node(tape.root());
  std::vector<Frame> stack{{tape.entries(tape.root()), depth, root.kind() == TapeKind::Object}};
  while (!stack.empty()) {
    Frame& frame = stack.back();
    if (frame.cursor.done()) {
      stack.pop_back();
      continue;
    }
    if (out.size() > maxOutput) return false;
    if (!frame.first) out += '\n';
    frame.first = false;
    const std::size_t level = frame.depth;
    const bool isObject = frame.isObject;
    const std::uint32_t key = frame.cursor.key();
    const std::uint32_t value = frame.cursor.value();
    frame.cursor.advance();
    const TapeNode& node = tape.node(value);
    out.append(level * 2, ' ');
    if (isObject) {
      tape.appendString(out, tape.node(key));
      out += node.isContainer() ? ":\n" : ": ";
    } else {
      out += node.isContainer() ? "- \n" : "- ";
    }
    if (node.isContainer()) {
      stack.push_back({tape.entries(value), level + 1,
                       node.kind() == TapeKind::Object});  // `frame` is not used after
    } else {
      tape.appendPlainText(out, node);
    }
  }
  return true;
}

}  // namespace

std::string yamlToJson(std::string_view text) {
  if (text.size() <= UINT32_MAX) return convertYaml<std::uint32_t>(text);
  return convertYaml<std::size_t>(text);
}

std::expected<std::string, YamlFailure> jsonToYaml(std::string_view text, std::size_t maxOutput) {
  std::string out;
  const std::size_t start = json::skipWhitespace(text, 0);
  // The elements of a top-level array are written one by one as they are
  // read, so that a large array needs no tape of the whole. Past the limit
  // the rest is only read: text that is not JSON is no failure of this kind.
  if (start < text.size() && text[start] == '[') {
    out.reserve(std::min(maxOutput, text.size() + text.size() / 4));
    bool complete = true;
    const auto read = JsonTape::readArrayElements(text, [&](const JsonTape& element) {
      if (!complete) return;
      if (!out.empty()) out += '\n';
      const TapeNode& node = element.node(element.root());
      if (node.isContainer()) {
        out += "- \n";
        complete = appendYaml(out, element, 1, maxOutput);
      } else {
        out += "- ";
        element.appendPlainText(out, node);
      }
    });
    if (!read) return std::unexpected(YamlFailure::NotJson);
    if (!complete || out.size() > maxOutput) return std::unexpected(YamlFailure::TooLarge);
    return out;
  }
  const auto tape = JsonTape::read(text);
  if (!tape) return std::unexpected(YamlFailure::NotJson);
  const TapeNode& root = tape->node(tape->root());
  if (root.isContainer()) {
    out.reserve(std::min(maxOutput, text.size() + text.size() / 4));
    if (!appendYaml(out, *tape, 0, maxOutput)) return std::unexpected(YamlFailure::TooLarge);
  } else {
    tape->appendPlainText(out, root);
  }
  if (out.size() > maxOutput) return std::unexpected(YamlFailure::TooLarge);
  return out;
}

}  // namespace quorvix::tools
