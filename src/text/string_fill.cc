#include "text/string_fill.h"

#include <cstdint>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace quorvix::text {

void adviseLargeFill(char* buffer, std::size_t count) noexcept {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  constexpr std::uintptr_t kHugePage = std::uintptr_t{1} << 21;
  if (count < 2 * kHugePage) return;
  // Only whole large pages inside the buffer; its ends stay as they are.
  const auto first = reinterpret_cast<std::uintptr_t>(buffer);
  const std::uintptr_t begin = (first + kHugePage - 1) & ~(kHugePage - 1);
  const std::uintptr_t end = (first + count) & ~(kHugePage - 1);
  if (end > begin) ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#else
  (void)buffer;
  (void)count;
#endif
}

}  // namespace quorvix::text
