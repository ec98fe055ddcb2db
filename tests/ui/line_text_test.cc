#include "ui/line_text.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace quorvix::ui {
namespace {

// A text handed on (to a run, the history, the clipboard watcher) must stay
// as it was whatever the line does next, and the line must read as edited.
TEST(LineTextTest, TextsHandedOnStayAsTheyWereWhileTheLineChanges) {
  struct Case {
    const char* name;
    std::function<LineText()> start;
    std::function<void(LineText&)> edit;
    std::string line;
  };
  const std::vector<Case> kCases = {
      {"own, appended", [] { return LineText(std::string("abc")); },
       [](LineText& l) { l.append("de"); }, "abcde"},
      {"shared, appended", [] { return LineText(text::SharedText("abc")); },
       [](LineText& l) { l.append("de"); }, "abcde"},
      {"shared, cut", [] { return LineText(text::SharedText("abc")); },
       [](LineText& l) { l.keepFirst(1); }, "a"},
      {"own, cut then appended", [] { return LineText(std::string("abc")); },
       [](LineText& l) {
         l.keepFirst(2);
         l.append("x");
       },
       "abx"},
      {"shared, cut past its end", [] { return LineText(text::SharedText("abc")); },
       [](LineText& l) { l.keepFirst(9); }, "abc"},
      {"shared, nothing appended", [] { return LineText(text::SharedText("abc")); },
       [](LineText& l) { l.append(""); }, "abc"},
      {"empty, appended", [] { return LineText(); }, [](LineText& l) { l.append("x"); }, "x"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    LineText line = c.start();
    const std::string before(line.view());
    const text::SharedText handedOn = line.share();
    EXPECT_EQ(handedOn.view(), before);
    EXPECT_EQ(line, before);  // sharing changes nothing the line reads
    c.edit(line);
    EXPECT_EQ(line, c.line);
    EXPECT_EQ(handedOn.view(), before);
    // Handed on again, it is the edited line.
    EXPECT_EQ(line.share().view(), c.line);
  }
}

TEST(LineTextTest, SharingDoesNotCopy) {
  const text::SharedText pasted(std::string(1000, 'x'));
  const LineText fromPaste(pasted);
  EXPECT_EQ(fromPaste.view().data(), pasted.view().data());
  EXPECT_EQ(fromPaste.share().view().data(), pasted.view().data());

  LineText typed(std::string(1000, 'y'));
  const char* const ownBytes = typed.view().data();
  EXPECT_EQ(typed.share().view().data(), ownBytes);  // moved into the shared text
  EXPECT_EQ(typed.view().data(), ownBytes);
}

}  // namespace
}  // namespace quorvix::ui
