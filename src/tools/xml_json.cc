#include "tools/xml_json.h"

// The system's expat is built with DTD support; this makes its header
// declare the entity-amplification limits, which belong to that support.
#ifndef XML_DTD
#define XML_DTD
#endif
#include <expat.h>
#include <fmt/format.h>

#include <algorithm>
#include <cstdint>
#include <exception>
#include <memory>
#include <new>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "json/json_writer.h"

namespace quorvix::tools {

namespace {

constexpr std::uint32_t kNone = UINT32_MAX;

// Splits expat's expanded names ("uri SEP local SEP prefix"). No XML name or
// namespace name can hold U+0001, which XML 1.0 does not allow at all.
constexpr XML_Char kSeparator = '\x01';

// expat's defaults, set here so that they do not depend on its version: once
// entities have produced 8 MiB, they may produce at most 100 times the bytes
// of the document.
constexpr float kMaxAmplification = 100.0f;
constexpr unsigned long long kAmplificationThreshold = 8ULL << 20;

// A parse call takes an int length; larger documents go in pieces.
constexpr std::size_t kMaxPiece = 1U << 30;

// Appends "p:local" for a prefixed name, "local" otherwise.
void appendQualifiedName(std::string& out, std::string_view expanded) {
  const std::size_t first = expanded.find(kSeparator);
  if (first == std::string_view::npos) {
    out += expanded;
    return;
  }
  const std::string_view rest = expanded.substr(first + 1);
  const std::size_t second = rest.find(kSeparator);
  if (second == std::string_view::npos) {
    out += rest;
    return;
  }
  out += rest.substr(second + 1);
  out += ':';
  out += rest.substr(0, second);
}

bool isXmlSpace(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// The attribute names of a start tag that expat has accepted, as written and
// in order.
std::vector<std::string_view> attributeNamesOf(std::string_view tag) {
  std::vector<std::string_view> names;
  std::size_t pos = 1;
  while (pos < tag.size() && !isXmlSpace(tag[pos]) && tag[pos] != '/' && tag[pos] != '>') ++pos;
  while (true) {
    while (pos < tag.size() && isXmlSpace(tag[pos])) ++pos;
    if (pos >= tag.size() || tag[pos] == '/' || tag[pos] == '>') break;
    const std::size_t start = pos;
    while (pos < tag.size() && !isXmlSpace(tag[pos]) && tag[pos] != '=') ++pos;
    names.push_back(tag.substr(start, pos - start));
    pos = tag.find_first_of("\"'", pos);
    if (pos == std::string_view::npos) break;
    pos = tag.find(tag[pos], pos + 1);
    if (pos == std::string_view::npos) break;
    ++pos;
  }
  return names;
}

// The prefix an xmlns attribute declares ("" for the default namespace), or
// nothing when the name is not a namespace declaration.
std::optional<std::string_view> declaredPrefix(std::string_view name) {
  if (name == "xmlns") return std::string_view();
  if (name.starts_with("xmlns:")) return name.substr(6);
  return std::nullopt;
}

// ---- the element tree ------------------------------------------------------------
//
// Elements, their attributes and their text live in flat arenas: a piece of
// text is a range of one shared pool. Only what the conversion can show is
// kept: the attributes of an element that has no child elements, and the
// text of one that has, are dropped as soon as that is known.

struct Range {
  std::size_t offset = 0;
  std::size_t length = 0;
};

struct Attribute {
  Range name;  // qualified, as written
  Range value;
};

struct Element {
  Range name;
  Range text;
  std::uint32_t firstAttribute = 0;
  std::uint32_t attributeCount = 0;
  std::uint32_t firstChild = kNone;
  std::uint32_t lastChild = kNone;
  std::uint32_t next = kNone;  // the next sibling; when written, the next of its name
};

struct XmlTree {
  std::string pool;
  std::vector<Element> elements;  // the document element first
  std::vector<Attribute> attributes;

  std::string_view view(Range range) const {
    return std::string_view(pool).substr(range.offset, range.length);
  }
};

// ---- reading ---------------------------------------------------------------------

struct ParserDeleter {
  void operator()(XML_ParserStruct* parser) const { XML_ParserFree(parser); }
};
using ParserHandle = std::unique_ptr<XML_ParserStruct, ParserDeleter>;

// Builds the tree while expat reports the document. Open elements are a
// stack of their own, so depth costs no recursion; each callback from expat
// is a noexcept function that catches everything, since no exception may
// unwind through C.
class XmlReader {
 public:
  explicit XmlReader(std::string_view text) : text_(text) {}

  std::expected<XmlTree, XmlError> read() {
    ParserHandle parser(XML_ParserCreateNS("UTF-8", kSeparator));  // the text is UTF-8 already
    if (!parser) return std::unexpected(XmlError{XmlError::Kind::Conversion, "out of memory"});
    parser_ = parser.get();
    XML_SetReturnNSTriplet(parser_, XML_TRUE);
    XML_SetParamEntityParsing(parser_, XML_PARAM_ENTITY_PARSING_NEVER);
    XML_SetBillionLaughsAttackProtectionMaximumAmplification(parser_, kMaxAmplification);
    XML_SetBillionLaughsAttackProtectionActivationThreshold(parser_, kAmplificationThreshold);
    XML_SetUserData(parser_, this);
    XML_SetElementHandler(parser_, onStartElement, onEndElement);
    XML_SetCharacterDataHandler(parser_, onCharacterData);
    XML_SetStartNamespaceDeclHandler(parser_, onNamespaceDeclaration);
    tree_.pool.reserve(text_.size());

    std::size_t pos = 0;
    do {
      const std::size_t length = std::min(kMaxPiece, text_.size() - pos);
      const bool last = pos + length == text_.size();
      if (XML_Parse(parser_, text_.data() + pos, static_cast<int>(length), last) != XML_STATUS_OK) {
        if (failure_) return std::unexpected(std::move(*failure_));
        return std::unexpected(XmlError{XmlError::Kind::Parse, parseErrorText()});
      }
      pos += length;
    } while (pos < text_.size());
    if (failure_) return std::unexpected(std::move(*failure_));
    return std::move(tree_);
  }

 private:
  struct Declaration {
    std::string prefix;  // "" for the default namespace
    std::string uri;
    bool added = false;
  };

  // ---- entry points from expat ----

  static void XMLCALL onStartElement(void* self, const XML_Char* name,
                                     const XML_Char** attributes) noexcept {
    auto& reader = *static_cast<XmlReader*>(self);
    if (reader.failure_) return;
    try {
      reader.startElement(name, attributes);
    } catch (...) {
      reader.abort(std::current_exception());
    }
  }

  static void XMLCALL onEndElement(void* self, const XML_Char* /*name*/) noexcept {
    auto& reader = *static_cast<XmlReader*>(self);
    if (reader.failure_) return;
    try {
      reader.endElement();
    } catch (...) {
      reader.abort(std::current_exception());
    }
  }

  static void XMLCALL onCharacterData(void* self, const XML_Char* data, int length) noexcept {
    auto& reader = *static_cast<XmlReader*>(self);
    if (reader.failure_) return;
    try {
      reader.characterData(std::string_view(data, static_cast<std::size_t>(length)));
    } catch (...) {
      reader.abort(std::current_exception());
    }
  }

  static void XMLCALL onNamespaceDeclaration(void* self, const XML_Char* prefix,
                                             const XML_Char* uri) noexcept {
    auto& reader = *static_cast<XmlReader*>(self);
    if (reader.failure_) return;
    try {
      reader.declarations_.push_back({prefix ? prefix : "", uri ? uri : ""});
    } catch (...) {
      reader.abort(std::current_exception());
    }
  }

  // ---- building the tree ----

  void startElement(std::string_view name, const XML_Char** attributes) {
    if (open_.size() >= kMaxXmlDepth) {
      fail(fmt::format("elements nested deeper than {} levels", kMaxXmlDepth));
      return;
    }
    const auto index = static_cast<std::uint32_t>(tree_.elements.size());
    if (!open_.empty()) {
      Element& parent = tree_.elements[open_.back()];
      if (parent.firstChild == kNone) {
        // Text beside child elements is not shown; it is the last thing in
        // the pool.
        tree_.pool.resize(parent.text.offset);
        parent.text.length = 0;
        parent.firstChild = index;
      } else {
        tree_.elements[parent.lastChild].next = index;
      }
      parent.lastChild = index;
    }
    Element element;
    element.name = append([&](std::string& pool) { appendQualifiedName(pool, name); });
    element.firstAttribute = static_cast<std::uint32_t>(tree_.attributes.size());
    addAttributes(attributes);
    element.attributeCount =
        static_cast<std::uint32_t>(tree_.attributes.size()) - element.firstAttribute;
    element.text.offset = tree_.pool.size();
    tree_.elements.push_back(element);
    open_.push_back(index);
  }

  void endElement() {
    Element& element = tree_.elements[open_.back()];
    open_.pop_back();
    element.text.length = element.firstChild == kNone ? tree_.pool.size() - element.text.offset : 0;
    if (element.firstChild == kNone && !open_.empty() && element.attributeCount > 0) {
      // A child without child elements shows its text only: its attributes
      // (the last ones added, just before its text) make way for the text.
      const std::size_t start = tree_.attributes[element.firstAttribute].name.offset;
      tree_.pool.erase(start, element.text.offset - start);
      element.text.offset = start;
      tree_.attributes.resize(element.firstAttribute);
      element.attributeCount = 0;
    }
  }

  void characterData(std::string_view data) {
    if (!open_.empty() && tree_.elements[open_.back()].firstChild == kNone) tree_.pool += data;
  }

  template <typename Write>
  Range append(Write write) {
    const std::size_t start = tree_.pool.size();
    write(tree_.pool);
    return {start, tree_.pool.size() - start};
  }

  void addAttribute(std::string_view prefix, std::string_view name, std::string_view value) {
    Attribute attribute;
    attribute.name = append([&](std::string& pool) {
      pool += prefix;
      pool += name;
    });
    attribute.value = append([&](std::string& pool) { pool += value; });
    tree_.attributes.push_back(attribute);
  }

  // expat hands namespace declarations over separately; their place among
  // the other attributes is read from the start tag itself. A start tag that
  // comes from an entity's replacement text has no bytes in the document,
  // so its declarations go first.
  void addAttributes(const XML_Char** attributes) {
    std::vector<Declaration> declarations;
    declarations.swap(declarations_);
    const auto specified = static_cast<std::size_t>(XML_GetSpecifiedAttributeCount(parser_));
    std::size_t next = 0;  // into attributes: name, value, name, value ...
    const auto addNext = [&] {
      Attribute attribute;
      attribute.name =
          append([&](std::string& pool) { appendQualifiedName(pool, attributes[next]); });
      attribute.value = append([&](std::string& pool) { pool += attributes[next + 1]; });
      tree_.attributes.push_back(attribute);
      next += 2;
    };
    const auto addDeclaration = [&](Declaration& declaration) {
      addAttribute(declaration.prefix.empty() ? "xmlns" : "xmlns:", declaration.prefix,
                   declaration.uri);
      declaration.added = true;
    };

    if (!declarations.empty()) {
      const int count = XML_GetCurrentByteCount(parser_);
      const XML_Index start = XML_GetCurrentByteIndex(parser_);
      if (count > 0 && start >= 0 && static_cast<std::size_t>(start) + count <= text_.size()) {
        const std::string_view tag =
            text_.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(count));
        for (const std::string_view written : attributeNamesOf(tag)) {
          if (const auto prefix = declaredPrefix(written)) {
            const auto it =
                std::find_if(declarations.begin(), declarations.end(),
                             [&](const Declaration& d) { return !d.added && d.prefix == *prefix; });
            if (it != declarations.end()) addDeclaration(*it);
          } else if (next < specified) {
            addNext();
          }
        }
      }
      for (Declaration& declaration : declarations) {
        if (!declaration.added) addDeclaration(declaration);
      }
    }
    while (attributes[next] != nullptr) addNext();
  }

  void fail(std::string description) {
    failure_ = XmlError{XmlError::Kind::Conversion, std::move(description)};
    XML_StopParser(parser_, XML_FALSE);
  }

  // `error` keeps the exception, and so its message, alive.
  void abort(const std::exception_ptr& error) noexcept {
    const char* description = "unexpected failure";
    try {
      std::rethrow_exception(error);
    } catch (const std::bad_alloc&) {
      description = "out of memory";
    } catch (const std::exception& e) {
      description = e.what();
    } catch (...) {
    }
    try {
      failure_ = XmlError{XmlError::Kind::Conversion, description};
    } catch (...) {
      failure_ = XmlError{XmlError::Kind::Conversion, {}};
    }
    XML_StopParser(parser_, XML_FALSE);
  }

  std::string parseErrorText() const {
    return fmt::format("{} at line {}, column {}", XML_ErrorString(XML_GetErrorCode(parser_)),
                       XML_GetCurrentLineNumber(parser_), XML_GetCurrentColumnNumber(parser_) + 1);
  }

  std::string_view text_;
  XML_Parser parser_ = nullptr;
  XmlTree tree_;
  std::vector<std::uint32_t> open_;
  std::vector<Declaration> declarations_;  // of the start tag being reported
  std::optional<XmlError> failure_;
};

// ---- writing ---------------------------------------------------------------------

void newLine(std::string& out, std::size_t depth) {
  out += '\n';
  out.append(depth * 2, ' ');
}

// Writes the tree in the pretty form, with a stack of open objects.
class TreeWriter {
 public:
  TreeWriter(XmlTree& tree, std::size_t maxOutput) : tree_(tree), maxOutput_(maxOutput) {}

