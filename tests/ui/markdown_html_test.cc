/*
 * Holds the HTML sanitiser to a small set of plain tags, first on what the Markdown tool writes,
 * then on hand-written, random and very large markup. The first two tests run Markdown through the
 * tool and pass its HTML on; the others build the HTML themselves. Where the right answer is
 * known, the output is compared byte for byte; for random input only its form is checked, by a
 * small tag reader that keeps a stack of open elements. The last test bounds the running time
 * instead. The tests share no changing state, so they can run in any order.
 */
#include "ui/markdown_html.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <string>
#include <vector>

#include "support/no_random.h"
#include "tools/markdown.h"

namespace quorvix::ui {
namespace {

// The clock stands at 0 and the random source is NoRandom. ASSERT_TRUE cannot be used in a
// function that returns a value, so a failed conversion is recorded and the caller still gets
// whatever output there is. The result ends with this call, which is why its text is copied into a
// std::string.
std::string markdown(std::string_view input) {
  platform::FixedClock clock(0);
  tools::NoRandom random;
  const tools::ToolResult result = tools::markdownExecute(input, {clock, random});
  EXPECT_TRUE(result.success);
  return std::string(result.output.view());
}

// The expected text is the tool's own HTML, so a document added here needs no hand-written answer.
// An element the tool writes but the sanitiser drops or rewrites fails here, provided some
// document makes the tool write it.
TEST(MarkdownHtmlTest, ToolOutputComesThroughUnchanged) {
  const std::string_view kDocuments[] = {
      "# Title\n## Part\n### Detail",
      "Some **bold**, *emphasis* and `code`, with a `*starred*` span.",
      "- one\n- two\n1. first\n2. second",
      "[site](https://example.com/a/b?c=d#e) and [mail](mailto:ada@example.com)",
      "[relative](docs/readme.md), [fragment](#top), [root](/x), [up](../y)",
      "above\n---\nbelow",
      "para one\n\npara two\n\n\nthree",
      "> quoted **text**\n> second",
      "# Notes\n\n- a -> b\n- \"quotes\" and 'apostrophes'\n- 5 > 3\n\n> done",
      "![image](pic.png)",
      "Unicode: \u00e9\u00e8 \u4e2d\u6587 \U0001F600",
      "# T\r\n\r\n- x\r\n",
      "",
  };
  for (std::string_view document : kDocuments) {
    SCOPED_TRACE(document);
    const std::string html = markdown(document);
    EXPECT_EQ(sanitizeMarkdownHtml(html), html);
  }
}

TEST(MarkdownHtmlTest, ToolOutputWithMarkupInIt) {
  struct Case {
    std::string_view markdown;
    std::string_view sanitized;
  };
  // Markup inside the Markdown reaches the sanitiser through the tool. In the first case the
  // script goes with its content and the image goes too, but the line feeds around them are text
  // and stay, hence the two at the end. In the second the target is "javascript:alert(1", so the
  // href is dropped and the second ")" is left as text after the link.
  const Case kCases[] = {
      {"# Hi\n<script>alert(1)</script>\n<img src=x onerror=alert(1)>", "<h1>Hi</h1>\n\n"},
      // The tool's link target ends at the first ")".
      {"[click](javascript:alert(1)) and [ok](https://x.y)",
       "<a>click</a>) and <a href=\"https://x.y\">ok</a>"},
      {"- <b onclick=\"x()\">item</b>", "<li>item</li>"},
      {"**<iframe src=\"https://x.y\"></iframe>bold**", "<strong>bold</strong>"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.markdown);
    EXPECT_EQ(sanitizeMarkdownHtml(markdown(c.markdown)), c.sanitized);
  }
}

TEST(MarkdownHtmlTest, HostileMarkup) {
  struct Case {
    std::string_view name;
    // A string_view made from a plain literal stops at the first NUL, so the case that holds one
    // gives its length: "a\0b" with 3 bytes.
    std::string_view html;
    std::string_view sanitized;
  };
  // Three fates are told apart: kept elements lose their attributes (a link keeps a permitted
  // href), unknown ones such as div lose their tags but keep their text, and script, style, svg
  // and the like go with their content. The slash in "<script/>" does not close it, so "alert(1)"
  // is still dropped, while "<svg/>" ends at once and "after" stays. An end tag also closes what
  // was opened inside its element; emphasis closed that way is opened again, so in
  // "<h1><em>a</h1>b" the "b" gets an em of its own.
  const Case kCases[] = {
      {"script element", "a<script>alert(1)</script>b", "ab"},
      {"script in any case", "a<SCRIPT type=x>alert(1)</ScRiPt >b", "ab"},
      {"script content holding markup", "<script>x = '<b>' + '</p>';</script>ok", "ok"},
      {"unclosed script", "a<script>alert(1)", "a"},
      {"self-closed script", "<script/>alert(1)</script>b", "b"},
      {"style element", "<style>body{display:none}</style>text", "text"},
      {"frames and objects",
       "<iframe src=//x.y></iframe><object data=x>fallback</object>"
       "<embed src=x>ok",
       "ok"},
      {"svg with script", "<svg><script>alert(1)</script><a href=\"#\">x</a></svg>ok", "ok"},
      {"nested svg", "<svg><svg></svg>inner</svg>outer", "outer"},
      {"self-closed svg", "<svg/>after", "after"},
      {"template and noscript", "<template><b>t</b></template><noscript>n</noscript>ok", "ok"},
      {"math", "<math><mi>x</mi></math>ok", "ok"},
      {"image with error handler", "<img src=x onerror=\"alert(1)\">pic", "pic"},
      {"event handler on a kept element", "<strong onclick=\"alert(1)\" class=x>b</strong>",
       "<strong>b</strong>"},
      {"attributes on a kept element", "<h1 id=\"x\" style=\"color:red\">T</h1>", "<h1>T</h1>"},
      {"link keeps only its href",
       "<a href=\"https://x.y\" onmouseover=\"alert(1)\" target=_blank>go</a>",
       "<a href=\"https://x.y\">go</a>"},
      {"first href wins", "<a href=\"javascript:alert(1)\" href=\"https://x.y\">go</a>",
       "<a>go</a>"},
      {"upper-case tags are written plainly", "<STRONG>b</STRONG><A HREF='https://x.y'>l</A>",
       "<strong>b</strong><a href=\"https://x.y\">l</a>"},
      {"unknown elements keep their text", "<div><p>one</p><span>two</span></div>", "onetwo"},
      {"nested unknown elements", "<x><y><z>deep</z></y></x>", "deep"},
      {"kinds the tool does not write", "<p>p</p><h4>h</h4><b>b</b><i>i</i><ul><li>l</li></ul>",
       "ph"
       "bi<li>l</li>"},
      {"unclosed tags are closed", "<strong>a<em>b", "<strong>a<em>b</em></strong>"},
      {"stray end tags are dropped", "</em>a</strong></li>", "a"},
      {"end tag closes what it holds", "<h1><em>a</h1>b", "<h1><em>a</em></h1><em>b</em>"},
      // Crossed emphasis is rebuilt as a browser rebuilds it.
      {"crossed emphasis", "<strong>a <em>b</strong> c</em>",
       "<strong>a <em>b</em></strong><em> c</em>"},
      {"list item closes the open one", "<li>a<li>b", "<li>a</li><li>b</li>"},
      {"list item inside a quotation", "<li>a<blockquote><li>b",
       "<li>a<blockquote><li>b</li></blockquote></li>"},
      {"heading closes an open heading", "<h1>a<h2>b</h2>", "<h1>a</h1><h2>b</h2>"},
      {"any heading end tag closes a heading", "<h2>a</h3>b", "<h2>a</h2>b"},
      {"link inside a link", "<a href=\"/a\">x<a href=\"/b\">y</a>",
       "<a href=\"/a\">x</a><a href=\"/b\">y</a>"},
      {"void elements", "a<br>b<br/>c</br>d<hr class=x>e</hr>", "a<br>b<br>c<br>d<hr>e"},
      {"comments", "a<!-- <script>alert(1)</script> -->b<!---->c<!-->d<!--->e<!-- x --!>f",
       "abcdef"},
      {"unclosed comment", "a<!-- b", "a"},
      // CDATA sections are bogus comments in HTML content: they end at the
      // first ">".
      {"doctype, processing instructions, CDATA", "<!DOCTYPE html><?xml x?>a<![CDATA[b>]]>c",
       "a]]>c"},
      {"unterminated tag", "a<strong class=\"x", "a"},
      {"less-than that begins no tag", "1 < 2 <3 </ 4> < / <", "1 &lt; 2 &lt;3  &lt; / &lt;"},
      {"empty end tag", "a</>b", "ab"},
      {"raw text shown as text", "<xmp><b>&amp;</b></xmp><textarea><i>&lt;</i></textarea>",
       "&lt;b>&amp;amp;&lt;/b>&lt;i>&lt;&lt;/i>"},
      {"plaintext", "a<plaintext><b>b</b>", "a&lt;b>b&lt;/b>"},
      {"quoted greater-than inside a tag", "<span title=\"a>b\">text</span>", "text"},
      {"references kept as written", "&amp; &lt;b&gt; &copy; &#60; &#x3C; &unknown;",
       "&amp; &lt;b&gt; &copy; &#60; &#x3C; &unknown;"},
      {"bare ampersands escaped", "a & b && c &# &#x; &;",
       "a &amp; b &amp;&amp; c &amp;# &amp;#x; &amp;;"},
      {"references without semicolon decoded", "&copy 2024 &lt3 &#60x &ampersand",
       "\u00a9 2024 &lt;3 &lt;x &amp;ersand"},
      {"NUL characters dropped", std::string_view("a\0b", 3), "ab"},
      {"line feeds inside tags", "<strong\nclass=x\n>a\nb</strong\n>", "<strong>a\nb</strong>"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(sanitizeMarkdownHtml(c.html), c.sanitized);
  }
}

TEST(MarkdownHtmlTest, LinkTargets) {
  struct Case {
    std::string_view href;
    std::string_view written;  // empty: the href is dropped
  };
  // The scheme is judged on the value as a browser would read it, with references decoded and tabs
  // and line breaks removed: "java&#x09;script:alert(1)" becomes "javascript:alert(1)" and is
  // refused. The value written is still the source text with its references, so "http&#58;//x.y"
  // comes out as it went in. A colon after a slash or question mark begins no scheme, which is why
  // "/root?x=y:z" is kept.
  const Case kCases[] = {
      {"https://example.com/a?b=1&c=2", "https://example.com/a?b=1&c=2"},
      {"HTTP://EXAMPLE.COM", "HTTP://EXAMPLE.COM"},
      {"mailto:ada@example.com", "mailto:ada@example.com"},
      {"#section", "#section"},
      {"docs/page.html", "docs/page.html"},
      {"/root?x=y:z", "/root?x=y:z"},
      {"//example.com/x", "//example.com/x"},
      {"", ""},
      {"javascript:alert(1)", ""},
      {"JaVaScRiPt:alert(1)", ""},
      {"  javascript:alert(1)", ""},
      {"\x01javascript:alert(1)", ""},
      {"java\tscript:alert(1)", ""},
      {"java\nscript:alert(1)", ""},
      {"java&#x09;script:alert(1)", ""},
      {"java&#10;script:alert(1)", ""},
      {"&#106;avascript:alert(1)", ""},
      {"&#x6A;avascript&colon;alert(1)", ""},
      {"&#0000106&#0000097vascript:alert(1)", ""},
      {"javascript&#58;alert(1)", ""},
      {"javascript&colon;alert(1)", ""},
      {"vbscript:msgbox(1)", ""},
      {"data:text/html,<script>alert(1)</script>", ""},
      {"DATA:text/html;base64,PHNjcmlwdD4=", ""},
      {"file:///etc/passwd", ""},
      {"http&#58;//x.y", "http&#58;//x.y"},
      // A URL parser drops tabs and line breaks, so this is an https link.
      {"ht\ttps://x.y", "ht&#9;tps://x.y"},
      {"a\"b<c>d", "a&quot;b&lt;c&gt;d"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.href);
    // Written in double quotes unless the value holds one.
    const bool hasDoubleQuote = c.href.find('"') != std::string_view::npos;
    const std::string quote = hasDoubleQuote ? "'" : "\"";
    const std::string html = "<a href=" + quote + std::string(c.href) + quote + ">x</a>";
    // An empty written value means the href is dropped, except where the href itself is empty:
    // that one is kept and gives <a href="">.
    const std::string expected = c.written.empty() && !c.href.empty()
                                     ? "<a>x</a>"
                                     : "<a href=\"" + std::string(c.written) + "\">x</a>";
    EXPECT_EQ(sanitizeMarkdownHtml(html), expected);
  }
  // A NUL is read as U+FFFD, which leaves no scheme the browser would run;
  // it is refused all the same.
  EXPECT_EQ(sanitizeMarkdownHtml(std::string("<a href=\"java") + '\0' + "script:x\">x</a>"),
            "<a>x</a>");
  // Line breaks inside a kept target are written as references, so that no
  // tag spans two lines.
  EXPECT_EQ(sanitizeMarkdownHtml("<a href=\"/a\nb\">x</a>"), "<a href=\"/a&#10;b\">x</a>");
}

// What the sanitiser writes: only its own plain tags, each closed in order,
// no line feed inside a tag.
void expectOwnMarkup(std::string_view html) {
  // Names of the elements open at this point, innermost last.
  std::vector<std::string> open;
  std::size_t pos = 0;
  // This search relies on "<" in text and in link targets being written as "&lt;", so a bare "<"
  // can only begin a tag. A bare ">" in text does no harm, since the end is looked for only from a
  // "<" onwards.
  while ((pos = html.find('<', pos)) != std::string_view::npos) {
    const std::size_t close = html.find('>', pos);
    // A failed ASSERT only returns from this function, which must be void for that reason; the
    // caller has to ask whether one failed.
    ASSERT_NE(close, std::string_view::npos) << html;
    const std::string tag(html.substr(pos, close + 1 - pos));
    ASSERT_EQ(tag.find('\n'), std::string::npos) << tag;
    pos = close + 1;
    if (tag == "<br>" || tag == "<hr>") continue;
    // The tag has at least two characters, "<" and ">", so tag[1] exists. For "<>" the name below
    // comes out empty and is refused as an unknown kind.
    if (tag[1] == '/') {
      ASSERT_FALSE(open.empty()) << tag;
      ASSERT_EQ("</" + open.back() + ">", tag);
      open.pop_back();
      continue;
    }
    // The name ends at the first space or ">": in "<h1>" that is index 3, so two characters are
    // taken from index 1.
    const std::string name = tag.substr(1, tag.find_first_of(" >") - 1);
    static const std::vector<std::string> kKinds = {"h1",   "h2", "h3",         "strong", "em",
                                                    "code", "li", "blockquote", "a"};
    ASSERT_NE(std::find(kKinds.begin(), kKinds.end(), name), kKinds.end()) << tag;
    if (name == "a" && tag != "<a>") {
      ASSERT_TRUE(tag.starts_with("<a href=\"") && tag.ends_with("\">")) << tag;
      // The opening part is 9 characters long, so the value starts at index 9 and the next quote
      // must be the one just before ">". This also refuses a tag whose single quote met both
      // checks above: there the search finds nothing.
      ASSERT_EQ(tag.find('"', 9), tag.size() - 2) << tag;
    } else {
      ASSERT_EQ(tag, "<" + name + ">");
    }
    open.push_back(name);
  }
  EXPECT_TRUE(open.empty()) << html;
}

TEST(MarkdownHtmlTest, TagSoupGivesOwnMarkupOnly) {
  // Many pieces are deliberately incomplete, so that joining them forms tags, attributes, comments
  // and references that end in odd places or not at all. The last piece gives its length because
  // it is a single NUL.
  static constexpr std::string_view kPieces[] = {"<",
                                                 ">",
                                                 "/",
                                                 "\"",
                                                 "'",
                                                 "=",
                                                 " ",
                                                 "\n",
                                                 "&",
                                                 ";",
                                                 "#",
                                                 "x",
                                                 "amp",
                                                 "lt",
                                                 "-",
                                                 "!",
                                                 "?",
                                                 "<h1>",
                                                 "</h1>",
                                                 "<h2 a=b>",
                                                 "</h3>",
                                                 "<strong>",
                                                 "</strong>",
                                                 "<em>",
                                                 "</em>",
                                                 "<code>",
                                                 "</code>",
                                                 "<li>",
                                                 "</li>",
                                                 "<blockquote>",
                                                 "</blockquote>",
                                                 "<a href=\"",
                                                 "<a href=",
                                                 "javascript:",
                                                 "https://x",
                                                 "</a>",
                                                 "<br>",
                                                 "</br>",
                                                 "<hr/>",
                                                 "<script>",
                                                 "</script>",
                                                 "<svg>",
                                                 "</svg>",
                                                 "<svg/>",
                                                 "<object>",
                                                 "</object>",
                                                 "<!--",
                                                 "-->",
                                                 "<div>",
                                                 "</div>",
                                                 "<img onerror=",
                                                 "<xmp>",
                                                 "</xmp>",
                                                 "<textarea>",
                                                 "<template>",
                                                 "</template>",
                                                 "&#",
                                                 "\xc3\xa9",
                                                 std::string_view("\0", 1)};
  // With a fixed seed, and plain remainders instead of a library distribution, the same soups come
  // up on every run and platform. Each has 0 to 39 pieces, so an empty input can occur too.
  std::mt19937 rng(99);
  for (int i = 0; i < 3000; ++i) {
    std::string soup;
    const std::size_t n = rng() % 40;
    for (std::size_t k = 0; k < n; ++k) soup += kPieces[rng() % std::size(kPieces)];
    SCOPED_TRACE(::testing::PrintToString(soup));
    const std::string html = sanitizeMarkdownHtml(soup);
    expectOwnMarkup(html);
    // Without this the loop would go on after a fatal failure inside expectOwnMarkup and report
    // soup after soup.
    if (::testing::Test::HasFatalFailure()) return;
    // Its own output is already clean, so a second pass changes nothing.
    ASSERT_EQ(sanitizeMarkdownHtml(html), html);
  }
}

TEST(MarkdownHtmlTest, LargeInputsStayLinear) {
  struct Case {
    std::string_view name;
    std::string html;
  };
  const std::size_t kSize = 10 << 20;
  // The prefix counts towards the size, so the result has at least kSize bytes (10,485,760) and
  // runs over by less than one piece. The piece must not be empty, or the loop would not end.
  const auto repeat = [&](std::string_view piece, std::string_view before = {}) {
    std::string out(before);
    out.reserve(kSize + before.size() + piece.size());
    while (out.size() < kSize) out += piece;
    return out;
  };
  // This gives 2,621,440 open em elements followed by over a million list items. Walking all open
  // elements for each item would take some 3 * 10^12 steps, far beyond the time limit.
  std::string deepThenItems = repeat("<em>");
  deepThenItems += repeat("<li></li>");
  // No em is open here, so an end tag that searched the whole stack for its partner would pay for
  // the full depth of 1,310,720 elements each time.
  std::string deepThenEnds = repeat("<strong>");
  deepThenEnds += repeat("</em>");
  // The unclosed cases fill the rest of the input with near misses of the awaited end, such as
  // "</scrip <" for a script, so that rescanning from each one would show as quadratic time.
  const Case kCases[] = {
      {"deep nesting", repeat("<strong><em>")},
      {"deep unknown nesting", repeat("<div><span>")},
      {"list items under deep emphasis", deepThenItems},
      {"stray end tags under deep nesting", deepThenEnds},
      {"crossed emphasis", repeat("<strong><em></strong></em>")},
      {"unclosed comment", repeat("-- -> ", "<!--")},
      {"unclosed script", repeat("</scrip <", "<script>")},
      {"unclosed attribute", repeat("a ", "<a href=\"")},
      {"many attributes", repeat("a=b ", "<a ")},
      {"ampersands", repeat("&ampx&#")},
      {"ordinary Markdown output", repeat("<h1>Title</h1>\n<li><strong>a</strong> b</li>\n")},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const auto start = std::chrono::steady_clock::now();
    const std::string html = sanitizeMarkdownHtml(c.html);
    // The inputs are built before the clock starts, so the limit covers one sanitiser call. It is
    // wide enough for slow machines, yet quadratic work on 10 MiB would still exceed it.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
  }
}

}  // namespace
}  // namespace quorvix::ui
