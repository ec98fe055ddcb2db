#include "ui/line_cut.h"

#include <gtest/gtest.h>

#include <string>

namespace quorvix::ui {
namespace {

std::string note(std::string_view size) {
  return "<i class=\"line-cut\">… " + std::string(size) + " more on this line</i>";
}

std::string repeat(std::string_view part, std::size_t times) {
  std::string out;
  for (std::size_t i = 0; i < times; ++i) out += part;
  return out;
}

// A plain line is drawn escaped up to the length, never cutting a character,
// and the note tells what is left out in the units of the input's size badge.
TEST(LineCutTest, PlainLines) {
  const std::size_t n = kDrawnLineBytes;
  struct Case {
    const char* name;
    std::string line;
    std::string drawn;
  };
  const Case kCases[] = {
      {"short, escaped", "a<b>&c", "a&lt;b&gt;&amp;c"},
      {"exactly the length", std::string(n, 'a'), std::string(n, 'a')},
      {"one byte over", std::string(n + 1, 'a'), std::string(n, 'a') + note("1 B")},
      {"a character across the cut goes whole to the rest",
       std::string(n - 1, 'a') + "\xC3\xA9" + "b", std::string(n - 1, 'a') + note("3 B")},
      {"megabytes", std::string(n, '&') + std::string(25'900'000, 'x'),
       repeat("&amp;", n) + note("25.9 MB")},
      {"kilobytes", std::string(n + 1500, 'a'), std::string(n, 'a') + note("1.5 kB")},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    std::string out;
    appendDrawnText(out, c.line);
    EXPECT_TRUE(out == c.drawn) << out.substr(out.size() > 80 ? out.size() - 80 : 0);
  }
}

// An HTML line is measured by the text it stands for: tags count nothing, a
// reference counts as its one character and is never cut in two.
TEST(LineCutTest, HtmlLines) {
  const std::size_t n = kDrawnLineBytes;
  struct Case {
    const char* name;
    std::string line;
    bool cut;
    std::string drawn;
  };
  const Case kCases[] = {
      {"text within the length, tags and all", repeat("<b>x</b>", n), false, ""},
      {"a reference at the cut is drawn whole", std::string(n - 1, 'a') + "&lt;<b>tail</b>", true,
       std::string(n - 1, 'a') + "&lt;" + note("4 B")},
      {"a reference past the cut counts one byte", std::string(n, 'a') + "<i>&amp;&gt;</i>", true,
       std::string(n, 'a') + note("2 B")},
      {"a lone ampersand is one byte", std::string(n, 'a') + "& b", true,
       std::string(n, 'a') + note("3 B")},
      {"a character across the cut goes whole to the rest",
       "<span>" + std::string(n - 1, 'a') + "\xE2\x82\xAC</span>", true,
       std::string(n - 1, 'a') + note("3 B")},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const auto out = cutHtmlLine(c.line);
    EXPECT_EQ(out.has_value(), c.cut);
    const std::string drawn = out.value_or("");
    EXPECT_TRUE(drawn == c.drawn) << drawn.substr(drawn.size() > 80 ? drawn.size() - 80 : 0);
  }
}

}  // namespace
}  // namespace quorvix::ui
