// Every allocation of the C++ code of the programs that link this file,
// with large blocks asked to be backed by huge pages.
//
// A pasted text, its result and their copies are blocks of up to hundreds
// of megabytes, each written once soon after it is allocated. In 4 KiB
// pages that first write faults once per page: 104 MB appended into a new
// string took 300 ms here, where 2 MiB pages took 20 ms. Systems that leave
// huge pages to the program's choice (transparent huge pages "madvise", the
// common default) give them only where asked. Small blocks are left as the
// C library gives them, so a program at rest weighs what it did.

#include <sys/mman.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>

namespace {

constexpr std::uintptr_t kHugePage = std::uintptr_t{2} << 20;
// Large enough that the huge pages inside it are most of it.
constexpr std::size_t kLargeBlock = std::size_t{8} << 20;

void adviseHugePages(void* block, std::size_t size) {
  const auto start = reinterpret_cast<std::uintptr_t>(block);
  const std::uintptr_t first = (start + kHugePage - 1) & ~(kHugePage - 1);
  const std::uintptr_t end = (start + size) & ~(kHugePage - 1);
  // Without huge pages the advice is refused, and the block is as good.
  if (end > first) madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
}

}  // namespace

// The other forms of new (arrays, nothrow) call this one, and the standard
// delete frees with the C library, as the block came from it.
void* operator new(std::size_t size) {
  if (size == 0) size = 1;
  for (;;) {
    if (void* block = std::malloc(size)) {
      if (size >= kLargeBlock) adviseHugePages(block, size);
      return block;
    }
    const std::new_handler handler = std::get_new_handler();
    if (handler == nullptr) throw std::bad_alloc();
    handler();
  }
}
