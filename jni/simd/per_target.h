// Builds a PerTarget table from a kernel compiled for every Highway target. Include it
// in the HWY_ONCE part of a kernel source, after hwy/highway.h, inside namespace bmp:
//
//   #if HWY_ONCE
//   namespace bmp {
//   const simd::PerTarget<GrayRowFn> kGrayRow = BMP_PER_TARGET(grayRow);
//   }
//   #endif
//
// Only the targets in HWY_TARGETS have a namespace; the others get a null entry, so
// kernelFor falls back to the reference there.
#pragma once

#include "hwy/highway.h"
#include "simd/targets.h"

#if HWY_TARGETS & HWY_SCALAR
#define BMP_HWY_ON_SCALAR(fn) &N_SCALAR::fn
#else
#define BMP_HWY_ON_SCALAR(fn) nullptr
#endif
#if HWY_TARGETS & HWY_EMU128
#define BMP_HWY_ON_EMU128(fn) &N_EMU128::fn
#else
#define BMP_HWY_ON_EMU128(fn) nullptr
#endif
#if HWY_TARGETS & HWY_SSSE3
#define BMP_HWY_ON_SSSE3(fn) &N_SSSE3::fn
#else
#define BMP_HWY_ON_SSSE3(fn) nullptr
#endif
#if HWY_TARGETS & HWY_SSE4
#define BMP_HWY_ON_SSE4(fn) &N_SSE4::fn
#else
#define BMP_HWY_ON_SSE4(fn) nullptr
#endif
#if HWY_TARGETS & HWY_AVX2
#define BMP_HWY_ON_AVX2(fn) &N_AVX2::fn
#else
#define BMP_HWY_ON_AVX2(fn) nullptr
#endif
#if HWY_TARGETS & HWY_AVX3
#define BMP_HWY_ON_AVX3(fn) &N_AVX3::fn
#else
#define BMP_HWY_ON_AVX3(fn) nullptr
#endif
#if HWY_TARGETS & HWY_NEON
#define BMP_HWY_ON_NEON(fn) &N_NEON::fn
#else
#define BMP_HWY_ON_NEON(fn) nullptr
#endif
#if HWY_TARGETS & HWY_SVE
#define BMP_HWY_ON_SVE(fn) &N_SVE::fn
#else
#define BMP_HWY_ON_SVE(fn) nullptr
#endif
#if HWY_TARGETS & HWY_SVE2
#define BMP_HWY_ON_SVE2(fn) &N_SVE2::fn
#else
#define BMP_HWY_ON_SVE2(fn) nullptr
#endif

// In the order of simd::Target.
#define BMP_PER_TARGET(fn)                                                          \
  {{nullptr, BMP_HWY_ON_SCALAR(fn), BMP_HWY_ON_EMU128(fn), BMP_HWY_ON_SSSE3(fn),    \
    BMP_HWY_ON_SSE4(fn), BMP_HWY_ON_AVX2(fn), BMP_HWY_ON_AVX3(fn), BMP_HWY_ON_NEON(fn), \
    BMP_HWY_ON_SVE(fn), BMP_HWY_ON_SVE2(fn)}}

namespace bmp::simd {
// Which targets this build compiled, as Highway's bits say; the same in every kernel
// source because they all see the same flags.
constexpr long long kCompiledHwyTargets = HWY_TARGETS;
}  // namespace bmp::simd
