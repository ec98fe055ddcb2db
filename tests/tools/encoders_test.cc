#include "tools/encoders.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "support/no_random.h"
#include "tools/base64.h"
#include "tools/url_parse_tool.h"

namespace quorvix::tools {
namespace {

class EncodersTest : public ::testing::Test {
 protected:
  platform::FixedClock clock_{0};
  NoRandom random_;
  ToolEnv env_{clock_, random_};
};

// A successful result whose output is also its copy value.
void expectAnswer(const ToolResult& result, std::string_view output) {
  ASSERT_TRUE(result.success) << result.error;
  EXPECT_EQ(result.output.view(), output);
  ASSERT_TRUE(result.copyValue.has_value());
  EXPECT_EQ(result.copyValue->view(), output);
  EXPECT_TRUE(result.error.empty());
}

std::string actionOf(const ToolResult& result) {
  const std::string* action = result.findMeta("action");
  return action ? *action : "(none)";
}

TEST_F(EncodersTest, Base64ChoosesItsDirection) {
  struct Case {
    std::string input;
    std::string output;
  };
  const Case kCases[] = {
      {"aGk=", "hi"},
      {"SGVsbG8sIFdvcmxkIQ==", "Hello, World!"},
      {"  aGk=\n", "hi"},
      // A space forbids decoding.
      {"hello world", "aGVsbG8gd29ybGQ="},
      // Decodes, but to bytes that are not readable text.
      {"test", "dGVzdA=="},
      {"AAAA", "QUFBQQ=="},
      {"fw==", "Znc9PQ=="},
      {"aMOpbGxv", "YU1PcGJHeHY="},
      // URL-safe characters are accepted.
      {"aGVsbG8-", "hello>"},
      // Lengths with remainder 2 or 3 are always encoded.
      {"aGk", "YUdr"},
      {"aGVsbG8", "YUdWc2JHOA=="},
      // A length with remainder 1 passes the pattern but cannot decode.
      {"aGVsbG8gd", "YUdWc2JHOGdk"},
      // White space and the no-break space count as readable.
      {"aGkJCg==", "hi\t\n"},
      {"YaBi",
       "a\xC2\xA0"
       "b"},
      // One byte per character, not UTF-8.
      {"\xC3\xA9", "6Q=="},
      {"caf\xC3\xA9", "Y2Fm6Q=="},
      {"\xC3\xBF\x01", "/wE="},
      {"", ""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.input);
    const ToolResult result = base64Execute(c.input, env_);
    expectAnswer(result, c.output);
    EXPECT_TRUE(result.meta.empty());
  }
}

TEST_F(EncodersTest, Base64FailsAboveU00FF) {
  const std::string kInputs[] = {
      "\xE4\xB8\xAD",         // a CJK ideograph
      "hi \xF0\x9F\x98\x80",  // an emoji
      "\xC4\x80",             // U+0100, the first character without a byte
      "a\xED\xA0\x80",        // a lone surrogate
  };
  for (const auto& input : kInputs) {
    SCOPED_TRACE(input);
    const ToolResult result = base64Execute(input, env_);
    EXPECT_FALSE(result.success);
    EXPECT_EQ(result.error, "Failed to encode");
    EXPECT_TRUE(result.output.empty());
  }
}

// The tool scans whole texts many bytes a step; one telling byte must count
// wherever it stands, within a step, across steps or in the tail after them.
TEST_F(EncodersTest, Base64SeesOneTellingByteAnywhere) {
  constexpr std::size_t kLength = 150;
  const auto latin1ToUtf8 = [](std::string_view bytes) {
    std::string text;
    for (const char c : bytes) {
      const auto b = static_cast<unsigned char>(c);
      if (b < 0x80) {
        text += c;
      } else {
        text += static_cast<char>(0xC0 | (b >> 6));
        text += static_cast<char>(0x80 | (b & 0x3F));
      }
    }
    return text;
  };
  // Decoded bytes: readable ones are shown, the others make the tool encode
  // the Base64 text instead.
  struct DecodedByte {
    char byte;
    bool readable;
  };
  const DecodedByte kDecodedBytes[] = {
      {'\0', false},   {'\x08', false}, {'\x09', true},  {'\x0D', true},  {'\x0E', false},
      {'\x1F', false}, {' ', true},     {'~', true},     {'\x7F', false}, {'\x80', false},
      {'\x9F', false}, {'\xA0', true},  {'\xA1', false}, {'\xFF', false},
  };
  // Characters placed in a Base64 text that leave the pattern, so that the
  // text is encoded, each with its byte.
  struct Outside {
    std::string_view character;
    char byte;
  };
  const Outside kOutsidePattern[] = {{"@", '@'},       {"[", '['},          {"`", '`'}, {"{", '{'},
                                     {".", '.'},       {":", ':'},          {",", ','}, {"*", '*'},
                                     {"\x7F", '\x7F'}, {"\xC3\xA9", '\xE9'}};
  for (std::size_t position = 0; position < kLength; ++position) {
    SCOPED_TRACE(testing::Message() << "position " << position);
    for (const auto& [byte, readable] : kDecodedBytes) {
      SCOPED_TRACE(testing::Message()
                   << "byte " << static_cast<int>(static_cast<unsigned char>(byte)));
      std::string bytes(kLength, 'h');
      bytes[position] = byte;
      const std::string encoded = encodeBase64(bytes);
      expectAnswer(base64Execute(encoded, env_),
                   readable ? latin1ToUtf8(bytes) : encodeBase64(encoded));
    }
    for (const auto& [character, byte] : kOutsidePattern) {
      std::string text = encodeBase64(std::string(kLength, 'h'));
      std::string bytes = text;
      text.replace(position, 1, character);
      bytes[position] = byte;
      expectAnswer(base64Execute(text, env_), encodeBase64(bytes));
    }
    // Text to encode: any character up to U+00FF is one byte, a later one
    // has none.
    std::string text(kLength, 'h');
    text.replace(position, 1, "\xC3\xA9");
    std::string bytes(kLength, 'h');
    bytes[position] = '\xE9';
    expectAnswer(base64Execute(text, env_), encodeBase64(bytes));
    text.replace(position, 2, "\xE2\x82\xAC");
    EXPECT_EQ(base64Execute(text, env_).error, "Failed to encode");
  }
}

// Pieces joined, to compare with an output held whole.
class JoinedPieces final : public OutputSink {
 public:
  void write(std::string_view piece) override { text += piece; }
  std::string text;
};

// Written in pieces, the tool answers exactly as it does whole: the same
// choice, the same bytes, the same failure. Large inputs put what decides
// the choice, or is written differently, on either side of the cuts between
// pieces (an encoded piece's characters, and the bytes they decode to).
TEST_F(EncodersTest, Base64WritesInPiecesWhatItAnswersWhole) {
  constexpr std::size_t kCharacters = kBase64PieceBytes / 3 * 4;
  constexpr std::size_t kLength = 3 * kBase64PieceBytes + 100;
  const std::string readable = [] {
    std::string bytes;
    while (bytes.size() < kLength) bytes += "The quick brown fox, 42 times.\n";
    bytes.resize(kLength);
    return bytes;
  }();
  std::vector<std::string> inputs = {
      "aGk=",         "  aGk=\n",      "hello world", "test",
      "AAAA",         "aGVsbG8-",      "aGk",         "aGVsbG8gd",
      "YaBi",         "\xC3\xA9",      "caf\xC3\xA9", "",
      "\xE4\xB8\xAD", "a\xED\xA0\x80", readable,      encodeBase64(readable),
  };
  const std::size_t cuts[] = {0, kBase64PieceBytes - 1, kBase64PieceBytes,
                              2 * kBase64PieceBytes + 1, kLength - 1};
  for (const std::size_t at : cuts) {
    // Bytes that stop the decoding, and the one byte above 0x7F that does not.
    for (const char byte : {'\x01', '\x80', '\xA0'}) {
      std::string bytes = readable;
      bytes[at] = byte;
      inputs.push_back(encodeBase64(bytes));
    }
    // Text with a character of the byte view and, past U+00FF, one without.
    std::string text = readable;
    text.replace(at, 1, "\xC3\xA9");
    inputs.push_back(text);
    inputs.push_back(text + "\xE2\x82\xAC");
  }
  for (const std::size_t at : {kCharacters - 1, kCharacters, 3 * kCharacters + 3}) {
    // An "=" within the text passes the pattern but not the decoding.
    std::string text = encodeBase64(readable);
    text[at] = '=';
    inputs.push_back(text);
  }
  for (const std::string& input : inputs) {
    SCOPED_TRACE(input.substr(0, 20) + "... of " + std::to_string(input.size()));
    const ToolResult whole = base64Execute(input, env_);
    JoinedPieces pieces;
    const ToolResult written = base64Write(input, env_, pieces);
    EXPECT_EQ(written.success, whole.success);
    EXPECT_EQ(written.error, whole.error);
    EXPECT_TRUE(written.output.empty());
    EXPECT_TRUE(written.meta.empty());
    EXPECT_TRUE(pieces.text == whole.output.view());
  }
}

TEST(Base64Detect, Cases) {
  struct Case {
    std::string text;
    bool expected;
  };
  const Case kCases[] = {
      {"123e4567-e89b-12d3-a456-426614174000", true},
      {"internationalization", true},
      {"  internationalization\n", true},
      {"SGVsbG8sIFdvcmxkIQ==", true},
      {"eyJhbGciOiJIUzI1NiJ9_-", false},
      {"12345678901234567890", true},
      {"123456789012345678901", true},
      {"1234567890123456789", false},
      {"hello world hello world", false},
      {"abcdefghijklmnopqrstuv", false},
      {"abcdefghijklmnopqrs\xC3\xA9", false},
      {"", false},
      // Long texts go through the block scan, a bad byte in any lane.
      {std::string(4000, 'A'), true},
      {std::string(4000, 'A') + "B", true},
      {std::string(1000, 'A') + "." + std::string(999, 'A'), false},
      {std::string(63, 'A') + "\xFF", false},
      {std::string(3000, 'A') + "!" + std::string(3, 'A'), false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.text.substr(0, 40));
    EXPECT_EQ(base64Detect(c.text), c.expected);
  }
}

TEST(Base64Explain, Cases) {
  struct Case {
    std::string input;
    std::optional<std::string> expected;
  };
  const Case kCases[] = {
      {"aGk=", "Base64 decoded: hi"},
      // No length condition here, and any decoded characters are shown.
      {"aGVsbG8", "Base64 decoded: hello"},
      {"test", "Base64 decoded: \xC2\xB5\xC3\xAB-"},
      {"hello world", "Base64 encoded: aGVsbG8gd29ybGQ="},
      // Fewer than four characters are never decoded.
      {"aGk", "Base64 encoded: YUdr"},
      {"aGVsbG8gd", "Base64 encoded: YUdWc2JHOGdk"},
      {"", "Base64 encoded: "},
      {"\xE4\xB8\xAD", std::nullopt},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(base64Explain(c.input), c.expected);
  }
}

TEST_F(EncodersTest, UrlChoosesItsDirection) {
  struct Case {
    std::string input;
    std::string output;
    std::string action;
  };
  const Case kCases[] = {
      {"a%20b", "a b", "decoded"},
      {"x+y%20z", "x+y z", "decoded"},
      {"  %41%2f%3F  ", "A/?", "decoded"},
      {"caf%C3%A9", "caf\xC3\xA9", "decoded"},
      {"a b&k=v/\xC3\xA9", "a%20b%26k%3Dv%2F%C3%A9", "encoded"},
      // A "%" that begins no escape makes decoding fail: the text is encoded.
      {"100% sure %41", "100%25%20sure%20%2541", "encoded"},
      {"%FF", "%25FF", "encoded"},
      {"%C0%80", "%25C0%2580", "encoded"},
      {"%ED%A0%80", "%25ED%25A0%2580", "encoded"},
      {"100%", "100%25", "encoded"},
      {"", "", "encoded"},
      // A lone surrogate is encoded as U+FFFD instead of failing.
      {"a\xED\xA0\x80"
       "b",
       "a%EF%BF%BDb", "encoded"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.input);
    const ToolResult result = urlExecute(c.input, env_);
    expectAnswer(result, c.output);
    EXPECT_EQ(actionOf(result), c.action);
  }
}

TEST(UrlDetect, Cases) {
  struct Case {
    std::string_view text;
    bool expected;
  };
  const Case kCases[] = {
      {"a%20b", true},      {"  %4a  ", true}, {"https://x.com/?q=a%2Cb", true},
      {"100% sure", false}, {"%g0", false},    {"%2", false},
      {"", false},          {"50%%", false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(urlDetect(c.text), c.expected);
  }
}

TEST_F(EncodersTest, HtmlEscapeChoosesItsDirection) {
  struct Case {
    std::string input;
    std::string output;
    std::string action;
  };
  const Case kCases[] = {
      {"a &lt;b&gt; c", "a <b> c", "unescaped"},
      {"&amp;copy;", "&copy;", "unescaped"},
      // Once unescaping starts, every reference is decoded.
      {"&copy; &amp;", "\xC2\xA9 &", "unescaped"},
      {"&QUOT;x&#39;&#x27;", "\"x''", "unescaped"},
      {"&#128;", "\xE2\x82\xAC", "unescaped"},
      {"&#X1F600;", "\xF0\x9F\x98\x80", "unescaped"},
      {"  &lt;\r\n&gt;  ", "<\n>", "unescaped"},
      // nbsp is not among the triggers, nor are references without ";".
      {"a &nbsp; b", "a &amp;nbsp; b", "escaped"},
      {"&lt &amp", "&amp;lt &amp;amp", "escaped"},
      {"&#; &#x;", "&amp;#; &amp;#x;", "escaped"},
      {"<b>Tom & Jerry's</b>", "&lt;b&gt;Tom &amp; Jerry&#39;s&lt;/b&gt;", "escaped"},
      {"say \"hi\"", "say &quot;hi&quot;", "escaped"},
      {"", "", "escaped"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.input);
    const ToolResult result = htmlEscapeExecute(c.input, env_);
    expectAnswer(result, c.output);
    EXPECT_EQ(actionOf(result), c.action);
  }
}

// Large pastes must go through every tool and detector in one piece.
TEST_F(EncodersTest, HundredMegabyteInputs) {
  constexpr std::size_t kSize = 100u << 20;
  std::string text;
  text.reserve(kSize + 64);
  while (text.size() < kSize) text += "Tom & Jerry's <b>caf\xC3\xA9</b> 100%20 &amp; more\n";

  EXPECT_FALSE(base64Detect(text));
  EXPECT_TRUE(urlDetect(text));
  EXPECT_FALSE(urlParseDetect(text));
  {
    const ToolResult result = base64Execute(text, env_);
    ASSERT_TRUE(result.success);
    EXPECT_GT(result.output.size(), text.size());
  }
  {
    const ToolResult result = urlExecute(text, env_);
    ASSERT_TRUE(result.success);
    EXPECT_EQ(actionOf(result), "decoded");
  }
  {
    const ToolResult result = htmlEscapeExecute(text, env_);
    ASSERT_TRUE(result.success);
    EXPECT_EQ(actionOf(result), "unescaped");
  }

  // Readable text as Base64: detected, and decoded back.
  text.clear();
  while (text.size() < kSize / 4 * 3) text += "Tom & Jerry's <b>cafe</b> 100%20 &amp; more\n";
  std::string encoded = encodeBase64(text);
  text.clear();
  text.shrink_to_fit();
  EXPECT_TRUE(base64Detect(encoded));
  EXPECT_FALSE(urlDetect(encoded));
  EXPECT_FALSE(urlParseDetect(encoded));
  {
    const ToolResult result = base64Execute(encoded, env_);
    ASSERT_TRUE(result.success);
    EXPECT_LT(result.output.size(), encoded.size());
  }
  {
    const ToolResult result = urlExecute(encoded, env_);
    ASSERT_TRUE(result.success);
    EXPECT_EQ(actionOf(result), "encoded");
  }
  {
    const ToolResult result = htmlEscapeExecute(encoded, env_);
    ASSERT_TRUE(result.success);
    EXPECT_EQ(actionOf(result), "escaped");
  }
}

// Results of every short length, across the string's small buffer and the
// first growth past it, hold exactly their text: a result once kept stale
// bytes after the text when the library handed over more room than asked.
TEST_F(EncodersTest, EveryShortResultLengthHoldsOnlyItsText) {
  for (std::size_t length = 2; length <= 64; ++length) {
    SCOPED_TRACE(testing::Message() << "length " << length);
    // Decoding through the byte view: the no-break space takes two bytes.
    const std::string bytes = "\xA0" + std::string(length - 2, 'h');
    const std::string text = "\u00a0" + std::string(length - 2, 'h');
    expectAnswer(base64Execute(encodeBase64(bytes), env_), text);
    EXPECT_EQ(base64Explain(encodeBase64(bytes)), "Base64 decoded: " + text);
    // Escaping and unescaping HTML.
    if (length >= 5) {
      const std::string plain = "&" + std::string(length - 5, 'h');
      const std::string escaped = "&amp;" + std::string(length - 5, 'h');
      expectAnswer(htmlEscapeExecute(plain, env_), escaped);
      expectAnswer(htmlEscapeExecute(escaped, env_), plain);
    }
  }
}

}  // namespace
}  // namespace quorvix::tools
