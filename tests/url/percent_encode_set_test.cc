#include "url/percent_encode_set.h"

#include <gtest/gtest.h>

#include <string>

namespace quorvix::url {
namespace {

TEST(PercentEncodeSetTest, HoldsExactlyItsPrintableAsciiCharacters) {
  struct Case {
    const char* name;
    PercentEncodeSet set;
    std::string_view printable;  // the characters 0x20..0x7E in the set
  };
  const Case kCases[] = {
      {"C0 control", kC0ControlSet, ""},
      {"fragment", kFragmentSet, " \"<>`"},
      {"query", kQuerySet, " \"#<>"},
      {"special-query", kSpecialQuerySet, " \"#'<>"},
      {"path", kPathSet, " \"#<>?^`{}"},
      {"userinfo", kUserinfoSet, " \"#/:;<=>?@[\\]^`{|}"},
      {"component", kComponentSet, " \"#$%&+,/:;<=>?@[\\]^`{|}"},
      {"form-urlencoded", kFormUrlencodedSet, " !\"#$%&'()+,/:;<=>?@[\\]^`{|}~"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    for (unsigned char byte = 0x20; byte < 0x7F; ++byte) {
      EXPECT_EQ(c.set.contains(byte),
                c.printable.find(static_cast<char>(byte)) != std::string_view::npos)
          << "character " << static_cast<char>(byte);
    }
    // C0 controls, DEL and every byte of a non-ASCII character, in every set.
    EXPECT_EQ(percentEncode("\x01\x1F\x7F\xC3\xA9", c.set), "%01%1F%7F%C3%A9");
  }
}

TEST(PercentEncodeSetTest, DecodesOnlyCompleteEscapes) {
  struct Case {
    std::string_view input;
    std::string_view decoded;
  };
  const Case kCases[] = {
      {"a%20b", "a b"},
      {"%41%6a%6A", "Ajj"},
      {"%", "%"},
      {"%4", "%4"},
      {"%zz%4g", "%zz%4g"},
      {"100%", "100%"},
      {"%%41", "%A"},
      {"%C3%A9", "\xC3\xA9"},
      {"%FF", "\xFF"},  // bytes, not necessarily UTF-8
      {"%00", std::string_view("\0", 1)},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(percentDecode(c.input), c.decoded);
  }
}

}  // namespace
}  // namespace quorvix::url
