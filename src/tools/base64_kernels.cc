#include "tools/base64_kernels.h"

#if defined(__x86_64__)
#include <immintrin.h>
#define QUORVIX_BASE64_AVX2 1
#endif

namespace quorvix::tools {

namespace {

void encodeGroupsPlain(const std::uint8_t* in, std::size_t groups, char* out,
                       const char* alphabet) {
  for (std::size_t i = 0; i < groups; ++i, in += 3, out += 4) {
    const std::uint32_t group = (in[0] << 16) | (in[1] << 8) | in[2];
    out[0] = alphabet[group >> 18];
    out[1] = alphabet[(group >> 12) & 0x3F];
    out[2] = alphabet[(group >> 6) & 0x3F];
    out[3] = alphabet[group & 0x3F];
  }
}

#if QUORVIX_BASE64_AVX2

// The target attribute lets these few functions use AVX2 in a build for any
// x86-64; they run only after the processor was asked.
#define QUORVIX_AVX2 __attribute__((target("avx2")))

// Each 32-bit lane of `bytes` holds one group as [b1 b0 b2 b1]; the result
// holds its four sextets, one a byte, in output order. In the low 16 bits
// b0:b1 carries the first two sextets, in the high 16 bits b1:b2 the last
// two; one multiply moves each sextet to the low end of its byte.
QUORVIX_AVX2 __m256i sextetsOfGroups(__m256i bytes) {
  const __m256i firstAndThird = _mm256_and_si256(bytes, _mm256_set1_epi32(0x0FC0FC00));
  const __m256i secondAndFourth = _mm256_and_si256(bytes, _mm256_set1_epi32(0x003F03F0));
  return _mm256_or_si256(_mm256_mulhi_epu16(firstAndThird, _mm256_set1_epi32(0x04000040)),
                         _mm256_mullo_epi16(secondAndFourth, _mm256_set1_epi32(0x01000010)));
}

// Sextets to characters: each sextet is sorted into a class (0..25 -> 13,
// 26..51 -> 0, 52..61 -> 1..10, 62 -> 11, 63 -> 12) whose offset a byte
// shuffle looks up.
QUORVIX_AVX2 __m256i charactersOfSextets(__m256i sextets, __m256i offsets) {
  const __m256i capitals = _mm256_cmpgt_epi8(_mm256_set1_epi8(26), sextets);
  const __m256i classes = _mm256_or_si256(_mm256_subs_epu8(sextets, _mm256_set1_epi8(51)),
                                          _mm256_and_si256(capitals, _mm256_set1_epi8(13)));
  return _mm256_add_epi8(sextets, _mm256_shuffle_epi8(offsets, classes));
}

QUORVIX_AVX2 __m256i offsetsFor(const char* alphabet) {
  const auto last = static_cast<char>(alphabet[62] - 62);
  const auto final = static_cast<char>(alphabet[63] - 63);
  return _mm256_setr_epi8('a' - 26, '0' - 52, '0' - 52, '0' - 52, '0' - 52, '0' - 52, '0' - 52,
                          '0' - 52, '0' - 52, '0' - 52, '0' - 52, last, final, 'A', 0, 0, 'a' - 26,
                          '0' - 52, '0' - 52, '0' - 52, '0' - 52, '0' - 52, '0' - 52, '0' - 52,
                          '0' - 52, '0' - 52, '0' - 52, last, final, 'A', 0, 0);
}

// Eight groups a step, four in each 128-bit lane. A lane loads sixteen bytes
// for its twelve, so a step reads four bytes past its 24: the loop stops
// while ten groups are left.
QUORVIX_AVX2 std::size_t encodeGroupsAvx2(const std::uint8_t* in, std::size_t groups, char* out,
                                          const char* alphabet) {
  const __m256i spread = _mm256_setr_epi8(1, 0, 2, 1, 4, 3, 5, 4, 7, 6, 8, 7, 10, 9, 11, 10,  //
                                          1, 0, 2, 1, 4, 3, 5, 4, 7, 6, 8, 7, 10, 9, 11, 10);
  const __m256i offsets = offsetsFor(alphabet);
  std::size_t done = 0;
  for (; groups - done >= 10; done += 8, in += 24, out += 32) {
    const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
    const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 12));
    const __m256i bytes = _mm256_shuffle_epi8(_mm256_set_m128i(high, low), spread);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out),
                        charactersOfSextets(sextetsOfGroups(bytes), offsets));
  }
  return done;
}

QUORVIX_AVX2 __m256i inRange(__m256i c, char low, char high) {
  return _mm256_and_si256(_mm256_cmpgt_epi8(c, _mm256_set1_epi8(static_cast<char>(low - 1))),
                          _mm256_cmpgt_epi8(_mm256_set1_epi8(static_cast<char>(high + 1)), c));
}

