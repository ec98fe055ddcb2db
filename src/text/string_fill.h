#pragma once

// Writing a string's bytes in place, without zeroing them first.
//
// std::string::resize_and_overwrite hands its operation a size, and
// libstdc++ 12 hands it the new *capacity* instead of the count asked for
// whenever the string leaves its small buffer (asked for 16 to 29, the
// operation sees 30). An operation that returns that argument keeps bytes
// it never wrote: NULs or stale heap contents at the end of a result. So
// the project never calls resize_and_overwrite directly (a test checks the
// sources for it); it calls fillString, which passes the caller's own count
// and keeps exactly what the fill says it wrote.

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <string>

namespace quorvix::text {

// Asks the system to back `count` fresh bytes at `buffer` with large pages
// when there are megabytes of them: a document read or written front to back
// then costs a few hundred page faults instead of tens of thousands, which on
// some virtual machines is most of the run time. Small buffers are left alone.
void adviseLargeFill(char* buffer, std::size_t count) noexcept;

// Has the system map the `count` bytes at `buffer`, which the caller is about
// to write whole, in one go rather than a page fault at a time, when there
// are megabytes of them. Room that may stay unwritten is better left to the
// faults: a mapped page is a page taken.
void mapLargeFill(char* buffer, std::size_t count) noexcept;

// The capacity to reserve for `count` bytes: for megabytes, a little more,
// so that with what the allocator keeps in front of it the block fills
// whole large pages, which lets the system place it on a large-page
// boundary. Small counts come back as they are.
std::size_t largeFillCapacity(std::size_t count) noexcept;

// Sizes `out` to `count` bytes, of which the first min(out.size(), count)
// keep what they held and the rest are unwritten, and calls
// `fill(char* buffer, std::size_t count)`. The fill writes what it needs
// and returns the length the string is to keep, at most `count`; a fill
// mostly writes about what it asked for, so its pages are mapped ahead.
template <typename Fill>
void fillString(std::string& out, std::size_t count, Fill&& fill) {
  if (count > out.capacity()) out.reserve(largeFillCapacity(count));
  const std::size_t room = out.capacity();
  out.resize_and_overwrite(count, [&](char* buffer, std::size_t /*libraryCount*/) {
    adviseLargeFill(buffer, room);
    mapLargeFill(buffer, count);
    const std::size_t length = fill(buffer, count);
    assert(length <= count);
    return std::min(length, count);
  });
}

// Sizes `out` to `count` bytes, the new ones unwritten and not mapped: room
// that a writer fills as far as it turns out to need, whose pages are taken
// only as they are written.
inline void lengthenAsRoom(std::string& out, std::size_t count) {
  if (count > out.capacity()) out.reserve(largeFillCapacity(count));
  const std::size_t room = out.capacity();
  out.resize_and_overwrite(count, [&](char* buffer, std::size_t /*libraryCount*/) {
    adviseLargeFill(buffer, room);
    return count;
  });
}

}  // namespace quorvix::text
