#include "url/url.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "json/json_reader.h"
#include "support/node_oracle.h"
#include "url/form_urlencoded.h"

namespace quorvix::url {
namespace {

using json::JsonObject;
using json::JsonValue;

std::string member(const JsonObject& object, std::string_view key) {
  const JsonValue* value = object.find(key);
  return value != nullptr && value->isString() ? value->asString() : std::string();
}

// Every component the URL class exposes, in one comparable value.
struct Components {
  std::string href, origin, protocol, username, password, host, hostname, port, pathname, search,
      hash;
  friend bool operator==(const Components&, const Components&) = default;
};

Components componentsOf(const Url& url) {
  return {url.href(),     url.origin(), url.protocol(), url.username(), url.password(), url.host(),
          url.hostname(), url.port(),   url.pathname(), url.search(),   url.hash()};
}

std::ostream& operator<<(std::ostream& out, const Components& c) {
  return out << "href=" << c.href << " origin=" << c.origin << " protocol=" << c.protocol
             << " username=" << c.username << " password=" << c.password << " host=" << c.host
             << " hostname=" << c.hostname << " port=" << c.port << " pathname=" << c.pathname
             << " search=" << c.search << " hash=" << c.hash;
}

std::expected<Url, UrlError> parseWithBase(const std::string& input,
                                           const std::optional<std::string>& base) {
  if (!base) return parseUrl(input);
  const auto baseUrl = parseUrl(*base);
  if (!baseUrl) return baseUrl;
  return parseUrl(input, &*baseUrl);
}

// The web-platform-tests cases for the URL constructor.
TEST(UrlTest, PassesTheWebPlatformTests) {
  const std::string text =
      testing::readFile(QUORVIX_SOURCE_DIR "/tests/conformance/urltestdata.json");
  const auto document = json::readJson(text);
  ASSERT_TRUE(document.has_value()) << document.error().description;
  std::size_t cases = 0;
  for (const JsonValue& entry : document->asArray()) {
    if (!entry.isObject()) continue;  // comments
    const JsonObject& test = entry.asObject();
    ++cases;
    const std::string input = member(test, "input");
    std::optional<std::string> base;
    if (const JsonValue* value = test.find("base"); value != nullptr && value->isString()) {
      base = value->asString();
    }
    SCOPED_TRACE("input: " + input + "  base: " + base.value_or("(none)"));
    const auto url = parseWithBase(input, base);
    if (test.contains("failure")) {
      EXPECT_FALSE(url.has_value()) << componentsOf(*url);
      continue;
    }
    if (!url) {
      ADD_FAILURE() << "refused, error " << static_cast<int>(url.error());
      continue;
    }
    const Components expected{
        member(test, "href"),     test.contains("origin") ? member(test, "origin") : url->origin(),
        member(test, "protocol"), member(test, "username"),
        member(test, "password"), member(test, "host"),
        member(test, "hostname"), member(test, "port"),
        member(test, "pathname"), member(test, "search"),
        member(test, "hash")};
    EXPECT_EQ(componentsOf(*url), expected);
  }
  EXPECT_EQ(cases, 891u);
}

// What the deep links of the launcher read: the host or first segment as the
// tool word, the path, and the "q" parameter of the query.
TEST(UrlTest, ExposesTheRecordBehindTheSerialisations) {
  struct Case {
    std::string_view input;
    std::optional<HostKind> host;
    std::string_view pathname;
    bool opaquePath;
    std::optional<std::string_view> query;
    std::optional<std::string_view> fragment;
  };
  const Case kCases[] = {
      {"quorvix://json?q=%7B%22a%22%3A1%7D", HostKind::Opaque, "", false, "q=%7B%22a%22%3A1%7D",
       std::nullopt},
      {"quorvix://json/%7B%7D", HostKind::Opaque, "/%7B%7D", false, std::nullopt, std::nullopt},
      {"quorvix:json/x y", std::nullopt, "json/x y", true, std::nullopt, std::nullopt},
      {"quorvix:///json", HostKind::Empty, "/json", false, std::nullopt, std::nullopt},
      {"http://h/?#", HostKind::Domain, "/", false, "", ""},  // empty, not absent
      {"http://1.2.3.4/", HostKind::Ipv4, "/", false, std::nullopt, std::nullopt},
      {"http://[::1]/", HostKind::Ipv6, "/", false, std::nullopt, std::nullopt},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.input);
    const auto url = parseUrl(c.input);
    ASSERT_TRUE(url.has_value());
    ASSERT_EQ(url->hostRecord().has_value(), c.host.has_value());
    if (c.host) {
      EXPECT_EQ(url->hostRecord()->kind, *c.host);
    }
    EXPECT_EQ(url->pathname(), c.pathname);
    EXPECT_EQ(url->hasOpaquePath(), c.opaquePath);
    EXPECT_EQ(url->query(), c.query);
    EXPECT_EQ(url->fragment(), c.fragment);
  }
  const auto deepLink = parseUrl("quorvix://json?q=%7B%22a%22%3A+1%7D&x=2");
  ASSERT_TRUE(deepLink.has_value());
  const std::vector<FormPair> pairs = parseFormUrlencoded(deepLink->query().value_or(""));
  const std::vector<FormPair> expected = {{"q", "{\"a\": 1}"}, {"x", "2"}};
  EXPECT_EQ(pairs, expected);
}

TEST(UrlTest, ReportsWhyAUrlIsRefused) {
  struct Case {
    std::string_view input;
    UrlError error;
  };
  const Case kCases[] = {
      {"example.com/path", UrlError::MissingScheme}, {"http://", UrlError::HostMissing},
      {"http://user@/", UrlError::HostMissing},      {"http://exa mple.com", UrlError::InvalidHost},
      {"http://[::1/", UrlError::InvalidHost},       {"http://1.2.3.256/", UrlError::InvalidHost},
      {"http://h:65536/", UrlError::InvalidPort},    {"http://h:8o/", UrlError::InvalidPort},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.input);
    const auto url = parseUrl(c.input);
    ASSERT_FALSE(url.has_value());
    EXPECT_EQ(url.error(), c.error);
  }
}

