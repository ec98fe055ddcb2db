/*
 * Checks the Markdown converter in two ways. A table fixes the HTML of small inputs, and random
 * documents are compared with the same chain of replacements run by Node. Both go through run(),
 * which passes the fixture's environment to markdownExecute. The clock stands at zero and the
 * random source writes nothing, so results depend on the input alone.
 */
#include "tools/markdown.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "support/node_oracle.h"

namespace quorvix::tools {
namespace {

class MarkdownTest : public ::testing::Test {
 protected:
  ToolResult run(std::string_view input) { return markdownExecute(input, env_); }

  // The clock and the random source stand before env_, because members are initialised in
  // declaration order and env_ is built from both.
  platform::FixedClock clock_{0};
  class NoRandom final : public platform::RandomSource {
   public:
    void fill(std::span<std::byte>) override {}
  } random_;
  ToolEnv env_{clock_, random_};
};

TEST_F(MarkdownTest, Converts) {
  struct Case {
    std::string input;
    std::string html;
  };
  const Case kCases[] = {
      {"# Title", "<h1>Title</h1>"},
      {"## Sub\n### Subsub", "<h2>Sub</h2>\n<h3>Subsub</h3>"},
      {"**bold** and *em*", "<strong>bold</strong> and <em>em</em>"},
      // Emphasis is converted before code spans.
      {"`a *b* c`", "<code>a <em>b</em> c</code>"},
      {"- one\n- two", "<li>one</li>\n<li>two</li>"},
      {"1. one\n22. two", "<li>one</li>\n<li>two</li>"},
      {"* not a list item", "* not a list item"},
      {"* two * stars", "<em> two </em> stars"},
      {"[site](https://x.y)", "<a href=\"https://x.y\">site</a>"},
      {"![img](a.png)", "!<a href=\"a.png\">img</a>"},
      {"a\n---\nb", "a\n<hr>\nb"},
      {"a\n\nb", "a<br><br>b"},
      {"> quote", "<blockquote>quote</blockquote>"},
      {"a\n> quote", "a\n<blockquote>quote</blockquote>"},
      // After a blank line the "> " no longer begins a line.
      {"a\n\n> quote", "a<br><br>> quote"},
      // Carriage returns keep the line feeds apart, and "$" matches before
      // them as before any line terminator.
      {"# T\r\n\r\n- x\r\n", "<h1>T</h1>\r\n\r\n<li>x</li>"},
      {"<b>html</b> stays", "<b>html</b> stays"},
      {"  \n# padded\n\n  ", "<h1>padded</h1>"},
      {"", ""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.input);
    const ToolResult result = run(c.input);
    ASSERT_TRUE(result.success) << result.error;
    EXPECT_EQ(result.output.view(), c.html);
    ASSERT_TRUE(result.copyValue.has_value());
    EXPECT_EQ(result.copyValue->view(), c.html);
  }
}

// The input has three line feeds and so four lines, although trimming leaves just "# a". Empty
// text still counts as one line.
TEST_F(MarkdownTest, MetaCountsLinesOfTheUntrimmedInput) {
  const ToolResult result = run("\n# a\n\n");
  ASSERT_EQ(result.meta.size(), 2u);
  EXPECT_EQ(result.meta[0], (std::pair<std::string, std::string>{"type", "html"}));
  EXPECT_EQ(result.meta[1], (std::pair<std::string, std::string>{"lines", "4"}));
  EXPECT_EQ(*run("").findMeta("lines"), "1");
}

// The order of the replacements is part of the expected behaviour. Bold runs before emphasis, so
// that "**" is not taken for two single asterisks, and "> " comes after blank lines have become
// "<br><br>".
constexpr std::string_view kNodeMarkdown = R"JS(s.trim()
  .replace(/^### (.+)$/gm, '<h3>$1</h3>')
  .replace(/^## (.+)$/gm, '<h2>$1</h2>')
  .replace(/^# (.+)$/gm, '<h1>$1</h1>')
  .replace(/\*\*(.+?)\*\*/g, '<strong>$1</strong>')
  .replace(/\*(.+?)\*/g, '<em>$1</em>')
  .replace(/`(.+?)`/g, '<code>$1</code>')
  .replace(/^\- (.+)$/gm, '<li>$1</li>')
  .replace(/^\d+\. (.+)$/gm, '<li>$1</li>')
  .replace(/\[(.+?)\]\((.+?)\)/g, '<a href="$2">$1</a>')
  .replace(/^---$/gm, '<hr>')
  .replace(/\n\n/g, '<br><br>')
  .replace(/^> (.+)$/gm, '<blockquote>$1</blockquote>'))JS";

TEST_F(MarkdownTest, AgreesWithNodeOnRandomDocuments) {
  const std::string pieces[] = {"# ", "## ",    "### ", "- ",  "1. ", "> ",   "---",  "**",   "*",
                                "`",  "[",      "](",   ")",   "\n",  "\n\n", "\r\n", "word", " ",
                                "é",  "\u2028", "$1",   "<i>", "😀",   "\t",   "12"};
  // The fixed seed gives the same 400 documents on each run, of 0 to 29 pieces. Among the pieces,
  // U+2028 ends a line for JavaScript's "^", "$" and ".", and "$1" must come through as plain
  // text, not as a group reference.
  std::mt19937 random(11);
  std::vector<std::string> documents;
  for (int i = 0; i < 400; ++i) {
    std::string doc;
    const int length = static_cast<int>(random() % 30);
    for (int k = 0; k < length; ++k) doc += pieces[random() % std::size(pieces)];
    documents.push_back(doc);
  }
  // One call converts the whole batch, and the answers are matched to the documents by index.
  const auto expected = testing::runNodeOnStrings(kNodeMarkdown, documents);
  for (std::size_t i = 0; i < documents.size(); ++i) {
    SCOPED_TRACE(documents[i]);
    EXPECT_EQ(run(documents[i]).output.view(), expected[i]);
  }
}

}  // namespace
}  // namespace quorvix::tools
