#include "ui/markdown_html.h"

#include <array>
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

#include "tools/html_entities.h"

namespace quorvix::ui {

namespace {

// The tokenizer follows the HTML Standard's tokenizer closely enough that a
// browser and this code agree on where every tag, comment and piece of text
// begins and ends; what it writes is only ever its own plain tags and escaped
// text, so a disagreement could at worst show markup as text, never run it.

enum class Kind { H1, H2, H3, Strong, Em, Code, Li, A, Blockquote, Hr, Br, Other };
constexpr std::size_t kKindCount = static_cast<std::size_t>(Kind::Other) + 1;

struct KindName {
  std::string_view name;
  Kind kind;
};
constexpr std::array<KindName, 11> kKept = {{
    {"h1", Kind::H1},
    {"h2", Kind::H2},
    {"h3", Kind::H3},
    {"strong", Kind::Strong},
    {"em", Kind::Em},
    {"code", Kind::Code},
    {"li", Kind::Li},
    {"a", Kind::A},
    {"blockquote", Kind::Blockquote},
    {"hr", Kind::Hr},
    {"br", Kind::Br},
}};

// Elements whose content is raw text up to their own end tag, and never
// shown: it is skipped without looking for tags in it.
constexpr std::array<std::string_view, 7> kHiddenRawText = {
    "script", "style", "iframe", "noscript", "noembed", "noframes", "title"};

// Elements dropped with everything inside them; their content is markup, so
// the same element nested inside is counted.
constexpr std::array<std::string_view, 5> kDroppedWithContent = {"object", "applet", "svg", "math",
                                                                 "template"};

// Formatting elements reopened after an end tag closes them from outside,
// as a browser reconstructs them; never more than this many at once, so the
// work stays linear.
constexpr std::size_t kMaxReopened = 3;

Kind kindOf(std::string_view name) {
  for (const KindName& k : kKept) {
    if (k.name == name) return k.kind;
  }
  return Kind::Other;
}

std::string_view nameOf(Kind kind) {
  for (const KindName& k : kKept) {
    if (k.kind == kind) return k.name;
  }
  return {};
}

template <std::size_t N>
bool isOneOf(std::string_view name, const std::array<std::string_view, N>& names) {
  for (std::string_view n : names) {
    if (n == name) return true;
  }
  return false;
}

bool isHeading(Kind kind) {
  return kind == Kind::H1 || kind == Kind::H2 || kind == Kind::H3;
}
bool isFormatting(Kind kind) {
  return kind == Kind::Strong || kind == Kind::Em || kind == Kind::Code || kind == Kind::A;
}

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}
bool isAsciiAlpha(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool isAsciiAlnum(char c) {
  return isAsciiAlpha(c) || isDigit(c);
}
bool isHexDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
char toAsciiLower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}
// White space inside tags; a CR counts, as the input stream makes it a LF.
bool isTagSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r';
}

bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (toAsciiLower(a[i]) != toAsciiLower(b[i])) return false;
  }
  return true;
}

// A link target is kept unless it names a scheme other than http, https or
// mailto. `decoded` is the attribute's value with its character references
// decoded; tabs and line breaks anywhere and control characters and spaces
// at the ends are ignored, as the WHATWG URL Standard ignores them. Anything
// scheme-like that is not plainly one of the three (a control character or a
// space inside it, say) is refused too.
bool isSafeHref(std::string_view decoded) {
  std::string url;
  for (char c : decoded) {
    if (c != '\t' && c != '\n' && c != '\r') url += c;
  }
  std::size_t start = 0;
  std::size_t end = url.size();
  while (start < end && static_cast<unsigned char>(url[start]) <= 0x20) ++start;
  while (end > start && static_cast<unsigned char>(url[end - 1]) <= 0x20) --end;
  const std::string_view trimmed = std::string_view(url).substr(start, end - start);
  const std::size_t stop = trimmed.find_first_of(":/?#");
  if (stop == std::string_view::npos || trimmed[stop] != ':') return true;
  const std::string_view scheme = trimmed.substr(0, stop);
  return equalsIgnoringAsciiCase(scheme, "http") || equalsIgnoringAsciiCase(scheme, "https") ||
         equalsIgnoringAsciiCase(scheme, "mailto");
}

