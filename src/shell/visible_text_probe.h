#pragma once

// A window onto the page for the desktop tests, which drive the app from
// outside as a person does and must read what a person reads. Only when the
// environment names a file in QUORVIX_TEST_VISIBLE_TEXT_FILE: each SIGUSR1
// then asks the page what it shows (PageView::readVisibleText) and writes
// the answer to that file whole, by a rename. Without the variable nothing
// is installed and SIGUSR1 keeps its default.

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
