#include "url/host.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "json/json_reader.h"
#include "support/node_oracle.h"
#include "url/url.h"

namespace quorvix::url {
namespace {

using json::JsonObject;
using json::JsonValue;

}  // namespace

void PrintTo(const Host& host, std::ostream* out) {
  *out << "Host{" << static_cast<int>(host.kind) << ", \"" << host.text << "\"}";
}

namespace {

// Why the system's ICU 72 (Unicode 15) cannot give the answer that the UTS #46
// conformance data (Unicode 17) expects.
enum class UnicodeChange { SharpS, MappedSince16, IgnoredSince16, AssignedSince17 };

struct Exclusion {
  std::string_view input;
  UnicodeChange reason;
};

// Every case of IdnaTestV2.json that fails only because the IDNA mapping data
// of ICU 72 predates the data's Unicode version. Each one was checked: with
// the changed characters replaced by what the newer table makes of them, ICU 72
// gives the expected host (Extension J aside, which it cannot know). A newer
// ICU makes entries pass, and the test then asks for them to be removed.
constexpr Exclusion kNewerUnicodeCases[] = {
    // U+1E9E LATIN CAPITAL LETTER SHARP S maps to U+00DF since Unicode 15.1;
    // ICU 72 still maps it to "ss".
    {"FA\u1E9E.de", UnicodeChange::SharpS},
    {"FA\u1E9E.DE", UnicodeChange::SharpS},
    // Disallowed up to Unicode 15, mapped since Unicode 16: the Georgian capitals
    // U+10A0..U+10C5, U+10C7 and U+10CD (to U+2D00..), U+04C0 (to U+04CF), U+2132 (to
    // U+214E), U+2183 (to U+2184) and five CJK compatibility ideographs
    // (U+2F868, U+2F874, U+2F91F, U+2F95F, U+2F9BF).
    {"\uF951\U0002F868\U0002F874\U0002F91F\U0002F95F\U0002F9BF", UnicodeChange::MappedSince16},
    {"=\u0338\u1899>\u0338.\u1109\u1169\u11BE-\u1874\u10A0", UnicodeChange::MappedSince16},
    {"\u2260\u1899\u226F.\uC1A3-\u1874\u10A0", UnicodeChange::MappedSince16},
    {"\U0001E925\U000E016E\uFF0E\u1844\u10AE", UnicodeChange::MappedSince16},
    {"\U0001E925\U000E016E.\u1844\u10AE", UnicodeChange::MappedSince16},
    {"\U0001E903\U000E016E.\u1844\u10AE", UnicodeChange::MappedSince16},
    {"\U0001E903.\u1844\u10AE", UnicodeChange::MappedSince16},
    {"\U0001E903\U000E016E\uFF0E\u1844\u10AE", UnicodeChange::MappedSince16},
    {"\U0001E925.\u1844\u10AE", UnicodeChange::MappedSince16},
    {"\u00DF\uFF61\U000102F3\u10AC\u0FB8", UnicodeChange::MappedSince16},
    {"\u00DF\u3002\U000102F3\u10AC\u0FB8", UnicodeChange::MappedSince16},
    {"SS\u3002\U000102F3\u10AC\u0FB8", UnicodeChange::MappedSince16},
    {"Ss\u3002\U000102F3\u10AC\u0FB8", UnicodeChange::MappedSince16},
    {"SS.\U000102F3\u10AC\u0FB8", UnicodeChange::MappedSince16},
    {"Ss.\U000102F3\u10AC\u0FB8", UnicodeChange::MappedSince16},
    {"SS\uFF61\U000102F3\u10AC\u0FB8", UnicodeChange::MappedSince16},
    {"Ss\uFF61\U000102F3\u10AC\u0FB8", UnicodeChange::MappedSince16},
    {"\u10BA\U000102F8\U000E0104\u3002\U0001D7DD\uD7F6\u103A", UnicodeChange::MappedSince16},
    {"\u10BA\U000102F8\U000E0104\u30025\uD7F6\u103A", UnicodeChange::MappedSince16},
    {"\u10BA\U000102F8.5\uD7F6\u103A", UnicodeChange::MappedSince16},
    {"\uA846\u3002\u2183\u0FB5\uB1AE-", UnicodeChange::MappedSince16},
    {"\uA846\u3002\u2183\u0FB5\u1102\u116A\u11C1-", UnicodeChange::MappedSince16},
    {"\u2132\u17D2.=\u0338", UnicodeChange::MappedSince16},
    {"\u2132\u17D2.\u2260", UnicodeChange::MappedSince16},
    {"\uA9D0\u04C0\u1BAA\u08F6\uFF0E\uB235", UnicodeChange::MappedSince16},
    {"\uA9D0\u04C0\u1BAA\u08F6\uFF0E\u1102\u116F\u11BC", UnicodeChange::MappedSince16},
    {"\uA9D0\u04C0\u1BAA\u08F6.\uB235", UnicodeChange::MappedSince16},
    {"\uA9D0\u04C0\u1BAA\u08F6.\u1102\u116F\u11BC", UnicodeChange::MappedSince16},
    {"\u3002\u3002\u10A3\u226F", UnicodeChange::MappedSince16},
    {"\u3002\u3002\u10A3>\u0338", UnicodeChange::MappedSince16},
    {"SS\uAAF6\u18A5.\u22B6\u10C1\u10B6", UnicodeChange::MappedSince16},
    {"Ss\uAAF6\u18A5.\u22B6\u10C1\u2D16", UnicodeChange::MappedSince16},
    {"\u10BA.\u03A3", UnicodeChange::MappedSince16},
    {"\u10BA.\u03C2", UnicodeChange::MappedSince16},
    {"\u10BA.\u03C3", UnicodeChange::MappedSince16},
    {"\u10A1\u755D.<\u0338", UnicodeChange::MappedSince16},
    {"\u10A1\u755D.\u226E", UnicodeChange::MappedSince16},
    {"\u03C2\u10C5\u3002\u075A", UnicodeChange::MappedSince16},
    {"\u03A3\u10C5\u3002\u075A", UnicodeChange::MappedSince16},
    {"\u03A3\u10C5.\u075A", UnicodeChange::MappedSince16},
    {"\U00010A57.\u10A9\u10B5", UnicodeChange::MappedSince16},
    {"\U00010A57.\u10A9\u2D15", UnicodeChange::MappedSince16},
    {"\u10B5\u3002\u06F0\u226E\u00DF\u0745", UnicodeChange::MappedSince16},
    {"\u10B5\u3002\u06F0<\u0338\u00DF\u0745", UnicodeChange::MappedSince16},
    {"\u10B5\u3002\u06F0\u226ESS\u0745", UnicodeChange::MappedSince16},
    {"\u10B5\u3002\u06F0<\u0338SS\u0745", UnicodeChange::MappedSince16},
    {"\u10B5\u3002\u06F0\u226ESs\u0745", UnicodeChange::MappedSince16},
    {"\u10B5\u3002\u06F0<\u0338Ss\u0745", UnicodeChange::MappedSince16},
    {"\u10B5.\u06F0<\u0338SS\u0745", UnicodeChange::MappedSince16},
    {"\u10B5.\u06F0\u226ESS\u0745", UnicodeChange::MappedSince16},
    {"\u10B5.\u06F0\u226ESs\u0745", UnicodeChange::MappedSince16},
    {"\u10B5.\u06F0<\u0338Ss\u0745", UnicodeChange::MappedSince16},
    {"\u10B6\u0366.", UnicodeChange::MappedSince16},
    {"\u08BB.\u10A3\U0001E012", UnicodeChange::MappedSince16},
    {"\u650C\uABED.\u1896-\u10B8", UnicodeChange::MappedSince16},
    {"\U0001F0B4\u10AB.\u226E", UnicodeChange::MappedSince16},
    {"\U0001F0B4\u10AB.<\u0338", UnicodeChange::MappedSince16},
    {"\u10C1\u10B16\u0318\u3002\u00DF\u1B03", UnicodeChange::MappedSince16},
    {"\u10C1\u10B16\u0318\u3002SS\u1B03", UnicodeChange::MappedSince16},
    {"\u10C1\u2D116\u0318\u3002Ss\u1B03", UnicodeChange::MappedSince16},
    {"\u10C1\u10B16\u0318.SS\u1B03", UnicodeChange::MappedSince16},
    {"\u10C1\u2D116\u0318.Ss\u1B03", UnicodeChange::MappedSince16},
    // Disallowed up to Unicode 15, ignored (dropped) since Unicode 16: the Hangul
    // fillers U+115F, U+1160, U+FFA0, the Khmer inherent vowel U+17B4 and the
    // musical beam and tie controls U+1D173..U+1D17A.
    {"\u06B9\uFF0E\u1873\u115F", UnicodeChange::IgnoredSince16},
    {"\u06B9.\u1873\u115F", UnicodeChange::IgnoredSince16},
    {"\U0001F57C\uFF0E\uFFA0", UnicodeChange::IgnoredSince16},
    {"\U0001F57C.\u1160", UnicodeChange::IgnoredSince16},
    {"\U0001D175\u30029\U0001E008\u4B3A1.", UnicodeChange::IgnoredSince16},
    {"\u17B4.\uCB87-", UnicodeChange::IgnoredSince16},
    {"\u17B4.\u110D\u1170\u11AE-", UnicodeChange::IgnoredSince16},
    // CJK Unified Ideographs Extension J (U+323B0..), assigned in Unicode 17 and so
    // unassigned, hence disallowed, for ICU 72.
    {"\U0003293120.\u97F3.\uA8661.", UnicodeChange::AssignedSince17},
    {"\U00032B9A9\uA369\u17D3.ss", UnicodeChange::AssignedSince17},
    {"\U00032B9A9\uA369\u17D3.SS", UnicodeChange::AssignedSince17},
};

std::optional<UnicodeChange> exclusionOf(std::string_view input) {
  const auto* found =
      std::find_if(std::begin(kNewerUnicodeCases), std::end(kNewerUnicodeCases),
                   [&](const Exclusion& exclusion) { return exclusion.input == input; });
  if (found == std::end(kNewerUnicodeCases)) return std::nullopt;
  return found->reason;
}

// The web-platform-tests form of the UTS #46 conformance data: each input is
// the host of "https://INPUT/x"; a null output means the URL is refused.
TEST(HostTest, PassesTheIdnaTestsBarNewerUnicode) {
  const std::string text =
      testing::readFile(QUORVIX_SOURCE_DIR "/tests/conformance/IdnaTestV2.json");
  const auto document = json::readJson(text);
  ASSERT_TRUE(document.has_value()) << document.error().description;
  std::size_t cases = 0;
  std::size_t excluded[4] = {};
  for (const JsonValue& entry : document->asArray()) {
    if (!entry.isObject()) continue;  // comments
    const JsonObject& test = entry.asObject();
    const std::string& input = test.find("input")->asString();
    if (input.empty()) continue;  // a special URL cannot have an empty host
    ++cases;
    const JsonValue* output = test.find("output");
    const auto url = parseUrl("https://" + input + "/x");
    const bool matches = output->isNull()
                             ? !url.has_value()
                             : url && url->hostname() == output->asString() &&
                                   url->href() == "https://" + output->asString() + "/x";
    SCOPED_TRACE("input: " + input);
    if (const auto reason = exclusionOf(input)) {
      ++excluded[static_cast<int>(*reason)];
      EXPECT_FALSE(matches) << "passes now: remove it from kNewerUnicodeCases";
      continue;
    }
    EXPECT_TRUE(matches) << "expected " << (output->isNull() ? "failure" : output->asString())
                         << ", got " << (url ? url->hostname() : "failure");
  }
  EXPECT_EQ(cases, 2670u);
  EXPECT_EQ(excluded[static_cast<int>(UnicodeChange::SharpS)], 2u);
  EXPECT_EQ(excluded[static_cast<int>(UnicodeChange::MappedSince16)], 62u);
  EXPECT_EQ(excluded[static_cast<int>(UnicodeChange::IgnoredSince16)], 7u);
  EXPECT_EQ(excluded[static_cast<int>(UnicodeChange::AssignedSince17)], 3u);
}

// The options the URL Standard gives UTS #46, seen through their effects.
TEST(HostTest, MapsUnicodeDomainsWithTheUrlStandardOptions) {
  struct Case {
    std::string_view domain;
    std::optional<std::string_view> ascii;
  };
  const Case kCases[] = {
      {"M\xC3\x9CNCHEN.de", "xn--mnchen-3ya.de"},
      {"fa\xC3\x9F.de", "xn--fa-hia.de"},  // not transitional: ß stays ß
      {"a\xC2\xAD"
       "b.de",
       "ab.de"},  // the soft hyphen is ignored
      {"\xEF\xBC\xA1\xEF\xBC\x8E"
       "com",
       "a.com"},                             // fullwidth letter and full stop
      {"-x\xC3\xA9-.de", "xn---x--cma.de"},  // hyphens not checked
      {"a.\xD7\x90", "a.xn--4db"},
      {"1.\xD7\x90", std::nullopt},  // in a Bidi domain every label keeps the Bidi rule
      {"\xD7\x90"
       "a",
       std::nullopt},  // a right-to-left label with a left-to-right letter
      {"a\xE2\x80\x8C"
       "b",
       std::nullopt},                          // a zero width non-joiner out of context
      {"xn--ls8h.xn--ZZ", "xn--ls8h.xn--zz"},  // ASCII is only lower-cased
      {"\xC3\xA9.xn--zz", std::nullopt},       // unless the domain needs UTS #46 anyway
      {"\xE2\x91\xA0.com", "1.com"},           // mapped to a digit label: checked as IPv4 later
      {"a%b.com", std::nullopt},               // forbidden domain code point
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.domain);
    EXPECT_EQ(domainToAscii(c.domain), c.ascii);
  }
}

TEST(HostTest, ReadsIpv4NumberForms) {
  struct Case {
    std::string_view input;
    std::optional<std::string_view> address;
  };
  const Case kCases[] = {
      {"192.168.0.1", "192.168.0.1"},
      {"0xC0.0250.0.1", "192.168.0.1"},  // hexadecimal and octal parts
      {"3232235521", "192.168.0.1"},     // one number fills all four bytes
      {"192.11010049", "192.168.0.1"},   // the last part fills what is left
      {"192.168.1", "192.168.0.1"},
      {"0x", "0.0.0.0"},        // "0x" alone is zero
      {"1.2.3.4.", "1.2.3.4"},  // one trailing dot is allowed
      {"4294967295", "255.255.255.255"},
      {"4294967296", std::nullopt},
      {"256.0.0.1", std::nullopt},  // only the last part may exceed 255
      {"1.2.3.4.5", std::nullopt},
      {"1.2.3.09", std::nullopt},  // 9 is no octal digit
      {"1..2", std::nullopt},
      {"99999999999999999999999999", std::nullopt},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.input);
    const auto address = parseIpv4(c.input);
    ASSERT_EQ(address.has_value(), c.address.has_value());
    if (address) {
      EXPECT_EQ(serializeIpv4(*address), *c.address);
    }
  }
}

