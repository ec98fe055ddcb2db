#pragma once

// The one door from C callbacks (GLib sources, libsoup signals, Unix
// signals) into C++. An exception must never unwind through C frames, so
// every such callback runs its body through guardedCall.

#include <exception>

namespace quorvix::shell {

// Tells standard error that a callback failed with the exception in flight.
void reportEscapedException(std::exception_ptr error) noexcept;

template <typename Body>
void guardedCall(Body&& body) noexcept {
  try {
    body();
  } catch (...) {
    reportEscapedException(std::current_exception());
  }
}

}  // namespace quorvix::shell
