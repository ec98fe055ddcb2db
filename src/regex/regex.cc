/*
 * Compiles a JavaScript pattern into PCRE2 code and runs it over UTF-16 text, reporting the
 * results in JavaScript's terms. Compilation goes from flags to parsed pattern to translation to
 * PCRE2 and stops at the first error; the outcome lives in a shared block that matchers keep
 * alive. A matcher ties that block to one subject and reuses its match data, limits and JIT stack
 * from call to call. During a match PCRE2 asks onCallout whether a path may go on, and afterwards
 * resolveCapture, which the callouts use too, turns raw offsets into captures. Matchers hold a
 * view of the subject, so its text must outlive them.
 */
#include "regex/regex.h"

// Must come before pcre2.h: it makes the unsuffixed pcre2_ names mean the 16-bit library, which
// takes UTF-16 units.
#define PCRE2_CODE_UNIT_WIDTH 16
#include <pcre2.h>

#include "regex/case_folding.h"
#include "regex/pattern_parser.h"
#include "regex/pcre_translation.h"
#include "text/utf16.h"

namespace quorvix::regex {

namespace {

// The step limits bound time: a few tenths of a second of backtracking for
// the JIT (more for the interpreter, used only when JIT compilation is
// unavailable). Callouts run our own code, which a build with the
// sanitizers' checks in it runs many times slower, so there they get a
// smaller share; the JIT's own steps are not checked and keep theirs, so
// long subjects still match alike in both builds.
#ifdef QUORVIX_INSTRUMENTED
constexpr std::uint64_t kInstrumentedSlowdown = 8;
#else
constexpr std::uint64_t kInstrumentedSlowdown = 1;
#endif
constexpr std::uint32_t kMatchLimit = 60'000'000;
// 10,000,000 callouts per exec, or 1,250,000 in an instrumented build.
constexpr std::uint64_t kCalloutLimit = 10'000'000 / kInstrumentedSlowdown;
constexpr std::uint32_t kDepthLimit = 100'000;
// PCRE2 counts this limit in KiB, so it is 256 MiB; the JIT stack sizes below are in bytes, 32 KiB
// growing to 16 MiB.
constexpr std::uint32_t kHeapLimitKiB = 256 * 1024;
constexpr std::size_t kJitStackStart = 32 * 1024;
constexpr std::size_t kJitStackMax = 16 * 1024 * 1024;
constexpr std::uint32_t kParenNestLimit = 2000;

constexpr std::string_view kBacktrackMessage = "the pattern backtracks too much on this text";

bool isLead(char16_t c) {
  return c >= 0xD800 && c <= 0xDBFF;
}
bool isTrail(char16_t c) {
  return c >= 0xDC00 && c <= 0xDFFF;
}

bool hasLoneSurrogate(std::u16string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (isLead(text[i])) {
      if (i + 1 < text.size() && isTrail(text[i + 1])) {
        // Steps over the trail unit of a sound pair, which the check below would otherwise take
        // for a lone one.
        ++i;
        continue;
      }
      return true;
    }
    if (isTrail(text[i])) return true;
  }
  return false;
}

std::string compileErrorText(int code) {
  switch (code) {
    case PCRE2_ERROR_LOOKBEHIND_NOT_FIXED_LENGTH:
      return "a lookbehind with capturing groups must match text of one fixed length";
    case PCRE2_ERROR_PATTERN_TOO_LARGE:
    case PCRE2_ERROR_PATTERN_TOO_COMPLICATED:
    case PCRE2_ERROR_TOO_MANY_CAPTURES:
      return "the pattern is too large";
    case PCRE2_ERROR_PARENTHESES_NEST_TOO_DEEP:
    case PCRE2_ERROR_PARENTHESES_STACK_CHECK:
      return "the pattern is nested too deeply";
    default:
      return "the pattern is too complex to compile";
  }
}

}  // namespace

// Owns the PCRE2 code, so copying is deleted: two copies would free it twice. When pcre2_compile
// fails, the code is still null, which pcre2_code_free accepts.
struct Regex::Compiled {
  Compiled() = default;
  Compiled(const Compiled&) = delete;
  Compiled& operator=(const Compiled&) = delete;
  ~Compiled() { pcre2_code_free(code); }

