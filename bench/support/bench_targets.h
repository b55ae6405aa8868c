// Benchmarks of a kernel table on every vector target this processor runs, in one run:
//
//   bench::registerPerTarget<GrayFn>("tone/convertGray/1920x1080/", bmp::kGrayWords,
//                                    &bmp::convertGrayPixels,
//                                    [=](benchmark::State& s, GrayFn fn) { ... });
//
// registers "<prefix>avx3", "<prefix>avx2", ... (the target names in lower case; the
// portable target as "scalar" or "emu128"), one per target whose table entry is a
// kernel of its own. scripts/bench.sh shows the fastest of them beside the reference.
#pragma once

#include <benchmark/benchmark.h>

#include <cctype>
#include <string>

#include "simd/targets.h"

namespace bench {

inline std::string targetPath(bmp::simd::Target t) {
  std::string name = bmp::simd::targetName(t);
  for (char& c : name) c = char(std::tolower(static_cast<unsigned char>(c)));
  return name;
}

template <class Fn, class Body>
void registerPerTarget(const std::string& prefix, const bmp::simd::PerTarget<Fn>& table, Fn reference,
                       Body body) {
  for (int i = 0; i < bmp::simd::kTargetCount; ++i) {
    const auto t = bmp::simd::Target(i);
    if (t == bmp::simd::Target::Reference || !bmp::simd::targetRuns(t)) continue;
    const Fn fn = bmp::simd::kernelFor(table, reference, t);
    if (fn == reference) continue;
    benchmark::RegisterBenchmark((prefix + targetPath(t)).c_str(),
                                 [=](benchmark::State& s) { body(s, fn); })
        ->Unit(benchmark::kMillisecond);
  }
}

}  // namespace bench