// Inputs of many megabytes, in the shapes that could make a parser slow
// (quadratic ICU work over many labels, path segments removed one by one,
// rescans of the authority) or deep. Each must finish quickly and give the
// answer a small input of the same shape gives.
TEST(UrlTest, ParsesHugeInputsInLinearTime) {
  const auto repeat = [](std::string_view unit, std::size_t bytes) {
    std::string out;
    out.reserve(bytes + unit.size());
    while (out.size() < bytes) out += unit;
    return out;
  };
  constexpr std::size_t kSize = 2 << 20;
  struct Case {
    std::string name;
    std::string input;
    bool parses;
  };
  const Case kCases[] = {
      {"slashes", "http://h/" + std::string(kSize, '/'), true},
      {"dot segments", "http://h/" + repeat("a/../%2e%2E/", kSize), true},
      {"long ASCII host", "http://" + std::string(kSize, 'a') + "/", true},
      {"many non-ASCII labels", "http://" + repeat("\xC3\xBC.", kSize) + "/", true},
      {"fullwidth separators", "http://" + repeat("\xC3\xBC\xEF\xBC\x8E", kSize) + "/", true},
      {"many labels, Bidi rule kept", "http://" + repeat("a.", kSize) + "1.\xD7\x90/", false},
      {"one long non-ASCII label", "http://" + repeat("\xC3\xBC", kSize) + "/", false},
      {"port digits", "http://h:" + std::string(kSize, '1') + "/", false},
      {"at signs", "http://" + std::string(kSize, '@') + "h/", true},
      {"dots as IPv4", "http://" + std::string(kSize, '.') + "1/", false},
      {"IPv6 colons", "http://[" + std::string(kSize, ':') + "]/", false},
      {"query to escape", "http://h/?" + std::string(kSize, '"'), true},
      {"opaque path of spaces", "foo:" + std::string(kSize, ' ') + "x", true},
      {"no scheme", std::string(kSize, 'a'), false},
      {"lone surrogates", "http://h/" + repeat("\xED\xA0\x80", kSize), true},
      {"tabs and newlines", "http://h/" + repeat("a\t\n", kSize), true},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const auto started = std::chrono::steady_clock::now();
    const auto url = parseUrl(c.input);
    EXPECT_EQ(url.has_value(), c.parses);
    if (url) {
      EXPECT_GE(url->href().size(), 9u);
    }
    // Generous for a loaded machine; a quadratic pass would take minutes.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20));
  }
}

// Random URLs of every shape, parsed here and by node's URL class.
class UrlGenerator {
 public:
  explicit UrlGenerator(unsigned seed) : random_(seed) {}

  std::string absolute() {
    std::string url(pick(kSchemes));
    url += pick(kAfterScheme);
    url += pick(kUserinfo);
    url += pick(kHosts);
    url += pick(kPorts);
    return withNoise(url + path() + std::string(pick(kQueries)) + std::string(pick(kFragments)));
  }

