#include "regex/pcre_translation.h"

#define PCRE2_CODE_UNIT_WIDTH 16
#include <pcre2.h>

#include <algorithm>
#include <unordered_map>

#include "regex/case_folding.h"
#include "regex/character_classes.h"
#include "regex/lookbehind_expansion.h"
#include "regex/pattern_analysis.h"

namespace quorvix::regex {

namespace {

// PCRE2's own limit for {n,m}.
constexpr std::uint32_t kMaxCount = 65535;
// PCRE2 compiles to at most 64 Ki code units here, and no piece of our
// output is more than eight times longer than what it compiles to, so a
// longer translation could never compile; stopping early keeps a pattern
// whose classes and lookbehinds spell out to megabytes from costing seconds.
constexpr std::size_t kMaxPatternUnits = 8 * 64 * 1024;

bool isSingleCharacterAtom(const Node& node) {
  return node.kind == NodeKind::Literal ||
         (node.kind == NodeKind::Class && node.set->strings.empty());
}

// State of one enclosing repeated group while its body is written.
struct LoopFrame {
  int iterationGroup = 0;
  bool mandatory = true;       // the path from the loop body down to here is taken every iteration
  bool prefixNullable = true;  // everything between the iteration start and here may be empty
  bool suffixNullable = true;  // everything between here and the iteration end may be empty
  bool inLook = false;         // a lookaround lies between the loop and here
  bool skip = false;           // a negative lookaround does: its captures never survive
};

struct Context {
  std::vector<LoopFrame> loops;
  bool neverRuns = false;  // inside {0}: groups keep their numbers but are never set
  int behindDepth = 0;
  int loopsInBehind = 0;
};

class Translator {
 public:
  Translator(const ParsedPattern& parsed, const RegexFlags& flags)
      : parsed_(parsed),
        flags_(flags),
        utf_(flags.unicodeMode()),
        behindExpansion_(flags.ignoreCase, flags.unicodeMode()) {}

  std::expected<Translation, RegexError> run() {
    result_.captures.resize(parsed_.groupCount + 1);
    closed_.assign(parsed_.groupCount + 1, false);
    emit(parsed_.root, Context{});
    if (error_) return std::unexpected(RegexError{*error_});
    result_.pattern = std::move(out_);
    result_.options = PCRE2_MATCH_UNSET_BACKREF | PCRE2_NEVER_BACKSLASH_C;
    if (utf_) result_.options |= PCRE2_UTF;
    return std::move(result_);
  }

 private:
  // ---- output ----
  void fail(std::string message) {
    if (!error_) error_ = std::move(message);
  }

  void append(std::u16string_view text) { out_ += text; }
  void append(char16_t c) { out_ += c; }
  void appendAscii(std::string_view text) {
    for (const char c : text) out_ += static_cast<char16_t>(c);
  }
  void appendNumber(std::uint64_t value) { appendAscii(std::to_string(value)); }

  static bool isPlain(char32_t c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
  }
  void appendCharacter(char32_t c) {
    if (isPlain(c)) {
      out_ += static_cast<char16_t>(c);
      return;
    }
    static constexpr char kHex[] = "0123456789abcdef";
    appendAscii("\\x{");
    std::string digits;
    do {
      digits.insert(digits.begin(), kHex[c & 0xF]);
      c >>= 4;
    } while (c != 0);
    appendAscii(digits);
    out_ += u'}';
  }

  int newGroup() { return nextGroup_++; }

  void appendCallout(const CalloutSite& site) {
    const std::size_t id = result_.callouts.size();
    result_.callouts.push_back(site);
    if (id < 256) {
      appendAscii("(?C");
      appendNumber(id);
      appendAscii(")");
    } else {
      appendAscii("(?C\"");
      appendNumber(id);
      appendAscii("\")");
    }
  }