  pcre2_code* code = nullptr;
  RegexFlags flags;
  int groupCount = 0;
  std::vector<std::string> groupNames;
  bool hasNamedGroups = false;
  // Kept after compilation because callouts and capture resolution look up their tables here
  // during every match.
  Translation translation;
};

namespace {

// What a callout needs besides PCRE2's block. The match limit counts
// backtracking steps, and a step that runs a callout costs far more, so
// callouts have a budget of their own per match attempt.
struct CalloutData {
  // Points into the Compiled block that the matcher's state holds, so it stays valid as long as
  // that state.
  const Translation* translation;
  bool unicode;
  std::uint64_t budget;
};

// 0 when the text at `at` equals the captured value (under ECMA-262 case
// folding when `caseless`), 1 otherwise: a callout's answer.
int firstMismatch(const char16_t* subject, std::size_t subjectLength, std::size_t at,
                  const CaptureSpan& value, bool caseless, bool unicode) {
  const std::size_t length = value.end - value.begin;
  // Checked before any text is read: the comparisons below index up to `at + length`.
  if (at + length > subjectLength) return 1;
  if (!caseless) {
    return std::u16string_view(subject + value.begin, length) ==
                   std::u16string_view(subject + at, length)
               ? 0
               : 1;
  }
  if (!unicode) {
    for (std::size_t i = 0; i < length; ++i) {
      if (canonicalize(subject[value.begin + i], false) != canonicalize(subject[at + i], false)) {
        return 1;
      }
    }
    return 0;
  }
  std::size_t a = value.begin;
  std::size_t b = at;
  // Reads one code point and moves the index past it; `limit` keeps a pair from being joined
  // across the end of the range. For D83D DE00 the sum is 0x10000 + 0xF400 + 0x200 = 0x1F600.
  const auto decode = [&](std::size_t& i, std::size_t limit) -> char32_t {
    const char16_t c = subject[i++];
    if (isLead(c) && i < limit && isTrail(subject[i])) {
      return 0x10000 + ((static_cast<char32_t>(c) - 0xD800) << 10) + (subject[i++] - 0xDC00);
    }
    return c;
  };
  while (a < value.end) {
    const char32_t x = decode(a, value.end);
    const char32_t y = decode(b, at + length);
    if (canonicalize(x, true) != canonicalize(y, true)) return 1;
  }
  return b == at + length ? 0 : 1;
}

// The one way PCRE2 calls back into this code. Answers 0 to go on, 1 to
// fail at this point and backtrack.
int onCallout(pcre2_callout_block* block, void* data) noexcept {
  auto& context = *static_cast<CalloutData*>(data);
  // A negative answer ends the whole match and becomes pcre2_match's result, so an exhausted
  // budget reaches the caller as too much backtracking.
  if (context.budget == 0) return PCRE2_ERROR_MATCHLIMIT;
  --context.budget;
  std::size_t id = block->callout_number;
  // PCRE2 numbers callouts only up to 255, so a larger index travels as a string of decimal
  // digits: "300" is read as 3, 30, 300.
  if (block->callout_string != nullptr) {
    id = 0;
    for (PCRE2_SIZE i = 0; i < block->callout_string_length; ++i) {
      id = id * 10 + (block->callout_string[i] - u'0');
    }
  }
  const auto& sites = context.translation->callouts;
  if (id >= sites.size()) return PCRE2_ERROR_CALLOUT;
  const CalloutSite& site = sites[id];
  const PCRE2_SIZE* offsets = block->offset_vector;
  const std::uint32_t pairs = block->capture_top;
  const PCRE2_SIZE position = block->current_position;
  // Start offset of a PCRE2 group, or PCRE2_UNSET. Group 0 stands for "none" in a callout site,
  // and entries from `pairs` upwards are not valid yet, so neither may be read from the vector.
  const auto start = [&](int group) -> PCRE2_SIZE {
    if (group <= 0 || static_cast<std::uint32_t>(group) >= pairs) return PCRE2_UNSET;
    return offsets[2 * group];
  };
  switch (site.kind) {
    case CalloutSite::Kind::RejectEmpty: {
      const PCRE2_SIZE iteration = start(site.iterationGroup);
      // The iteration consumed something if it began elsewhere. An unset group never equals a real
      // position, so it passes as well.
      if (iteration != position) return 0;
      // The first iteration of a loop with a minimum of one may be empty.
      if (site.entryGroup != 0 && start(site.entryGroup) == iteration) return 0;
      return 1;
    }
    case CalloutSite::Kind::MarkTie: {
      const int g = site.captureGroup;
      // The first test must stay first: it proves that the group is set and below `pairs`, which
      // makes reading its end offset valid.
      const bool closedEmptyHere = start(g) == position && offsets[2 * g + 1] == position;
      return closedEmptyHere && start(site.iterationGroup) == position ? 0 : 1;
    }
    case CalloutSite::Kind::BackrefTry: {
      const auto value =
          resolveCapture(context.translation->captures[site.jsGroup], offsets, pairs);
      if (!value) return 1;
      if (!site.compareText) return 0;
      return firstMismatch(reinterpret_cast<const char16_t*>(block->subject), block->subject_length,
                           position, *value, site.caseless, context.unicode);
    }
    case CalloutSite::Kind::BackrefSkip: {
      const auto value =
          resolveCapture(context.translation->captures[site.jsGroup], offsets, pairs);
      // The exact opposite of BackrefTry's value test, so the two alternatives never both apply.
      // This one lets a reference to an unset group match the empty text, as JavaScript wants.
      return value ? 1 : 0;
    }
    case CalloutSite::Kind::BackrefStep:
    case CalloutSite::Kind::BackrefEnd: {
      const auto value =
          resolveCapture(context.translation->captures[site.jsGroup], offsets, pairs);
      const PCRE2_SIZE begin = start(site.startGroup);
      if (!value || begin == PCRE2_UNSET) return 1;
      // With a value at 2 to 5 and a reference begun at 8 the target is 11: BackrefStep goes on at
      // 8, 9 and 10, and BackrefEnd passes at 11 alone.
      const PCRE2_SIZE target = begin + (value->end - value->begin);
      if (site.kind == CalloutSite::Kind::BackrefStep) return position < target ? 0 : 1;
      return position == target ? 0 : 1;
    }
  }
  return PCRE2_ERROR_CALLOUT;
}

}  // namespace

