/*
 * Prints a failed callback's message to standard error; rethrowing the stored exception is the way
 * to reach its type and text.
 */
#include "shell/guarded_call.h"

#include <cstdio>
#include <stdexcept>

namespace quorvix::shell {

void reportEscapedException(std::exception_ptr error) noexcept {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "quorvix: a callback failed: %s\n", e.what());
  } catch (...) {
    std::fprintf(stderr, "quorvix: a callback failed\n");
  }
}

}  // namespace quorvix::shell
