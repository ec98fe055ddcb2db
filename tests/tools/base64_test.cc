#include "tools/base64.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "support/node_oracle.h"

namespace quorvix::tools {
namespace {

TEST(EncodeBase64, Cases) {
  struct Case {
    std::string bytes;
    std::string standard;
    std::string url;
  };
  const Case kCases[] = {
      // RFC 4648 section 10.
      {"", "", ""},
      {"f", "Zg==", "Zg"},
      {"fo", "Zm8=", "Zm8"},
      {"foo", "Zm9v", "Zm9v"},
      {"foob", "Zm9vYg==", "Zm9vYg"},
      {"fooba", "Zm9vYmE=", "Zm9vYmE"},
      {"foobar", "Zm9vYmFy", "Zm9vYmFy"},
      // The two alphabets differ in their last two characters.
      {"\xFB\xFF\xBF", "+/+/", "-_-_"},
      {std::string("\0\0\0\xFF", 4), "AAAA/w==", "AAAA_w"},
      {R"({"alg":"HS256","typ":"JWT"})", "eyJhbGciOiJIUzI1NiIsInR5cCI6IkpXVCJ9",
       "eyJhbGciOiJIUzI1NiIsInR5cCI6IkpXVCJ9"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.standard);
    EXPECT_EQ(encodeBase64(c.bytes), c.standard);
    EXPECT_EQ(encodeBase64Url(c.bytes), c.url);
  }
}

TEST(DecodeBase64, Cases) {
  struct Case {
    std::string text;
    std::optional<std::string> bytes;
  };
  const Case kCases[] = {
      {"", ""},
      {"Zm9vYmFy", "foobar"},
      {"Zm9vYg==", "foob"},
      {"Zm9vYmE=", "fooba"},
      // Padding is optional.
      {"Zm9vYg", "foob"},
      {"Zm9vYmE", "fooba"},
      // The URL-safe characters stand for "+" and "/".
      {"-_-_", "\xFB\xFF\xBF"},
      {"+/+/", "\xFB\xFF\xBF"},
      {"aGVsbG8-", "hello>"},
      // ASCII white space is removed first, wherever it stands.
      {" Zm9v\tYm\nFy\r\f", "foobar"},
      {"Zg =\n=", "f"},
      {"Z m 9 v Y g", "foob"},
      // Leftover bits of a final partial group are dropped.
      {"Zh==", "f"},
      {"Zm9=", "fo"},
      {"Zh", "f"},
      // A length with remainder 1 cannot be Base64.
      {"Z", std::nullopt},
      {"Zm9vY", std::nullopt},
      {"Zm9vY===", std::nullopt},
      // "=" is removed only when it completes a multiple of four.
      {"Zg=", std::nullopt},
      {"Zm8==", std::nullopt},
      {"Zg===", std::nullopt},
      {"Zm9v=", std::nullopt},
      {"Zm9v==", std::nullopt},
      {"====", std::nullopt},
      {"=", std::nullopt},
      {"A===", std::nullopt},
      // An "=" anywhere else stays and is outside the alphabet.
      {"=Zm9", std::nullopt},
      {"Zm=v", std::nullopt},
      {"Zg==Zg==", std::nullopt},
      // Other characters, vertical tab and non-ASCII included.
      {"Zm9v!", std::nullopt},
      {"Zm9v\v", std::nullopt},
      {"Zm9v.Zm9v", std::nullopt},
      {"Zm9v\xC3\xA9", std::nullopt},
      {std::string("Zm\0v", 4), std::nullopt},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(decodeBase64(c.text), c.bytes);
  }
}

std::string randomBytes(std::mt19937& random, std::size_t length) {
  std::string bytes;
  for (std::size_t i = 0; i < length; ++i) {
    bytes += static_cast<char>(std::uniform_int_distribution<int>(0, 255)(random));
  }
  return bytes;
}

// Long inputs pass through the whole-group path and the character path;
// white space and missing padding move the boundary between them.
TEST(Base64, RoundTripsInEveryForm) {
  std::mt19937 random(5);
  for (std::size_t length = 0; length < 300; ++length) {
    SCOPED_TRACE(length);
    const std::string bytes = randomBytes(random, length);
    const std::string standard = encodeBase64(bytes);
    ASSERT_EQ(standard.size() % 4, 0u);
    EXPECT_EQ(decodeBase64(standard), bytes);
    EXPECT_EQ(decodeBase64(encodeBase64Url(bytes)), bytes);

    std::string spaced;
    for (std::size_t i = 0; i < standard.size(); ++i) {
      if (i % 7 == 3) spaced += " \n"[i % 2];
      spaced += standard[i];
    }
    EXPECT_EQ(decodeBase64(spaced), bytes);
  }
}

// Every wider kernel against the plain one, on the lengths and positions
// where a block loop goes wrong: around its block sizes, at its tails, and
// with a stray character in each place of a block.
constexpr Base64Kernel kWideKernels[] = {Base64Kernel::Avx2};

std::vector<Base64Kernel> runnableWideKernels() {
  std::vector<Base64Kernel> kernels;
  for (const Base64Kernel kernel : kWideKernels) {
    if (runsBase64Kernel(kernel)) kernels.push_back(kernel);
  }
  return kernels;
}

TEST(Base64Kernels, PlainRunsEverywhereAndTheBestRuns) {
  EXPECT_TRUE(runsBase64Kernel(Base64Kernel::Plain));
  EXPECT_TRUE(runsBase64Kernel(bestBase64Kernel()));
}

// Byte patterns that reach every sextet class: all zeros (A), all ones (/
// and _), and the bytes whose sextets are 25/26, 51/52 and 61/62/63.
TEST(Base64Kernels, EncodeLikePlain) {
  std::mt19937 random(11);
  const std::string patterns[] = {
      std::string(400, '\0'),
      std::string(400, '\xFF'),
      std::string(400, '\xFB'),
      [] {
        std::string bytes;
        for (int i = 0; i < 400; ++i) bytes += static_cast<char>(i * 37);
        return bytes;
      }(),
      randomBytes(random, 400),
  };
  for (const Base64Kernel kernel : runnableWideKernels()) {
    for (const std::string& pattern : patterns) {
      // Past a few 24-byte steps, with every remainder of 3 and of the step.
      for (std::size_t length = 0; length <= 130; ++length) {
        for (const std::size_t offset : {0, 1, 7}) {
          SCOPED_TRACE(::testing::Message() << "length " << length << " offset " << offset);
          const std::string_view bytes = std::string_view(pattern).substr(offset, length);
          EXPECT_EQ(encodeBase64(bytes, kernel), encodeBase64(bytes, Base64Kernel::Plain));
          EXPECT_EQ(encodeBase64Url(bytes, kernel), encodeBase64Url(bytes, Base64Kernel::Plain));
        }
      }
    }
  }
}

TEST(Base64Kernels, DecodeLikePlain) {
  std::mt19937 random(13);
  for (const Base64Kernel kernel : runnableWideKernels()) {
    for (std::size_t length = 0; length <= 130; ++length) {
      SCOPED_TRACE(length);
      const std::string bytes = randomBytes(random, length);
      const std::string standard = encodeBase64(bytes, Base64Kernel::Plain);
      std::string mixed = standard;
      // Both alphabets in one text decode alike.
      for (std::size_t i = 0; i < mixed.size(); i += 3) {
        if (mixed[i] == '+') mixed[i] = '-';
        if (mixed[i] == '/') mixed[i] = '_';
      }
      std::string unpadded = encodeBase64Url(bytes, Base64Kernel::Plain);
      for (const std::string& text : {standard, mixed, unpadded}) {
        EXPECT_EQ(decodeBase64(text, kernel), bytes);
        EXPECT_EQ(decodeBase64(text, kernel), decodeBase64(text, Base64Kernel::Plain));
      }
    }
  }
}

// A text of three blocks and a tail, with one character replaced at every
// position: the kernel must give up on the block that holds it and leave
// the character to the plain path, which either skips it (white space),
// takes it as padding or rejects the text.
TEST(Base64Kernels, DecodeAStrayCharacterAnywhereLikePlain) {
  // The neighbours of every range the alphabets cover, white space, "=",
  // and bytes that are negative as signed characters.
  const std::string kStrays[] = {
      "@", "[",  "`",  "{",  "/", ":",    ",",    ".",    "*",    "^",
      " ", "\n", "\t", "\v", "=", "\x7F", "\x80", "\xC3", "\xFF", std::string(1, '\0')};
  std::mt19937 random(17);
  const std::string text = encodeBase64(randomBytes(random, 84), Base64Kernel::Plain);
  ASSERT_EQ(text.size(), 112u);
  for (const Base64Kernel kernel : runnableWideKernels()) {
    for (const std::string& stray : kStrays) {
      for (std::size_t position = 0; position < text.size(); ++position) {
        SCOPED_TRACE(::testing::Message()
                     << "stray " << static_cast<int>(static_cast<unsigned char>(stray[0])) << " at "
                     << position);
        std::string replaced = text;
        replaced[position] = stray[0];
        EXPECT_EQ(decodeBase64(replaced, kernel), decodeBase64(replaced, Base64Kernel::Plain));
        std::string inserted = text;
        inserted.insert(position, stray);
        EXPECT_EQ(decodeBase64(inserted, kernel), decodeBase64(inserted, Base64Kernel::Plain));
      }
    }
  }
}

// A text cut into pieces of every small size, and whole: the decoder keeps
// a group, its padding and a failure across the cuts, wherever they fall.
TEST(Base64Decoder, DecodesPiecesAsTheWhole) {
  std::mt19937 random(19);
  std::vector<std::string> texts = {
      "",        "Zm9vYmFy",     "Zm9vYg==", "Zm9vYmE=", "Zm9vYg",   " Zm9v\tYm\nFy\r\f",
      "Zg =\n=", "Z m 9 v Y g",  "Zh==",     "Z",        "Zm9vY===", "Zg=",
      "Zm9v=",   "====",         "=Zm9",     "Zm=v",     "Zg==Zg==", "Zm9v!",
      "Zm9v\v",  "Zm9v\xC3\xA9",
  };
  // Long ones, so that the block path runs inside the pieces and across
  // their cuts, with white space and a stray character in some.
  for (const std::size_t length : {60, 97, 150}) {
    const std::string standard = encodeBase64(randomBytes(random, length));
    texts.push_back(standard);
    std::string spaced = standard;
    spaced.insert(41, "\n");
    texts.push_back(spaced);
    std::string stray = standard;
    stray[53] = '.';
    texts.push_back(stray);
    std::string early = standard;
    early[36] = '=';
    texts.push_back(early);
  }
  for (const std::string& text : texts) {
    const std::optional<std::string> whole = decodeBase64(text);
    for (std::size_t size = 1; size <= 40; ++size) {
      SCOPED_TRACE(::testing::Message() << "text " << text << " pieces of " << size);
      Base64Decoder decoder;
      std::string bytes;
      bool valid = true;
      for (std::size_t at = 0; at < text.size() && valid; at += size) {
        const std::string_view piece = std::string_view(text).substr(at, size);
        std::string out(Base64Decoder::roomFor(piece.size()), '\0');
        const auto length = decoder.decode(piece, out.data());
        valid = length.has_value();
        if (valid) bytes.append(out, 0, *length);
      }
      char last[2];
      const auto lastLength = valid ? decoder.finish(last) : std::nullopt;
      if (lastLength) bytes.append(last, *lastLength);
      EXPECT_EQ(lastLength ? std::optional<std::string>(bytes) : std::nullopt, whole);
    }
  }
}

// Around the pieces' size: one piece exactly, a byte short of it, a byte
// or a partial group over, several pieces and a tail.
TEST(EncodeBase64Pieces, JoinToTheWholeEncoding) {
  std::mt19937 random(23);
  const std::string bytes = randomBytes(random, 3 * kBase64PieceBytes + 2);
  for (const std::size_t length :
       {std::size_t{0}, std::size_t{1}, std::size_t{5}, kBase64PieceBytes - 1, kBase64PieceBytes,
        kBase64PieceBytes + 1, kBase64PieceBytes + 2, 2 * kBase64PieceBytes,
        3 * kBase64PieceBytes + 2}) {
    SCOPED_TRACE(length);
    const std::string_view input = std::string_view(bytes).substr(0, length);
    std::string joined;
    std::size_t pieces = 0;
    encodeBase64Pieces(input, [&](std::string_view piece) {
      EXPECT_FALSE(piece.empty());
      joined += piece;
      ++pieces;
    });
    EXPECT_EQ(joined, encodeBase64(input));
    EXPECT_EQ(pieces, (length + kBase64PieceBytes - 1) / kBase64PieceBytes);
  }
}

// atob is the forgiving decode itself; "-" and "_" are mapped first.
TEST(Base64AgainstNode, DecodeMatchesAtob) {
  static constexpr std::string_view kAlphabet =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/-_";
  static constexpr std::string_view kOthers = "=== \t\n\f\r\v.!";
  std::mt19937 random(9);
  const auto pick = [&](std::string_view from) {
    return from[std::uniform_int_distribution<std::size_t>(0, from.size() - 1)(random)];
  };
  std::vector<std::string> inputs;
  for (int i = 0; i < 3000; ++i) {
    const int length = std::uniform_int_distribution<int>(0, 14)(random);
    std::string text;
    for (int j = 0; j < length; ++j) {
      text +=
          std::uniform_int_distribution<int>(0, 5)(random) == 0 ? pick(kOthers) : pick(kAlphabet);
    }
    inputs.push_back(text);
  }
  // The answer is a string of characters U+0000..U+00FF; compare it as the
  // hexadecimal of its codes.
  const auto answers = testing::runNodeOnStrings(
      "[...atob(s.replace(/-/g, '+').replace(/_/g, '/'))]"
      ".map(c => c.charCodeAt(0).toString(16).padStart(2, '0')).join('')",
      inputs);
  ASSERT_EQ(answers.size(), inputs.size());
  int decoded = 0;
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    SCOPED_TRACE(inputs[i]);
    const auto bytes = decodeBase64(inputs[i]);
    std::string expected = "THROW:InvalidCharacterError";
    if (bytes) {
      ++decoded;
      expected.clear();
      static constexpr char kHex[] = "0123456789abcdef";
      for (const char c : *bytes) {
        expected += kHex[static_cast<unsigned char>(c) >> 4];
        expected += kHex[static_cast<unsigned char>(c) & 0xF];
      }
    }
    EXPECT_EQ(answers[i], expected);
  }
  EXPECT_GT(decoded, 500);
}

}  // namespace
}  // namespace quorvix::tools
