// The print chain at printer, full-HD and 12-megapixel sizes: the straightforward forms
// beside the kernels of every vector target this processor runs (items/s are pixels, or
// dots for the packing), and the memcpy of the input bytes that bounds each step.
// Names: print/<method>/<width>x<height>/<path>, path "reference", a target name in lower
// case, a target name with "_chunked" (through an 8 KB buffer, as the native method fills
// its result), or "memcpy".
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "bench_util.h"
#include "print/print.h"

namespace {

using bmp::simd::Target;

// Dithering works in place, so each run starts from a fresh copy (not timed).
void Dither(benchmark::State& state, int w, int h, bool reference, Target target) {
  const std::vector<uint32_t> photo = bench::photo(w, h);
  std::vector<uint32_t> work(photo.size());
  for (auto _ : state) {
    state.PauseTiming();
    std::memcpy(work.data(), photo.data(), photo.size() * 4);
    state.ResumeTiming();
    const bmp::PixelBuffer p{work.data(), w, h};
    if (reference) {
      bmp::doDitherReference(p);
    } else {
      bmp::doDitherOn(target, p);
    }
    benchmark::DoNotOptimize(work.data());
    benchmark::ClobberMemory();
  }
  bench::setPixelsProcessed(state, w, h);
}

std::vector<uint32_t> ditheredPhoto(int w, int h) {
  std::vector<uint32_t> p = bench::photo(w, h);
  bmp::doDither(bmp::PixelBuffer{p.data(), w, h});
  return p;
}

// The line width of a printer takes whole bytes of dots.
int lineWidthFor(int w) { return (w + 7) / 8 * 8; }

void DotMapReference(benchmark::State& state, int w, int h) {
  const int lw = lineWidthFor(w);
  const std::vector<uint32_t> p = ditheredPhoto(w, h);
  std::vector<uint8_t> out(size_t(lw) * size_t(h));
  for (auto _ : state) {
    bmp::convertArgbToGrayscaleReference(p.data(), w, h, lw, out.data());
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  bench::setPixelsProcessed(state, w, h);
}

// Straight into the whole output, and through an 8 KB chunk copied out the way the
// native method fills its result.
void DotMapOptimised(benchmark::State& state, int w, int h, Target target, bool chunked) {
  const int lw = lineWidthFor(w);
  const std::vector<uint32_t> p = ditheredPhoto(w, h);
  const size_t total = size_t(lw) * size_t(h);
  std::vector<uint8_t> out(total);
  for (auto _ : state) {
    if (chunked) {
      uint8_t chunk[8192];
      for (size_t first = 0; first < total; first += sizeof chunk) {
        const size_t n = std::min(total - first, sizeof chunk);
        bmp::convertArgbToGrayscaleRange(target, p.data(), w, lw, first, n, chunk);
        std::memcpy(out.data() + first, chunk, n);
      }
    } else {
      bmp::convertArgbToGrayscaleRange(target, p.data(), w, lw, 0, total, out.data());
    }
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  bench::setPixelsProcessed(state, w, h);
}

std::vector<int8_t> dotsOf(int w, int h) {
  const int lw = lineWidthFor(w);
  const std::vector<uint32_t> p = ditheredPhoto(w, h);
  std::vector<uint8_t> map(size_t(lw) * size_t(h));
  bmp::convertArgbToGrayscaleReference(p.data(), w, h, lw, map.data());
  return std::vector<int8_t>(map.begin(), map.end());
}

void PackReference(benchmark::State& state, int w, int h) {
  const std::vector<int8_t> dots = dotsOf(w, h);
  std::vector<uint8_t> out(dots.size());
  for (auto _ : state) {
    bmp::createRawMonochromeDataReference(dots.data(), int32_t(dots.size()), out.data());
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(dots.size()));
}

void PackOptimised(benchmark::State& state, int w, int h, Target target, bool chunked) {
  const std::vector<int8_t> dots = dotsOf(w, h);
  const size_t total = dots.size();
  std::vector<uint8_t> out(total);
  for (auto _ : state) {
    if (chunked) {
      // The native method copies only the packed bytes: the zero tail is the new array's.
      uint8_t chunk[8192];
      const size_t packed = total / 8;
      for (size_t first = 0; first < packed; first += sizeof chunk) {
        const size_t n = std::min(packed - first, sizeof chunk);
        bmp::createRawMonochromeDataRange(target, dots.data(), total, first, n, chunk);
        std::memcpy(out.data() + first, chunk, n);
      }
    } else {
      bmp::createRawMonochromeDataRange(target, dots.data(), total, 0, total, out.data());
    }
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(total));
}

void MemcpyPicture(benchmark::State& state, int w, int h) {
  bench::memcpyRow(state, size_t(w) * size_t(h) * 4);
  bench::setPixelsProcessed(state, w, h);
}

void MemcpyDots(benchmark::State& state, int w, int h) {
  const size_t bytes = size_t(lineWidthFor(w)) * size_t(h);
  bench::memcpyRow(state, bytes);
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(bytes));
}

const Target kTargets[] = {Target::Scalar, Target::Emu128, Target::SSSE3, Target::SSE4, Target::AVX2,
                           Target::AVX3,   Target::NEON,   Target::SVE,   Target::SVE2};

std::string lowerCase(const char* name) {
  std::string out(name);
  for (char& c : out) c = char(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

int registerAll() {
  auto add = [](const std::string& name, auto run) {
    benchmark::RegisterBenchmark(name.c_str(), run)->Unit(benchmark::kMillisecond);
  };
  for (const bench::Size size : bench::kPictureSizes) {
    const int w = size.width, h = size.height;
    const std::string dims = "/" + std::to_string(w) + "x" + std::to_string(h) + "/";
    const std::string dither = "print/doDither" + dims, map = "print/convertArgbToGrayscale" + dims,
                      pack = "print/createRawMonochromeData" + dims;
    add(dither + "reference", [=](benchmark::State& s) { Dither(s, w, h, true, Target::Reference); });
    add(map + "reference", [=](benchmark::State& s) { DotMapReference(s, w, h); });
    add(pack + "reference", [=](benchmark::State& s) { PackReference(s, w, h); });
    for (const Target target : kTargets) {
      if (!bmp::simd::targetRuns(target)) continue;
      const std::string path = lowerCase(bmp::simd::targetName(target));
      add(dither + path, [=](benchmark::State& s) { Dither(s, w, h, false, target); });
      add(map + path, [=](benchmark::State& s) { DotMapOptimised(s, w, h, target, false); });
      add(map + path + "_chunked", [=](benchmark::State& s) { DotMapOptimised(s, w, h, target, true); });
      add(pack + path, [=](benchmark::State& s) { PackOptimised(s, w, h, target, false); });
      add(pack + path + "_chunked", [=](benchmark::State& s) { PackOptimised(s, w, h, target, true); });
    }
    add(dither + "memcpy", [=](benchmark::State& s) { MemcpyPicture(s, w, h); });
    add(map + "memcpy", [=](benchmark::State& s) { MemcpyPicture(s, w, h); });
    add(pack + "memcpy", [=](benchmark::State& s) { MemcpyDots(s, w, h); });
  }
  return 0;
}

const int registered = registerAll();

}  // namespace