  // A set of characters as one PCRE2 item. In UTF mode surrogate code
  // points are left out: a subject with a lone surrogate is refused before
  // matching, so they could never match.
  void appendSet(CharSet set) {
    if (utf_) set = set.subtracted(CharSet::range(0xD800, 0xDFFF));
    if (set.empty()) {
      appendAscii("(?!)");
      return;
    }
    if (set.isSingle()) {
      appendCharacter(set.ranges()[0].first);
      return;
    }
    CharSet all = CharSet::range(0, utf_ ? kMaxCodePoint : kMaxCodeUnit);
    if (utf_) all = all.subtracted(CharSet::range(0xD800, 0xDFFF));
    if (set == all) {
      appendAscii("(?s:.)");
      return;
    }
    CharSet rest = all.subtracted(set);
    const bool negate = rest.ranges().size() < set.ranges().size();
    const CharSet& listed = negate ? rest : set;
    appendAscii(negate ? "[^" : "[");
    for (const CharRange& r : listed.ranges()) {
      appendCharacter(r.first);
      if (r.last == r.first) continue;
      if (r.last > r.first + 1) out_ += u'-';
      appendCharacter(r.last);
    }
    out_ += u']';
  }

  void appendLiteral(char32_t c) {
    if (utf_ && c >= 0xD800 && c <= 0xDFFF) {
      appendAscii("(?!)");
      return;
    }
    appendCharacter(c);
  }

  void appendStringCharacter(char32_t c) {
    if (flags_.ignoreCase) {
      appendSet(closeOverCase(CharSet::of(c), utf_));
    } else {
      appendLiteral(c);
    }
  }

  // A class of the v flag with strings: longest strings first, then the
  // single characters, then the empty string.
  void appendClass(const ClassSet& set) {
    if (set.strings.empty()) {
      appendSet(set.chars);
      return;
    }
    std::vector<const std::u32string*> strings;
    bool hasEmpty = false;
    for (const auto& s : set.strings) {
      if (s.empty()) {
        hasEmpty = true;
      } else {
        strings.push_back(&s);
      }
    }
    std::stable_sort(strings.begin(), strings.end(),
                     [](const auto* a, const auto* b) { return a->size() > b->size(); });
    appendAscii("(?:");
    bool first = true;
    const auto separator = [&] {
      if (!first) out_ += u'|';
      first = false;
    };
    for (const auto* s : strings) {
      separator();
      for (const char32_t c : *s) appendStringCharacter(c);
    }
    if (!set.chars.empty()) {
      separator();
      appendSet(set.chars);
    }
    if (hasEmpty) separator();
    out_ += u')';
  }

  void appendWordAssertion(bool boundary) {
    if (!flags_.ignoreCase) {
      // Without UCP PCRE2's \b uses exactly the ASCII word characters.
      appendAscii(boundary ? "\\b" : "\\B");
      return;
    }
    std::u16string saved = std::move(out_);
    out_.clear();
    appendSet(wordSet(flags_));
    const std::u16string word = std::move(out_);
    out_ = std::move(saved);
    const auto look = [&](std::string_view open) {
      appendAscii(open);
      append(word);
      out_ += u')';
    };
    appendAscii("(?:");
    look("(?<=");
    look(boundary ? "(?!" : "(?=");
    out_ += u'|';
    look("(?<!");
    look(boundary ? "(?=" : "(?!");
    out_ += u')';
  }

  void appendQuantifier(std::uint32_t min, std::uint32_t max, bool greedy) {
    if (min == 0 && max == kUnbounded) {
      out_ += u'*';
    } else if (min == 1 && max == kUnbounded) {
      out_ += u'+';
    } else if (min == 0 && max == 1) {
      out_ += u'?';
    } else {
      out_ += u'{';
      appendNumber(min);
      if (max != min) {
        out_ += u',';
        if (max != kUnbounded) appendNumber(max);
      }
      out_ += u'}';
    }
    if (!greedy) out_ += u'?';
  }

  // ---- nodes ----
  void emit(const Node& node, const Context& ctx) {
    if (error_) return;
    if (out_.size() > kMaxPatternUnits) {
      fail("the pattern is too large");
      return;
    }
    switch (node.kind) {
      case NodeKind::Empty:
        return;
      case NodeKind::Literal:
        appendLiteral(node.literal);
        return;
      case NodeKind::Class:
        appendClass(*node.set);
        return;
      case NodeKind::LineStart:
        appendAscii(flags_.multiline ? "(?<![^\\n\\r\\x{2028}\\x{2029}])" : "^");
        return;
      case NodeKind::LineEnd:
        appendAscii(flags_.multiline ? "(?![^\\n\\r\\x{2028}\\x{2029}])" : "\\z");
        return;
      case NodeKind::WordBoundary:
      case NodeKind::NotWordBoundary:
        appendWordAssertion(node.kind == NodeKind::WordBoundary);
        return;
      case NodeKind::Group:
        emitGroup(node, ctx);
        return;
      case NodeKind::Look:
        emitLook(node, ctx);
        return;
      case NodeKind::Backreference:
        emitBackreference(node, ctx);
        return;
      case NodeKind::Sequence:
        emitSequence(node, ctx);
        return;
      case NodeKind::Alternation: {
        Context inner = ctx;
        for (LoopFrame& frame : inner.loops) frame.mandatory = false;
        appendAscii("(?:");
        emitAlternatives(node.children, inner);
        out_ += u')';
        return;
      }
      case NodeKind::Repeat:
        emitRepeat(node, ctx);
        return;
    }
  }

