/*
 * Checks xmlToJson, which takes XML text and an output limit and gives back either indented JSON
 * or an XmlError with a kind and a description. Table tests pass their cases to expectConversions,
 * and single faults go through expectFailure; both compare the full text. Kind::Parse stands for
 * XML that the parser rejects, Kind::Conversion for well-formed XML that is nested too deep or
 * grows too large. The later tests build their input in loops to reach those limits, and the last
 * one converts 100 MB.
 */
#include "tools/xml_json.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "support/node_oracle.h"

namespace quorvix::tools {
namespace {

// The largest size_t, so no output can reach it and only the tests that pass a smaller number meet
// the limit.
constexpr std::size_t kNoLimit = SIZE_MAX;

// Both views point at string literals, which live as long as the program; a temporary std::string
// stored here would leave a dangling view.
struct Case {
  std::string_view xml;
  std::string_view json;
};

// A failed ASSERT returns from this helper alone: the rest of the table is skipped, but the
// calling test carries on.
void expectConversions(std::span<const Case> cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.xml);
    const auto json = xmlToJson(c.xml, kNoLimit);
    // The streamed operand is evaluated only when the assertion fails, so error() is not called on
    // a result that holds a value.
    ASSERT_TRUE(json.has_value()) << json.error().description;
    EXPECT_EQ(*json, c.json);
  }
}

void expectFailure(std::string_view xml, XmlError::Kind kind, std::string_view description) {
  // Keeps the trace short, since one caller passes a document of 7 MB.
  SCOPED_TRACE(xml.substr(0, 200));
  const auto json = xmlToJson(xml, kNoLimit);
  ASSERT_FALSE(json.has_value());
  EXPECT_EQ(json.error().kind, kind);
  EXPECT_EQ(json.error().description, description);
}

TEST(XmlToJson, ConvertsElementsToMembers) {
  // The document element's own name never shows: <user id="7"> becomes the outer object, with
  // "@id" ahead of the child members. One <name> gives a plain string, two <tag> elements give an
  // array.
  const Case kCases[] = {
      {"<user id=\"7\"><name>Al</name><tag>a</tag><tag>b</tag><note/></user>",
       "{\n  \"@id\": \"7\",\n  \"name\": \"Al\",\n  \"tag\": [\n    \"a\",\n    \"b\"\n  ],\n"
       "  \"note\": \"\"\n}"},
      {"<r><a/><a></a></r>", "{\n  \"a\": [\n    \"\",\n    \"\"\n  ]\n}"},
      // A repeated name gathers at its first place, objects and texts alike.
      {"<r><b/><a>1</a><b><x/></b><b>t</b></r>",
       "{\n  \"b\": [\n    \"\",\n    {\n      \"x\": \"\"\n    },\n    \"t\"\n  ],\n  \"a\": "
       "\"1\"\n}"},
      // A child without child elements shows its text, not its attributes.
      {"<r><a x=\"1\"/><b y=\"2\">t</b><c z=\"3\"><d/></c></r>",
       "{\n  \"a\": \"\",\n  \"b\": \"t\",\n  \"c\": {\n    \"@z\": \"3\",\n    \"d\": \"\"\n  "
       "}\n}"},
      // The document element: its text, its attributes, or nothing.
      {"<r>only text</r>", "\"only text\""},
      {"<r>  </r>", "\"  \""},
      {"<r a=\"1\" b=\"2\"/>", "{\n  \"@a\": \"1\",\n  \"@b\": \"2\"\n}"},
      {"<r/>", "{}"},
      // Text beside child elements is dropped; inside a leaf it is kept as it is.
      {"<r>before<a>  two\n lines </a>between<b/>after</r>",
       "{\n  \"a\": \"  two\\n lines \",\n  \"b\": \"\"\n}"},
      {"<r>\n  <a>1</a>\n</r>", "{\n  \"a\": \"1\"\n}"},
      // CDATA, references and character references resolved; comments and
      // processing instructions left out; line ends normalised.
      {"<r><a>x<![CDATA[<y>&amp;]]>&amp;&#65;&#x1F600;&lt;&quot;</a></r>",
       "{\n  \"a\": \"x<y>&amp;&A\U0001F600<\\\"\"\n}"},
      {"<r><a>1<!-- c -->2<?pi x?>3</a><!-- d --></r>", "{\n  \"a\": \"123\"\n}"},
      {"<r v=\"x\ny\"><a>1\r\n2\r3</a></r>", "{\n  \"@v\": \"x y\",\n  \"a\": \"1\\n2\\n3\"\n}"},
      {"<r><a-b.c_d>\t\\</a-b.c_d></r>", "{\n  \"a-b.c_d\": \"\\t\\\\\"\n}"},
      // The text is UTF-8 already, whatever the declaration says.
      {"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><r>caf\u00e9</r>", "\"caf\u00e9\""},
      {"<?xml version=\"1.0\" encoding=\"UTF-16\"?><r>x</r>", "\"x\""},
  };
  expectConversions(kCases);
}

