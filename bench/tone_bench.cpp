// Tone filters: the column-by-column definition, the linear loop, every vector path this
// processor runs, and memcpy of the same bytes (the bound of a pass that reads and
// writes every word once). Each runs in place, as the native methods do, on a photo.
#include <cstring>
#include <string>

#include "bench_util.h"
#include "cpu.h"
#include "tone/tone.h"
#include "tone/tone_fast.h"

namespace {

using bmp::Argb;
using bmp::cpu::Level;

struct Method {
  const char* name;
  void (*reference)(Argb*, int, int);
  void (*linear)(Argb*, size_t);
  void (*fast)(Level, Argb*, size_t);
};

void grayReference(Argb* p, int w, int h) { bmp::convertGrayReference(p, p, w, h); }
void grayLinear(Argb* p, size_t n) { bmp::convertGrayPixels(p, p, n); }
void grayFast(Level l, Argb* p, size_t n) { bmp::fast::grayPixels(l, p, p, n); }
void singleReference(Argb* p, int w, int h) { bmp::convertSingleReference({p, w, h}); }
void inkReference(Argb* p, int w, int h) { bmp::convertInkReference({p, w, h}); }
void negativeReference(Argb* p, int w, int h) { bmp::convertNegativeReference({p, w, h}); }

const Method kMethods[] = {
    {"convertGray", grayReference, grayLinear, grayFast},
    {"convertSingle", singleReference, bmp::convertSinglePixels, bmp::fast::singlePixels},
    {"convertInk", inkReference, bmp::convertInkPixels, bmp::fast::inkPixels},
    {"convertNegative", negativeReference, bmp::convertNegativePixels, bmp::fast::negativePixels},
};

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
      for (const Level level : {Level::Sse2, Level::Avx2, Level::Neon}) {
        if (!bmp::cpu::runs(level)) continue;
        benchmark::RegisterBenchmark((prefix + bmp::cpu::name(level)).c_str(),
                                     [=](benchmark::State& s) {
                                       pictureBench(s, size, [&](Argb* p, int, int) {
                                         m.fast(level, p, count);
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
