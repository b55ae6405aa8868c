// wordEnhance and ImageEnhance, the per-window reference beside every blocked path, at
// two picture sizes and three radii. ImageEnhance writes up to three log lines per pixel:
// bmpjni_bench_quiet drops them, bmpjni_bench (run with 2>/dev/null) formats them in the
// real liblog.
#include <vector>

#include "bench_util.h"
#include "enhance/enhance.h"

namespace {

using bmp::enhance::Path;

const Path kPaths[] = {Path::Reference, Path::Portable, Path::Sse2, Path::Avx2};

template <bool kPhoto>
void enhance(benchmark::State& state) {
  const int width = int(state.range(0)), height = int(state.range(1)), radius = int(state.range(2));
  const Path path = kPaths[state.range(3)];
  if (!bmp::enhance::pathRuns(path)) {
    state.SkipWithError("path not available on this processor");
    return;
  }
  state.SetLabel(bmp::enhance::pathName(path));
  const std::vector<uint32_t> pixels = bench::photo(width, height);
  std::vector<uint32_t> out(pixels.size());
  for (auto _ : state) {
    if (kPhoto) {
      bmp::enhance::imageEnhance(pixels.data(), out.data(), width, height, radius, 1000, path);
    } else {
      bmp::enhance::wordEnhance(pixels.data(), out.data(), width, height, radius, 3, path);
    }
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  bench::setPixelsProcessed(state, width, height);
}

void sizes(benchmark::internal::Benchmark* b) {
  b->ArgNames({"w", "h", "r", "path"});
  for (auto [w, h] : {std::pair{640, 480}, std::pair{1280, 720}}) {
    for (int r : {2, 5, 10}) {
      for (int p = 0; p < int(std::size(kPaths)); ++p) b->Args({w, h, r, p});
    }
  }
  b->Unit(benchmark::kMillisecond);
}

BENCHMARK_TEMPLATE(enhance, false)->Name("wordEnhance")->Apply(sizes);
BENCHMARK_TEMPLATE(enhance, true)->Name("ImageEnhance")->Apply(sizes);

}  // namespace
