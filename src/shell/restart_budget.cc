/*
 * Forgets ends at least span_ old; with limit_ 3, the third remaining is refused.
 */
#include "shell/restart_budget.h"

namespace quorvix::shell {

bool RestartBudget::allowAfterEnd(TimePoint now) {
  while (!ends_.empty() && now - ends_.front() >= span_) ends_.pop_front();
  ends_.push_back(now);
  return static_cast<int>(ends_.size()) < limit_;
}

}  // namespace quorvix::shell
