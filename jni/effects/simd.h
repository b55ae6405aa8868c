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
// which differs between instruction sets, never shows; GCC still warns about it.
#if defined(__GNUC__) && !defined(__clang__)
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

// Lane-wise a < b ? a : b and a > b ? a : b on 32-bit integers through the all-ones
// masks that vector comparisons give.
BMP_ALWAYS_INLINE i32x8 minOf(i32x8 a, i32x8 b) {
  const i32x8 lt = a < b;
  return (a & lt) | (b & ~lt);
}
BMP_ALWAYS_INLINE i32x8 maxOf(i32x8 a, i32x8 b) {
  const i32x8 gt = a > b;
  return (a & gt) | (b & ~gt);
}

// (R * 0.3 + G * 0.59) + B * 0.11 in double precision, truncated: grayLevel on lanes.
BMP_ALWAYS_INLINE i32x8 grayLevel(i32x8 r, i32x8 g, i32x8 b) {
  const f64x8 redPart = convert<f64x8>(r) * 0.3;
  const f64x8 greenPart = convert<f64x8>(g) * 0.59;
  const f64x8 bluePart = convert<f64x8>(b) * 0.11;
  return convert<i32x8>((redPart + greenPart) + bluePart);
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
