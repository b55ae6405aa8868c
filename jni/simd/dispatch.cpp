// Target detection and the BMPJNI_TARGET switch: the only place that decides which
// vector code runs.
#include <cstdlib>

#include "simd/per_target.h"
#include "simd/targets.h"

#if HWY_ARCH_X86
#include <cpuid.h>
#elif (HWY_ARCH_ARM_A64 || HWY_ARCH_ARM_V7) && defined(__linux__)
#include <sys/auxv.h>
#endif

namespace bmp::simd {

namespace {

constexpr const char* kNames[kTargetCount] = {"reference", "SCALAR", "EMU128", "SSSE3", "SSE4",
                                              "AVX2",      "AVX3",   "NEON",   "SVE",   "SVE2"};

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
// What Highway's target strings (hwy/ops/set_macros-inl.h) let the compiler use:
//   SSSE3  sse2, ssse3
//   SSE4   SSSE3 + sse4.1, sse4.2 (pclmul and aes left out: HWY_DISABLE_PCLMUL_AES)
//   AVX2   SSE4 + avx, avx2, bmi, bmi2, fma, f16c
//   AVX3   AVX2 + avx512f, avx512vl, avx512dq, avx512bw
// AVX and AVX-512 also need the operating system to save their registers (XCR0).
// lzcnt is not in the strings, but every processor with AVX2 has it and Highway's own
// detection asks for it, so AVX2 does too.
struct X86Features {
  bool sse2 = false, ssse3 = false, sse41 = false, sse42 = false;
  bool avx = false, avx2 = false, bmi1 = false, bmi2 = false, fma = false, f16c = false;
  bool lzcnt = false;
  bool avx512 = false;  // F, VL, DQ, BW
};

bool bit(unsigned word, int n) { return ((word >> n) & 1u) != 0; }

// XCR0: which register states the operating system saves on a context switch.
unsigned savedRegisterStates() {
  unsigned lo = 0, hi = 0;
  __asm__ volatile("xgetbv" : "=a"(lo), "=d"(hi) : "c"(0));
  return lo;
}

X86Features readX86Features() {
  X86Features f;
  unsigned a = 0, b = 0, c = 0, d = 0;
  // __get_cpuid and __get_cpuid_count check the highest leaf themselves; GCC's and
  // clang's __get_cpuid_max differ in signedness, so it is not called here.
  if (!__get_cpuid(1, &a, &b, &c, &d)) return f;
  f.sse2 = bit(d, 26);
  f.ssse3 = bit(c, 9);
  f.fma = bit(c, 12);
  f.sse41 = bit(c, 19);
  f.sse42 = bit(c, 20);
  f.f16c = bit(c, 29);
  // xgetbv faults unless the OS has set OSXSAVE.
  const unsigned xcr0 = bit(c, 27) ? savedRegisterStates() : 0u;
  const bool ymmSaved = (xcr0 & 0x6u) == 0x6u;                 // SSE and AVX state
  const bool zmmSaved = ymmSaved && (xcr0 & 0xE0u) == 0xE0u;   // opmask, ZMM 0-15 high, ZMM 16-31
  f.avx = bit(c, 28) && ymmSaved;
  if (__get_cpuid(0x80000001u, &a, &b, &c, &d)) f.lzcnt = bit(c, 5);
  if (__get_cpuid_count(7, 0, &a, &b, &c, &d)) {
    f.bmi1 = bit(b, 3);
    f.avx2 = bit(b, 5) && f.avx;
    f.bmi2 = bit(b, 8);
    f.avx512 = bit(b, 16) && bit(b, 17) && bit(b, 30) && bit(b, 31) && zmmSaved;  // F DQ BW VL
  }
  return f;
}
#endif

// Whether this processor has what Highway compiles target `t` with. On Arm the target
// strings also name the cryptography extensions (NEON "+crypto", SVE2 "+sve2-aes");
// no kernel uses their operations and a test checks the library holds none of their
// instructions, so they are not asked for (phones without them keep NEON and SVE2).
// armv7's NEON string with GCC ("+neon-vfpv4") adds VFPv4's fused multiply-adds only,
// which the same test keeps out, so VFPv4 is not asked for either.
bool processorRuns(Target t) {
#if HWY_ARCH_X86
  static const X86Features f = readX86Features();
  const bool ssse3 = f.sse2 && f.ssse3;
  const bool sse4 = ssse3 && f.sse41 && f.sse42;
  const bool avx2 = sse4 && f.avx && f.avx2 && f.bmi1 && f.bmi2 && f.fma && f.f16c && f.lzcnt;
  switch (t) {
    case Target::SSSE3: return ssse3;
    case Target::SSE4: return sse4;
    case Target::AVX2: return avx2;
    case Target::AVX3: return avx2 && f.avx512;
    default: break;
  }
#elif HWY_ARCH_ARM_A64
  switch (t) {
    case Target::NEON: return true;  // part of the arm64 ABI
#if defined(__linux__)
    case Target::SVE: return (getauxval(AT_HWCAP) & (1ul << 22)) != 0;   // HWCAP_SVE
    case Target::SVE2:
      return (getauxval(AT_HWCAP) & (1ul << 22)) != 0 &&
             (getauxval(AT_HWCAP2) & (1ul << 1)) != 0;                      // HWCAP2_SVE2
#endif
    default: break;
  }
#elif HWY_ARCH_ARM_V7
  if (t == Target::NEON) {
#if defined(__ARM_NEON) || defined(__ARM_NEON__)
    return true;  // compiled for NEON throughout (armeabi-v7a with -mfpu=neon)
#elif defined(__linux__)
    return (getauxval(AT_HWCAP) & (1ul << 12)) != 0;  // HWCAP_NEON
#else
    return false;
#endif
  }
#endif
  return t == Target::Reference || t == Target::Scalar || t == Target::Emu128;
}

bool sameNameIgnoringCase(const char* a, const char* b) {
  for (; *a != '\0' && *b != '\0'; ++a, ++b) {
    const char ca = (*a >= 'a' && *a <= 'z') ? char(*a - 'a' + 'A') : *a;
    const char cb = (*b >= 'a' && *b <= 'z') ? char(*b - 'a' + 'A') : *b;
    if (ca != cb) return false;
  }
  return *a == *b;
}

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
  constexpr bool kReferenceOnly = true;
#else
  constexpr bool kReferenceOnly = false;
#endif
  return t == Target::Reference || (!kReferenceOnly && (kCompiledHwyTargets & hwyBitOf(t)) != 0);
}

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

Target activeTarget() {
  static const Target active = chooseActive();
  return active;
}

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
