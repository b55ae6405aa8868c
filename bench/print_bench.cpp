// The print chain at printer, full-HD and 12-megapixel sizes: the straightforward forms
// beside the optimised ones (items/s are pixels or dots per second), and the memcpy of
// the input bytes that bounds the per-pixel steps.
#include <cstring>
#include <vector>

#include "bench_util.h"
#include "print/print.h"

namespace {

using bmp::cpu::Level;

// Dithering works in place, so each run starts from a fresh copy (not timed).
template <bool kReference>
void Dither(benchmark::State& state) {
  const int w = int(state.range(0)), h = int(state.range(1));
  const std::vector<uint32_t> photo = bench::photo(w, h);
  std::vector<uint32_t> work(photo.size());
  for (auto _ : state) {
    state.PauseTiming();
    std::memcpy(work.data(), photo.data(), photo.size() * 4);
    state.ResumeTiming();
    const bmp::PixelBuffer p{work.data(), w, h};
    if (kReference) {
      bmp::doDitherReference(p);
    } else {
      bmp::doDither(p);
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

void DotMapReference(benchmark::State& state) {
  const int w = int(state.range(0)), h = int(state.range(1)), lw = lineWidthFor(w);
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
template <bool kChunked>
void DotMapOptimised(benchmark::State& state) {
  const int w = int(state.range(0)), h = int(state.range(1)), lw = lineWidthFor(w);
  const std::vector<uint32_t> p = ditheredPhoto(w, h);
  const size_t total = size_t(lw) * size_t(h);
  std::vector<uint8_t> out(total);
  const Level level = bmp::cpu::best();
  for (auto _ : state) {
    if (kChunked) {
      uint8_t chunk[8192];
      for (size_t first = 0; first < total; first += sizeof chunk) {
        const size_t n = std::min(total - first, sizeof chunk);
        bmp::convertArgbToGrayscaleRange(level, p.data(), w, lw, first, n, chunk);
        std::memcpy(out.data() + first, chunk, n);
      }
    } else {
      bmp::convertArgbToGrayscaleRange(level, p.data(), w, lw, 0, total, out.data());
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

void PackReference(benchmark::State& state) {
  const std::vector<int8_t> dots = dotsOf(int(state.range(0)), int(state.range(1)));
  std::vector<uint8_t> out(dots.size());
  for (auto _ : state) {
    bmp::createRawMonochromeDataReference(dots.data(), int32_t(dots.size()), out.data());
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(dots.size()));
}

template <bool kChunked>
void PackOptimised(benchmark::State& state) {
  const std::vector<int8_t> dots = dotsOf(int(state.range(0)), int(state.range(1)));
  const size_t total = dots.size();
  std::vector<uint8_t> out(total);
  const Level level = bmp::cpu::best();
  for (auto _ : state) {
    if (kChunked) {
      // The native method copies only the packed bytes: the zero tail is the new array's.
      uint8_t chunk[8192];
      const size_t packed = total / 8;
      for (size_t first = 0; first < packed; first += sizeof chunk) {
        const size_t n = std::min(packed - first, sizeof chunk);
        bmp::createRawMonochromeDataRange(level, dots.data(), total, first, n, chunk);
        std::memcpy(out.data() + first, chunk, n);
      }
    } else {
      bmp::createRawMonochromeDataRange(level, dots.data(), total, 0, total, out.data());
    }
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(total));
}

void MemcpyPicture(benchmark::State& state) {
  bench::memcpyRow(state, size_t(state.range(0)) * size_t(state.range(1)) * 4);
  bench::setPixelsProcessed(state, int(state.range(0)), int(state.range(1)));
}

void MemcpyDots(benchmark::State& state) {
  const size_t bytes = size_t(lineWidthFor(int(state.range(0)))) * size_t(state.range(1));
  bench::memcpyRow(state, bytes);
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(bytes));
}

void sizes(benchmark::internal::Benchmark* b) {
  for (const bench::Size& s : bench::kPictureSizes) b->Args({s.width, s.height});
  b->Unit(benchmark::kMillisecond);
}

}  // namespace

BENCHMARK_TEMPLATE(Dither, true)->Name("Print/Dither/Reference")->Apply(sizes);
BENCHMARK_TEMPLATE(Dither, false)->Name("Print/Dither/Optimised")->Apply(sizes);
BENCHMARK(MemcpyPicture)->Name("Print/Dither/Memcpy")->Apply(sizes);
BENCHMARK(DotMapReference)->Name("Print/DotMap/Reference")->Apply(sizes);
BENCHMARK_TEMPLATE(DotMapOptimised, false)->Name("Print/DotMap/Optimised")->Apply(sizes);
BENCHMARK_TEMPLATE(DotMapOptimised, true)->Name("Print/DotMap/OptimisedChunked")->Apply(sizes);
BENCHMARK(MemcpyPicture)->Name("Print/DotMap/Memcpy")->Apply(sizes);
BENCHMARK(PackReference)->Name("Print/Pack/Reference")->Apply(sizes);
BENCHMARK_TEMPLATE(PackOptimised, false)->Name("Print/Pack/Optimised")->Apply(sizes);
BENCHMARK_TEMPLATE(PackOptimised, true)->Name("Print/Pack/OptimisedChunked")->Apply(sizes);
BENCHMARK(MemcpyDots)->Name("Print/Pack/Memcpy")->Apply(sizes);
