/*
 * Exercises the URL tool through two functions: urlParseExecute, which turns a text into a
 * labelled listing, a copy value and a "params" count, and urlParseDetect, which only judges
 * whether a text has the shape of a web address. The execute tests take env_ from a fixture and
 * compare whole outputs, so one changed blank fails them. Refusals have a test of their own,
 * because they must leave output and meta empty. The detect table needs no environment, as that
 * function takes the text alone.
 */
#include "tools/url_parse_tool.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "support/no_random.h"

namespace quorvix::tools {
namespace {

// Members are initialised in declaration order, so clock_ and random_ must stay above env_, which
// is built from them.
class UrlParseToolTest : public ::testing::Test {
 protected:
  platform::FixedClock clock_{0};
  NoRandom random_;
  ToolEnv env_{clock_, random_};
};

TEST_F(UrlParseToolTest, BreaksAUrlIntoLabelledLines) {
  // params is text because the metadata value is compared as a string: "x=1&y=two+words" gives
  // "2", no query gives "0".
  struct Case {
    std::string input;
    std::string output;
    std::string params;
  };
  // Labels fill 13 columns. A parameter line has two blanks, the name padded to 12 and one more
  // blank: "flag" is followed by nine blanks, a 16-character name by just one, and an emoji, two
  // units wide, by 11.
  const Case kCases[] = {
      {"https://10.0.0.1:8080/p/q?x=1&y=two+words#top",
       "Protocol     https\n"
       "Host         10.0.0.1\n"
       "Port         8080\n"
       "Path         /p/q\n"
       "Query        ?x=1&y=two+words\n"
       "Hash         #top\n"
       "Origin       https://10.0.0.1:8080\n"
       "\n"
       "Parameters:\n"
       "  x            1\n"
       "  y            two words",
       "2"},
      // The default port is no port.
      {"https://example.com:443/a",
       "Protocol     https\nHost         example.com\nPath         /a\n"
       "Origin       https://example.com",
       "0"},
      // An opaque path: the Host line stands, empty.
      {"urn:a:b", "Protocol     urn\nHost         \nPath         a:b\nOrigin       null", "0"},
      {"http://localhost:3000",
       "Protocol     http\nHost         localhost\nPort         3000\nPath         /\n"
       "Origin       http://localhost:3000",
       "0"},
      // The URL's normalised parts; user name and password are not shown.
      {"HTTPS://user:pw@EXAMPLE.com/a/../b c",
       "Protocol     https\nHost         example.com\nPath         /b%20c\n"
       "Origin       https://example.com",
       "0"},
      {"http://[0:0::1]:81/",
       "Protocol     http\nHost         [::1]\nPort         81\n"
       "Path         /\nOrigin       http://[::1]:81",
       "0"},
      {"file:///C:/x", "Protocol     file\nHost         \nPath         /C:/x\nOrigin       null",
       "0"},
      {"blob:https://a.b/id",
       "Protocol     blob\nHost         \nPath         https://a.b/id\n"
       "Origin       https://a.b",
       "0"},
      // An empty query or fragment shows no line.
      {"http://a.b/?#",
       "Protocol     http\nHost         a.b\nPath         /\n"
       "Origin       http://a.b",
       "0"},
      // Pairs as the form parser reads them: repeated names, empty values,
      // escapes, names longer than the column, widths in UTF-16 units.
      {"http://a.b/?k=1&k=%32&flag&=v&a%20long%20parameter=x&%C3%A9=%F0%9F%98%80",
       "Protocol     http\nHost         a.b\nPath         /\n"
       "Query        ?k=1&k=%32&flag&=v&a%20long%20parameter=x&%C3%A9=%F0%9F%98%80\n"
       "Origin       http://a.b\n"
       "\n"
       "Parameters:\n"
       "  k            1\n"
       "  k            2\n"
       "  flag         \n"
       "               v\n"
       "  a long parameter x\n"
       "  \xC3\xA9            \xF0\x9F\x98\x80",
       "6"},
      {"http://a.b/?\xF0\x9F\x98\x80=1",
       "Protocol     http\nHost         a.b\nPath         /\nQuery        ?%F0%9F%98%80=1\n"
       "Origin       http://a.b\n\nParameters:\n  \xF0\x9F\x98\x80           1",
       "1"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.input);
    const ToolResult result = urlParseExecute(c.input, env_);
    ASSERT_TRUE(result.success) << result.error;
    EXPECT_EQ(result.output.view(), c.output);
    ASSERT_TRUE(result.copyValue.has_value());
    // The copy value keeps the input as typed, user name and password included, even where the
    // listing leaves them out.
    EXPECT_EQ(result.copyValue->view(), c.input);
    const std::string* params = result.findMeta("params");
    // Must be an ASSERT: the next line dereferences the pointer.
    ASSERT_NE(params, nullptr);
    EXPECT_EQ(*params, c.params);
  }
}

TEST_F(UrlParseToolTest, CopiesTheTrimmedInputNotTheNormalisedUrl) {
  const ToolResult result = urlParseExecute(" \t HTTP://A.b/%7e?q \n", env_);
  ASSERT_TRUE(result.success);
  EXPECT_EQ(result.copyText(), "HTTP://A.b/%7e?q");
}

TEST_F(UrlParseToolTest, RefusesWhatIsNoAbsoluteUrl) {
  const std::string kInputs[] = {
      "",
      "example.com/path",
      "/relative/path",
      "https://",
      "http://exa mple.com",
      "http://a.b:99999/",
      "http://[::1/",
      // Many megabytes that never become a URL.
      "https://" + std::string(20 << 20, '['),
      std::string(20 << 20, 'x') + "://" + std::string(1000, '@'),
  };
  for (const auto& input : kInputs) {
    // Cut to 40 characters so that a failure does not print the 20 MB inputs.
    SCOPED_TRACE(input.substr(0, 40));
    const auto started = std::chrono::steady_clock::now();
    const ToolResult result = urlParseExecute(input, env_);
    EXPECT_FALSE(result.success);
    EXPECT_EQ(result.error, "Invalid URL. Include protocol (https://...)");
    EXPECT_TRUE(result.output.empty());
    EXPECT_TRUE(result.meta.empty());
    // A loose bound, meant for work that grows much faster than the input's length, not for
    // measuring speed.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20));
  }
}

TEST(UrlParseDetect, Cases) {
  struct Case {
    std::string text;
    bool expected;
  };
  const Case kCases[] = {
      {"https://example.com", true},
      {"http://a.b", true},
      {"  https://example.com/path?q=1  \n", true},
      {"https://example.com\nsecond line", true},
      {"http://a..", true},
      {"http://..x", true},
      {"http://a.b c", true},
      {"http://localhost:3000", false},
      {"https://.com", false},
      {"https://a.", false},
      {"https://example\n.com", false},
      {"https://example.\ncom", false},
      {"https://example\r.com", false},
      {"https://example\xE2\x80\xA8.com", false},
      {"https://example.\xE2\x80\xA9"
       "com",
       false},
      {"https://\xC3\xA9.x", true},
      {"HTTPS://example.com", false},
      {"ftp://example.com", false},
      {"https:/example.com", false},
      {"see https://example.com", false},
      {"", false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(urlParseDetect(c.text), c.expected);
  }
}

}  // namespace
}  // namespace quorvix::tools