TEST(HostTest, TellsWhichDomainsEndInANumber) {
  struct Case {
    std::string_view domain;
    bool endsInNumber;
  };
  const Case kCases[] = {
      {"example.com", false}, {"example.1", true}, {"example.1.", true}, {"a.0x", true},
      {"a.0xg", false},       {"a.09", true},      {"1.a", false},       {"", false},
      {".", false},           {"a..", false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.domain);
    EXPECT_EQ(endsInANumber(c.domain), c.endsInNumber);
  }
}

TEST(HostTest, CompressesTheFirstLongestZeroRunOfIpv6) {
  struct Case {
    std::string_view input;
    std::optional<std::string_view> serialized;
  };
  const Case kCases[] = {
      {"0:0:0:0:0:0:0:1", "::1"},
      {"1:0:0:2:0:0:0:3", "1:0:0:2::3"},       // the longer run wins
      {"1:0:0:2:0:0:3:4", "1::2:0:0:3:4"},     // equal runs: the first
      {"1:0:2:3:4:5:6:7", "1:0:2:3:4:5:6:7"},  // a single zero stays
      {"::", "::"},
      {"1::", "1::"},
      {"ABCD:0DB8::", "abcd:db8::"},
      {"::ffff:192.168.0.1", "::ffff:c0a8:1"},  // an embedded IPv4 address
      {"::1:2:3:4:5:6:7:8", std::nullopt},
      {"1:2:3:4:5:6:7", std::nullopt},
      {"1:::2", std::nullopt},
      {"::1.2.3", std::nullopt},
      {"::01.2.3.4", std::nullopt},  // no leading zeros in the IPv4 part
      {"12345::", std::nullopt},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.input);
    const auto address = parseIpv6(c.input);
    ASSERT_EQ(address.has_value(), c.serialized.has_value());
    if (address) {
      EXPECT_EQ(serializeIpv6(*address), *c.serialized);
    }
  }
}

