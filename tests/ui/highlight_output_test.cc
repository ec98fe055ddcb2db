/*
 * Checks the HTML that colours a tool's output in the formatted, raw and minified layouts. A table
 * pins single rules to exact markup. A seeded generator then makes thousands of texts, and the
 * same rules written as JavaScript replacements in Node give the answers to match. The last test
 * feeds texts of about 10 MiB to show that the time does not explode. Rules apply in sequence over
 * each other's output, so many cases are about how they interact.
 */
#include "ui/highlight_output.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "support/node_oracle.h"
#include "text/utf16.h"

namespace quorvix::ui {
namespace {

// Inserts the content as it is, so a caller passes text that is already escaped, or spans to nest.
// The small helpers below each fix one colour, which keeps the expected values readable.
std::string span(std::string_view color, std::string_view content) {
  return "<span style=\"color:" + std::string(color) + "\">" + std::string(content) + "</span>";
}
std::string key(std::string_view s) {
  return span("#22D3EE", s);
}
std::string str(std::string_view s) {
  return span("#34d399", s);
}
std::string boolean(std::string_view s) {
  return span("#fbbf24", s);
}
std::string num(std::string_view s) {
  return span("#a78bfa", s);
}
std::string null() {
  return span("#f87171", "null");
}
// Also used inside `key` for a SQL word in a member name, because the SQL rule runs after the
// others and nests its span in theirs.
std::string sql(std::string_view s) {
  return span("#6366F1", s);
}

constexpr OutputFormat kFormatted = OutputFormat::Formatted;
constexpr OutputFormat kRaw = OutputFormat::Raw;
constexpr OutputFormat kMinified = OutputFormat::Minified;

TEST(HighlightOutputTest, Cases) {
  struct Case {
    std::string_view name;
    std::string text;
    OutputFormat format;
    std::string html;
  };
  // Formatted and minified text is parsed and written anew, so "1.50" becomes "1.5" and the
  // integer-like key "1" moves ahead of "b", as in JavaScript. Raw text keeps both as typed, and
  // so does text that fails to parse. A number is coloured only after a colon: in "at 12:30" the
  // 12 stays plain and the 30 is coloured, with a space put between them. In "1.2.3" the number
  // ends at the second point, leaving ".3" outside the span.
  const Case kCases[] = {
      {"bare number formatted", "1.50", kFormatted, "1.5"},
      {"bare number minified", "1.50", kMinified, "1.5"},
      {"bare number raw", "1.50", kRaw, "1.50"},
      {"member order formatted", R"({"b":1,"1":2})", kFormatted,
       "{\n  " + key("\"1\"") + ": " + num("2") + ",\n  " + key("\"b\"") + ": " + num("1") + "\n}"},
      {"member order minified", R"({"b":1,"1":2})", kMinified,
       "{" + key("\"1\"") + ": " + num("2") + "," + key("\"b\"") + ": " + num("1") + "}"},
      {"member order raw", R"({"b":1,"1":2})", kRaw,
       "{" + key("\"b\"") + ": " + num("1") + "," + key("\"1\"") + ": " + num("2") + "}"},
      // A minus sign is no digit: a negative number stays uncoloured.
      {"all value kinds", R"({"s":"x","t":true,"f":false,"n":null,"d":-1.5})", kMinified,
       "{" + key("\"s\"") + ": " + str("\"x\"") + "," + key("\"t\"") + ": " + boolean("true") +
           "," + key("\"f\"") + ": " + boolean("false") + "," + key("\"n\"") + ": " + null() + "," +
           key("\"d\"") + ":-1.5}"},
      // The white space before a key's colon goes; after it, exactly one
      // space stands.
      {"spaces around colons", "\"a\" \t: \n  true", kRaw, key("\"a\"") + ": " + boolean("true")},
      {"time of day", "at 12:30", kRaw, "at 12: " + num("30")},
      {"number with a trailing point", "v:1.", kRaw, "v: " + num("1.")},
      {"two points", "v:1.2.3", kRaw, "v: " + num("1.2") + ".3"},
      // Later rules run over the spans the earlier ones wrote: a colon inside
      // a string value still colours what follows it.
      {"colon inside a string value", R"({"a": "x:true"})", kRaw,
       "{" + key("\"a\"") + ": " + str("\"x: " + boolean("true") + "\"") + "}"},
      {"escaped quote in a key", R"({"a\"b": null})", kRaw,
       "{" + key(R"("a\"b")") + ": " + null() + "}"},
      {"string across lines in raw text", "\"a\nb\": 1", kRaw, key("\"a\nb\"") + ": " + num("1")},
      // A backslash before a line break ends every string through it.
      {"backslash before a line break", "\"a\\\n\": 1", kRaw, "\"a\\\n\": " + num("1")},
      {"rejected JSON formatted", "{a: 1}", kFormatted, "{a: " + num("1") + "}"},
      {"rejected JSON minified", "{a: 1}", kMinified, "{a: " + num("1") + "}"},
      {"rejected JSON raw", "{a: 1}", kRaw, "{a: " + num("1") + "}"},
      {"less-than shown literally", "<b>bold</b> & a > b", kRaw,
       "&lt;b&gt;bold&lt;/b&gt; &amp; a &gt; b"},
      {"entity shown as typed", "&amp; &lt;", kRaw, "&amp;amp; &amp;lt;"},
      {"entities in JSON strings", R"(["<&>"])", kFormatted, "[\n  \"&lt;&amp;&gt;\"\n]"},
      {"SQL sentence", "select name from users where id in (1, 2)", kRaw,
       sql("select") + " name " + sql("from") + " users " + sql("where") + " id " + sql("in") +
           " (1, 2)"},
      {"SQL words in prose", "Log in AS admin, then Select", kRaw,
       "Log " + sql("in") + " " + sql("AS") + " admin, " + sql("then") + " " + sql("Select")},
      {"two-word SQL words", "GROUP BY a ORDER by b", kRaw,
       sql("GROUP BY") + " a " + sql("ORDER by") + " b"},
      {"two-word SQL words need one space", "group  by order\tby", kRaw, "group  by order\tby"},
      {"whole words only", "inside ORDER BYE ordered _in in_ in2 selected", kRaw,
       "inside ORDER BYE ordered _in in_ in2 selected"},
      {"boundary at non-ASCII letters", "\u00e9select in\u00e9", kRaw,
       "\u00e9" + sql("select") + " " + sql("in") + "\u00e9"},
      // Without the u flag case folding keeps non-ASCII letters apart.
      {"long s and dotless i", "\u017felect \u0131n", kRaw, "\u017felect \u0131n"},
      {"SQL word inside a key", R"({"from": 1})", kMinified,
       "{" + key("\"" + sql("from") + "\"") + ": " + num("1") + "}"},
      {"non-ASCII white space after a colon", "a:\u00a0\u2028\ufeff7", kRaw, "a: " + num("7")},
      {"empty text", "", kFormatted, ""},
      // Bytes that are not UTF-8 come through as they are.
      {"bytes that are not UTF-8",
       "\"\xFC\xFF\": \\\xFD"
       "1\xFE",
       kRaw,
       key("\"\xFC\xFF\"") + ": \\\xFD"
                             "1\xFE"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(highlightOutput(c.text, c.format), c.html);
  }
}

// Random JSON documents in every layout, broken ones among them, and free
// texts made of the characters the rules care about.
class TextGenerator {
 public:
  // A fixed seed gives the same texts on every run, so a failure can be repeated.
  explicit TextGenerator(unsigned seed) : rng_(seed) {}

