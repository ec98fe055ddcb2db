#include "data/data_file_text.h"

#include <algorithm>

#include "json/json_reader.h"
#include "json/json_writer.h"
#include "text/utf8.h"

namespace quorvix::data {

namespace {

constexpr std::size_t kPieceBytes = 1 << 20;
// Long strings are escaped a slice at a time, so that the scratch text stays
// small; a slice ends before a byte that begins a character.
constexpr std::size_t kStringSliceBytes = 64 << 10;

// Collects the text into pieces for the sink, in one buffer that is reused,
// so that writing a large file does not keep allocating fresh memory.
class PieceWriter {
 public:
  explicit PieceWriter(const TextSink& sink) : sink_(sink) { buffer_.reserve(kPieceBytes); }

  void append(std::string_view text) {
    while (!text.empty()) {
      const std::size_t room = kPieceBytes - buffer_.size();
      buffer_.append(text.substr(0, room));
      text.remove_prefix(std::min(room, text.size()));
      if (buffer_.size() == kPieceBytes) flush();
    }
  }
  void append(char c) { append(std::string_view(&c, 1)); }
  void newLine(std::size_t depth) {
    append('\n');
    for (std::size_t i = 0; i < depth; ++i) append("  ");
  }

  // Escaped exactly as the JSON writer escapes, without its quotes.
  void appendString(std::string_view text) {
    append('"');
    while (!text.empty()) {
      std::size_t cut = std::min(text.size(), kStringSliceBytes);
      while (cut < text.size() && cut > 0 &&
             (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) {
        --cut;
      }
      if (cut == 0) cut = std::min(text.size(), kStringSliceBytes);  // no character starts here
      scratch_.clear();
      json::appendJsonString(scratch_, text.substr(0, cut));
      append(std::string_view(scratch_).substr(1, scratch_.size() - 2));
      text.remove_prefix(cut);
    }
    append('"');
  }

  bool finish() {
    flush();
    return !stopped_;
  }

 private:
  void flush() {
    if (!stopped_ && !buffer_.empty()) stopped_ = !sink_(buffer_);
    buffer_.clear();
  }

  const TextSink& sink_;
  std::string buffer_;
  std::string scratch_;
  bool stopped_ = false;
};

// One open container: its members in the order they are written.
struct Frame {
  const json::JsonValue* container;
  std::vector<const json::JsonMember*> sorted;  // objects only
  std::size_t next = 0;
};

// Writes `root` at `depth`, with a stack of its own: a hand-edited file may
// nest deeper than the call stack allows.
void writeValue(PieceWriter& out, const json::JsonValue& root, std::size_t depth) {
  std::vector<Frame> stack;
  const auto open = [&](const json::JsonValue& value) {
    switch (value.kind()) {
      case json::JsonKind::Null:
        out.append("null");
        return;
      case json::JsonKind::Bool:
        out.append(value.asBool() ? "true" : "false");
        return;
      case json::JsonKind::Number: {
        std::string number;
        json::appendJsonNumber(number, value.asNumber());
        out.append(number);
        return;
      }
      case json::JsonKind::String:
        out.appendString(value.asString());
        return;
      case json::JsonKind::Array:
        if (value.asArray().empty()) {
          out.append("[]");
          return;
        }
        out.append('[');
        stack.push_back({&value, {}});
        return;
      case json::JsonKind::Object: {
        if (value.asObject().empty()) {
          out.append("{}");
          return;
        }
        out.append('{');
        Frame frame{&value, {}};
        for (const json::JsonMember& member : value.asObject()) frame.sorted.push_back(&member);
        // std::string compares bytes as unsigned char: UTF-8 byte order.
        std::sort(
            frame.sorted.begin(), frame.sorted.end(),
            [](const json::JsonMember* a, const json::JsonMember* b) { return a->key < b->key; });
        stack.push_back(std::move(frame));
        return;
      }
    }
  };

  open(root);
  while (!stack.empty()) {
    Frame& frame = stack.back();
    const bool isObject = frame.container->isObject();
    const std::size_t count = isObject ? frame.sorted.size() : frame.container->asArray().size();
    if (frame.next == count) {
      stack.pop_back();
      out.newLine(depth + stack.size());
      out.append(isObject ? '}' : ']');
      continue;
    }
    if (frame.next > 0) out.append(',');
    out.newLine(depth + stack.size());
    const std::size_t index = frame.next++;
    if (isObject) {
      const json::JsonMember& member = *frame.sorted[index];
      out.appendString(member.key);
      out.append(": ");
      open(member.value);  // may grow the stack; `frame` is not used after
    } else {
      open(frame.container->asArray()[index]);
    }
  }
}

}  // namespace

bool writeDataFileText(std::vector<StoredMember> members, const TextSink& sink) {
  PieceWriter out(sink);
  if (members.empty()) {
    out.append("{}");
    return out.finish();
  }
  std::sort(members.begin(), members.end(),
            [](const StoredMember& a, const StoredMember& b) { return a.first < b.first; });
  out.append('{');
  for (std::size_t i = 0; i < members.size(); ++i) {
    if (i > 0) out.append(',');
    out.newLine(1);
    out.appendString(members[i].first);
    out.append(": ");
    if (members[i].second) {
      writeValue(out, *members[i].second, 1);
    } else {
      out.append("null");
    }
  }
  out.newLine(0);
  out.append('}');
  return out.finish();
}

std::string writeDataFileText(std::vector<StoredMember> members) {
  std::string text;
  writeDataFileText(std::move(members), [&text](std::string_view piece) {
    text.append(piece);
    return true;
  });
  return text;
}

std::expected<std::vector<std::pair<std::string, json::JsonValue>>, std::string> readDataFileText(
    std::string text) {
  text = text::repairUtf8(std::move(text));
  auto parsed = json::readJson(text);
  if (!parsed) return std::unexpected(parsed.error().description);
  if (!parsed->isObject()) return std::unexpected(std::string("the top level is not an object"));
  json::JsonObject& object = parsed->asObject();
  std::vector<std::string> keys;
  keys.reserve(object.size());
  for (const json::JsonMember& member : object) keys.push_back(member.key);
  // Values are moved out by key: the object hands out only const members.
  std::vector<std::pair<std::string, json::JsonValue>> members;
  members.reserve(keys.size());
  for (std::string& key : keys) {
    json::JsonValue value = std::move(*object.find(key));
    members.emplace_back(std::move(key), std::move(value));
  }
  return members;
}

}  // namespace quorvix::data
