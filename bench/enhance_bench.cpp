// wordEnhance and ImageEnhance: the per-window reference beside the blocked form on every
// vector target this processor runs, at two picture sizes and three radii. ImageEnhance writes up to three
// log lines per pixel: bmpjni_bench_quiet drops them, bmpjni_bench (run with 2>/dev/null)
// hands them to the real liblog. The log rows show what those lines cost on their own:
// one "%f" line through __android_log_print, the same text already formatted through
// __android_log_write, the "%f" formatting alone, and the library's own way: its exact
// formatter and __android_log_write, with and without the write.
#include <android/log.h>

#include <cctype>
#include <cstdio>
#include <string>
#include <vector>

#include "bench_util.h"
#include "enhance/enhance.h"
#include "log_line.h"

namespace {

using bmp::simd::Target;

// "reference", "avx2", ...: the target names in lower case, as the benchmark names have
// them.
std::string lowerName(Target t) {
  std::string name = bmp::simd::targetName(t);
  for (char& c : name) c = char(std::tolower(static_cast<unsigned char>(c)));
  return name;
}

// The benchmark's maxGain: the photo's gains are far above it, so (as with most real
// photographs) every line prints the cap.
constexpr int32_t kPhotoGain = 1000;
constexpr int32_t kTextGain = 3;

void enhanceBench(benchmark::State& state, bool photo, int width, int height, int radius,
                  Target target) {
  const std::vector<uint32_t> pixels = bench::photo(width, height);
  std::vector<uint32_t> out(pixels.size());
  for (auto _ : state) {
    if (photo) {
      bmp::enhance::imageEnhance(pixels.data(), out.data(), width, height, radius, kPhotoGain,
                                 target);
    } else {
      bmp::enhance::wordEnhance(pixels.data(), out.data(), width, height, radius, kTextGain,
                                target);
    }
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  bench::setPixelsProcessed(state, width, height);
}

// One log line per iteration, the text ImageEnhance writes for a capped gain.
void logPrint(benchmark::State& state) {
  double gain = double(kPhotoGain);
  for (auto _ : state) {
    benchmark::DoNotOptimize(gain);
    __android_log_print(ANDROID_LOG_INFO, "JNI", "ImageEnhance1 %f", gain);
  }
  state.SetItemsProcessed(int64_t(state.iterations()));
}

void logWrite(benchmark::State& state) {
  char text[64];
  std::snprintf(text, sizeof text, "ImageEnhance1 %f", double(kPhotoGain));
  for (auto _ : state) {
    benchmark::DoNotOptimize(text);
    __android_log_write(ANDROID_LOG_INFO, "JNI", text);
  }
  state.SetItemsProcessed(int64_t(state.iterations()));
}

void formatOnly(benchmark::State& state) {
  char text[64];
  double gain = double(kPhotoGain);
  for (auto _ : state) {
    benchmark::DoNotOptimize(gain);
    std::snprintf(text, sizeof text, "ImageEnhance1 %f", gain);
    benchmark::DoNotOptimize(text);
  }
  state.SetItemsProcessed(int64_t(state.iterations()));
}

// A new gain every line (the text is made each time, as for uncapped gains).
void logLibraryLine(benchmark::State& state) {
  double gain = double(kPhotoGain);
  for (auto _ : state) {
    benchmark::DoNotOptimize(gain);
    bmp::log::info(bmp::log::Line().text("ImageEnhance1 ").fixed6(gain));
  }
  state.SetItemsProcessed(int64_t(state.iterations()));
}

void formatLibrary(benchmark::State& state) {
  double gain = double(kPhotoGain);
  for (auto _ : state) {
    benchmark::DoNotOptimize(gain);
    bmp::log::Line line;
    line.text("ImageEnhance1 ").fixed6(gain);
    benchmark::DoNotOptimize(line.c_str());
  }
  state.SetItemsProcessed(int64_t(state.iterations()));
}

int registerAll() {
  for (const bool photo : {false, true}) {
    for (const bench::Size size : {bench::Size{640, 480}, bench::Size{1280, 720}}) {
      for (const int radius : {2, 5, 10}) {
        const std::string prefix = std::string("enhance/") +
                                   (photo ? "ImageEnhance/" : "wordEnhance/") +
                                   std::to_string(size.width) + "x" + std::to_string(size.height) +
                                   "/r" + std::to_string(radius) + "/";
        for (int t = 0; t < bmp::simd::kTargetCount; ++t) {
          const Target target = Target(t);
          if (!bmp::simd::targetRuns(target)) continue;
          benchmark::RegisterBenchmark((prefix + lowerName(target)).c_str(),
                                       [=](benchmark::State& s) {
                                         enhanceBench(s, photo, size.width, size.height, radius,
                                                      target);
                                       })
              ->Unit(benchmark::kMillisecond);
        }
      }
    }
  }
  benchmark::RegisterBenchmark("enhance/log/print_f", logPrint);
  benchmark::RegisterBenchmark("enhance/log/write_formatted", logWrite);
  benchmark::RegisterBenchmark("enhance/log/format_only", formatOnly);
  benchmark::RegisterBenchmark("enhance/log/library_line", logLibraryLine);
  benchmark::RegisterBenchmark("enhance/log/library_format_only", formatLibrary);
  return 0;
}

const int registered = registerAll();

}  // namespace
