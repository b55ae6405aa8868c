/*
 * Detects the processor's vector level once and answers two different questions from it: best()
 * lowers the level to suit the active simd target, while runs() looks at the hardware alone. With
 * the scalar target forced on an AVX2 machine, best() is Scalar yet runs(Level::Avx2) stays true.
 */
#include "cpu.h"

#include "simd/targets.h"

#if BMP_HAVE_X86
#include <cpuid.h>
#endif

namespace bmp::cpu {

namespace {

#if BMP_HAVE_X86
bool osSavesAvxState() {
  unsigned a = 0, b = 0, c = 0, d = 0;
  if (!__get_cpuid(1, &a, &b, &c, &d)) return false;
  const bool osxsave = (c & (1u << 27)) != 0;
  const bool avx = (c & (1u << 28)) != 0;
  // xgetbv raises an invalid-opcode fault unless OSXSAVE is set, so this return must come before
  // it.
  if (!osxsave || !avx) return false;
  unsigned lo = 0, hi = 0;
  __asm__ volatile("xgetbv" : "=a"(lo), "=d"(hi) : "c"(0));
  return (lo & 0x6u) == 0x6u;  // XMM and YMM state enabled by the OS
}

bool hasAvx2() {
  unsigned a = 0, b = 0, c = 0, d = 0;
  // __cpuid_count does not check the leaf number itself, and a leaf above the maximum can return
  // another leaf's bits.
  if (__get_cpuid_max(0, nullptr) < 7) return false;
  __cpuid_count(7, 0, a, b, c, d);
  return (b & (1u << 5)) != 0 && osSavesAvxState();
}

bool hasSse2() {
  unsigned a = 0, b = 0, c = 0, d = 0;
  if (!__get_cpuid(1, &a, &b, &c, &d)) return false;
  return (d & (1u << 26)) != 0;
}
#endif

Level detect() {
#if BMP_REFERENCE_ONLY
  return Level::Scalar;
#elif BMP_HAVE_NEON
  return Level::Neon;
#elif BMP_HAVE_X86
  if (hasAvx2()) return Level::Avx2;
  if (hasSse2()) return Level::Sse2;
  return Level::Scalar;
#else
  return Level::Scalar;
#endif
}

}  // namespace

// The older per-instruction-set paths follow the active target: a forced portable or
// reference target runs their scalar forms, a forced SSSE3 or SSE4 the SSE2 forms.
static Level levelOfActiveTarget(Level hardware) {
  using simd::Target;
  switch (simd::activeTarget()) {
    case Target::Reference:
    case Target::Scalar:
    case Target::Emu128: return Level::Scalar;
    case Target::SSSE3:
    // Only Avx2 is lowered; a Scalar or Neon hardware level passes through, so forcing a target
    // never raises the level.
    case Target::SSE4: return hardware == Level::Avx2 ? Level::Sse2 : hardware;
    default: return hardware;
  }
}

static Level hardwareLevel() {
  static const Level level = detect();
  return level;
}

Level best() {
  // The first call fixes the answer: a target change after it is not seen here.
  static const Level level = levelOfActiveTarget(hardwareLevel());
  return level;
}

bool runs(Level level) {
  const Level top = hardwareLevel();
  switch (level) {
    case Level::Scalar: return true;
    // Listed case by case because Level is not a scale: Neon is the last enumerator but does not
    // include Sse2 or Avx2.
    case Level::Sse2: return top == Level::Sse2 || top == Level::Avx2;
    case Level::Avx2: return top == Level::Avx2;
    case Level::Neon: return top == Level::Neon;
  }
  return false;
}

const char* name(Level level) {
  switch (level) {
    case Level::Scalar: return "scalar";
    case Level::Sse2: return "sse2";
    case Level::Avx2: return "avx2";
    case Level::Neon: return "neon";
  }
  return "?";
}

}  // namespace bmp::cpu
