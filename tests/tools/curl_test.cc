/*
 * Checks the two converters that turn a curl command line into a fetch call or an axios call, and
 * the detector that recognises such a command. A single table pairs each command with both
 * expected snippets; one test per converter walks it and hands every result to a shared check. The
 * other tests take what does not fit a table row: a command copied from a browser, input without
 * an address, NUL bytes, a ten-megabyte body and the detector. Text is compared byte for byte, so
 * indentation, quoting and the order of headers are part of what is fixed here.
 */
#include "tools/curl.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <string_view>

#include "support/no_random.h"

namespace quorvix::tools {
namespace {

// GoogleTest builds a new fixture for each test, so nothing in the environment carries over from
// one test to the next. Within a test, all rows share the same environment.
class CurlTest : public ::testing::Test {
 protected:
  platform::FixedClock clock_{0};
  NoRandom random_;
  // Members are initialised in the order they are declared, so the clock and the random source
  // must stay above the environment that is built from them.
  ToolEnv env_{clock_, random_};
};

// A snippet is both the output and the copy value, and carries no meta.
void expectSnippet(const ToolResult& result, std::string_view snippet) {
  // A failed ASSERT leaves only this helper, not the calling test, so a loop over table rows goes
  // on with the next row. The converter's own error text is added to the report.
  ASSERT_TRUE(result.success) << result.error;
  EXPECT_EQ(result.output.view(), snippet);
  // This has to be an ASSERT: the next line dereferences the optional, which is undefined when it
  // is empty.
  ASSERT_TRUE(result.copyValue.has_value());
  EXPECT_EQ(result.copyValue->view(), snippet);
  EXPECT_TRUE(result.error.empty());
  EXPECT_TRUE(result.meta.empty());
}

// One command and what each converter must write for it. Both tests read every row, so a new row
// needs both snippets.
struct Case {
  std::string input;
  std::string fetch;
  std::string axios;
};

// Some rows are worth tracing. For -X Patch, fetch keeps the spelling, while axios lowers it to
// name the function and still passes the body, so its check for body methods ignores case. In the
// continued command, each backslash and newline becomes one blank: 'a ', that blank and 'b' give
// 'a  b' with two blanks. With CR LF the -d still makes it a POST, but its value is not read, so
// no body is written. In the last row the address ends at the blank, although its quote closes
// only later.
const Case kCases[] = {
    {"curl https://api.example.com/users", "fetch('https://api.example.com/users')",
     "axios.get('https://api.example.com/users')"},
    // A POST with one header and a body: seven lines.
    {"curl -X POST https://api.example.com/users -H 'Content-Type: application/json' "
     "-d '{\"name\":\"Ada\"}'",
     "fetch('https://api.example.com/users', {\n"
     "  method: 'POST',\n"
     "  headers: {\n"
     "      \"Content-Type\": \"application/json\"\n"
     "  },\n"
     "  body: '{\"name\":\"Ada\"}'\n"
     "})",
     "axios.post('https://api.example.com/users', '{\"name\":\"Ada\"}', "
     "{ headers: {\"Content-Type\":\"application/json\"} })"},
    {"curl https://a.example/x -H 'Accept: */*' -H 'X-Id: 7'",
     "fetch('https://a.example/x', {\n"
     "  headers: {\n"
     "      \"Accept\": \"*/*\",\n"
     "      \"X-Id\": \"7\"\n"
     "  }\n"
     "})",
     "axios.get('https://a.example/x', { headers: {\"Accept\":\"*/*\",\"X-Id\":\"7\"} })"},
    // GET written out gives no method line; any other spelling does.
    {"curl -X GET https://a.example", "fetch('https://a.example')",
     "axios.get('https://a.example')"},
    {"curl -X get https://a.example", "fetch('https://a.example', {\n  method: 'get'\n})",
     "axios.get('https://a.example')"},
    // -d alone means POST; --data-raw means POST without a body.
    {"curl https://a.example -d 'a=1'",
     "fetch('https://a.example', {\n  method: 'POST',\n  body: 'a=1'\n})",
     "axios.post('https://a.example', 'a=1')"},
    {"curl https://a.example --data-raw 'a=1'",
     "fetch('https://a.example', {\n  method: 'POST'\n})", "axios.post('https://a.example')"},
    // Axios takes a body for POST, PUT and PATCH only; fetch always writes it.
    {"curl -X GET https://a.example -d 'q=1'", "fetch('https://a.example', {\n  body: 'q=1'\n})",
     "axios.get('https://a.example')"},
    {"curl -X DELETE https://a.example -d 'q=1'",
     "fetch('https://a.example', {\n  method: 'DELETE',\n  body: 'q=1'\n})",
     "axios.delete('https://a.example')"},
    {"curl -X PUT https://a.example -d 'q=1'",
     "fetch('https://a.example', {\n  method: 'PUT',\n  body: 'q=1'\n})",
     "axios.put('https://a.example', 'q=1')"},
    {"curl -X Patch https://a.example -d 'q=1'",
     "fetch('https://a.example', {\n  method: 'Patch',\n  body: 'q=1'\n})",
     "axios.patch('https://a.example', 'q=1')"},
    {"curl -X OPTIONS https://a.example", "fetch('https://a.example', {\n  method: 'OPTIONS'\n})",
     "axios.options('https://a.example')"},
    {"curl -X PURGE_ALL https://a.example",
     "fetch('https://a.example', {\n  method: 'PURGE_ALL'\n})",
     "axios.purge_all('https://a.example')"},
    // -H twice with one name: one header, the later value.
    {"curl -H 'X-A: 1' -H 'X-A: 2' https://a.example",
     "fetch('https://a.example', {\n  headers: {\n      \"X-A\": \"2\"\n  }\n})",
     "axios.get('https://a.example', { headers: {\"X-A\":\"2\"} })"},
    // Header JSON is escaped; the address and the body go in as they are.
    {"curl 'https://a.example/?q=it\\s' -H 'X-Q: say \"hi\" C:\\dir\t!' "
     "-d '{\"path\":\"C:\\\\dir\",\"q\":\"\\\"\"}'",
     "fetch('https://a.example/?q=it\\s', {\n"
     "  method: 'POST',\n"
     "  headers: {\n"
     "      \"X-Q\": \"say \\\"hi\\\" C:\\\\dir\\t!\"\n"
     "  },\n"
     "  body: '{\"path\":\"C:\\\\dir\",\"q\":\"\\\"\"}'\n"
     "})",
     "axios.post('https://a.example/?q=it\\s', '{\"path\":\"C:\\\\dir\",\"q\":\"\\\"\"}', "
     "{ headers: {\"X-Q\":\"say \\\"hi\\\" C:\\\\dir\\t!\"} })"},
    // Names that are array indices come first, as in any JSON object here.
    {"curl -H 'b: 1' -H '7: 2' https://a.example",
     "fetch('https://a.example', {\n  headers: {\n      \"7\": \"2\",\n      \"b\": \"1\"\n  }\n})",
     "axios.get('https://a.example', { headers: {\"7\":\"2\",\"b\":\"1\"} })"},
    // No curl, but an address.
    {"https://a.example/search?q=1", "fetch('https://a.example/search?q=1')",
     "axios.get('https://a.example/search?q=1')"},
    // Continued lines are one command; with CR LF they are not joined.
    {"curl -X POST \\\n  https://a.example \\\n  -d 'a \\\nb'",
     "fetch('https://a.example', {\n  method: 'POST',\n  body: 'a  b'\n})",
     "axios.post('https://a.example', 'a  b')"},
    {"curl https://a.example \\\r\n  -d 'a \\\r\nb'",
     "fetch('https://a.example', {\n  method: 'POST'\n})", "axios.post('https://a.example')"},
    // Double-quoted arguments with shell escapes, as documentation writes them.
    {"curl -X POST https://a.example -H \"Content-Type: application/json\" "
     "-d \"{\\\"name\\\":\\\"Ada\\\"}\"",
     "fetch('https://a.example', {\n"
     "  method: 'POST',\n"
     "  headers: {\n"
     "      \"Content-Type\": \"application/json\"\n"
     "  },\n"
     "  body: '{\"name\":\"Ada\"}'\n"
     "})",
     "axios.post('https://a.example', '{\"name\":\"Ada\"}', "
     "{ headers: {\"Content-Type\":\"application/json\"} })"},
    // Unbalanced quotes: what closes is read, the rest is passed over.
    {"curl 'https://a.example -H \"X: y -d 'z",
     "fetch('https://a.example', {\n  method: 'POST'\n})", "axios.post('https://a.example')"},
};

TEST_F(CurlTest, FetchSnippets) {
  for (const auto& c : kCases) {
    // Adds the command to any failure message below, which is the only way to tell which row
    // failed.
    SCOPED_TRACE(c.input);
    expectSnippet(curlFetchExecute(c.input, env_), c.fetch);
  }
}

TEST_F(CurlTest, AxiosSnippets) {
  for (const auto& c : kCases) {
    // The rows are the same as for fetch, so a change in how commands are read has to satisfy both
    // tests. A row such as -X get shows why two columns are needed: fetch writes a method line for
    // it, axios gives the same text as for a plain GET.
    SCOPED_TRACE(c.input);
    expectSnippet(curlAxiosExecute(c.input, env_), c.axios);
  }
}

// "Copy as cURL (bash)" from a browser: continued lines, lower-case header
// names, a cookie option and compression, which are not part of the request
// we write, and --data-raw, which marks a POST but is not read as a body.
TEST_F(CurlTest, BrowserCopy) {
  // The adjacent literals form one string, and each "\\\n" in it is a real backslash followed by a
  // newline. The joining of continued lines is therefore exercised between all the options.
  const std::string command =
      "curl 'https://api.example.com/v2/orders?limit=20' \\\n"
      "  -H 'accept: application/json, text/plain, */*' \\\n"
      "  -H 'accept-language: en-GB,en;q=0.9' \\\n"
      "  -H 'content-type: application/json' \\\n"
      "  -b 'session=abc123' \\\n"
      "  -H 'origin: https://app.example.com' \\\n"
      "  -H 'referer: https://app.example.com/orders' \\\n"
      "  -H 'sec-ch-ua: \"Chromium\";v=\"124\"' \\\n"
      "  --data-raw '{\"status\":\"open\"}' \\\n"
      "  --compressed";
  // Headers keep the order of the command, and the blanks, commas and semicolons inside a value
  // survive. The double quotes in sec-ch-ua come out as \" because header values are written as
  // JSON strings.
  expectSnippet(curlFetchExecute(command, env_),
                "fetch('https://api.example.com/v2/orders?limit=20', {\n"
                "  method: 'POST',\n"
                "  headers: {\n"
                "      \"accept\": \"application/json, text/plain, */*\",\n"
                "      \"accept-language\": \"en-GB,en;q=0.9\",\n"
                "      \"content-type\": \"application/json\",\n"
                "      \"origin\": \"https://app.example.com\",\n"
                "      \"referer\": \"https://app.example.com/orders\",\n"
                "      \"sec-ch-ua\": \"\\\"Chromium\\\";v=\\\"124\\\"\"\n"
                "  }\n"
                "})");
  // With no body to pass, the options object becomes the second argument directly after the
  // address. The headers are the same as above but in compact JSON, without blanks or line breaks
  // between the pairs.
  expectSnippet(curlAxiosExecute(command, env_),
                "axios.post('https://api.example.com/v2/orders?limit=20', { headers: "
                "{\"accept\":\"application/json, text/plain, */*\","
                "\"accept-language\":\"en-GB,en;q=0.9\",\"content-type\":\"application/json\","
                "\"origin\":\"https://app.example.com\","
                "\"referer\":\"https://app.example.com/orders\","
                "\"sec-ch-ua\":\"\\\"Chromium\\\";v=\\\"124\\\"\"} })");
}

TEST_F(CurlTest, NoAddressFails) {
  using namespace std::string_literals;
  const std::string kInputs[] = {
      "",
      "curl",
      "curl example.com",
      "curl HTTPS://EXAMPLE.COM",
      "curl ftp://example.com",
      "curl -H 'Host: example.com' -d 'x'",
      "curl 'https://",
      "\0\0\0"s,
  };
  for (const auto& input : kInputs) {
    SCOPED_TRACE(input);
    // Both converters have the same signature, so each input runs through the two of them by
    // function pointer and must fail in the same way.
    for (const ExecuteFn execute : {&curlFetchExecute, &curlAxiosExecute}) {
      const ToolResult result = execute(input, env_);
      EXPECT_FALSE(result.success);
      EXPECT_EQ(result.error, "Could not parse URL from cURL command");
      // A failed result carries the error and nothing else: no partial snippet, and an absent copy
      // value rather than an empty one.
      EXPECT_TRUE(result.output.empty());
      EXPECT_FALSE(result.copyValue.has_value());
      EXPECT_TRUE(result.meta.empty());
    }
  }
}

TEST_F(CurlTest, NulBytesPassThrough) {
  using namespace std::string_literals;
  // The s suffix gives the string its full length; without it the command would end right after
  // the address. An octal escape takes up to three digits, so every \0 here must be followed by
  // something other than an octal digit.
  const std::string input = "curl https://a.example/\0 -H 'X\0: \0' -d '\0'"s;
  expectSnippet(curlFetchExecute(input, env_),
                "fetch('https://a.example/\0', {\n  method: 'POST',\n  headers: {\n"
                "      \"X\\u0000\": \"\\u0000\"\n  },\n  body: '\0'\n})"s);
  expectSnippet(
      curlAxiosExecute(input, env_),
      "axios.post('https://a.example/\0', '\0', { headers: {\"X\\u0000\":\"\\u0000\"} })"s);
}

// Guards against work that grows with the square of the input. At ten million characters,
// rescanning the rest at each position would take on the order of 10^14 steps and miss the limit
// by far.
TEST_F(CurlTest, LargeCommandAnswersQuickly) {
  // Parentheses are needed: with braces the compiler would take the two values as a list of
  // characters.
  const std::string body(10'000'000, 'x');
  const std::string input = "curl https://a.example -H 'A: b' -d '" + body + "'";
  const auto start = std::chrono::steady_clock::now();
  const ToolResult fetch = curlFetchExecute(input, env_);
  const ToolResult axios = curlAxiosExecute(input, env_);
  // The limit covers both conversions together and is taken before the long comparisons below, so
  // their cost does not count. The steady clock is not moved by changes to the system time.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  ASSERT_TRUE(fetch.success);
  ASSERT_TRUE(axios.success);
  // Only the tail is compared here, which shows that the body arrived whole and that the call is
  // closed after it.
  EXPECT_TRUE(fetch.output.view().ends_with("  body: '" + body + "'\n})"));
  EXPECT_EQ(axios.output.view(),
            "axios.post('https://a.example', '" + body + "', { headers: {\"A\":\"b\"} })");
}

// The text is trimmed first and must then begin with exactly "curl" and a space, in lower case.
// That is why "curl " fails, as trimming removes its only blank, and why a tab or a newline after
// the word does not count.
TEST(CurlFetchDetect, BeginsWithCurlAndABlank) {
  struct Case {
    std::string text;
    bool detected;
  };
  // The literal with the no-break space is split on purpose. A hex escape takes in every hex digit
  // that follows, so "\xA0curl" would read the c as part of the escape.
  const Case kCases[] = {
      {"curl https://a.example", true},
      {"  \n curl https://a.example \n", true},
      {"\xC2\xA0" "curl -X POST", true},
      {"curl x", true},
      {"curl ", false},  // trimmed to "curl"
      {"curl", false},
      {"curl\thttps://a.example", false},
      {"curl\nhttps://a.example", false},
      {"CURL https://a.example", false},
      {"Curl https://a.example", false},
      {"curly braces", false},
      {"wget https://a.example", false},
      {"https://a.example", false},
      {"", false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(curlFetchDetect(c.text), c.detected);
  }
}

}  // namespace
}  // namespace quorvix::tools
