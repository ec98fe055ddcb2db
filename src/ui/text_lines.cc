#include "ui/text_lines.h"

#include <algorithm>
#include <string_view>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace quorvix::ui {

namespace {

// Calls `found` with the offset of each line feed in `text`, in order.
// Sixteen bytes at a time: a result of megabytes has millions of short
// lines, and a search call per line costs more than the scan.
template <typename Found>
void forEachLineFeed(std::string_view text, Found&& found) {
  const char* const data = text.data();
  const std::size_t size = text.size();
  std::size_t pos = 0;
#if defined(__SSE2__)
  const __m128i feed = _mm_set1_epi8('\n');
  for (; pos + 16 <= size; pos += 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + pos));
    auto mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, feed)));
    while (mask != 0) {
      found(pos + static_cast<std::size_t>(__builtin_ctz(mask)));
      mask &= mask - 1;
    }
  }
#endif
  for (; pos < size; ++pos) {
    if (data[pos] == '\n') found(pos);
  }
}

}  // namespace

TextLines::TextLines(std::shared_ptr<const std::string> text) : text_(std::move(text)) {
  const std::string_view body = *text_;
  // Counted first: growing the list of millions of starts step by step
  // would copy it again and again.
  std::size_t feeds = 0;
  forEachLineFeed(body, [&feeds](std::size_t) { ++feeds; });
  lineStarts_.reserve(1 + feeds);
  lineStarts_.push_back(0);
  forEachLineFeed(
      body, [this](std::size_t at) { lineStarts_.push_back(static_cast<std::uint32_t>(at + 1)); });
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