  void emitAlternatives(const std::vector<Node>& alternatives, const Context& ctx) {
    for (std::size_t i = 0; i < alternatives.size(); ++i) {
      if (i > 0) out_ += u'|';
      emit(alternatives[i], ctx);
    }
  }

  void emitSequence(const Node& node, const Context& ctx) {
    const std::size_t n = node.children.size();
    std::vector<bool> suffixEmpty(n + 1, true);
    for (std::size_t i = n; i-- > 0;)
      suffixEmpty[i] = suffixEmpty[i + 1] && analysis_.nullable(node.children[i]);
    bool prefixEmpty = true;
    for (std::size_t i = 0; i < n; ++i) {
      Context inner = ctx;
      for (LoopFrame& frame : inner.loops) {
        frame.prefixNullable = frame.prefixNullable && prefixEmpty;
        frame.suffixNullable = frame.suffixNullable && suffixEmpty[i + 1];
      }
      emit(node.children[i], inner);
      prefixEmpty = prefixEmpty && analysis_.nullable(node.children[i]);
    }
  }

  void emitGroup(const Node& node, const Context& ctx) {
    if (node.group == 0) {
      appendAscii("(?:");
      emit(node.children[0], ctx);
      out_ += u')';
      return;
    }
    CaptureSlot& slot = result_.captures[node.group];
    slot = CaptureSlot{};
    if (ctx.neverRuns) {
      slot.pcreGroup = newGroup();
      out_ += u'(';
      emit(node.children[0], ctx);
      out_ += u')';
      closed_[node.group] = true;
      return;
    }
    if (ctx.loopsInBehind > 0) {
      fail("a capturing group inside a repeated part of a lookbehind is not supported");
      return;
    }
    std::vector<std::size_t> marked;
    const bool canBeEmpty = analysis_.nullable(node);
    for (const LoopFrame& frame : ctx.loops) {
      if (frame.skip || frame.mandatory) continue;
      if (frame.inLook) {
        fail("a capturing group inside a lookaround that a repetition may skip is not supported");
        return;
      }
      LoopCheck check;
      check.iterationGroup = frame.iterationGroup;
      if (canBeEmpty && frame.prefixNullable && frame.suffixNullable) {
        check.tie = TieRule::Marked;
        marked.push_back(slot.checks.size());
      } else {
        check.tie = canBeEmpty && frame.suffixNullable ? TieRule::Stale : TieRule::Fresh;
      }
      slot.checks.push_back(check);
    }
    slot.pcreGroup = newGroup();
    out_ += u'(';
    emit(node.children[0], ctx);
    out_ += u')';
    closed_[node.group] = true;
    for (const std::size_t index : marked) {
      LoopCheck& check = slot.checks[index];
      CalloutSite site;
      site.kind = CalloutSite::Kind::MarkTie;
      site.iterationGroup = check.iterationGroup;
      site.captureGroup = slot.pcreGroup;
      appendAscii("(?>");
      appendCallout(site);
      check.markGroup = newGroup();
      appendAscii("()|)");
    }
  }

  void emitLook(const Node& node, const Context& ctx) {
    const bool negative =
        node.look == LookKind::NegativeAhead || node.look == LookKind::NegativeBehind;
    const bool behind = isBehind(node);
    Context inner = ctx;
    for (LoopFrame& frame : inner.loops) {
      if (negative) {
        frame.skip = true;
      } else {
        frame.inLook = true;
      }
    }
    switch (node.look) {
      case LookKind::Ahead:
        appendAscii("(?=");
        break;
      case LookKind::NegativeAhead:
        appendAscii("(?!");
        break;
      case LookKind::Behind:
        appendAscii("(?<=");
        break;
      case LookKind::NegativeBehind:
        appendAscii("(?<!");
        break;
    }
    if (!behind) {
      emit(node.children[0], inner);
      out_ += u')';
      return;
    }
    ++inner.behindDepth;
    inner.loopsInBehind = 0;
    emitBehindBody(node.children[0], inner);
    out_ += u')';
  }