TEST(XmlToJson, KeepsNamesAsWrittenWithTheirPrefixes) {
  // A character reference in a value survives as a line feed ("a&#10;b" gives "a\nb"), unlike a
  // literal line break in an attribute, which becomes a blank.
  const Case kCases[] = {
      // Namespace declarations are attributes, in document order.
      {"<a x=\"1\" xmlns:p=\"urn:p\" y=\"2\" xmlns=\"urn:d\" p:z=\"3\"><p:b q=\"1\"><c/></p:b>"
       "<b>t</b></a>",
       "{\n  \"@x\": \"1\",\n  \"@xmlns:p\": \"urn:p\",\n  \"@y\": \"2\",\n  \"@xmlns\": "
       "\"urn:d\",\n"
       "  \"@p:z\": \"3\",\n  \"p:b\": {\n    \"@q\": \"1\",\n    \"c\": \"\"\n  },\n  \"b\": "
       "\"t\"\n}"},
      // The same local name under two prefixes stays two members.
      {"<r xmlns:p=\"u\" xmlns:q=\"u\"><p:a>1</p:a><q:a>2</q:a><p:a>3</p:a></r>",
       "{\n  \"@xmlns:p\": \"u\",\n  \"@xmlns:q\": \"u\",\n  \"p:a\": [\n    \"1\",\n    \"3\"\n"
       "  ],\n  \"q:a\": \"2\"\n}"},
      {"<r xml:lang=\"en\" xmlns=\"urn:d\"><x xmlns=\"\"><y/></x></r>",
       "{\n  \"@xml:lang\": \"en\",\n  \"@xmlns\": \"urn:d\",\n  \"x\": {\n    \"@xmlns\": \"\",\n"
       "    \"y\": \"\"\n  }\n}"},
      // Blanks around "=", either quote, and ">" inside a value.
      {"<r a = '1'\n xmlns:p = \"u>v\" b='\"2\"'><c/></r>",
       "{\n  \"@a\": \"1\",\n  \"@xmlns:p\": \"u>v\",\n  \"@b\": \"\\\"2\\\"\",\n  \"c\": \"\"\n}"},
      {"<r xmlns:p='a&#10;b' p:x='1'><c/></r>",
       "{\n  \"@xmlns:p\": \"a\\nb\",\n  \"@p:x\": \"1\",\n  \"c\": \"\"\n}"},
  };
  expectConversions(kCases);
}

TEST(XmlToJson, ReportsTheParsersFaultsWithTheirPlace) {
  // Lines and columns count from 1. Here column 9 is the name inside "</a>", which starts at
  // column 7; an unbound prefix is instead reported at the "<" of its tag.
  expectFailure("<a><b></a>", XmlError::Kind::Parse, "mismatched tag at line 1, column 9");
  expectFailure("<p:a/>", XmlError::Kind::Parse, "unbound prefix at line 1, column 1");
  expectFailure("<a>\n  <b p:x=\"1\"/></a>", XmlError::Kind::Parse,
                "unbound prefix at line 2, column 3");
  // The two attributes are written differently, but p and q are bound to the same "u", so both
  // names mean the same x.
  expectFailure("<a xmlns:p=\"u\" xmlns:q=\"u\" p:x=\"1\" q:x=\"2\"/>", XmlError::Kind::Parse,
                "duplicate attribute at line 1, column 1");
  expectFailure("", XmlError::Kind::Parse, "no element found at line 1, column 1");
  expectFailure("<a/><b/>", XmlError::Kind::Parse,
                "junk after document element at line 1, column 5");
  expectFailure("<a>&nope;</a>", XmlError::Kind::Parse, "undefined entity at line 1, column 4");
}

