#include "shell/idle_once.h"

#include <glib.h>

#include <utility>

#include "shell/guarded_call.h"

namespace quorvix::shell {

IdleOnce::IdleOnce(GMainContext* context, std::function<void()> run)
    : context_(context), run_(std::move(run)) {}

IdleOnce::~IdleOnce() {
  if (source_ == nullptr) return;
  g_source_destroy(source_);
  g_source_unref(source_);
}

void IdleOnce::schedule() {
  if (source_ != nullptr) return;
  // Below the priority of sockets and script messages, so events already
  // waiting are all taken in first.
  source_ = g_idle_source_new();
  g_source_set_priority(source_, G_PRIORITY_DEFAULT_IDLE);
  g_source_set_callback(source_, &IdleOnce::onDue, this, nullptr);
  g_source_attach(source_, context_);
}

int IdleOnce::onDue(void* self) noexcept {
  guardedCall([&] {
    auto& once = *static_cast<IdleOnce*>(self);
    g_source_unref(once.source_);
    once.source_ = nullptr;
    once.run_();
  });
  return G_SOURCE_REMOVE;
}

}  // namespace quorvix::shell
