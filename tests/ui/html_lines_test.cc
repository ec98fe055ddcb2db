/*
 * Checks that a long HTML body can be shown in windows of a few lines, each valid markup by
 * itself. `HtmlLines` indexes the body once, and `window` then returns the asked lines, reopening
 * elements that began earlier and closing those that go on. Fixed cases cover the edges, over-long
 * lines and nesting. Random bodies are compared with a simple split of their text, and a body of
 * 500,004 lines bounds the cost.
 */
#include "ui/html_lines.h"

#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "ui/highlight_output.h"
#include "ui/line_cut.h"
#include "ui/markdown_html.h"

namespace quorvix::ui {
namespace {

TEST(HtmlLinesTest, LineCount) {
  struct Case {
    std::string html;
    std::size_t lines;
  };
  // The count is the number of line feeds plus one, so an empty body has one line and "a\n" has
  // two, the second empty. Tags do not count.
  const Case kCases[] = {
      {"", 1}, {"a", 1}, {"a\n", 2}, {"\n\n", 3}, {"<b>a\nb</b>\nc", 3},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.html);
    EXPECT_EQ(HtmlLines(c.html).lineCount(), c.lines);
  }
}

struct WindowCase {
  std::string_view name;
  std::size_t first;
  std::size_t count;
  std::string html;
};

void expectWindows(const HtmlLines& lines, std::span<const WindowCase> cases) {
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(lines.window(c.first, c.count), c.html);
  }
}

TEST(HtmlLinesTest, Windows) {
  const std::string kSpan = "<span style=\"color:#34d399\">";
  // A string that crosses two line feeds, inside a key span on one line.
  const std::string body = "{\n" + kSpan + "\"a\nb\nc\"</span>: 1,\n<i>x</i>\n}";
  // Window (2, 1) holds just "b", with the span opened before it and closed after it. Ranges past
  // the end are cut, and a start past the end gives an empty text. The huge count would wrap
  // around to 0 if it were simply added to the first line.
  const WindowCase kCases[] = {
      {"whole body", 0, 100, body},
      {"first line", 0, 1, "{"},
      {"span opens in the window and crosses its end", 0, 2, "{\n" + kSpan + "\"a</span>"},
      {"span open on both sides", 2, 1, kSpan + "b</span>"},
      {"span open at the start only", 2, 2, kSpan + "b\nc\"</span>: 1,"},
      {"last line", 5, 1, "}"},
      {"window past the end is cut", 4, 10, "<i>x</i>\n}"},
      {"first line past the end", 6, 1, ""},
      {"empty window", 2, 0, ""},
      {"huge count", 1, static_cast<std::size_t>(-1),
       kSpan + "\"a\nb\nc\"</span>: 1,\n<i>x</i>\n}"},
  };
  const HtmlLines lines(body);
  ASSERT_EQ(lines.lineCount(), 6u);
  expectWindows(lines, kCases);
}

// A line too long to draw loses its tags, not its balance: the elements open
// around it close before its text and open again after it.
TEST(HtmlLinesTest, ALineTooLongToDrawIsCutAsPlainText) {
  const std::string kSpan = "<span class=\"s\">";
  std::string longLine;
  // 8 bytes of text each, 832 more than are drawn
  for (std::size_t i = 0; i < kDrawnLineBytes / 8 + 104; ++i) longLine += "<b>x&amp;</b>yyyyyy";
  const std::string body = "<pre>" + kSpan + "a\n" + longLine + "\nz</span></pre>";
  // What remains of the long line: the `<b>` tags are gone, but the entities stay escaped, as the
  // text is still HTML.
  const std::string drawn = [] {
    std::string text;
    for (std::size_t i = 0; i < kDrawnLineBytes / 8; ++i) text += "x&amp;yyyyyy";
    return text;
  }();
  const std::string cut = drawn + "<i class=\"line-cut\">… 832 B more on this line</i>";
  // The cut text stands outside the open elements, even where that leaves an empty pair on each
  // side. With neighbours in the window, the line feed before the cut line stays in the first part
  // and the one after it goes into the reopened part.
  const WindowCase kCases[] = {
      {"the cut line alone", 1, 1,
       "<pre>" + kSpan + "</span></pre>" + cut + "<pre>" + kSpan + "</span></pre>"},
      {"with the lines around it", 0, 3,
       "<pre>" + kSpan + "a\n</span></pre>" + cut + "<pre>" + kSpan + "\nz</span></pre>"},
      {"the lines around it are whole", 2, 1, "<pre>" + kSpan + "z</span></pre>"},
  };
  const HtmlLines lines(body);
  expectWindows(lines, kCases);
  // Tags alone make no line too long to draw: its colours stay.
  std::string tagged;
  // The markup is four times the limit but the text only half of it, since each 8-byte piece shows
  // one byte.
  for (std::size_t i = 0; i < kDrawnLineBytes / 2; ++i) tagged += "<b>x</b>";
  EXPECT_EQ(HtmlLines(tagged).window(0, 1), tagged);
}

