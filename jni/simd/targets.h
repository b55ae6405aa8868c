// The vector targets the optimised kernels are compiled for, and the one choice of
// which of them runs.
//
// Every optimised kernel is written once with Highway and compiled for each target in
// its own namespace (N_AVX2, N_NEON, ...); `PerTarget` holds one pointer per target and
// `kernelFor` picks the one of the active target. The straightforward implementations
// are the `Reference` target. The active target is the best one this processor runs,
// unless the environment variable BMPJNI_TARGET, read once at the first call, names
// another that is compiled in and runs here ("reference" or a target name, any case).
#pragma once

#include <cstddef>

namespace bmp::simd {

enum class Target : int {
  Reference,  // the straightforward implementations
  Scalar,     // Highway's portable forms, one lane
  Emu128,     // Highway's portable forms, 128-bit vectors emulated in plain code
  SSSE3,
  SSE4,
  AVX2,
  AVX3,  // AVX-512 F, VL, DQ, BW
  NEON,
  SVE,
  SVE2,
};
constexpr int kTargetCount = int(Target::SVE2) + 1;

// "reference", "SCALAR", "EMU128", "SSSE3", "SSE4", "AVX2", "AVX3", "NEON", "SVE", "SVE2".
const char* targetName(Target t);

// True when kernels for `t` are compiled into this build.
bool targetCompiled(Target t);

// True when `t` is compiled in and this processor runs it.
bool targetRuns(Target t);

// The best target that runs here (never Reference unless nothing else is compiled in).
Target bestTarget();

// The target every method uses: BMPJNI_TARGET when it names one that runs here,
// otherwise bestTarget(). Decided once, at the first call.
Target activeTarget();

// Parses a BMPJNI_TARGET value; false for an empty or unknown name.
bool parseTarget(const char* text, Target* out);

// One kernel function per target; null where the target is not compiled in.
template <class Fn>
struct PerTarget {
  Fn fn[kTargetCount];
};

// The kernel of target `t`, or `reference` where `t` is Reference or has no kernel.
template <class Fn>
Fn kernelFor(const PerTarget<Fn>& table, Fn reference, Target t) {
  Fn f = table.fn[int(t)];
  return (t == Target::Reference || f == nullptr) ? reference : f;
}

template <class Fn>
Fn activeKernel(const PerTarget<Fn>& table, Fn reference) {
  return kernelFor(table, reference, activeTarget());
}

}  // namespace bmp::simd