  std::string relative() {
    std::string url(pick(kRelativeStarts));
    return withNoise(url + path() + std::string(pick(kQueries)) + std::string(pick(kFragments)));
  }

 private:
  static constexpr std::string_view kSchemes[] = {
      "http", "https",      "HTTP",       "hTtPs",    "ws",    "wss",  "ftp",
      "file", "FILE",       "blob:https", "blob:foo", "foo",   "sc",   "a+b-c.d",
      "data", "javascript", "mailto",     "urn",      "1http", "h ttp"};
  static constexpr std::string_view kAfterScheme[] = {
      "://", "://", "://", "://", ":", ":/", ":\\\\", ":///", ":\\/", ":/\\", "://///"};
  static constexpr std::string_view kUserinfo[] = {"",      "",      "",
                                                   "",      "user@", "user:pass@",
                                                   "@",     "a@b@",  "us er:p%41ss@",
                                                   "u:@",   ":p@",   "\xC3\xBC:\xC3\x9F@",
                                                   "a:b:c@"};
  static constexpr std::string_view kHosts[] = {
      "example.com",
      "EXAMPLE.com",
      "example.com.",
      "a.b.c",
      "m\xC3\xBCnchen.de",
      "xn--mnchen-3ya.de",
      "fa\xC3\x9F.de",
      "\xE4\xBE\x8B\xE3\x81\x88.\xE3\x83\x86\xE3\x82\xB9\xE3\x83\x88",
      "\xD8\xA7\xD9\x84\xD8\xB9\xD8\xB1\xD8\xA8\xD9\x8A\xD8\xA9.com",
      "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D.com",
      "\xEF\xBC\xA1\xEF\xBC\x8E"
      "com",
      "192.168.0.1",
      "0x7f.1",
      "0300.0250.0.1",
      "4294967295",
      "4294967296",
      "1.2.3.4.",
      "1.2.3.09",
      "0x",
      "1.2.3.4.5",
      "999999999999",
      "[::1]",
      "[1:0:0:2::3]",
      "[::ffff:1.2.3.4]",
      "[1:2:3:4:5:6:7:8]",
      "[::1",
      "[0:0::0:0:8]",
      "[::1.2.3]",
      "%41.com",
      "a%2eb",
      "%F0%9F%92%A9.com",
      "a b",
      "a<b",
      "a%00b",
      "a^b",
      "",
      "localhost",
      "LOCALHOST",
      "a..b",
      ".",
      "xn--ls8h",
      "ex%ample",
      "h\xE2\x80\x8Dx",
      "\xC2\xAD",
      "%zz",
      "a.xn--pokxncvks",
      "XN--ZZ",
      "x "};
  static constexpr std::string_view kPorts[] = {
      "",      "",       "",       "",    ":",   ":80",         ":443",
      ":0080", ":65535", ":65536", ":8a", ":21", ":00000000001"};
  static constexpr std::string_view kSegments[] = {"a",        "b",
                                                   "",         ".",
                                                   "..",       "%2e",
                                                   "%2E%2e",   ".%2e",
                                                   "%2e.",     "b c",
                                                   "\xC3\xA9", "C:",
                                                   "c|",       "%zz",
                                                   "{x}",      "`",
                                                   "\"",       "<>",
                                                   "'",        "^",
                                                   "a%2Fb",    "\xF0\x9F\x98\x80",
                                                   "x;y=z",    "@:"};
  static constexpr std::string_view kQueries[] = {
      "", "", "", "?", "?a=1&b=2", "?q=a+b%20c", "?'\"<>`", "?\xC3\xA9", "? sp ace", "??"};
  static constexpr std::string_view kFragments[] = {"",       "",          "",   "#",   "#frag",
                                                    "# x`<>", "#\xC3\xA9", "##", "#%20"};
  static constexpr std::string_view kRelativeStarts[] = {"",
                                                         "/",
                                                         "//",
                                                         "\\",
                                                         "\\\\",
                                                         "../",
                                                         "./",
                                                         "..\\",
                                                         "?",
                                                         "#",
                                                         "http:",
                                                         "https:",
                                                         "file:",
                                                         "C:/",
                                                         "c|",
                                                         "/C|/",
                                                         "//host",
                                                         "///",
                                                         "%2e%2e/",
                                                         "\\\\server\\share",
                                                         "http://other/",
                                                         "sc:"};

  template <std::size_t N>
  std::string_view pick(const std::string_view (&choices)[N]) {
    return choices[std::uniform_int_distribution<std::size_t>(0, N - 1)(random_)];
  }
  bool chance(int percent) { return std::uniform_int_distribution<int>(0, 99)(random_) < percent; }

