/*
 * Checks that copies of a SharedText use one buffer and that comparison goes by content, with
 * empty texts and embedded zero bytes included.
 */
#include "text/shared_text.h"

#include <gtest/gtest.h>

#include <string>

namespace quorvix::text {
namespace {

TEST(SharedText, CopiesShareOneBuffer) {
  std::string big(1 << 20, 'x');
  // The address is taken before the move. A string this large keeps its characters on the heap and
  // a move hands that block over, so both views must show this same address.
  const char* const data = big.data();
  const SharedText original(std::move(big));
  const SharedText copy = original;  // NOLINT(performance-unnecessary-copy-initialization)
  EXPECT_EQ(original.view().data(), data);
  EXPECT_EQ(copy.view().data(), data);
  EXPECT_EQ(&copy.str(), &original.str());
}

TEST(SharedText, ComparesByContent) {
  struct Case {
    SharedText text;
    std::string_view view;
    bool empty;
  };
  const Case kCases[] = {
      {SharedText(), "", true},
      {SharedText(""), "", true},
      {SharedText(std::string("abc")), "abc", false},
      {SharedText(std::string_view("a\0b", 3)), std::string_view("a\0b", 3), false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.view);
    EXPECT_EQ(c.text, c.view);
    EXPECT_EQ(c.text, SharedText(std::string(c.view)));
    EXPECT_EQ(c.text.str(), c.view);
    EXPECT_EQ(c.text.empty(), c.empty);
    EXPECT_EQ(c.text.size(), c.view.size());
  }
}

}  // namespace
}  // namespace quorvix::text
