#include "ui/line_cut.h"

#include <fmt/format.h>

#include <algorithm>

#include "text/find_bytes.h"
#include "text/utf8.h"

namespace quorvix::ui {

namespace {

// The size as the page writes the size of a large input, in decimal units.
std::string sizeCaption(std::size_t bytes) {
  if (bytes < 1000) return fmt::format("{} B", bytes);
  if (bytes < 1'000'000) return fmt::format("{:.1f} kB", static_cast<double>(bytes) / 1e3);
  return fmt::format("{:.1f} MB", static_cast<double>(bytes) / 1e6);
}

void appendNote(std::string& out, std::size_t leftOut) {
  out += "<i class=\"line-cut\">… ";
  out += sizeCaption(leftOut);
  out += " more on this line</i>";
}

void appendEscaped(std::string& out, std::string_view text) {
  for (const char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      default:
        out += c;
    }
  }
}

// The bytes of the character reference at `pos`; a lone "&" is one byte.
std::size_t referenceBytes(std::string_view html, std::size_t pos) {
  const std::size_t semicolon = html.find(';', pos);
  if (semicolon == std::string_view::npos || semicolon - pos > 32) return 1;
  return semicolon + 1 - pos;
}

// Walks the text of `html` from `pos`, tags skipped, until `budget` bytes of
// text are passed or the line ends; appends what it passes to `out` when
// given. Answers where it stopped and the bytes of text it passed.
struct Walked {
  std::size_t pos;
  std::size_t textBytes;
};
Walked walkText(std::string_view html, std::size_t pos, std::size_t budget, std::string* out) {
  std::size_t passed = 0;
  while (pos < html.size()) {
    // Plain runs go at once: most of a line is neither tag nor reference.
    const std::size_t special = std::min(text::findEitherByte(html, pos, '<', '&'), html.size());
    if (special > pos) {
      std::size_t run = special - pos;
      if (passed + run > budget) {
        run = text::utf8Prefix(html.substr(pos, run), budget - passed).size();
        if (out != nullptr) out->append(html.substr(pos, run));
        return {pos + run, passed + run};
      }
      if (out != nullptr) out->append(html.substr(pos, run));
      passed += run;
      pos = special;
      continue;
    }
    if (html[pos] == '<') {
      const std::size_t close = html.find('>', pos);
      pos = close == std::string_view::npos ? html.size() : close + 1;
      continue;
    }
    const std::size_t reference = referenceBytes(html, pos);
    if (passed + 1 > budget) break;
    if (out != nullptr) out->append(html.substr(pos, reference));
    passed += 1;
    pos += reference;
  }
  return {pos, passed};
}

}  // namespace

void appendDrawnText(std::string& out, std::string_view line) {
  if (!mayNeedCut(line.size())) {
    appendEscaped(out, line);
    return;
  }
  const std::string_view drawn = text::utf8Prefix(line, kDrawnLineBytes);
  appendEscaped(out, drawn);
  appendNote(out, line.size() - drawn.size());
}

std::optional<std::string> cutHtmlLine(std::string_view line) {
  if (!mayNeedCut(line.size())) return std::nullopt;
  std::string cut;
  const Walked drawn = walkText(line, 0, kDrawnLineBytes, &cut);
  const Walked rest = walkText(line, drawn.pos, line.size(), nullptr);
  if (rest.textBytes == 0) return std::nullopt;
  appendNote(cut, rest.textBytes);
  return cut;
}

}  // namespace quorvix::ui
