#pragma once

// A window onto the page for the desktop tests, which drive the app from
// outside as a person does and must read what a person reads. Only when the
// environment names a file in QUORVIX_TEST_VISIBLE_TEXT_FILE: each SIGUSR2
// then asks the page what it shows (PageView::readVisibleText) and writes
// the answer to that file whole, by a rename. Without the variable nothing
// is installed and SIGUSR2 keeps its default.
//
// Not SIGUSR1: WebKit's script engine, which runs in the app's process too,
// suspends threads for its collector with that signal. A handler of ours in
// its place left the collector waiting for good, and the app hung.

#include <functional>
#include <memory>
#include <string>

namespace quorvix::shell {

class VisibleTextProbe {
 public:
  using Reader = std::function<void(std::function<void(std::string)>)>;

  // Null unless the environment asks for a probe.
  static std::unique_ptr<VisibleTextProbe> fromEnvironment(Reader read);
  VisibleTextProbe(std::string path, Reader read);
  ~VisibleTextProbe();
  VisibleTextProbe(const VisibleTextProbe&) = delete;
  VisibleTextProbe& operator=(const VisibleTextProbe&) = delete;

 private:
  static int onSignal(void* self) noexcept;
  void answer();

  std::string path_;
  Reader read_;
  unsigned source_ = 0;
};

}  // namespace quorvix::shell
