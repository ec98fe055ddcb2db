#pragma once

// Turns a parsed JavaScript pattern into a PCRE2 pattern with the same
// meaning. Where the two engines differ, the translation adds hidden groups
// and callouts:
//
// - JavaScript clears the captures inside a quantified group at the start of
//   every iteration; PCRE2 keeps the last value. Each such loop opens its
//   iterations with a hidden empty group; a capture from an earlier
//   iteration starts before it and is reported as unset.
// - JavaScript rejects an iteration that matches the empty text once the
//   minimum count is reached; PCRE2 accepts it and leaves the loop. A
//   callout at the end of the iteration rejects it.
// - Backreferences to such captures, and all backreferences under the i
//   flag, ask a callout whether the group holds a value in JavaScript's
//   sense and whether the text matches it under ECMA-262 case folding.
//
// What PCRE2 cannot express (a lookbehind of unbounded length, a
// backreference inside a lookbehind, some captures inside repeated groups)
// is refused with a description rather than matched differently.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "regex/capture_span.h"
#include "regex/pattern_tree.h"
#include "regex/regex_error.h"
#include "regex/regex_flags.h"

namespace quorvix::regex {

// How a capture that is empty exactly where the last iteration of a loop
// began is judged: it may come from that iteration or from the end of the one
// before, which positions alone cannot tell apart.
enum class TieRule {
  Fresh,   // it cannot end an iteration, so it belongs to the last one
  Stale,   // it cannot start one, so it is left over
  Marked,  // a hidden group, set when the capture closed at an iteration start, decides
};

struct LoopCheck {
  int iterationGroup = 0;  // PCRE2 number of the empty group that opens each iteration
  TieRule tie = TieRule::Fresh;
  int markGroup = 0;  // TieRule::Marked only
};

// Where one JavaScript group lives in the PCRE2 pattern, and which loops
// may have left a stale value in it.
struct CaptureSlot {
  int pcreGroup = 0;
  std::vector<LoopCheck> checks;
  // A group inside a repetition whose mandatory iterations are written out
  // one by one has a copy in each. `pcreGroup` is the copy in the loop that
  // follows them; when that loop ran no iteration (its iteration group is
  // unset or older than its entry group) the value is the fallback's: the
  // copy in the last mandatory iteration.
  std::shared_ptr<const CaptureSlot> fallback;
  int loopIterationGroup = 0;
  int loopEntryGroup = 0;
};

struct CalloutSite {
  enum class Kind {
    RejectEmpty,  // end of an iteration: fail when it matched nothing
    BackrefTry,   // before a backreference: fail unless the group has a value that matches here
    BackrefSkip,  // the alternative: fail when the group has a value
    BackrefStep,  // under i: go on consuming while short of the value's length
    BackrefEnd,   // under i: fail unless exactly the value's length was consumed
    MarkTie,  // after a capture: take the marking branch when it closed empty at an iteration start
  };
  Kind kind = Kind::RejectEmpty;
  int iterationGroup = 0;  // RejectEmpty, MarkTie
  int entryGroup = 0;      // RejectEmpty: set before the loop when its first iteration may be empty
  int captureGroup = 0;    // MarkTie: PCRE2 number of the capture that just closed
  int jsGroup = 0;         // Backref*
  int startGroup = 0;      // BackrefStep, BackrefEnd: set where the reference began
  bool compareText = false;  // BackrefTry: compare the text here (else PCRE2 does)
  bool caseless = false;     // BackrefTry: under ECMA-262 case folding
};

struct Translation {
  std::u16string pattern;
  std::uint32_t options = 0;          // PCRE2 compile options
  std::vector<CaptureSlot> captures;  // index = JavaScript group number; [0] unused
  std::vector<CalloutSite> callouts;  // index = callout number
};

std::expected<Translation, RegexError> translatePattern(const ParsedPattern& parsed,
                                                        const RegexFlags& flags);

// The JavaScript value of a group from a PCRE2 offset vector (pairs of
// offsets, `pairs` of them valid): nothing when the group took no part in
// the match as JavaScript counts it.
std::optional<CaptureSpan> resolveCapture(const CaptureSlot& slot, const std::size_t* offsets,
                                          std::uint32_t pairs);

}  // namespace quorvix::regex
