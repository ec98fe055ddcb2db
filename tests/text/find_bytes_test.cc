#include "text/find_bytes.h"

#include <gtest/gtest.h>

#include <string>

namespace quorvix::text {
namespace {

// Every start position of texts that put the bytes before, inside and after
// a 16-byte block, at its edges, and not at all, against find_first_of.
TEST(FindEitherByte, AgreesWithFindFirstOf) {
  const std::string filler(40, 'x');
  const std::string texts[] = {
      "",
      "<",
      "&",
      filler,
      filler + "<",
      filler + "&" + filler,
      std::string(15, 'x') + "<" + std::string(16, 'x') + "&",
      std::string(16, 'x') + "&&" + filler + "<",
      "<" + filler + "\xE2\x80\xA8&",
      std::string(31, 'x') + "<" + std::string(1, '\0') + "&",
  };
  for (const std::string& text : texts) {
    for (std::size_t pos = 0; pos <= text.size() + 1; ++pos) {
      EXPECT_EQ(findEitherByte(text, pos, '<', '&'),
                std::string_view(text).find_first_of("<&", pos))
          << "text of " << text.size() << " bytes from " << pos;
    }
  }
}

}  // namespace
}  // namespace quorvix::text
