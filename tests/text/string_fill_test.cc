#include "text/string_fill.h"

#include <gtest/gtest.h>

#include <string>

namespace quorvix::text {
namespace {

// Whatever the library hands the fill, the string keeps exactly the length
// the fill returns, across the small-buffer boundary and past it.
TEST(FillString, KeepsWhatTheFillWrote) {
  for (std::size_t count = 0; count <= 64; ++count) {
    for (const std::size_t written : {std::size_t{0}, count / 2, count}) {
      SCOPED_TRACE(testing::Message() << "count " << count << " written " << written);
      std::string out;
      std::size_t seen = 0;
      fillString(out, count, [&](char* buffer, std::size_t n) {
        seen = n;
        for (std::size_t i = 0; i < written; ++i) buffer[i] = 'x';
        return written;
      });
      EXPECT_EQ(seen, count);
      EXPECT_EQ(out, std::string(written, 'x'));
    }
  }
}

TEST(FillString, KeepsTheBytesAlreadyHeld) {
  std::string out = "head";
  fillString(out, 40, [](char* buffer, std::size_t count) {
    for (std::size_t i = 4; i < count; ++i) buffer[i] = '.';
    return count;
  });
  EXPECT_EQ(out, "head" + std::string(36, '.'));
}

}  // namespace
}  // namespace quorvix::text
