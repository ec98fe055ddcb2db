#include "data/stored_keys.h"

#include <algorithm>
#include <expected>
#include <optional>
#include <vector>

#include "json/json_error.h"
#include "json/json_lexer.h"
#include "json/json_reader.h"
#include "text/utf8.h"

namespace quorvix::data {

namespace {

// Checks JSON text without building it; answers the position after each
// construct, or nothing at the first fault.
class Scanner {
 public:
  explicit Scanner(std::string_view text) : text_(text) {}

  std::optional<std::size_t> string(std::size_t pos) const {
    if (pos >= text_.size() || text_[pos] != '"') return std::nullopt;
    const auto token = json::scanString(text_, pos);
    if (!token) return std::nullopt;
    return token->end;
  }

  std::optional<std::size_t> expect(std::size_t pos, char c) const {
    pos = json::skipWhitespace(text_, pos);
    if (pos >= text_.size() || text_[pos] != c) return std::nullopt;
    return pos + 1;
  }

  // `"key" :` and the white space around it.
  std::optional<std::size_t> memberName(std::size_t pos) const {
    const auto end = string(json::skipWhitespace(text_, pos));
    if (!end) return std::nullopt;
    return expect(*end, ':');
  }

  std::optional<std::size_t> scalar(std::size_t pos) const {
    const char c = text_[pos];
    if (c == '"') return string(pos);
    if (c == '-' || (c >= '0' && c <= '9')) {
      const auto token = json::scanNumber(text_, pos);
      return token ? std::optional(token->end) : std::nullopt;
    }
    for (const std::string_view word : {"true", "false", "null"}) {
      if (c != word.front()) continue;
      const auto end = json::scanLiteral(text_, pos, word);
      return end ? std::optional(*end) : std::nullopt;
    }
    return std::nullopt;
  }

  // One whole value from `pos` (white space before it allowed), with a stack
  // of open containers instead of recursion.
  std::optional<std::size_t> value(std::size_t pos) const {
    std::vector<char> open;
    while (true) {
      pos = json::skipWhitespace(text_, pos);
      if (pos >= text_.size()) return std::nullopt;
      const char c = text_[pos];
      if (c == '{' || c == '[') {
        const char close = c == '{' ? '}' : ']';
        const std::size_t inside = json::skipWhitespace(text_, pos + 1);
        if (inside < text_.size() && text_[inside] == close) {
          pos = inside + 1;
        } else {
          if (open.size() + 1 >= json::kMaxNestingDepth) return std::nullopt;
          open.push_back(close);
          if (c == '{') {
            const auto next = memberName(pos + 1);
            if (!next) return std::nullopt;
            pos = *next;
          } else {
            pos = pos + 1;
          }
          continue;
        }
      } else {
        const auto end = scalar(pos);
        if (!end) return std::nullopt;
        pos = *end;
      }
      // After a value: close what ends here, or go on to the next element.
      while (true) {
        if (open.empty()) return pos;
        pos = json::skipWhitespace(text_, pos);
        if (pos >= text_.size()) return std::nullopt;
        if (text_[pos] == open.back()) {
          open.pop_back();
          ++pos;
          continue;
        }
        if (text_[pos] != ',') return std::nullopt;
        if (open.back() == '}') {
          const auto next = memberName(pos + 1);
          if (!next) return std::nullopt;
          pos = *next;
        } else {
          ++pos;
        }
        break;
      }
    }
  }

 private:
  std::string_view text_;
};

// The text of each asked-for member of the top-level object; a repeated
// name counts by its last value, as a JSON reader takes it.
std::optional<std::map<std::string, std::string_view, std::less<>>> findMembers(
    std::string_view text, std::span<const std::string_view> keys) {
  const Scanner scanner(text);
  std::map<std::string, std::string_view, std::less<>> found;
  auto pos = scanner.expect(0, '{');
  if (!pos) return std::nullopt;
  if (const auto empty = scanner.expect(*pos, '}')) {
    pos = empty;
  } else {
    while (true) {
      const std::size_t nameStart = json::skipWhitespace(text, *pos);
      const auto nameEnd = scanner.string(nameStart);
      if (!nameEnd) return std::nullopt;
      const auto valueStart = scanner.expect(*nameEnd, ':');
      if (!valueStart) return std::nullopt;
      const auto valueEnd = scanner.value(*valueStart);
      if (!valueEnd) return std::nullopt;

      std::string name;
      json::decodeStringBody(text.substr(nameStart + 1, *nameEnd - nameStart - 2), name);
      if (std::find(keys.begin(), keys.end(), name) != keys.end()) {
        found[name] = text.substr(*valueStart, *valueEnd - *valueStart);
      }
      if (const auto next = scanner.expect(*valueEnd, ',')) {
        pos = next;
        continue;
      }
      pos = scanner.expect(*valueEnd, '}');
      if (!pos) return std::nullopt;
      break;
    }
  }
  if (json::skipWhitespace(text, *pos) != text.size()) return std::nullopt;
  return found;
}

}  // namespace

StoredKeys readStoredKeysFromText(std::string text, std::span<const std::string_view> keys) {
  text = text::repairUtf8(std::move(text));
  const auto members = findMembers(text, keys);
  if (!members) return {};
  StoredKeys values;
  for (const auto& [name, valueText] : *members) {
    auto value = json::readJson(valueText);
    if (!value) return {};
    values.emplace(name, std::move(*value));
  }
  return values;
}

StoredKeys readStoredKeys(DiskInterface& disk, const std::string& path,
                          std::span<const std::string_view> keys) {
  auto content = disk.readFile(path);
  if (!content) return {};
  return readStoredKeysFromText(std::move(content->bytes), keys);
}

}  // namespace quorvix::data
