#pragma once

// Whether a helper process that ended is started again: each time, until it
// has ended `limit` times within `span`. One that cannot start at all (no
// graphics, a broken install) would otherwise be started for ever, a few
// times a second, and keep the machine busy for nothing.

#include <chrono>
#include <deque>

namespace quorvix::shell {

class RestartBudget {
 public:
  using TimePoint = std::chrono::steady_clock::time_point;

  RestartBudget(int limit, std::chrono::milliseconds span) : limit_(limit), span_(span) {}

  // Notes an end at `now`; true when a new start is still within the budget.
  bool allowAfterEnd(TimePoint now);

 private:
  int limit_;
  std::chrono::milliseconds span_;
  std::deque<TimePoint> ends_;  // those within the last span, oldest first
};

}  // namespace quorvix::shell