std::expected<Regex, RegexError> Regex::compile(std::u16string_view pattern,
                                                std::string_view flagLetters) {
  auto flags = parseRegexFlags(flagLetters);
  if (!flags) return std::unexpected(flags.error());
  auto parsed = parsePattern(pattern, *flags);
  if (!parsed) return std::unexpected(parsed.error());
  auto translation = translatePattern(*parsed, *flags);
  if (!translation) return std::unexpected(translation.error());

  auto compiled = std::make_shared<Compiled>();
  compiled->flags = *flags;
  compiled->groupCount = parsed->groupCount;
  // The names are moved out only after translatePattern has read the parsed pattern.
  compiled->groupNames = std::move(parsed->groupNames);
  for (const auto& name : compiled->groupNames) {
    // An unnamed group has an empty name here, so one non-empty entry is enough.
    compiled->hasNamedGroups = compiled->hasNamedGroups || !name.empty();
  }
  compiled->translation = std::move(*translation);

  pcre2_compile_context* context = pcre2_compile_context_create(nullptr);
  pcre2_set_parens_nest_limit(context, kParenNestLimit);
  int errorCode = 0;
  PCRE2_SIZE errorOffset = 0;
  const std::u16string& source = compiled->translation.pattern;
  compiled->code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(source.data()), source.size(),
                                 compiled->translation.options, &errorCode, &errorOffset, context);
  // Freed before the error check, so the failing path does not leak it.
  pcre2_compile_context_free(context);
  if (compiled->code == nullptr) return std::unexpected(RegexError{compileErrorText(errorCode)});
  // Without JIT support matching still works, only slower.
  pcre2_jit_compile(compiled->code, PCRE2_JIT_COMPLETE);
  return Regex(std::move(compiled));
}

std::expected<Regex, RegexError> Regex::compile(std::string_view pattern, std::string_view flags) {
  return compile(std::u16string_view(text::toUtf16(pattern)), flags);
}

