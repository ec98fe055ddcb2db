/*
 * Resolves the text of a property escape to a set of characters, and for some names strings as
 * well, using ICU's data. The text is split at the equals sign; a pair goes to the general
 * category or script lookup, while a lone name is tried as a category, then as a binary property,
 * then, if allowed, as a property of strings. ICU compares names loosely, so its answers are
 * checked against exact spellings before a set is built. Nearly all sets come from an ICU set
 * built for one property and value and converted into our own types.
 */
#include "regex/unicode_property.h"

#include <unicode/uchar.h>
#include <unicode/uniset.h>
#include <unicode/uset.h>

#include <array>
#include <cstring>

namespace quorvix::regex {

namespace {

// Marks the entries whose sets are worked out here. They carry UCHAR_INVALID_CODE as their
// property, so they must be handled before any ICU call that takes it.
enum class Special { None, Any, Ascii, Assigned };

struct BinaryProperty {
  std::string_view name;
  std::string_view alias;  // empty when there is none
  UProperty property;
  Special special = Special::None;
};

// The binary properties ECMA-262 lists, with their accepted short names.
constexpr std::array kBinaryProperties = {
    BinaryProperty{"ASCII", "", UCHAR_INVALID_CODE, Special::Ascii},
    BinaryProperty{"ASCII_Hex_Digit", "AHex", UCHAR_ASCII_HEX_DIGIT},
    BinaryProperty{"Alphabetic", "Alpha", UCHAR_ALPHABETIC},
    BinaryProperty{"Any", "", UCHAR_INVALID_CODE, Special::Any},
    BinaryProperty{"Assigned", "", UCHAR_INVALID_CODE, Special::Assigned},
    BinaryProperty{"Bidi_Control", "Bidi_C", UCHAR_BIDI_CONTROL},
    BinaryProperty{"Bidi_Mirrored", "Bidi_M", UCHAR_BIDI_MIRRORED},
    BinaryProperty{"Case_Ignorable", "CI", UCHAR_CASE_IGNORABLE},
    BinaryProperty{"Cased", "", UCHAR_CASED},
    BinaryProperty{"Changes_When_Casefolded", "CWCF", UCHAR_CHANGES_WHEN_CASEFOLDED},
    BinaryProperty{"Changes_When_Casemapped", "CWCM", UCHAR_CHANGES_WHEN_CASEMAPPED},
    BinaryProperty{"Changes_When_Lowercased", "CWL", UCHAR_CHANGES_WHEN_LOWERCASED},
    BinaryProperty{"Changes_When_NFKC_Casefolded", "CWKCF", UCHAR_CHANGES_WHEN_NFKC_CASEFOLDED},
    BinaryProperty{"Changes_When_Titlecased", "CWT", UCHAR_CHANGES_WHEN_TITLECASED},
    BinaryProperty{"Changes_When_Uppercased", "CWU", UCHAR_CHANGES_WHEN_UPPERCASED},
    BinaryProperty{"Dash", "", UCHAR_DASH},
    BinaryProperty{"Default_Ignorable_Code_Point", "DI", UCHAR_DEFAULT_IGNORABLE_CODE_POINT},
    BinaryProperty{"Deprecated", "Dep", UCHAR_DEPRECATED},
    BinaryProperty{"Diacritic", "Dia", UCHAR_DIACRITIC},
    BinaryProperty{"Emoji", "", UCHAR_EMOJI},
    BinaryProperty{"Emoji_Component", "EComp", UCHAR_EMOJI_COMPONENT},
    BinaryProperty{"Emoji_Modifier", "EMod", UCHAR_EMOJI_MODIFIER},
    BinaryProperty{"Emoji_Modifier_Base", "EBase", UCHAR_EMOJI_MODIFIER_BASE},
    BinaryProperty{"Emoji_Presentation", "EPres", UCHAR_EMOJI_PRESENTATION},
    BinaryProperty{"Extended_Pictographic", "ExtPict", UCHAR_EXTENDED_PICTOGRAPHIC},
    BinaryProperty{"Extender", "Ext", UCHAR_EXTENDER},
    BinaryProperty{"Grapheme_Base", "Gr_Base", UCHAR_GRAPHEME_BASE},
    BinaryProperty{"Grapheme_Extend", "Gr_Ext", UCHAR_GRAPHEME_EXTEND},
    BinaryProperty{"Hex_Digit", "Hex", UCHAR_HEX_DIGIT},
    BinaryProperty{"IDS_Binary_Operator", "IDSB", UCHAR_IDS_BINARY_OPERATOR},
    BinaryProperty{"IDS_Trinary_Operator", "IDST", UCHAR_IDS_TRINARY_OPERATOR},
    BinaryProperty{"ID_Continue", "IDC", UCHAR_ID_CONTINUE},
    BinaryProperty{"ID_Start", "IDS", UCHAR_ID_START},
    BinaryProperty{"Ideographic", "Ideo", UCHAR_IDEOGRAPHIC},
    BinaryProperty{"Join_Control", "Join_C", UCHAR_JOIN_CONTROL},
    BinaryProperty{"Logical_Order_Exception", "LOE", UCHAR_LOGICAL_ORDER_EXCEPTION},
    BinaryProperty{"Lowercase", "Lower", UCHAR_LOWERCASE},
    BinaryProperty{"Math", "", UCHAR_MATH},
    BinaryProperty{"Noncharacter_Code_Point", "NChar", UCHAR_NONCHARACTER_CODE_POINT},
    BinaryProperty{"Pattern_Syntax", "Pat_Syn", UCHAR_PATTERN_SYNTAX},
    BinaryProperty{"Pattern_White_Space", "Pat_WS", UCHAR_PATTERN_WHITE_SPACE},
    BinaryProperty{"Quotation_Mark", "QMark", UCHAR_QUOTATION_MARK},
    BinaryProperty{"Radical", "", UCHAR_RADICAL},
    BinaryProperty{"Regional_Indicator", "RI", UCHAR_REGIONAL_INDICATOR},
    BinaryProperty{"Sentence_Terminal", "STerm", UCHAR_S_TERM},
    BinaryProperty{"Soft_Dotted", "SD", UCHAR_SOFT_DOTTED},
    BinaryProperty{"Terminal_Punctuation", "Term", UCHAR_TERMINAL_PUNCTUATION},
    BinaryProperty{"Unified_Ideograph", "UIdeo", UCHAR_UNIFIED_IDEOGRAPH},
    BinaryProperty{"Uppercase", "Upper", UCHAR_UPPERCASE},
    BinaryProperty{"Variation_Selector", "VS", UCHAR_VARIATION_SELECTOR},
    BinaryProperty{"White_Space", "space", UCHAR_WHITE_SPACE},
    BinaryProperty{"XID_Continue", "XIDC", UCHAR_XID_CONTINUE},
    BinaryProperty{"XID_Start", "XIDS", UCHAR_XID_START},
};

// Consulted only when strings are allowed, and compared by this one name, with no aliases.
struct StringProperty {
  std::string_view name;
  UProperty property;
};

constexpr std::array kStringProperties = {
    StringProperty{"Basic_Emoji", UCHAR_BASIC_EMOJI},
    StringProperty{"Emoji_Keycap_Sequence", UCHAR_EMOJI_KEYCAP_SEQUENCE},
    StringProperty{"RGI_Emoji_Modifier_Sequence", UCHAR_RGI_EMOJI_MODIFIER_SEQUENCE},
    StringProperty{"RGI_Emoji_Flag_Sequence", UCHAR_RGI_EMOJI_FLAG_SEQUENCE},
    StringProperty{"RGI_Emoji_Tag_Sequence", UCHAR_RGI_EMOJI_TAG_SEQUENCE},
    StringProperty{"RGI_Emoji_ZWJ_Sequence", UCHAR_RGI_EMOJI_ZWJ_SEQUENCE},
    StringProperty{"RGI_Emoji", UCHAR_RGI_EMOJI},
};

// Reads the set twice: first its ranges of single code points, then its items, from which only the
// strings are kept.
PropertySet fromUnicodeSet(const icu::UnicodeSet& set) {
  PropertySet result;
  std::vector<CharRange> ranges;
  for (int32_t i = 0; i < set.getRangeCount(); ++i) {
    ranges.push_back(
        {static_cast<char32_t>(set.getRangeStart(i)), static_cast<char32_t>(set.getRangeEnd(i))});
  }
  result.chars = CharSet::fromRanges(std::move(ranges));
  const USet* handle = set.toUSet();
  const int32_t items = uset_getItemCount(handle);
  for (int32_t i = 0; i < items; ++i) {
    UChar32 start = 0;
    UChar32 end = 0;
    // Room for 64 UTF-16 units; a longer string gives a failure status and is left out.
    UChar buffer[64];
    UErrorCode status = U_ZERO_ERROR;
    const int32_t length = uset_getItem(handle, i, &start, &end, buffer, 64, &status);
    // A length of 0 marks a code point range, which the first loop has already taken.
    if (length <= 0 || U_FAILURE(status)) continue;
    std::u32string text;
    // U16_NEXT moves k by one or two units itself, hence no increment in the loop header. The pair
    // D83C DDE6 becomes the single code point U+1F1E6.
    for (int32_t k = 0; k < length;) {
      UChar32 c = 0;
      U16_NEXT(buffer, k, length, c);
      text += static_cast<char32_t>(c);
    }
    result.strings.push_back(std::move(text));
  }
  return result;
}

// `value` is 1 for binary properties and properties of strings, a bit mask for general categories,
// and a script code for scripts. If ICU reports a failure the result is an empty set, which
// callers cannot tell from a property without members.
PropertySet intPropertySet(UProperty property, int32_t value) {
  icu::UnicodeSet set;
  UErrorCode status = U_ZERO_ERROR;
  set.applyIntPropertyValue(property, value, status);
  if (U_FAILURE(status)) return {};
  return fromUnicodeSet(set);
}

// ICU's lookup forgives case, spaces and underscores; ECMA-262 does not, so
// the name must also be one of the value's own spellings.
std::optional<int32_t> exactValue(UProperty property, const std::string& name) {
  // Finds a candidate only. "lu" gets the value of Lu here, but is refused below because no
  // spelling of that value is written that way.
  const int32_t value = u_getPropertyValueEnum(property, name.c_str());
  if (value == UCHAR_INVALID_CODE) return std::nullopt;
  for (int choice = 0; choice < 5; ++choice) {
    const char* spelling =
        u_getPropertyValueName(property, value, static_cast<UPropertyNameChoice>(choice));
    // A null spelling is passed over rather than ending the loop, since a value can lack its short
    // name and still have a long one.
    if (spelling != nullptr && name == spelling) return value;
  }
  return std::nullopt;
}

std::optional<PropertySet> generalCategory(const std::string& value) {
  // The mask form of the property also knows the grouped categories: L is one value with the bits
  // of Lu, Ll, Lt, Lm and Lo. The plain category property has a value only for each single
  // category.
  const auto mask = exactValue(UCHAR_GENERAL_CATEGORY_MASK, value);
  if (!mask) return std::nullopt;
  return intPropertySet(UCHAR_GENERAL_CATEGORY_MASK, *mask);
}

std::optional<PropertySet> script(UProperty property, const std::string& value) {
  // Script names are looked up under Script for both properties; `property` matters only for the
  // set returned at the end, where Script_Extensions also takes in characters shared between
  // several scripts.
  const auto code = exactValue(UCHAR_SCRIPT, value);
  if (!code) return std::nullopt;
  // ICU also knows ISO 15924 codes that Unicode gives no characters; those
  // are not script names of the Unicode Character Database.
  if (intPropertySet(UCHAR_SCRIPT, *code).chars.empty()) return std::nullopt;
  return intPropertySet(property, *code);
}

// A listed property answers to its names in the Unicode Character Database
// (PropertyAliases), which is what ICU holds.
bool spelledAs(const BinaryProperty& p, const std::string& name) {
  if (name == p.name || (!p.alias.empty() && name == p.alias)) return true;
  // These entries have no ICU property to ask for further names.
  if (p.special != Special::None) return false;
  for (int choice = 0; choice < 5; ++choice) {
    const char* spelling = u_getPropertyName(p.property, static_cast<UPropertyNameChoice>(choice));
    if (spelling != nullptr && name == spelling) return true;
  }
  return false;
}

// The first table entry that answers to the name decides, and the case taken depends on how its
// set is obtained.
std::optional<PropertySet> binaryProperty(const std::string& name) {
  for (const BinaryProperty& p : kBinaryProperties) {
    if (!spelledAs(p, name)) continue;
    switch (p.special) {
      case Special::Any:
        return PropertySet{CharSet::range(0, kMaxCodePoint), {}};
      case Special::Ascii:
        return PropertySet{CharSet::range(0, 0x7F), {}};
      // Everything outside category Cn. Surrogates have a category of their own, Cs, and so count
      // as assigned.
      case Special::Assigned: {
        PropertySet unassigned = intPropertySet(UCHAR_GENERAL_CATEGORY_MASK, U_GC_CN_MASK);
        return PropertySet{unassigned.chars.complemented(kMaxCodePoint), {}};
      }
      case Special::None:
        // 1 is the "true" value of a binary property.
        return intPropertySet(p.property, 1);
    }
  }
  return std::nullopt;
}

// ASCII only, which lets the caller narrow each unit to char without loss. It also turns away the
// spaces and hyphens that ICU would ignore in a name.
bool isNameChar(char16_t c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

}  // namespace

// For "sc=Greek" the loop leaves name "sc" and value "Greek", and the script lookup answers. A
// lone "Greek" is neither a category nor a binary property nor a property of strings, so it gives
// nothing.
std::optional<PropertySet> lookupUnicodeProperty(std::u16string_view text, bool allowStrings) {
  std::string name;
  std::string value;
  bool hasValue = false;
  for (const char16_t c : text) {
    // Only the first equals sign separates; a second one fails the name check below, so
    // "sc=Greek=x" is refused.
    if (c == '=' && !hasValue) {
      hasValue = true;
      continue;
    }
    if (!isNameChar(c)) return std::nullopt;
    (hasValue ? value : name) += static_cast<char>(c);
  }
  // Refuses empty text and half-written pairs such as "gc=" and "=Lu".
  if (name.empty() || (hasValue && value.empty())) return std::nullopt;
  if (hasValue) {
    if (name == "General_Category" || name == "gc") return generalCategory(value);
    if (name == "Script" || name == "sc") return script(UCHAR_SCRIPT, value);
    if (name == "Script_Extensions" || name == "scx") {
      return script(UCHAR_SCRIPT_EXTENSIONS, value);
    }
    // Binary properties take no value, so a form like "Alphabetic=Yes" ends here.
    return std::nullopt;
  }
  if (auto category = generalCategory(name)) return category;
  if (auto binary = binaryProperty(name)) return binary;
  // Without this stop, a set with strings could reach a caller that asked for characters only.
  if (!allowStrings) return std::nullopt;
  for (const StringProperty& p : kStringProperties) {
    if (name == p.name) return intPropertySet(p.property, 1);
  }
  return std::nullopt;
}

}  // namespace quorvix::regex