  // Nothing when the output would pass the limit.
  std::optional<std::string> write() {
    out_.reserve(std::min(maxOutput_, tree_.pool.size() * 2 + tree_.elements.size() * 8));
    const Element& root = tree_.elements.front();
    if (root.firstChild == kNone && root.text.length > 0) {
      json::appendJsonString(out_, tree_.view(root.text));
    } else {
      open(0, 0);
      while (!stack_.empty()) {
        if (out_.size() > maxOutput_) return std::nullopt;
        step();
      }
    }
    if (out_.size() > maxOutput_) return std::nullopt;
    return std::move(out_);
  }

 private:
  // The children of one name, linked through Element::next in document order.
  struct Group {
    std::uint32_t first;
    std::uint32_t last;
    std::uint32_t count;
  };

  struct Frame {
    std::size_t depth;
    std::size_t groupsBegin;      // its groups in groups_
    std::size_t group;            // the group to write next
    bool inArray = false;         // writing the elements of group `group`
    std::uint32_t child = kNone;  // the next of them
    bool first;                   // nothing written inside the object yet
  };

  // Writes "{", the attributes, and opens a frame for the child groups.
  void open(std::uint32_t index, std::size_t depth) {
    const Element& element = tree_.elements[index];
    out_ += '{';
    for (std::uint32_t a = 0; a < element.attributeCount; ++a) {
      const Attribute& attribute = tree_.attributes[element.firstAttribute + a];
      if (a > 0) out_ += ',';
      newLine(out_, depth + 1);
      key_.assign(1, '@').append(tree_.view(attribute.name));
      json::appendJsonString(out_, key_);
      out_ += ": ";
      json::appendJsonString(out_, tree_.view(attribute.value));
    }
    const std::size_t groupsBegin = groups_.size();
    groupChildren(element);
    if (element.attributeCount == 0 && groups_.size() == groupsBegin) {
      out_ += '}';
      return;
    }
    stack_.push_back({depth, groupsBegin, groupsBegin, false, kNone, element.attributeCount == 0});
  }