TEST(HostTest, ParsesEachKindOfHost) {
  struct Case {
    std::string_view input;
    bool isOpaque;
    std::optional<Host> host;
  };
  const Case kCases[] = {
      {"EXAMPLE.com", false, Host{HostKind::Domain, "example.com"}},
      {"%45xample.com", false, Host{HostKind::Domain, "example.com"}},  // escapes decoded first
      {"b\xC3\xBC"
       "cher.de",
       false, Host{HostKind::Domain, "xn--bcher-kva.de"}},
      {"0x7f.1", false, Host{HostKind::Ipv4, "127.0.0.1"}},
      {"[::1]", false, Host{HostKind::Ipv6, "[::1]"}},
      {"[::1]", true, Host{HostKind::Ipv6, "[::1]"}},
      {"[::1", false, std::nullopt},
      {"a b", false, std::nullopt},
      {"a%20b", false, std::nullopt},  // forbidden once decoded
      {"a%", false, std::nullopt},
      {"%C3%28", false, std::nullopt},  // not UTF-8: U+FFFD is disallowed
      {"EXAMPLE.com", true, Host{HostKind::Opaque, "EXAMPLE.com"}},
      {"a%20b\xC3\xA9", true, Host{HostKind::Opaque, "a%20b%C3%A9"}},
      {"0x7f.1", true, Host{HostKind::Opaque, "0x7f.1"}},
      {"", true, Host{HostKind::Empty, ""}},
      {"a b", true, std::nullopt},
      {"a^b", true, std::nullopt},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(parseHost(c.input, c.isOpaque), c.host);
  }
}

}  // namespace
}  // namespace quorvix::url