// The raw value written back between double quotes: the browser decodes it
// to what was checked. Line breaks and tabs become references so that no tag
// holds a line feed (a URL drops them anyway).
std::string quoteAttribute(std::string_view raw) {
  std::string out;
  out.reserve(raw.size());
  for (char c : raw) {
    switch (c) {
      case '"':
        out += "&quot;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '\n':
        out += "&#10;";
        break;
      case '\r':
        out += "&#13;";
        break;
      case '\t':
        out += "&#9;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

struct Attribute {
  std::string name;  // lower case
  std::string_view value;
};

struct Tag {
  bool end = false;
  bool selfClosing = false;
  std::string name;                      // lower case
  std::optional<std::string_view> href;  // the first href, as written
};

constexpr std::uint32_t kNoTarget = std::numeric_limits<std::uint32_t>::max();

// Kept small: hostile input can nest millions deep.
struct OpenElement {
  Kind kind;
  std::uint32_t target = kNoTarget;  // a link's safe target, in targets_
  // The nearest element at or below this one that is not a formatting
  // element, or -1: what a new list item looks at first.
  std::int64_t block = -1;
};

class Sanitizer {
 public:
  explicit Sanitizer(std::string_view html) : in_(html) { out_.reserve(html.size() + 64); }

  std::string run() {
    while (pos_ < in_.size()) {
      const std::size_t lt = in_.find('<', pos_);
      const std::size_t textEnd = lt == std::string_view::npos ? in_.size() : lt;
      writeText(in_.substr(pos_, textEnd - pos_));
      pos_ = textEnd;
      if (pos_ < in_.size()) markup();
    }
    while (!open_.empty()) closeTop();
    return std::move(out_);
  }

 private:
  bool dropping() const { return dropDepth_ > 0; }

  // At a "<".
  void markup() {
    const char next = pos_ + 1 < in_.size() ? in_[pos_ + 1] : '\0';
    if (pos_ + 1 < in_.size() && isAsciiAlpha(next)) {
      ++pos_;
      if (auto tag = readTag(false)) startTag(*tag);
    } else if (next == '/' && pos_ + 2 < in_.size()) {
      const char after = in_[pos_ + 2];
      if (isAsciiAlpha(after)) {
        pos_ += 2;
        if (auto tag = readTag(true)) endTag(*tag);
      } else if (after == '>') {
        pos_ += 3;  // "</>" is dropped
      } else {
        skipPast('>');
      }
    } else if (next == '!' && in_.substr(pos_).starts_with("<!--")) {
      skipComment();
    } else if (next == '!' || next == '?') {
      skipPast('>');
    } else {
      // A "<" that begins no tag ("</" at the very end included) is text.
      ++pos_;
      if (!dropping()) out_ += "&lt;";
    }
  }

  void skipPast(char c) {
    const std::size_t found = in_.find(c, pos_);
    pos_ = found == std::string_view::npos ? in_.size() : found + 1;
  }

  // "<!--": ends at "-->" or "--!>", or right away as "<!-->" or "<!--->".
  void skipComment() {
    pos_ += 4;
    const std::string_view rest = in_.substr(pos_);
    if (rest.starts_with(">")) {
      pos_ += 1;
      return;
    }
    if (rest.starts_with("->")) {
      pos_ += 2;
      return;
    }
    std::size_t dashes = pos_;
    while ((dashes = in_.find("--", dashes)) != std::string_view::npos) {
      const std::string_view after = in_.substr(dashes + 2);
      if (after.starts_with(">")) {
        pos_ = dashes + 3;
        return;
      }
      if (after.starts_with("!>")) {
        pos_ = dashes + 4;
        return;
      }
      ++dashes;
    }
    pos_ = in_.size();
  }

  // After "<" or "</", at the name's first letter. A tag the input ends in
  // is dropped with the rest of the input, as a browser drops it.
  std::optional<Tag> readTag(bool end) {
    std::optional<Tag> tag = readTagOrEnd(end);
    if (!tag) pos_ = in_.size();
    return tag;
  }

  std::optional<Tag> readTagOrEnd(bool end) {
    Tag tag;
    tag.end = end;
    while (pos_ < in_.size() && !isTagSpace(in_[pos_]) && in_[pos_] != '/' && in_[pos_] != '>') {
      tag.name += toAsciiLower(in_[pos_++]);
    }
    while (true) {
      while (pos_ < in_.size() && isTagSpace(in_[pos_])) ++pos_;
      if (pos_ == in_.size()) return std::nullopt;
      if (in_[pos_] == '>') {
        ++pos_;
        return tag;
      }
      if (in_[pos_] == '/') {
        ++pos_;
        if (pos_ < in_.size() && in_[pos_] == '>') {
          ++pos_;
          tag.selfClosing = true;
          return tag;
        }
        continue;
      }
      auto attribute = readAttribute();
      if (!attribute) return std::nullopt;
      if (attribute->name == "href" && !tag.href) tag.href = attribute->value;
    }
  }

  std::optional<Attribute> readAttribute() {
    Attribute attribute;
    // A "=" can begin a name, but not go on with it.
    attribute.name += in_[pos_++];
    while (pos_ < in_.size() && !isTagSpace(in_[pos_]) && in_[pos_] != '/' && in_[pos_] != '>' &&
           in_[pos_] != '=') {
      attribute.name += toAsciiLower(in_[pos_++]);
    }
    attribute.name[0] = toAsciiLower(attribute.name[0]);
    std::size_t p = pos_;
    while (p < in_.size() && isTagSpace(in_[p])) ++p;
    if (p == in_.size() || in_[p] != '=') return attribute;
    pos_ = p + 1;
    while (pos_ < in_.size() && isTagSpace(in_[pos_])) ++pos_;
    if (pos_ == in_.size()) return std::nullopt;
    const char quote = in_[pos_];
    if (quote == '"' || quote == '\'') {
      const std::size_t close = in_.find(quote, pos_ + 1);
      if (close == std::string_view::npos) return std::nullopt;
      attribute.value = in_.substr(pos_ + 1, close - pos_ - 1);
      pos_ = close + 1;
      return attribute;
    }
    const std::size_t start = pos_;
    while (pos_ < in_.size() && !isTagSpace(in_[pos_]) && in_[pos_] != '>') ++pos_;
    attribute.value = in_.substr(start, pos_ - start);
    return attribute;
  }

  void startTag(const Tag& tag) {
    if (isOneOf(tag.name, kHiddenRawText)) {
      skipRawText(tag.name);
      return;
    }
    if (dropping()) {
      if (tag.name == dropName_ && !tag.selfClosing) ++dropDepth_;
      return;
    }
    if (isOneOf(tag.name, kDroppedWithContent)) {
      // A self-closed svg or math element has no content.
      if (tag.selfClosing && (tag.name == "svg" || tag.name == "math")) return;
      dropName_ = tag.name;
      dropDepth_ = 1;
      return;
    }
    if (tag.name == "textarea") {
      writeText(rawText(tag.name));
      return;
    }
    if (tag.name == "xmp") {
      writeLiteral(rawText(tag.name));
      return;
    }
    if (tag.name == "plaintext") {
      writeLiteral(in_.substr(pos_));
      pos_ = in_.size();
      return;
    }
    const Kind kind = kindOf(tag.name);
    if (kind == Kind::Other) return;
    if (kind == Kind::Br || kind == Kind::Hr) {
      out_ += kind == Kind::Br ? "<br>" : "<hr>";
      return;
    }
    closeImplied(kind);
    OpenElement element{kind};
    if (kind == Kind::A && tag.href && isSafeHref(tools::decodeCharacterReferences(*tag.href))) {
      element.target = static_cast<std::uint32_t>(targets_.size());
      targets_.push_back(*tag.href);
    }
    writeStartTag(element);
    push(element);
  }

  void writeStartTag(const OpenElement& element) {
    out_ += '<';
    out_ += nameOf(element.kind);
    if (element.target != kNoTarget) {
      out_ += " href=\"";
      out_ += quoteAttribute(targets_[element.target]);
      out_ += '"';
    }
    out_ += '>';
  }

  void push(OpenElement element) {
    const std::int64_t below = open_.empty() ? -1 : open_.back().block;
    element.block = isFormatting(element.kind) ? below : static_cast<std::int64_t>(open_.size());
    ++openCount_[static_cast<std::size_t>(element.kind)];
    open_.push_back(element);
  }

  bool isOpen(Kind kind) const { return openCount_[static_cast<std::size_t>(kind)] > 0; }

  // What a browser closes before opening an element of `kind`: an open list
  // item before a new one (unless a heading or quotation lies between), a
  // heading that is the current element before a new heading, and an open
  // link before a new link.
  void closeImplied(Kind kind) {
    if (open_.empty()) return;
    if (kind == Kind::Li) {
      const std::int64_t block = open_.back().block;
      if (block >= 0 && open_[static_cast<std::size_t>(block)].kind == Kind::Li) {
        closeFrom(static_cast<std::size_t>(block));
      }
    } else if (isHeading(kind)) {
      if (isHeading(open_.back().kind)) closeTop();
    } else if (kind == Kind::A && isOpen(Kind::A)) {
      closeFrom(*findOpen([](Kind k) { return k == Kind::A; }));
    }
  }

  void endTag(const Tag& tag) {
    if (dropping()) {
      if (tag.name == dropName_) --dropDepth_;
      return;
    }
    // "</br>" is read as "<br>".
    if (tag.name == "br") {
      out_ += "<br>";
      return;
    }
    const Kind kind = kindOf(tag.name);
    if (kind == Kind::Other || kind == Kind::Hr) return;
    // Any heading's end tag closes the open heading, whatever its level.
    if (isHeading(kind)) {
      if (isOpen(Kind::H1) || isOpen(Kind::H2) || isOpen(Kind::H3)) closeFrom(*findOpen(isHeading));
    } else if (isOpen(kind)) {
      closeFrom(*findOpen([kind](Kind k) { return k == kind; }));
    }
  }

  // Only called when such an element is open; the search then goes no
  // deeper than the elements that are about to be closed.
  template <typename Predicate>
  std::optional<std::size_t> findOpen(Predicate matches) const {
    for (std::size_t i = open_.size(); i-- > 0;) {
      if (matches(open_[i].kind)) return i;
    }
    return std::nullopt;
  }

  void closeTop() {
    out_ += "</";
    out_ += nameOf(open_.back().kind);
    out_ += '>';
    --openCount_[static_cast<std::size_t>(open_.back().kind)];
    open_.pop_back();
  }

  // Closes the element at `index` and everything inside it, then reopens the
  // formatting elements that were inside, so that their text stays styled.
  void closeFrom(std::size_t index) {
    std::vector<OpenElement> reopen;
    for (std::size_t i = index + 1; i < open_.size() && reopen.size() < kMaxReopened; ++i) {
      if (isFormatting(open_[i].kind)) reopen.push_back(open_[i]);
    }
    while (open_.size() > index) closeTop();
    for (const OpenElement& element : reopen) {
      writeStartTag(element);
      push(element);
    }
  }

  // The content of a raw-text element up to its end tag (left for the main
  // loop to read), or to the end of the input.
  std::string_view rawText(std::string_view name) {
    const std::size_t start = pos_;
    std::size_t p = pos_;
    while ((p = in_.find("</", p)) != std::string_view::npos) {
      const std::size_t after = p + 2 + name.size();
      if (after <= in_.size() && equalsIgnoringAsciiCase(in_.substr(p + 2, name.size()), name) &&
          (after == in_.size() || isTagSpace(in_[after]) || in_[after] == '/' ||
           in_[after] == '>')) {
        pos_ = p;
        return in_.substr(start, p - start);
      }
      p += 2;
    }
    pos_ = in_.size();
    return in_.substr(start);
  }

  void skipRawText(std::string_view name) { rawText(name); }

  // Text as a browser shows it, escaped again. A complete reference
  // ("&name;", "&#123;", "&#x1F;") is kept as written; any other "&" is
  // decoded as the browser would decode it there and escaped. NUL characters,
  // which a browser drops from text, are dropped.
  void writeText(std::string_view text) {
    if (dropping()) return;
    std::size_t pos = 0;
    while (pos < text.size()) {
      const std::size_t special = text.find_first_of(std::string_view("&<\0", 3), pos);
      const std::size_t plainEnd = special == std::string_view::npos ? text.size() : special;
      out_.append(text.substr(pos, plainEnd - pos));
      pos = plainEnd;
      if (pos == text.size()) break;
      if (text[pos] == '&') {
        pos = writeReference(text, pos);
        continue;
      }
      if (text[pos] == '<') out_ += "&lt;";
      ++pos;
    }
  }

  // At a "&" of `text`; answers the position after what it wrote.
  std::size_t writeReference(std::string_view text, std::size_t pos) {
    std::size_t end = pos + 1;
    if (end < text.size() && text[end] == '#') {
      ++end;
      const bool hex = end < text.size() && (text[end] == 'x' || text[end] == 'X');
      if (hex) ++end;
      const std::size_t digits = end;
      while (end < text.size() && (hex ? isHexDigit(text[end]) : isDigit(text[end]))) ++end;
      if (end == digits) {
        out_ += "&amp;";
        return pos + 1;
      }
    } else {
      while (end < text.size() && isAsciiAlnum(text[end])) ++end;
      if (end == pos + 1) {
        out_ += "&amp;";
        return pos + 1;
      }
    }
    if (end < text.size() && text[end] == ';') {
      out_.append(text.substr(pos, end + 1 - pos));
      return end + 1;
    }
    writeLiteral(tools::decodeCharacterReferences(text.substr(pos, end - pos)));
    return end;
  }

  // Text shown exactly as it is: every "&" and "<" escaped.
  void writeLiteral(std::string_view text) {
    if (dropping()) return;
    for (char c : text) {
      if (c == '&') {
        out_ += "&amp;";
      } else if (c == '<') {
        out_ += "&lt;";
      } else if (c != '\0') {
        out_ += c;
      }
    }
  }

  std::string_view in_;
  std::size_t pos_ = 0;
  std::string out_;
  std::vector<OpenElement> open_;
  std::vector<std::string_view> targets_;
  std::array<std::size_t, kKindCount> openCount_{};
  // The element being dropped with its content, and how deep it is nested.
  std::string dropName_;
  int dropDepth_ = 0;
};

}  // namespace

std::string sanitizeMarkdownHtml(std::string_view html) {
  return Sanitizer(html).run();
}

}  // namespace quorvix::ui
