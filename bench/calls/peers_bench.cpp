// General image libraries doing the nearest thing to a method, on the same pictures, one
// thread:  peer/<method>/<width>x<height>/<library>-<function>.
// The peers are plain function calls on buffers (no JNI frame around them); the build
// finds them when they are installed (scripts/setup.sh with BMPJNI_BENCH=1) and leaves
// these rows out otherwise, saying so in the benchmark's context.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "bench_util.h"

#if BMPJNI_BENCH_LIBYUV
#include <libyuv.h>
#endif
#if BMPJNI_BENCH_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/core/utility.hpp>
#include <opencv2/imgproc.hpp>
#endif

namespace {

// With neither library built in, nothing calls this function or add, so the attribute keeps the
// compiler from warning about them.
[[maybe_unused]] std::string dims(bench::Size s) {
  return std::to_string(s.width) + "x" + std::to_string(s.height);
}

[[maybe_unused]] void add(const std::string& name, void (*run)(benchmark::State&, bench::Size),
                          bench::Size size) {
  // The lambda copies the function pointer and the size, because the benchmark runs long after
  // this call has returned.
  bench::timedInMs(benchmark::RegisterBenchmark(name.c_str(), [=](benchmark::State& s) {
    run(s, size);
    // Set after run has finished its loop, when iterations() is final; the rate then reads as
    // pixels per second whatever the peer's output format.
    s.SetItemsProcessed(int64_t(s.iterations()) * size.width * size.height);
  }));
}

// An in-place peer gets its picture back before each run (not timed), as the in-place
// methods do.
template <typename Run>
void inPlace(benchmark::State& state, bench::Size size, Run run) {
  const std::vector<uint32_t> photo = bench::photo(size.width, size.height);
  // The working copy that run overwrites; photo stays untouched as the source of each restore.
  // Without the restore, a second pass of the inverting table would work on an already inverted
  // picture.
  std::vector<uint32_t> picture(photo);
  for (auto _ : state) {
    state.PauseTiming();
    std::memcpy(picture.data(), photo.data(), photo.size() * sizeof(uint32_t));
    state.ResumeTiming();
    run(reinterpret_cast<uint8_t*>(picture.data()));
    benchmark::ClobberMemory();
  }
}

#if BMPJNI_BENCH_LIBYUV
void yuvGray(benchmark::State& state, bench::Size size) {
  inPlace(state, size, [&](uint8_t* argb) { libyuv::ARGBGray(argb, size.width * 4, 0, 0, size.width, size.height); });
}

void yuvColorTable(benchmark::State& state, bench::Size size) {
  uint8_t table[256 * 4];
  // Four consecutive entries, one per channel, share a level: i / 4 is the level v and the entry
  // holds 255 - v, so entries 40 to 43 (level 10) become 245.
  for (int i = 0; i < 256 * 4; ++i) table[i] = uint8_t(255 - i / 4);
  inPlace(state, size, [&](uint8_t* argb) {
    libyuv::ARGBColorTable(argb, size.width * 4, table, 0, 0, size.width, size.height);
  });
}

void yuvToJ400(benchmark::State& state, bench::Size size) {
  const std::vector<uint32_t> photo = bench::photo(size.width, size.height);
  std::vector<uint8_t> gray(photo.size());
  for (auto _ : state) {
    // Strides are in bytes: four per pixel in the source, one in the gray output, so 7680 and 1920
    // for a picture 1920 wide. The source is only read, so nothing needs restoring.
    libyuv::ARGBToJ400(reinterpret_cast<const uint8_t*>(photo.data()), size.width * 4, gray.data(), size.width,
                       size.width, size.height);
    benchmark::ClobberMemory();
  }
}

void yuvSobel(benchmark::State& state, bench::Size size) {
  const std::vector<uint32_t> photo = bench::photo(size.width, size.height);
  std::vector<uint32_t> out(photo.size());
  for (auto _ : state) {
    libyuv::ARGBSobel(reinterpret_cast<const uint8_t*>(photo.data()), size.width * 4,
                      reinterpret_cast<uint8_t*>(out.data()), size.width * 4, size.width, size.height);
    benchmark::ClobberMemory();
  }
}
#endif

#if BMPJNI_BENCH_OPENCV
cv::Mat photoMat(const std::vector<uint32_t>& photo, bench::Size size) {
  // Wraps the vector's memory without copying, so the vector must outlive the Mat. The const_cast
  // is there because the constructor takes a void*; callers use the result only as a source.
  return cv::Mat(size.height, size.width, CV_8UC4, const_cast<uint32_t*>(photo.data()));
}

void cvGray(benchmark::State& state, bench::Size size) {
  const std::vector<uint32_t> photo = bench::photo(size.width, size.height);
  const cv::Mat argb = photoMat(photo, size);
  // Already has the size and type cvtColor produces, so the timed loop reuses this buffer instead
  // of allocating one.
  cv::Mat gray(size.height, size.width, CV_8UC1);
  for (auto _ : state) {
    cv::cvtColor(argb, gray, cv::COLOR_BGRA2GRAY);  // bytes B, G, R, A: the ARGB word
    benchmark::ClobberMemory();
  }
}

// Both directions of the 3 x 3 Sobel operator on the gray picture (made beforehand).
void cvSobel(benchmark::State& state, bench::Size size) {
  const std::vector<uint32_t> photo = bench::photo(size.width, size.height);
  cv::Mat gray;
  cv::cvtColor(photoMat(photo, size), gray, cv::COLOR_BGRA2GRAY);
  // Signed 16 bits, because a 3 x 3 Sobel sum on 8-bit levels reaches (1 + 2 + 1) * 255 = 1020 in
  // either direction.
  cv::Mat dx(size.height, size.width, CV_16SC1), dy(size.height, size.width, CV_16SC1);
  for (auto _ : state) {
    cv::Sobel(gray, dx, CV_16S, 1, 0, 3);
    cv::Sobel(gray, dy, CV_16S, 0, 1, 3);
    benchmark::ClobberMemory();
  }
}

// The sketch's blur: 121 taps each way, sigma 20, single precision, on the inverted
// gray picture as floats (made beforehand).
void cvGaussianBlur(benchmark::State& state, bench::Size size) {
  const std::vector<uint32_t> photo = bench::photo(size.width, size.height);
  cv::Mat gray, inverted;
  cv::cvtColor(photoMat(photo, size), gray, cv::COLOR_BGRA2GRAY);
  // The subtraction is evaluated into a temporary 8-bit Mat, then converted, so gray 200 becomes
  // 55.0f. The float input makes the blur work in single precision.
  cv::Mat(255 - gray).convertTo(inverted, CV_32F);
  cv::Mat blurred(size.height, size.width, CV_32FC1);
  for (auto _ : state) {
    // 121 taps are the centre and 60 on each side, which is three sigmas of 20.
    cv::GaussianBlur(inverted, blurred, cv::Size(121, 121), 20.0, 20.0);
    benchmark::ClobberMemory();
  }
}
#endif

int registerPeers() {
  std::string found, missing;
  [[maybe_unused]] const bench::Size kLarge[] = {{1920, 1080}, {4000, 3000}};
#if BMPJNI_BENCH_LIBYUV
  found += "libyuv";
  for (const bench::Size s : kLarge) {
    add("peer/convertGray/" + dims(s) + "/libyuv-ARGBGray", yuvGray, s);
    add("peer/convertGray/" + dims(s) + "/libyuv-ARGBToJ400", yuvToJ400, s);
    // One table lookup stands in for all three methods; its cost does not depend on the table's
    // contents, so the same function is registered under each name.
    for (const char* m : {"convertSingle", "convertInk", "convertNegative"}) {
      add(std::string("peer/") + m + "/" + dims(s) + "/libyuv-ARGBColorTable", yuvColorTable, s);
    }
    add("peer/convertStrokeByArr/" + dims(s) + "/libyuv-ARGBSobel", yuvSobel, s);
    add("peer/convertArgbToGrayscale/" + dims(s) + "/libyuv-ARGBToJ400", yuvToJ400, s);
  }
#else
  missing += "libyuv";
#endif
#if BMPJNI_BENCH_OPENCV
  // Holds OpenCV to one thread for the whole process, set before any row runs.
  cv::setNumThreads(1);
  found += std::string(found.empty() ? "" : ", ") + "OpenCV " + CV_VERSION;
  for (const bench::Size s : kLarge) {
    add("peer/convertGray/" + dims(s) + "/opencv-cvtColor", cvGray, s);
    add("peer/convertStrokeByArr/" + dims(s) + "/opencv-Sobel", cvSobel, s);
  }
  // The size appears in the name and in the argument, so both must change together.
  add("peer/convertSketch/1920x1080/opencv-GaussianBlur", cvGaussianBlur, {1920, 1080});
#else
  missing += std::string(missing.empty() ? "" : ", ") + "OpenCV";
#endif
  benchmark::AddCustomContext("peers", found.empty() ? "none" : found);
  if (!missing.empty()) benchmark::AddCustomContext("peers missing", missing);
  return 0;
}

// Initialising this constant registers the rows before main starts; the value itself carries
// nothing.
const int registered = registerPeers();

}  // namespace
