#include "ui/html_lines.h"

#include <algorithm>
#include <array>
#include <limits>
#include <string_view>

#include "text/find_bytes.h"
#include "ui/line_cut.h"

namespace quorvix::ui {

namespace {

constexpr std::array<std::string_view, 14> kVoidElements = {
    "area",  "base", "br",   "col",   "embed",  "hr",    "img",
    "input", "link", "meta", "param", "source", "track", "wbr"};

bool isNameEnd(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '/' || c == '>';
}

bool isVoid(std::string_view name) {
  for (std::string_view v : kVoidElements) {
    if (v == name) return true;
  }
  return false;
}

}  // namespace

HtmlLines::HtmlLines(std::string html) : html_(std::move(html)) {
  index();
}

void HtmlLines::index() {
  // Offsets are 32-bit to keep the index small (a body of short lines has
  // one entry per few bytes); a larger body is shown as a single line.
  const bool indexable = html_.size() <= std::numeric_limits<std::uint32_t>::max();

  struct Open {
    std::uint32_t tagStart;
    std::uint32_t tagLength;
    std::uint32_t nameLength;
    std::int32_t element;  // -1 until a line feed is seen inside it
  };
  std::vector<Open> stack;

  // Records the open elements that have no record yet. They are always the
  // innermost ones, since an element open at a line feed encloses only
  // elements that are open there too; so each is visited once.
  const auto recordOpen = [&]() -> std::int32_t {
    std::size_t firstNew = stack.size();
    while (firstNew > 0 && stack[firstNew - 1].element < 0) --firstNew;
    for (std::size_t i = firstNew; i < stack.size(); ++i) {
      const std::int32_t parent = i == 0 ? -1 : stack[i - 1].element;
      stack[i].element = static_cast<std::int32_t>(elements_.size());
      elements_.push_back({stack[i].tagStart, stack[i].tagLength, stack[i].nameLength, parent});
    }
    return stack.empty() ? -1 : stack.back().element;
  };

  lineStarts_.push_back(0);
  openAt_.push_back(-1);
  const std::string_view html = html_;
  std::size_t pos = 0;
  while (indexable && pos < html.size()) {
    const std::size_t special = text::findEitherByte(html, pos, '<', '\n');
    if (special == std::string_view::npos) break;
    if (html[special] == '\n') {
      openAt_.push_back(recordOpen());
      lineStarts_.push_back(static_cast<std::uint32_t>(special + 1));
      pos = special + 1;
      continue;
    }
    std::size_t close = html.find('>', special);
    if (close == std::string_view::npos) close = html.size() - 1;
    pos = close + 1;
    const std::string_view tag = html.substr(special, close + 1 - special);
    if (tag.size() < 3 || tag[1] == '!' || tag[1] == '?') continue;
    const bool end = tag[1] == '/';
    const std::size_t nameStart = end ? 2 : 1;
    std::size_t nameEnd = nameStart;
    while (nameEnd < tag.size() && !isNameEnd(tag[nameEnd])) ++nameEnd;
    const std::string_view name = tag.substr(nameStart, nameEnd - nameStart);
    if (end) {
      if (!stack.empty()) {
        const Open& top = stack.back();
        if (html.substr(top.tagStart + 1, top.nameLength) == name) stack.pop_back();
      }
    } else if (!isVoid(name) && !tag.ends_with("/>")) {
      stack.push_back({static_cast<std::uint32_t>(special), static_cast<std::uint32_t>(tag.size()),
                       static_cast<std::uint32_t>(name.size()), -1});
    }
  }
  openAt_.push_back(recordOpen());
}

std::string HtmlLines::window(std::size_t first, std::size_t count) const {
  if (first >= lineCount() || count == 0) return {};
  const std::size_t last = count > lineCount() - first ? lineCount() : first + count;
  const std::size_t begin = lineStarts_[first];
  const std::size_t end = last < lineCount() ? lineStarts_[last] - 1 : html_.size();
  std::string out;
  // A cut line of megabytes is drawn in a few kilobytes.
  out.reserve(std::min(end - begin, std::size_t{1} << 20) + 64);
  appendStartTags(out, openAt_[first]);
  // Lines of a drawable length go as they are, many at once.
  std::size_t pending = begin;
  for (std::size_t line = first; line < last; ++line) {
    const std::size_t from = lineStarts_[line];
    const std::size_t to = line + 1 < lineCount() ? lineStarts_[line + 1] - 1 : html_.size();
    if (!mayNeedCut(to - from)) continue;
    const auto cut = cutHtmlLine(std::string_view(html_).substr(from, to - from));
    if (!cut) continue;
    out.append(html_, pending, from - pending);
    // The elements open around the line close before its plain text, and
    // those open after it open again.
    appendEndTags(out, openAt_[line]);
    out += *cut;
    appendStartTags(out, openAt_[line + 1]);
    pending = to;
  }
  out.append(html_, pending, end - pending);
  appendEndTags(out, openAt_[last]);
  return out;
}

void HtmlLines::appendStartTags(std::string& out, std::int32_t innermost) const {
  std::vector<const Element*> opened;
  for (std::int32_t e = innermost; e >= 0; e = elements_[static_cast<std::size_t>(e)].parent) {
    opened.push_back(&elements_[static_cast<std::size_t>(e)]);
  }
  for (auto it = opened.rbegin(); it != opened.rend(); ++it) {
    out.append(html_, (*it)->tagStart, (*it)->tagLength);
  }
}

void HtmlLines::appendEndTags(std::string& out, std::int32_t innermost) const {
  for (std::int32_t e = innermost; e >= 0; e = elements_[static_cast<std::size_t>(e)].parent) {
    const Element& element = elements_[static_cast<std::size_t>(e)];
    out += "</";
    out.append(html_, element.tagStart + 1, element.nameLength);
    out += '>';
  }
}

}  // namespace quorvix::ui
