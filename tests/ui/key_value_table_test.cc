/*
 * Checks when a text of several lines counts as a table of labels and values, and how its rows are
 * cut and trimmed. Fixed cases pin the edges of the line pattern, then random texts are put both
 * to detectKeyValueTable and to a JavaScript regular expression run by Node, whose answers are the
 * reference. The last test feeds texts of ten megabytes to show that the time does not explode.
 * One line that fails the pattern is enough to refuse the whole text.
 */
#include "ui/key_value_table.h"

#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <string>
#include <vector>

#include "json/json_writer.h"
#include "support/no_random.h"
#include "support/node_oracle.h"
#include "tools/generators.h"
#include "tools/pending_digest.h"

namespace quorvix::ui {
namespace {

using Rows = std::vector<TableRow>;

TEST(KeyValueTableTest, RealToolOutputs) {
  // Neither tool call here may depend on time or chance, so a fixed clock and a random source that
  // is not meant to be used are enough.
  platform::FixedClock clock(0);
  tools::NoRandom random;
  const tools::ToolEnv env{clock, random};

  const tools::ToolResult color = tools::colorExecute("#ff0000", env);
  ASSERT_TRUE(color.success);
  EXPECT_EQ(detectKeyValueTable(color.output.view()),
            (Rows{{"HEX", "#ff0000"}, {"RGB", "rgb(255, 0, 0)"}, {"HSL", "hsl(0, 100%, 50%)"}}));

  // The digest labels hold a hyphen after their first character.
  const auto digests = tools::completePending(tools::hashExecute("hello", env));
  ASSERT_TRUE(digests.has_value());
  EXPECT_EQ(detectKeyValueTable(digests->output.view()), std::nullopt);
}

TEST(KeyValueTableTest, Lines) {
  struct Case {
    std::string_view name;
    std::string text;
    std::optional<Rows> rows;
  };
  // Fifteen is the longest label: one character that is not white space, then at most 14 word or
  // white-space characters. One more letter before the gap and the line fails.
  const std::string label15 = "abcdefghijklmno";
  // A gap needs two white-space characters and the value at least one more. "a" with three
  // trailing spaces therefore splits into a gap of two and a value of one space, which trims to
  // the empty string; with two trailing spaces nothing is left for the value.
  const Case kCases[] = {
      {"two rows", "Name  Ada\nRole  admin", Rows{{"Name", "Ada"}, {"Role", "admin"}}},
      {"one row is no table", "Name  Ada", std::nullopt},
      {"empty lines are dropped", "\nName  Ada\n\n\nRole  admin\n",
       Rows{{"Name", "Ada"}, {"Role", "admin"}}},
      {"a line of white space stays and fails", "Name  Ada\n   \nRole  admin", std::nullopt},
      {"one space is no gap", "Name Ada\nRole  admin", std::nullopt},
      {"label of 15 characters", label15 + "  x\nb  y", Rows{{label15, "x"}, {"b", "y"}}},
      {"label of 16 characters", label15 + "p  x\nb  y", std::nullopt},
      // The label ends at the first gap that leaves a value, so a long text
      // after a short label is fine.
      {"label stops at the first gap", "a b  c  d\ne  f", Rows{{"a b", "c  d"}, {"e", "f"}}},
      {"hyphen in the label", "SHA-1  abc\nSHA-2  def", std::nullopt},
      {"parenthesis in the label", "f(x)  1\ng  2", std::nullopt},
      {"hyphen as first character", "-x  1\n-y  2", Rows{{"-x", "1"}, {"-y", "2"}}},
      {"value with any characters", "url  https://a.b/c?d=e\nwhen  12:30 (UTC)",
       Rows{{"url", "https://a.b/c?d=e"}, {"when", "12:30 (UTC)"}}},
      {"values and labels trimmed", "a \t  b  \nc\u3000\u00a0d\u00a0",
       Rows{{"a", "b"}, {"c", "d"}}},
      {"carriage return at a line end", "a  1\r\nb  2\r\n", std::nullopt},
      {"carriage return inside the gap", "a \r 1\nb  2", Rows{{"a", "1"}, {"b", "2"}}},
      {"line separator in the value", "a  1\u20282\nb  2", std::nullopt},
      // The value may be a single white-space character taken from the gap.
      {"line ending in a gap of three", "a   \nb  2", Rows{{"a", ""}, {"b", "2"}}},
      {"line ending in a gap of two", "a  \nb  2", std::nullopt},
      {"starts with white space", " a  1\nb  2", std::nullopt},
      {"non-ASCII first character", "\u00e9t\u00e9  1\nb  2", std::nullopt},
      {"non-ASCII first character alone", "\u00e9  1\n\u00fc  2",
       Rows{{"\u00e9", "1"}, {"\u00fc", "2"}}},
      {"character outside the BMP first", "\U0001F600  1\nb  2", std::nullopt},
      {"bold label", "**Name**  Ada\nRole  admin", std::nullopt},
      {"plain words in label form", "Name  **Ada**\nRole  `admin`",
       Rows{{"Name", "**Ada**"}, {"Role", "`admin`"}}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(detectKeyValueTable(c.text), c.rows);
  }
}

// The rows as JSON, the form the oracle answers in: [[label, value], ...] or
// null.
std::string rowsJson(const std::optional<Rows>& rows) {
  if (!rows) return "null";
  // The text is compared byte for byte with the output of JSON.stringify, which puts no spaces
  // between elements, so none may be added here.
  std::string out = "[";
  for (std::size_t i = 0; i < rows->size(); ++i) {
    if (i > 0) out += ',';
    out += '[';
    json::appendJsonString(out, (*rows)[i].label);
    out += ',';
    json::appendJsonString(out, (*rows)[i].value);
    out += ']';
  }
  return out + "]";
}

TEST(KeyValueTableTest, AgreesWithNode) {
  // Pieces that exercise every choice of the pattern: word characters, white
  // space of every kind, line terminators, characters outside the label's
  // class and outside the BMP.
  const std::vector<std::string> pieces = {
      "a",      "Z",          "7",      "_",      " ",      " ",      "  ",          "   ", "\t",
      "\r",     "\u00a0",     "\u3000", "\ufeff", "\u2028", "\u2029", "-",           "(",   ":",
      "\u00e9", "\U0001F600", "\n",     "\n\n",   "key",    "value",  "\xed\xa0\x80"};
  // The seed is fixed, so a mismatch comes back with the same inputs on the next run.
  std::mt19937 rng(20240611);
  std::vector<std::string> inputs;
  for (int i = 0; i < 4000; ++i) {
    std::string text;
    // One to four lines; texts with a single filled line exercise the rule that a table needs two.
    const int lines = 1 + static_cast<int>(rng() % 4);
    for (int l = 0; l < lines; ++l) {
      if (l > 0) text += '\n';
      // Mostly lines near the label form, so that many inputs are tables.
      if (rng() % 3 != 0) {
        text += pieces[rng() % 4];
        const int rest = static_cast<int>(rng() % 17);
        // The first eight pieces are word characters and runs of spaces. Up to 16 of them after
        // the first character give labels on both sides of the limit of 15, some with a gap
        // inside.
        for (int k = 0; k < rest; ++k) text += pieces[rng() % 8];
        text += rng() % 2 ? "  " : " ";
      }
      const int tail = static_cast<int>(rng() % 8);
      // The tail draws from the whole list, so it may bring in line breaks, which split the line
      // further, and the three bytes that encode a lone surrogate.
      for (int k = 0; k < tail; ++k) text += pieces[rng() % pieces.size()];
    }
    inputs.push_back(std::move(text));
  }
  // Without the u flag the pattern works on UTF-16 units: an emoji at the start fills \S with its
  // first half, and the second half fits neither \w nor \s, so the line fails. The dot stops at
  // \r, U+2028 and U+2029 as well as \n, and the lazy quantifier ends the label at the first gap
  // that works.
  const std::string expression = R"JS((() => {
    const lines = s.split('\n').filter(l => l.length > 0);
    if (lines.length < 2) return null;
    const rows = [];
    for (const l of lines) {
      const m = l.match(/^(\S[\w\s]{0,14}?)\s{2,}(.+)$/);
      if (!m) return null;
      rows.push([m[1].trim(), m[2].trim()]);
    }
    return JSON.stringify(rows);
  })())JS";
  const std::vector<std::string> expected = testing::runNodeOnStrings(expression, inputs);
  int tables = 0;
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    SCOPED_TRACE(::testing::PrintToString(inputs[i]));
    const auto rows = detectKeyValueTable(inputs[i]);
    if (rows) ++tables;
    ASSERT_EQ(rowsJson(rows), expected[i]);
  }
  // The generator must reach both answers often for the comparison to mean
  // anything.
  EXPECT_GT(tables, 200);
  // Of 4000 texts more than 5% and fewer than 95% must be tables.
  EXPECT_LT(tables, 3800);
}

TEST(KeyValueTableTest, LargeTextsStayLinear) {
  struct Case {
    std::string_view name;
    std::string text;
    bool table;
  };
  const std::size_t kSize = 10 << 20;
  // Each row has 13 bytes, so the loop stops after 806,597 rows, just past 10 MiB.
  std::string manyRows;
  while (manyRows.size() < kSize) manyRows += "label  value\n";
  const Case kCases[] = {
      {"one long value", "a  " + std::string(kSize, 'x') + "\nb  c", true},
      {"one long gap", "a" + std::string(kSize, ' ') + "x\nb  c", true},
      {"a long gap that ends the line", "a" + std::string(kSize, ' ') + "\nb  c", true},
      {"terminator at the very end", "a  " + std::string(kSize, 'x') + "\r\nb  c", false},
      {"many rows", manyRows, true},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(detectKeyValueTable(c.text).has_value(), c.table);
    // The bound is generous for a linear scan of ten million characters, while a quadratic one
    // would need about 10^14 steps and miss it by far.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  }
}

}  // namespace
}  // namespace quorvix::ui