TEST(XmlToJson, ExpandsInternalEntities) {
  // Entity text is parsed again where it is referenced: m holds markup, so two references make two
  // <b> elements, which gather into an array.
  const Case kCases[] = {
      {"<!DOCTYPE r [<!ENTITY e \"v&amp;\">]><r><a>&e;&e;</a></r>", "{\n  \"a\": \"v&v&\"\n}"},
      {"<!DOCTYPE r [<!ENTITY m \"<b k='1'>1</b>\">]><r>&m;&m;</r>",
       "{\n  \"b\": [\n    \"1\",\n    \"1\"\n  ]\n}"},
      // Declarations in a start tag that an entity holds come first.
      {"<!DOCTYPE r [<!ENTITY m \"<b k='1' xmlns:q='u'><q:c/></b>\">]><r>&m;</r>",
       "{\n  \"b\": {\n    \"@xmlns:q\": \"u\",\n    \"@k\": \"1\",\n    \"q:c\": \"\"\n  }\n}"},
      // Attributes that the internal subset defaults come after the others.
      {"<!DOCTYPE r [<!ATTLIST r d CDATA \"def\">]><r z=\"1\"><a/></r>",
       "{\n  \"@z\": \"1\",\n  \"@d\": \"def\",\n  \"a\": \"\"\n}"},
  };
  expectConversions(kCases);
}

TEST(XmlToJson, LoadsNothingFromOutside) {
  const ::quorvix::testing::TempDir dir;
  const std::string secret = dir.file("secret.txt");
  const std::string dtd = dir.file("secret.dtd");
  ::quorvix::testing::writeFile(secret, "TOP-SECRET-TEXT");
  ::quorvix::testing::writeFile(dtd, "<!ENTITY s \"TOP-SECRET-DTD\">");
  // Covers general entities, external subsets by SYSTEM and PUBLIC, and a parameter entity, with
  // the path given bare or as a file URL. The files do exist, so a passing result does not come
  // from a failed open.
  const std::string kDocuments[] = {
      "<!DOCTYPE r [<!ENTITY x SYSTEM \"file://" + secret + "\">]><r><a>[&x;]</a></r>",
      "<!DOCTYPE r [<!ENTITY x SYSTEM \"" + secret + "\">]><r><a>[&x;]</a></r>",
      "<!DOCTYPE r SYSTEM \"file://" + dtd + "\"><r><a>[&s;]</a></r>",
      "<!DOCTYPE r PUBLIC \"-//X//Y\" \"" + dtd + "\"><r><a>[&s;]</a></r>",
      "<!DOCTYPE r [<!ENTITY % p SYSTEM \"file://" + dtd + "\"> %p;]><r><a>[&s;]</a></r>",
      "<?xml version=\"1.0\" standalone=\"no\"?><!DOCTYPE r SYSTEM \"" + dtd +
          "\"><r><a>[&s;]</a></r>",
  };
  for (const std::string& document : kDocuments) {
    SCOPED_TRACE(document);
    const auto json = xmlToJson(document, kNoLimit);
    // A reference to what was not loaded adds nothing.
    ASSERT_TRUE(json.has_value()) << json.error().description;
    // The brackets around each reference make its absence visible: nothing may stand between them.
    EXPECT_EQ(*json, "{\n  \"a\": \"[]\"\n}");
    EXPECT_EQ(json->find("SECRET"), std::string::npos);
  }
}

TEST(XmlToJson, StopsEntityBombsEarly) {
  // Ten levels of ten references: 10^10 copies of "lol", in about 1 KB.
  std::string bomb = "<?xml version=\"1.0\"?><!DOCTYPE lolz [<!ENTITY lol0 \"lol\">";
  for (int level = 1; level <= 10; ++level) {
    bomb += "<!ENTITY lol" + std::to_string(level) + " \"";
    // Each level refers ten times to the one below, starting from lol0, so level 1 holds 10 copies
    // and level 2 holds 100.
    for (int i = 0; i < 10; ++i) bomb += "&lol" + std::to_string(level - 1) + ";";
    bomb += "\">";
  }
  bomb += "]><lolz>&lol10;</lolz>";
  ASSERT_LT(bomb.size(), 1100u);
  const auto json = xmlToJson(bomb, kNoLimit);
  ASSERT_FALSE(json.has_value());
  EXPECT_EQ(json.error().kind, XmlError::Kind::Parse);
  // Only the start is compared, which leaves open whatever follows this wording.
  EXPECT_TRUE(json.error().description.starts_with(
      "limit on input amplification factor (from DTD and entities) breached"))
      << json.error().description;

  // One large entity referenced many times.
  std::string wide = "<!DOCTYPE r [<!ENTITY big \"" + std::string(10000, 'x') + "\">]><r>";
  // 10000 references to 10000 characters would expand about 60 KB of input to 100 MB, with no
  // entity nested in another.
  for (int i = 0; i < 10000; ++i) wide += "&big;";
  wide += "</r>";
  const auto blown = xmlToJson(wide, kNoLimit);
  ASSERT_FALSE(blown.has_value());
  EXPECT_EQ(blown.error().kind, XmlError::Kind::Parse);
}

