#include "shell/visible_text_probe.h"

#include <glib-unix.h>
#include <glib.h>

#include <csignal>

#include "shell/guarded_call.h"

namespace quorvix::shell {

namespace {
constexpr const char* kPathVariable = "QUORVIX_TEST_VISIBLE_TEXT_FILE";
}

std::unique_ptr<VisibleTextProbe> VisibleTextProbe::fromEnvironment(Reader read) {
  const char* path = g_getenv(kPathVariable);
  if (path == nullptr || *path == '\0') return nullptr;
  return std::make_unique<VisibleTextProbe>(path, std::move(read));
}

VisibleTextProbe::VisibleTextProbe(std::string path, Reader read)
    : path_(std::move(path)), read_(std::move(read)) {
  source_ = g_unix_signal_add(SIGUSR2, onSignal, this);
}

VisibleTextProbe::~VisibleTextProbe() {
  if (source_ != 0) g_source_remove(source_);
}

int VisibleTextProbe::onSignal(void* self) noexcept {
  guardedCall([&] { static_cast<VisibleTextProbe*>(self)->answer(); });
  return G_SOURCE_CONTINUE;
}

void VisibleTextProbe::answer() {
  // The answer comes after the page ran the script, perhaps after the probe
  // is gone: it keeps its own copy of the path.
  read_([path = path_](const std::string& text) {
    // A failed write leaves no file, which the test reads as no answer.
    g_file_set_contents(path.c_str(), text.data(), static_cast<gssize>(text.size()), nullptr);
  });
}

}  // namespace quorvix::shell
