// Whole native calls, as Java makes them, through the benchmark VM (bench_vm.h), beside
// the frame floor of each call shape and memcpy of the input:
//
//   call/<method>/<width>x<height>[/r<radius>]/<target>   the JNI entry point, on the
//        vector target the process runs (BMPJNI_TARGET chooses it; "reference" is the
//        straightforward form);
//   floor/<shape>/<width>x<height>   the same frame (argument checks, the element
//        buffers, a new result array filled) around one memory-speed pass over the
//        pixels instead of an algorithm: what a call of that shape cannot beat;
//   memcpy/<width>x<height>/<argb|dots>   memcpy of the input's bytes.
//
// Methods that rewrite `pixels` get their input back before each call (not timed), and the
// floor of their shape does the same, so both start with the picture equally warm in the
// caches.
#include <benchmark/benchmark.h>
#include <jni.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "bench_targets.h"
#include "bench_util.h"
#include "bench_vm.h"
#include "binding.h"
#include "call_pictures.h"
#include "entry_points.h"
#include "floor_passes.h"
#include "simd/targets.h"


namespace {

using bench::CallPictures;
using bench::Input;

// What a call's frame looks like from outside, and so which floor it has.
enum class Shape {
  InPlace,    // one int[] changed in place and copied into the int[] result
  IntoOut,    // read from pixels, written into outPixels, which is copied into the result
  BothOut,    // pixels rewritten in place (an intermediate picture), outPixels written from
              // it and copied into the result
  ToBytes,    // an int[] read, a byte[] of lineWidth x height made in chunks
  PackBytes,  // a byte[] read, a byte[] of its length whose first eighth is made in chunks
};

const char* shapeName(Shape s) {
  switch (s) {
    case Shape::InPlace: return "in-place";
    case Shape::IntoOut: return "into-out";
    case Shape::BothOut: return "both-out";
    case Shape::ToBytes: return "to-bytes";
    case Shape::PackBytes: return "pack-bytes";
  }
  return "?";
}

struct Method {
  const char* name;
  Shape shape;
  Input input;
  std::vector<bench::Size> sizes;
  const char* params;  // "" or e.g. "r5", part of the row's name
  std::function<jarray(JNIEnv*, CallPictures&)> call;
};

const std::vector<bench::Size> kLarge = {{1920, 1080}, {4000, 3000}};
const std::vector<bench::Size> kFullHd = {{1920, 1080}};
// As arm-estimate times them: the window methods cost hundreds of ns a pixel in their
// straightforward form, so a VGA picture keeps those rows to a second or so.
const std::vector<bench::Size> kVga = {{640, 480}};

std::vector<Method> methods() {
  using P = CallPictures;
  return {
      {"convertGray", Shape::InPlace, Input::Photo, kLarge, "",
       [](JNIEnv* e, P& p) { return BMP_BENCH_JNI(convertGray)(e, nullptr, p.pixels, p.width, p.height); }},
      {"convertSingle", Shape::InPlace, Input::Photo, kLarge, "",
       [](JNIEnv* e, P& p) { return BMP_BENCH_JNI(convertSingle)(e, nullptr, p.pixels, p.width, p.height); }},
      {"convertInk", Shape::InPlace, Input::Photo, kLarge, "",
       [](JNIEnv* e, P& p) { return BMP_BENCH_JNI(convertInk)(e, nullptr, p.pixels, p.width, p.height); }},
      {"convertNegative", Shape::InPlace, Input::Photo, kLarge, "",
       [](JNIEnv* e, P& p) { return BMP_BENCH_JNI(convertNegative)(e, nullptr, p.pixels, p.width, p.height); }},
      {"convertRelief", Shape::InPlace, Input::Photo, kLarge, "",
       [](JNIEnv* e, P& p) { return BMP_BENCH_JNI(convertRelief)(e, nullptr, p.pixels, p.width, p.height); }},
      {"convertStrokeByArr", Shape::BothOut, Input::Photo, kLarge, "",
       [](JNIEnv* e, P& p) {
         return BMP_BENCH_JNI(convertStrokeByArr)(e, nullptr, p.pixels, p.outPixels, p.width, p.height, JNI_TRUE);
       }},
      {"convertSketch", Shape::BothOut, Input::Photo, kFullHd, "",
       [](JNIEnv* e, P& p) { return BMP_BENCH_JNI(convertSketch)(e, nullptr, p.outPixels, p.pixels, p.width, p.height); }},
      {"wordEnhance", Shape::IntoOut, Input::Gray, kVga, "r5",
       [](JNIEnv* e, P& p) {
         return BMP_BENCH_JNI(wordEnhance)(e, nullptr, p.pixels, p.outPixels, p.width, p.height, 5, 3);
       }},
      {"ImageEnhance", Shape::IntoOut, Input::Photo, kVga, "r5",
       [](JNIEnv* e, P& p) {
         return BMP_BENCH_JNI(ImageEnhance)(e, nullptr, p.pixels, p.outPixels, p.width, p.height, 5, 2);
       }},
      {"doDither", Shape::InPlace, Input::Photo, kLarge, "",
       [](JNIEnv* e, P& p) { return BMP_BENCH_JNI(doDither)(e, nullptr, p.pixels, p.width, p.height); }},
      {"convertArgbToGrayscale", Shape::ToBytes, Input::Dithered, kLarge, "",
       [](JNIEnv* e, P& p) {
         return BMP_BENCH_JNI(convertArgbToGrayscale)(e, nullptr, p.pixels, p.width, p.height, p.lineWidth);
       }},
      {"createRawMonochromeData", Shape::PackBytes, Input::DotMap, kLarge, "",
       [](JNIEnv* e, P& p) { return BMP_BENCH_JNI(createRawMonochromeData)(e, nullptr, p.dots, p.dotCount()); }},
  };
}

bool changesItsInput(Shape s) { return s == Shape::InPlace || s == Shape::BothOut; }

void countPixels(benchmark::State& state, const CallPictures& p) {
  state.SetItemsProcessed(int64_t(state.iterations()) * p.width * p.height);
}

void callBench(benchmark::State& state, const Method& m, bench::Size size) {
  CallPictures p(m.input, size);
  const bool restore = changesItsInput(m.shape);
  for (auto _ : state) {
    if (restore) {
      state.PauseTiming();
      p.restore();
      state.ResumeTiming();
    }
    benchmark::DoNotOptimize(m.call(p.vm.env(), p));
    benchmark::ClobberMemory();
  }
  countPixels(state, p);
}

jarray floorCall(Shape shape, JNIEnv* env, CallPictures& p, uint32_t key) {
  namespace jni = bmp::jni;
  const bench::FloorPasses& pass = bench::floorPassesFor(bmp::simd::activeTarget());
  switch (shape) {
    case Shape::InPlace:
      return jni::inPlaceMethod(env, p.pixels, p.width, p.height, [&](bmp::PixelBuffer b) {
        pass.rewriteWords(b.pixels, b.count(), key);
      });
    case Shape::IntoOut:
    case Shape::BothOut: {
      jint count = 0;
      if (!jni::checkPictureArgs(env, {{p.pixels, "pixels"}, {p.outPixels, "outPixels"}}, p.width,
                                 p.height, &count)) {
        return nullptr;
      }
      jni::ArrayFrame frame(env);
      jint* in = frame.obtain(p.pixels);
      jint* out = frame.obtain(p.outPixels);
      auto* from = reinterpret_cast<bmp::Argb*>(in);
      auto* to = reinterpret_cast<bmp::Argb*>(out);
      if (shape == Shape::BothOut) {
        pass.rewriteAndCopyWords(from, to, size_t(count), key);
      } else {
        pass.copyWords(from, to, size_t(count), key);
      }
      return frame.intResult(out, count);
    }
    case Shape::ToBytes: {
      jint count = 0;
      if (!jni::checkPictureArgs(env, {{p.pixels, "pixels"}}, p.width, p.height, &count)) return nullptr;
      jni::ArrayFrame frame(env);
      const auto* in = reinterpret_cast<const bmp::Argb*>(frame.obtain(p.pixels));
      const jint dots = jint(size_t(p.lineWidth) * size_t(p.height));
      return frame.byteResultInChunks(dots, [&](jint first, uint8_t* chunk, jint n) {
        // The widths benchmarked are multiples of 8, so dots and words match one to one
        // and the fill below stays empty; it only keeps other sizes within the picture.
        const jint words = first >= count ? 0 : (count - first < n ? count - first : n);
        pass.wordsToBytes(in + first, chunk, size_t(words), key);
        std::memset(chunk + words, 1, size_t(n - words));
      });
    }
    case Shape::PackBytes: {
      const jint length = p.dotCount();
      if (!jni::requireNonNull(env, p.dots, "dots") || !jni::requireNonNegative(env, length, "length") ||
          !jni::requireLength(env, p.dots, "dots", length, "length")) {
        return nullptr;
      }
      jni::ArrayFrame frame(env);
      const jbyte* in = frame.obtain(p.dots);
      return frame.byteResultInChunks(length, length / 8, [&](jint first, uint8_t* chunk, jint n) {
        pass.foldEights(in + size_t(first) * 8, chunk, size_t(n), key);
      });
    }
  }
  return nullptr;
}

void floorBench(benchmark::State& state, Shape shape, Input input, bench::Size size) {
  CallPictures p(input, size);
  uint32_t key = 0;
  benchmark::DoNotOptimize(key);
  const bool restore = changesItsInput(shape);
  for (auto _ : state) {
    if (restore) {
      state.PauseTiming();
      p.restore();
      state.ResumeTiming();
    }
    benchmark::DoNotOptimize(floorCall(shape, p.vm.env(), p, key));
    benchmark::ClobberMemory();
  }
  countPixels(state, p);
}

std::string dims(bench::Size s) { return std::to_string(s.width) + "x" + std::to_string(s.height); }

int registerAll() {
  const std::string target = bench::targetPath(bmp::simd::activeTarget());
  struct FloorRow {
    Shape shape;
    Input input;
    bench::Size size;
  };
  std::vector<FloorRow> floors;
  std::vector<bench::Size> memcpySizes;
  auto addOnce = [](auto& list, auto row, auto same) {
    for (const auto& r : list) if (same(r, row)) return;
    list.push_back(row);
  };
  auto sameSize = [](bench::Size a, bench::Size b) { return a.width == b.width && a.height == b.height; };
  for (const Method& m : methods()) {
    for (const bench::Size size : m.sizes) {
      std::string name = std::string("call/") + m.name + "/" + dims(size) + "/";
      if (*m.params) name += std::string(m.params) + "/";
      bench::timedInMs(benchmark::RegisterBenchmark((name + target).c_str(), [=](benchmark::State& s) { callBench(s, m, size); }));
      addOnce(floors, FloorRow{m.shape, m.input, size},
              [&](const FloorRow& a, const FloorRow& b) { return a.shape == b.shape && sameSize(a.size, b.size); });
      addOnce(memcpySizes, size, sameSize);
    }
  }
  for (const FloorRow& f : floors) {
    bench::timedInMs(benchmark::RegisterBenchmark((std::string("floor/") + shapeName(f.shape) + "/" + dims(f.size)).c_str(),
                                 [=](benchmark::State& s) { floorBench(s, f.shape, f.input, f.size); }));
  }
  for (const bench::Size size : memcpySizes) {
    const size_t pixels = size_t(size.width) * size_t(size.height);
    bench::timedInMs(benchmark::RegisterBenchmark(("memcpy/" + dims(size) + "/argb").c_str(), [=](benchmark::State& s) {
      bench::memcpyRow(s, pixels * 4);
    }));
    const size_t dots = size_t(bench::lineWidthFor(size.width)) * size_t(size.height);
    bench::timedInMs(benchmark::RegisterBenchmark(("memcpy/" + dims(size) + "/dots").c_str(), [=](benchmark::State& s) {
      bench::memcpyRow(s, dots);
    }));
  }
  return 0;
}

const int registered = registerAll();

}  // namespace
