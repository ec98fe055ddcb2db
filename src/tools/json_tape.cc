/*
 * Reads JSON text into a flat vector of nodes and writes those nodes out again, without building a
 * tree of values. The reader is a loop over three steps that share one position in the text and a
 * stack of open containers, so nesting uses no call stack. Each container's node is added before
 * its contents and completed when its bracket closes; at that point an object's keys are also
 * checked and, if needed, given a separate order. Cursors then walk the finished nodes, following
 * that order where there is one. Nodes hold offsets rather than text, so the text must outlive the
 * tape.
 */
#include "tools/json_tape.h"

#include <algorithm>
#include <deque>
#include <functional>
#include <optional>
#include <unordered_map>
#include <utility>

#include "json/json_lexer.h"
#include "json/json_value.h"
#include "json/json_writer.h"
#include "text/number_text.h"

namespace quorvix::tools {

using json::JsonError;

// Mirrors json::readJson step for step, with the same lexer and the same
// errors, recording tokens instead of building values. It reads one value
// into a tape; `outerDepth` containers are already open around it.
class TapeReader {
 public:
  TapeReader(std::string_view text, JsonTape& tape, std::size_t outerDepth)
      : text_(text), tape_(tape), outerDepth_(outerDepth) {}

  // Reads the value at `pos`; answers the position just after it.
  std::expected<std::size_t, JsonError> readValueAt(std::size_t pos) {
    pos_ = pos;
    Step step = Step::Value;
    // Each step leaves `pos_` on the next character to look at and answers what is expected there.
    // For "[1]" the steps are Value (opens the array), Value (reads 1), Complete (takes the
    // bracket), then Complete with nothing open, which returns 3.
    while (true) {
      std::expected<Step, JsonError> next;
      switch (step) {
        case Step::Value:
          next = readValue();
          break;
        case Step::Key:
          next = readKey();
          break;
        case Step::Complete:
          if (open_.empty()) return pos_;
          next = continueContainer();
          break;
      }
      if (!next) return std::unexpected(std::move(next.error()));
      step = *next;
    }
  }

 private:
  enum class Step { Value, Key, Complete };

  // Holds the container's index, not a pointer to its node, because `nodes_` may move its storage
  // as later nodes are added.
  struct Open {
    std::uint32_t node;
    bool isObject;
    std::uint32_t entries = 0;
  };

  std::unexpected<JsonError> fail(std::size_t at) const {
    return std::unexpected(json::unexpectedCharacter(text_, at));
  }

  std::uint32_t add(TapeNode node) {
    tape_.nodes_.push_back(node);
    return static_cast<std::uint32_t>(tape_.nodes_.size() - 1);
  }

  std::expected<Step, JsonError> readValue() {
    if (pos_ >= text_.size()) return fail(pos_);
    switch (text_[pos_]) {
      case '{':
      case '[':
        return openContainer();
      case '"':
        return readString();
      case 't':
        return readLiteral("true", TapeKind::True);
      case 'f':
        return readLiteral("false", TapeKind::False);
      case 'n':
        return readLiteral("null", TapeKind::Null);
      default:
        break;
    }
    const char c = text_[pos_];
    // What is not a bracket, quote or literal must begin as a number does, or it is refused before
    // scanNumber is called.
    if (c != '-' && (c < '0' || c > '9')) return fail(pos_);
    const auto token = json::scanNumber(text_, pos_);
    if (!token) return std::unexpected(token.error());
    // The text "-0" is marked irregular even when it counts as a short integer, because ECMAScript
    // writes negative zero as "0" and the token could not be copied as it stands.
    add(TapeNode::scalar(TapeKind::Number, pos_, token->end - pos_,
                         !token->isShortInteger || text_.substr(pos_, 2) == "-0"));
    pos_ = token->end;
    return Step::Complete;
  }

  std::expected<Step, JsonError> openContainer() {
    const bool isObject = text_[pos_] == '{';
    // Checked before the node is added: with kMaxNestingDepth containers already open, counting
    // the outer ones, one more is an error.
    if (outerDepth_ + open_.size() >= json::kMaxNestingDepth) {
      return std::unexpected(json::nestingTooDeep(text_, pos_));
    }
    const std::uint32_t node = add(TapeNode(isObject ? TapeKind::Object : TapeKind::Array));
    pos_ = json::skipWhitespace(text_, pos_ + 1);
    // An empty container is closed here and never enters `open_`. The Key and Value steps refuse a
    // closing bracket, which is also what makes "[1,]" fail after its comma.
    if (pos_ < text_.size() && text_[pos_] == (isObject ? '}' : ']')) {
      ++pos_;
      tape_.nodes_[node].close(0, node + 1);
      return Step::Complete;
    }
    open_.push_back({node, isObject});
    return isObject ? Step::Key : Step::Value;
  }