  // Half of the texts are intact documents, a quarter are documents with edits, and a quarter are
  // loose pieces. The intact ones reach the reformatting path; the others mostly test the fallback
  // to the text as typed.
  std::string next() {
    switch (pick(4)) {
      case 0:
        return freeText();
      case 1:
        return mutate(document());
      default:
        return document();
    }
  }

 private:
  // `n` must not be zero. The plain remainder, unlike a standard distribution, gives the same
  // numbers with each standard library; its slight bias does not matter here.
  std::size_t pick(std::size_t n) { return rng_() % n; }
  // Taking the array by reference lets the compiler deduce its length, so a list can grow without
  // a count to update.
  template <std::size_t N>
  std::string_view pickOf(const std::string_view (&items)[N]) {
    return items[pick(N)];
  }

  std::string document() {
    std::string out;
    value(out, 0);
    return out;
  }

  void space(std::string& out) {
    // Three of the eight entries are empty, so even a loose layout leaves some places without
    // white space.
    static constexpr std::string_view kSpaces[] = {"", "", "", " ", "\n", "\n  ", "\t", "\r\n"};
    if (layoutLoose_) out += pickOf(kSpaces);
  }

  void value(std::string& out, int depth) {
    // Chosen once per document, at the outermost value; nested values keep it, so a document is
    // either compact or loose throughout.
    if (depth == 0) layoutLoose_ = pick(2) == 0;
    // Kinds 0 and 1 are containers. Beyond depth 3 the choice starts at 2, so values at depth 4
    // are strings, numbers or words and the recursion ends.
    const std::size_t kind = depth > 3 ? 2 + pick(4) : pick(6);
    space(out);
    switch (kind) {
      case 0: {
        out += '{';
        // Zero to three members; zero gives "{}", with white space between the braces in a loose
        // layout.
        const std::size_t n = pick(4);
        for (std::size_t i = 0; i < n; ++i) {
          if (i > 0) out += ',';
          space(out);
          stringLiteral(out, true);
          space(out);
          out += ':';
          // No `space` call is needed between the colon and the value, because `value` writes its
          // own white space before and after.
          value(out, depth + 1);
        }
        space(out);
        out += '}';
        break;
      }
      case 1: {
        out += '[';
        const std::size_t n = pick(4);
        for (std::size_t i = 0; i < n; ++i) {
          if (i > 0) out += ',';
          value(out, depth + 1);
        }
        space(out);
        out += ']';
        break;
      }
      // Two kinds lead here, which makes strings twice as likely as numbers or words; most of the
      // rules' interplay happens in strings.
      case 2:
      case 3:
        stringLiteral(out, false);
        break;
      case 4: {
        // Several of these change when parsed and written again: "-0" becomes "0", "1E-7" becomes
        // "1e-7", the 30-digit number is rounded to a double and gets an exponent, and "1e400"
        // overflows to infinity, which JSON.stringify writes as null.
        static constexpr std::string_view kNumbers[] = {
            "0",    "-1",      "1.50",
            "12",   "1e5",     "-0",
            "1E-7", "3.14159", "123456789012345678901234567890",
            "0.1",  "1e400"};
        out += pickOf(kNumbers);
        break;
      }
      default: {
        static constexpr std::string_view kWords[] = {"true", "false", "null"};
        out += pickOf(kWords);
        break;
      }
    }
    space(out);
  }

