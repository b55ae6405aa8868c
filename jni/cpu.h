// The one place that says which vector unit the optimised paths may use.
//
// On arm64 and armv7 NEON is part of the Android ABI and chosen at compile time. On
// x86-64 (and 32-bit x86) SSE2 is the baseline and AVX2 is detected once, at the first
// call, from the processor itself (no setting is read). Everything else runs the
// straightforward reference paths. Every path gives the same bits. A build with
// BMP_REFERENCE_ONLY defined (CMake option BMPJNI_REFERENCE_ONLY) runs only the reference
// paths wherever it runs.
#pragma once

namespace bmp::cpu {

enum class Level {
  Scalar,  // the reference code only
  Sse2,
  Avx2,
  Neon,
};

// The best level this processor runs, detected once and cached.
Level best();

// True when code for `level` is built in and this processor runs it; tests use it to
// run every available path against the reference.
bool runs(Level level);

const char* name(Level level);

}  // namespace bmp::cpu

#if defined(__x86_64__) || defined(__i386__)
#define BMP_HAVE_X86 1
// Marks a function compiled for AVX2 (without FMA: no fused multiply-adds).
#define BMP_TARGET_AVX2 __attribute__((target("avx2")))
#else
#define BMP_HAVE_X86 0
#define BMP_TARGET_AVX2
#endif

#if defined(__ARM_NEON) || defined(__ARM_NEON__)
#define BMP_HAVE_NEON 1
#else
#define BMP_HAVE_NEON 0
#endif
