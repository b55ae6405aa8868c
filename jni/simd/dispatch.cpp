// Target detection and the BMPJNI_TARGET switch: the only place that decides which
// vector code runs.
#include <cstdlib>

#include "simd/per_target.h"
#include "simd/targets.h"

#if HWY_ARCH_X86
#include <cpuid.h>
#elif HWY_ARCH_ARM_A64 && defined(__linux__)
#include <sys/auxv.h>
#endif

namespace bmp::simd {

namespace {

// Indexed by the integer value of Target in both directions: targetName reads a name out and
// parseTarget turns a matching index back into a Target. A new target therefore needs its name at
// the same position as its enumerator.
constexpr const char* kNames[kTargetCount] = {"reference", "SCALAR", "EMU128", "SSSE3", "SSE4",
                                              "AVX2",      "AVX3",   "NEON",   "SVE",   "SVE2"};

// The reference form has no Highway bit. Its 0 would fail any mask test, which is why
// targetCompiled asks for Reference separately.
long long hwyBitOf(Target t) {
  switch (t) {
    case Target::Reference: return 0;
    case Target::Scalar: return HWY_SCALAR;
    case Target::Emu128: return HWY_EMU128;
    case Target::SSSE3: return HWY_SSSE3;
    case Target::SSE4: return HWY_SSE4;
    case Target::AVX2: return HWY_AVX2;
    case Target::AVX3: return HWY_AVX3;
    case Target::NEON: return HWY_NEON;
    case Target::SVE: return HWY_SVE;
    case Target::SVE2: return HWY_SVE2;
  }
  return 0;
}

#if HWY_ARCH_X86
struct X86Features {
  bool ssse3 = false, sse41 = false, sse42 = false, popcnt = false;
  bool avx2 = false, bmi1 = false, bmi2 = false, fma = false, f16c = false, lzcnt = false;
  bool avx512 = false;  // F, VL, DQ, BW with the OS saving the ZMM state
};

// Flags start false and are set only from CPUID leaves the processor reports, so an absent leaf
// reads as a missing feature.
X86Features readX86Features() {
  X86Features f;
  unsigned a = 0, b = 0, c = 0, d = 0;
  if (!__get_cpuid(1, &a, &b, &c, &d)) return f;
  f.ssse3 = (c >> 9) & 1;
  f.fma = (c >> 12) & 1;
  f.sse41 = (c >> 19) & 1;
  f.sse42 = (c >> 20) & 1;
  f.popcnt = (c >> 23) & 1;
  f.f16c = (c >> 29) & 1;
  const bool osxsave = (c >> 27) & 1, avx = (c >> 28) & 1;
  unsigned xcr0 = 0;
  // xgetbv faults unless the OS has enabled XSAVE, so this test must come first; otherwise xcr0
  // stays 0 and both wide states count as unsaved.
  if (osxsave && avx) {
    unsigned lo = 0, hi = 0;
    __asm__ volatile("xgetbv" : "=a"(lo), "=d"(hi) : "c"(0));
    xcr0 = lo;
  }
  // The OS must preserve the wide registers across context switches, whatever the CPU offers. With
  // xcr0 = 0x07 the YMM state is saved but not the ZMM state; 0xE7 has both.
  const bool ymmSaved = (xcr0 & 0x6u) == 0x6u;
  const bool zmmSaved = ymmSaved && (xcr0 & 0xE0u) == 0xE0u;
  // Unlike __get_cpuid, the __cpuid macro does not check that the leaf exists, so the maximum is
  // queried first.
  if (unsigned(__get_cpuid_max(0x80000000u, nullptr)) >= 0x80000001u) {
    __cpuid(0x80000001u, a, b, c, d);
    f.lzcnt = (c >> 5) & 1;
  }
  if (__get_cpuid_max(0, nullptr) >= 7) {
    __cpuid_count(7, 0, a, b, c, d);
    f.bmi1 = (b >> 3) & 1;
    f.avx2 = ((b >> 5) & 1) && ymmSaved;
    f.bmi2 = (b >> 8) & 1;
    const bool avx512f = (b >> 16) & 1, avx512dq = (b >> 17) & 1;
    const bool avx512bw = (b >> 30) & 1, avx512vl = (b >> 31) & 1;
    f.avx512 = avx512f && avx512dq && avx512bw && avx512vl && zmmSaved;
  }
  return f;
}
#endif

// Whether this processor has what Highway compiles target `t` with.
bool processorRuns(Target t) {
#if HWY_ARCH_X86
  static const X86Features f = readX86Features();
  const bool sse4 = f.ssse3 && f.sse41 && f.sse42;
  // f.avx2 already includes the OS check, so fma and f16c need none of their own here.
  const bool avx2 = sse4 && f.avx2 && f.bmi1 && f.bmi2 && f.fma && f.f16c && f.lzcnt;
  switch (t) {
    case Target::SSSE3: return f.ssse3;
    case Target::SSE4: return sse4;
    case Target::AVX2: return avx2;
    case Target::AVX3: return avx2 && f.avx512;
    default: break;
  }
#elif HWY_ARCH_ARM_A64
  switch (t) {
    case Target::NEON: return true;  // part of the arm64 ABI
#if defined(__linux__)
    case Target::SVE: return (getauxval(AT_HWCAP) & (1ul << 22)) != 0;     // HWCAP_SVE
    case Target::SVE2: return (getauxval(AT_HWCAP2) & (1ul << 1)) != 0;    // HWCAP2_SVE2
#endif
    default: break;
  }
#elif HWY_ARCH_ARM_V7
  if (t == Target::NEON) return true;  // part of the armeabi-v7a ABI this builds for
#endif
  // Reached by every target not settled above: the portable ones need no special instructions, and
  // another architecture's targets give false.
  return t == Target::Reference || t == Target::Scalar || t == Target::Emu128;
}

bool sameNameIgnoringCase(const char* a, const char* b) {
  for (; *a != '\0' && *b != '\0'; ++a, ++b) {
    const char ca = (*a >= 'a' && *a <= 'z') ? char(*a - 'a' + 'A') : *a;
    const char cb = (*b >= 'a' && *b <= 'z') ? char(*b - 'a' + 'A') : *b;
    if (ca != cb) return false;
  }
  // True only if both strings ended together: "SVE" against "SVE2" stops at '\0' and '2' and gives
  // false.
  return *a == *b;
}

// An unset, unknown or unrunnable name silently falls back to bestTarget. `forced` is
// uninitialised until parseTarget succeeds, so the order of the && matters.
Target chooseActive() {
  Target forced;
  if (parseTarget(std::getenv("BMPJNI_TARGET"), &forced) && targetRuns(forced)) return forced;
  return bestTarget();
}

}  // namespace

const char* targetName(Target t) {
  const int i = int(t);
  return (i >= 0 && i < kTargetCount) ? kNames[i] : "?";
}

bool targetCompiled(Target t) {
#if defined(BMP_REFERENCE_ONLY) && BMP_REFERENCE_ONLY
  return t == Target::Reference;
#else
  return t == Target::Reference || (kCompiledHwyTargets & hwyBitOf(t)) != 0;
#endif
}

// Both halves are needed: processorRuns accepts Scalar even if it was not built, and a built AVX3
// kernel may exceed this processor.
bool targetRuns(Target t) { return targetCompiled(t) && processorRuns(t); }

Target bestTarget() {
  static const Target best = [] {
    // From the widest down; the portable targets only where nothing better is built.
    const Target order[] = {Target::AVX3, Target::AVX2, Target::SSE4, Target::SSSE3,
                            Target::SVE2, Target::SVE,  Target::NEON, Target::Emu128,
                            Target::Scalar};
    for (Target t : order) {
      if (targetRuns(t)) return t;
    }
    return Target::Reference;
  }();
  return best;
}

// The environment is read once, on the first call; later changes to the variable have no effect.
Target activeTarget() {
  static const Target active = chooseActive();
  return active;
}

// Writes `out` only when it returns true.
bool parseTarget(const char* text, Target* out) {
  if (text == nullptr || *text == '\0') return false;
  for (int i = 0; i < kTargetCount; ++i) {
    if (sameNameIgnoringCase(text, kNames[i])) {
      *out = Target(i);
      return true;
    }
  }
  return false;
}

}  // namespace bmp::simd
