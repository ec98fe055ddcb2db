#include "url/form_urlencoded.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quorvix::url {

void PrintTo(const FormPair& pair, std::ostream* out) {
  *out << "{\"" << pair.name << "\", \"" << pair.value << "\"}";
}

namespace {

TEST(FormUrlencodedTest, ReadsPairsAsUrlSearchParamsDoes) {
  struct Case {
    std::string_view input;
    std::vector<FormPair> pairs;
  };
  const Case kCases[] = {
      {"", {}},
      {"a=1&b=2", {{"a", "1"}, {"b", "2"}}},
      {"a=1&a=2", {{"a", "1"}, {"a", "2"}}},  // repeated names kept, in order
      {"&&a&", {{"a", ""}}},                  // empty sequences dropped
      {"a", {{"a", ""}}},
      {"=x", {{"", "x"}}},
      {"=", {{"", ""}}},
      {"a==b", {{"a", "=b"}}},  // split at the first "=" only
      {"two+words=x+y%2B", {{"two words", "x y+"}}},
      {"%26=%3D", {{"&", "="}}},
      {"%zz=%4", {{"%zz", "%4"}}},  // incomplete escapes stay
      {"%C3%A9=%E2%82%AC", {{"\xC3\xA9", "\xE2\x82\xAC"}}},
      {"\xC3\xA9=\xC3\xBC", {{"\xC3\xA9", "\xC3\xBC"}}},
      // Bytes that are not UTF-8 become U+FFFD; a byte order mark is kept.
      {"%FF=%C3", {{"\xEF\xBF\xBD", "\xEF\xBF\xBD"}}},
      {"%ED%A0%80=1", {{"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD", "1"}}},
      {"%EF%BB%BFa=1",
       {{"\xEF\xBB\xBF"
         "a",
         "1"}}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(parseFormUrlencoded(c.input), c.pairs);
  }
}

}  // namespace
}  // namespace quorvix::url