TEST(XmlToJson, RefusesNestingBeyondTheLimit) {
  const auto nested = [](std::size_t depth) {
    std::string text;
    for (std::size_t i = 0; i < depth; ++i) text += "<a>";
    for (std::size_t i = 0; i < depth; ++i) text += "</a>";
    return text;
  };
  const auto deepest = xmlToJson(nested(kMaxXmlDepth), kNoLimit);
  ASSERT_TRUE(deepest.has_value());
  // Every element but the innermost holds one: that many objects.
  EXPECT_EQ(std::count(deepest->begin(), deepest->end(), '{'), kMaxXmlDepth - 1);
  // Each level indents by two blanks, so the innermost member stands behind 2 * 999 = 1998 of
  // them.
  EXPECT_NE(deepest->find(std::string(2 * (kMaxXmlDepth - 1), ' ') + "\"a\": \"\"\n"),
            std::string::npos);
  expectFailure(nested(kMaxXmlDepth + 1), XmlError::Kind::Conversion,
                "elements nested deeper than 1000 levels");
  // Code that recursed once per level before checking the depth could run out of stack here.
  expectFailure(nested(1000000), XmlError::Kind::Conversion,
                "elements nested deeper than 1000 levels");
}

TEST(XmlToJson, StopsAtItsOutputLimit) {
  // 1000 levels: two megabytes of indentation from 7 KB.
  std::string deep;
  for (std::size_t i = 0; i < kMaxXmlDepth; ++i) deep += "<a>";
  for (std::size_t i = 0; i < kMaxXmlDepth; ++i) deep += "</a>";
  ASSERT_GT(xmlToJson(deep, kNoLimit)->size(), 2000000u);
  // 1 << 20 is about half of the full output. The depth is exactly the permitted one, so only the
  // size can make this fail.
  const auto json = xmlToJson(deep, 1 << 20);
  ASSERT_FALSE(json.has_value());
  EXPECT_EQ(json.error().kind, XmlError::Kind::Conversion);
  EXPECT_EQ(json.error().description, "output larger than 1 MB");
}

TEST(XmlToJson, GroupsManyDistinctNamesInFirstOrder) {
  std::string xml = "<r>";
  std::string json = "{";
  for (int i = 0; i < 3000; ++i) {
    // 7919 and 3000 share no factor, so i * 7919 % 3000 takes each value below 3000 once, in
    // scrambled order: 0, 1919, 838, 2757. Sorting the names would therefore break the expected
    // order.
    const std::string name = "n" + std::to_string((i * 7919) % 3000);
    xml += "<" + name + ">" + std::to_string(i) + "</" + name + ">";
  }
  // The second round repeats every name with an empty element, so each member becomes an array of
  // its number and "". The expected JSON is built here, once per name.
  for (int i = 0; i < 3000; ++i) {
    const std::string name = "n" + std::to_string((i * 7919) % 3000);
    xml += "<" + name + "/>";
    json += std::string(i > 0 ? "," : "") + "\n  \"" + name + "\": [\n    \"" + std::to_string(i) +
            "\",\n    \"\"\n  ]";
  }
  xml += "</r>";
  const auto converted = xmlToJson(xml, kNoLimit);
  ASSERT_TRUE(converted.has_value());
  EXPECT_EQ(*converted, json + "\n}");
}

TEST(XmlToJsonSize, ConvertsAHundredMegabytes) {
  std::string xml = "<?xml version=\"1.0\"?>\n<catalog xmlns:x=\"urn:x\">\n";
  // Room for the 100 MB that the loop fills, plus the last item's overshoot and the closing tag,
  // so that appending does not reallocate.
  xml.reserve(101 << 20);
  std::size_t items = 0;
  while (xml.size() < (100u << 20)) {
    xml += "  <item id=\"" + std::to_string(items) +
           "\" x:kind=\"a\"><name>Al &amp; Bo</name><tag>a</tag><tag>b</tag>"
           "<desc><![CDATA[<b>x</b>]]></desc><empty/></item>\n";
    ++items;
  }
  xml += "</catalog>";
  const auto json = xmlToJson(xml, kNoLimit);
  ASSERT_TRUE(json.has_value()) << json.error().description;
  // Only the two ends are compared. They show the namespace declaration first, all items gathered
  // under one "item" array, and the last item complete before the brackets close.
  EXPECT_TRUE(json->starts_with("{\n  \"@xmlns:x\": \"urn:x\",\n  \"item\": [\n    {\n"));
  EXPECT_TRUE(json->ends_with("\"empty\": \"\"\n    }\n  ]\n}"));
}

}  // namespace
}  // namespace quorvix::tools
