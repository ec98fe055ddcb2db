#include "cli/alias_names.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <set>
#include <string_view>

#include "data/alias_store.h"
#include "engine/aliases.h"
#include "engine/tool_registry.h"
#include "json/json_reader.h"

namespace quorvix::cli {

namespace {

// Follows the JSON text byte by byte, only as far as it must to tell the
// top-level member names and where each member's value ends. Anything
// malformed outside the `aliases` value is not noticed: completion offers
// what it can find.
class AliasesMemberFinder {
 public:
  // Answers false once the `aliases` value is whole (or the text cannot
  // hold one), when reading may stop.
  bool feed(std::string_view chunk) {
    const char* at = chunk.data();
    const char* const end = at + chunk.size();
    while (at < end) {
      // The history is mostly string content that no one keeps: leap to the
      // next quote or backslash, the only bytes that matter inside it.
      if (inString_ && !escaped_ && !capturing_ && !(depth_ == 1 && expect_ == Expect::Key)) {
        at = nextQuoteOrBackslash(at, end);
        if (at == end) break;
      }
      if (!step(*at++)) return false;
    }
    return true;
  }

  bool complete() const { return complete_; }
  const std::string& value() const { return value_; }

 private:
  enum class Expect { Open, Key, Colon, Value, AfterValue };

  static const char* nextQuoteOrBackslash(const char* from, const char* end) {
    const auto* quote = static_cast<const char*>(std::memchr(from, '"', end - from));
    const char* stop = quote ? quote : end;
    const auto* backslash = static_cast<const char*>(std::memchr(from, '\\', stop - from));
    return backslash ? backslash : stop;
  }

  bool step(char c) {
    if (capturing_) value_.push_back(c);
    if (inString_) {
      if (escaped_) {
        escaped_ = false;
      } else if (c == '\\') {
        escaped_ = true;
      } else if (c == '"') {
        inString_ = false;
        if (depth_ == 1 && expect_ == Expect::Key) {
          expect_ = Expect::Colon;
        }
      } else if (depth_ == 1 && expect_ == Expect::Key) {
        key_.push_back(c);
      }
      return true;
    }
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r') return true;
    if (depth_ == 0) {
      if (expect_ != Expect::Open || c != '{') return false;
      depth_ = 1;
      expect_ = Expect::Key;
      return true;
    }
    if (depth_ == 1) return topLevel(c);
    // Inside a member's value: only nesting and strings matter.
    if (c == '"') {
      inString_ = true;
    } else if (c == '{' || c == '[') {
      ++depth_;
    } else if (c == '}' || c == ']') {
      --depth_;
      if (depth_ == 1) return endValue();
    }
    return true;
  }

  bool topLevel(char c) {
    switch (expect_) {
      case Expect::Key:
        if (c == '}') return false;  // the object ends without the member
        if (c != '"') return false;
        key_.clear();
        inString_ = true;
        return true;
      case Expect::Colon:
        if (c != ':') return false;
        expect_ = Expect::Value;
        return true;
      case Expect::Value:
        capturing_ = key_ == data::kAliasesKey;
        if (capturing_) value_.assign(1, c);
        expect_ = Expect::AfterValue;
        if (c == '"') {
          inString_ = true;
        } else if (c == '{' || c == '[') {
          ++depth_;
        }
        return true;
      case Expect::AfterValue:
        if (c == ',' || c == '}') {
          if (capturing_) {
            value_.pop_back();  // the separator is not the value's
            return endValue();
          }
          if (c == '}') return false;
          expect_ = Expect::Key;
          return true;
        }
        return true;  // the rest of a number or a literal
      case Expect::Open:
        break;
    }
    return false;
  }

  // A container member's value ended (depth back at the top), or a scalar
  // one at its separator.
  bool endValue() {
    expect_ = Expect::AfterValue;
    if (!capturing_) return true;
    capturing_ = false;
    complete_ = true;
    return false;
  }

  int depth_ = 0;
  Expect expect_ = Expect::Open;
  bool inString_ = false;
  bool escaped_ = false;
  bool capturing_ = false;
  bool complete_ = false;
  std::string key_;
  std::string value_;
};

}  // namespace

std::vector<std::string> streamAliasNames(const ChunkReader& read) {
  AliasesMemberFinder finder;
  std::array<char, 1 << 16> buffer;
  while (true) {
    const std::size_t got = read(buffer.data(), buffer.size());
    if (got == 0 || !finder.feed(std::string_view(buffer.data(), got))) break;
  }
  std::vector<std::string> names;
  if (!finder.complete()) return names;
  const auto value = json::readJson(finder.value());
  if (!value) return names;
  for (auto& alias : data::aliasesFromJson(&*value)) names.push_back(std::move(alias.name));
  return names;
}

std::vector<std::string> aliasNamesInFile(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {};
  auto names = streamAliasNames([fd](char* buffer, std::size_t size) -> std::size_t {
    while (true) {
      const ssize_t got = ::read(fd, buffer, size);
      if (got >= 0) return static_cast<std::size_t>(got);
      if (errno != EINTR) return 0;
    }
  });
  ::close(fd);
  return names;
}

std::string completionWords(const std::expected<std::string, std::string>& dataPath) {
  std::string out;
  std::set<std::string, std::less<>> seen;
  const auto add = [&](std::string_view word) {
    if (word.empty() || !seen.emplace(word).second) return;
    out += word;
    out += '\n';
  };
  for (const auto& tool : engine::listTools()) add(tool.id);
  for (const auto& [name, target] : engine::builtinAliases()) add(name);
  if (dataPath) {
    for (const auto& name : aliasNamesInFile(*dataPath)) add(name);
  }
  return out;
}

}  // namespace quorvix::cli