  // Gathers the children by name, in order of first appearance, relinking
  // each to the next child of its name.
  void groupChildren(const Element& element) {
    const std::size_t begin = groups_.size();
    constexpr std::size_t kWalkLimit = 8;
    byName_.clear();
    for (std::uint32_t child = element.firstChild; child != kNone;) {
      const std::uint32_t next = tree_.elements[child].next;
      tree_.elements[child].next = kNone;
      const std::string_view name = tree_.view(tree_.elements[child].name);
      std::size_t found = kNone;
      if (groups_.size() - begin <= kWalkLimit) {
        for (std::size_t g = begin; g < groups_.size(); ++g) {
          if (tree_.view(tree_.elements[groups_[g].first].name) == name) {
            found = g;
            break;
          }
        }
      } else {
        if (byName_.empty()) {
          for (std::size_t g = begin; g < groups_.size(); ++g) {
            byName_.emplace(tree_.view(tree_.elements[groups_[g].first].name), g);
          }
        }
        const auto it = byName_.find(name);
        if (it != byName_.end()) found = it->second;
      }
      if (found == kNone) {
        if (!byName_.empty()) byName_.emplace(name, groups_.size());
        groups_.push_back({child, child, 1});
      } else {
        Group& group = groups_[found];
        tree_.elements[group.last].next = child;
        group.last = child;
        ++group.count;
      }
      child = next;
    }
  }