  void stringLiteral(std::string& out, bool isKey) {
    static constexpr std::string_view kPieces[] = {"a",
                                                   "b",
                                                   "1",
                                                   "10",
                                                   "01",
                                                   " ",
                                                   "select",
                                                   "FROM",
                                                   "order by",
                                                   "in",
                                                   "x:",
                                                   ": ",
                                                   ":1",
                                                   ":true",
                                                   ": null",
                                                   "12:30",
                                                   "\\\"",
                                                   "\\\\",
                                                   "\\n",
                                                   "\\u00e9",
                                                   "\\ud800",
                                                   "\\udc00x",
                                                   "\\ud83d\\ude00",
                                                   "\u00e9",
                                                   "\U0001F600",
                                                   "<",
                                                   ">",
                                                   "&",
                                                   "&amp;",
                                                   "\u00a0",
                                                   "\u2028",
                                                   "__proto__",
                                                   "\xed\xa0\x80"};
    out += '"';
    // Keys get zero to two pieces, so empty and repeated keys turn up often; values get up to
    // four.
    const std::size_t n = isKey ? pick(3) : pick(5);
    for (std::size_t i = 0; i < n; ++i) out += pickOf(kPieces);
    out += '"';
  }

  // Inserts or deletes a few pieces, keeping the text UTF-8.
  std::string mutate(std::string text) {
    static constexpr std::string_view kInserts[] = {"\"",   "\\",    ":",      "\n",     " ",
                                                    "true", "12:30", "select", "\u00a0", "\u2028",
                                                    "\r",   "{",     "\\\n"};
    const std::size_t edits = 1 + pick(3);
    for (std::size_t e = 0; e < edits; ++e) {
      // A document of one character can be emptied by an earlier edit, and `pick(0)` would divide
      // by zero.
      const std::size_t pos = text.empty() ? 0 : pick(text.size());
      // Only a one-byte character may be deleted, and text goes in only where a character starts.
      // For "é", stored as C3 A9, an insertion may land before C3; at A9 the edit is dropped,
      // since it would split the character.
      if (pick(2) == 0 && pos < text.size() && static_cast<unsigned char>(text[pos]) < 0x80) {
        text.erase(pos, 1);
      } else if (pos == text.size() || (static_cast<unsigned char>(text[pos]) & 0xC0) != 0x80) {
        text.insert(pos, pickOf(kInserts));
      }
    }
    return text;
  }

