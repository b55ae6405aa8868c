// Tone filters: the column-by-column definition, the linear loop, the kernel of every
// target this processor runs, and memcpy of the same bytes (the bound of a pass that
// reads and writes every word once). Each runs in place, as the native methods do, on a
// photo.
#include <cstring>
#include <string>

#include "bench_util.h"
#include "simd/targets.h"
#include "tone/negative_hwy.h"
#include "tone/tone.h"
#include "tone/tone_hwy.h"

namespace {

using bmp::Argb;
using bmp::simd::Target;

struct Method {
  const char* name;
  void (*reference)(Argb*, int, int);
  void (*linear)(Argb*, size_t);
  void (*kernel)(Target, Argb*, size_t);
};

void grayReference(Argb* p, int w, int h) { bmp::convertGrayReference(p, p, w, h); }
void grayLinear(Argb* p, size_t n) { bmp::convertGrayPixels(p, p, n); }
void grayKernel(Target t, Argb* p, size_t n) {
  bmp::simd::kernelFor(bmp::kGrayWords, &bmp::convertGrayPixels, t)(p, p, n);
}
void singleReference(Argb* p, int w, int h) { bmp::convertSingleReference({p, w, h}); }
void singleKernel(Target t, Argb* p, size_t n) {
  bmp::simd::kernelFor(bmp::kSingleWords, &bmp::convertSinglePixels, t)(p, n);
}
void inkReference(Argb* p, int w, int h) { bmp::convertInkReference({p, w, h}); }
void inkKernel(Target t, Argb* p, size_t n) { bmp::simd::kernelFor(bmp::kInkWords, &bmp::convertInkPixels, t)(p, n); }
void negativeReference(Argb* p, int w, int h) { bmp::convertNegativeReference({p, w, h}); }
void negativeKernel(Target t, Argb* p, size_t n) {
  bmp::simd::kernelFor(bmp::kNegativeWords, &bmp::convertNegativePixels, t)(p, n);
}

const Method kMethods[] = {
    {"convertGray", grayReference, grayLinear, grayKernel},
    {"convertSingle", singleReference, bmp::convertSinglePixels, singleKernel},
    {"convertInk", inkReference, bmp::convertInkPixels, inkKernel},
    {"convertNegative", negativeReference, bmp::convertNegativePixels, negativeKernel},
};

const Target kTargets[] = {Target::Scalar, Target::Emu128, Target::SSSE3, Target::SSE4, Target::AVX2,
                           Target::AVX3,   Target::NEON,   Target::SVE,   Target::SVE2};

// Each run starts from a fresh copy of the photo (not timed): run on its own output the
// gray filter would see only gray pictures, and the thresholds only black and white.
template <typename Run>
void pictureBench(benchmark::State& state, bench::Size size, Run run) {
  const std::vector<Argb> photo = bench::photo(size.width, size.height);
  std::vector<Argb> picture(photo.size());
  for (auto _ : state) {
    state.PauseTiming();
    std::memcpy(picture.data(), photo.data(), photo.size() * sizeof(Argb));
    state.ResumeTiming();
    run(picture.data(), size.width, size.height);
    benchmark::DoNotOptimize(picture.data());
    benchmark::ClobberMemory();
  }
  bench::setPixelsProcessed(state, size.width, size.height);
}

int registerAll() {
  for (const bench::Size size : bench::kPictureSizes) {
    const std::string dims = std::to_string(size.width) + "x" + std::to_string(size.height);
    const size_t count = size_t(size.width) * size_t(size.height);
    for (const Method& m : kMethods) {
      const std::string prefix = std::string("tone/") + m.name + "/" + dims + "/";
      benchmark::RegisterBenchmark((prefix + "reference").c_str(), [=](benchmark::State& s) {
        pictureBench(s, size, m.reference);
      })->Unit(benchmark::kMillisecond);
      benchmark::RegisterBenchmark((prefix + "linear").c_str(), [=](benchmark::State& s) {
        pictureBench(s, size, [&](Argb* p, int, int) { m.linear(p, count); });
      })->Unit(benchmark::kMillisecond);
      for (const Target target : kTargets) {
        if (!bmp::simd::targetRuns(target)) continue;
        benchmark::RegisterBenchmark((prefix + bmp::simd::targetName(target)).c_str(),
                                     [=](benchmark::State& s) {
                                       pictureBench(s, size, [&](Argb* p, int, int) {
                                         m.kernel(target, p, count);
                                       });
                                     })
            ->Unit(benchmark::kMillisecond);
      }
    }
    benchmark::RegisterBenchmark(("tone/memcpy/" + dims).c_str(), [=](benchmark::State& s) {
      bench::memcpyRow(s, count * sizeof(Argb));
      bench::setPixelsProcessed(s, size.width, size.height);
    })->Unit(benchmark::kMillisecond);
  }
  return 0;
}

const int registered = registerAll();

}  // namespace