  void step() {
    Frame& frame = stack_.back();
    const std::size_t depth = frame.depth;
    if (frame.inArray) {
      if (frame.child == kNone) {
        newLine(out_, depth + 1);
        out_ += ']';
        frame.inArray = false;
        ++frame.group;
        return;
      }
      const std::uint32_t child = frame.child;
      if (child != groups_[frame.group].first) out_ += ',';
      frame.child = tree_.elements[child].next;
      newLine(out_, depth + 2);
      writeValue(child, depth + 2);  // may grow the stack; `frame` is not used after
      return;
    }
    if (frame.group == groups_.size()) {
      groups_.resize(frame.groupsBegin);
      stack_.pop_back();
      newLine(out_, depth);
      out_ += '}';
      return;
    }
    const Group group = groups_[frame.group];
    if (!frame.first) out_ += ',';
    frame.first = false;
    newLine(out_, depth + 1);
    json::appendJsonString(out_, tree_.view(tree_.elements[group.first].name));
    out_ += ": ";
    if (group.count > 1) {
      out_ += '[';
      frame.inArray = true;
      frame.child = group.first;
      return;
    }
    ++frame.group;
    writeValue(group.first, depth + 1);  // may grow the stack; `frame` is not used after
  }

  // An element with child elements is an object; one without is its text.
  void writeValue(std::uint32_t index, std::size_t depth) {
    const Element& element = tree_.elements[index];
    if (element.firstChild == kNone) {
      json::appendJsonString(out_, tree_.view(element.text));
    } else {
      open(index, depth);
    }
  }

  XmlTree& tree_;
  std::size_t maxOutput_;
  std::string out_;
  std::vector<Frame> stack_;
  std::vector<Group> groups_;  // of every open object, innermost last
  std::unordered_map<std::string_view, std::size_t> byName_;
  std::string key_;
};

}  // namespace

std::expected<std::string, XmlError> xmlToJson(std::string_view text, std::size_t maxOutput) {
  auto tree = XmlReader(text).read();
  if (!tree) return std::unexpected(std::move(tree.error()));
  auto json = TreeWriter(*tree, maxOutput).write();
  if (!json) {
    return std::unexpected(XmlError{XmlError::Kind::Conversion,
                                    fmt::format("output larger than {} MB", maxOutput >> 20)});
  }
  return std::move(*json);
}

}  // namespace quorvix::tools
