/*
 * Checks the rule that lets a request in, the address and policy texts built from port and token,
 * how tokens are made and how secrets are compared. No server runs here: a PageDoor is made for
 * port 4567 with a fixed token and asked directly. The rules stand in tables of cases, and a
 * counting source in place of the random one makes a token predictable.
 */
#include "shell/page_door.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <optional>
#include <set>
#include <string>

namespace quorvix::shell {
namespace {

constexpr std::string_view kToken = "00112233445566778899aabbccddeeff";

TEST(PageDoor, AdmitsOnlyTheTokenOurHostAndOurOrigin) {
  using Text = std::optional<std::string_view>;
  struct Case {
    const char* name;
    Text host, origin, token;
    bool admitted;
  };
  // A missing header and an empty one are different: without an origin the request is admitted,
  // with an empty origin it is refused.
  const Text none;
  const Text host = "127.0.0.1:4567";
  const Text token = kToken;
  // The refused cases change one part of an admitted request, so a failure points at the check
  // that let it through.
  const Case kCases[] = {
      {"token and host, no origin (not a browser)", host, none, token, true},
      {"our own origin", host, "http://127.0.0.1:4567", token, true},
      {"no token", host, none, none, false},
      {"empty token", host, none, "", false},
      {"wrong token", host, none, "00112233445566778899aabbccddeefe", false},
      {"token cut short", host, none, "00112233445566778899aabbccddeef", false},
      {"token run long", host, none, "00112233445566778899aabbccddeeff0", false},
      {"token in upper case", host, none, "00112233445566778899AABBCCDDEEFF", false},
      {"no host", none, none, token, false},
      {"localhost (a rebound name would look like this)", "localhost:4567", none, token, false},
      {"foreign host", "evil.example:4567", none, token, false},
      {"other port", "127.0.0.1:4568", none, token, false},
      {"host without port", "127.0.0.1", none, token, false},
      {"two hosts joined", "127.0.0.1:4567, evil.example", none, token, false},
      {"foreign origin", host, "http://evil.example", token, false},
      {"origin on another port", host, "http://127.0.0.1:4568", token, false},
      {"https origin", host, "https://127.0.0.1:4567", token, false},
      {"opaque origin", host, "null", token, false},
      {"origin with a path", host, "http://127.0.0.1:4567/", token, false},
      {"empty origin", host, "", token, false},
  };
  const PageDoor door(4567, std::string(kToken));
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(door.admits(DoorRequest{c.host, c.origin, c.token}), c.admitted);
  }
}

TEST(PageDoor, NamesItsAddressAndPolicy) {
  const PageDoor door(4567, std::string(kToken));
  EXPECT_EQ(door.pageUrl(), "http://127.0.0.1:4567/?token=00112233445566778899aabbccddeeff");
  EXPECT_EQ(door.origin(), "http://127.0.0.1:4567");
  const std::string policy = door.contentSecurityPolicy();
  // The parts may stand in any order. The semicolon after the port matters: without it, port 45678
  // or a further source after ours would pass too.
  for (const char* part :
       {"default-src 'none'", "script-src 'unsafe-inline'", "style-src 'unsafe-inline'",
        "connect-src ws://127.0.0.1:4567;", "img-src data:", "media-src data:"}) {
    SCOPED_TRACE(part);
    EXPECT_NE(policy.find(part), std::string::npos) << policy;
  }
}

class CountingRandom final : public platform::RandomSource {
 public:
  void fill(std::span<std::byte> out) override {
    // 17 is 0x11, so the bytes run 0x00, 0x11, 0x22 up to 15 * 17 = 255 = 0xff, and sixteen of
    // them spell out the hex digits in pairs. `next_` carries on from one call to the next.
    for (std::byte& b : out) b = static_cast<std::byte>(next_++ * 17);
  }

 private:
  unsigned next_ = 0;
};

TEST(PageDoor, TokensAre128RandomBitsInHex) {
  CountingRandom counting;
  // The first byte must come out as "00": dropping leading zeros would make the token shorter.
  EXPECT_EQ(newDoorToken(counting), "00112233445566778899aabbccddeeff");

  platform::SystemRandom random;
  std::set<std::string> seen;
  for (int i = 0; i < 20; ++i) {
    const std::string token = newDoorToken(random);
    EXPECT_EQ(token.size(), 32u);
    EXPECT_EQ(token.find_first_not_of("0123456789abcdef"), std::string::npos) << token;
    seen.insert(token);
  }
  // Among 128-bit values a repeat within 20 draws is as good as impossible, so one would mean the
  // source is not random.
  EXPECT_EQ(seen.size(), 20u);
}

TEST(PageDoor, SameSecretComparesWholeTexts) {
  struct Case {
    std::string_view given, secret;
    bool same;
  };
  // The texts differ at the last byte, at the first, or in length either way. The last pair needs
  // its explicit length of 3: read as C strings, both would end at the zero byte and be the same
  // "a".
  const Case kCases[] = {
      {"abc", "abc", true},
      {"", "", true},
      {"abd", "abc", false},
      {"bbc", "abc", false},
      {"ab", "abc", false},
      {"abcd", "abc", false},
      {std::string_view("a\0c", 3), std::string_view("a\0d", 3), false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.given) + " / " + std::string(c.secret));
    EXPECT_EQ(sameSecret(c.given, c.secret), c.same);
  }
}

}  // namespace
}  // namespace quorvix::shell
