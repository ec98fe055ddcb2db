#include "ui/text_lines.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <utility>

namespace quorvix::ui {

TextLines::TextLines(std::shared_ptr<const std::string> text) : text_(std::move(text)) {
  const std::string& body = *text_;
  const char* const begin = body.data();
  const char* const end = begin + body.size();
  // Counted first: growing the list of millions of starts step by step
  // would copy it again and again.
  lineStarts_.reserve(1 + static_cast<std::size_t>(std::count(begin, end, '\n')));
  lineStarts_.push_back(0);
  for (const char* at = begin; at < end;) {
    const auto* feed = static_cast<const char*>(std::memchr(at, '\n', end - at));
    if (feed == nullptr) break;
    lineStarts_.push_back(static_cast<std::uint32_t>(feed + 1 - begin));
    at = feed + 1;
  }
}

std::string TextLines::window(std::size_t first, std::size_t count) const {
  if (count == 0 || first >= lineCount()) return {};
  const std::size_t last = std::min(first + count, lineCount());
  const std::size_t from = lineStarts_[first];
  // Up to the line feed that ends the last line, not including it.
  const std::size_t to = last < lineCount() ? lineStarts_[last] - 1 : text_->size();
  const std::string_view lines = std::string_view(*text_).substr(from, to - from);
  std::string html;
  html.reserve(lines.size() + lines.size() / 8);
  for (const char c : lines) {
    switch (c) {
      case '&':
        html += "&amp;";
        break;
      case '<':
        html += "&lt;";
        break;
      case '>':
        html += "&gt;";
        break;
      default:
        html += c;
    }
  }
  return html;
}

}  // namespace quorvix::ui
