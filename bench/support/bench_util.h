// Shared pieces of the benchmarks: picture sizes, random pictures, and the memory bound.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

namespace bench {

struct Size {
  int width;
  int height;
};

// Printer width (58 mm head), full HD, 12 megapixels.
inline const Size kPictureSizes[] = {{384, 1200}, {1920, 1080}, {4000, 3000}};

// A photo-like random picture: smooth gradients plus noise, so that branches on pixel
// values are neither always taken nor random.
inline std::vector<uint32_t> photo(int width, int height, uint32_t seed = 1) {
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> noise(-24, 24);
  std::vector<uint32_t> p(size_t(width) * size_t(height));
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      auto ch = [&](int base) {
        int v = base + noise(rng);
        return uint32_t(v < 0 ? 0 : v > 255 ? 255 : v);
      };
      const int r = (x * 255) / (width > 1 ? width - 1 : 1);
      const int g = (y * 255) / (height > 1 ? height - 1 : 1);
      const int b = ((x + y) * 7) & 255;
      p[size_t(y) * size_t(width) + size_t(x)] = 0xFF000000u | ch(r) << 16 | ch(g) << 8 | ch(b);
    }
  }
  return p;
}

// The photo with large flat areas, as scanned documents and drawings have: the lower half
// is white on the left and black on the right.
inline std::vector<uint32_t> flatPhoto(int width, int height, uint32_t seed = 1) {
  std::vector<uint32_t> p = photo(width, height, seed);
  for (int y = height / 2; y < height; ++y) {
    for (int x = 0; x < width; ++x) p[size_t(y) * size_t(width) + size_t(x)] = x < width / 2 ? 0xFFFFFFFFu : 0xFF000000u;
  }
  return p;
}

// Milliseconds, and the fastest repetition beside the median: on a shared machine other
// work only ever adds time, so the fastest run of a call and of its floor are the figures
// that load disturbs least.
inline benchmark::internal::Benchmark* timedInMs(benchmark::internal::Benchmark* b) {
  return b->Unit(benchmark::kMillisecond)->ComputeStatistics("fastest", [](const std::vector<double>& v) {
    return v.empty() ? 0.0 : *std::min_element(v.begin(), v.end());
  });
}

inline void setPixelsProcessed(benchmark::State& state, int width, int height) {
  state.SetItemsProcessed(int64_t(state.iterations()) * width * height);
}

// The memory bound of a per-pixel method: copying the same bytes.
inline void memcpyRow(benchmark::State& state, size_t bytes) {
  std::vector<unsigned char> a(bytes, 1), b(bytes);
  for (auto _ : state) {
    std::memcpy(b.data(), a.data(), bytes);
    benchmark::DoNotOptimize(b.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
}

}  // namespace bench
