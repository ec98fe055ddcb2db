#pragma once

// JSON text read into one flat array of tokens for the converters, which
// only walk a document once to write it in another form. It accepts exactly
// what json::readJson accepts, with the same errors, but builds no tree:
// strings and numbers stay views of the text, so a 50 MB document costs a
// few allocations instead of millions.
//
// Objects are walked in the member order of JsonValue: array-index keys
// first, ascending, then the other keys in order of first appearance, a
// repeated key in its first place with its last value. Objects written that
// way already (nearly all) are walked as they stand; the others get their
// order worked out once, when they close.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "json/json_error.h"

namespace quorvix::tools {

enum class TapeKind : std::uint8_t { Null, False, True, Number, String, Array, Object };

// A node of the tape, in 16 bytes: a document has about one node per five
// bytes of text, so the tape is the converters' largest piece of memory. A
// container is followed by its subtree: the elements of an array, or the key
// (a String node) and value of each member of an object.
class TapeNode {
 public:
  // A String (its body between the quotes) or a Number (its token). An
  // irregular string holds escapes or raw WTF-8 surrogates, so its text is
  // not its body; an irregular number is not a short integer, so its text
  // must be worked out again.
  static TapeNode scalar(TapeKind kind, std::size_t offset, std::size_t length, bool irregular) {
    TapeNode node(kind);
    node.head_ |= (irregular ? kIrregular : 0) | (static_cast<std::uint64_t>(offset) << kShift);
    node.low_ = static_cast<std::uint32_t>(length);
    node.high_ = static_cast<std::uint32_t>(static_cast<std::uint64_t>(length) >> 32);
    return node;
  }
  // Null, False, True, or a container before it is closed.
  explicit TapeNode(TapeKind kind = TapeKind::Null) : head_(static_cast<std::uint64_t>(kind)) {}

  TapeKind kind() const { return static_cast<TapeKind>(head_ & kKindMask); }
  bool isContainer() const { return kind() == TapeKind::Array || kind() == TapeKind::Object; }
  bool irregular() const { return (head_ & kIrregular) != 0; }
  std::size_t offset() const { return static_cast<std::size_t>(head_ >> kShift); }
  std::size_t length() const {
    return static_cast<std::size_t>((static_cast<std::uint64_t>(high_) << 32) | low_);
  }

  // Containers: the entries (members or elements) in the text, the index just
  // past the subtree, and 1 + the entry of a reordered object's key order.
  std::uint32_t entries() const { return low_; }
  std::uint32_t end() const { return high_; }
  std::uint32_t order() const { return static_cast<std::uint32_t>(head_ >> kShift); }
  void close(std::uint32_t entries, std::uint32_t end) {
    low_ = entries;
    high_ = end;
  }
  void setOrder(std::uint32_t order) { head_ |= static_cast<std::uint64_t>(order) << kShift; }

 private:
  static constexpr std::uint64_t kKindMask = 0x7;
  static constexpr std::uint64_t kIrregular = 0x8;
  static constexpr int kShift = 8;

  std::uint64_t head_;  // kind, the irregular flag, then the offset or the order
  std::uint32_t low_ = 0;
  std::uint32_t high_ = 0;
};

class JsonTape {
 public:
  static std::expected<JsonTape, json::JsonError> read(std::string_view text);

  // For a text whose first non-blank character is "[": reads the array's
  // elements one at a time, each into a tape of its own (the element is its
  // root) that `visit` sees before the next is read, so that memory stays
  // that of one element. Accepts and fails exactly as read(); elements
  // before a fault have been visited by then.
  static std::expected<void, json::JsonError> readArrayElements(
      std::string_view text, const std::function<void(const JsonTape&)>& visit);

  const TapeNode& node(std::uint32_t index) const { return nodes_[index]; }
  // The index just past the value at `index` and its subtree.
  std::uint32_t after(std::uint32_t index) const {
    const TapeNode& n = nodes_[index];
    return n.isContainer() ? n.end() : index + 1;
  }
  std::uint32_t root() const { return 0; }

  // Appends the decoded text of a String node.
  void appendString(std::string& out, const TapeNode& node) const;
  // Appends a String node as JSON (quoted and escaped as appendJsonString).
  void appendQuoted(std::string& out, const TapeNode& node) const;
  // Appends the ECMAScript text of a Number node.
  void appendNumber(std::string& out, const TapeNode& node) const;
  // Appends the plain text of a scalar as the YAML and CSV writers put it: a
  // string decoded but not quoted, a number in its ECMAScript form, true,
  // false, null. Containers have none.
  void appendPlainText(std::string& out, const TapeNode& node) const;
  // The raw text of a String node, when it needs no decoding.
  std::string_view body(const TapeNode& node) const {
    return text_.substr(node.offset(), node.length());
  }

  // Steps through an array's elements, or an object's members in member
  // order; `key` is the index of a member's key, `value` that of its value.
  class Cursor {
   public:
    bool done() const { return remaining_ == 0; }
    std::uint32_t key() const { return ordered_ ? *ordered_ : position_; }
    std::uint32_t value() const { return isObject_ ? key() + 1 : key(); }
    void advance();

   private:
    friend class JsonTape;
    const JsonTape* tape_ = nullptr;
    const std::uint32_t* ordered_ = nullptr;  // a reordered object's keys
    std::uint32_t position_ = 0;
    std::uint32_t remaining_ = 0;
    bool isObject_ = false;
  };
  Cursor entries(std::uint32_t container) const;

 private:
  explicit JsonTape(std::string_view text) : text_(text) {}

  std::string_view text_;
  std::vector<TapeNode> nodes_;
  std::vector<std::vector<std::uint32_t>> reordered_;  // keys in member order

  friend class TapeReader;
};

// Writes the value at `index` in the compact form, as json::writeCompact would.
void appendCompactJson(std::string& out, const JsonTape& tape, std::uint32_t index);

}  // namespace quorvix::tools
