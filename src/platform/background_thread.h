#pragma once

// Work that nobody waits for with a key pressed (highlighting a large
// result, saving the history) runs at a lower priority than the threads
// that answer keys. On a machine of two cores, such work on megabytes kept
// the window from answering for half a second after a key.

namespace quorvix::platform {

// Lowers the calling thread's scheduling priority to a nice value of 10, if
// it is not that low already; where the system cannot, the thread runs on
// as it was.
void yieldToInteractiveThreads() noexcept;

}  // namespace quorvix::platform
