// Portable vectors for the effects' fast paths, in the compilers' vector extensions.
//
// The kernels are written once as always-inline templates on these types and compiled
// twice: into a plain function (SSE2 on x86, NEON on arm) and into one marked
// BMP_TARGET_AVX2, where the same source becomes 256-bit code. Every lane operation is
// the IEEE operation of the scalar code (the build has -ffp-contract=off, so no
// multiply-add is fused), and conversions truncate toward zero like C casts, so each
// lane gives the reference's bits.
#pragma once

#include <cstdint>
#include <cstring>

#include "cpu.h"

// The kernels are always inlined into their callers, so the vector calling convention,
// which differs between instruction sets, never shows; the compilers still warn about it.
#if defined(__clang__)
#pragma clang diagnostic ignored "-Wpsabi"
#elif defined(__GNUC__)
#pragma GCC diagnostic ignored "-Wpsabi"
#endif

#define BMP_ALWAYS_INLINE __attribute__((always_inline)) inline

namespace bmp::simd {

typedef uint32_t u32x8 __attribute__((vector_size(32)));
typedef int32_t i32x8 __attribute__((vector_size(32)));
typedef float f32x8 __attribute__((vector_size(32)));
typedef double f64x8 __attribute__((vector_size(64)));
typedef int32_t i32x4 __attribute__((vector_size(16)));
typedef float f32x4 __attribute__((vector_size(16)));

template <typename V, typename T>
BMP_ALWAYS_INLINE V load(const T* p) {
  V v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

template <typename V, typename T>
BMP_ALWAYS_INLINE void store(T* p, V v) {
  std::memcpy(p, &v, sizeof v);
}

template <typename To, typename From>
BMP_ALWAYS_INLINE To convert(From v) {
  return __builtin_convertvector(v, To);
}

// Comparisons give all-ones masks in the lanes where they hold. Where the registers
// are 128 bits wide (kWide false) they run on the two four-lane halves: the compilers
// turn an eight-lane comparison there into one scalar compare and select per lane.
BMP_ALWAYS_INLINE i32x4 lowHalf(i32x8 v) { return __builtin_shufflevector(v, v, 0, 1, 2, 3); }
BMP_ALWAYS_INLINE i32x4 highHalf(i32x8 v) { return __builtin_shufflevector(v, v, 4, 5, 6, 7); }
BMP_ALWAYS_INLINE i32x8 joined(i32x4 low, i32x4 high) {
  return __builtin_shufflevector(low, high, 0, 1, 2, 3, 4, 5, 6, 7);
}

template <bool kWide>
BMP_ALWAYS_INLINE i32x8 lessMask(i32x8 a, i32x8 b) {
  if constexpr (kWide) {
    return a < b;
  } else {
    return joined(lowHalf(a) < lowHalf(b), highHalf(a) < highHalf(b));
  }
}
template <bool kWide>
BMP_ALWAYS_INLINE i32x8 equalMask(i32x8 a, i32x8 b) {
  if constexpr (kWide) {
    return a == b;
  } else {
    return joined(lowHalf(a) == lowHalf(b), highHalf(a) == highHalf(b));
  }
}

// Lane-wise a < b ? a : b and a > b ? a : b on 32-bit integers through the masks.
template <bool kWide>
BMP_ALWAYS_INLINE i32x8 minOf(i32x8 a, i32x8 b) {
  const i32x8 lt = lessMask<kWide>(a, b);
  return (a & lt) | (b & ~lt);
}
template <bool kWide>
BMP_ALWAYS_INLINE i32x8 maxOf(i32x8 a, i32x8 b) {
  const i32x8 gt = lessMask<kWide>(b, a);
  return (a & gt) | (b & ~gt);
}

// (R * 0.3 + G * 0.59) + B * 0.11 in double precision, truncated: grayLevel on lanes,
// each channel value v given as v + 2^31 (mod 2^32), that is with its sign bit flipped.
// kWide says that the code runs on 256-bit registers (AVX2).
#if BMP_HAVE_X86
typedef double f64x4 __attribute__((vector_size(32)));

// x86's packed int-to-double conversion costs about twice a multiply, so on AVX2 the
// doubles are assembled from bits instead: the pattern 0x43300000:u is the double
// 2^52 + u, and subtracting 2^52 + 2^31 leaves v exactly (all are integers below 2^53).
// Interleaving u with the high words within each 128-bit half gives lanes 0, 1, 4, 5 and
// lanes 2, 3, 6, 7; the truncated results are put back in order at the end.
BMP_ALWAYS_INLINE f64x4 doublesOf(u32x8 interleaved) {
  f64x4 d;
  std::memcpy(&d, &interleaved, sizeof d);
  return d - 4503601774854144.0;  // 2^52 + 2^31
}

#endif

template <bool kWide>
BMP_ALWAYS_INLINE i32x8 grayLevelBiased(u32x8 r, u32x8 g, u32x8 b) {
#if BMP_HAVE_X86
  if constexpr (kWide) {
    const u32x8 high = u32x8{} + 0x43300000u;
    const f64x4 redLow = doublesOf(__builtin_shufflevector(r, high, 0, 8, 1, 9, 4, 12, 5, 13)) * 0.3;
    const f64x4 greenLow = doublesOf(__builtin_shufflevector(g, high, 0, 8, 1, 9, 4, 12, 5, 13)) * 0.59;
    const f64x4 blueLow = doublesOf(__builtin_shufflevector(b, high, 0, 8, 1, 9, 4, 12, 5, 13)) * 0.11;
    const f64x4 redHigh = doublesOf(__builtin_shufflevector(r, high, 2, 10, 3, 11, 6, 14, 7, 15)) * 0.3;
    const f64x4 greenHigh = doublesOf(__builtin_shufflevector(g, high, 2, 10, 3, 11, 6, 14, 7, 15)) * 0.59;
    const f64x4 blueHigh = doublesOf(__builtin_shufflevector(b, high, 2, 10, 3, 11, 6, 14, 7, 15)) * 0.11;
    const i32x4 low = convert<i32x4>((redLow + greenLow) + blueLow);       // lanes 0 1 4 5
    const i32x4 highs = convert<i32x4>((redHigh + greenHigh) + blueHigh);  // lanes 2 3 6 7
    return __builtin_shufflevector(low, highs, 0, 1, 4, 5, 2, 3, 6, 7);
  }
#endif
  const f64x8 redPart = convert<f64x8>(i32x8(r ^ 0x80000000u)) * 0.3;
  const f64x8 greenPart = convert<f64x8>(i32x8(g ^ 0x80000000u)) * 0.59;
  const f64x8 bluePart = convert<f64x8>(i32x8(b ^ 0x80000000u)) * 0.11;
  return convert<i32x8>((redPart + greenPart) + bluePart);
}

template <bool kWide>
BMP_ALWAYS_INLINE i32x8 grayLevel(i32x8 r, i32x8 g, i32x8 b) {
  return grayLevelBiased<kWide>(u32x8(r) ^ 0x80000000u, u32x8(g) ^ 0x80000000u, u32x8(b) ^ 0x80000000u);
}

// The channel bytes of words as signed lanes.
BMP_ALWAYS_INLINE i32x8 redOf(u32x8 w) { return i32x8((w >> 16) & 0xFFu); }
BMP_ALWAYS_INLINE i32x8 greenOf(u32x8 w) { return i32x8((w >> 8) & 0xFFu); }
BMP_ALWAYS_INLINE i32x8 blueOf(u32x8 w) { return i32x8(w & 0xFFu); }

// Levels 0-255 spread into red, green and blue (v * 0x10101, without a multiply).
BMP_ALWAYS_INLINE u32x8 spread(u32x8 v) { return v | (v << 8) | (v << 16); }

// v in red, green and blue, alpha from `alphaFrom` (pass 0 for alpha 0).
BMP_ALWAYS_INLINE u32x8 grayWords(u32x8 alphaFrom, i32x8 v) {
  const u32x8 u = u32x8(v);
  return (alphaFrom & 0xFF000000u) | u | (u << 8) | (u << 16);
}

}  // namespace bmp::simd
