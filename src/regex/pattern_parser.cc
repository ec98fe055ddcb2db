/*
 * Parses a regular expression in JavaScript syntax into a tree of nodes by recursive descent over
 * UTF-16 code units. prescan() counts the groups first, because the meaning of some escapes
 * depends on groups that appear later; then disjunctions, alternatives, terms and atoms are read
 * in one pass that moves pos_ forward. Names used by \k are collected on the way and replaced by
 * group numbers once the whole pattern is read. Case folding is applied while nodes are built, so
 * the tree already holds closed character sets. The first error recorded stops the parse and
 * becomes the result.
 */
#include "regex/pattern_parser.h"

#include <unicode/uchar.h>

#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>

#include "regex/case_folding.h"
#include "regex/character_classes.h"
#include "regex/unicode_property.h"
#include "text/utf16.h"

namespace quorvix::regex {

namespace {

// What peek() gives past the end. It lies above kMaxCodePoint, so it equals no character and
// comparisons need no separate end check.
constexpr char32_t kNone = 0xFFFFFFFF;
// Deeper nesting than this is refused rather than risking the call stack.
constexpr int kMaxNesting = 500;
// Numbers in the pattern stop growing here, so a long run of digits cannot overflow: one more step
// of value * 10 + 9 still fits in 64 bits. The cap is far above the 32-bit counts of a Repeat
// node, so a capped maximum ends up as kUnbounded.
constexpr std::uint64_t kCountCap = std::uint64_t{1} << 53;

bool isDecimal(char32_t c) {
  return c >= '0' && c <= '9';
}
bool isOctal(char32_t c) {
  return c >= '0' && c <= '7';
}
bool isHex(char32_t c) {
  return isDecimal(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
// Expects a character that passed isHex(); others would give a meaningless value. For example 'c'
// gives 12.
char32_t hexValue(char32_t c) {
  if (isDecimal(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return c - 'A' + 10;
}
bool isAsciiLetter(char32_t c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool isLead(char32_t c) {
  return c >= 0xD800 && c <= 0xDBFF;
}
bool isTrail(char32_t c) {
  return c >= 0xDC00 && c <= 0xDFFF;
}
// Each surrogate carries ten bits: D83D and DE00 give 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
char32_t combine(char32_t lead, char32_t trail) {
  return 0x10000 + ((lead - 0xD800) << 10) + (trail - 0xDC00);
}

// In the unicode modes these and '/' are the characters that may follow a backslash to stand for
// themselves; parseCharacterEscape() refuses other needless escapes there.
bool isSyntaxCharacter(char32_t c) {
  switch (c) {
    case '^':
    case '$':
    case '\\':
    case '.':
    case '*':
    case '+':
    case '?':
    case '(':
    case ')':
    case '[':
    case ']':
    case '{':
    case '}':
    case '|':
      return true;
    default:
      return false;
  }
}

// Characters that must be escaped inside a class of the v flag.
bool isClassSetSyntaxCharacter(char32_t c) {
  switch (c) {
    case '(':
    case ')':
    case '[':
    case ']':
    case '{':
    case '}':
    case '/':
    case '-':
    case '\\':
    case '|':
      return true;
    default:
      return false;
  }
}

// Inside a class of the v flag these may be escaped as well, although parseCharacterEscape() would
// refuse most of them.
bool isClassSetReservedPunctuator(char32_t c) {
  switch (c) {
    case '&':
    case '-':
    case '!':
    case '#':
    case '%':
    case ',':
    case ':':
    case ';':
    case '<':
    case '=':
    case '>':
    case '@':
    case '`':
    case '~':
      return true;
    default:
      return false;
  }
}

// The first character of a doubled punctuator the v flag reserves (&&, !!,
// ##, $$ and so on).
bool isDoublePunctuatorChar(char32_t c) {
  switch (c) {
    case '&':
    case '!':
    case '#':
    case '$':
    case '%':
    case '*':
    case '+':
    case ',':
    case '.':
    case ':':
    case ';':
    case '<':
    case '=':
    case '>':
    case '?':
    case '@':
    case '^':
    case '`':
    case '~':
      return true;
    default:
      return false;
  }
}

bool isIdentifierStart(char32_t c) {
  return c == '$' || c == '_' || u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_ID_START);
}
bool isIdentifierPart(char32_t c) {
  return c == '$' || c == 0x200C || c == 0x200D ||
         u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_ID_CONTINUE);
}

// Characters above 0xFFFF are split into a surrogate pair first, the reverse of combine(): 0x1F600
// becomes D83D and DE00.
std::string toUtf8(const std::u32string& text) {
  std::u16string units;
  for (const char32_t c : text) {
    if (c >= 0x10000) {
      units += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
      units += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
      units += static_cast<char16_t>(c);
    }
  }
  return text::fromUtf16(units);
}

Node makeNode(NodeKind kind) {
  Node node;
  node.kind = kind;
  return node;
}

Node makeClass(CharSet chars, std::vector<std::u32string> strings = {}) {
  Node node = makeNode(NodeKind::Class);
  node.set = std::make_shared<const ClassSet>(ClassSet{std::move(chars), std::move(strings)});
  return node;
}

// What one class of the v flag stands for while it is being read.
struct SetValue {
  CharSet chars;
  std::set<std::u32string> strings;  // never of length one
  // Follows from how the class is written, not from what is left in it. [\q{ab}--\q{ab}] ends with
  // no strings, yet the flag stays true, and negating that class is still an error.
  bool mayContainStrings = false;
};

// One element of a class without the v flag: a character or a set escape.
struct ClassAtom {
  bool isSet = false;
  char32_t ch = 0;
  CharSet set;
};

// Works through one pattern once. Functions that give a Node may return a partial one after an
// error, so their callers check failed(). Most functions that give an optional have recorded an
// error when it is empty; readBraces(), parseUnicodeEscape() and parseSetEscape() may also answer
// nothing without one, and leave the decision to the caller.
class Parser {
 public:
  Parser(std::u16string_view source, const RegexFlags& flags)
      : source_(source),
        flags_(flags),
        unicodeMode_(flags.unicodeMode()),
        maxChar_(maxCharacter(flags)) {}

  std::expected<ParsedPattern, RegexError> run() {
    prescan();
    Node root = parseDisjunction();
    // parseDisjunction() stops without an error only at the end or at a ')', and each group
    // consumes its own, so anything left over here starts with a ')' that has no partner.
    if (!failed() && !atEnd()) fail("unmatched ')'");
    if (!failed()) resolveNamedReferences(root);
    if (failed()) return std::unexpected(RegexError{*error_});
    ParsedPattern parsed;
    parsed.root = std::move(root);
    parsed.groupCount = groupCount_;
    // Slot index - 1 belongs to group index. Groups without a name keep an empty string.
    parsed.groupNames.resize(groupCount_);
    for (const auto& [name, index] : namedGroups_) parsed.groupNames[index - 1] = toUtf8(name);
    return parsed;
  }

 private:
  // ---- reading ----
  bool atEnd() const { return pos_ >= source_.size(); }
  char32_t peek(std::size_t ahead = 0) const {
    return pos_ + ahead < source_.size() ? source_[pos_ + ahead] : kNone;
  }
  // One character of the pattern: a code point (pairs joined) in the
  // unicode modes, a code unit otherwise.
  char32_t peekChar() const {
    const char32_t c = peek();
    // Only the unicode modes join a pair. Otherwise each half is a character of its own, so a
    // quantifier after the pair applies to the second half alone.
    if (unicodeMode_ && isLead(c) && isTrail(peek(1))) return combine(c, peek(1));
    return c;
  }
  char32_t takeChar() {
    const char32_t c = peekChar();
    // Must not be called at the end: kNone is above 0xFFFF and would move the position by two,
    // past the end of the source.
    pos_ += c > 0xFFFF ? 2 : 1;
    return c;
  }
  bool eat(char32_t c) {
    if (peek() != c) return false;
    ++pos_;
    return true;
  }
  bool lookingAt(std::u16string_view text) const {
    // Near the end substr() gives a shorter piece, which compares unequal. It would throw if pos_
    // were beyond the end, so pos_ must never pass source_.size().
    return source_.substr(pos_, text.size()) == text;
  }

  bool failed() const { return error_.has_value(); }
  void fail(std::string message) {
    // Only the first message is kept, so errors noticed while the calls unwind do not hide the
    // actual cause.
    if (!error_) error_ = std::move(message);
  }

  // Counts the capturing groups and notes whether any is named: a decimal
  // escape without u refers to a group only when that many exist, and a
  // named group anywhere switches on the \k syntax.
  void prescan() {
    bool inClass = false;
    int classDepth = 0;
    for (std::size_t i = 0; i < source_.size(); ++i) {
      const char16_t c = source_[i];
      if (c == '\\') {
        // The character after a backslash is skipped, so \( opens no group and \[ or \] does not
        // change the class state.
        ++i;
      } else if (c == '[') {
        if (flags_.unicodeSets) {
          // Classes nest under the v flag and need a counter. Without it a '[' inside a class is
          // an ordinary character and the first unescaped ']' closes the class, so a flag is
          // enough.
          ++classDepth;
        } else {
          inClass = true;
        }
      } else if (c == ']') {
        if (flags_.unicodeSets) {
          if (classDepth > 0) --classDepth;
        } else {
          inClass = false;
        }
      } else if (c == '(' && !inClass && classDepth == 0) {
        // A '(' counts if it is not followed by '?', or if it starts a name. In (a)[(](?:b)(?<n>c)
        // the total is 2: the one in the class and the (?: are left out, and (?<= and (?<! would
        // be too.
        const bool question = i + 1 < source_.size() && source_[i + 1] == '?';
        if (!question) {
          ++totalGroups_;
        } else if (i + 2 < source_.size() && source_[i + 2] == '<' &&
                   (i + 3 >= source_.size() || (source_[i + 3] != '=' && source_[i + 3] != '!'))) {
          ++totalGroups_;
          hasGroupNames_ = true;
        }
      }
    }
    namedSyntax_ = unicodeMode_ || hasGroupNames_;
  }

  // ---- disjunctions and terms ----
  Node parseDisjunction() {
    // The counter is shared with parseClassV(), so groups and nested classes together stay within
    // the limit. It is lowered only on the normal way out, which is enough because a failed parse
    // is never resumed.
    if (++depth_ > kMaxNesting) {
      fail("the pattern is nested too deeply");
      return {};
    }
    std::vector<Node> alternatives;
    alternatives.push_back(parseAlternative());
    while (!failed() && eat('|')) alternatives.push_back(parseAlternative());
    --depth_;
    // A single alternative is returned without a wrapper, so an Alternation node made here has at
    // least two children.
    if (alternatives.size() == 1) return std::move(alternatives[0]);
    Node node = makeNode(NodeKind::Alternation);
    node.children = std::move(alternatives);
    return node;
  }

  Node parseAlternative() {
    Node sequence = makeNode(NodeKind::Sequence);
    while (!failed() && !atEnd() && peek() != '|' && peek() != ')') parseTerm(sequence.children);
    // In the same way a Sequence has at least two children; one term stands for itself and none
    // gives an Empty node.
    if (sequence.children.size() == 1) return std::move(sequence.children[0]);
    if (sequence.children.empty()) return makeNode(NodeKind::Empty);
    return sequence;
  }

  void parseTerm(std::vector<Node>& terms) {
    const char32_t c = peek();
    if (c == '^' || c == '$') {
      ++pos_;
      terms.push_back(makeNode(c == '^' ? NodeKind::LineStart : NodeKind::LineEnd));
      rejectQuantifier();
      return;
    }
    // Both are settled here, before parseAtom(), because they are assertions and take no
    // quantifier. Inside a class \b is the backspace character instead, which the class functions
    // handle.
    if (c == '\\' && (peek(1) == 'b' || peek(1) == 'B')) {
      terms.push_back(
          makeNode(peek(1) == 'b' ? NodeKind::WordBoundary : NodeKind::NotWordBoundary));
      pos_ += 2;
      rejectQuantifier();
      return;
    }
    if (c == '(' && peek(1) == '?') {
      const bool ahead = peek(2) == '=' || peek(2) == '!';
      // The fourth character must be checked, because "(?<" also starts a named group. Whatever is
      // no lookaround falls through to parseAtom() and so to parseGroup().
      const bool behind = peek(2) == '<' && (peek(3) == '=' || peek(3) == '!');
      if (ahead || behind) {
        Node look = makeNode(NodeKind::Look);
        const char32_t kind = ahead ? peek(2) : peek(3);
        look.look = ahead ? (kind == '=' ? LookKind::Ahead : LookKind::NegativeAhead)
                          : (kind == '=' ? LookKind::Behind : LookKind::NegativeBehind);
        // Skips "(?=" or "(?!" with 3 characters, "(?<=" or "(?<!" with 4.
        pos_ += ahead ? 3 : 4;
        look.children.push_back(parseDisjunction());
        if (failed()) return;
        if (!eat(')')) {
          fail("a group is not closed with ')'");
          return;
        }
        // Annex B lets a lookahead take a quantifier when u and v are off.
        if (ahead && !unicodeMode_) {
          terms.push_back(applyQuantifier(std::move(look)));
        } else {
          terms.push_back(std::move(look));
          rejectQuantifier();
        }
        return;
      }
    }
    std::optional<Node> atom = parseAtom();
    if (!atom || failed()) return;
    terms.push_back(applyQuantifier(std::move(*atom)));
  }

  // ---- quantifiers ----
  struct Quantity {
    std::uint64_t min;
    std::uint64_t max;  // kCountCap and above: no limit
  };

  // A {n}, {n,} or {n,m} at the current position; on success the position
  // moves past it.
  std::optional<Quantity> readBraces() {
    // Works on a copy of the position, so a failed attempt consumes nothing. {2} gives 2 and 2,
    // {2,} gives 2 and kCountCap, and {,5} is no quantifier because the first number is required.
    std::size_t i = pos_;
    if (i >= source_.size() || source_[i] != '{') return std::nullopt;
    ++i;
    const auto readNumber = [&](std::uint64_t& value) {
      const std::size_t start = i;
      value = 0;
      while (i < source_.size() && isDecimal(source_[i])) {
        value = std::min<std::uint64_t>(value * 10 + (source_[i] - '0'), kCountCap);
        ++i;
      }
      return i > start;
    };
    Quantity quantity{};
    if (!readNumber(quantity.min)) return std::nullopt;
    quantity.max = quantity.min;
    if (i < source_.size() && source_[i] == ',') {
      ++i;
      if (!readNumber(quantity.max)) quantity.max = kCountCap;
    }
    if (i >= source_.size() || source_[i] != '}') return std::nullopt;
    pos_ = i + 1;
    return quantity;
  }

  bool atQuantifier() {
    const char32_t c = peek();
    if (c == '*' || c == '+' || c == '?') return true;
    if (c != '{') return false;
    // In these modes a '{' can only belong to a quantifier, so even a malformed one counts here
    // and the caller reports it.
    if (unicodeMode_) return true;
    const std::size_t saved = pos_;
    const bool braces = readBraces().has_value();
    // This is only a look ahead, so the position is put back even when the braces were read
    // successfully.
    pos_ = saved;
    return braces;
  }

  void rejectQuantifier() {
    if (!failed() && atQuantifier()) fail("a quantifier has nothing to repeat");
  }

  Node applyQuantifier(Node atom) {
    Quantity quantity{};
    const char32_t c = peek();
    if (c == '*' || c == '+' || c == '?') {
      ++pos_;
      quantity = c == '*'   ? Quantity{0, kCountCap}
                 : c == '+' ? Quantity{1, kCountCap}
                            : Quantity{0, 1};
    } else if (c == '{') {
      auto braces = readBraces();
      // Without u or v a brace that starts no quantifier is ordinary text: in a{b the atom a is
      // returned unrepeated, and the '{' becomes the next literal through parseAtom().
      if (!braces) {
        if (unicodeMode_) fail("a '{' starts no valid quantifier");
        return atom;
      }
      quantity = *braces;
    } else {
      return atom;
    }
    const bool lazy = eat('?');
    // Compared before the values are narrowed to 32 bits, so that large numbers in the wrong order
    // are still noticed. Two numbers that both reached the cap count as equal and pass.
    if (quantity.min > quantity.max) {
      fail("the numbers in a {} quantifier are in the wrong order");
      return atom;
    }
    Node repeat = makeNode(NodeKind::Repeat);
    // The minimum is held below kUnbounded, because that value means "no limit" and not a count.
    // Since min <= max was checked above, the order also holds after both values are narrowed.
    repeat.min = static_cast<std::uint32_t>(std::min<std::uint64_t>(quantity.min, kUnbounded - 1));
    repeat.max = quantity.max >= kUnbounded ? kUnbounded : static_cast<std::uint32_t>(quantity.max);
    repeat.greedy = !lazy;
    repeat.children.push_back(std::move(atom));
    return repeat;
  }

  // ---- atoms ----
  Node literal(char32_t c) const {
    if (!flags_.ignoreCase) {
      Node node = makeNode(NodeKind::Literal);
      node.literal = c;
      return node;
    }
    // Under i a character with case variants becomes a class: a turns into the set of A and a,
    // while 1 has no variants and stays a literal.
    CharSet folded = closeOverCase(CharSet::of(c), unicodeMode_);
    if (folded.isSingle()) {
      Node node = makeNode(NodeKind::Literal);
      node.literal = c;
      return node;
    }
    return makeClass(std::move(folded));
  }

  Node classOf(CharSet chars) const {
    // The set is closed over case when the node is made, so a later step does not have to know
    // that i was set.
    if (flags_.ignoreCase) chars = closeOverCase(chars, unicodeMode_);
    return makeClass(std::move(chars));
  }

  std::optional<Node> parseAtom() {
    const char32_t c = peek();
    switch (c) {
      case '.':
        ++pos_;
        return makeClass(dotSet(flags_));
      case '(':
        return parseGroup();
      case '[':
        return parseClass();
      case '\\':
        return parseAtomEscape();
      case '*':
      case '+':
      case '?':
        fail("a quantifier has nothing to repeat");
        return std::nullopt;
      case '{':
        if (unicodeMode_) {
          fail("a lone '{' (write \\{ for the character)");
          return std::nullopt;
        }
        // Without u or v, {2} at the start of a term is a quantifier with nothing before it and so
        // an error, whereas { or {a is plain text.
        if (atQuantifier()) {
          fail("a quantifier has nothing to repeat");
          return std::nullopt;
        }
        ++pos_;
        return literal(c);
      case '}':
      case ']':
        // Outside a class these two are plain characters without u or v; in the unicode modes they
        // must be escaped.
        if (unicodeMode_) {
          fail(c == '}' ? "a lone '}' (write \\} for the character)"
                        : "a lone ']' (write \\] for the character)");
          return std::nullopt;
        }
        ++pos_;
        return literal(c);
      default:
        return literal(takeChar());
    }
  }

  std::optional<Node> parseGroup() {
    ++pos_;  // (
    Node group = makeNode(NodeKind::Group);
    bool capturing = true;
    std::optional<std::u32string> name;
    if (peek() == '?') {
      if (peek(1) == ':') {
        pos_ += 2;
        capturing = false;
      } else if (peek(1) == '<') {
        pos_ += 2;
        name = parseGroupName();
        if (!name) return std::nullopt;
      } else {
        fail("unknown group syntax after '(?'");
        return std::nullopt;
      }
    }
    // The number is taken before the body is parsed, so in ((a)b) the outer group is 1 and the
    // inner one 2. Groups with (?: keep the group value of a fresh node.
    if (capturing) {
      // Numbered in the order of the opening parentheses.
      group.group = ++groupCount_;
      // emplace() leaves an existing entry alone and reports false, which is how a second group of
      // the same name is found.
      if (name && !namedGroups_.emplace(*name, group.group).second) {
        fail("the group name '" + toUtf8(*name) + "' is used twice");
        return std::nullopt;
      }
    }
    group.children.push_back(parseDisjunction());
    if (failed()) return std::nullopt;
    if (!eat(')')) {
      fail("a group is not closed with ')'");
      return std::nullopt;
    }
    return group;
  }

  // After "(?<" or "\k<": an identifier and ">".
  std::optional<std::u32string> parseGroupName() {
    std::u32string name;
    while (true) {
      if (atEnd()) {
        fail("a group name is not closed with '>'");
        return std::nullopt;
      }
      if (eat('>')) break;
      char32_t c = 0;
      if (peek() == '\\') {
        ++pos_;
        if (!eat('u')) {
          fail("invalid group name");
          return std::nullopt;
        }
        // The extended forms are accepted in names whatever the flags are, hence the fixed true
        // instead of unicodeMode_.
        const auto escaped = parseUnicodeEscape(true);
        if (!escaped) {
          fail("invalid group name");
          return std::nullopt;
        }
        c = *escaped;
      } else {
        c = peek();
        // Names take astral characters even without the u flag.
        if (isLead(c) && isTrail(peek(1))) {
          c = combine(c, peek(1));
          pos_ += 2;
        } else {
          ++pos_;
        }
      }
      // The first character has stricter rules than the rest: a digit may appear in a name but not
      // begin it.
      if (!(name.empty() ? isIdentifierStart(c) : isIdentifierPart(c))) {
        fail("invalid group name");
        return std::nullopt;
      }
      name += c;
    }
    if (name.empty()) {
      fail("invalid group name");
      return std::nullopt;
    }
    return name;
  }

  // After "\u": XXXX, or with `unicodeSyntax` also {X...} and a pair of
  // surrogate escapes read as the one code point they stand for.
  std::optional<char32_t> parseUnicodeEscape(bool unicodeSyntax) {
    if (unicodeSyntax && peek() == '{') {
      std::size_t i = pos_ + 1;
      char32_t value = 0;
      const std::size_t start = i;
      while (i < source_.size() && isHex(source_[i])) {
        value = value * 16 + hexValue(source_[i]);
        // Checked after each digit, so value cannot overflow however many digits follow. Leading
        // zeros do no harm: {000041} gives 0x41.
        if (value > kMaxCodePoint) return std::nullopt;
        ++i;
      }
      if (i == start || i >= source_.size() || source_[i] != '}') return std::nullopt;
      pos_ = i + 1;
      return value;
    }
    const auto fourHex = [&](std::size_t at) -> std::optional<char32_t> {
      if (at + 4 > source_.size()) return std::nullopt;
      char32_t value = 0;
      for (std::size_t k = at; k < at + 4; ++k) {
        if (!isHex(source_[k])) return std::nullopt;
        value = value * 16 + hexValue(source_[k]);
      }
      return value;
    };
    const auto first = fourHex(pos_);
    if (!first) return std::nullopt;
    pos_ += 4;
    if (unicodeSyntax && isLead(*first) && peek() == '\\' && peek(1) == 'u') {
      if (const auto second = fourHex(pos_ + 2); second && isTrail(*second)) {
        pos_ += 6;
        return combine(*first, *second);
      }
    }
    return first;
  }

  // After "\": the escapes that stand for one character. `inClass` admits
  // "\-" with u. Answers the character, or nothing after an error.
  std::optional<char32_t> parseCharacterEscape(bool inClass) {
    const char32_t c = peek();
    switch (c) {
      case 'f':
        ++pos_;
        return U'\f';
      case 'n':
        ++pos_;
        return U'\n';
      case 'r':
        ++pos_;
        return U'\r';
      case 't':
        ++pos_;
        return U'\t';
      case 'v':
        ++pos_;
        return U'\v';
      case 'c':
        if (isAsciiLetter(peek(1))) {
          pos_ += 2;
          // The letter's code modulo 32 makes upper and lower case agree: for \cJ and \cj, 74 % 32
          // and 106 % 32 are both 10, the line feed.
          return source_[pos_ - 1] % 32;
        }
        // Inside a class without u or v, digits and '_' are accepted too: [\c1] holds 49 % 32 =
        // 17.
        if (inClass && !unicodeMode_ && (isDecimal(peek(1)) || peek(1) == '_')) {
          pos_ += 2;
          return source_[pos_ - 1] % 32;
        }
        if (unicodeMode_) {
          fail("\\c must be followed by a letter");
          return std::nullopt;
        }
        // Annex B: the backslash stands for itself and "c" is read next.
        return U'\\';
      case 'x': {
        if (isHex(peek(1)) && isHex(peek(2))) {
          pos_ += 3;
          // The position is already past both digits, so they are read backwards from it: \x41
          // gives 4 * 16 + 1 = 65.
          return hexValue(source_[pos_ - 2]) * 16 + hexValue(source_[pos_ - 1]);
        }
        if (unicodeMode_) {
          fail("\\x must be followed by two hexadecimal digits");
          return std::nullopt;
        }
        ++pos_;
        return U'x';
      }
      case 'u': {
        ++pos_;
        if (const auto value = parseUnicodeEscape(unicodeMode_)) return value;
        if (unicodeMode_) {
          fail("invalid \\u escape");
          return std::nullopt;
        }
        return U'u';
      }
      default:
        break;
    }
    if (unicodeMode_) {
      if (isSyntaxCharacter(c) || c == '/' || (inClass && c == '-')) {
        ++pos_;
        return c;
      }
      fail("invalid escape");
      return std::nullopt;
    }
    // Outside a class parseAtomEscape() has already dealt with \k, so this is reached from a class
    // in a pattern that has group names.
    if (c == 'k' && namedSyntax_) {
      fail("invalid escape");
      return std::nullopt;
    }
    ++pos_;
    return c;
  }

  // Annex B octal escapes: \0 to \377.
  char32_t parseLegacyOctal() {
    const char32_t first = source_[pos_++] - '0';
    char32_t value = first;
    // A first digit up to 3 leaves room for two more, a higher one for one more, which holds the
    // value at 255 or below. \377 is 255, while \400 is read as \40, value 32, followed by the
    // character 0.
    const int more = first <= 3 ? 2 : 1;
    for (int i = 0; i < more && isOctal(peek()); ++i) value = value * 8 + (source_[pos_++] - '0');
    return value;
  }

  std::optional<Node> parseAtomEscape() {
    ++pos_;  // backslash
    if (atEnd()) {
      fail("the pattern ends with a lone backslash");
      return std::nullopt;
    }
    const char32_t c = peek();
    if (c >= '1' && c <= '9') {
      const std::size_t saved = pos_;
      std::uint64_t value = 0;
      while (isDecimal(peek())) {
        value = std::min<std::uint64_t>(value * 10 + (peek() - '0'), kCountCap);
        ++pos_;
      }
      // Compared with the total from prescan() and not with the groups opened so far, so a
      // reference may stand before its group, as in \1(a).
      if (value <= static_cast<std::uint64_t>(totalGroups_)) {
        Node reference = makeNode(NodeKind::Backreference);
        reference.group = static_cast<int>(value);
        return reference;
      }
      if (unicodeMode_) {
        fail("a backreference names a group that does not exist");
        return std::nullopt;
      }
      // With too few groups the digits are read again as an octal escape: with one group in the
      // pattern \12 is no reference but the character 10. \8 and \9 are not octal and stand for
      // the digit itself.
      pos_ = saved;
      if (c >= '8') {
        ++pos_;
        return literal(c);
      }
      return literal(parseLegacyOctal());
    }
    if (c == '0') {
      // \0 is the null character only when no digit follows; otherwise it starts an octal escape,
      // which the unicode modes refuse.
      if (!isDecimal(peek(1))) {
        ++pos_;
        return literal(0);
      }
      if (unicodeMode_) {
        fail("\\0 must not be followed by a digit");
        return std::nullopt;
      }
      return literal(parseLegacyOctal());
    }
    if (c == 'k' && namedSyntax_) {
      ++pos_;
      if (!eat('<')) {
        fail("\\k must be followed by a group name in angle brackets");
        return std::nullopt;
      }
      auto name = parseGroupName();
      if (!name) return std::nullopt;
      pendingNames_.push_back(std::move(*name));
      Node reference = makeNode(NodeKind::Backreference);
      // The group may not have been read yet, so a negative placeholder is stored: the first
      // pending name gets -1, the second -2. resolveNamedReferences() turns these into real
      // numbers.
      reference.group = -static_cast<int>(pendingNames_.size());
      return reference;
    }
    if (auto set = parseSetEscape(false)) return classOrStrings(std::move(*set));
    // parseSetEscape() gives nothing both for an escape that is no set and after an error, so only
    // failed() tells whether to go on with a character escape.
    if (failed()) return std::nullopt;
    const auto ch = parseCharacterEscape(false);
    if (!ch) return std::nullopt;
    return literal(*ch);
  }

  Node classOrStrings(PropertySet set) const {
    if (set.strings.empty()) return classOf(std::move(set.chars));
    SetValue value;
    value.chars = std::move(set.chars);
    // addString() sorts members of length one into chars, and foldValue() then folds characters
    // and strings in the same way as for a written class.
    for (auto& s : set.strings) addString(value, std::move(s));
    foldValue(value);
    return valueNode(std::move(value));
  }

  // \d \D \s \S \w \W, and \p{..} \P{..} with u or v. `inClass` only matters
  // for strings, which a negated class may not hold. Nothing (and no error)
  // when the escape is not one of these.
  std::optional<PropertySet> parseSetEscape(bool inNegatedClass) {
    const char32_t c = peek();
    CharSet set;
    switch (c) {
      case 'd':
      case 'D':
        set = digitSet();
        break;
      case 's':
      case 'S':
        set = spaceSet();
        break;
      case 'w':
      case 'W':
        set = wordSet(flags_);
        break;
      case 'p':
      case 'P': {
        // Nothing has been consumed at this point, so without u or v the caller goes on to read \p
        // as an escaped letter p.
        if (!unicodeMode_) return std::nullopt;
        ++pos_;
        if (!eat('{')) {
          fail("\\p and \\P must be followed by a property in braces");
          return std::nullopt;
        }
        const std::size_t start = pos_;
        while (!atEnd() && peek() != '}') ++pos_;
        if (atEnd()) {
          fail("\\p and \\P must be followed by a property in braces");
          return std::nullopt;
        }
        const std::u16string_view name = source_.substr(start, pos_ - start);
        ++pos_;
        // Properties of strings are asked for only with the v flag and a lower-case p, because a
        // set of strings has no complement.
        auto property = lookupUnicodeProperty(name, flags_.unicodeSets && c == 'p');
        if (!property) {
          fail("unknown Unicode property '" + text::fromUtf16(name) + "'");
          return std::nullopt;
        }
        if (!property->strings.empty() && inNegatedClass) {
          fail("a negated class cannot hold a property of strings");
          return std::nullopt;
        }
        if (c == 'P') {
          // With v the complement is taken after case folding; with u it is
          // folded afterwards, like any other set.
          CharSet chars = property->chars;
          if (flags_.ignoreCase && flags_.unicodeSets) chars = closeOverCase(chars, true);
          return PropertySet{chars.complemented(kMaxCodePoint), {}};
        }
        return property;
      }
      default:
        return std::nullopt;
    }
    ++pos_;
    // The complement ends at the largest character of the mode, so without u or v it holds nothing
    // above 0xFFFF.
    if (c == 'D' || c == 'S' || c == 'W') set = set.complemented(maxChar_);
    return PropertySet{std::move(set), {}};
  }

  // ---- classes without the v flag ----
  std::optional<Node> parseClass() {
    if (flags_.unicodeSets) {
      auto value = parseClassV();
      if (!value) return std::nullopt;
      return valueNode(std::move(*value));
    }
    ++pos_;  // [
    const bool negated = eat('^');
    CharSet set;
    while (true) {
      if (atEnd()) {
        fail("a character class is not closed with ']'");
        return std::nullopt;
      }
      // Tested before an atom is read, so a ']' right at the start closes the class: [] matches
      // nothing and [^] any character.
      if (eat(']')) break;
      auto first = parseClassAtom();
      if (!first) return std::nullopt;
      // A '-' directly before ']' is a plain member, as in [a-]. The length check covers a pattern
      // that ends after the '-': it keeps parseClassAtom() from reading past the end, and the loop
      // then reports the unclosed class.
      if (peek() == '-' && peek(1) != ']' && pos_ + 1 < source_.size()) {
        ++pos_;
        auto last = parseClassAtom();
        if (!last) return std::nullopt;
        if (first->isSet || last->isSet) {
          if (unicodeMode_) {
            fail("a class escape cannot be the end of a range");
            return std::nullopt;
          }
          // Without u or v a set at either end means there is no range: [\w-z] holds the word
          // characters, '-' and z.
          addClassAtom(set, *first);
          set.add('-');
          addClassAtom(set, *last);
        } else if (first->ch > last->ch) {
          fail("a range in a character class goes from a higher to a lower character");
          return std::nullopt;
        } else {
          set.addRange(first->ch, last->ch);
        }
      } else {
        addClassAtom(set, *first);
      }
    }
    // Must come before the negation. For [^a] under i the closed set is A and a, and both are
    // excluded; negating first would leave A in the set, and the closure would bring a back.
    if (flags_.ignoreCase) set = closeOverCase(set, unicodeMode_);
    if (negated) set = set.complemented(maxChar_);
    return makeClass(std::move(set));
  }

  static void addClassAtom(CharSet& set, const ClassAtom& atom) {
    if (atom.isSet) {
      set.addSet(atom.set);
    } else {
      set.add(atom.ch);
    }
  }

  std::optional<ClassAtom> parseClassAtom() {
    // Any character other than a backslash is taken as it is, including '[' and '-'. The callers
    // make sure that the pattern has not ended.
    if (peek() != '\\') return ClassAtom{false, takeChar(), {}};
    ++pos_;
    if (atEnd()) {
      fail("the pattern ends with a lone backslash");
      return std::nullopt;
    }
    const char32_t c = peek();
    if (c == 'b') {
      ++pos_;
      return ClassAtom{false, U'\b', {}};
    }
    if (c == '-') {
      ++pos_;
      return ClassAtom{false, U'-', {}};
    }
    // Dropping the strings loses nothing, because this function serves classes without the v flag,
    // for which parseSetEscape() asks for no properties of strings.
    if (auto set = parseSetEscape(false)) return ClassAtom{true, 0, std::move(set->chars)};
    if (failed()) return std::nullopt;
    // Digits are never a reference inside a class: [\1] holds the character 1 in octal, however
    // many groups exist.
    if (isDecimal(c)) {
      if (c == '0' && !isDecimal(peek(1))) {
        ++pos_;
        return ClassAtom{false, 0, {}};
      }
      if (unicodeMode_) {
        fail("invalid escape in a character class");
        return std::nullopt;
      }
      if (c >= '8') {
        ++pos_;
        return ClassAtom{false, c, {}};
      }
      return ClassAtom{false, parseLegacyOctal(), {}};
    }
    // \B in a class: a letter B under Annex B, an error with u.
    if (c == 'B') {
      if (unicodeMode_) {
        fail("invalid escape in a character class");
        return std::nullopt;
      }
      ++pos_;
      return ClassAtom{false, c, {}};
    }
    const auto ch = parseCharacterEscape(true);
    if (!ch) return std::nullopt;
    return ClassAtom{false, *ch, {}};
  }

  // ---- classes with the v flag ----
  void addString(SetValue& value, std::u32string text) const {
    // A string of one character must be stored in chars, or set operations would miss it: \q{a}
    // and a plain a have to count as the same member.
    if (text.size() == 1) {
      value.chars.add(text[0]);
    } else {
      value.strings.insert(std::move(text));
      value.mayContainStrings = true;
    }
  }

  // Under i every operand is case-folded before the set operations.
  void foldValue(SetValue& value) const {
    if (!flags_.ignoreCase) return;
    value.chars = closeOverCase(value.chars, true);
    std::set<std::u32string> folded;
    for (const auto& s : value.strings) {
      std::u32string f;
      // Strings are brought to one canonical spelling, not expanded to all variants, so \q{AB} and
      // \q{ab} become equal and the set operations can compare them directly.
      for (const char32_t c : s) f += canonicalize(c, true);
      folded.insert(std::move(f));
    }
    value.strings = std::move(folded);
  }

  Node valueNode(SetValue value) const {
    std::vector<std::u32string> strings(value.strings.begin(), value.strings.end());
    return makeClass(std::move(value.chars), std::move(strings));
  }

  std::optional<SetValue> parseClassV() {
    if (++depth_ > kMaxNesting) {
      fail("the pattern is nested too deeply");
      return std::nullopt;
    }
    ++pos_;  // [
    const bool negated = eat('^');
    auto value = parseClassContentsV(negated);
    if (!value) return std::nullopt;
    if (!eat(']')) {
      fail("a character class is not closed with ']'");
      return std::nullopt;
    }
    --depth_;
    if (negated) {
      // The flag is tested instead of strings.empty(), so whether a negation is allowed does not
      // depend on the outcome of the set operations inside.
      if (value->mayContainStrings) {
        fail("a negated class cannot hold strings");
        return std::nullopt;
      }
      value->chars = value->chars.complemented(kMaxCodePoint);
      value->strings.clear();
    }
    return value;
  }

  std::optional<SetValue> parseClassContentsV(bool negated) {
    if (peek() == ']') return SetValue{};
    std::optional<char32_t> single;
    auto first = parseOperandV(negated, single);
    if (!first) return std::nullopt;
    // The operator after the first operand settles the kind for the whole class. An operator of
    // the other kind ends the loop below and fails the check for ']', so mixing both needs nested
    // classes.
    if (lookingAt(u"&&") || lookingAt(u"--")) {
      const bool intersect = lookingAt(u"&&");
      SetValue result = std::move(*first);
      while (lookingAt(intersect ? u"&&" : u"--")) {
        pos_ += 2;
        // The third '&' of "&&&" would otherwise be taken for the operand.
        if (intersect && peek() == '&') {
          fail("invalid set operation in a character class");
          return std::nullopt;
        }
        std::optional<char32_t> ignored;
        auto operand = parseOperandV(negated, ignored);
        if (!operand) return std::nullopt;
        if (intersect) {
          result.chars = result.chars.intersected(operand->chars);
          std::set<std::u32string> kept;
          for (const auto& s : result.strings) {
            if (operand->strings.count(s) != 0) kept.insert(s);
          }
          result.strings = std::move(kept);
          result.mayContainStrings = result.mayContainStrings && operand->mayContainStrings;
        } else {
          result.chars = result.chars.subtracted(operand->chars);
          // Subtraction leaves mayContainStrings as the left operand set it, whereas an
          // intersection can hold strings only if both sides can.
          for (const auto& s : operand->strings) result.strings.erase(s);
        }
      }
      if (peek() != ']') {
        fail("invalid set operation in a character class");
        return std::nullopt;
      }
      return result;
    }
    SetValue result;
    auto addOperand = [&](SetValue operand, std::optional<char32_t> character) -> bool {
      // character is set only when the operand was one plain character, so a '-' after a nested
      // class or a set escape starts no range. A doubled "--" is left alone, for the loop below to
      // reject.
      if (character && peek() == '-' && peek(1) != '-') {
        ++pos_;
        std::optional<char32_t> last;
        auto end = parseOperandV(negated, last);
        if (!end) return false;
        if (!last) {
          fail("a range in a character class must end with a character");
          return false;
        }
        if (*character > *last) {
          fail("a range in a character class goes from a higher to a lower character");
          return false;
        }
        SetValue range;
        range.chars = CharSet::range(*character, *last);
        foldValue(range);
        // Replaces the start character read before. The range contains it, and folding the whole
        // range also covers the variants of the characters in between.
        operand = std::move(range);
      }
      result.chars.addSet(operand.chars);
      result.strings.insert(operand.strings.begin(), operand.strings.end());
      result.mayContainStrings = result.mayContainStrings || operand.mayContainStrings;
      return true;
    };
    if (!addOperand(std::move(*first), single)) return std::nullopt;
    while (!failed() && !atEnd() && peek() != ']') {
      if (lookingAt(u"&&") || lookingAt(u"--")) {
        fail("invalid set operation in a character class");
        return std::nullopt;
      }
      std::optional<char32_t> character;
      auto operand = parseOperandV(negated, character);
      if (!operand) return std::nullopt;
      if (!addOperand(std::move(*operand), character)) return std::nullopt;
    }
    if (failed()) return std::nullopt;
    return result;
  }

  // A nested class, \q{...}, a set escape or one character (then also
  // reported through `character`, as it may start a range).
  std::optional<SetValue> parseOperandV(bool negated, std::optional<char32_t>& character) {
    // Cleared first, so that a value left from an earlier operand cannot make a nested class or a
    // set look like the start of a range.
    character.reset();
    if (atEnd()) {
      fail("a character class is not closed with ']'");
      return std::nullopt;
    }
    if (peek() == '[') return parseClassV();
    if (peek() == '\\') {
      if (peek(1) == 'q' && peek(2) == '{') {
        pos_ += 3;
        return parseStringDisjunction();
      }
      ++pos_;
      if (auto set = parseSetEscape(negated)) {
        SetValue value;
        value.chars = std::move(set->chars);
        for (auto& s : set->strings) addString(value, std::move(s));
        foldValue(value);
        return value;
      }
      if (failed()) return std::nullopt;
      // Steps back onto the backslash, since parseClassSetCharacter() expects to see the whole
      // escape.
      --pos_;
    }
    const auto ch = parseClassSetCharacter();
    if (!ch) return std::nullopt;
    character = *ch;
    SetValue value;
    value.chars.add(*ch);
    foldValue(value);
    return value;
  }

  std::optional<char32_t> parseClassSetCharacter() {
    if (atEnd()) {
      fail("a character class is not closed with ']'");
      return std::nullopt;
    }
    const char32_t c = peekChar();
    if (c == '\\') {
      ++pos_;
      if (atEnd()) {
        fail("the pattern ends with a lone backslash");
        return std::nullopt;
      }
      const char32_t next = peek();
      if (next == 'b') {
        ++pos_;
        return U'\b';
      }
      if (isClassSetReservedPunctuator(next)) {
        ++pos_;
        return next;
      }
      if (next == '0' && !isDecimal(peek(1))) {
        ++pos_;
        return 0;
      }
      return parseCharacterEscape(true);
    }
    if (isClassSetSyntaxCharacter(c)) {
      fail("the character '" + toUtf8(std::u32string(1, c)) +
           "' must be escaped in a character class with the v flag");
      return std::nullopt;
    }
    // Only two equal characters in a row are refused, so a single '!' is an ordinary member while
    // "!!" is an error.
    if (isDoublePunctuatorChar(c) && peek(1) == c) {
      fail("a doubled punctuation character is reserved in a character class with the v flag");
      return std::nullopt;
    }
    return takeChar();
  }

  // After "\q{": alternatives of strings up to "}".
  std::optional<SetValue> parseStringDisjunction() {
    SetValue value;
    std::u32string current;
    while (true) {
      if (atEnd()) {
        fail("\\q{ is not closed with '}'");
        return std::nullopt;
      }
      if (eat('}')) break;
      if (eat('|')) {
        // Each '|' ends one string, which may be empty: \q{abc|d|} gives the strings "abc" and ""
        // and the character d. The text has been moved from, so it is cleared before it is used
        // again.
        addString(value, std::move(current));
        current.clear();
        continue;
      }
      const auto ch = parseClassSetCharacter();
      if (!ch) return std::nullopt;
      current += *ch;
    }
    addString(value, std::move(current));
    foldValue(value);
    return value;
  }

  // ---- names ----
  void resolveNamedReferences(Node& node) {
    if (node.kind == NodeKind::Backreference && node.group < 0) {
      // Reverses the placeholder: -1 leads to entry 0. This runs after the whole pattern is read,
      // so a name may be used before its group, as in \k<n>(?<n>a).
      const std::u32string& name = pendingNames_[-node.group - 1];
      const auto found = namedGroups_.find(name);
      if (found == namedGroups_.end()) {
        fail("\\k<" + toUtf8(name) + "> names no group");
        return;
      }
      node.group = found->second;
    }
    for (Node& child : node.children) resolveNamedReferences(child);
  }

  // Only a view, so the text given to the constructor must stay alive while the parser works.
  std::u16string_view source_;
  RegexFlags flags_;
  bool unicodeMode_;
  char32_t maxChar_;
  std::size_t pos_ = 0;
  int depth_ = 0;
  // The number of groups in the whole pattern, found by prescan() before parsing begins;
  // groupCount_ counts only those opened so far.
  int totalGroups_ = 0;
  bool hasGroupNames_ = false;
  bool namedSyntax_ = false;
  int groupCount_ = 0;
  std::map<std::u32string, int> namedGroups_;
  // The names used by \k in order of appearance, with repeats, so the position of an entry matches
  // its placeholder.
  std::vector<std::u32string> pendingNames_;
  std::optional<std::string> error_;
};

}  // namespace

std::expected<ParsedPattern, RegexError> parsePattern(std::u16string_view pattern,
                                                      const RegexFlags& flags) {
  return Parser(pattern, flags).run();
}

}  // namespace quorvix::regex