  std::string path() {
    std::string out;
    const int segments = std::uniform_int_distribution<int>(0, 4)(random_);
    for (int i = 0; i < segments; ++i) {
      out += chance(85) ? "/" : "\\";
      out += pick(kSegments);
    }
    return out;
  }

  // Tabs and newlines anywhere, C0 controls and spaces around.
  std::string withNoise(std::string url) {
    if (chance(15)) {
      const auto at = std::uniform_int_distribution<std::size_t>(0, url.size())(random_);
      url.insert(at, chance(50) ? "\t" : "\n");
    }
    if (chance(10)) url = " \x01" + url;
    if (chance(10)) url += "\x1F ";
    return url;
  }

  std::mt19937 random_;
};

// Where node 20's URL parser (ada 2.9) answers otherwise, and why: three
// rules of the URL Standard changed after it was written, and it deviates
// from the standard in two more places.
enum class NodeDifference {
  None,
  CaretInPath,              // "^" joined the path percent-encode set
  SpaceBeforeOpaqueSuffix,  // a space ending an opaque path before "?" or "#" is escaped
  AsciiDomainKept,          // ASCII domains are only lower-cased, never refused by UTS #46
  EmptiedNonSpecialPath,    // ada drops the empty segment "/.." leaves in "sc://h/.."
  InputAgainstOpaqueBase,   // ada resolves any input holding "#" against an opaque path
};
constexpr std::size_t kNodeDifferences = 6;

std::string joined(const Components& c) {
  return c.href + "\n" + c.origin + "\n" + c.protocol + "\n" + c.username + "\n" + c.password +
         "\n" + c.host + "\n" + c.hostname + "\n" + c.port + "\n" + c.pathname + "\n" + c.search +
         "\n" + c.hash;
}

std::string replaceAll(std::string_view text, std::string_view from, std::string_view to) {
  std::string out;
  std::size_t start = 0;
  for (std::size_t at = text.find(from); at != std::string_view::npos;
       at = text.find(from, start)) {
    out.append(text.substr(start, at - start)).append(to);
    start = at + from.size();
  }
  return out.append(text.substr(start));
}

// The components with another pathname, the href following it.
Components withPathname(Components c, const Url& url, std::string pathname) {
  const std::size_t tail = url.pathname().size() + (url.query() ? url.query()->size() + 1 : 0) +
                           (url.fragment() ? url.fragment()->size() + 1 : 0);
  const std::string prefix = c.href.substr(0, c.href.size() - tail);
  c.href = prefix + pathname + c.href.substr(prefix.size() + c.pathname.size());
  c.pathname = std::move(pathname);
  return c;
}

// Our answer as node would give it if `difference` were the only one, or
// nothing when it cannot apply.
std::optional<std::string> asNodeWouldHaveIt(const std::string& input, const Url* base,
                                             const std::expected<Url, UrlError>& url,
                                             NodeDifference difference) {
  if (!url) {
    // The standard resolves only a lone fragment against an opaque path.
    const bool againstOpaque = base != nullptr && base->hasOpaquePath() &&
                               url.error() == UrlError::MissingScheme &&
                               input.find('#') != std::string::npos;
    if (difference == NodeDifference::InputAgainstOpaqueBase && againstOpaque) return "resolved";
    return std::nullopt;
  }
  const Components c = componentsOf(*url);
  switch (difference) {
    case NodeDifference::None:
      return joined(c);
    case NodeDifference::CaretInPath:
      if (c.pathname.find("%5E") == std::string::npos) return std::nullopt;
      return joined(withPathname(c, *url, replaceAll(c.pathname, "%5E", "^")));
    case NodeDifference::SpaceBeforeOpaqueSuffix:
      if (!url->hasOpaquePath() || !c.pathname.ends_with("%20")) return std::nullopt;
      return joined(withPathname(c, *url, c.pathname.substr(0, c.pathname.size() - 3) + " "));
    case NodeDifference::AsciiDomainKept: {
      const auto hasAceLabel = [](const Url& u) {
        const auto& host = u.hostRecord();
        return host && host->kind == HostKind::Domain &&
               host->text.find("xn--") != std::string::npos;
      };
      if (hasAceLabel(*url)) return "FAIL";
      // A blob URL takes its origin from the URL in its path.
      const auto inner =
          url->scheme() == "blob" ? parseUrl(c.pathname) : std::expected<Url, UrlError>();
      if (!inner || !hasAceLabel(*inner)) return std::nullopt;
      Components opaque = c;
      opaque.origin = "null";
      return joined(opaque);
    }
    case NodeDifference::EmptiedNonSpecialPath: {
      const bool doubleDot = input.find("..") != std::string::npos ||
                             input.find("%2e") != std::string::npos ||
                             input.find("%2E") != std::string::npos;
      if (url->isSpecial() || url->hasOpaquePath() || c.pathname != "/" || !doubleDot) {
        return std::nullopt;
      }
      return joined(withPathname(c, *url, ""));
    }
    case NodeDifference::InputAgainstOpaqueBase:
      return std::nullopt;
  }
  return std::nullopt;
}