  // Adds the key as a String node directly before the first node of its value; Cursor::value()
  // relies on that when it answers key() + 1. The Complete that readString answers is dropped,
  // since a key alone is not an entry.
  std::expected<Step, JsonError> readKey() {
    if (pos_ >= text_.size() || text_[pos_] != '"') return fail(pos_);
    if (auto key = readString(); !key) return std::unexpected(std::move(key.error()));
    pos_ = json::skipWhitespace(text_, pos_);
    if (pos_ >= text_.size() || text_[pos_] != ':') return fail(pos_);
    pos_ = json::skipWhitespace(text_, pos_ + 1);
    return Step::Value;
  }

  // After a finished value: the comma or the closing bracket that follows.
  std::expected<Step, JsonError> continueContainer() {
    Open& open = open_.back();
    // Counts the value just finished, so a member of an object counts once although it has both a
    // key and a value node.
    ++open.entries;
    pos_ = json::skipWhitespace(text_, pos_);
    if (pos_ >= text_.size()) return fail(pos_);
    const char c = text_[pos_];
    if (c == ',') {
      pos_ = json::skipWhitespace(text_, pos_ + 1);
      return open.isObject ? Step::Key : Step::Value;
    }
    if (c != (open.isObject ? '}' : ']')) return fail(pos_);
    ++pos_;
    TapeNode& node = tape_.nodes_[open.node];
    // The node must be closed before orderMembers runs, because the cursor used there takes its
    // number of entries from it. Nested containers have closed earlier, so the cursor can step
    // over them.
    node.close(open.entries, static_cast<std::uint32_t>(tape_.nodes_.size()));
    if (open.isObject) orderMembers(open.node);
    open_.pop_back();
    return Step::Complete;
  }

  std::expected<Step, JsonError> readLiteral(std::string_view word, TapeKind kind) {
    const auto end = json::scanLiteral(text_, pos_, word);
    if (!end) return std::unexpected(end.error());
    pos_ = *end;
    add(TapeNode(kind));
    return Step::Complete;
  }

  std::expected<Step, JsonError> readString() {
    const auto token = json::scanString(text_, pos_);
    if (!token) return std::unexpected(token.error());
    // The body leaves out both quotes: a token "ab" starting at 4 ends at 8, which gives offset 5
    // and length 8 - 4 - 2 = 2.
    add(TapeNode::scalar(TapeKind::String, pos_ + 1, token->end - pos_ - 2,
                         token->hasEscapes || token->hasRawSurrogate));
    pos_ = token->end;
    return Step::Complete;
  }

  // The decoded key of a String node; decoded keys are kept in `decoded_`
  // (a deque, so that earlier views stay valid).
  std::string_view keyText(const TapeNode& key) {
    if (!key.irregular()) return tape_.body(key);
    std::string& text = decoded_.emplace_back();
    tape_.appendString(text, key);
    return text;
  }

  // Leaves objects already in member order alone; gives the others their
  // order of keys.
  void orderMembers(std::uint32_t object) {
    // One pair of scratch containers serves all objects, since an inner object is finished with
    // them before the outer one closes. They are cleared together because views in `keys_` may
    // point into `decoded_`.
    keys_.clear();
    decoded_.clear();
    bool inOrder = true;
    bool seenNamed = false;
    std::optional<std::uint32_t> lastIndex;
    for (auto cursor = tape_.entries(object); !cursor.done(); cursor.advance()) {
      const std::string_view key = keyText(tape_.nodes_[cursor.key()]);
      if (const auto index = json::arrayIndexOf(key)) {
        // An index key is out of place after a named key or after an index that is not smaller:
        // "a" then "1" fails the first test, "2" then "1" the second.
        if (seenNamed || (lastIndex && *index <= *lastIndex)) inOrder = false;
        lastIndex = index;
      } else {
        seenNamed = true;
      }
      keys_.push_back({key, cursor.key()});
    }
    // Repeated names do not disturb `inOrder`, as in {"a":1,"a":2}, so they need a check of their
    // own.
    if (inOrder && !hasRepeatedKey()) return;

    // First place, last value; then array indices to the front, ascending.
    std::vector<std::uint32_t> order;
    std::unordered_map<std::string_view, std::size_t> placeOf;
    std::vector<std::string_view> orderKeys;
    // Take {"b":1,"2":2,"b":3,"1":4} with the object at node 0: its keys are nodes 1, 3, 5 and 7.
    // The second "b" replaces 1 by 5 in the first place, giving 5, 3, 7, and sorting gives 7, 3,
    // 5. Replacing the key's node is enough to change the value, which is found right after it.
    for (const auto& [key, node] : keys_) {
      const auto [it, added] = placeOf.try_emplace(key, order.size());
      if (added) {
        order.push_back(node);
        orderKeys.push_back(key);
      } else {
        order[it->second] = node;
      }
    }
    std::vector<std::size_t> places(order.size());
    for (std::size_t i = 0; i < places.size(); ++i) places[i] = i;
    // The comparison treats two named keys as equal, so the sort has to be stable to keep them in
    // order of first appearance.
    std::stable_sort(places.begin(), places.end(), [&](std::size_t a, std::size_t b) {
      const auto x = json::arrayIndexOf(orderKeys[a]);
      const auto y = json::arrayIndexOf(orderKeys[b]);
      if (x && y) return *x < *y;
      return x.has_value() && !y.has_value();
    });
    std::vector<std::uint32_t> sorted;
    sorted.reserve(order.size());
    for (const std::size_t place : places) sorted.push_back(order[place]);
    tape_.reordered_.push_back(std::move(sorted));
    // The size after the push is the entry's position plus one, which leaves 0 to mean that the
    // object is walked as written. setOrder only adds bits, so it relies on the order still being
    // 0; an object closes once.
    tape_.nodes_[object].setOrder(static_cast<std::uint32_t>(tape_.reordered_.size()));
  }

