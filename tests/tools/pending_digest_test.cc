/*
 * Checks the step that turns a pending hash result into a finished one. A placeholder carries its
 * text in meta, and completePending replaces it with a three-line report of SHA-1, SHA-256 and
 * SHA-512. Most tests build the placeholder by hand with pendingFor() and finish it with
 * completed(); one takes it from hashExecute, to show that the two halves fit. Expected digests
 * come from fixed vectors and from Node.
 */
#include "tools/pending_digest.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/node_oracle.h"
#include "tools/generators.h"

namespace quorvix::tools {
namespace {

// The order of the meta entries matters to the tests below: they change "pending" as meta[0] and
// drop "input" with pop_back().
ToolResult pendingFor(std::string input) {
  ToolResult result = ToolResult::ok("Computing hashes...");
  result.copyValue = SharedText();
  result.meta = {{"pending", "true"}, {"input", std::move(input)}};
  return result;
}

// The check is an EXPECT because a gtest ASSERT returns without a value and cannot stand in a
// function that returns one. If completion fails, the caller gets a failed result and its own
// comparisons still run.
ToolResult completed(std::string input) {
  auto result = completePending(pendingFor(std::move(input)));
  EXPECT_TRUE(result.has_value()) << result.error();
  return result.value_or(ToolResult::fail("digest failed"));
}

// The FIPS 180 example messages and the empty text.
TEST(PendingDigestTest, DigestsMatchKnownVectors) {
  struct Case {
    std::string input;
    std::string sha1;
    std::string sha256;
    std::string sha512;
  };
  // The second message is 56 bytes long. With the padding byte and the 8-byte length that makes
  // 65, so SHA-1 and SHA-256 need a second 64-byte block. The million letters run through many
  // blocks.
  const Case kCases[] = {
      {"abc", "a9993e364706816aba3e25717850c26c9cd0d89d",
       "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad",
       "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a"
       "2192992a274fc1a836ba3c23a3feebbd454d4423643ce80e2a9ac94fa54ca49f"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "84983e441c3bd26ebaae4aa1f95129e5e54670f1",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1",
       "204a8fc6dda82f0a0ced7beb8e08a41657c16ef468b228a8279be331a703c335"
       "96fd15c13b1b07f9aa1d3bea57789ca031ad85c7a71dd70354ec631238ca3445"},
      {std::string(1'000'000, 'a'), "34aa973cd4c4daa4f61eeb2bdbad27316534016f",
       "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0",
       "e718483d0ce769644e2e42c7bc15b4638e1f98b13b2044285632a803afa973eb"
       "de0ff244877ea60a4cb0432ce577c31beb009c5c2c49aa2e4eadb217ad8cc09b"},
  };
  for (const auto& c : kCases) {
    // Cut to 60 characters, so that a failure does not print the million-letter input.
    SCOPED_TRACE(c.input.substr(0, 60));
    const ToolResult result = completed(c.input);
    EXPECT_TRUE(result.success);
    EXPECT_EQ(result.output.view(),
              "SHA-1       " + c.sha1 + "\nSHA-256     " + c.sha256 + "\nSHA-512     " + c.sha512);
    // The copy text is the bare SHA-256 digest, not the report.
    EXPECT_EQ(result.copyText(), c.sha256);
    EXPECT_TRUE(result.meta.empty());
    EXPECT_TRUE(result.error.empty());
  }
}

// Text is hashed as UTF-8, a lone surrogate as U+FFFD, as a JavaScript
// engine encodes a string for hashing.
TEST(PendingDigestTest, DigestsOfTextMatchJavaScript) {
  // The last entry passes its length, because a string built from the literal alone would end at
  // the NUL.
  const std::vector<std::string> inputs = {
      "a",
      "é",
      "日本語",
      "😀",
      "line\nbreak",
      "\xed\xa0\x80",
      "x\xed\xb0\x80y",
      "\xed\xa0\xbd\xed\xb8\x80",  // a high and a low surrogate make one character
      std::string("nul\0byte", 8),
  };
  const auto expected = testing::runNodeOnStrings(
      "['sha1', 'sha256', 'sha512'].map(a => require('crypto').createHash(a).update(s)"
      ".digest('hex')).join(' ')",
      inputs);
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    SCOPED_TRACE(i);
    const ToolResult result = completed(inputs[i]);
    std::string digests;
    // Rebuilds Node's space-separated form from the report by cutting the 12-column label off each
    // line. The last line has no line feed, so find() gives npos and min() turns that into the end
    // of the text; start then passes the size and the loop ends.
    for (std::size_t start = 0; start < result.output.size();) {
      const std::size_t end =
          std::min(result.output.view().find('\n', start), result.output.size());
      if (!digests.empty()) digests += ' ';
      digests += result.output.view().substr(start + 12, end - start - 12);
      start = end + 1;
    }
    EXPECT_EQ(digests, expected[i]);
  }
  // The bytes EF BF BD are U+FFFD in UTF-8, so a lone surrogate and the replacement character must
  // give the same digests.
  EXPECT_EQ(completed("\xed\xa0\x80").output, completed("\xef\xbf\xbd").output);
}

TEST(PendingDigestTest, OtherResultsPassThroughUnchanged) {
  ToolResult failed = ToolResult::fail("Invalid JSON payload");
  ToolResult plain = ToolResult::okCopy("hello");
  plain.meta = {{"count", "1"}};
  ToolResult notTrue = pendingFor("abc");
  notTrue.meta[0].second = "True";
  ToolResult emptyInput = pendingFor("");
  ToolResult noInput = pendingFor("abc");
  noInput.meta.pop_back();
  ToolResult failedPending = pendingFor("abc");
  failedPending.success = false;  // still pending: only meta decides

  struct Case {
    std::string name;
    ToolResult result;
    bool pending;
  };
  // A result is pending when "pending" is exactly "true" and "input" is there and not empty. The
  // other rows must come back with all five fields as they were.
  const Case kCases[] = {
      {"failure", failed, false},
      {"plain", plain, false},
      {"pending is not \"true\"", notTrue, false},
      {"empty input", emptyInput, false},
      {"no input", noInput, false},
      {"pending", pendingFor("abc"), true},
      {"pending failure", failedPending, true},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(isPending(c.result), c.pending);
    const auto result = completePending(c.result);
    ASSERT_TRUE(result.has_value());
    // Completion turns even the row marked as failed into a success, and clears meta so that the
    // result is no longer pending.
    if (c.pending) {
      EXPECT_TRUE(result->success);
      EXPECT_TRUE(result->meta.empty());
      continue;
    }
    EXPECT_EQ(result->success, c.result.success);
    EXPECT_EQ(result->output, c.result.output);
    EXPECT_EQ(result->error, c.result.error);
    EXPECT_EQ(result->copyValue, c.result.copyValue);
    EXPECT_EQ(result->meta, c.result.meta);
  }
}

// The hash tool's own placeholder completes to the digests of its trimmed
// input, all of it.
TEST(PendingDigestTest, CompletesTheHashToolsResult) {
  platform::FixedClock clock{0};
  platform::SystemRandom random;
  const ToolEnv env{clock, random};
  const std::string sixty(60, 'x');
  struct Case {
    std::string input;
    std::string hashed;
  };
  const Case kCases[] = {
      {"  abc \n", "abc"},
      {sixty, sixty},
      {"\u00a0日本\u3000", "日本"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.input);
    const auto result = completePending(hashExecute(c.input, env));
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->output, completed(c.hashed).output);
  }
  // Nothing to hash: the placeholder stays.
  const ToolResult empty = hashExecute("   ", env);
  EXPECT_EQ(completePending(empty)->output, empty.output);
}

TEST(PendingDigestTest, HundredMegabytesFinish) {
  const ToolResult result = completed(std::string(100'000'000, 'a'));
  EXPECT_EQ(result.copyText(), "83d30385a4a11980275dc23de3fb49ff37b906cc841efa048a96c62d90ff3b5f");
  // Three labels of 12 columns, 40, 64 and 128 hex digits, and two line feeds: 270 characters.
  EXPECT_EQ(result.output.size(), 3 * 12 + 40 + 64 + 128 + 2);
}

}  // namespace
}  // namespace quorvix::tools