const RegexFlags& Regex::flags() const {
  return compiled_->flags;
}
int Regex::groupCount() const {
  return compiled_->groupCount;
}
const std::vector<std::string>& Regex::groupNames() const {
  return compiled_->groupNames;
}
bool Regex::hasNamedGroups() const {
  return compiled_->hasNamedGroups;
}
// The text handed to PCRE2, hidden groups and callouts included, not the pattern the caller wrote.
const std::u16string& Regex::translatedPattern() const {
  return compiled_->translation.pattern;
}

// Builds a fresh matcher, with its match data and JIT stack, on every call; for repeated searches
// of one subject, a single Matcher avoids that cost.
std::expected<std::optional<Match>, MatchError> Regex::exec(std::u16string_view subject,
                                                            std::size_t start) const {
  Matcher matcher(*this, subject);
  return matcher.exec(start);
}

struct Matcher::State {
  std::shared_ptr<const Regex::Compiled> compiled;
  std::u16string_view subject;
  pcre2_match_data* matchData = nullptr;
  pcre2_match_context* matchContext = nullptr;
  pcre2_jit_stack* jitStack = nullptr;
  // PCRE2 keeps this member's address, so the state must not move in memory; it sits behind a
  // unique_ptr for that reason among others.
  CalloutData calloutData{};
  std::optional<bool> wellFormed;  // checked once, with u or v only
  // Where next() searches from. It may be one past the subject's size, which exec answers with no
  // match.
  std::size_t lastIndex = 0;
  bool done = false;

  // The body runs before the members are destroyed, so the compiled code outlives the match data
  // and context that were used with it.
  ~State() {
    pcre2_match_data_free(matchData);
    pcre2_match_context_free(matchContext);
    pcre2_jit_stack_free(jitStack);
  }
};

Matcher::Matcher(const Regex& regex, std::u16string_view subject)
    : state_(std::make_unique<State>()) {
  State& s = *state_;
  s.compiled = regex.compiled_;
  s.subject = subject;
  // Sized from the compiled pattern, hidden groups included, so the offset vector has room for
  // every pair.
  s.matchData = pcre2_match_data_create_from_pattern(s.compiled->code, nullptr);
  s.matchContext = pcre2_match_context_create(nullptr);
  pcre2_set_match_limit(s.matchContext, kMatchLimit);
  pcre2_set_depth_limit(s.matchContext, kDepthLimit);
  pcre2_set_heap_limit(s.matchContext, kHeapLimitKiB);
  s.jitStack = pcre2_jit_stack_create(kJitStackStart, kJitStackMax, nullptr);
  // With a null callback PCRE2 takes the last argument as the stack itself. If creation failed,
  // JIT code falls back on its small default stack.
  if (s.jitStack != nullptr) pcre2_jit_stack_assign(s.matchContext, nullptr, s.jitStack);
  s.calloutData = CalloutData{&s.compiled->translation, s.compiled->flags.unicodeMode(), 0};
  if (!s.compiled->translation.callouts.empty()) {
    pcre2_set_callout(s.matchContext, &onCallout, &s.calloutData);
  }
}

// Defined here because destroying the unique_ptr needs the complete State type.
Matcher::~Matcher() = default;

