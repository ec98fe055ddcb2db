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
#if defined(MADV_POPULATE_WRITE)
  // Then every page of the buffer in one call: on a virtual machine each
  // page fault is a trip through the hypervisor, and the small pages at the
  // buffer's ends alone are hundreds of them. Pages that hold bytes keep
  // them; a kernel without this advice refuses it and the faults remain.
  constexpr std::uintptr_t kPage = 4096;
  const std::uintptr_t pagesBegin = (first + kPage - 1) & ~(kPage - 1);
  const std::uintptr_t pagesEnd = (first + count) & ~(kPage - 1);
  if (pagesEnd > pagesBegin) {
    ::madvise(reinterpret_cast<void*>(pagesBegin), pagesEnd - pagesBegin, MADV_POPULATE_WRITE);
  }
#endif
#else
  (void)buffer;
  (void)count;
#endif
}

}  // namespace quorvix::text
