#include "text/string_fill.h"

#include <cstdint>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace quorvix::text {

namespace {

constexpr std::uintptr_t kPage = 4096;
constexpr std::uintptr_t kLargePage = std::uintptr_t{1} << 21;
// What an allocator keeps in front of a block it maps for itself, with room
// to spare (the C library's takes 16 bytes).
constexpr std::size_t kAllocatorHead = 64;

std::uintptr_t roundDown(std::uintptr_t address, std::uintptr_t unit) {
  return address & ~(unit - 1);
}

std::uintptr_t roundUp(std::uintptr_t address, std::uintptr_t unit) {
  return roundDown(address + unit - 1, unit);
}

#if defined(__linux__)
void advise(std::uintptr_t begin, std::uintptr_t end, int advice) {
  if (end > begin) ::madvise(reinterpret_cast<void*>(begin), end - begin, advice);
}
#endif

}  // namespace

std::size_t largeFillCapacity(std::size_t count) noexcept {
  if (count < 2 * kLargePage) return count;
  // The string asks for one byte more than its capacity.
  return roundUp(count + 1 + kAllocatorHead, kLargePage) - 1 - kAllocatorHead;
}

void adviseLargeFill(char* buffer, std::size_t count) noexcept {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  if (count < 2 * kLargePage) return;
  const auto first = reinterpret_cast<std::uintptr_t>(buffer);
  // A block the system placed on a large-page boundary (largeFillCapacity
  // lets it) is advised from its first page, which the allocator's own bytes
  // share; any other only from the first large page inside it.
  const std::uintptr_t head = roundDown(first, kPage);
  const bool startsLargePage = head % kLargePage == 0;
  advise(startsLargePage ? head : roundUp(first, kLargePage), roundUp(first + count, kPage),
         MADV_HUGEPAGE);
  // The allocator wrote its bytes before the advice, so the first large
  // page would stay small pages; the kernel copies them into a large one
  // (the advice is Linux 6.1's; older kernels refuse it).
  constexpr int kCollapse = 25;
  if (startsLargePage) advise(head, head + kLargePage, kCollapse);
#else
  (void)buffer;
  (void)count;
#endif
}

void mapLargeFill(char* buffer, std::size_t count) noexcept {
#if defined(__linux__) && defined(MADV_POPULATE_WRITE)
  if (count < 2 * kLargePage) return;
  // Every page in one call: on a virtual machine each page fault is a trip
  // through the hypervisor. Pages that hold bytes keep them; a kernel
  // without this advice refuses it and the faults remain.
  const auto first = reinterpret_cast<std::uintptr_t>(buffer);
  advise(roundUp(first, kPage), roundDown(first + count, kPage), MADV_POPULATE_WRITE);
#else
  (void)buffer;
  (void)count;
#endif
}

}  // namespace quorvix::text