  // PCRE2 wants every top-level alternative of a lookbehind to have one
  // fixed length; JavaScript takes any. Without captures the body is spelled
  // out as such alternatives; with them it is left to PCRE2 to accept.
  void emitBehindBody(const Node& body, const Context& ctx) {
    std::vector<const Node*> top;
    if (body.kind == NodeKind::Alternation) {
      for (const Node& alternative : body.children) top.push_back(&alternative);
    } else {
      top.push_back(&body);
    }
    const bool fixed = std::all_of(top.begin(), top.end(), [&](const Node* alternative) {
      const NodeInfo& i = analysis_.info(*alternative);
      return i.minLength == i.maxLength;
    });
    if (fixed || analysis_.info(body).hasCapture) {
      for (std::size_t i = 0; i < top.size(); ++i) {
        if (i > 0) out_ += u'|';
        emit(*top[i], ctx);
      }
      return;
    }
    if (analysis_.info(body).hasBackreference) {
      fail("a backreference inside a lookbehind is not supported");
      return;
    }
    auto alternatives = behindExpansion_.spellOut(body);
    if (!alternatives) {
      fail(alternatives.error().message);
      return;
    }
    for (std::size_t i = 0; i < alternatives->size(); ++i) {
      if (i > 0) out_ += u'|';
      for (const Node* piece : (*alternatives)[i]) emit(*piece, ctx);
    }
  }

  void emitBackreference(const Node& node, const Context& ctx) {
    if (ctx.behindDepth > 0) {
      fail("a backreference inside a lookbehind is not supported");
      return;
    }
    // A group that has not closed yet (a forward reference, or one from
    // inside the group itself) has no value in JavaScript at this point.
    if (!closed_[node.group]) return;
    const CaptureSlot& slot = result_.captures[node.group];
    const bool caseless = flags_.ignoreCase;
    if (slot.checks.empty() && !slot.fallback && !caseless) {
      appendAscii("\\g{");
      appendNumber(slot.pcreGroup);
      out_ += u'}';
      return;
    }
    // When the value may sit in one of several copies of the group, or is
    // compared under ECMA-262 case folding, the callout compares the text
    // itself and PCRE2 only consumes as many code units as the value holds.
    const bool compareInCallout = caseless || slot.fallback != nullptr;
    CalloutSite attempt;
    attempt.kind = CalloutSite::Kind::BackrefTry;
    attempt.jsGroup = node.group;
    attempt.compareText = compareInCallout;
    attempt.caseless = caseless;
    CalloutSite skip;
    skip.kind = CalloutSite::Kind::BackrefSkip;
    skip.jsGroup = node.group;
    appendAscii("(?:");
    appendCallout(attempt);
    if (compareInCallout) {
      CalloutSite step;
      step.kind = CalloutSite::Kind::BackrefStep;
      step.jsGroup = node.group;
      step.startGroup = newGroup();
      appendAscii("()(?:");
      appendCallout(step);
      appendAscii("(?s:.))*+");
      step.kind = CalloutSite::Kind::BackrefEnd;
      appendCallout(step);
    } else {
      appendAscii("\\g{");
      appendNumber(slot.pcreGroup);
      out_ += u'}';
    }
    out_ += u'|';
    appendCallout(skip);
    out_ += u')';
  }