std::expected<std::optional<Match>, MatchError> Matcher::exec(std::size_t start) {
  State& s = *state_;
  const Regex::Compiled& compiled = *s.compiled;
  const bool unicode = compiled.flags.unicodeMode();
  // A start equal to the size is still tried, since an empty match can sit at the very end.
  if (start > s.subject.size()) return std::nullopt;
  std::uint32_t options = 0;
  if (unicode) {
    if (!s.wellFormed) s.wellFormed = !hasLoneSurrogate(s.subject);
    if (!*s.wellFormed) {
      return std::unexpected(MatchError{
          MatchErrorKind::IllFormedSubject,
          "the text holds a lone surrogate, which matching with the u or v flag does not support"});
    }
    // The surrogate check above, done once per matcher, replaces PCRE2's own on each call. With
    // that off, PCRE2 relies on a start at a character boundary, hence the step back below.
    options |= PCRE2_NO_UTF_CHECK;
    // A position inside a surrogate pair means the pair itself.
    if (start > 0 && start < s.subject.size() && isTrail(s.subject[start]) &&
        isLead(s.subject[start - 1])) {
      --start;
    }
  }
  // A sticky match must begin exactly at `start`, so PCRE2 may not search further on.
  if (compiled.flags.sticky) options |= PCRE2_ANCHORED;
  s.calloutData.budget = kCalloutLimit;
  static constexpr char16_t kNoText[1] = {0};
  // An empty view may carry a null pointer; this gives PCRE2 a real address with length 0.
  const char16_t* data = s.subject.empty() ? kNoText : s.subject.data();
  const int rc = pcre2_match(compiled.code, reinterpret_cast<PCRE2_SPTR>(data), s.subject.size(),
                             start, options, s.matchData, s.matchContext);
  // Tested first because this code is negative too, yet it is an ordinary outcome and not an
  // error.
  if (rc == PCRE2_ERROR_NOMATCH) return std::nullopt;
  if (rc < 0) {
    switch (rc) {
      case PCRE2_ERROR_MATCHLIMIT:
      case PCRE2_ERROR_DEPTHLIMIT:
      case PCRE2_ERROR_HEAPLIMIT:
      case PCRE2_ERROR_JIT_STACKLIMIT:
      case PCRE2_ERROR_NOMEMORY:
        return std::unexpected(
            MatchError{MatchErrorKind::TooMuchBacktracking, std::string(kBacktrackMessage)});
      default: {
        PCRE2_UCHAR buffer[256];
        pcre2_get_error_message(rc, buffer, 256);
        std::u16string text;
        for (int i = 0; i < 256 && buffer[i] != 0; ++i) text += static_cast<char16_t>(buffer[i]);
        return std::unexpected(
            MatchError{MatchErrorKind::Internal, "matching failed: " + text::fromUtf16(text)});
      }
    }
  }
  const PCRE2_SIZE* offsets = pcre2_get_ovector_pointer(s.matchData);
  // On success the result is the highest group that was set plus one; groups beyond it have no
  // valid pair, and resolveCapture needs this bound.
  const auto pairs = static_cast<std::uint32_t>(rc);
  Match match;
  match.index = offsets[0];
  match.end = offsets[1];
  match.captures.reserve(compiled.groupCount);
  // Slot 0 of the translation is skipped, so JavaScript group g ends up at captures[g - 1].
  for (int g = 1; g <= compiled.groupCount; ++g) {
    match.captures.push_back(resolveCapture(compiled.translation.captures[g], offsets, pairs));
  }
  return match;
}

std::expected<std::optional<Match>, MatchError> Matcher::next() {
  State& s = *state_;
  if (s.done) return std::nullopt;
  auto result = exec(s.lastIndex);
  if (!result || !*result) {
    // Both an error and a failed search end the iteration for good: later calls return no match
    // without searching again.
    s.done = true;
    return result;
  }
  const Match& match = **result;
  // Without the extra step an empty match would be found again forever. In a text of 3 units, an
  // empty match at 3 moves the index to 4, and the next exec returns no match.
  s.lastIndex = match.end == match.index
                    ? advanceIndex(s.subject, match.end, s.compiled->flags.unicodeMode())
                    : match.end;
  return result;
}

// Steps over a whole surrogate pair in unicode mode: from a pair at 2 it gives 4, otherwise 3. The
// size test comes first so that `index + 1` can be read, and the result may exceed the size.
std::size_t advanceIndex(std::u16string_view subject, std::size_t index, bool unicode) {
  if (!unicode || index + 1 >= subject.size()) return index + 1;
  return isLead(subject[index]) && isTrail(subject[index + 1]) ? index + 2 : index + 1;
}

// Collects matches until next() finds none, whether or not the pattern has the g flag. An error
// discards the matches gathered so far.
std::expected<std::vector<Match>, MatchError> matchAll(const Regex& regex,
                                                       std::u16string_view subject) {
  Matcher matcher(regex, subject);
  std::vector<Match> matches;
  while (true) {
    auto next = matcher.next();
    if (!next) return std::unexpected(next.error());
    if (!*next) return matches;
    matches.push_back(std::move(**next));
  }
}

// Searches from position 0. An error stays distinct from false, so a match given up for
// backtracking is not reported as "no match".
std::expected<bool, MatchError> test(const Regex& regex, std::u16string_view subject) {
  auto result = regex.exec(subject, 0);
  if (!result) return std::unexpected(result.error());
  return result->has_value();
}

}  // namespace quorvix::regex
