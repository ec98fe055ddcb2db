#pragma once

// The XML side of xmljson: an XML 1.0 document with namespaces, parsed by
// expat into the JSON shape of its elements. Every name keeps the prefix it
// was written with; an unbound prefix is a parse error.
//
// Nothing is loaded from outside the text: the external DTD subset, external
// parameter entities and external general entities are never read (a
// reference to one adds nothing). Internal entities are expanded within
// expat's amplification limits, so an entity bomb fails early.

#include <cstddef>
#include <expected>
#include <string>
#include <string_view>

namespace quorvix::tools {

// Elements nested deeper than this are refused: the pretty form of a tree
// grows with the square of its depth, and no real document comes close.
inline constexpr std::size_t kMaxXmlDepth = 1000;

struct XmlError {
  enum class Kind {
    Parse,       // the parser's own finding: not well-formed, an entity bomb ...
    Conversion,  // the document is fine but cannot be converted
  };
  Kind kind;
  // For example "mismatched tag at line 3, column 5".
  std::string description;
};

// The document element converted, in the JSON pretty form: members "@name"
// for its attributes (in document order, namespace declarations included),
// then one member per child element name, whose value is the child converted
// when it has child elements of its own and its text otherwise; repeated
// names gather into an array at the place of the first. A document element
// without child elements gives its text when it has any.
// Stops with a Conversion error once the output passes `maxOutput` bytes:
// the pretty form of deep documents grows many times over.
std::expected<std::string, XmlError> xmlToJson(std::string_view text, std::size_t maxOutput);

}  // namespace quorvix::tools