  void emitRepeat(const Node& node, const Context& ctx) {
    const Node& body = node.children[0];
    const NodeInfo& bodyInfo = analysis_.info(body);
    // Never taken: the groups inside still count but are never set.
    if (node.max == 0) {
      emitNeverTaken(body, ctx);
      return;
    }
    // A body that never consumes (an assertion, or a quantified lookahead as
    // Annex B allows) gives the same result on every iteration; iterations
    // past the minimum match nothing and are refused.
    if (bodyInfo.maxLength == 0) {
      if (node.min == 0) {
        emitNeverTaken(body, ctx);
      } else {
        emit(body, withMandatory(ctx, true));
      }
      return;
    }
    if (node.min > kMaxCount || (node.max != kUnbounded && node.max > kMaxCount)) {
      fail("a repetition count above 65535 is not supported");
      return;
    }
    if (isSingleCharacterAtom(body)) {
      emit(body, ctx);
      appendQuantifier(node.min, node.max, node.greedy);
      return;
    }
    const bool canBeEmpty = bodyInfo.minLength == 0;
    const bool repeating = node.max >= 2;
    // Without captures, and with the empty match tried last, PCRE2's loop
    // already behaves as JavaScript's.
    const bool lastResort = analysis_.emptyIsLastResort(body);
    const bool needsEmptyCheck =
        canBeEmpty && node.max > node.min && (bodyInfo.hasCapture || !lastResort);
    // Iterations that may be empty and must happen are written out, so that
    // each has captures of its own.
    if (canBeEmpty && bodyInfo.hasCapture &&
        (node.min >= 2 || (node.min == 1 && needsEmptyCheck && !lastResort))) {
      emitCopies(node, ctx);
      return;
    }
    bool useEntryGroup = false;
    if (needsEmptyCheck && node.min >= 1) {
      if (node.min == 1 && lastResort) {
        useEntryGroup = true;
      } else {
        emitUnrolled(node, ctx);
        return;
      }
    }
    const bool needsMarker = needsEmptyCheck || (repeating && hasOptionalCapture(body, true));
    Context inner = withMandatory(ctx, node.min >= 1);
    int entryGroup = 0;
    if (useEntryGroup) {
      entryGroup = newGroup();
      appendAscii("()");
    }
    appendAscii("(?:");
    int iterationGroup = 0;
    if (needsMarker) {
      iterationGroup = newGroup();
      appendAscii("()");
    }
    if (repeating && needsMarker) {
      LoopFrame frame;
      frame.iterationGroup = iterationGroup;
      inner.loops.push_back(frame);
      if (inner.behindDepth > 0) ++inner.loopsInBehind;
    } else if (repeating && inner.behindDepth > 0 && bodyInfo.hasCapture) {
      ++inner.loopsInBehind;
    }
    emit(body, inner);
    if (needsEmptyCheck) {
      CalloutSite site;
      site.kind = CalloutSite::Kind::RejectEmpty;
      site.iterationGroup = iterationGroup;
      site.entryGroup = entryGroup;
      appendCallout(site);
    }
    out_ += u')';
    appendQuantifier(node.min, node.max, node.greedy);
  }

  static Context withMandatory(const Context& ctx, bool stillMandatory) {
    Context inner = ctx;
    if (!stillMandatory) {
      for (LoopFrame& frame : inner.loops) frame.mandatory = false;
    }
    return inner;
  }

  // {0}: the body is written for its group numbers and never runs.
  void emitNeverTaken(const Node& body, const Context& ctx) {
    appendAscii("(?:");
    Context inner = withMandatory(ctx, false);
    inner.neverRuns = true;
    emit(body, inner);
    appendAscii("){0}");
  }

  void collectGroups(const Node& node, std::vector<int>& groups) {
    if (node.kind == NodeKind::Group && node.group > 0) groups.push_back(node.group);
    for (const Node& child : node.children) collectGroups(child, groups);
  }

