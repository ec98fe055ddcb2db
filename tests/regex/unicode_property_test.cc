/*
 * Tests lookupUnicodeProperty, which takes the text between the braces of \p{...} and a flag that
 * admits properties of strings, and gives a set of characters and strings or nothing. Two tests
 * use fixed tables of names and code points. The other two build their input from ICU's own data,
 * send it to node in one batch through runNodeOnStrings, and compare the answers by index, so the
 * order of the input lists must not change between the call and the check.
 */
#include "regex/unicode_property.h"

#include <gtest/gtest.h>
#include <unicode/uchar.h>

#include <string>
#include <vector>

#include "support/node_oracle.h"
#include "text/utf16.h"

namespace quorvix::regex {
namespace {

TEST(UnicodePropertyTest, NamesAreExact) {
  struct Case {
    std::u16string name;
    // The second argument of the lookup. RGI_Emoji is unknown with false and known with true, so
    // the same name appears twice in the table.
    bool strings;
    bool known;
  };
  // Case counts, and a pair needs a known property on the left and a value on the right: "gc=Lu"
  // passes, while "Lu=gc", "gc=", "=Lu" and a second equals sign all fail.
  const Case kCases[] = {
      {u"L", false, true},
      {u"Letter", false, true},
      {u"letter", false, false},
      {u"L&", false, false},
      {u"gc=Lu", false, true},
      {u"General_Category=Uppercase_Letter", false, true},
      {u"sc=Grek", false, true},
      {u"Script=Greek", false, true},
      {u"Script=greek", false, false},
      {u"scx=Latn", false, true},
      {u"Script_Extensions=Latin", false, true},
      {u"sc=Hrkt", false, false},
      {u"sc=Blis", false, false},
      {u"sc=Zinh", false, true},
      {u"sc=Qaai", false, true},
      {u"White_Space", false, true},
      {u"space", false, true},
      {u"Hyphen", false, false},
      {u"Any", false, true},
      {u"ASCII", false, true},
      {u"Assigned", false, true},
      {u"Lu=gc", false, false},
      {u"gc=", false, false},
      {u"=Lu", false, false},
      {u"sc=Greek=x", false, false},
      {u"RGI_Emoji", false, false},
      {u"RGI_Emoji", true, true},
      {u"Basic_Emoji", true, true},
      {u"", false, false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(text::fromUtf16(c.name));
    EXPECT_EQ(lookupUnicodeProperty(c.name, c.strings).has_value(), c.known);
  }
}

TEST(UnicodePropertyTest, Members) {
  const auto greek = lookupUnicodeProperty(u"sc=Greek", false);
  ASSERT_TRUE(greek);
  EXPECT_TRUE(greek->chars.contains(0x3B1));
  EXPECT_FALSE(greek->chars.contains('a'));
  EXPECT_FALSE(greek->chars.contains(0x342));  // COMBINING GREEK PERISPOMENI is Inherited
  const auto greekExtended = lookupUnicodeProperty(u"scx=Greek", false);
  EXPECT_TRUE(greekExtended->chars.contains(0x342));
  const auto assigned = lookupUnicodeProperty(u"Assigned", false);
  EXPECT_TRUE(assigned->chars.contains('a'));
  // U+0378 is a gap inside the Greek block, with no character assigned.
  EXPECT_FALSE(assigned->chars.contains(0x378));
  const auto emoji = lookupUnicodeProperty(u"RGI_Emoji_Flag_Sequence", true);
  ASSERT_TRUE(emoji);
  EXPECT_TRUE(emoji->chars.empty());
  EXPECT_FALSE(emoji->strings.empty());
  // A flag is two regional indicators, each above U+FFFF. A size of 2 therefore counts code
  // points; in UTF-16 units it would be 4.
  EXPECT_EQ(emoji->strings[0].size(), 2u);
}

// Every spelling ICU knows for the general categories, the scripts and the
// binary properties, each asked of node as \p{...} under u.
TEST(UnicodePropertyTest, AcceptsTheNamesNodeAccepts) {
  std::vector<std::string> names = {"Any", "ASCII", "Assigned",  "any",        "ascii",
                                    "L&",  "Lu ",   "RGI_Emoji", "Basic_Emoji"};
  const auto addValueNames = [&](UProperty property, int32_t value, const std::string& prefix) {
    // Choice 0 is the short name, 1 the long one, and higher choices are further aliases. ICU
    // returns null for a choice it has no name for, which is skipped rather than ending the loop,
    // since a long name can exist without a short one.
    for (int choice = 0; choice < 5; ++choice) {
      const char* name =
          u_getPropertyValueName(property, value, static_cast<UPropertyNameChoice>(choice));
      if (name != nullptr) names.push_back(prefix + name);
    }
  };
  for (int32_t category = 0; category < U_CHAR_CATEGORY_COUNT; ++category) {
    // The mask property takes a bit, not the category's number: uppercase letter is category 1, so
    // its mask is 2.
    addValueNames(UCHAR_GENERAL_CATEGORY_MASK, U_MASK(category), "");
    addValueNames(UCHAR_GENERAL_CATEGORY_MASK, U_MASK(category), "gc=");
  }
  // Groups such as L join several category bits, so the loop over single categories never names
  // them.
  for (const int32_t group : {U_GC_L_MASK, U_GC_LC_MASK, U_GC_M_MASK, U_GC_N_MASK, U_GC_P_MASK,
                              U_GC_S_MASK, U_GC_Z_MASK, U_GC_C_MASK}) {
    addValueNames(UCHAR_GENERAL_CATEGORY_MASK, group, "");
    addValueNames(UCHAR_GENERAL_CATEGORY_MASK, group, "General_Category=");
  }
  // The maximum is itself a valid script, hence <=; UCHAR_BINARY_LIMIT below is one past the last
  // property, hence <.
  for (int32_t script = 0; script <= u_getIntPropertyMaxValue(UCHAR_SCRIPT); ++script) {
    addValueNames(UCHAR_SCRIPT, script, "sc=");
    addValueNames(UCHAR_SCRIPT, script, "Script_Extensions=");
  }
  for (int property = UCHAR_BINARY_START; property < UCHAR_BINARY_LIMIT; ++property) {
    for (int choice = 0; choice < 5; ++choice) {
      const char* name = u_getPropertyName(static_cast<UProperty>(property),
                                           static_cast<UPropertyNameChoice>(choice));
      if (name != nullptr) names.push_back(name);
    }
  }
  // The four backslashes become two in the JavaScript source and one in the pattern. The u flag is
  // what makes an unknown name throw; without it \p is just the letter p.
  const auto answers = testing::runNodeOnStrings(
      "(() => { try { new RegExp('\\\\p{' + s + '}', 'u'); return 'yes'; } catch (e) { return "
      "'no'; } "
      "})()",
      names);
  for (std::size_t i = 0; i < names.size(); ++i) {
    SCOPED_TRACE(names[i]);
    EXPECT_EQ(lookupUnicodeProperty(text::toUtf16(names[i]), false).has_value(),
              answers[i] == "yes");
  }
}

// Membership of every assigned code point of the first two planes (a sample
// of every third one) in a few properties. Characters assigned after ICU's
// Unicode version are left out: node's data is newer. (Properties that later
// versions widened for characters already assigned, such as Alphabetic in
// Unicode 16, are not among them.)
TEST(UnicodePropertyTest, MembersAgreeWithNode) {
  const std::vector<std::string> properties = {"L",        "Lu",       "Nd",        "P",
                                               "sc=Greek", "scx=Deva", "Hex_Digit", "White_Space",
                                               "Emoji",    "ID_Start"};
  std::u16string sample;
  for (char32_t c = 0; c < 0x20000; c += 3) {
    // Surrogates are not characters, and a lone one would not survive the trip through UTF-8.
    if ((c >= 0xD800 && c <= 0xDFFF) || u_charType(static_cast<UChar32>(c)) == U_UNASSIGNED)
      continue;
    // Above U+FFFF the code point becomes a surrogate pair: U+1F602 less 0x10000 is 0xF602, whose
    // top bits give D83D and whose low ten bits give DE02.
    if (c >= 0x10000) {
      sample += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
      sample += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
      sample += static_cast<char16_t>(c);
    }
  }
  const std::string sampleText = text::fromUtf16(sample);
  std::vector<std::string> inputs;
  // The script splits its input at newlines and keeps the first two parts. The sample holds no
  // newline of its own because U+000A is not a multiple of 3; a different step or start could cut
  // the sample short there.
  for (const auto& p : properties) inputs.push_back(p + "\n" + sampleText);
  // Spreading the text walks it by code points, so pairs stay whole and the matching characters
  // come back in sample order.
  const auto answers = testing::runNodeOnStrings(
      "(() => { const [p, t] = s.split('\\n'); const re = new RegExp('^\\\\p{' + p + '}$', 'u'); "
      "return [...t].filter(c => re.test(c)).join(''); })()",
      inputs);
  for (std::size_t i = 0; i < properties.size(); ++i) {
    SCOPED_TRACE(properties[i]);
    const auto set = lookupUnicodeProperty(text::toUtf16(properties[i]), false);
    ASSERT_TRUE(set);
    std::u16string ours;
    for (std::size_t k = 0; k < sample.size(); ++k) {
      char32_t c = sample[k];
      std::size_t length = 1;
      if (c >= 0xD800 && c <= 0xDBFF) {
        // Reading the next unit stays in range because the sample only ever gains whole pairs.
        c = 0x10000 + ((c - 0xD800) << 10) + (sample[k + 1] - 0xDC00);
        length = 2;
      }
      if (set->chars.contains(c)) ours += sample.substr(k, length);
      k += length - 1;
    }
    const std::u16string theirs = text::toUtf16(answers[i]);
    EXPECT_EQ(ours.size(), theirs.size());
    // The strings are compared as a bool, so a mismatch does not print thousands of characters;
    // the size check above hints at how far apart they are.
    EXPECT_TRUE(ours == theirs);
  }
}

}  // namespace
}  // namespace quorvix::regex
