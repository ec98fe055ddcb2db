/*
 * Checks that markdownCopyText writes the tool's name as a level-two heading, then the output
 * unchanged between two fence lines, with no newline after the closing one.
 */
#include "ui/result_view.h"

#include <gtest/gtest.h>

namespace quorvix::ui {
namespace {

TEST(ResultViewTest, MarkdownCopyText) {
  struct Case {
    std::string_view toolName;
    std::string_view output;
    std::string_view text;
  };
  // An empty output still gets its own line, so two newlines part the fences.
  const Case kCases[] = {
      {"JSON Formatter", "{\n  \"a\": 1\n}", "## JSON Formatter\n```\n{\n  \"a\": 1\n}\n```"},
      {"Result", "x", "## Result\n```\nx\n```"},
      {"Hash", "", "## Hash\n```\n\n```"},
      // The output is fenced as it is, backticks included.
      {"Markdown Preview", "```a```", "## Markdown Preview\n```\n```a```\n```"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.toolName);
    EXPECT_EQ(markdownCopyText(c.toolName, c.output), c.text);
  }
}

}  // namespace
}  // namespace quorvix::ui
