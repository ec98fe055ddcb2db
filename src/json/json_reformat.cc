#include "json/json_reformat.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <vector>

#include "json/json_lexer.h"
#include "json/json_reader.h"
#include "json/json_value.h"
#include "json/json_writer.h"
#include "text/string_fill.h"
#include "text/utf16.h"
#include "text/utf8.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace quorvix::json {

namespace {

constexpr std::uint32_t kNotIndex = UINT32_MAX;  // 2^32 - 1 is never an array index
// Objects with more members than this find repeated keys through a hash table.
constexpr std::size_t kLinearKeySearch = 16;

// The hot paths below are a few instructions each and run once per token;
// GCC at -O2 would rather call them.
#if defined(__GNUC__)
#define QUORVIX_HOT_INLINE [[gnu::always_inline]] inline
#else
#define QUORVIX_HOT_INLINE inline
#endif

// The output text, written through a cursor: the pretty form is built from
// many short pieces, and std::string::append costs more per piece than the
// copy itself. The string's length runs ahead of the text (its tail is not
// yet written) and is cut to the text at the end.
class Output {
 public:
  explicit Output(std::size_t expected) { grow(expected); }

  std::size_t size() const { return static_cast<std::size_t>(cursor_ - text_.data()); }
  const char* data() const { return text_.data(); }

  QUORVIX_HOT_INLINE void put(char c) {
    if (cursor_ == end_) grow(1);
    *cursor_++ = c;
  }
  // Two bytes, such as ": " or "[]".
  QUORVIX_HOT_INLINE void put(char first, char second) {
    if (end_ - cursor_ < 2) grow(2);
    cursor_[0] = first;
    cursor_[1] = second;
    cursor_ += 2;
  }
  QUORVIX_HOT_INLINE void append(const char* bytes, std::size_t count) {
    if (static_cast<std::size_t>(end_ - cursor_) < count) grow(count);
    if (count <= 16) {
      copyShort(cursor_, bytes, count);
    } else {
      std::memcpy(cursor_, bytes, count);
    }
    cursor_ += count;
  }
  void append(std::string_view bytes) { append(bytes.data(), bytes.size()); }
  // Appends the first `width` bytes of `indent`, which has 16 bytes to spare.
  QUORVIX_HOT_INLINE void appendIndent(std::string_view indent, std::size_t width) {
    if (static_cast<std::size_t>(end_ - cursor_) < width + 16) grow(width + 16);
    for (std::size_t i = 0; i < width; i += 16) std::memcpy(cursor_ + i, indent.data() + i, 16);
    cursor_ += width;
  }
  void truncate(std::size_t size) { cursor_ = text_.data() + size; }

  std::string take() {
    text_.resize(size());
    return std::move(text_);
  }

 private:
  // Up to 16 bytes without a call. The fixed-size copies of the first and the
  // last bytes may overlap.
  QUORVIX_HOT_INLINE static void copyShort(char* to, const char* from, std::size_t count) {
    if (count >= 8) {
      std::memcpy(to, from, 8);
      std::memcpy(to + count - 8, from + count - 8, 8);
    } else if (count >= 4) {
      std::memcpy(to, from, 4);
      std::memcpy(to + count - 4, from + count - 4, 4);
    } else if (count > 0) {
      to[0] = from[0];
      to[count / 2] = from[count / 2];
      to[count - 1] = from[count - 1];
    }
  }

  void grow(std::size_t needed) {
    const std::size_t used = size();
    const std::size_t wanted = std::max(used + needed, text_.size() * 2);
    text_.resize(used);  // so that moving to a larger buffer copies only the text
    // Lengthens without writing; the bytes beyond the cursor are written
    // before they are read. The guess is generous, so its pages are not
    // mapped ahead: those never written would be taken for nothing.
    text::lengthenAsRoom(text_, wanted);
    cursor_ = text_.data() + used;
    end_ = text_.data() + text_.size();
  }