  bool hasRepeatedKey() const {
    // Up to 16 keys take at most 120 comparisons and no allocation; larger objects use a hash
    // table so that the work does not grow with the square of the key count.
    constexpr std::size_t kPairwiseLimit = 16;
    if (keys_.size() <= kPairwiseLimit) {
      for (std::size_t i = 1; i < keys_.size(); ++i) {
        for (std::size_t j = 0; j < i; ++j) {
          if (keys_[i].first == keys_[j].first) return true;
        }
      }
      return false;
    }
    std::unordered_map<std::string_view, bool> seen;
    seen.reserve(keys_.size());
    for (const auto& entry : keys_) {
      if (!seen.try_emplace(entry.first, true).second) return true;
    }
    return false;
  }

  std::string_view text_;
  JsonTape& tape_;
  std::size_t outerDepth_;
  std::size_t pos_ = 0;
  // The innermost container is last; its size is also the depth inside this value.
  std::vector<Open> open_;
  std::vector<std::pair<std::string_view, std::uint32_t>> keys_;  // of the object closing
  std::deque<std::string> decoded_;
};

std::expected<JsonTape, JsonError> JsonTape::read(std::string_view text) {
  JsonTape tape(text);
  // A token takes a few bytes of text at least; room for that many nodes
  // (only reserved, not touched) spares copying the tape while it grows.
  tape.nodes_.reserve(text.size() / 6 + 1);
  const auto end = TapeReader(text, tape, 0).readValueAt(json::skipWhitespace(text, 0));
  if (!end) return std::unexpected(end.error());
  const std::size_t pos = json::skipWhitespace(text, *end);
  // Only whitespace may follow the root value: "1 2" fails at position 2.
  if (pos != text.size()) return std::unexpected(json::unexpectedCharacter(text, pos));
  return tape;
}

std::expected<void, JsonError> JsonTape::readArrayElements(
    std::string_view text, const std::function<void(const JsonTape&)>& visit) {
  const auto fail = [text](std::size_t at) {
    return std::unexpected(json::unexpectedCharacter(text, at));
  };
  std::size_t pos = json::skipWhitespace(text, 0);
  if (pos >= text.size() || text[pos] != '[') return fail(pos);
  pos = json::skipWhitespace(text, pos + 1);
  if (pos < text.size() && text[pos] == ']') {
    ++pos;
  } else {
    // One tape is cleared and refilled for each element, which keeps the capacity of its vectors.
    // A visitor must therefore not hold on to nodes or cursors after it returns. Offsets still
    // count from the start of the whole text.
    JsonTape element(text);
    while (true) {
      element.nodes_.clear();
      element.reordered_.clear();
      // The depth of 1 stands for the surrounding array, so the nesting limit falls at the same
      // place as in read().
      const auto end = TapeReader(text, element, 1).readValueAt(pos);
      if (!end) return std::unexpected(end.error());
      visit(element);
      pos = json::skipWhitespace(text, *end);
      if (pos >= text.size()) return fail(pos);
      if (text[pos] == ']') {
        ++pos;
        break;
      }
      if (text[pos] != ',') return fail(pos);
      pos = json::skipWhitespace(text, pos + 1);
    }
  }
  pos = json::skipWhitespace(text, pos);
  if (pos != text.size()) return fail(pos);
  return {};
}

void JsonTape::appendString(std::string& out, const TapeNode& node) const {
  if (node.irregular()) {
    json::decodeStringBody(body(node), out);
  } else {
    out.append(body(node));
  }
}

void JsonTape::appendQuoted(std::string& out, const TapeNode& node) const {
  if (!node.irregular()) {
    out += '"';
    out.append(body(node));
    out += '"';
    return;
  }
  // Decoding and writing anew means that escapes come out as appendJsonString spells them, not as
  // the source did.
  std::string decoded;
  json::decodeStringBody(body(node), decoded);
  json::appendJsonString(out, decoded);
}

void JsonTape::appendNumber(std::string& out, const TapeNode& node) const {
  const std::string_view token = text_.substr(node.offset(), node.length());
  // A regular token already is its ECMAScript text and is copied; an irregular one goes through
  // its double value, so 1.50 becomes 1.5.
  if (node.irregular()) {
    text::appendNumber(out, json::numberValue(token));
  } else {
    out.append(token);
  }
}

void JsonTape::appendPlainText(std::string& out, const TapeNode& node) const {
  switch (node.kind()) {
    case TapeKind::Null:
      out += "null";
      return;
    case TapeKind::False:
      out += "false";
      return;
    case TapeKind::True:
      out += "true";
      return;
    case TapeKind::Number:
      appendNumber(out, node);
      return;
    case TapeKind::String:
      appendString(out, node);
      return;
    case TapeKind::Array:
    case TapeKind::Object:
      return;
  }
}

JsonTape::Cursor JsonTape::entries(std::uint32_t container) const {
  // The index must be that of a closed container: in a scalar node the field read as the entry
  // count holds part of the length.
  const TapeNode& node = nodes_[container];
  Cursor cursor;
  cursor.tape_ = this;
  cursor.isObject_ = node.kind() == TapeKind::Object;
  if (node.order() != 0) {
    // The count comes from the key list, not from the node, whose count still includes repeated
    // keys. The cursor points into this list and at the tape, so neither may change while it is in
    // use.
    const std::vector<std::uint32_t>& keys = reordered_[node.order() - 1];
    cursor.ordered_ = keys.data();
    cursor.remaining_ = static_cast<std::uint32_t>(keys.size());
  } else {
    cursor.position_ = container + 1;
    cursor.remaining_ = node.entries();
  }
  return cursor;
}

void JsonTape::Cursor::advance() {
  // Must not be called once done() is true, as the unsigned count would wrap round.
  --remaining_;
  if (ordered_) {
    ++ordered_;
  } else {
    // From a key, steps over the key and then the whole value. In {"a":[1,2],"b":3} the first key
    // is node 1 and its array node 2, whose subtree ends at 5, the node of "b".
    position_ = tape_->after(isObject_ ? position_ + 1 : position_);
  }
}

// Written with a stack of cursors, since documents may nest thousands deep.
void appendCompactJson(std::string& out, const JsonTape& tape, std::uint32_t index) {
  struct Frame {
    JsonTape::Cursor cursor;
    bool isObject;
    bool first = true;
  };
  std::vector<Frame> stack;
  // Writes a scalar or an empty container whole; opens any other container.
  const auto writeValue = [&](std::uint32_t at) {
    const TapeNode& node = tape.node(at);
    switch (node.kind()) {
      case TapeKind::Null:
        out += "null";
        return;
      case TapeKind::False:
        out += "false";
        return;
      case TapeKind::True:
        out += "true";
        return;
      case TapeKind::Number: {
        const std::size_t start = out.size();
        tape.appendNumber(out, node);
        // JSON cannot hold the infinities; JSON.stringify writes them as null.
        const std::string_view written = std::string_view(out).substr(start);
        if (written == "Infinity" || written == "-Infinity") {
          out.resize(start);
          out += "null";
        }
        return;
      }
      case TapeKind::String:
        tape.appendQuoted(out, node);
        return;
      case TapeKind::Array:
      case TapeKind::Object: {
        const bool isObject = node.kind() == TapeKind::Object;
        out += isObject ? '{' : '[';
        // An empty container is pushed too; its cursor is done at once, so the loop below writes
        // the closing bracket next.
        stack.push_back({tape.entries(at), isObject});
        return;
      }
    }
  };
  writeValue(index);
  while (!stack.empty()) {
    Frame& frame = stack.back();
    if (frame.cursor.done()) {
      out += frame.isObject ? '}' : ']';
      stack.pop_back();
      continue;
    }
    if (!frame.first) out += ',';
    frame.first = false;
    const std::uint32_t key = frame.cursor.key();
    const std::uint32_t value = frame.cursor.value();
    const bool isObject = frame.isObject;
    // The cursor moves on before the value is written, so that this frame resumes at its next
    // entry once a nested container has been closed.
    frame.cursor.advance();
    if (isObject) {
      tape.appendQuoted(out, tape.node(key));
      out += ':';
    }
    writeValue(value);  // may grow the stack; `frame` is not used after
  }
}

}  // namespace quorvix::tools