TEST(HtmlLinesTest, NestedElementsReopenOutermostFirst) {
  const std::string body =
      "<li><a href=\"https://x.y\">link <strong>bold\ntext</strong>\nmore</a>\nend</li><br>\nz";
  struct Case {
    std::size_t first;
    std::size_t count;
    std::string html;
  };
  // Elements close innermost first and reopen with their attributes, so the link keeps its address
  // on each line. `<br>` has no closing tag and must not be taken for an open element: the window
  // on "z" is bare.
  const Case kCases[] = {
      {0, 1, "<li><a href=\"https://x.y\">link <strong>bold</strong></a></li>"},
      {1, 1, "<li><a href=\"https://x.y\"><strong>text</strong></a></li>"},
      {2, 1, "<li><a href=\"https://x.y\">more</a></li>"},
      {3, 1, "<li>end</li><br>"},
      {4, 1, "z"},
      {1, 3, "<li><a href=\"https://x.y\"><strong>text</strong>\nmore</a>\nend</li><br>"},
  };
  const HtmlLines lines(body);
  for (const auto& c : kCases) {
    SCOPED_TRACE(::testing::Message() << c.first << "+" << c.count);
    EXPECT_EQ(lines.window(c.first, c.count), c.html);
  }
}

// Removes the tags, leaving the text.
std::string textOf(std::string_view html) {
  std::string text;
  bool inTag = false;
  for (char c : html) {
    // The order of the three checks drops both angle brackets: "<" sets the flag before the
    // character is added, and ">" clears it afterwards. Entities are left undecoded.
    if (c == '<') inTag = true;
    if (!inTag) text += c;
    if (c == '>') inTag = false;
  }
  return text;
}

// Every window holds exactly its lines' text, and is balanced on its own.
TEST(HtmlLinesTest, WindowsOfHighlightedAndSanitisedBodies) {
  std::mt19937 rng(5);
  static constexpr std::string_view kPieces[] = {
      "\"",   ":",    " ",    "\n",   "\n",       "true",      "12",   "null", "select",
      "x",    "\\",   "<",    "&",    "<strong>", "</strong>", "<em>", "<li>", "<a href=\"/x\">",
      "</a>", "<br>", "<h1>", "</h1>"};
  for (int i = 0; i < 500; ++i) {
    std::string source;
    const std::size_t n = rng() % 60;
    for (std::size_t k = 0; k < n; ++k) source += kPieces[rng() % std::size(kPieces)];
    // One source gives two bodies. In the highlighted one the tags among the pieces are escaped
    // and become text; in the sanitised one they can remain as elements.
    for (const std::string& body :
         {highlightOutput(source, OutputFormat::Raw), sanitizeMarkdownHtml(source)}) {
      SCOPED_TRACE(body);
      const HtmlLines lines(body);
      const std::string text = textOf(body);
      std::vector<std::string> textLines;
      std::size_t start = 0;
      for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
        textLines.push_back(text.substr(start, end - start));
      }
      // The text after the last line feed is a line too, even when empty, which matches the
      // counting rule of `lineCount`.
      textLines.push_back(text.substr(start));
      ASSERT_EQ(lines.lineCount(), textLines.size());
      for (std::size_t first = 0; first < textLines.size(); ++first) {
        // One to three lines from each start, never past the end, as the expected text is built
        // from existing lines.
        for (std::size_t count = 1; first + count <= textLines.size() && count <= 3; ++count) {
          const std::string window = lines.window(first, count);
          std::string expected = textLines[first];
          for (std::size_t k = 1; k < count; ++k) expected += "\n" + textLines[first + k];
          ASSERT_EQ(textOf(window), expected) << first << "+" << count;
          // Clean markup passes the sanitiser unchanged only when balanced;
          // highlight spans are not among its kinds, so check those by count.
          if (body.find("<span") == std::string::npos) {
            // A highlighted body in which nothing was coloured also takes this branch, being plain
            // escaped text.
            ASSERT_EQ(sanitizeMarkdownHtml(window), window);
          } else {
            std::size_t opens = 0, closes = 0;
            for (std::size_t p = 0; (p = window.find("<span", p)) != std::string::npos; ++p)
              ++opens;
            for (std::size_t p = 0; (p = window.find("</span>", p)) != std::string::npos; ++p)
              ++closes;
            ASSERT_EQ(opens, closes) << window;
          }
        }
      }
    }
  }
}

TEST(HtmlLinesTest, LargeBodyWindowsAreCheap) {
  // 500,000 lines of a pretty JSON document, and one string spanning most
  // of them.
  std::string text = "{\n  \"long\": \"";
  for (int i = 0; i < 250000; ++i) text += "line\n";
  text += "\",\n";
  for (int i = 0; i < 250000; ++i) text += "  \"k\": 1,\n";
  text += "  \"z\": true\n}";
  // The raw layout keeps the line feeds inside the string, which JSON itself would not allow.
  const std::string html = highlightOutput(text, OutputFormat::Raw);

  const auto indexed = std::chrono::steady_clock::now();
  const HtmlLines lines(html);
  EXPECT_LT(std::chrono::steady_clock::now() - indexed, std::chrono::seconds(2));
  // Line feeds: 1 + 250,000 + 1 + 250,000 + 1 = 500,003, and one more for the last line.
  ASSERT_EQ(lines.lineCount(), 500004u);

  const auto start = std::chrono::steady_clock::now();
  std::size_t total = 0;
  // Steps of 997 spread 502 windows over the whole body, so the average below includes windows
  // near the start and near the end.
  for (std::size_t first = 0; first < lines.lineCount(); first += 997) {
    total += lines.window(first, 200).size();
  }
  const auto perWindow = (std::chrono::steady_clock::now() - start) / (lines.lineCount() / 997);
  EXPECT_LT(perWindow, std::chrono::milliseconds(1));
  EXPECT_GT(total, 0u);
  EXPECT_EQ(lines.window(100, 1), "<span style=\"color:#34d399\">line</span>");
}

}  // namespace
}  // namespace quorvix::ui