  std::string text_;
  char* cursor_ = text_.data();
  char* end_ = text_.data();
};

// Keys are mostly short: up to 16 bytes are hashed as two (overlapping)
// words, longer ones word by word. Any key is at least its two quotes long.
std::uint64_t hashKey(std::string_view key) {
  const auto word = [&key](std::size_t at, std::size_t size) {
    std::uint64_t value = 0;
    std::memcpy(&value, key.data() + at, size);
    return value;
  };
  constexpr std::uint64_t kMultiplier = 0x9E3779B97F4A7C15ULL;
  std::uint64_t hash = key.size() * kMultiplier;
  const auto mix = [&hash](std::uint64_t value) {
    hash = (hash ^ value) * kMultiplier;
    hash ^= hash >> 29;
  };
  if (key.size() < 4) {
    mix(word(0, key.size()));
  } else if (key.size() <= 8) {
    mix(word(0, 4) | (word(key.size() - 4, 4) << 32));
  } else {
    std::size_t at = 0;
    for (; at + 8 < key.size(); at += 8) mix(word(at, 8));
    mix(word(key.size() - 8, 8));
  }
  return hash;
}

// The written text of one member of an open object: from the line break
// before its key to the end of its value, without the comma that follows.
struct MemberText {
  std::size_t start = 0;
  std::size_t end = 0;
  std::size_t insertedBefore = 0;  // inserted white space written before `start`
  std::size_t insertedAfter = 0;   // ... and up to `end`
  std::uint64_t keyHash = 0;
  std::uint32_t keyLength = 0;  // of the quoted key as written
  std::uint32_t index = kNotIndex;
  std::uint32_t latest = 0;  // the occurrence of this key whose value counts
  bool repeated = false;     // a later occurrence of an earlier key
};

struct OpenContainer {
  bool isObject = false;
  bool outOfOrder = false;  // the members must be rearranged when it closes
  bool sawNonIndexKey = false;
  bool sawIndexKey = false;
  bool hashed = false;  // keeps its keys in the hash table of its depth
  std::uint32_t largestIndex = 0;
  std::size_t count = 0;        // elements, or members including repeats
  std::size_t repeats = 0;      // members that repeat an earlier key
  std::size_t firstMember = 0;  // position of its first member in `members_`
};

enum class Step { Value, Element, Key, Complete };

constexpr std::size_t kLookAheadDepth = 1000;

// Whether a bracket from `pos` on opens beyond kMaxNestingDepth, `depth`
// containers being open before `pos`. Brackets inside strings do not count;
// a text that is not JSON may be misjudged, which costs only speed.
bool nestsTooDeepAhead(std::string_view text, std::size_t pos, std::size_t depth) {
  bool inString = false;
  for (; pos < text.size(); ++pos) {
    const char c = text[pos];
    if (inString) {
      if (c == '\\') {
        ++pos;
      } else if (c == '"') {
        inString = false;
      }
      continue;
    }
    if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      if (depth >= kMaxNestingDepth) return true;
      ++depth;
    } else if (c == ']' || c == '}') {
      if (depth == 0) return false;
      --depth;
    }
  }
  return false;
}

class Reformatter {
 public:
  explicit Reformatter(std::string_view text)
      : text_(text),
        // Only the pages written to take memory, so a generous guess is free.
        out_(text.size() * 2 + 4096),
        budget_(2 * text.size() + (std::size_t{1} << 20)) {}

  bool overBudget() const { return overBudget_; }

  // Fails with the fault, or with nothing when rearranging went over budget.
  std::expected<ReformattedJson, std::optional<JsonError>> run() {
    pos_ = skipWhitespace(text_, 0);
    Step step = Step::Value;
    while (true) {
      Step next = Step::Complete;
      bool ok = true;
      switch (step) {
        case Step::Value:
          ok = value(next);
          break;
        case Step::Element:
          newLine(open_.size());
          next = Step::Value;
          break;
        case Step::Key:
          ok = key();
          next = Step::Value;
          break;
        case Step::Complete:
          if (open_.empty()) return finish();
          ok = afterValue(next);
          break;
      }
      if (!ok) return std::unexpected(std::move(error_));
      step = next;
    }
  }

 private:
  bool fail(JsonError error) {
    error_ = std::move(error);
    return false;
  }

  std::expected<ReformattedJson, std::optional<JsonError>> finish() {
    pos_ = skipWhitespace(text_, pos_);
    if (pos_ != text_.size()) return std::unexpected(unexpectedCharacter(text_, pos_));
    ReformattedJson result;
    result.topLevelCount = topLevelCount_;
    result.pretty = out_.take();
    result.compactLength = utf16Units(result.pretty) - inserted_;
    return result;
  }