  std::string freeText() {
    // Quotes and colons are listed twice to come up more often, as most rules begin at one of
    // them. The last two pieces are a high and a low surrogate written separately; next to each
    // other they are why the comparison with Node is made in UTF-16.
    static constexpr std::string_view kPieces[] = {
        "\"",          "\"",     "\\",     "\\\"",       ":",
        ":",           " ",      "  ",     "\n",         "\r\n",
        "\t",          "\u00a0", "\ufeff", "\u2028",     "\u3000",
        "1",           "2.5",    ".",      "true",       "false",
        "null",        "select", "SELECT", "Group By",   "group by",
        "order  by",   "INSERT", "in",     "into",       "_",
        "x",           "\u00e9", "\u017f", "\U0001F600", "<",
        ">",           "&",      "&lt;",   "span",       "\xed\xa0\x80",
        "\xed\xb0\x80"};
    std::string out;
    // Up to 29 pieces; zero gives the empty text.
    const std::size_t n = pick(30);
    for (std::size_t i = 0; i < n; ++i) out += pickOf(kPieces);
    return out;
  }

  std::mt19937 rng_;
  // Set by `value` at depth 0 and read by `space`.
  bool layoutLoose_ = false;
};

TEST(HighlightOutputTest, AgreesWithNode) {
  // The letters stand in the same order as `kFormats`, because the comparison picks the format by
  // index.
  constexpr std::string_view kFormatLetters = "frm";
  constexpr OutputFormat kFormats[] = {kFormatted, kRaw, kMinified};
  TextGenerator generator(7001);
  std::vector<std::string> texts;
  for (int i = 0; i < 3000; ++i) texts.push_back(generator.next());
  std::vector<std::string> inputs;
  for (const std::string& text : texts) {
    // Each text goes in three times with its format letter in front, so 3000 texts make 9000
    // inputs. `inputs[4]` is "r" plus `texts[1]`, and 4 % 3 = 1 picks `kRaw`.
    for (char letter : kFormatLetters) inputs.push_back(letter + text);
  }
  // The order of the replacements is the rule under test. "&" is escaped first, or the "&" of a
  // fresh "&lt;" would be escaped again. Keys are coloured before values and leave their colon
  // behind the span, where the value rules look for it. The SQL rule comes last and so reaches
  // into spans already written. The catch leaves `d` as the typed text when parsing fails.
  const std::string expression = R"JS(((f, t) => {
    let d = t;
    if (f !== 'r') {
      try {
        const v = JSON.parse(t);
        d = f === 'f' ? JSON.stringify(v, null, 2) : JSON.stringify(v);
      } catch (e) {}
    }
    return d.replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;')
      .replace(/("(?:\\.|[^"\\])*")\s*:/g, '<span style="color:#22D3EE">$1</span>:')
      .replace(/:\s*("(?:\\.|[^"\\])*")/g, ': <span style="color:#34d399">$1</span>')
      .replace(/:\s*(true|false)/g, ': <span style="color:#fbbf24">$1</span>')
      .replace(/:\s*(\d+\.?\d*)/g, ': <span style="color:#a78bfa">$1</span>')
      .replace(/:\s*(null)/g, ': <span style="color:#f87171">$1</span>')
      .replace(/\b(SELECT|FROM|WHERE|JOIN|ON|GROUP BY|ORDER BY|INSERT|UPDATE|DELETE|CREATE|ALTER|DROP|AND|OR|NOT|IN|AS|SET|VALUES|LIMIT|HAVING|UNION|CASE|WHEN|THEN|ELSE|END)\b/gi,
               '<span style="color:#6366F1">$1</span>');
  })(s[0], s.slice(1)))JS";
  const std::vector<std::string> expected = testing::runNodeOnStrings(expression, inputs);
  // The generator must reach the rules' interplay: a string value that runs
  // into a key's span tag and ends at its quote, and values inside strings.
  const auto countMatching = [&](const std::regex& pattern) {
    // Counts answers that contain the pattern at least once, not the matches in them.
    return std::count_if(expected.begin(), expected.end(),
                         [&](const std::string& html) { return std::regex_search(html, pattern); });
  };
  // The text `:"x"k":` shows how this arises. The key rule wraps `"k"`, which puts a new quote
  // after `style=`. The value rule then starts at the quote before x and ends at that new one, so
  // its closing tag lands inside the key's opening tag.
  EXPECT_GT(countMatching(std::regex("<span style=\"</span>color:#22D3EE\">")), 10);
  EXPECT_GT(countMatching(std::regex("#34d399\">\"[^\"<]*: <span style=\"color:#(a78bfa|fbbf24)")),
            10);
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    // PrintToString escapes control characters and odd bytes, which would be unreadable in a
    // failure message.
    SCOPED_TRACE(::testing::PrintToString(inputs[i]));
    // Compared as UTF-16: a high and a low surrogate written apart in WTF-8
    // are the pair that node's answer holds.
    const std::string html =
        highlightOutput(std::string_view(inputs[i]).substr(1), kFormats[i % 3]);
    // Stops at the first difference instead of reporting thousands.
    ASSERT_EQ(text::toUtf16(html), text::toUtf16(expected[i]));
  }
}

