/*
 * Builds a JsonValue tree with a loop and an explicit stack instead of recursion. Each step reads
 * a piece of text at pos_ and answers what to look for next. A finished value, scalar or closed
 * container, travels in one variable from the step that made it to addToContainer, which moves it
 * into the innermost open container. Reading ends when a value is complete and no container is
 * open.
 */
#include "json/json_reader.h"

#include <utility>
#include <vector>

#include "json/json_lexer.h"

namespace quorvix::json {

namespace {

// A container whose members or elements are still being read.
struct OpenContainer {
  // Decides which of `elements` and `members` is filled; the other stays empty.
  bool isObject = false;
  JsonArray elements;
  std::vector<JsonMember> members;
  std::string key;  // the key of the member whose value is being read
};

// What the reader looks for next.
enum class Step { Value, Key, Complete };

// Made for a single read: read() resets pos_ but not stack_. It keeps only a view, so the text
// must outlive it.
class Reader {
 public:
  explicit Reader(std::string_view text) : text_(text) {}

  std::expected<JsonValue, JsonError> read() {
    Step step = Step::Value;
    pos_ = skipWhitespace(text_, 0);
    JsonValue value;
    while (true) {
      std::expected<Step, JsonError> next;
      switch (step) {
        case Step::Value:
          next = readValue(value);
          break;
        case Step::Key:
          next = readKey();
          break;
        case Step::Complete:
          // With no container open this is the top-level value, and only white space may follow:
          // "1 2" fails at offset 2.
          if (stack_.empty()) {
            pos_ = skipWhitespace(text_, pos_);
            if (pos_ != text_.size()) return fail(pos_);
            return value;
          }
          next = addToContainer(value);
          break;
      }
      if (!next) return std::unexpected(std::move(next.error()));
      step = *next;
    }
  }

 private:
  // Also serves for the end of the text, which unexpectedCharacter words differently, so callers
  // need not tell the two apart.
  std::unexpected<JsonError> fail(std::size_t at) const {
    return std::unexpected(unexpectedCharacter(text_, at));
  }

  // Reads a scalar into `value`, or opens a container.
  std::expected<Step, JsonError> readValue(JsonValue& value) {
    if (pos_ >= text_.size()) return fail(pos_);
    switch (text_[pos_]) {
      case '{':
      case '[':
        return openContainer(value);
      case '"': {
        auto text = readString();
        if (!text) return std::unexpected(std::move(text.error()));
        value = std::move(*text);
        return Step::Complete;
      }
      case 't':
        return readLiteral(value, "true", true);
      case 'f':
        return readLiteral(value, "false", false);
      case 'n':
        return readLiteral(value, "null", nullptr);
      default:
        break;
    }
    const char c = text_[pos_];
    // scanNumber expects a minus or a digit, so other characters, such as '+' or '.', are refused
    // first.
    if (c != '-' && (c < '0' || c > '9')) return fail(pos_);
    const auto token = scanNumber(text_, pos_);
    if (!token) return std::unexpected(token.error());
    value = numberValue(text_.substr(pos_, token->end - pos_));
    pos_ = token->end;
    return Step::Complete;
  }

  std::expected<Step, JsonError> openContainer(JsonValue& value) {
    const bool isObject = text_[pos_] == '{';
    // Tested before the look for a closing bracket, so an empty container counts towards the depth
    // too.
    if (stack_.size() >= kMaxNestingDepth) return std::unexpected(nestingTooDeep(text_, pos_));
    pos_ = skipWhitespace(text_, pos_ + 1);
    // An empty container never enters the stack. This is also the only place where a closing
    // bracket may come directly after the opening one.
    if (pos_ < text_.size() && text_[pos_] == (isObject ? '}' : ']')) {
      ++pos_;
      value = isObject ? JsonValue(JsonObject()) : JsonValue(JsonArray());
      return Step::Complete;
    }
    stack_.emplace_back().isObject = isObject;
    return isObject ? Step::Key : Step::Value;
  }

  std::expected<Step, JsonError> readKey() {
    if (pos_ >= text_.size() || text_[pos_] != '"') return fail(pos_);
    auto key = readString();
    if (!key) return std::unexpected(std::move(key.error()));
    // The key waits in its container's entry while the value is read; nested objects have entries
    // of their own and cannot overwrite it.
    stack_.back().key = std::move(*key);
    pos_ = skipWhitespace(text_, pos_);
    if (pos_ >= text_.size() || text_[pos_] != ':') return fail(pos_);
    pos_ = skipWhitespace(text_, pos_ + 1);
    return Step::Value;
  }

  // Adds a finished value to the innermost open container, then reads the
  // comma or closing bracket that follows it.
  std::expected<Step, JsonError> addToContainer(JsonValue& value) {
    OpenContainer& open = stack_.back();
    if (open.isObject) {
      open.members.push_back({std::move(open.key), std::move(value)});
    } else {
      open.elements.push_back(std::move(value));
    }
    pos_ = skipWhitespace(text_, pos_);
    if (pos_ >= text_.size()) return fail(pos_);
    const char c = text_[pos_];
    if (c == ',') {
      pos_ = skipWhitespace(text_, pos_ + 1);
      // After a comma a key or value must follow. In "[1,]" the next step is Value, and readValue
      // refuses the bracket.
      return open.isObject ? Step::Key : Step::Value;
    }
    if (c != (open.isObject ? '}' : ']')) return fail(pos_);
    ++pos_;
    if (open.isObject) {
      // Repeated keys have all been kept up to here, in text order.
      value = JsonObject::fromMembers(std::move(open.members));
    } else {
      value = std::move(open.elements);
    }
    // Comes last because `open` refers to this entry. The closed container is now in `value`, and
    // Complete hands it to the container around it.
    stack_.pop_back();
    return Step::Complete;
  }

  template <typename Scalar>
  std::expected<Step, JsonError> readLiteral(JsonValue& value, std::string_view word,
                                             Scalar scalar) {
    const auto end = scanLiteral(text_, pos_, word);
    if (!end) return std::unexpected(end.error());
    pos_ = *end;
    value = scalar;
    return Step::Complete;
  }

  std::expected<std::string, JsonError> readString() {
    const auto token = scanString(text_, pos_);
    if (!token) return std::unexpected(token.error());
    // Leaves out both quotes: for "ab" at position 0 the token ends at 4, so the body is 4 - 0 - 2
    // = 2 bytes from position 1.
    const std::string_view body = text_.substr(pos_ + 1, token->end - pos_ - 2);
    pos_ = token->end;
    if (!token->hasEscapes) return std::string(body);
    std::string decoded;
    decoded.reserve(body.size());
    decodeStringBody(body, decoded);
    return decoded;
  }

  std::string_view text_;
  std::size_t pos_ = 0;
  // Outermost container first; its size is the current depth.
  std::vector<OpenContainer> stack_;
};

}  // namespace

std::expected<JsonValue, JsonError> readJson(std::string_view text) {
  return Reader(text).read();
}

}  // namespace quorvix::json
