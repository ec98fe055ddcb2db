#pragma once

// A run that waits until the main loop has nothing more urgent to do and
// happens once however often it was asked for meanwhile, so that a burst of
// incoming events is answered by one send.

#include <functional>

struct _GMainContext;
struct _GSource;

namespace quorvix::shell {

class IdleOnce {
 public:
  // `context` null means the default main context.
  IdleOnce(_GMainContext* context, std::function<void()> run);
  ~IdleOnce();  // a run still pending never happens
  IdleOnce(const IdleOnce&) = delete;
  IdleOnce& operator=(const IdleOnce&) = delete;

  void schedule();

 private:
  static int onDue(void* self) noexcept;

  _GMainContext* context_;
  std::function<void()> run_;
  _GSource* source_ = nullptr;
};

}  // namespace quorvix::shell
