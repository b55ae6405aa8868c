// Relief, edge stroke and pencil sketch: the reference forms against the fast paths, in
// pixels per second, next to a memcpy of the picture's bytes. The picture is restored
// (untimed) before every iteration: the fast gray levels cost more where many pixels
// are gray, white or black, so the fast paths also run on a picture with flat areas.
#include <cstring>
#include <string>
#include <vector>

#include "bench_util.h"
#include "effects/effects.h"
#include "effects/effects_hwy.h"
#include "effects/sketch_hwy.h"
#include "simd/targets.h"

namespace {

using bmp::simd::Target;

enum class Effect { Relief, Stroke, Sketch };

// The kernel of `target` (the reference form for Target::Reference).
void run(benchmark::State& state, Effect effect, Target target, bench::Size size, bool flat) {
  const std::vector<uint32_t> input =
      flat ? bench::flatPhoto(size.width, size.height) : bench::photo(size.width, size.height);
  std::vector<uint32_t> pixels = input;
  std::vector<uint32_t> out(pixels.size());
  const bmp::PixelBuffer p{pixels.data(), size.width, size.height};
  const auto relief = bmp::simd::kernelFor(bmp::kReliefPicture, &bmp::convertReliefReference, target);
  const auto stroke = bmp::simd::kernelFor(bmp::kStrokePicture, &bmp::convertStrokeReference, target);
  const auto sketch = bmp::simd::kernelFor(bmp::kSketchPixels, &bmp::convertSketchReference, target);
  for (auto _ : state) {
    state.PauseTiming();
    std::memcpy(pixels.data(), input.data(), input.size() * sizeof(uint32_t));
    state.ResumeTiming();
    switch (effect) {
      case Effect::Relief:
        relief(p);
        break;
      case Effect::Stroke:
        stroke(p, out.data(), true);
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
  } effects[] = {{"relief", Effect::Relief}, {"stroke", Effect::Stroke}, {"sketch", Effect::Sketch}};
  const Target targets[] = {Target::Reference, Target::Scalar, Target::Emu128, Target::SSSE3, Target::SSE4,
                            Target::AVX2,      Target::AVX3,   Target::NEON,   Target::SVE,   Target::SVE2};
  for (const auto& e : effects) {
    for (const bench::Size& s : bench::kPictureSizes) {
      const std::string dims = std::to_string(s.width) + "x" + std::to_string(s.height);
      const auto add = [&](const std::string& path, bool fast, Target target) {
        auto* b = benchmark::RegisterBenchmark((std::string("effects/") + e.name + "/" + path + "/" + dims).c_str(),
                                               run, e.effect, target, s, false);
        b->Unit(benchmark::kMillisecond);
        if (e.effect == Effect::Sketch && !fast && s.width * s.height > 4000000) b->Iterations(1);
        if (fast) {
          benchmark::RegisterBenchmark((std::string("effects/") + e.name + "/" + path + "/" + dims + "/flat").c_str(),
                                       run, e.effect, target, s, true)
              ->Unit(benchmark::kMillisecond);
        }
      };
      for (Target target : targets) {
        if (!bmp::simd::targetRuns(target)) continue;
        // The sketch's portable one-lane forms take seconds at the larger sizes and show
        // nothing the vector targets do not.
        const bool portable = target == Target::Scalar || target == Target::Emu128;
        if (e.effect == Effect::Sketch && portable) continue;
        add(bmp::simd::targetName(target), target != Target::Reference, target);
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
