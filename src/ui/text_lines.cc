#include "ui/text_lines.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <utility>

#include "ui/line_cut.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace quorvix::ui {

namespace {

constexpr std::size_t kLinesPerMark = 256;

// The offset just past the `skip`+1-th line feed at or after `from`, or npos
// when there are not that many.
std::size_t pastLineFeeds(std::string_view text, std::size_t from, std::size_t skip) {
  for (std::size_t pos = from;; ++pos) {
    const void* found = std::memchr(text.data() + pos, '\n', text.size() - pos);
    if (found == nullptr) return std::string_view::npos;
    pos = static_cast<std::size_t>(static_cast<const char*>(found) - text.data());
    if (skip-- == 0) return pos + 1;
  }
}

}  // namespace

// One pass, sixteen bytes at a time: a result of megabytes has millions of
// short lines, and a search call per line costs more than the scan.
TextLines::TextLines(std::shared_ptr<const std::string> text) : text_(std::move(text)) {
  const std::string_view body = *text_;
  const char* const data = body.data();
  const std::size_t size = body.size();
  marks_.push_back(0);
  std::size_t feeds = 0;  // line feeds before `pos`
  // Notes the mark of every line that starts among the line feeds of a step.
  const auto markWithin = [&](std::size_t pos, unsigned mask) {
    while (mask != 0) {
      ++feeds;
      if (feeds % kLinesPerMark == 0) marks_.push_back(pos + __builtin_ctz(mask) + 1);
      mask &= mask - 1;
    }
  };
  std::size_t pos = 0;
#if defined(__SSE2__)
  const __m128i feed = _mm_set1_epi8('\n');
  for (; pos + 16 <= size; pos += 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + pos));
    const auto mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, feed)));
    const auto inStep = static_cast<std::size_t>(__builtin_popcount(mask));
    // Most steps reach no mark and are only counted.
    if ((feeds % kLinesPerMark) + inStep >= kLinesPerMark) {
      markWithin(pos, mask);
    } else {
      feeds += inStep;
    }
  }
#endif
  for (; pos < size; ++pos) {
    if (data[pos] == '\n') markWithin(pos, 1);
  }
  lineCount_ = feeds + 1;
}

std::size_t TextLines::lineStart(std::size_t line) const {
  const std::size_t mark = line / kLinesPerMark;
  const std::size_t within = line % kLinesPerMark;
  if (within == 0) return marks_[mark];
  return pastLineFeeds(*text_, marks_[mark], within - 1);
}

std::string TextLines::window(std::size_t first, std::size_t count) const {
  if (count == 0 || first >= lineCount()) return {};
  const std::size_t last = std::min(first + count, lineCount());
  const std::size_t from = lineStart(first);
  // Up to the line feed that ends the last line, not including it.
  const std::size_t to =
      last < lineCount() ? pastLineFeeds(*text_, from, last - first - 1) - 1 : text_->size();
  const std::string_view lines = std::string_view(*text_).substr(from, to - from);
  std::string html;
  // A cut line of megabytes is drawn in a few kilobytes.
  html.reserve(std::min(lines.size(), std::size_t{1} << 20) * 9 / 8);
  for (std::size_t pos = 0;;) {
    const std::size_t feed = lines.find('\n', pos);
    appendDrawnText(html, lines.substr(pos, feed == std::string_view::npos ? feed : feed - pos));
    if (feed == std::string_view::npos) break;
    html += '\n';
    pos = feed + 1;
  }
  return html;
}

}  // namespace quorvix::ui
