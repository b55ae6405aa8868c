// The gray level of eight pixels in integer lanes, with the double formula only where
// the integers cannot tell its result.
//
// With n = 30 R + 59 G + 11 B, (R * 0.3 + G * 0.59) + B * 0.11 differs from n / 100 by
// far less than 1 / 100 for the channel values the filters pass (bytes, and channel
// differences offset by 128, -127 .. 383). So wherever 100 does not divide n, the
// truncated double sum is the integer quotient n / 100. Where 100 divides n, the double
// sum may land just below the integer (the rounding of the three products decides,
// not n), and there the double formula itself runs, for all eight lanes. Pure grays,
// white and black all have such n, so flat areas take that path; black (n = 0) does not,
// since it and every n <= 0 give a level at most 0.
//
// tests/unit/gray_lanes_test.cpp checks every path against grayLevel over every colour
// and every triple of offset differences.
#pragma once

#include <cstdint>
#include <cstring>

#include "effects/simd.h"

#if BMP_HAVE_X86
#include <emmintrin.h>
#endif

namespace bmp::simd {

// a * c for lanes and c within -32768 .. 32767. SSE2 has no 32-bit lane multiply; its
// 16-bit multiply-add gives the product exactly from the low halves.
template <bool kWide>
BMP_ALWAYS_INLINE i32x8 timesSmall(i32x8 a, int16_t c) {
#if BMP_HAVE_X86
  if constexpr (!kWide) {
    __m128i halves[2];
    std::memcpy(halves, &a, sizeof a);
    const __m128i k = _mm_set1_epi32(uint16_t(c));
    halves[0] = _mm_madd_epi16(halves[0], k);
    halves[1] = _mm_madd_epi16(halves[1], k);
    i32x8 p;
    std::memcpy(&p, halves, sizeof p);
    return p;
  }
#endif
  return a * int32_t(c);
}

// True when any lane is non-zero.
BMP_ALWAYS_INLINE bool anyLane(i32x8 m) {
  const i32x4 four = __builtin_shufflevector(m, m, 0, 1, 2, 3) | __builtin_shufflevector(m, m, 4, 5, 6, 7);
  uint64_t two[2];
  std::memcpy(two, &four, sizeof two);
  return (two[0] | two[1]) != 0;
}

// grayLevel(r, g, b) clamped to 0 .. 255, for channel values in -127 .. 383.
//
// m = n clamped to 1 .. 25599 keeps the quotient (levels below 1 and above 255 clamp
// alike) and drops the n <= 0 that 100 divides. Then m 5243 = q 2^19 + t with
// q = m / 100: for m = 100 q + k, t = 12 q + 5243 k, which stays below 2^19, and is
// below 5243 exactly when k = 0.
template <bool kWide>
BMP_ALWAYS_INLINE i32x8 grayLevelClamped(i32x8 r, i32x8 g, i32x8 b) {
  const i32x8 n = (timesSmall<kWide>(r, 30) + timesSmall<kWide>(g, 59)) + timesSmall<kWide>(b, 11);
  const i32x8 m = minOf(maxOf(n, i32x8{} + 1), i32x8{} + 25599);
  const i32x8 p = timesSmall<kWide>(m, 5243);
  const i32x8 divisible = (p & 0x7FFFF) < 5243;
  if (anyLane(divisible)) return minOf(maxOf(grayLevel<kWide>(r, g, b), i32x8{}), i32x8{} + 255);
  return p >> 19;
}

}  // namespace bmp::simd
