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

// Small strings, and large ones whose pages the fill maps ahead of writing:
// the held bytes come through the growth and the mapping unchanged.
TEST(FillString, KeepsTheBytesAlreadyHeld) {
  struct Case {
    std::size_t held;
    std::size_t count;
  };
  const Case kCases[] = {{4, 40}, {5u << 20, (9u << 20) + 123}, {(6u << 20) + 5, 6u << 20}};
  for (const auto& [held, count] : kCases) {
    SCOPED_TRACE(testing::Message() << "held " << held << " count " << count);
    std::string out;
    for (std::size_t i = 0; i < held; ++i) out += static_cast<char>('a' + i % 26);
    const std::string before = out;
    fillString(out, count, [&](char* buffer, std::size_t n) {
      for (std::size_t i = held; i < n; ++i) buffer[i] = '.';
      return n;
    });
    ASSERT_EQ(out.size(), count);
    EXPECT_TRUE(out.starts_with(before.substr(0, count)));
    EXPECT_EQ(out.find_first_not_of('.', std::min(held, count)), std::string::npos);
  }
}

}  // namespace
}  // namespace quorvix::text