  // text::utf16Length, over the whole output at once: every byte but the
  // continuation bytes (80..BF) is a unit, and a four-byte lead (F0..F4)
  // begins a surrogate pair, two units.
  static std::size_t utf16Units(std::string_view text) {
    std::size_t pos = 0;
    std::size_t units = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i continuationEnd = _mm_set1_epi8(-64);  // 0xC0 as a signed byte
    const __m128i fourByteStart = _mm_set1_epi8(-17);    // 0xEF
    for (; pos + 16 <= text.size(); pos += 16) {
      const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + pos));
      units += 16;
      if (_mm_movemask_epi8(bytes) == 0) continue;
      const auto continuation =
          static_cast<unsigned>(_mm_movemask_epi8(_mm_cmplt_epi8(bytes, continuationEnd)));
      const auto fourByteLeads = static_cast<unsigned>(_mm_movemask_epi8(
          _mm_and_si128(_mm_cmpgt_epi8(bytes, fourByteStart), _mm_cmplt_epi8(bytes, zero))));
      units = units - bitCount(continuation) + bitCount(fourByteLeads);
    }
#endif
    return units + text::utf16Length(text.substr(pos));
  }

  // Without a hardware instruction in the baseline, std::popcount is a call.
  static std::size_t bitCount(unsigned bits) {
    bits = bits - ((bits >> 1) & 0x5555u);
    bits = (bits & 0x3333u) + ((bits >> 2) & 0x3333u);
    bits = (bits + (bits >> 4)) & 0x0F0Fu;
    return (bits + (bits >> 8)) & 0x1Fu;
  }

  QUORVIX_HOT_INLINE void newLine(std::size_t depth) {
    const std::size_t width = 1 + 2 * depth;
    if (indent_.size() < width + 16) indent_.resize(std::max(width + 16, 2 * indent_.size()), ' ');
    out_.appendIndent(indent_, width);
    inserted_ += width;
  }

  bool value(Step& next) {
    if (pos_ >= text_.size()) return fail(unexpectedCharacter(text_, pos_));
    next = Step::Complete;
    const char c = text_[pos_];
    switch (c) {
      case '{':
      case '[':
        return openContainer(c == '{', next);
      case '"':
        return string();
      case 't':
        return literal("true");
      case 'f':
        return literal("false");
      case 'n':
        return literal("null");
      default:
        break;
    }
    if (c != '-' && (c < '0' || c > '9')) return fail(unexpectedCharacter(text_, pos_));
    return number();
  }

  bool openContainer(bool isObject, Step& next) {
    if (open_.size() >= kMaxNestingDepth) return fail(nestingTooDeep(text_, pos_));
    // The indentation grows with the square of the depth: a text that nests
    // too deep further on would have a hundred megabytes written before it
    // fails. Such a text is looked over once and left to the tree reader,
    // which fails at once.
    if (open_.size() == kLookAheadDepth && !lookedAhead_) {
      lookedAhead_ = true;
      if (nestsTooDeepAhead(text_, pos_, open_.size())) {
        overBudget_ = true;
        return false;
      }
    }
    const std::size_t inside = skipWhitespace(text_, pos_ + 1);
    if (inside < text_.size() && text_[inside] == (isObject ? '}' : ']')) {
      out_.put(isObject ? '{' : '[', isObject ? '}' : ']');
      pos_ = inside + 1;
      next = Step::Complete;
      return true;
    }
    out_.put(isObject ? '{' : '[');
    OpenContainer& container = open_.emplace_back();
    container.isObject = isObject;
    container.firstMember = members_.size();
    pos_ = inside;
    next = isObject ? Step::Key : Step::Element;
    return true;
  }

  bool key() {
    if (pos_ >= text_.size() || text_[pos_] != '"') return fail(unexpectedCharacter(text_, pos_));
    MemberText member;
    member.start = out_.size();
    member.insertedBefore = inserted_;
    newLine(open_.size());
    const std::size_t keyStart = out_.size();
    if (!string()) return false;
    member.keyLength = static_cast<std::uint32_t>(out_.size() - keyStart);
    pos_ = skipWhitespace(text_, pos_);
    if (pos_ >= text_.size() || text_[pos_] != ':') return fail(unexpectedCharacter(text_, pos_));
    pos_ = skipWhitespace(text_, pos_ + 1);

    OpenContainer& container = open_.back();
    const std::string_view key(out_.data() + keyStart, member.keyLength);
    member.keyHash = hashKey(key);
    const bool digitFirst = key.size() > 2 && key[1] >= '0' && key[1] <= '9';
    if (const auto index =
            digitFirst ? arrayIndexOf(key.substr(1, key.size() - 2)) : std::nullopt) {
      member.index = *index;
      if (container.sawNonIndexKey || (container.sawIndexKey && *index < container.largestIndex)) {
        container.outOfOrder = true;
      }
      container.largestIndex = std::max(container.largestIndex, *index);
      container.sawIndexKey = true;
    } else {
      container.sawNonIndexKey = true;
    }
    const auto self = static_cast<std::uint32_t>(container.count);
    member.latest = self;
    if (const auto earlier = findKey(container, key, member.keyHash)) {
      member.repeated = true;
      members_[container.firstMember + *earlier].latest = self;
      container.outOfOrder = true;
      ++container.repeats;
      members_.push_back(member);
    } else {
      members_.push_back(member);
      addKey(container);
    }
    out_.put(':', ' ');
    inserted_ += 1;
    return true;
  }

  // Of the keys of `container` met so far (first occurrences), the one equal
  // to `key`. Written keys are compared: the escaping is canonical, so two
  // keys are equal exactly when their written texts are.
  std::optional<std::uint32_t> findKey(OpenContainer& container, std::string_view key,
                                       std::uint64_t hash) {
    const std::size_t depth = open_.size();
    if (container.count <= kLinearKeySearch) {
      for (std::size_t i = container.firstMember; i < members_.size(); ++i) {
        const MemberText& member = members_[i];
        if (member.keyHash == hash && !member.repeated && writtenKey(member, depth) == key) {
          return static_cast<std::uint32_t>(i - container.firstMember);
        }
      }
      return std::nullopt;
    }
    const std::vector<std::uint32_t>& table = tableOf(container);
    const std::size_t mask = table.size() - 1;
    for (std::size_t slot = hash & mask;; slot = (slot + 1) & mask) {
      const std::uint32_t entry = table[slot];
      if (entry == 0) return std::nullopt;
      const MemberText& member = members_[container.firstMember + entry - 1];
      if (member.keyHash == hash && writtenKey(member, depth) == key) return entry - 1;
    }
  }

  // Records a first occurrence, the last entry of `members_`, in the hash
  // table of an object that has one.
  void addKey(OpenContainer& container) {
    if (!container.hashed) return;
    std::vector<std::uint32_t>& table = tables_[open_.size()];
    if ((container.count + 1 - container.repeats) * 2 > table.size()) {
      fillTable(container, table);
      return;
    }
    insert(table, members_.back().keyHash,
           static_cast<std::uint32_t>(members_.size() - 1 - container.firstMember));
  }

  // Objects past the linear-search size get a hash table of their keys, one
  // table per depth, reused by the objects at that depth in turn.
  std::vector<std::uint32_t>& tableOf(OpenContainer& container) {
    const std::size_t depth = open_.size();
    if (tables_.size() <= depth) tables_.resize(depth + 1);
    std::vector<std::uint32_t>& table = tables_[depth];
    if (!container.hashed) {
      fillTable(container, table);
      container.hashed = true;
    }
    return table;
  }

  void fillTable(const OpenContainer& container, std::vector<std::uint32_t>& table) const {
    const std::size_t members = members_.size() - container.firstMember;
    std::size_t size = 64;
    while (size < members * 4) size *= 2;
    table.assign(size, 0);
    for (std::size_t i = container.firstMember; i < members_.size(); ++i) {
      if (!members_[i].repeated) {
        insert(table, members_[i].keyHash, static_cast<std::uint32_t>(i - container.firstMember));
      }
    }
  }

  static void insert(std::vector<std::uint32_t>& table, std::uint64_t hash, std::uint32_t member) {
    const std::size_t mask = table.size() - 1;
    std::size_t slot = hash & mask;
    while (table[slot] != 0) slot = (slot + 1) & mask;
    table[slot] = member + 1;
  }

  std::string_view writtenKey(const MemberText& member, std::size_t depth) const {
    return {out_.data() + member.start + 1 + 2 * depth, member.keyLength};
  }

  // After a value: a comma and the next member or element, or the end of the
  // innermost container.
  bool afterValue(Step& next) {
    OpenContainer& container = open_.back();
    if (container.isObject) {
      MemberText& member = members_.back();
      member.end = out_.size();
      member.insertedAfter = inserted_;
    }
    ++container.count;
    pos_ = skipWhitespace(text_, pos_);
    if (pos_ >= text_.size()) return fail(unexpectedCharacter(text_, pos_));
    const char c = text_[pos_];
    if (c == ',') {
      out_.put(',');
      pos_ = skipWhitespace(text_, pos_ + 1);
      next = container.isObject ? Step::Key : Step::Element;
      return true;
    }
    if (c != (container.isObject ? '}' : ']')) return fail(unexpectedCharacter(text_, pos_));
    ++pos_;
    if (container.outOfOrder && !rearrange(container)) return false;
    if (open_.size() == 1) topLevelCount_ = container.count - container.repeats;
    const bool isObject = container.isObject;
    if (isObject) members_.resize(container.firstMember);
    open_.pop_back();
    newLine(open_.size());
    out_.put(isObject ? '}' : ']');
    next = Step::Complete;
    return true;
  }

  // Writes the members of the closing object again in member order: index
  // keys ascending, then the other keys as first met, each repeated key
  // where it first stood with the text of its last occurrence. The object's
  // members are the tail of the output, which is copied aside and back.
  bool rearrange(const OpenContainer& container) {
    const std::span<const MemberText> members(members_.data() + container.firstMember,
                                              container.count);
    const std::size_t regionStart = members.front().start;
    const std::size_t regionEnd = out_.size();
    spent_ += regionEnd - regionStart;
    if (spent_ > budget_) {
      overBudget_ = true;
      return false;
    }

    std::vector<std::uint32_t> order;
    order.reserve(members.size());
    for (std::uint32_t i = 0; i < members.size(); ++i) {
      if (!members[i].repeated && members[i].index != kNotIndex) order.push_back(i);
    }
    std::sort(order.begin(), order.end(), [&members](std::uint32_t a, std::uint32_t b) {
      return members[a].index < members[b].index;
    });
    for (std::uint32_t i = 0; i < members.size(); ++i) {
      if (!members[i].repeated && members[i].index == kNotIndex) order.push_back(i);
    }

    std::size_t insertedBefore = 0;
    for (const MemberText& member : members) {
      insertedBefore += member.insertedAfter - member.insertedBefore;
    }
    std::size_t insertedAfter = 0;
    scratch_.assign(out_.data() + regionStart, regionEnd - regionStart);
    out_.truncate(regionStart);
    bool first = true;
    for (const std::uint32_t at : order) {
      const MemberText& member = members[members[at].latest];
      if (!first) out_.put(',');
      first = false;
      out_.append(scratch_.data() + (member.start - regionStart), member.end - member.start);
      insertedAfter += member.insertedAfter - member.insertedBefore;
    }
    inserted_ -= insertedBefore - insertedAfter;
    return true;
  }

  bool string() {
    // Most strings hold nothing special: copied as they stand.
    const std::size_t special = findStringSpecial(text_, pos_ + 1);
    if (special < text_.size() && text_[special] == '"') {
      out_.append(text_.data() + pos_, special + 1 - pos_);
      pos_ = special + 1;
      return true;
    }
    return rewrittenString(special);
  }

  // Copies a string whose first special byte is at `special`, rewriting its
  // escapes straight into their written form: what decoding the string and
  // writing it with appendJsonString gives, without the detour.
  bool rewrittenString(std::size_t special) {
    const std::size_t quote = pos_;
    out_.append(text_.data() + quote, special - quote);
    std::size_t pos = special;
    while (true) {
      if (pos >= text_.size()) return fail(stringFault(quote));
      const auto c = static_cast<unsigned char>(text_[pos]);
      if (c == '"') break;
      if (c == '\\') {
        const std::size_t end = rewriteEscape(pos);
        if (end == pos) return fail(stringFault(quote));
        pos = end;
      } else if (c < 0x20) {
        return fail(stringFault(quote));
      } else if (pos + 2 < text_.size() && isWtf8SurrogateAt(text_, pos)) {
        appendUnitEscape(0xD000u | ((static_cast<unsigned char>(text_[pos + 1]) & 0x3Fu) << 6) |
                         (static_cast<unsigned char>(text_[pos + 2]) & 0x3Fu));
        pos += 3;
      } else {
        out_.put(static_cast<char>(c));  // 0xED beginning an ordinary character
        ++pos;
      }
      const std::size_t next = findStringSpecial(text_, pos);
      out_.append(text_.data() + pos, next - pos);
      pos = next;
    }
    out_.put('"');
    pos_ = pos + 1;
    return true;
  }

  // The fault of the string at `quote`, as scanString describes it: it stops
  // at the same fault as rewrittenString (should it not, the string is still
  // refused).
  JsonError stringFault(std::size_t quote) const {
    auto token = scanString(text_, quote);
    return token ? unexpectedCharacter(text_, quote) : std::move(token.error());
  }

  // Writes the escape at `pos` in its normal form; answers the position after
  // it, or `pos` itself when it is not a valid escape.
  std::size_t rewriteEscape(std::size_t pos) {
    if (pos + 1 >= text_.size()) return pos;
    const char kind = text_[pos + 1];
    switch (kind) {
      case '"':
      case '\\':
      case 'b':
      case 'f':
      case 'n':
      case 'r':
      case 't':
        out_.put('\\', kind);
        return pos + 2;
      case '/':
        out_.put('/');
        return pos + 2;
      case 'u':
        break;
      default:
        return pos;
    }
    const auto unit = hex4(pos + 2);
    if (!unit) return pos;
    if (*unit >= 0xD800 && *unit <= 0xDBFF && pos + 7 < text_.size() && text_[pos + 6] == '\\' &&
        text_[pos + 7] == 'u') {
      const auto low = hex4(pos + 8);
      if (low && *low >= 0xDC00 && *low <= 0xDFFF) {
        appendUtf8(0x10000 + ((*unit - 0xD800) << 10) + (*low - 0xDC00));
        return pos + 12;
      }
    }
    appendUnit(*unit);
    return pos + 6;
  }

  std::optional<char32_t> hex4(std::size_t pos) const {
    if (pos + 4 > text_.size()) return std::nullopt;
    char32_t value = 0;
    for (std::size_t i = pos; i < pos + 4; ++i) {
      const char c = text_[i];
      char32_t digit;
      if (c >= '0' && c <= '9') {
        digit = static_cast<char32_t>(c - '0');
      } else if (c >= 'a' && c <= 'f') {
        digit = static_cast<char32_t>(c - 'a' + 10);
      } else if (c >= 'A' && c <= 'F') {
        digit = static_cast<char32_t>(c - 'A' + 10);
      } else {
        return std::nullopt;
      }
      value = value * 16 + digit;
    }
    return value;
  }

  // One UTF-16 unit from a \u escape, written as appendJsonString writes it.
  void appendUnit(char32_t unit) {
    switch (unit) {
      case '"':
        out_.put('\\', '"');
        return;
      case '\\':
        out_.put('\\', '\\');
        return;
      case '\b':
        out_.put('\\', 'b');
        return;
      case '\t':
        out_.put('\\', 't');
        return;
      case '\n':
        out_.put('\\', 'n');
        return;
      case '\f':
        out_.put('\\', 'f');
        return;
      case '\r':
        out_.put('\\', 'r');
        return;
      default:
        break;
    }
    if (unit < 0x20 || (unit >= 0xD800 && unit <= 0xDFFF)) {
      appendUnitEscape(unit);
    } else {
      appendUtf8(unit);
    }
  }

  void appendUnitEscape(char32_t unit) {
    static constexpr char kHexDigits[] = "0123456789abcdef";
    const char escape[] = {'\\',
                           'u',
                           kHexDigits[(unit >> 12) & 0xF],
                           kHexDigits[(unit >> 8) & 0xF],
                           kHexDigits[(unit >> 4) & 0xF],
                           kHexDigits[unit & 0xF]};
    out_.append(escape, sizeof escape);
  }

  void appendUtf8(char32_t codePoint) {
    scratch_.clear();
    text::appendUtf8(scratch_, codePoint);
    out_.append(scratch_);
  }

  bool literal(std::string_view word) {
    const auto end = scanLiteral(text_, pos_, word);
    if (!end) return fail(end.error());
    out_.append(word);
    pos_ = *end;
    return true;
  }

  bool number() {
    // Integers of up to 15 digits are exact doubles, written as they stand.
    const std::size_t first = pos_ + (text_[pos_] == '-' ? 1 : 0);
    std::size_t end = first;
    while (end < text_.size() && text_[end] >= '0' && text_[end] <= '9') ++end;
    const std::size_t digits = end - first;
    const bool integral =
        end == text_.size() || (text_[end] != '.' && text_[end] != 'e' && text_[end] != 'E');
    if (integral && digits >= 1 && digits <= 15 && (text_[first] != '0' || digits == 1)) {
      if (text_[first] == '0') {
        out_.put('0');  // "-0" too
      } else {
        out_.append(text_.data() + pos_, end - pos_);
      }
      pos_ = end;
      return true;
    }
    const auto token = scanNumber(text_, pos_);
    if (!token) return fail(token.error());
    const std::string_view text = text_.substr(pos_, token->end - pos_);
    pos_ = token->end;
    if (token->isShortInteger) {
      out_.append(text == "-0" ? std::string_view("0") : text);
    } else if (token->hasExponent || !token->hasFraction || !appendShortDecimal(text)) {
      scratch_.clear();
      appendJsonNumber(scratch_, numberValue(text));
      out_.append(scratch_);
    }
    return true;
  }

  // A decimal with a fraction and without exponent, of at most 15
  // significant digits and at least 1e-6 in magnitude, is its own shortest
  // round-trip text once trailing zeros of the fraction are dropped;
  // ECMAScript writes it that way. `text` has a fraction and no exponent.
  bool appendShortDecimal(std::string_view text) {
    const bool negative = text[0] == '-';
    const std::string_view digits = text.substr(negative ? 1 : 0);
    std::size_t point = 0;
    while (digits[point] != '.') ++point;
    const std::string_view whole = digits.substr(0, point);
    std::string_view fraction = digits.substr(point + 1);
    while (!fraction.empty() && fraction.back() == '0') fraction.remove_suffix(1);
    std::size_t significant = whole.size() + fraction.size();
    if (whole == "0") {
      const std::size_t zeros = std::min(fraction.find_first_not_of('0'), fraction.size());
      if (zeros > 5) return false;
      significant = fraction.size() - zeros;
    }
    if (significant > 15) return false;
    if (negative && !(whole == "0" && fraction.empty())) out_.put('-');
    out_.append(whole);
    if (!fraction.empty()) {
      out_.put('.');
      out_.append(fraction);
    }
    return true;
  }

  std::string_view text_;
  std::size_t pos_ = 0;
  Output out_;
  std::size_t inserted_ = 0;  // bytes of line breaks, indentation and spaces after colons
  std::size_t topLevelCount_ = 0;
  std::vector<OpenContainer> open_;
  std::vector<MemberText> members_;  // of every open object, innermost last
  std::vector<std::vector<std::uint32_t>> tables_;
  std::string indent_ = "\n" + std::string(63, ' ');
  std::string scratch_;
  std::size_t budget_;
  std::size_t spent_ = 0;
  bool overBudget_ = false;  // also set for a text that nests too deep further on
  bool lookedAhead_ = false;
  std::optional<JsonError> error_;
};

std::expected<ReformattedJson, JsonError> reformatThroughTree(std::string_view text) {
  auto value = readJson(text);
  if (!value) return std::unexpected(std::move(value.error()));
  ReformattedJson result;
  result.pretty = writePretty(*value);
  result.compactLength = text::utf16Length(writeCompact(*value));
  if (value->isObject()) result.topLevelCount = value->asObject().size();
  if (value->isArray()) result.topLevelCount = value->asArray().size();
  return result;
}

}  // namespace

std::expected<ReformattedJson, JsonError> reformatJson(std::string_view text) {
  Reformatter reformatter(text);
  auto result = reformatter.run();
  if (result) return std::move(*result);
  if (reformatter.overBudget()) return reformatThroughTree(text);
  return std::unexpected(std::move(*result.error()));
}

}  // namespace quorvix::json
