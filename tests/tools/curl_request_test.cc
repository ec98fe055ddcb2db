#include "tools/curl_request.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "json/json_writer.h"
#include "support/node_oracle.h"

namespace quorvix::tools {
namespace {

std::string headersJson(const CurlRequest& request) {
  return json::writeCompact(json::JsonValue(request.headers));
}

std::string repeat(std::string_view piece, std::size_t times) {
  std::string out;
  out.reserve(piece.size() * times);
  for (std::size_t i = 0; i < times; ++i) out += piece;
  return out;
}

TEST(CurlRequest, Method) {
  struct Case {
    std::string input;
    std::string method;
  };
  const Case kCases[] = {
      {"curl https://a.example", "GET"},
      {"curl -X POST https://a.example", "POST"},
      // Kept as written, letter case included.
      {"curl -X post https://a.example", "post"},
      {"curl -X  DELETE https://a.example", "DELETE"},
      {"curl -X\tPATCH https://a.example", "PATCH"},
      {"curl -X\nPUT https://a.example", "PUT"},
      // U+3000 is white space to ECMAScript; U+200B is not.
      {"curl -X\xE3\x80\x80PUT https://a.example", "PUT"},
      {"curl -X\xE2\x80\x8BPUT https://a.example", "GET"},
      // Only word characters belong to the method.
      {"curl -X PO-ST https://a.example", "PO"},
      {"curl -X POST -X PUT https://a.example", "POST"},
      // Neither the long form nor -X glued to its word is recognised.
      {"curl --request PUT https://a.example", "GET"},
      {"curl -XPUT https://a.example", "GET"},
      {"curl -XPUT https://a.example -d 'x'", "POST"},
      // A body option makes the default POST, wherever it stands.
      {"curl -d 'a=1' https://a.example", "POST"},
      {"curl --data-raw '{}' https://a.example", "POST"},
      {"curl --data-binary @file https://a.example", "POST"},
      {"curl --data-urlencode 'q=1' https://a.example", "POST"},
      {"curl https://a.example/x-d y", "POST"},
      // -d needs a blank after it; the trimmed text ends right after it.
      {"curl https://a.example -d\n", "GET"},
      {"curl https://a.example -d\tx", "GET"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(extractCurlRequest(c.input).method, c.method);
  }
}

TEST(CurlRequest, Url) {
  struct Case {
    std::string input;
    std::string url;
  };
  const Case kCases[] = {
      {"curl https://a.example", "https://a.example"},
      {"curl 'https://a.example/p?q=1&r=2'", "https://a.example/p?q=1&r=2"},
      {"curl \"http://a.example\"", "http://a.example"},
      {"curl -s -X POST https://a.example/x -d '{}'", "https://a.example/x"},
      // The address ends at white space or a quote.
      {"curl 'https://a.example/x'\"y\"", "https://a.example/x"},
      {"curl https://a.example/\xC3\xA9t\xC3\xA9 -v", "https://a.example/\xC3\xA9t\xC3\xA9"},
      // The first address after curl wins, also when a header holds another.
      {"curl https://a.example https://b.example", "https://a.example"},
      {"curl 'https://api.example/v1' -H 'origin: https://app.example'", "https://api.example/v1"},
      {"curl -H 'origin: https://app.example' 'https://api.example/v1'", "https://app.example"},
      // An address glued to the text before it does not start a word.
      {"curl -H 'x: y'https://b.example https://c.example", "https://c.example"},
      // The line of curl, or the very start of the lines after it.
      {"curl\nhttps://a.example", "https://a.example"},
      {"curl -s\nhttps://a.example", "https://a.example"},
      {"curl -s\n\n  'https://a.example'", "https://a.example"},
      {"curl -s\xE2\x80\xA8https://a.example", "https://a.example"},
      // Otherwise the first address anywhere.
      {"curl -s\n-H 'referer: https://r.example' https://a.example", "https://r.example"},
      {"wget https://a.example/file", "https://a.example/file"},
      {"see xhttps://a.example", "https://a.example"},
      {"curl\xC2\xA0https://a.example", "https://a.example"},
      // A later curl is tried when an earlier line has no address.
      {"curl -s\n\nnote: curl https://b.example", "https://b.example"},
      // The line that counts is the one where the white space after curl
      // ends, also for a curl that is the last word of a line.
      {"https://z.example curl\n1 https://a.example", "https://a.example"},
      {"https://z.example curl x curl\n y https://a.example", "https://a.example"},
      // Nothing to find.
      {"curl HTTPS://A.EXAMPLE", ""},
      {"curl a.example", ""},
      {"curl ftp://a.example", ""},
      {"curl https://", ""},
      {"curl 'https://'", ""},
      {"", ""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(extractCurlRequest(c.input).url, c.url);
  }
}

TEST(CurlRequest, Headers) {
  struct Case {
    std::string input;
    std::string headers;  // compact JSON
  };
  const Case kCases[] = {
      {"curl https://a.example", "{}"},
      {"curl -H 'Content-Type: application/json' https://a.example",
       R"({"Content-Type":"application/json"})"},
      {"curl -H \"Authorization: Bearer abc\" https://a.example",
       R"({"Authorization":"Bearer abc"})"},
      // The value keeps further colons; both parts are trimmed.
      {"curl -H 'X-Time: 12:30:00' x", R"({"X-Time":"12:30:00"})"},
      {"curl -H '  Spaced \t:  v  ' x", R"({"Spaced":"v"})"},
      {"curl -H 'X-Flag' x", R"({"X-Flag":""})"},
      {"curl -H ': v' x", R"({"":"v"})"},
      // A repeated name keeps its first place and its last value.
      {"curl -H 'A: 1' -H 'B: 2' -H 'A: 3' x", R"({"A":"3","B":"2"})"},
      // Names that are array indices come first, in numeric order.
      {"curl -H 'b: 1' -H '10: 2' -H '2: 3' -H '02: 4' x",
       R"({"2":"3","10":"2","b":"1","02":"4"})"},
      // Quotes of the other kind and backslashes inside apostrophes are text.
      {"curl -H 'X-Q: say \"hi\" C:\\dir' x", R"({"X-Q":"say \"hi\" C:\\dir"})"},
      {"curl -H \"X-Q: it's\" x", R"({"X-Q":"it's"})"},
      // Inside double quotes a backslash escapes ", \, $ and `, and only those.
      {"curl -H \"X-Q: say \\\"hi\\\" \\\\ \\$HOME \\n\" x",
       R"({"X-Q":"say \"hi\" \\ $HOME \\n"})"},
      {"curl -H \"X-Q: a\\\" -H 'B: 1'", R"({"B":"1"})"},
      // A backslash does not carry the argument over a line terminator.
      {"curl -H \"A: b\\\r\" -H 'B: 1' x", R"({"B":"1"})"},
      {"curl -H \"A: b\\\xE2\x80\xA8\" -H 'B: 1' x", R"({"B":"1"})"},
      // The argument may start on the next line but must close on its own.
      {"curl -H\n'A: b' x", R"({"A":"b"})"},
      {"curl -H 'A: b\nc' -H 'B: 1' x", R"({"B":"1"})"},
      {"curl -H 'A: b\xE2\x80\xA8' x", "{}"},
      // No closing quote: skipped, and the scan goes on.
      {"curl -H 'A: b -H \"B: 1\"", R"({"B":"1"})"},
      {"curl -H \"A: b\" -H 'C", R"({"A":"b"})"},
      // A header inside another one's text is part of that text.
      {"curl -H 'A: -H \"B: 1\"' x", R"({"A":"-H \"B: 1\""})"},
      // Not recognised: unquoted arguments, the long form, no white space.
      {"curl -H Accept:x --header 'B: 1' -H'C: 2' x", "{}"},
      // Control characters and non-ASCII text stay as they are.
      {"curl -H 'X-Tab: a\tb' -H 'X-Caf\xC3\xA9: \xF0\x9F\x98\x80' x",
       "{\"X-Tab\":\"a\\tb\",\"X-Caf\xC3\xA9\":\"\xF0\x9F\x98\x80\"}"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(headersJson(extractCurlRequest(c.input)), c.headers);
  }
}

TEST(CurlRequest, Body) {
  struct Case {
    std::string input;
    std::optional<std::string> body;
  };
  const Case kCases[] = {
      {"curl https://a.example", std::nullopt},
      {"curl -d 'a=1&b=2' x", "a=1&b=2"},
      {"curl -X POST x -d '{\"name\":\"Ada\",\"tags\":[\"a\"]}'",
       "{\"name\":\"Ada\",\"tags\":[\"a\"]}"},
      {"curl --data 'x=1' x", "x=1"},
      {"curl -d \"{\\\"a\\\":\\\"C:\\\\\\\\dir\\\"}\" x", "{\"a\":\"C:\\\\dir\"}"},
      {"curl -d \"$HOME\" x", "$HOME"},
      // -d before --data, whatever their order in the command.
      {"curl --data 'b' -d 'a' x", "a"},
      // The first -d decides; an empty one gives no body at all.
      {"curl -d '' --data 'b' x", std::nullopt},
      {"curl -d 'a' -d 'b' x", "a"},
      // A -d whose quote does not close on its line is passed over.
      {"curl -d 'a\nb' -d 'c' x", "c"},
      {"curl -d 'a\nb' --data 'c' x", "c"},
      // Only --data followed by white space takes a body.
      {"curl --data-raw '{\"a\":1}' x", std::nullopt},
      {"curl --data-binary 'a' --data-urlencode 'b' x", std::nullopt},
      // Unquoted bodies are not read.
      {"curl -d a=1 x", std::nullopt},
      {"curl -d\n'a' x", "a"},
      // Found anywhere, not only as a separate word.
      {"curl x-d 'a' x", "a"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(extractCurlRequest(c.input).body, c.body);
  }
}

TEST(CurlRequest, LineContinuations) {
  struct Case {
    std::string input;
    std::string url;
    std::optional<std::string> body;
  };
  const Case kCases[] = {
      // A backslash and line feed become one blank, inside quotes too.
      {"curl \\\n  https://a.example", "https://a.example", std::nullopt},
      {"curl https://a.example \\\n  -d 'a \\\nb'", "https://a.example", "a  b"},
      // With a carriage return in between, nothing is joined.
      {"curl https://a.example \\\r\n  -d 'a \\\r\nb'", "https://a.example", std::nullopt},
      // A doubled backslash: the second one continues the line.
      {"curl -d 'a\\\\\nb' x https://a.example", "https://a.example", "a\\ b"},
      // Surrounding white space is trimmed after joining.
      {"\n\t curl https://a.example \\\n", "https://a.example", std::nullopt},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.input);
    const CurlRequest request = extractCurlRequest(c.input);
    EXPECT_EQ(request.url, c.url);
    EXPECT_EQ(request.body, c.body);
  }
}

// A command as a browser's developer tools copy it for bash.
TEST(CurlRequest, BrowserCopy) {
  const std::string command =
      "curl 'https://api.example.com/v2/orders?limit=20' \\\n"
      "  -H 'accept: application/json, text/plain, */*' \\\n"
      "  -H 'accept-language: en-GB,en;q=0.9' \\\n"
      "  -H 'content-type: application/json' \\\n"
      "  -b 'session=abc123; theme=dark' \\\n"
      "  -H 'origin: https://app.example.com' \\\n"
      "  -H 'referer: https://app.example.com/orders' \\\n"
      "  -H 'sec-ch-ua: \"Chromium\";v=\"124\", \"Not-A.Brand\";v=\"99\"' \\\n"
      "  --data-raw '{\"status\":\"open\",\"page\":2}' \\\n"
      "  --compressed\n";
  const CurlRequest request = extractCurlRequest(command);
  EXPECT_EQ(request.method, "POST");
  EXPECT_EQ(request.url, "https://api.example.com/v2/orders?limit=20");
  EXPECT_EQ(headersJson(request),
            R"({"accept":"application/json, text/plain, */*","accept-language":"en-GB,en;q=0.9",)"
            R"("content-type":"application/json","origin":"https://app.example.com",)"
            R"("referer":"https://app.example.com/orders",)"
            R"("sec-ch-ua":"\"Chromium\";v=\"124\", \"Not-A.Brand\";v=\"99\""})");
  // --data-raw marks a POST but is not read as a body.
  EXPECT_EQ(request.body, std::nullopt);
}

// Every request part found the way the single ECMAScript expressions of the
// rules would find it, compared with node on random commands built from the
// pieces that matter: the address search above all, which is done without
// its one-expression form.
TEST(CurlRequestAgainstNode, RandomCommands) {
  static const std::vector<std::string> kPieces = {
      "curl",
      "curl ",
      " ",
      "  ",
      "\t",
      "\n",
      "\r",
      "\r\n",
      "\\\n",
      "\\\r\n",
      "\xE2\x80\xA8",
      "\xC2\xA0",
      "\xE3\x80\x80",
      "'",
      "\"",
      "\\",
      "\\\"",
      "http://",
      "https://",
      "HTTP://",
      "a",
      "b.c",
      "/p",
      ":",
      " : ",
      "-H ",
      "-H",
      "-H '",
      "-H \"",
      "-d ",
      "-d",
      "-d '",
      "-d \"",
      "--data ",
      "--data '",
      "--data-raw ",
      "-X ",
      "-X",
      "POST",
      "get",
      "1",
      "0",
      "$",
      "x",
      "x: y",
  };
  std::mt19937 random(26);
  std::uniform_int_distribution<std::size_t> piece(0, kPieces.size() - 1);
  std::vector<std::string> inputs;
  for (int i = 0; i < 4000; ++i) {
    const int length = std::uniform_int_distribution<int>(0, 24)(random);
    std::string command;
    for (int j = 0; j < length; ++j) command += kPieces[piece(random)];
    inputs.push_back(command);
  }
  const auto answers = testing::runNodeOnStrings(R"JS((() => {
    const t = s.replace(/\\\n/g, ' ').trim();
    const m = t.match(/-X\s+(\w+)/);
    const method = m ? m[1] : (t.includes('-d ') || t.includes('--data') ? 'POST' : 'GET');
    const u = t.match(/curl\s+(?:.*?\s+)??['"]?(https?:\/\/[^\s'"]+)/) ||
              t.match(/['"]?(https?:\/\/[^\s'"]+)/);
    const quoted = String.raw`\s+(?:'(.*?)'|"((?:[^"\\\n\r\u2028\u2029]|\\.)*)")`;
    const argument = g => g[1] !== undefined ? g[1] : g[2].replace(/\\(["\\$`])/g, '$1');
    const headers = Object.create(null);
    for (const h of t.matchAll(new RegExp('-H' + quoted, 'g'))) {
      const text = argument(h);
      const colon = text.indexOf(':');
      if (colon < 0) headers[text.trim()] = '';
      else headers[text.slice(0, colon).trim()] = text.slice(colon + 1).trim();
    }
    const d = t.match(new RegExp('-d' + quoted)) || t.match(new RegExp('--data' + quoted));
    const body = d ? argument(d) || null : null;
    return JSON.stringify([method, u ? u[1] : '', headers, body]);
  })())JS",
                                                 inputs);
  ASSERT_EQ(answers.size(), inputs.size());
  int withUrl = 0;
  int withHeaders = 0;
  int withBody = 0;
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    SCOPED_TRACE(inputs[i]);
    const CurlRequest request = extractCurlRequest(inputs[i]);
    json::JsonArray parts{json::JsonValue(request.method), json::JsonValue(request.url),
                          json::JsonValue(request.headers),
                          request.body ? json::JsonValue(*request.body) : json::JsonValue()};
    EXPECT_EQ(json::writeCompact(json::JsonValue(std::move(parts))), answers[i]);
    withUrl += !request.url.empty();
    withHeaders += !request.headers.empty();
    withBody += request.body.has_value();
  }
  // The random commands reach every part often enough to mean something.
  EXPECT_GT(withUrl, 800);
  EXPECT_GT(withHeaders, 200);
  EXPECT_GT(withBody, 100);
}

// Hostile commands of about 10 MB. Each is read in one linear pass or a few;
// the quadratic searches they are built against would take minutes here.
TEST(CurlRequest, HostileInputAnswersQuickly) {
  constexpr std::size_t kSize = 10'000'000;
  struct Case {
    std::string name;
    std::string input;
    std::string url;
    std::size_t headerCount;
    std::optional<std::size_t> bodySize;
  };
  const Case kCases[] = {
      {"no address", "curl " + std::string(kSize, 'a'), "", 0, std::nullopt},
      {"curl after curl on one line", repeat("curl ", kSize / 5) + "xhttps://a.example",
       "https://a.example", 0, std::nullopt},
      {"curl on every line", repeat("curl -s\n", kSize / 8) + "xhttps://a.example",
       "https://a.example", 0, std::nullopt},
      {"white space after curl", "curl" + std::string(kSize, ' ') + "xhttps://a.example",
       "https://a.example", 0, std::nullopt},
      {"words after curl", "curl" + repeat(" h", kSize / 2) + " https://a.example",
       "https://a.example", 0, std::nullopt},
      {"schemes without a host", "curl " + repeat("https:// ", kSize / 9), "", 0, std::nullopt},
      {"header that never closes", "curl https://a.example -H '" + std::string(kSize, 'a'),
       "https://a.example", 0, std::nullopt},
      {"header options without quotes", "curl https://a.example " + repeat("-H   ", kSize / 5),
       "https://a.example", 0, std::nullopt},
      {"one header a million times", "curl https://a.example " + repeat("-H 'a: b' ", kSize / 10),
       "https://a.example", 1, std::nullopt},
      {"escapes in a double-quoted body",
       "curl https://a.example -d \"" + repeat("\\\"", kSize / 2) + "\"", "https://a.example", 0,
       kSize / 2},
      {"bodies that never close", "curl https://a.example\n" + repeat("-d \"x\\\"\n", kSize / 8),
       "https://a.example", 0, std::nullopt},
      {"long body", "curl https://a.example -d '" + std::string(kSize, '{') + "'",
       "https://a.example", 0, kSize},
      {"long address", "curl https://" + std::string(kSize, 'a'),
       "https://" + std::string(kSize, 'a'), 0, std::nullopt},
      {"NUL bytes", "curl https://a.example " + std::string(kSize, '\0'), "https://a.example", 0,
       std::nullopt},
      {"line continuations", "curl https://a.example " + repeat("\\\n", kSize / 2),
       "https://a.example", 0, std::nullopt},
      {"unbalanced quotes", "curl " + repeat("'\"", kSize / 2) + " https://a.example",
       "https://a.example", 0, std::nullopt},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const auto start = std::chrono::steady_clock::now();
    const CurlRequest request = extractCurlRequest(c.input);
    const auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_LT(elapsed, std::chrono::seconds(5));
    EXPECT_EQ(request.url, c.url);
    EXPECT_EQ(request.headers.size(), c.headerCount);
    EXPECT_EQ(request.body ? std::optional(request.body->size()) : std::nullopt, c.bodySize);
  }
}

TEST(CurlRequest, NulBytesAreText) {
  using namespace std::string_literals;
  const CurlRequest request =
      extractCurlRequest("curl https://a.example/\0x -H 'A\0: \0' -d '\0'"s);
  EXPECT_EQ(request.url, "https://a.example/\0x"s);
  EXPECT_EQ(headersJson(request), R"({"A\u0000":"\u0000"})");
  EXPECT_EQ(request.body, "\0"s);
}

}  // namespace
}  // namespace quorvix::tools
