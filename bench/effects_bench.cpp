// Relief, edge stroke and pencil sketch: the reference forms against the fast paths, in
// pixels per second, next to a memcpy of the picture's bytes. The picture is restored
// (untimed) before every iteration: the fast gray levels cost more where many pixels
// are gray, white or black, so the fast paths also run on a picture with flat areas.
#include <cstring>
#include <string>
#include <vector>

#include "bench_util.h"
#include "effects/effects.h"
#include "effects/sketch_hwy.h"
#include "simd/targets.h"

namespace {

using bmp::cpu::Level;

enum class Effect { Relief, Stroke, Sketch };

// Level::Scalar runs the reference form; the sketch runs the kernel of `target`.
void run(benchmark::State& state, Effect effect, Level level, bmp::simd::Target target, bench::Size size,
         bool flat) {
  const std::vector<uint32_t> input =
      flat ? bench::flatPhoto(size.width, size.height) : bench::photo(size.width, size.height);
  std::vector<uint32_t> pixels = input;
  std::vector<uint32_t> out(pixels.size());
  const bmp::PixelBuffer p{pixels.data(), size.width, size.height};
  const bool fast = level != Level::Scalar;
  const bmp::SketchFn sketch = bmp::simd::kernelFor(bmp::kSketchPixels, &bmp::convertSketchReference, target);
  for (auto _ : state) {
    state.PauseTiming();
    std::memcpy(pixels.data(), input.data(), input.size() * sizeof(uint32_t));
    state.ResumeTiming();
    switch (effect) {
      case Effect::Relief:
        fast ? bmp::convertRelief(p, level) : bmp::convertReliefReference(p);
        break;
      case Effect::Stroke:
        fast ? bmp::convertStroke(p, out.data(), true, level) : bmp::convertStrokeReference(p, out.data(), true);
        break;
      case Effect::Sketch:
        sketch(out.data(), p);
        break;
    }
    benchmark::DoNotOptimize(pixels.data());
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  bench::setPixelsProcessed(state, size.width, size.height);
}

const bool registered = [] {
  const struct {
    const char* name;
    Effect effect;
  } effects[] = {{"relief", Effect::Relief}, {"stroke", Effect::Stroke}};
  for (const auto& e : effects) {
    for (const bench::Size& s : bench::kPictureSizes) {
      const std::string dims = std::to_string(s.width) + "x" + std::to_string(s.height);
      for (Level level : {Level::Scalar, Level::Sse2, Level::Avx2, Level::Neon}) {
        if (!bmp::cpu::runs(level)) continue;
        const bool fast = level != Level::Scalar;
        const std::string path = fast ? std::string("fast_") + bmp::cpu::name(level) : "reference";
        auto* b = benchmark::RegisterBenchmark((std::string("effects/") + e.name + "/" + path + "/" + dims).c_str(),
                                               run, e.effect, level, bmp::simd::Target::Reference, s, false);
        b->Unit(benchmark::kMillisecond);
        if (fast) {
          benchmark::RegisterBenchmark((std::string("effects/") + e.name + "/" + path + "/" + dims + "/flat").c_str(),
                                       run, e.effect, level, bmp::simd::Target::Reference, s, true)
              ->Unit(benchmark::kMillisecond);
        }
      }
    }
  }
  // The sketch per vector target (the portable ones are far slower and left out).
  using bmp::simd::Target;
  for (const bench::Size& s : bench::kPictureSizes) {
    const std::string dims = std::to_string(s.width) + "x" + std::to_string(s.height);
    for (Target t : {Target::Reference, Target::SSSE3, Target::SSE4, Target::AVX2, Target::AVX3, Target::NEON,
                     Target::SVE, Target::SVE2}) {
      if (!bmp::simd::targetRuns(t)) continue;
      const bool fast = t != Target::Reference;
      std::string path = fast ? std::string("fast_") + bmp::simd::targetName(t) : "reference";
      for (char& c : path) c = char(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
      auto* b = benchmark::RegisterBenchmark(("effects/sketch/" + path + "/" + dims).c_str(), run, Effect::Sketch,
                                             Level::Scalar, t, s, false);
      b->Unit(benchmark::kMillisecond);
      if (!fast && s.width * s.height > 4000000) b->Iterations(1);
      if (fast) {
        benchmark::RegisterBenchmark(("effects/sketch/" + path + "/" + dims + "/flat").c_str(), run, Effect::Sketch,
                                     Level::Scalar, t, s, true)
            ->Unit(benchmark::kMillisecond);
      }
    }
  }
  for (const bench::Size& s : bench::kPictureSizes) {
    const size_t bytes = size_t(s.width) * size_t(s.height) * 4;
    benchmark::RegisterBenchmark(
        ("effects/memcpy/" + std::to_string(s.width) + "x" + std::to_string(s.height)).c_str(),
        [bytes](benchmark::State& state) { bench::memcpyRow(state, bytes); })
        ->Unit(benchmark::kMillisecond);
  }
  return true;
}();

}  // namespace