struct Comparison {
  std::size_t failedBoth = 0;
  std::size_t differences[kNodeDifferences] = {};
  std::vector<std::string> unexplained;

  std::size_t alike() const { return differences[0]; }
};

std::string escaped(std::string_view text) {
  std::string out;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", byte);
      out += hex;
    } else {
      out += c;
    }
  }
  return out;
}

Comparison compareWithNode(const std::vector<std::string>& inputs, const Url* base,
                           const std::string& expression) {
  const std::vector<std::string> node = testing::runNodeOnStrings(expression, inputs);
  Comparison comparison;
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    const auto url = parseUrl(inputs[i], base);
    if (!url && node[i] == "FAIL") {
      ++comparison.failedBoth;
      continue;
    }
    bool explained = false;
    for (std::size_t d = 0; d < kNodeDifferences && !explained; ++d) {
      const auto expected = asNodeWouldHaveIt(inputs[i], base, url, static_cast<NodeDifference>(d));
      // Where node resolves what we refuse, any answer of node's will do.
      if (expected == node[i] || (expected == "resolved" && node[i] != "FAIL")) {
        ++comparison.differences[d];
        explained = true;
      }
    }
    if (!explained) {
      comparison.unexplained.push_back(escaped(inputs[i]) +
                                       "\n  ours: " + (url ? url->href() : "FAIL") +
                                       "\n  node: " + node[i].substr(0, node[i].find('\n')));
    }
  }
  return comparison;
}

void report(const std::string& what, const Comparison& c) {
  std::printf(
      "%s: %zu alike, %zu refused by both; node differs by caret %zu, opaque space %zu, "
      "ASCII domain %zu, emptied path %zu, opaque base %zu\n",
      what.c_str(), c.alike(), c.failedBoth, c.differences[1], c.differences[2], c.differences[3],
      c.differences[4], c.differences[5]);
  EXPECT_TRUE(c.unexplained.empty()) << c.unexplained.size() << " unexplained differences";
  for (std::size_t i = 0; i < c.unexplained.size() && i < 30; ++i) {
    ADD_FAILURE() << c.unexplained[i];
  }
}

constexpr std::string_view kNodeComponents =
    "[u.href,u.origin,u.protocol,u.username,u.password,u.host,u.hostname,u.port,u.pathname,"
    "u.search,u.hash].join('\\n')";

TEST(UrlTest, AgreesWithNodeOnAbsoluteUrls) {
  UrlGenerator generator(20240611);
  std::vector<std::string> inputs;
  for (int i = 0; i < 3000; ++i) inputs.push_back(generator.absolute());
  const std::string expression = "(() => { try { const u = new URL(s); return " +
                                 std::string(kNodeComponents) +
                                 "; } catch (e) { return 'FAIL'; } })()";
  const Comparison c = compareWithNode(inputs, nullptr, expression);
  report("absolute", c);
  // Enough of each kind for the comparison to mean something.
  EXPECT_GT(c.alike(), 1000u);
  EXPECT_GT(c.failedBoth, 300u);
}

TEST(UrlTest, AgreesWithNodeOnRelativeUrls) {
  const std::string_view kBases[] = {"http://user:pass@example.com:8080/a/b/c?q=1#f",
                                     "file:///C:/dir/file", "file://server/share/x",
                                     "sc://host/dir/file", "about:blank"};
  UrlGenerator generator(7);
  for (const std::string_view base : kBases) {
    SCOPED_TRACE("base: " + std::string(base));
    const auto baseUrl = parseUrl(base);
    ASSERT_TRUE(baseUrl.has_value());
    std::vector<std::string> inputs;
    for (int i = 0; i < 600; ++i) inputs.push_back(generator.relative());
    const std::string expression = "(() => { try { const u = new URL(s, '" + std::string(base) +
                                   "'); return " + std::string(kNodeComponents) +
                                   "; } catch (e) { return 'FAIL'; } })()";
    report("relative to " + std::string(base), compareWithNode(inputs, &*baseUrl, expression));
  }
}

}  // namespace
}  // namespace quorvix::url
