#include "ui/text_lines.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "ui/highlight_output.h"
#include "ui/html_lines.h"
#include "ui/line_cut.h"

namespace quorvix::ui {
namespace {

// The highlighted window without its colour spans.
std::string withoutSpans(std::string html) {
  std::string out;
  for (std::size_t pos = 0; pos < html.size();) {
    if (html.compare(pos, 6, "<span ") == 0 || html.compare(pos, 7, "</span>") == 0) {
      pos = html.find('>', pos) + 1;
      continue;
    }
    out += html[pos++];
  }
  return out;
}

// The plain body stands in for the highlighted one until that is built:
// every window must hold the same lines with the same text, or the panel
// would jump or change when the colours arrive.
TEST(TextLinesTest, WindowsAreTheHighlightedWindowsWithoutColour) {
  // Lines of 0 to 40 bytes, enough of them that windows start and end on
  // both sides of the lines the index notes and of those it only counts.
  std::string manyLines;
  for (int line = 0; line < 1000; ++line) {
    manyLines +=
        std::string(static_cast<std::size_t>(line * 7 % 41), static_cast<char>('a' + line % 26));
    if (line % 97 == 0) manyLines += "<&>";
    manyLines += '\n';
  }
  const std::string kTexts[] = {
      manyLines,
      manyLines + "no feed at the end",
      "",
      "one line",
      "ends with a feed\n",
      "\n\n\n",
      "{\n  \"a\": \"<b>&amp;</b>\",\n  \"n\": 12.5,\n  \"t\": true\n}",
      "SELECT * FROM t WHERE a < 3 & b > 4;\n\nnull: null\nkey: \"v\"",
      "\"crosses\nlines\": 1\n\"x\": \"y\nz\"",
      // Line feeds on both sides of the 16-byte steps the scan takes.
      "aaaaaaaaaaaaaaa\nbbbbbbbbbbbbbbb\n\ncccccccccccccccc\ndddddddd\n",
      // Lines too long to draw, cut where a character or a reference would
      // be cut in two, between lines drawn whole.
      "[\n" + std::string(kDrawnLineBytes - 1, 'a') + "\xC3\xA9 \"<&>\", 1, true\n]",
      "{\"k\": \"" + std::string(kDrawnLineBytes - 7, 'b') + "<&> and more\"}\nnext",
  };
  struct Window {
    std::size_t first;
    std::size_t count;
  };
  const Window kWindows[] = {{0, 1},   {0, 200},   {1, 2},   {2, 1},    {3, 5},     {9, 3},
                             {0, 0},   {255, 1},   {256, 1}, {255, 2},  {257, 300}, {511, 3},
                             {767, 1}, {768, 233}, {999, 1}, {1000, 5}, {1001, 1}};
  for (const auto& text : kTexts) {
    SCOPED_TRACE(text);
    const TextLines plain(std::make_shared<const std::string>(text));
    const HtmlLines highlighted(highlightDisplayText(text));
    ASSERT_EQ(plain.lineCount(), highlighted.lineCount());
    for (const auto& w : kWindows) {
      SCOPED_TRACE(testing::Message() << "lines " << w.first << " + " << w.count);
      EXPECT_EQ(plain.window(w.first, w.count), withoutSpans(highlighted.window(w.first, w.count)));
    }
  }
}

}  // namespace
}  // namespace quorvix::ui
