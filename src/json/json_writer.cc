/*
 * Turns a JsonValue into text with a stack of its own instead of recursion, so deep nesting costs
 * heap and not call stack. writeValue emits a scalar or an empty container whole and pushes a
 * Frame for any other container; step then advances the innermost frame until none is left. Frames
 * point into the value being written, which must stay alive and unchanged until the text is
 * complete. Strings and numbers go through appendJsonString and appendJsonNumber, which also work
 * on their own.
 */
#include "json/json_writer.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "json/json_lexer.h"
#include "text/number_text.h"

namespace quorvix::json {

namespace {

constexpr char kHexDigits[] = "0123456789abcdef";

void appendUnicodeEscape(std::string& out, unsigned unit) {
  const char escape[] = {'\\',
                         'u',
                         kHexDigits[(unit >> 12) & 0xF],
                         kHexDigits[(unit >> 8) & 0xF],
                         kHexDigits[(unit >> 4) & 0xF],
                         kHexDigits[unit & 0xF]};
  // The array has no terminating NUL, so its length must be passed.
  out.append(escape, sizeof escape);
}

struct Style {
  bool indent = false;
  bool sortKeys = false;
};

// One container being written: which of its members or elements comes next.
struct Frame {
  const JsonValue* container;
  std::size_t next = 0;
  std::vector<const JsonMember*> sorted;  // sorted-pretty only
};

class Writer {
 public:
  explicit Writer(Style style) : style_(style) {}

  std::string write(const JsonValue& root) {
    writeValue(root);
    while (!stack_.empty()) step();
    // Leaves out_ moved from, so one Writer serves one call.
    return std::move(out_);
  }

 private:
  void newLine(std::size_t depth) {
    if (!style_.indent) return;
    out_ += '\n';
    out_.append(depth * 2, ' ');
  }

  // Writes the next member or element of the innermost container, or closes it.
  void step() {
    Frame& frame = stack_.back();
    const bool isObject = frame.container->isObject();
    const std::size_t count =
        isObject ? frame.container->asObject().size() : frame.container->asArray().size();
    if (frame.next == count) {
      stack_.pop_back();
      // The frame is popped first, so the closing bracket stands one level left of the members:
      // those of the root get two spaces, its bracket none.
      newLine(stack_.size());
      out_ += isObject ? '}' : ']';
      return;
    }
    if (frame.next > 0) out_ += ',';
    newLine(stack_.size());
    // Moves on before the child is written, so that the parent resumes at the following member
    // once the child's frame is popped.
    const std::size_t index = frame.next++;
    if (!isObject) {
      writeValue(frame.container->asArray()[index]);  // may grow stack_; `frame` is not used after
      return;
    }
    // An empty `sorted` can only mean that sorting is off, because an object without members never
    // gets a frame.
    const JsonMember& member =
        frame.sorted.empty() ? frame.container->asObject().members()[index] : *frame.sorted[index];
    appendJsonString(out_, member.key);
    out_ += ':';
    if (style_.indent) out_ += ' ';
    writeValue(member.value);
  }

  // Writes a scalar or an empty container whole; opens any other container.
  void writeValue(const JsonValue& value) {
    switch (value.kind()) {
      case JsonKind::Null:
        out_ += "null";
        return;
      case JsonKind::Bool:
        out_ += value.asBool() ? "true" : "false";
        return;
      case JsonKind::Number:
        appendJsonNumber(out_, value.asNumber());
        return;
      case JsonKind::String:
        appendJsonString(out_, value.asString());
        return;
      case JsonKind::Array:
        if (value.asArray().empty()) {
          out_ += "[]";
          return;
        }
        out_ += '[';
        stack_.push_back({&value});
        return;
      case JsonKind::Object:
        if (value.asObject().empty()) {
          out_ += "{}";
          return;
        }
        out_ += '{';
        stack_.push_back({&value});
        if (style_.sortKeys) sortMembers(stack_.back());
        return;
    }
  }

  // Sorts pointers, so no member is copied and the object keeps its own order.
  static void sortMembers(Frame& frame) {
    for (const JsonMember& member : frame.container->asObject()) frame.sorted.push_back(&member);
    // std::string compares bytes as unsigned char: UTF-8 byte order.
    std::sort(frame.sorted.begin(), frame.sorted.end(),
              [](const JsonMember* a, const JsonMember* b) { return a->key < b->key; });
  }

  Style style_;
  std::string out_;
  std::vector<Frame> stack_;
};

}  // namespace

std::string writePretty(const JsonValue& value) {
  return Writer({.indent = true}).write(value);
}

std::string writeCompact(const JsonValue& value) {
  return Writer({}).write(value);
}

std::string writeSortedPretty(const JsonValue& value) {
  return Writer({.indent = true, .sortKeys = true}).write(value);
}

void appendJsonString(std::string& out, std::string_view text) {
  out += '"';
  std::size_t pos = 0;
  while (true) {
    // Plain runs are copied in one piece between special bytes: a"b goes out as a, then \", then
    // b. A position at or past the end means the rest was plain. `pos` never exceeds the text's
    // size, where substr would throw.
    const std::size_t special = findStringSpecial(text, pos);
    out.append(text.substr(pos, special - pos));
    if (special >= text.size()) break;
    const unsigned char c = static_cast<unsigned char>(text[special]);
    pos = special + 1;
    switch (c) {
      case '"':
        // Here and below, continue resumes the while loop and so skips the tests after the switch.
        out += "\\\"";
        continue;
      case '\\':
        out += "\\\\";
        continue;
      case '\b':
        out += "\\b";
        continue;
      case '\t':
        out += "\\t";
        continue;
      case '\n':
        out += "\\n";
        continue;
      case '\f':
        out += "\\f";
        continue;
      case '\r':
        out += "\\r";
        continue;
      default:
        break;
    }
    if (c < 0x20) {
      appendUnicodeEscape(out, c);
    } else if (special + 2 < text.size() && isWtf8SurrogateAt(text, special)) {
      const unsigned unit = 0xD000u |
                            ((static_cast<unsigned char>(text[special + 1]) & 0x3Fu) << 6) |
                            (static_cast<unsigned char>(text[special + 2]) & 0x3Fu);
      appendUnicodeEscape(out, unit);
      pos = special + 3;
    } else {
      out += static_cast<char>(c);  // 0xED that begins an ordinary character
    }
  }
  out += '"';
}

void appendJsonNumber(std::string& out, double value) {
  if (!std::isfinite(value)) {
    out += "null";
    return;
  }
  text::appendNumber(out, value);
}

}  // namespace quorvix::json
