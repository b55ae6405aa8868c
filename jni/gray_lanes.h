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

// The compilers split eight-lane comparisons into scalar code where the registers hold
// four lanes, so without AVX2 the integer work runs on the two halves.
BMP_ALWAYS_INLINE i32x4 lowHalf(i32x8 v) { return __builtin_shufflevector(v, v, 0, 1, 2, 3); }
BMP_ALWAYS_INLINE i32x4 highHalf(i32x8 v) { return __builtin_shufflevector(v, v, 4, 5, 6, 7); }
BMP_ALWAYS_INLINE i32x8 joined(i32x4 low, i32x4 high) { return __builtin_shufflevector(low, high, 0, 1, 2, 3, 4, 5, 6, 7); }

// a * c for lanes holding -32768 .. 32767 and c in the same range. SSE2 has no 32-bit
// lane multiply; its 16-bit multiply-add gives the product exactly from the low halves.
template <typename V>
BMP_ALWAYS_INLINE V timesSmall(V a, int16_t c) {
#if BMP_HAVE_X86
  if constexpr (sizeof(V) == 16) {
    __m128i x;
    std::memcpy(&x, &a, sizeof a);
    x = _mm_madd_epi16(x, _mm_set1_epi32(uint16_t(c)));
    std::memcpy(&a, &x, sizeof a);
    return a;
  }
#endif
  return a * int32_t(c);
}

// True when any lane is non-zero.
BMP_ALWAYS_INLINE bool anyLane(i32x4 m) {
  uint64_t two[2];
  std::memcpy(two, &m, sizeof two);
  return (two[0] | two[1]) != 0;
}
BMP_ALWAYS_INLINE bool anyLane(i32x8 m) { return anyLane(lowHalf(m) | highHalf(m)); }

template <typename V>
BMP_ALWAYS_INLINE V weightedSum(V r, V g, V b) {
  return (timesSmall(r, 30) + timesSmall(g, 59)) + timesSmall(b, 11);
}

// p = m 5243 for 1 <= m <= 25599 splits as q 2^19 + t with q = m / 100: for
// m = 100 q + k, t = 12 q + 5243 k, which stays below 2^19, and is below 5243 exactly
// when k = 0.
template <typename V>
BMP_ALWAYS_INLINE V divisibleBy100(V p) {
  return (p & 0x7FFFF) < 5243;
}

// For bytes: m 5243 with m = n, black's n = 0 taken as 1 (its level 0 without the
// double formula); `divisible` gathers the lanes where 100 divides n.
template <typename V>
BMP_ALWAYS_INLINE V byteProducts(V r, V g, V b, V& divisible) {
  const V n = weightedSum(r, g, b);
  const V p = timesSmall(n - (n == 0), 5243);
  divisible |= divisibleBy100(p);
  return p;
}

// grayLevel(r, g, b) for channel bytes.
template <bool kWide>
BMP_ALWAYS_INLINE i32x8 grayLevelOfBytes(i32x8 r, i32x8 g, i32x8 b) {
  i32x8 p;
  bool divisible;
  if constexpr (kWide) {
    i32x8 d{};
    p = byteProducts(r, g, b, d);
    divisible = anyLane(d);
  } else {
    i32x4 d{};
    const i32x4 low = byteProducts(lowHalf(r), lowHalf(g), lowHalf(b), d);
    const i32x4 high = byteProducts(highHalf(r), highHalf(g), highHalf(b), d);
    p = joined(low, high);
    divisible = anyLane(d);
  }
  if (divisible) return grayLevel<kWide>(r, g, b);
  return p >> 19;
}

// v clamped to 0 .. 255, for v in -32768 .. 32767, through comparison masks.
template <typename V>
BMP_ALWAYS_INLINE V clampToByte(V v) {
  const V above = v > 255;
  return (v & (v > 0) & ~above) | (above & 255);
}

// The clamped quotients of the offset differences; `divisible` gathers the lanes with
// n in 1 .. 25599 where 100 divides n. Lanes with n <= 0 clamp to 0 and those with
// n >= 25600 to 255 whatever the rounding; their products (which SSE2 may get wrong)
// are masked.
template <typename V>
BMP_ALWAYS_INLINE V clampedQuotients(V r, V g, V b, V& divisible) {
  const V n = weightedSum(r, g, b);
  const V above = n > 25599;
  const V inside = (n > 0) & ~above;
  const V p = timesSmall(n, 5243);
  divisible |= divisibleBy100(p) & inside;
  return ((p >> 19) & inside) | (above & 255);
}

// grayLevel(r, g, b) clamped to 0 .. 255, for channel values in -127 .. 383.
template <bool kWide>
BMP_ALWAYS_INLINE i32x8 grayLevelClamped(i32x8 r, i32x8 g, i32x8 b) {
  if constexpr (kWide) {
    i32x8 d{};
    const i32x8 q = clampedQuotients(r, g, b, d);
    if (anyLane(d)) return clampToByte(grayLevel<kWide>(r, g, b));
    return q;
  } else {
    i32x4 d{};
    const i32x4 low = clampedQuotients(lowHalf(r), lowHalf(g), lowHalf(b), d);
    const i32x4 high = clampedQuotients(highHalf(r), highHalf(g), highHalf(b), d);
    if (anyLane(d)) {
      const i32x8 v = grayLevel<kWide>(r, g, b);
      return joined(clampToByte(lowHalf(v)), clampToByte(highHalf(v)));
    }
    return joined(low, high);
  }
}

}  // namespace bmp::simd
