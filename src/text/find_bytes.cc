/*
 * Compares sixteen bytes at a time where SSE2 is available, then goes byte by byte through what is
 * left, or through everything on other targets.
 */
#include "text/find_bytes.h"

#include <bit>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace quorvix::text {

std::size_t findEitherByte(std::string_view text, std::size_t pos, char first, char second) {
  const char* data = text.data();
#if defined(__SSE2__)
  const __m128i a = _mm_set1_epi8(first);
  const __m128i b = _mm_set1_epi8(second);
  for (; pos + 16 <= text.size(); pos += 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + pos));
    const auto found = static_cast<std::uint32_t>(
        _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(bytes, a), _mm_cmpeq_epi8(bytes, b))));
    // Bit i of the mask stands for byte i, so the lowest set bit is the earliest match: mask
    // 0b1000 at pos 32 gives 35.
    if (found != 0) return pos + static_cast<std::size_t>(std::countr_zero(found));
  }
#endif
  for (; pos < text.size(); ++pos) {
    if (data[pos] == first || data[pos] == second) return pos;
  }
  return std::string_view::npos;
}

}  // namespace quorvix::text
