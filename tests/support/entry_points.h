// A uniform way to call all 23 entry points of the library (the twelve JNI methods
// through the fake JNI environment, the eleven plain functions directly) and to record
// everything a call shows: the result, the Java arrays afterwards, the log lines and any
// exception. The golden hashes, the concurrency tests and the fuzzers share it.
#pragma once

#include <jni.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "fake_jni.h"

namespace robust {

// splitmix64: the same sequence on every platform and compiler.
class Rng {
 public:
  explicit Rng(uint64_t seed) : state_(seed) {}
  uint64_t next();
  uint32_t below(uint32_t n);             // 0 .. n - 1, n > 0
  int32_t between(int32_t lo, int32_t hi);  // lo .. hi inclusive

 private:
  uint64_t state_;
};

uint64_t fnv1a(const void* data, size_t size, uint64_t hash = 0xcbf29ce484222325ull);

enum class PictureKind {
  Noise,      // every bit random
  Gray,       // opaque gray levels
  Smooth,     // gradients with a little noise: windows with small, varied spread
  FewLevels,  // a handful of colours in blocks: flat windows next to edges
  Black,      // all 0xFF000000
  White,      // all 0xFFFFFFFF
};
constexpr int kPictureKinds = 6;
std::vector<int32_t> makePicture(Rng& rng, int32_t width, int32_t height, PictureKind kind);

// Everything a call shows, as bytes in a fixed little-endian layout.
class Transcript {
 public:
  void text(const std::string& s);
  void u32(uint32_t v);
  void u64(uint64_t v);
  void f64(double v);  // NaNs as one canonical pattern: hardware differs in the NaN it makes
  void ints(const std::vector<int32_t>& v);
  void bytes(const std::vector<int8_t>& v);
  const std::vector<uint8_t>& data() const { return data_; }
  uint64_t hash() const { return fnv1a(data_.data(), data_.size()); }

 private:
  std::vector<uint8_t> data_;
};

// The argument shapes of the twelve JNI methods.
enum class Shape {
  Picture,    // (int[] pixels, int width, int height)
  Stroke,     // (int[] pixels, int[] outPixels, int width, int height, boolean lightEdges)
  Sketch,     // (int[] outPixels, int[] pixels, int width, int height)
  Enhance,    // (int[] pixels, int[] outPixels, int width, int height, int radius, int maxGain)
  DotBytes,   // (int[] pixels, int width, int height, int lineWidth) -> byte[]
  Pack,       // (byte[] dots, int length) -> byte[]
};

struct JniMethod {
  const char* name;
  Shape shape;
  void (*fn)();  // the weak symbol, null when the library lacks the method
};
const std::vector<JniMethod>& jniMethods();

// The arguments of one JNI call. Arrays are named after their Java parameters.
struct JniCall {
  std::vector<int32_t> pixels, outPixels;
  std::vector<int8_t> dots;
  bool nullPixels = false, nullOutPixels = false, nullDots = false;
  int32_t width = 0, height = 0;
  int32_t extra = 0;    // radius, lineWidth or length
  int32_t maxGain = 0;
  uint8_t lightEdges = 0;
  // Fake VM failures to inject (see FakeVm::failElementsCall / failNewArrayCall).
  int failElements = -1, failNewArray = -1;
};

// What a JNI call left behind.
struct JniOutcome {
  bool returnedNull = true;
  bool intResult = true;
  std::vector<int32_t> intValues;
  std::vector<int8_t> byteValues;
  std::vector<int32_t> pixelsAfter, outPixelsAfter;
  std::vector<int8_t> dotsAfter;
  std::vector<std::string> logLines;
  std::string exceptionClass, exceptionMessage;
  std::vector<std::string> faults;  // fake VM faults, plus buffers left unreleased
  size_t resultLength() const { return intResult ? intValues.size() : byteValues.size(); }
  void record(Transcript& out) const;
};

JniOutcome invoke(const JniMethod& method, const JniCall& call, fakejni::Storage storage);

// In-contract arguments for `shape`, drawn from `rng`: sizes from 0 up to a few dozen,
// pictures of every kind, parameters across their ranges.
JniCall seededCall(Shape shape, Rng& rng, int variant);

struct EntryPoint {
  const char* name;
  bool present;  // false when this build of the library lacks it
  bool isJni;
  // Seeded in-contract calls (several for the plain functions); what they show goes to
  // `out`. Call only when present.
  std::function<void(uint64_t seed, Transcript& out)> run;
};
// All 23, in the order of tests/exported_symbols.txt.
const std::vector<EntryPoint>& entryPoints();

}  // namespace robust
