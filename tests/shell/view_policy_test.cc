#include "shell/view_policy.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "json/json_reader.h"
#include "support/node_oracle.h"

namespace quorvix::shell {
namespace {

TEST(ViewPolicy, KeepsTheViewOnThePage) {
  struct Case {
    std::string_view uri;
    bool allowed;
  };
  // The root address must match in full, slash included, and may be followed by nothing but a
  // fragment. A path, a query or a longer host name makes it another address.
  const Case kCases[] = {
      {"quorvix-page://app/", true},
      {"quorvix-page://app/#top", true},
      {"quorvix-page://app/#", true},
      {"quorvix-page://app", false},
      {"quorvix-page://app/index.html", false},
      {"quorvix-page://app/?token=1", false},
      {"quorvix-page://app.evil/", false},
      {"quorvix-page://other/", false},
      {"quorvix://json?q=1", false},
      {"https://example.com/", false},
      {"about:blank", false},
      {"", false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.uri);
    EXPECT_EQ(isPageUri(c.uri), c.allowed);
  }
}

TEST(ViewPolicy, OpensOnlyWebAndMailLinksOutside) {
  struct Case {
    std::string_view url;
    bool opens;
  };
  const Case kCases[] = {
      {"https://example.com", true},
      {"http://example.com/a?b=c#d", true},
      {"HTTPS://Example.com/", true},
      {"mailto:someone@example.com", true},
      {"MailTo:someone@example.com", true},
      {"javascript:alert(1)", false},
      {"JavaScript:alert(1)", false},
      {"file:///etc/passwd", false},
      {"data:text/html,<b>x</b>", false},
      {"quorvix://json?q=1", false},
      {"quorvix-page://app/", false},
      {"//example.com/", false},
      {"/relative/path", false},
      {"#fragment", false},
      {"https://", false},
      {"https:///only/a/path", false},
      {"mailto:", false},
      {"", false},
      {" https://example.com", false},
      {"https://exa mple.com", false},
      {"https://example.com/\n", false},
      {"https://example.com/\x7f", false},
      {"https://example.com/\t", false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.url);
    EXPECT_EQ(isOpenableLink(c.url), c.opens);
  }
}

// The script is run by a JavaScript engine: the receiver must get back the
// very text that went in, whatever characters it holds.
TEST(ViewPolicy, ReceiverScriptHandsOverTheExactText) {
  using namespace std::string_literals;
  // The s suffix on the control character row keeps its length: without it the string would end at
  // the NUL. The bytes E2 80 A8 and E2 80 A9 are U+2028 and U+2029, which JavaScript counts as
  // line ends, and ED A0 80 encodes the lone surrogate U+D800.
  const std::vector<std::string> messages = {
      R"({"type":"snapshot","inputText":"b64 hello"})",
      "quotes \" and ' and `backticks` and \\ back\\slashes\\",
      "line\nfeed, carriage\rreturn, tab\t, form\ffeed, bell\x07, nul\x00 end"s,
      "separators \xE2\x80\xA8 and \xE2\x80\xA9 inside",
      "</script><script>alert(1)</script>",
      "${template} and \\u0041 written out",
      "non-ASCII: é, 漢字, emoji 😀, and U+FEFF \xEF\xBB\xBF",
      "lone surrogate \xED\xA0\x80 kept",
      "",
  };
  std::string scripts;
  for (const auto& message : messages) {
    const std::string script = receiverScript(message);
    // Node splits its input at line feeds and evaluates the pieces one by one, so a raw line feed
    // would cut a script in two.
    ASSERT_EQ(script.find('\n'), std::string::npos) << "one script per line";
    scripts += script + "\n";
  }
  const std::string output = testing::runNodeRaw(
      R"JS(
const got = [];
const window = { quorvixReceive: (m) => got.push(m) };
const lines = require('fs').readFileSync(0, 'utf8').split('\n').filter((l) => l.length > 0);
for (const line of lines) eval(line);
process.stdout.write(JSON.stringify(got));
)JS",
      scripts);
  const auto received = json::readJson(output);
  ASSERT_TRUE(received.has_value()) << output;
  ASSERT_TRUE(received->isArray());
  const auto& items = received->asArray();
  // The loop below indexes both lists together, so a lost or doubled message has to stop the test
  // here.
  ASSERT_EQ(items.size(), messages.size());
  for (std::size_t i = 0; i < messages.size(); ++i) {
    SCOPED_TRACE(messages[i]);
    ASSERT_TRUE(items[i].isString());
    EXPECT_EQ(items[i].asString(), messages[i]);
  }
}

// The page's two places that name the shortcut: the settings row (the cap
// alone) and the welcome row (the cap, then what it does).
TEST(ViewPolicy, ShortcutCaptionScriptRenamesBothPlacesWithAnyText) {
  // The second pair holds quotes, a line feed and template marks, which would break the script or
  // change the text if they were pasted in unescaped.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"quorvix --toggle", "Toggle the app: bind the command to a key in your desktop's settings"},
      {"\"quoted\" </script>", "line\nbreak \xE2\x80\xA8 and ${x} `tick`"},
  };
  for (const auto& [caption, note] : cases) {
    SCOPED_TRACE(caption);
    const std::string output = testing::runNodeRaw(
        R"JS(
const node = (tagName, next) => ({ tagName, textContent: "Super+Shift+Space", title: "",
                                    nextElementSibling: next });
const welcomeText = { tagName: "SPAN", textContent: "Toggle app from anywhere" };
const caps = [node("KBD", null), node("KBD", welcomeText)];
const document = { querySelectorAll: (s) => (s === "[data-shortcut]" ? caps : []) };
eval(require('fs').readFileSync(0, 'utf8'));
process.stdout.write(JSON.stringify([caps[0].textContent, caps[0].title, caps[1].textContent,
                                     welcomeText.textContent]));
)JS",
        shortcutCaptionScript(caption, note));
    const auto got = json::readJson(output);
    ASSERT_TRUE(got.has_value() && got->isArray()) << output;
    const auto& items = got->asArray();
    ASSERT_EQ(items.size(), 4u);
    EXPECT_EQ(items[0].asString(), caption);
    EXPECT_EQ(items[1].asString(), note);
    EXPECT_EQ(items[2].asString(), caption);
    EXPECT_EQ(items[3].asString(), note);
  }
}

}  // namespace
}  // namespace quorvix::shell
