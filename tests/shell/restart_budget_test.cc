/*
 * Feeds a RestartBudget a list of end times and compares its yes or no after each with the
 * expected row. The times are made up, so a minute passes without waiting.
 */
#include "shell/restart_budget.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quorvix::shell {
namespace {

using std::chrono::milliseconds;

TEST(RestartBudget, StopsRestartingWhatKeepsEndingAndForgetsOldEnds) {
  struct Case {
    std::string name;
    std::vector<int> endsAtMs;
    std::vector<bool> allowed;
  };
  // Three ends within a minute use up the budget.
  const Case kCases[] = {
      {"one crash now and then", {0, 70'000, 140'000, 210'000}, {true, true, true, true}},
      {"a burst", {0, 300, 600, 900}, {true, true, false, false}},
      {"two quick ends, then a quiet minute", {0, 100, 60'100, 60'200}, {true, true, true, true}},
      {"the span counts from the oldest end kept",
       {0, 30'000, 59'999, 60'000},
       {true, true, false, false}},
  };
  for (const auto& c : kCases) {
    // A fresh budget per row keeps ends from carrying over.
    RestartBudget budget(3, milliseconds(60'000));
    std::vector<bool> allowed;
    for (const int at : c.endsAtMs) {
      // In the burst, the ends at 0 and 300 are allowed, and the one at 600 is the third within
      // 60,000 ms, so it is refused.
      allowed.push_back(budget.allowAfterEnd(RestartBudget::TimePoint(milliseconds(at))));
    }
    EXPECT_EQ(allowed, c.allowed) << c.name;
  }
}

}  // namespace
}  // namespace quorvix::shell