  // The iterations up to the minimum as separate copies of a body with
  // captures, then (when more may follow) a loop of non-empty iterations.
  void emitCopies(const Node& node, const Context& ctx) {
    constexpr std::uint32_t kMaxCopies = 256;
    if (node.min > kMaxCopies) {
      fail("a group that may match nothing is repeated too many times");
      return;
    }
    const Node& body = node.children[0];
    std::vector<int> groups;
    collectGroups(body, groups);
    const Context mandatory = withMandatory(ctx, true);
    for (std::uint32_t copy = 0; copy < node.min; ++copy) {
      // Each iteration starts with its groups unset.
      for (const int g : groups) closed_[g] = false;
      appendAscii("(?:");
      emit(body, mandatory);
      out_ += u')';
    }
    if (node.max == node.min || error_) return;
    std::vector<std::shared_ptr<const CaptureSlot>> lastCopy;
    for (const int g : groups) {
      lastCopy.push_back(std::make_shared<const CaptureSlot>(result_.captures[g]));
      closed_[g] = false;
    }
    const int entryGroup = newGroup();
    appendAscii("()(?:");
    const int iterationGroup = newGroup();
    appendAscii("()");
    const std::uint32_t rest = node.max == kUnbounded ? kUnbounded : node.max - node.min;
    Context inner = withMandatory(ctx, false);
    if (rest >= 2) {
      LoopFrame frame;
      frame.iterationGroup = iterationGroup;
      inner.loops.push_back(frame);
      if (inner.behindDepth > 0) ++inner.loopsInBehind;
    }
    emit(body, inner);
    CalloutSite site;
    site.kind = CalloutSite::Kind::RejectEmpty;
    site.iterationGroup = iterationGroup;
    appendCallout(site);
    out_ += u')';
    appendQuantifier(0, rest, node.greedy);
    for (std::size_t i = 0; i < groups.size(); ++i) {
      CaptureSlot& slot = result_.captures[groups[i]];
      slot.fallback = lastCopy[i];
      slot.loopIterationGroup = iterationGroup;
      slot.loopEntryGroup = entryGroup;
    }
  }

  // Mandatory iterations written out, then a loop whose iterations must not
  // be empty. Only for bodies without captures: each copy has groups of its
  // own numbers.
  void emitUnrolled(const Node& node, const Context& ctx) {
    const Node& body = node.children[0];
    appendAscii("(?:");
    emit(body, ctx);
    out_ += u')';
    if (node.min > 1) appendQuantifier(node.min, node.min, true);
    const std::uint32_t rest = node.max == kUnbounded ? kUnbounded : node.max - node.min;
    appendAscii("(?:");
    const int iterationGroup = newGroup();
    appendAscii("()");
    emit(body, withMandatory(ctx, false));
    CalloutSite site;
    site.kind = CalloutSite::Kind::RejectEmpty;
    site.iterationGroup = iterationGroup;
    appendCallout(site);
    out_ += u')';
    appendQuantifier(0, rest, node.greedy);
  }

  const ParsedPattern& parsed_;
  RegexFlags flags_;
  bool utf_;
  std::u16string out_;
  int nextGroup_ = 1;
  std::vector<bool> closed_;
  Translation result_;
  std::optional<std::string> error_;
  PatternAnalysis analysis_;
  LookbehindExpansion behindExpansion_;
};

bool isSet(const std::size_t* offsets, std::uint32_t pairs, int group) {
  return group > 0 && static_cast<std::uint32_t>(group) < pairs &&
         offsets[2 * group] != PCRE2_UNSET;
}

}  // namespace

std::expected<Translation, RegexError> translatePattern(const ParsedPattern& parsed,
                                                        const RegexFlags& flags) {
  return Translator(parsed, flags).run();
}

std::optional<CaptureSpan> resolveCapture(const CaptureSlot& slot, const std::size_t* offsets,
                                          std::uint32_t pairs) {
  if (slot.fallback) {
    const bool loopRan = isSet(offsets, pairs, slot.loopIterationGroup) &&
                         isSet(offsets, pairs, slot.loopEntryGroup) &&
                         offsets[2 * slot.loopIterationGroup] >= offsets[2 * slot.loopEntryGroup];
    if (!loopRan) return resolveCapture(*slot.fallback, offsets, pairs);
  }
  if (!isSet(offsets, pairs, slot.pcreGroup)) return std::nullopt;
  const std::size_t begin = offsets[2 * slot.pcreGroup];
  const std::size_t end = offsets[2 * slot.pcreGroup + 1];
  for (const LoopCheck& check : slot.checks) {
    if (!isSet(offsets, pairs, check.iterationGroup)) return std::nullopt;
    const std::size_t iterationStart = offsets[2 * check.iterationGroup];
    if (begin > iterationStart) continue;
    if (begin < iterationStart) return std::nullopt;
    if (end > begin) continue;
    switch (check.tie) {
      case TieRule::Fresh:
        continue;
      case TieRule::Stale:
        return std::nullopt;
      case TieRule::Marked:
        if (isSet(offsets, pairs, check.markGroup) &&
            offsets[2 * check.markGroup] == iterationStart) {
          continue;
        }
        return std::nullopt;
    }
  }
  return CaptureSpan{begin, end};
}

}  // namespace quorvix::regex