TEST(HighlightOutputTest, LargeTextsStayLinear) {
  struct Case {
    std::string_view name;
    std::string text;
  };
  // 10 << 20 is 10,485,760 bytes. At this size a scan that starts over from each quote and runs to
  // the end would take on the order of 10^14 steps.
  const std::size_t kSize = 10 << 20;
  const auto repeat = [&](std::string_view piece) {
    std::string out;
    // `repeat` stops once the size is reached, so it overshoots by less than one piece and the
    // reserved space suffices.
    out.reserve(kSize + piece.size());
    while (out.size() < kSize) out += piece;
    return out;
  };
  // The rows offer many places where a match can begin and then fail. In the unclosed string no
  // closing quote is ever found; in the long word "select" and "from" keep appearing without a
  // word boundary. The last rows are the opposite, with a match almost everywhere and output much
  // larger than the input.
  const Case kCases[] = {
      // Every quote is escaped when read from the first, but begins a string
      // of its own when read from itself.
      {"escaped quotes", "\"" + repeat("\\\"")},
      {"escaped quotes after a colon", ": \"" + repeat("\\\": ")},
      {"strings without colons", repeat("\"ab\" ")},
      {"colons without values", repeat(": ")},
      {"unclosed string", "\"" + repeat("a:")},
      {"one long word", repeat("selectfrom")},
      {"SQL words", repeat("select ")},
      {"keys and values", repeat("\"k\": \"v\", \"n\": 12, \"b\": true, \"z\": null\n")},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const auto start = std::chrono::steady_clock::now();
    const std::string html = highlightOutput(c.text, kRaw);
    // A loose limit, meant to tell linear from quadratic time on a slow machine, not to measure
    // speed.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    // Catches output that was cut short; the content itself is left to the other tests.
    EXPECT_GE(html.size(), c.text.size());
  }
}

}  // namespace
}  // namespace quorvix::ui
