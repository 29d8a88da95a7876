#include "formats/adpcm.h"

#if defined(__x86_64__)
#include <immintrin.h>
#if __has_include(<sys/platform/x86.h>)
#include <sys/platform/x86.h>
#define KORVAN_ADPCM_VECTORS 1
#endif
#endif

namespace {

#if defined(KORVAN_ADPCM_VECTORS)
// The 16 bytes of v added up from the first: each byte the sum of itself and all before it,
// modulo 256 as the 8-bit points wrap.
__attribute__((target("ssse3"))) inline __m128i runningSums(__m128i v) {
  v = _mm_add_epi8(v, _mm_slli_si128(v, 1));
  v = _mm_add_epi8(v, _mm_slli_si128(v, 2));
  v = _mm_add_epi8(v, _mm_slli_si128(v, 4));
  return _mm_add_epi8(v, _mm_slli_si128(v, 8));
}

// Thirty-two points from each 16 packed bytes: the nibbles spread to bytes in their order, the
// table looked up by one byte shuffle (it has just 16 entries), and the deltas summed up on top
// of the point before. Returns the points done; `value` carries the last of them.
__attribute__((target("ssse3"))) uint32_t decodeAdpcmVectors(const uint8_t* table, const uint8_t* packed,
                                                              uint32_t points, int8_t* out, int8_t& value) {
  const __m128i deltas = _mm_loadu_si128(reinterpret_cast<const __m128i*>(table));
  const __m128i fifteen = _mm_set1_epi8(15);  // the low nibble's mask, and the last byte's index
  __m128i carried = _mm_set1_epi8(value);
  uint32_t i = 0;
  for (; i + 32 <= points; i += 32) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(packed + i / 2));
    const __m128i lows = _mm_and_si128(bytes, fifteen), highs = _mm_and_si128(_mm_srli_epi16(bytes, 4), fifteen);
    const __m128i first = runningSums(_mm_shuffle_epi8(deltas, _mm_unpacklo_epi8(lows, highs)));
    const __m128i second = runningSums(_mm_shuffle_epi8(deltas, _mm_unpackhi_epi8(lows, highs)));
    const __m128i a = _mm_add_epi8(first, carried);
    const __m128i b = _mm_add_epi8(second, _mm_shuffle_epi8(a, fifteen));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), a);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i + 16), b);
    carried = _mm_shuffle_epi8(b, fifteen);
  }
  value = static_cast<int8_t>(_mm_cvtsi128_si32(carried));
  return i;
}
#endif

}  // namespace

void decodeAdpcm(const uint8_t* table, const uint8_t* packed, uint32_t points, int8_t* out) {
  int8_t value = 0;
  uint32_t i = 0;
#if defined(KORVAN_ADPCM_VECTORS)
  static const bool ssse3 = CPU_FEATURE_ACTIVE(SSSE3);
  if (ssse3) i = decodeAdpcmVectors(table, packed, points, out, value);
#endif
  for (; i < points; ++i) {
    const uint8_t nibble = i % 2 == 0 ? packed[i / 2] & 15 : packed[i / 2] >> 4;
    value = static_cast<int8_t>(value + static_cast<int8_t>(table[nibble]));
    out[i] = value;
  }
}
