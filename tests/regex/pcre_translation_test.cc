#include "regex/pcre_translation.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "regex/pattern_parser.h"
#include "text/utf16.h"

namespace quorvix::regex {
namespace {

constexpr std::size_t kUnset = std::numeric_limits<std::size_t>::max();

std::expected<Translation, RegexError> translate(std::string_view pattern, std::string_view flags) {
  const RegexFlags f = *parseRegexFlags(flags);
  const auto parsed = parsePattern(text::toUtf16(pattern), f);
  if (!parsed) return std::unexpected(parsed.error());
  return translatePattern(*parsed, f);
}

TEST(PcreTranslationTest, RefusesWhatPcre2CannotExpress) {
  struct Case {
    std::string pattern;
    std::string message;
    std::string flags;
  };
  std::string letters = "(?<=z";
  for (int i = 0; i < 9; ++i) letters += "\\p{L}?";
  letters += "\\p{L}\\p{L}\\p{L})y";
  const Case kCases[] = {
      {"(?<=\\1(a))b", "a backreference inside a lookbehind is not supported"},
      {"(a)(?<=\\1)", "a backreference inside a lookbehind is not supported"},
      {"(?<=x.+)", "a lookbehind must match text of bounded length"},
      {"(?<=([ab])+)", "a capturing group inside a repeated part of a lookbehind is not supported"},
      {"(?:b(?=(a)?))+",
       "a capturing group inside a lookaround that a repetition may skip is not supported"},
      {"a{70000}", "a repetition count above 65535 is not supported"},
      {"(?:a?){300}(b)", ""},
      {"(?:(a?)){300}", "a group that may match nothing is repeated too many times"},
      // 512 spelled-out alternatives, each with twelve classes of every
      // letter: megabytes that PCRE2 could never compile.
      {letters, "the pattern is too large", "u"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.pattern);
    const auto translation = translate(c.pattern, c.flags);
    if (c.message.empty()) {
      EXPECT_TRUE(translation.has_value()) << translation.error().message;
    } else {
      ASSERT_FALSE(translation.has_value());
      EXPECT_EQ(translation.error().message, c.message);
    }
  }
}

TEST(PcreTranslationTest, AcceptsLookbehindsItCanSpellOut) {
  for (const std::string pattern : {"(?<=a+b)", "(?<=\\d{1,3})", "(?<=(?:\\$|USD ))", "(?<=.*x)",
                                    "(?<=(a)|(bc))", "(?<=[\\q{ab}c])"}) {
    SCOPED_TRACE(pattern);
    const auto translation =
        translate(pattern, pattern.find("\\q") != std::string::npos ? "v" : "");
    EXPECT_TRUE(translation.has_value()) << translation.error().message;
  }
}

// Offsets as PCRE2 reports them: pairs, group 0 first.
std::vector<std::size_t> offsets(std::vector<std::pair<std::size_t, std::size_t>> pairs) {
  std::vector<std::size_t> out;
  for (const auto& [begin, end] : pairs) {
    out.push_back(begin);
    out.push_back(end);
  }
  return out;
}

TEST(PcreTranslationTest, ResolvesCapturesOfRepeatedGroups) {
  // Group 2 holds the capture, group 1 the start of the last iteration and
  // group 3 the mark of a capture that closed empty where an iteration began.
  struct Case {
    TieRule tie;
    std::vector<std::pair<std::size_t, std::size_t>> pairs;
    std::optional<CaptureSpan> value;
  };
  const Case kCases[] = {
      // Set in the last iteration.
      {TieRule::Fresh, {{0, 9}, {4, 4}, {5, 7}, {kUnset, kUnset}}, CaptureSpan{5, 7}},
      // Left over from an earlier one.
      {TieRule::Fresh, {{0, 9}, {4, 4}, {1, 3}, {kUnset, kUnset}}, std::nullopt},
      // Starts where the last iteration starts, and is not empty: the last.
      {TieRule::Stale, {{0, 9}, {4, 4}, {4, 6}, {kUnset, kUnset}}, CaptureSpan{4, 6}},
      // Empty right there: the rule decides.
      {TieRule::Fresh, {{0, 9}, {4, 4}, {4, 4}, {kUnset, kUnset}}, CaptureSpan{4, 4}},
      {TieRule::Stale, {{0, 9}, {4, 4}, {4, 4}, {kUnset, kUnset}}, std::nullopt},
      {TieRule::Marked, {{0, 9}, {4, 4}, {4, 4}, {4, 4}}, CaptureSpan{4, 4}},
      {TieRule::Marked, {{0, 9}, {4, 4}, {4, 4}, {2, 2}}, std::nullopt},
      {TieRule::Marked, {{0, 9}, {4, 4}, {4, 4}, {kUnset, kUnset}}, std::nullopt},
      // Never set.
      {TieRule::Fresh, {{0, 9}, {4, 4}, {kUnset, kUnset}, {kUnset, kUnset}}, std::nullopt},
  };
  for (const auto& c : kCases) {
    CaptureSlot slot;
    slot.pcreGroup = 2;
    slot.checks.push_back(LoopCheck{1, c.tie, c.tie == TieRule::Marked ? 3 : 0});
    const auto o = offsets(c.pairs);
    EXPECT_EQ(resolveCapture(slot, o.data(), static_cast<std::uint32_t>(c.pairs.size())), c.value);
  }
}

TEST(PcreTranslationTest, ResolvesCopiesOfAGroup) {
  // Group 1: the copy in the last mandatory iteration; group 2: the loop's
  // entry; group 3: the start of its last iteration; group 4: the copy in
  // the loop.
  auto fallback = std::make_shared<CaptureSlot>();
  fallback->pcreGroup = 1;
  CaptureSlot slot;
  slot.pcreGroup = 4;
  slot.checks.push_back(LoopCheck{3, TieRule::Fresh, 0});
  slot.fallback = fallback;
  slot.loopEntryGroup = 2;
  slot.loopIterationGroup = 3;
  // The loop ran: its copy counts, even when it did not take part.
  auto o = offsets({{0, 9}, {0, 1}, {1, 1}, {5, 5}, {6, 8}});
  EXPECT_EQ(resolveCapture(slot, o.data(), 5), (CaptureSpan{6, 8}));
  o = offsets({{0, 9}, {0, 1}, {1, 1}, {5, 5}, {kUnset, kUnset}});
  EXPECT_EQ(resolveCapture(slot, o.data(), 5), std::nullopt);
  // It did not: the mandatory copy's value.
  o = offsets({{0, 9}, {0, 1}, {1, 1}, {kUnset, kUnset}, {kUnset, kUnset}});
  EXPECT_EQ(resolveCapture(slot, o.data(), 5), (CaptureSpan{0, 1}));
}

}  // namespace
}  // namespace quorvix::regex
