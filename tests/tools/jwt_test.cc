/*
 * Exercises the token tools: detecting and decoding a JWT, explaining it, and generating one from
 * a JSON payload. Decoding splits the text at its dots, reads header and payload as Base64 JSON,
 * and derives the algorithm, times and status that the tests look up in the result's meta. Time
 * comes from a fixed clock in the fixture, so status and generated claims are the same on each
 * run. Claim conversion follows JavaScript, and one test compares it with a real engine. The later
 * tests feed generated tokens back to the decoder and run both directions on very large inputs.
 */
#include "tools/jwt.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "support/no_random.h"
#include "support/node_oracle.h"
#include "tools/base64.h"

namespace quorvix::tools {
namespace {

// This is a whole number of seconds, so an `exp` of 1700000000 equals now exactly and can test the
// boundary between valid and expired.
constexpr std::int64_t kNowMs = 1'700'000'000'000;  // 2023-11-14T22:13:20.000Z
constexpr std::string_view kHs256Header = R"({"alg":"HS256","typ":"JWT"})";

// The environment follows later changes to clock_: a test can call clock_.set and the next tool
// call sees the new time. clock_ and random_ must be declared before env_, which is built from
// them.
class JwtTest : public ::testing::Test {
 protected:
  platform::FixedClock clock_{kNowMs};
  NoRandom random_;
  ToolEnv env_{clock_, random_};
};

// Only header and payload are encoded. The signature is appended as given, so a test can pass text
// there that is not Base64.
std::string token(std::string_view header, std::string_view payload,
                  std::string_view signature = "sig") {
  return encodeBase64Url(header) + "." + encodeBase64Url(payload) + "." + std::string(signature);
}

// Turns a missing entry into a visible text, so a table can expect absence with the same string
// comparison it uses for values.
std::string metaOf(const ToolResult& result, std::string_view key) {
  const std::string* value = result.findMeta(key);
  return value ? *value : "(none)";
}

// The middle segment of a generated token, decoded.
std::string payloadOf(const ToolResult& generated) {
  const std::string_view token = generated.copyText();
  const std::size_t first = token.find('.');
  // The second search starts one past the first dot, and the length leaves out both dots: in
  // "ab.cde.f" they stand at 2 and 6, which gives 6 - 2 - 1 = 3 characters, "cde".
  const std::size_t second = token.find('.', first + 1);
  return decodeBase64(token.substr(first + 1, second - first - 1)).value_or("(undecodable)");
}

// ---- jwt ---------------------------------------------------------------------

TEST(JwtDetectTest, ClaimsThreeBase64UrlSegmentsStartingWithBraces) {
  struct Case {
    std::string text;
    bool claimed;
  };
  // "eyJ" is how Base64 begins for an object text that opens with a brace, a quote and a letter.
  // Detection is stricter than decoding: an empty signature or a line break inside a segment is
  // refused here, yet jwtExecute accepts both.
  const Case kCases[] = {
      {"eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiIxIn0.c2ln", true},
      {"  eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiIxIn0.c2ln\n", true},
      {"eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiIxIn0.", false},  // empty signature
      {"eyJ.eyJzdWIiOiIxIn0.c2ln", false},               // nothing after eyJ
      {"eyJhbGciOiJIUzI1NiJ9.eyJzdWIi\nOiIxIn0.c2ln", false},
      {"eyJhbGciOiJIUzI1NiJ9.abc.c2ln", false},
      {"eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiIxIn0.c2ln.more", false},
      {"eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiIxIn0.c2l=", false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(jwtDetect(c.text), c.claimed);
  }
}

// The output shows header and payload, but only the payload is copied. The `exp` lies 3,600
// seconds after the clock, hence one hour later and "valid". Meta is compared as a whole, so the
// order of its entries counts too.
TEST_F(JwtTest, ShowsPrettyHeaderAndPayload) {
  const ToolResult result =
      jwtExecute(token(kHs256Header, R"({"sub":"1","exp":1700003600,"iat":1700000000})"), env_);
  ASSERT_TRUE(result.success) << result.error;
  EXPECT_EQ(result.output.view(),
            "Header: {\n  \"alg\": \"HS256\",\n  \"typ\": \"JWT\"\n}\n\n"
            "Payload: {\n  \"sub\": \"1\",\n  \"exp\": 1700003600,\n  \"iat\": 1700000000\n}");
  EXPECT_EQ(result.copyText(),
            "{\n  \"sub\": \"1\",\n  \"exp\": 1700003600,\n  \"iat\": 1700000000\n}");
  const Meta expected = {{"alg", "HS256"},
                         {"expires", "2023-11-14T23:13:20.000Z"},
                         {"issued", "2023-11-14T22:13:20.000Z"},
                         {"status", "\u2713 valid"}};
  EXPECT_EQ(result.meta, expected);
}

TEST_F(JwtTest, ClaimsBecomeTimesAndStatus) {
  struct Case {
    std::string payload;
    std::string expires;
    std::string issued;
    std::string status;
  };
  // A claim is in seconds and is multiplied by 1000: 1.0005 gives 1000.5 ms, cut to 1000. The
  // number 0 means no claim, but the text "0" and an empty array are truthy in JavaScript, so they
  // count as claims that convert to 0. Status depends on `exp` alone, which is why a payload with
  // only `iat` has none. Years past 9999 are written with a sign and six digits.
  const Case kCases[] = {
      {R"({"exp":1})", "1970-01-01T00:00:01.000Z", "(none)", "\u2717 expired"},
      {R"({"exp":1700003600})", "2023-11-14T23:13:20.000Z", "(none)", "\u2713 valid"},
      // Equal to now is expired; a thousandth of a second later is not.
      {R"({"exp":1700000000})", "2023-11-14T22:13:20.000Z", "(none)", "\u2717 expired"},
      {R"({"exp":1700000000.001})", "2023-11-14T22:13:20.001Z", "(none)", "\u2713 valid"},
      // Fractions of a millisecond go toward zero.
      {R"({"exp":1.0005})", "1970-01-01T00:00:01.000Z", "(none)", "\u2717 expired"},
      {R"({"exp":-1.5})", "1969-12-31T23:59:58.500Z", "(none)", "\u2717 expired"},
      {R"({"exp":-0.0005})", "1970-01-01T00:00:00.000Z", "(none)", "\u2717 expired"},
      // Texts and other values convert as ECMAScript's ToNumber does.
      {R"({"exp":"1700003600"})", "2023-11-14T23:13:20.000Z", "(none)", "\u2713 valid"},
      {R"({"exp":" 1e9 "})", "2001-09-09T01:46:40.000Z", "(none)", "\u2717 expired"},
      {R"({"exp":"0x10"})", "1970-01-01T00:00:16.000Z", "(none)", "\u2717 expired"},
      {R"({"exp":"0"})", "1970-01-01T00:00:00.000Z", "(none)", "\u2717 expired"},
      {R"({"exp":true})", "1970-01-01T00:00:01.000Z", "(none)", "\u2717 expired"},
      {R"({"exp":[]})", "1970-01-01T00:00:00.000Z", "(none)", "\u2717 expired"},
      {R"({"exp":[[5]]})", "1970-01-01T00:00:05.000Z", "(none)", "\u2717 expired"},
      {R"({"exp":["7"]})", "1970-01-01T00:00:07.000Z", "(none)", "\u2717 expired"},
      // Dates reach 8.64e12 seconds either side of 1970.
      {R"({"exp":8.64e12})", "+275760-09-13T00:00:00.000Z", "(none)", "\u2713 valid"},
      {R"({"iat":-8.64e12})", "(none)", "-271821-04-20T00:00:00.000Z", "(none)"},
      {R"({"iat":253402300800})", "(none)", "+010000-01-01T00:00:00.000Z", "(none)"},
      // 0, false, null and "" mean "no claim".
      {R"({"exp":0,"iat":false})", "(none)", "(none)", "(none)"},
      {R"({"exp":null,"iat":""})", "(none)", "(none)", "(none)"},
      {R"({"iat":1,"exp":2})", "1970-01-01T00:00:02.000Z", "1970-01-01T00:00:01.000Z",
       "\u2717 expired"},
      // Only an object carries claims.
      {R"([{"exp":1}])", "(none)", "(none)", "(none)"},
      {R"("exp")", "(none)", "(none)", "(none)"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.payload);
    const ToolResult result = jwtExecute(token(kHs256Header, c.payload), env_);
    ASSERT_TRUE(result.success) << result.error;
    EXPECT_EQ(metaOf(result, "expires"), c.expires);
    EXPECT_EQ(metaOf(result, "issued"), c.issued);
    EXPECT_EQ(metaOf(result, "status"), c.status);
  }
}

TEST_F(JwtTest, ClaimsThatGiveNoTimeFail) {
  // One bad claim fails the entire decode; it is not just left out of meta. [1,2] converts through
  // the text "1,2" and [true] through "true", and neither is a number. The last payload is barely
  // past the limit: as doubles, 8640000000000.001 times 1000 comes to 8.64e15 + 1, one millisecond
  // too many.
  const std::string kPayloads[] = {
      R"({"exp":"soon"})",
      R"({"exp":{}})",
      R"({"exp":[1,2]})",
      R"({"exp":[true]})",
      R"({"exp":8.64e12001})",
      R"({"exp":1e300})",
      R"({"iat":"abc"})",
      R"({"iat":-8.6400000001e12})",
      R"({"exp":8640000000000.001})",
  };
  for (const auto& payload : kPayloads) {
    SCOPED_TRACE(payload);
    const ToolResult result = jwtExecute(token(kHs256Header, payload), env_);
    EXPECT_FALSE(result.success);
    EXPECT_EQ(result.error, "Failed to decode JWT");
    EXPECT_TRUE(result.output.empty());
  }
}

// The claim conversion and the time text against a JavaScript engine's own
// `new Date(claim * 1000).toISOString()`.
TEST_F(JwtTest, ClaimConversionMatchesJavaScript) {
  // Each entry is JSON source for the value of `exp`, so texts carry their own escaped quotes. The
  // blank at the end of "8.64e12 " falls outside the number and is plain JSON white space.
  const std::vector<std::string> claims = {
      "1",
      "-1",
      "1.5",
      "-1.5",
      "0.0001",
      "-0.0009",
      "1e9",
      "1e12",
      "8.64e12",
      "-8.64e12",
      "8.64e12 ",
      "253402300799.999",
      "-62198755200",
      "-62198755200.001",
      "true",
      "\"12\"",
      "\" 12 \"",
      "\"1_0\"",
      "\"0b101\"",
      "\"0o17\"",
      "\"Infinity\"",
      "\"-1e3\"",
      "\".5\"",
      "\"5.\"",
      "\"1e1000\"",
      "[]",
      "[[]]",
      "[null]",
      "[\"3\"]",
      "[3.25]",
      "[false]",
      "[[1],[2]]",
      "{}",
      "{\"a\":1}",
      "1e-7",
      "-1e-7",
      "1700000000",
      "1700000000.0005",
      "1700000000.001",
      "\"\\u00a01\\u2003\"",
  };
  // The script yields "none" for a falsy claim, otherwise the time followed by whether it is later
  // than now. Its literal 1700000000000 repeats kNowMs and must change together with it. An
  // unrepresentable date makes toISOString throw, which the loop below recognises by the "THROW:"
  // prefix.
  const auto expected = testing::runNodeOnStrings(
      "(() => { const v = JSON.parse(s); if (!v) return 'none';"
      " return new Date(v * 1000).toISOString() + ' ' + (v * 1000 > 1700000000000); })()",
      claims);
  for (std::size_t i = 0; i < claims.size(); ++i) {
    SCOPED_TRACE(claims[i]);
    const ToolResult result = jwtExecute(token("{}", "{\"exp\":" + claims[i] + "}"), env_);
    // This must be tested first, because for such a claim the decoder has to fail and the success
    // check below would stop the test.
    if (expected[i].starts_with("THROW:")) {
      EXPECT_EQ(result.error, "Failed to decode JWT");
      continue;
    }
    ASSERT_TRUE(result.success) << result.error;
    if (expected[i] == "none") {
      EXPECT_EQ(metaOf(result, "expires"), "(none)");
      continue;
    }
    // The comparison with now uses the product before its fraction is dropped. A claim of
    // 1700000000.0005 is shown as exactly now, 22:13:20.000Z, but 1700000000000.5 is greater than
    // now, so it is still "valid".
    const bool valid = expected[i].ends_with("true");
    EXPECT_EQ(metaOf(result, "expires") + (valid ? " true" : " false"), expected[i]);
    EXPECT_EQ(metaOf(result, "status"), valid ? "\u2713 valid" : "\u2717 expired");
  }
}

TEST_F(JwtTest, AlgorithmIsShownAsText) {
  struct Case {
    std::string header;
    std::string alg;
  };
  // Falsy values and headers that are not objects give "unknown". Other values are turned into
  // text: numbers in JavaScript's spelling, so 1e21 becomes "1e+21", and objects as compact JSON.
  const Case kCases[] = {
      {R"({"alg":"RS256"})", "RS256"},
      {R"({"typ":"JWT"})", "unknown"},
      {R"({"alg":null})", "unknown"},
      {R"({"alg":false})", "unknown"},
      {R"({"alg":0})", "unknown"},
      {R"({"alg":""})", "unknown"},
      {R"({"alg":5})", "5"},
      {R"({"alg":1e21})", "1e+21"},
      {R"({"alg":true})", "true"},
      {R"({"alg":{"x":[1]}})", R"({"x":[1]})"},
      {R"(["alg"])", "unknown"},
      {R"("HS256")", "unknown"},
      {"7", "unknown"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.header);
    const ToolResult result = jwtExecute(token(c.header, "{}"), env_);
    ASSERT_TRUE(result.success) << result.error;
    // Comparing the complete meta also proves that an empty payload adds no expiry, issue time or
    // status.
    EXPECT_EQ(result.meta, (Meta{{"alg", c.alg}}));
  }
}

TEST_F(JwtTest, MalformedTokensFail) {
  const std::string payload = encodeBase64Url(R"({"sub":"1"})");
  const std::string header = encodeBase64Url(R"({"alg":"HS256"})");
  struct Case {
    std::string input;
    std::string error;
  };
  // The number of parts is checked before any decoding. ".." has three parts, all empty, so it
  // passes the count and fails afterwards, while "...." has five and never gets that far. A null
  // header or payload is refused, although other scalars such as 42 are accepted as a payload.
  const Case kCases[] = {
      {"", "Invalid JWT: expected 3 parts"},
      {"   \n", "Invalid JWT: expected 3 parts"},
      {header + "." + payload, "Invalid JWT: expected 3 parts"},
      {header + "." + payload + ".a.b", "Invalid JWT: expected 3 parts"},
      {header + "." + payload + ".a.b.c", "Invalid JWT: expected 3 parts"},
      {"....", "Invalid JWT: expected 3 parts"},
      {"..", "Failed to decode JWT"},
      {"." + payload + ".sig", "Failed to decode JWT"},
      {header + "..sig", "Failed to decode JWT"},
      // A length that leaves 1 over from 4 is never Base64.
      {header + "." + payload + "A.sig", "Failed to decode JWT"},
      {header + ".e30!.sig", "Failed to decode JWT"},
      {header + ".é.sig", "Failed to decode JWT"},
      {header + "." + encodeBase64Url("hello") + ".sig", "Failed to decode JWT"},
      {header + "." + encodeBase64Url("{\"a\":1") + ".sig", "Failed to decode JWT"},
      {header + "." + encodeBase64Url("null") + ".sig", "Failed to decode JWT"},
      {encodeBase64Url("null") + "." + payload + ".sig", "Failed to decode JWT"},
      // Bytes that are not UTF-8, and a surrogate written in UTF-8 form.
      {header + "." + encodeBase64Url("{\"a\":\"\xff\"}") + ".sig", "Failed to decode JWT"},
      {header + "." + encodeBase64Url("{\"a\":\"\xed\xa0\x80\"}") + ".sig", "Failed to decode JWT"},
      // A byte-order mark is not JSON white space.
      {header + "." + encodeBase64Url("\xef\xbb\xbf{}") + ".sig", "Failed to decode JWT"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.input);
    const ToolResult result = jwtExecute(c.input, env_);
    EXPECT_FALSE(result.success);
    EXPECT_EQ(result.error, c.error);
    EXPECT_TRUE(result.output.empty());
  }
}

TEST_F(JwtTest, SegmentsDecodeForgivingly) {
  struct Case {
    std::string name;
    std::string input;
    std::string payload;  // the copy value
  };
  const std::string header = encodeBase64Url(R"({"alg":"none"})");
  // Both Base64 alphabets, padding and white space inside a segment are accepted, and the
  // signature is not decoded at all. Blanks around the token include the wide space U+3000. A lone
  // surrogate has no UTF-8 form, so it stays an escape in the copied text.
  const Case kCases[] = {
      {"padded", header + "." + encodeBase64(R"({"a":1})") + ".x", "{\n  \"a\": 1\n}"},
      {"standard alphabet +", header + ".eyJhIjoifn5+In0=.x", "{\n  \"a\": \"~~~\"\n}"},
      {"standard alphabet /", header + ".eyJhIjoiPj4/In0=.x", "{\n  \"a\": \">>?\"\n}"},
      {"line break inside", header + ".eyJh\r\nIjox fQ.x", "{\n  \"a\": 1\n}"},
      {"blanks around", "\n\t " + header + ".eyJhIjoxfQ.x \u3000", "{\n  \"a\": 1\n}"},
      {"signature ignored", header + ".eyJhIjoxfQ.!!not base64!!", "{\n  \"a\": 1\n}"},
      {"empty signature", header + ".eyJhIjoxfQ.", "{\n  \"a\": 1\n}"},
      {"UTF-8 text", header + "." + encodeBase64Url("{\"name\":\"Zoë 日本 😀\"}") + ".x",
       "{\n  \"name\": \"Zoë 日本 😀\"\n}"},
      {"lone surrogate escape", header + "." + encodeBase64Url(R"({"a":"\ud800"})") + ".x",
       "{\n  \"a\": \"\\ud800\"\n}"},
      {"scalar payload", header + "." + encodeBase64Url("42") + ".x", "42"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const ToolResult result = jwtExecute(c.input, env_);
    ASSERT_TRUE(result.success) << result.error;
    EXPECT_EQ(result.copyText(), c.payload);
  }
}

TEST_F(JwtTest, ExplainsAlgorithmStatusAndExpiry) {
  struct Case {
    std::string input;
    std::string explanation;
  };
  // The explanation draws on the same results as decoding, so a failure returns the error text
  // itself. Status and expiry lines appear only when there is an `exp`; the first case also has an
  // `iat`, which is not mentioned.
  const Case kCases[] = {
      {token(kHs256Header, R"({"exp":1,"iat":1})"),
       "This is a JSON Web Token (JWT).\nAlgorithm: HS256\nStatus: \u2717 expired\n"
       "Expires: 1970-01-01T00:00:01.000Z"},
      {token(kHs256Header, R"({"exp":1700003600})"),
       "This is a JSON Web Token (JWT).\nAlgorithm: HS256\nStatus: \u2713 valid\n"
       "Expires: 2023-11-14T23:13:20.000Z"},
      {token("{}", R"({"sub":"1"})"), "This is a JSON Web Token (JWT).\nAlgorithm: unknown"},
      {"", "Invalid JWT: expected 3 parts"},
      {token(kHs256Header, R"({"exp":"soon"})"), "Failed to decode JWT"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(jwtExplain(c.input, env_), c.explanation);
  }
}

// ---- jwtgen ------------------------------------------------------------------

TEST_F(JwtTest, GeneratesTheDefaultToken) {
  // Blank input selects a built-in payload. Its `iat` is the clock in seconds and its `exp` lies
  // 7,200 seconds later: 1700000000 + 7200 = 1700007200.
  const ToolResult result = jwtGenExecute("  ", env_);
  ASSERT_TRUE(result.success) << result.error;
  const std::string token =
      "eyJhbGciOiJIUzI1NiIsInR5cCI6IkpXVCJ9."
      "eyJzdWIiOiJ1c2VyXzEiLCJuYW1lIjoiVGVzdCBVc2VyIiwiaWF0IjoxNzAwMDAwMDAwLCJleHAiOjE3MDAwMDcyMDB9"
      "."
      "test-signature";
  // Labels are padded to 13 characters so that the values line up. The payload is shown in pretty
  // form, while the token itself carries the compact form.
  EXPECT_EQ(result.output.view(),
            "Token        " + token +
                "\n\n"
                "Header       {\"alg\":\"HS256\",\"typ\":\"JWT\"}\n"
                "Payload      {\n  \"sub\": \"user_1\",\n  \"name\": \"Test User\",\n"
                "  \"iat\": 1700000000,\n  \"exp\": 1700007200\n}\n"
                "Expires      2023-11-15T00:13:20.000Z");
  EXPECT_EQ(result.copyText(), token);
  EXPECT_EQ(result.meta, (Meta{{"alg", "HS256"}}));
}

TEST_F(JwtTest, GeneratorFillsMissingClaims) {
  struct Case {
    std::string input;
    std::string payload;  // compact, as carried in the token
    std::string expires;
  };
  // This is the fixture's clock plus 7,200 seconds, the expiry shown when the input does not
  // decide it.
  const std::string kTwoHoursOn = "2023-11-15T00:13:20.000Z";
  // Missing claims are appended, `iat` before `exp`, after the members already given. With an
  // `iat` of 1000 the expiry is 1000 + 7200 = 8200 seconds, or 02:16:40. An `iat` given as text
  // stays text in the token even where its number is used for `exp`. Arrays are carried unchanged,
  // yet the expiry line still shows two hours from now.
  const Case kCases[] = {
      {R"({"sub":"x"})", R"({"sub":"x","iat":1700000000,"exp":1700007200})", kTwoHoursOn},
      {" {\"sub\": \"x\"}\n", R"({"sub":"x","iat":1700000000,"exp":1700007200})", kTwoHoursOn},
      // A falsy claim is replaced where it stands.
      {R"({"iat":0,"sub":"x"})", R"({"iat":1700000000,"sub":"x","exp":1700007200})", kTwoHoursOn},
      {R"({"exp":false,"iat":""})", R"({"exp":1700007200,"iat":1700000000})", kTwoHoursOn},
      // `exp` follows a given `iat`; a given `exp` stays.
      {R"({"iat":1000})", R"({"iat":1000,"exp":8200})", "1970-01-01T02:16:40.000Z"},
      {R"({"exp":1e10})", R"({"exp":10000000000,"iat":1700000000})", "2286-11-20T17:46:40.000Z"},
      // Array-index keys come first, as in every JSON object here.
      {R"({"b":1,"2":2})", R"({"2":2,"b":1,"iat":1700000000,"exp":1700007200})", kTwoHoursOn},
      // Arrays take no claims.
      {"[1,2]", "[1,2]", kTwoHoursOn},
      {"[]", "[]", kTwoHoursOn},
      // Claims that are not numbers (our choice): a numeric text counts as
      // its number, anything else as now; an `exp` that is no time is shown
      // as JavaScript shows an invalid date.
      {R"({"iat":"1000"})", R"({"iat":"1000","exp":8200})", "1970-01-01T02:16:40.000Z"},
      {R"({"iat":"abc"})", R"({"iat":"abc","exp":1700007200})", kTwoHoursOn},
      {R"({"exp":"soon"})", R"({"exp":"soon","iat":1700000000})", "Invalid Date"},
      {R"({"exp":1e300})", R"({"exp":1e+300,"iat":1700000000})", "Invalid Date"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.input);
    const ToolResult result = jwtGenExecute(c.input, env_);
    ASSERT_TRUE(result.success) << result.error;
    // The payload is read back out of the token, so this checks what is really carried and not the
    // pretty form on display.
    EXPECT_EQ(payloadOf(result), c.payload);
    EXPECT_TRUE(result.copyText().starts_with("eyJhbGciOiJIUzI1NiIsInR5cCI6IkpXVCJ9."));
    EXPECT_TRUE(result.copyText().ends_with(".test-signature"));
    // The expiry is the last line and has no line break after it, so matching the end of the
    // output is enough.
    EXPECT_TRUE(result.output.view().ends_with("\nExpires      " + c.expires));
  }
}

TEST_F(JwtTest, GeneratorRefusesWhatIsNoPayload) {
  // Only objects and arrays can be payloads here; scalars are valid JSON but are refused with the
  // same error as broken text. Blank input is not in this list because it selects the default
  // payload.
  for (const std::string input : {"not json", "{", "{\"a\":1,}", "5", "\"text\"", "null", "true"}) {
    SCOPED_TRACE(input);
    const ToolResult result = jwtGenExecute(input, env_);
    EXPECT_FALSE(result.success);
    EXPECT_EQ(result.error, "Invalid JSON payload");
    EXPECT_TRUE(result.output.empty());
  }
}

TEST_F(JwtTest, GeneratorTakesWholeSecondsOfTheClock) {
  struct Case {
    std::int64_t nowMs;
    std::string payload;
  };
  // Milliseconds are rounded down, not toward zero: -1500 ms becomes -2 seconds, and `exp` is then
  // -2 + 7200 = 7198. At 999 ms the second is 0, and the generated `iat` of 0 is still written.
  const Case kCases[] = {
      {1'700'000'000'999, R"({"iat":1700000000,"exp":1700007200})"},
      {-1'500, R"({"iat":-2,"exp":7198})"},
      {999, R"({"iat":0,"exp":7200})"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.nowMs);
    // Changes the clock behind env_, so the call below runs at this case's time.
    clock_.set(c.nowMs);
    const ToolResult result = jwtGenExecute("{}", env_);
    ASSERT_TRUE(result.success) << result.error;
    EXPECT_EQ(payloadOf(result), c.payload);
  }
}

TEST_F(JwtTest, GeneratedTokensDecode) {
  // The empty input covers the default payload, the second covers text outside ASCII, and the
  // array covers a payload without claims.
  for (const std::string input : {"", R"({"sub":"Zoë 日本","admin":true})", "[1,{\"a\":null}]"}) {
    SCOPED_TRACE(input);
    const ToolResult generated = jwtGenExecute(input, env_);
    ASSERT_TRUE(generated.success);
    const ToolResult decoded = jwtExecute(generated.copyText(), env_);
    ASSERT_TRUE(decoded.success) << decoded.error;
    // Only the first entry is compared, since the object payloads also bring times and a status
    // while the array does not.
    EXPECT_EQ(decoded.meta.front(), (std::pair<std::string, std::string>{"alg", "HS256"}));
    // Generator and decoder must print the payload identically, so the decoder's copied text has
    // to appear word for word after the generator's label.
    EXPECT_NE(generated.output.view().find("Payload      " + std::string(decoded.copyText())),
              std::string_view::npos);
  }
}

// ---- large inputs ------------------------------------------------------------

TEST_F(JwtTest, HundredMegabyteInputsFinish) {
  constexpr std::size_t kSize = 100'000'000;
  {
    // Base64 turns 3 bytes into 4 characters, so 75,000,000 letters give an encoded segment of
    // about 100 million characters. The braces around each part free its strings before the next
    // part allocates its own.
    const std::string payload = "{\"data\":\"" + std::string(kSize / 4 * 3, 'a') + "\"}";
    const ToolResult result = jwtExecute(token(kHs256Header, payload), env_);
    ASSERT_TRUE(result.success) << result.error;
    EXPECT_EQ(result.copyText().size(), payload.size() + 5);  // pretty adds "\n  ", " " and "\n"
  }
  {
    const std::string payload = "{\"data\":\"" + std::string(kSize, 'a') + "\"}";
    const ToolResult result = jwtGenExecute(payload, env_);
    ASSERT_TRUE(result.success) << result.error;
    EXPECT_GT(result.copyText().size(), kSize);
  }
  // The input is nothing but separators, so it would split into 100,000,001 parts; it has to be
  // refused by count.
  EXPECT_EQ(jwtExecute(std::string(kSize, '.'), env_).error, "Invalid JWT: expected 3 parts");
  // Two dots make exactly three parts, so this one passes the count and has to fail in decoding,
  // with a huge header and an empty payload.
  EXPECT_EQ(jwtExecute("eyJ" + std::string(kSize, 'a') + "..", env_).error, "Failed to decode JWT");
  // Unclosed brackets nested this deep must end in the ordinary error and not exhaust the stack.
  EXPECT_EQ(jwtGenExecute(std::string(kSize, '['), env_).error, "Invalid JSON payload");
}

}  // namespace
}  // namespace quorvix::tools