QUORVIX_AVX2 __m256i either(__m256i c, char a, char b) {
  return _mm256_or_si256(_mm256_cmpeq_epi8(c, _mm256_set1_epi8(a)),
                         _mm256_cmpeq_epi8(c, _mm256_set1_epi8(b)));
}

// The sextet of each character in `c`; false in `valid` when any character
// belongs to neither alphabet. Bytes above 0x7F compare as negative and so
// fall in no range.
QUORVIX_AVX2 __m256i sextetsOfCharacters(__m256i c, bool& valid) {
  const __m256i capitals = inRange(c, 'A', 'Z');
  const __m256i smalls = inRange(c, 'a', 'z');
  const __m256i digits = inRange(c, '0', '9');
  const __m256i sixtyTwo = either(c, '+', '-');
  const __m256i sixtyThree = either(c, '/', '_');
  const __m256i alphanumeric = _mm256_or_si256(_mm256_or_si256(capitals, smalls), digits);
  valid = _mm256_movemask_epi8(
              _mm256_or_si256(alphanumeric, _mm256_or_si256(sixtyTwo, sixtyThree))) == -1;
  const __m256i offsets =
      _mm256_or_si256(_mm256_or_si256(_mm256_and_si256(capitals, _mm256_set1_epi8(-'A')),
                                      _mm256_and_si256(smalls, _mm256_set1_epi8(26 - 'a'))),
                      _mm256_and_si256(digits, _mm256_set1_epi8(52 - '0')));
  const __m256i letterValues = _mm256_and_si256(_mm256_add_epi8(c, offsets), alphanumeric);
  return _mm256_or_si256(letterValues,
                         _mm256_or_si256(_mm256_and_si256(sixtyTwo, _mm256_set1_epi8(62)),
                                         _mm256_and_si256(sixtyThree, _mm256_set1_epi8(63))));
}

// 32 sextets to 24 bytes in the first 24 bytes of the result: pairs join to
// twelve bits, pairs of those to 24 bits in each 32-bit lane, whose three
// bytes are then taken high byte first and closed up across the two halves.
QUORVIX_AVX2 __m256i bytesOfSextets(__m256i sextets) {
  const __m256i pairs = _mm256_maddubs_epi16(sextets, _mm256_set1_epi32(0x01400140));
  const __m256i groups = _mm256_madd_epi16(pairs, _mm256_set1_epi32(0x00011000));
  const __m256i packed = _mm256_shuffle_epi8(
      groups, _mm256_setr_epi8(2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1,  //
                               2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1));
  return _mm256_permutevar8x32_epi32(packed, _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 7, 7));
}

// Each block stores 32 bytes for its 24; the next block or the caller's
// later writes cover the surplus.
QUORVIX_AVX2 DecodedBlocks decodeBlocksAvx2(std::string_view text, std::uint8_t* out,
                                            std::size_t room) {
  DecodedBlocks done;
  while (text.size() - done.read >= 32 && room - done.written >= 32) {
    const __m256i c = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(text.data() + done.read));
    bool valid = false;
    const __m256i sextets = sextetsOfCharacters(c, valid);
    if (!valid) break;
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + done.written), bytesOfSextets(sextets));
    done.read += 32;
    done.written += 24;
  }
  return done;
}

#endif

}  // namespace

bool runsBase64Kernel(Base64Kernel kernel) {
  switch (kernel) {
    case Base64Kernel::Plain:
      return true;
    case Base64Kernel::Avx2:
#if QUORVIX_BASE64_AVX2
      return __builtin_cpu_supports("avx2");
#else
      return false;
#endif
  }
  return false;
}

Base64Kernel bestBase64Kernel() {
  static const Base64Kernel kBest =
      runsBase64Kernel(Base64Kernel::Avx2) ? Base64Kernel::Avx2 : Base64Kernel::Plain;
  return kBest;
}

void encodeGroups(Base64Kernel kernel, const std::uint8_t* in, std::size_t groups, char* out,
                  const char* alphabet) {
  std::size_t done = 0;
#if QUORVIX_BASE64_AVX2
  if (kernel == Base64Kernel::Avx2 && runsBase64Kernel(kernel)) {
    done = encodeGroupsAvx2(in, groups, out, alphabet);
  }
#else
  (void)kernel;
#endif
  encodeGroupsPlain(in + 3 * done, groups - done, out + 4 * done, alphabet);
}

DecodedBlocks decodeBlocks(Base64Kernel kernel, std::string_view text, std::uint8_t* out,
                           std::size_t room) {
#if QUORVIX_BASE64_AVX2
  if (kernel == Base64Kernel::Avx2 && runsBase64Kernel(kernel)) {
    return decodeBlocksAvx2(text, out, room);
  }
#else
  (void)kernel;
  (void)text;
  (void)out;
  (void)room;
#endif
  return {};
}

}  // namespace quorvix::tools
