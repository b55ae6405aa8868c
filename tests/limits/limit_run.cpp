// The limit run: every JNI method at element counts just under 2^31 (1 × 2147483647,
// 2147483647 × 1, 46340 × 46340, and for doDither the heights around its strip
// boundaries), through the fake JNI environment with arrays the size of the picture.
// Each Java array after the call and the returned array are compared, chunk by chunk of
// their digests, with what the straightforward form leaves in the same arrays
// regenerated from the same pattern; log lines are compared as digests of their formats
// and argument bits.
//
// A picture of 2^31 ints takes 8 GiB. The element buffers are the arrays' own storage,
// results keep only their digests, and an array that a method only reads (or rewrites
// with the values it holds) repeats one 64 MiB period, so that every case but the
// sketch, whose two arrays are both rewritten, fits in 12 GiB. A case that needs more
// than the machine has available is skipped with a line saying so.
//
//   limit_run [--ci] [--list] [name ...]
// --ci runs the cases marked for CI, the JNI method and its straightforward form only;
// names select cases by prefix.
#include <jni.h>

#include <algorithm>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "effects/effects.h"
#include "enhance/enhance.h"
#include "fake_jni.h"
#include "pixel.h"
#include "print/print.h"
#include "tone/tone.h"

extern "C" {
jintArray Java_cn_velquarn_app_imageStudio_BitmapJniUtil_convertGray(JNIEnv*, jclass, jintArray, jint, jint);
jintArray Java_cn_velquarn_app_imageStudio_BitmapJniUtil_convertSingle(JNIEnv*, jclass, jintArray, jint, jint);
jintArray Java_cn_velquarn_app_imageStudio_BitmapJniUtil_convertInk(JNIEnv*, jclass, jintArray, jint, jint);
jintArray Java_cn_velquarn_app_imageStudio_BitmapJniUtil_convertNegative(JNIEnv*, jclass, jintArray, jint, jint);
jintArray Java_cn_velquarn_app_imageStudio_BitmapJniUtil_convertRelief(JNIEnv*, jclass, jintArray, jint, jint);
jintArray Java_cn_velquarn_app_imageStudio_BitmapJniUtil_doDither(JNIEnv*, jclass, jintArray, jint, jint);
jintArray Java_cn_velquarn_app_imageStudio_BitmapJniUtil_convertStrokeByArr(JNIEnv*, jclass, jintArray, jintArray,
                                                                          jint, jint, jboolean);
jintArray Java_cn_velquarn_app_imageStudio_BitmapJniUtil_convertSketch(JNIEnv*, jclass, jintArray, jintArray, jint,
                                                                     jint);
jintArray Java_cn_velquarn_app_imageStudio_BitmapJniUtil_wordEnhance(JNIEnv*, jclass, jintArray, jintArray, jint,
                                                                   jint, jint, jint);
jintArray Java_cn_velquarn_app_imageStudio_BitmapJniUtil_ImageEnhance(JNIEnv*, jclass, jintArray, jintArray, jint,
                                                                    jint, jint, jint);
jbyteArray Java_cn_velquarn_app_imageStudio_BitmapJniUtil_convertArgbToGrayscale(JNIEnv*, jclass, jintArray, jint,
                                                                               jint, jint);
jbyteArray Java_cn_velquarn_app_imageStudio_BitmapJniUtil_createRawMonochromeData(JNIEnv*, jclass, jbyteArray,
                                                                                jint);
int __android_log_print(int priority, const char* tag, const char* format, ...);
}

namespace {

using bmp::Argb;
using bmp::PixelBuffer;
using fakejni::ElementDigest;
using fakejni::FakeVm;
using Digest = std::vector<uint64_t>;

constexpr int32_t kIntMax = std::numeric_limits<int32_t>::max();
constexpr int32_t kIntMin = std::numeric_limits<int32_t>::min();
constexpr size_t kPeriod = size_t(1) << 24;  // elements of a repeating array's period
constexpr double kGiB = 1024.0 * 1024.0 * 1024.0;

double gib(size_t bytes) { return double(bytes) / kGiB; }

double secondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double availableGib() {
  std::ifstream meminfo("/proc/meminfo");
  std::string key;
  double kib = 0;
  while (meminfo >> key >> kib) {
    if (key == "MemAvailable:") return kib / (1024.0 * 1024.0);
    meminfo.ignore(256, '\n');
  }
  return 0;
}

// splitmix64 of the index: every element differs, the same on every run.
uint64_t mix(uint64_t z) {
  z += 0x9E3779B97F4A7C15ull;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

void fillNoise(void* words, size_t n, uint64_t seed) {
  uint32_t* p = static_cast<uint32_t*>(words);
  for (size_t i = 0; i < n; ++i) p[i] = uint32_t(mix(seed * 0x100000000ull + i));
}

// Opaque grays that grayLevel maps to themselves, so that a gray pass rewrites every
// word with the value it holds (the stroke's input may then repeat).
void fillFixedGrays(void* words, size_t n, uint64_t seed) {
  std::vector<uint32_t> fixed;
  for (int32_t v = 0; v < 256; ++v) {
    if (bmp::grayLevel(v, v, v) == v) fixed.push_back(bmp::grayWord(255, uint32_t(v)));
  }
  uint32_t* p = static_cast<uint32_t*>(words);
  for (size_t i = 0; i < n; ++i) p[i] = fixed[mix(seed * 0x100000000ull + i) % fixed.size()];
}

// Dot bytes: mostly 0 and 1, now and then another value, which packs as 0.
void fillDots(void* bytes, size_t n, uint64_t seed) {
  int8_t* p = static_cast<int8_t*>(bytes);
  for (size_t i = 0; i < n; ++i) {
    const uint64_t r = mix(seed * 0x100000000ull + i);
    p[i] = (r & 15) == 0 ? int8_t(r >> 8) : int8_t(r & 1);
  }
}

Digest digestOf(const void* data, size_t count, size_t elementSize) {
  return ElementDigest::of(data, count, elementSize);
}

// Equal digests; otherwise says where the first difference lies.
bool same(const char* what, const Digest& got, const Digest& want) {
  if (got == want) return true;
  if (got.size() != want.size() || got.back() != want.back()) {
    std::printf("    %s: %" PRIu64 " elements, the straightforward form has %" PRIu64 "\n", what,
                got.empty() ? 0 : got.back(), want.empty() ? 0 : want.back());
    return false;
  }
  for (size_t c = 0; c + 1 < got.size(); ++c) {
    if (got[c] != want[c]) {
      std::printf("    %s differs from the straightforward form in elements %zu .. %zu\n", what,
                  c * ElementDigest::kChunk, (c + 1) * ElementDigest::kChunk - 1);
      break;
    }
  }
  return false;
}

// What a call left behind, in digests.
struct Outcome {
  Digest result;
  std::vector<Digest> arrays;
  uint64_t logs = 0, logLines = 0;
  double seconds = 0;
};

bool sameOutcome(const Outcome& got, const Outcome& want, const std::vector<const char*>& names) {
  bool ok = same("result", got.result, want.result);
  for (size_t a = 0; a < got.arrays.size(); ++a) ok = same(names[a], got.arrays[a], want.arrays[a]) && ok;
  if (got.logs != want.logs || got.logLines != want.logLines) {
    std::printf("    log: %" PRIu64 " lines, the straightforward form writes %" PRIu64 " (or other values)\n",
                got.logLines, want.logLines);
    ok = false;
  }
  return ok;
}

// The JNI call went through the frame cleanly: a result, no exception, every buffer
// released, no fault recorded.
bool cleanCall(FakeVm& vm, jarray result) {
  bool ok = true;
  if (result == nullptr || vm.exceptionPending()) {
    std::printf("    no result: %s %s\n", vm.pendingClass().c_str(), vm.pendingMessage().c_str());
    ok = false;
  }
  if (vm.outstandingBuffers() != 0) {
    std::printf("    %d buffers not released\n", vm.outstandingBuffers());
    ok = false;
  }
  for (const std::string& f : vm.faults()) {
    std::printf("    fault: %s\n", f.c_str());
    ok = false;
  }
  return ok;
}

// ---- the cases -----------------------------------------------------------------------

struct Case {
  std::string name;
  double needGib;
  bool ci;
  std::function<bool()> run;
};

using PictureMethod = jintArray (*)(JNIEnv*, jclass, jintArray, jint, jint);

// One array worked in place: JNI call, then the reference on the regenerated picture.
bool inPlaceCase(PictureMethod method, const std::function<void(PixelBuffer)>& reference, int32_t w,
                 int32_t h, const char* logFormat, const std::vector<bmp::simd::Target>& alsoTargets) {
  const size_t n = size_t(w) * size_t(h);
  const uint64_t seed = uint64_t(w) * 31 + uint64_t(h);
  FakeVm vm(fakejni::Storage::Direct);
  vm.digestOnly(true);
  vm.resetLogDigest();
  jintArray pixels = vm.newLargeIntArray(n, "pixels");
  Argb* e = static_cast<Argb*>(vm.storage(pixels));
  fillNoise(e, n, seed);

  Outcome got;
  auto start = std::chrono::steady_clock::now();
  jintArray result = method(vm.env(), nullptr, pixels, w, h);
  got.seconds = secondsSince(start);
  bool ok = cleanCall(vm, result);
  if (!ok) return false;
  got.result = vm.resultDigest(result);
  got.arrays = {digestOf(e, n, 4)};
  got.logs = vm.logDigest();
  got.logLines = vm.logCount();

  Outcome want;
  fillNoise(e, n, seed);
  vm.resetLogDigest();
  start = std::chrono::steady_clock::now();
  if (logFormat != nullptr) __android_log_print(4, "JNI", logFormat, int(w), int(h));
  reference(PixelBuffer{e, w, h});
  want.seconds = secondsSince(start);
  want.result = digestOf(e, n, 4);
  want.arrays = {want.result};
  want.logs = vm.logDigest();
  want.logLines = vm.logCount();
  ok = sameOutcome(got, want, {"pixels"});
  std::printf("    JNI %.1f s, straightforward form %.1f s\n", got.seconds, want.seconds);

  // The other vector targets of the dithering, on the plain buffer.
  for (bmp::simd::Target target : alsoTargets) {
    fillNoise(e, n, seed);
    start = std::chrono::steady_clock::now();
    bmp::doDitherOn(target, PixelBuffer{e, w, h});
    const double seconds = secondsSince(start);
    const char* name = bmp::simd::targetName(target);
    const bool targetOk = same(name, digestOf(e, n, 4), want.result);
    std::printf("    %s target %.1f s: %s\n", name, seconds, targetOk ? "same" : "DIFFERENT");
    ok = ok && targetOk;
  }
  return ok;
}

// CI runs the JNI method only: the other targets take as long again each.
bool gOtherTargets = true;

// Every vector target this machine runs besides the one the JNI method uses (the
// reference is the comparison itself).
std::vector<bmp::simd::Target> otherDitherTargets() {
  std::vector<bmp::simd::Target> targets;
  if (!gOtherTargets) return targets;
  for (int t = 0; t < bmp::simd::kTargetCount; ++t) {
    const auto target = bmp::simd::Target(t);
    if (target == bmp::simd::Target::Reference || target == bmp::simd::activeTarget()) continue;
    if (bmp::simd::targetCompiled(target) && bmp::simd::targetRuns(target)) targets.push_back(target);
  }
  return targets;
}

// Stroke: the picture repeats (fixed grays, rewritten as they are), outPixels is real.
bool strokeCase(int32_t w, int32_t h, bool lightEdges) {
  const size_t n = size_t(w) * size_t(h);
  const uint64_t seed = uint64_t(w) * 37 + uint64_t(h);
  FakeVm vm(fakejni::Storage::Direct);
  vm.digestOnly(true);
  jintArray pixels = vm.newRepeatingIntArray(n, kPeriod, "pixels");
  jintArray outPixels = vm.newLargeIntArray(n, "outPixels");
  Argb* in = static_cast<Argb*>(vm.storage(pixels));
  Argb* out = static_cast<Argb*>(vm.storage(outPixels));
  fillFixedGrays(in, std::min(n, kPeriod), seed);
  fillNoise(out, n, seed + 1);

  Outcome got;
  auto start = std::chrono::steady_clock::now();
  jintArray result = Java_cn_velquarn_app_imageStudio_BitmapJniUtil_convertStrokeByArr(
      vm.env(), nullptr, pixels, outPixels, w, h, lightEdges ? JNI_TRUE : JNI_FALSE);
  got.seconds = secondsSince(start);
  if (!cleanCall(vm, result)) return false;
  got.result = vm.resultDigest(result);
  got.arrays = {digestOf(out, n, 4), digestOf(in, n, 4)};

  Outcome want;
  fillFixedGrays(in, std::min(n, kPeriod), seed);
  fillNoise(out, n, seed + 1);
  start = std::chrono::steady_clock::now();
  bmp::convertStrokeReference(PixelBuffer{in, w, h}, out, lightEdges);
  want.seconds = secondsSince(start);
  want.result = digestOf(out, n, 4);
  want.arrays = {want.result, digestOf(in, n, 4)};
  const bool ok = sameOutcome(got, want, {"outPixels", "pixels"});
  std::printf("    JNI %.1f s, straightforward form %.1f s\n", got.seconds, want.seconds);
  return ok;
}

// Sketch: both arrays are rewritten, so both are real (16 GiB at the limit).
bool sketchCase(int32_t w, int32_t h) {
  const size_t n = size_t(w) * size_t(h);
  const uint64_t seed = uint64_t(w) * 41 + uint64_t(h);
  FakeVm vm(fakejni::Storage::Direct);
  vm.digestOnly(true);
  jintArray outPixels = vm.newLargeIntArray(n, "outPixels");
  jintArray pixels = vm.newLargeIntArray(n, "pixels");
  Argb* in = static_cast<Argb*>(vm.storage(pixels));
  Argb* out = static_cast<Argb*>(vm.storage(outPixels));
  fillNoise(in, n, seed);
  fillNoise(out, n, seed + 1);

  Outcome got;
  auto start = std::chrono::steady_clock::now();
  jintArray result =
      Java_cn_velquarn_app_imageStudio_BitmapJniUtil_convertSketch(vm.env(), nullptr, outPixels, pixels, w, h);
  got.seconds = secondsSince(start);
  if (!cleanCall(vm, result)) return false;
  got.result = vm.resultDigest(result);
  got.arrays = {digestOf(out, n, 4), digestOf(in, n, 4)};

  Outcome want;
  fillNoise(in, n, seed);
  fillNoise(out, n, seed + 1);
  start = std::chrono::steady_clock::now();
  bmp::convertSketchReference(out, PixelBuffer{in, w, h});
  want.seconds = secondsSince(start);
  want.result = digestOf(out, n, 4);
  want.arrays = {want.result, digestOf(in, n, 4)};
  const bool ok = sameOutcome(got, want, {"outPixels", "pixels"});
  std::printf("    JNI %.1f s, straightforward form %.1f s\n", got.seconds, want.seconds);
  return ok;
}

using EnhanceMethod = jintArray (*)(JNIEnv*, jclass, jintArray, jintArray, jint, jint, jint, jint);

// wordEnhance and ImageEnhance: the picture is only read, so it repeats; outPixels is
// real and keeps its content wherever the region does not reach.
bool enhanceCase(bool photo, int32_t w, int32_t h, int32_t radius, int32_t maxGain) {
  const size_t n = size_t(w) * size_t(h);
  const uint64_t seed = uint64_t(w) * 43 + uint64_t(h) + uint64_t(uint32_t(radius));
  FakeVm vm(fakejni::Storage::Direct);
  vm.digestOnly(true);
  vm.resetLogDigest();
  jintArray pixels = vm.newRepeatingIntArray(n, kPeriod, "pixels");
  jintArray outPixels = vm.newLargeIntArray(n, "outPixels");
  Argb* in = static_cast<Argb*>(vm.storage(pixels));
  Argb* out = static_cast<Argb*>(vm.storage(outPixels));
  fillNoise(in, std::min(n, kPeriod), seed);
  fillNoise(out, n, seed + 1);
  const Digest pristine = digestOf(in, n, 4);

  const EnhanceMethod method = photo ? Java_cn_velquarn_app_imageStudio_BitmapJniUtil_ImageEnhance
                                     : Java_cn_velquarn_app_imageStudio_BitmapJniUtil_wordEnhance;
  Outcome got;
  auto start = std::chrono::steady_clock::now();
  jintArray result = method(vm.env(), nullptr, pixels, outPixels, w, h, radius, maxGain);
  got.seconds = secondsSince(start);
  if (!cleanCall(vm, result)) return false;
  got.result = vm.resultDigest(result);
  got.arrays = {digestOf(out, n, 4), digestOf(in, n, 4)};
  got.logs = vm.logDigest();
  got.logLines = vm.logCount();

  Outcome want;
  fillNoise(out, n, seed + 1);
  vm.resetLogDigest();
  start = std::chrono::steady_clock::now();
  if (photo) {
    __android_log_print(4, "JNI", "ImageEnhance  %d", int(maxGain));
    bmp::enhance::imageEnhance(in, out, w, h, radius, maxGain, bmp::simd::Target::Reference);
  } else {
    bmp::enhance::wordEnhance(in, out, w, h, radius, maxGain, bmp::simd::Target::Reference);
  }
  want.seconds = secondsSince(start);
  want.result = digestOf(out, n, 4);
  want.arrays = {want.result, pristine};
  want.logs = vm.logDigest();
  want.logLines = vm.logCount();
  const bool ok = sameOutcome(got, want, {"outPixels", "pixels"});
  std::printf("    JNI %.1f s, straightforward form %.1f s, %" PRIu64 " log lines\n", got.seconds,
              want.seconds, got.logLines);
  return ok;
}

// The dot byte map: the picture is read, the reference runs over bands of rows.
bool dotMapCase(int32_t w, int32_t h, int32_t lineWidth) {
  const size_t n = size_t(w) * size_t(h);
  const uint64_t seed = uint64_t(w) * 47 + uint64_t(h);
  FakeVm vm(fakejni::Storage::Direct);
  vm.digestOnly(true);
  jintArray pixels = vm.newLargeIntArray(n, "pixels");
  Argb* in = static_cast<Argb*>(vm.storage(pixels));
  fillNoise(in, n, seed);
  const Digest pristine = digestOf(in, n, 4);

  Outcome got;
  auto start = std::chrono::steady_clock::now();
  jbyteArray result = Java_cn_velquarn_app_imageStudio_BitmapJniUtil_convertArgbToGrayscale(
      vm.env(), nullptr, pixels, w, h, lineWidth);
  got.seconds = secondsSince(start);
  if (!cleanCall(vm, result)) return false;
  got.result = vm.resultDigest(result);
  got.arrays = {digestOf(in, n, 4)};

  Outcome want;
  start = std::chrono::steady_clock::now();
  const int32_t band = std::max<int32_t>(1, int32_t((size_t(1) << 26) / size_t(std::max(lineWidth, 1))));
  std::vector<uint8_t> dots(size_t(std::min(band, std::max(h, 1))) * size_t(lineWidth));
  ElementDigest digest(1);
  for (int32_t y0 = 0; y0 < h; y0 = h - y0 > band ? y0 + band : h) {
    const int32_t rows = std::min(band, h - y0);
    bmp::convertArgbToGrayscaleReference(in + size_t(y0) * size_t(w), w, rows, lineWidth, dots.data());
    digest.add(dots.data(), size_t(rows) * size_t(lineWidth));
  }
  want.seconds = secondsSince(start);
  want.result = digest.finish();
  want.arrays = {pristine};
  const bool ok = sameOutcome(got, want, {"pixels"});
  std::printf("    JNI %.1f s, straightforward form %.1f s\n", got.seconds, want.seconds);
  return ok;
}

bool packCase(int32_t length) {
  const uint64_t seed = uint64_t(length);
  FakeVm vm(fakejni::Storage::Direct);
  vm.digestOnly(true);
  jbyteArray dots = vm.newLargeByteArray(size_t(length), "dots");
  int8_t* d = static_cast<int8_t*>(vm.storage(dots));
  fillDots(d, size_t(length), seed);
  const Digest pristine = digestOf(d, size_t(length), 1);

  Outcome got;
  auto start = std::chrono::steady_clock::now();
  jbyteArray result = Java_cn_velquarn_app_imageStudio_BitmapJniUtil_createRawMonochromeData(vm.env(), nullptr,
                                                                                             dots, length);
  got.seconds = secondsSince(start);
  if (!cleanCall(vm, result)) return false;
  got.result = vm.resultDigest(result);
  got.arrays = {digestOf(d, size_t(length), 1)};

  Outcome want;
  std::vector<uint8_t> packed(static_cast<size_t>(length));
  start = std::chrono::steady_clock::now();
  bmp::createRawMonochromeDataReference(d, length, packed.data());
  want.seconds = secondsSince(start);
  want.result = digestOf(packed.data(), packed.size(), 1);
  want.arrays = {pristine};
  const bool ok = sameOutcome(got, want, {"dots"});
  std::printf("    JNI %.1f s, straightforward form %.1f s\n", got.seconds, want.seconds);
  return ok;
}

struct Size {
  int32_t w, h;
};
const Size kSizes[] = {{1, kIntMax}, {kIntMax, 1}, {46340, 46340}};

std::string sizeName(int32_t w, int32_t h) { return std::to_string(w) + "x" + std::to_string(h); }

double pictureGib(int32_t w, int32_t h, int arrays) { return arrays * gib(size_t(w) * size_t(h) * 4); }

std::vector<Case> allCases() {
  std::vector<Case> cases;
  struct Tone {
    const char* name;
    PictureMethod method;
    std::function<void(PixelBuffer)> reference;
  };
  const Tone tones[] = {
      {"convertGray", Java_cn_velquarn_app_imageStudio_BitmapJniUtil_convertGray,
       [](PixelBuffer p) { bmp::convertGrayReference(p.pixels, p.pixels, p.width, p.height); }},
      {"convertSingle", Java_cn_velquarn_app_imageStudio_BitmapJniUtil_convertSingle,
       [](PixelBuffer p) { bmp::convertSingleReference(p); }},
      {"convertInk", Java_cn_velquarn_app_imageStudio_BitmapJniUtil_convertInk,
       [](PixelBuffer p) { bmp::convertInkReference(p); }},
      {"convertNegative", Java_cn_velquarn_app_imageStudio_BitmapJniUtil_convertNegative,
       [](PixelBuffer p) { bmp::convertNegativeReference(p); }},
      {"convertRelief", Java_cn_velquarn_app_imageStudio_BitmapJniUtil_convertRelief,
       [](PixelBuffer p) { bmp::convertReliefReference(p); }},
  };
  for (const Tone& t : tones) {
    for (const Size& s : kSizes) {
      cases.push_back({std::string(t.name) + " " + sizeName(s.w, s.h), pictureGib(s.w, s.h, 1), false,
                       [t, s] { return inPlaceCase(t.method, t.reference, s.w, s.h, nullptr, {}); }});
    }
  }

  // doDither: the three shapes, and one pixel wide at the heights around the strips'
  // last whole strip (strips of 32, 16 and 8 rows by vector width: the largest multiples
  // of them below 2^31 are 2^31 - 32, - 16 and - 8).
  const auto ditherReference = [](PixelBuffer p) { bmp::doDitherReference(p); };
  std::vector<Size> ditherSizes(std::begin(kSizes), std::end(kSizes));
  for (int32_t h : {kIntMax - 1, kIntMax - 7, kIntMax - 15, kIntMax - 16, kIntMax - 17, kIntMax - 31}) {
    ditherSizes.push_back({1, h});
  }
  // CI runs the largest side, where a strip loop written as a sum would overflow at
  // every strip height. The other targets run where their last strip ends 7 rows short
  // of the picture's end or at it.
  for (const Size& s : ditherSizes) {
    const bool ci = s.w == 1 && s.h == kIntMax;
    const bool others = s.w == 1 && (s.h == kIntMax || s.h == kIntMax - 7);
    cases.push_back({"doDither " + sizeName(s.w, s.h), pictureGib(s.w, s.h, 1), ci,
                     [s, ditherReference, others] {
                       return inPlaceCase(Java_cn_velquarn_app_imageStudio_BitmapJniUtil_doDither,
                                          ditherReference, s.w, s.h, "  doDither %d %d",
                                          others ? otherDitherTargets() : std::vector<bmp::simd::Target>{});
                     }});
  }

  for (const Size& s : kSizes) {
    const bool light = s.w != kIntMax;
    cases.push_back({"convertStrokeByArr " + sizeName(s.w, s.h), pictureGib(s.w, s.h, 1), false,
                     [s, light] { return strokeCase(s.w, s.h, light); }});
  }
  for (const Size& s : kSizes) {
    cases.push_back({"convertSketch " + sizeName(s.w, s.h), pictureGib(s.w, s.h, 2), false,
                     [s] { return sketchCase(s.w, s.h); }});
  }
  struct EnhanceArgs {
    int32_t w, h, radius, maxGain;
  };
  const EnhanceArgs enhanceArgs[] = {
      {1, kIntMax, 1, 3},           {kIntMax, 1, 1, 3},           {46340, 46340, 1, 3},
      {46340, 46340, kIntMax, kIntMin}, {46340, 46340, kIntMin, kIntMax},
  };
  for (bool photo : {false, true}) {
    for (const EnhanceArgs& a : enhanceArgs) {
      cases.push_back({std::string(photo ? "ImageEnhance " : "wordEnhance ") + sizeName(a.w, a.h) + " radius " +
                           std::to_string(a.radius) + " maxGain " + std::to_string(a.maxGain),
                       pictureGib(a.w, a.h, 1), false,
                       [photo, a] { return enhanceCase(photo, a.w, a.h, a.radius, a.maxGain); }});
    }
  }
  struct DotArgs {
    int32_t w, h, lineWidth;
  };
  const DotArgs dotArgs[] = {{1, kIntMax, 1}, {kIntMax, 1, kIntMax}, {46340, 46340, 46340},
                             {46340, 46340, 46341}, {1, 1073741823, 2}};
  for (const DotArgs& a : dotArgs) {
    const double need = pictureGib(a.w, a.h, 1) + gib(std::min<size_t>(size_t(a.lineWidth) * size_t(a.h),
                                                                       std::max<size_t>(size_t(a.lineWidth), size_t(1) << 26)));
    cases.push_back({"convertArgbToGrayscale " + sizeName(a.w, a.h) + " lineWidth " + std::to_string(a.lineWidth),
                     need, false, [a] { return dotMapCase(a.w, a.h, a.lineWidth); }});
  }
  for (int32_t length : {kIntMax, kIntMax - 7}) {
    cases.push_back({"createRawMonochromeData " + std::to_string(length), 2 * gib(size_t(length)), false,
                     [length] { return packCase(length); }});
  }
  return cases;
}

}  // namespace

int main(int argc, char** argv) {
  bool ciOnly = false, list = false;
  std::vector<std::string> names;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--ci") {
      ciOnly = true;
      gOtherTargets = false;
    } else if (arg == "--list") {
      list = true;
    } else {
      names.push_back(arg);
    }
  }
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  const auto start = std::chrono::steady_clock::now();
  int failed = 0, passed = 0, skipped = 0;
  for (const Case& c : allCases()) {
    if (ciOnly && !c.ci) continue;
    if (!names.empty() && std::none_of(names.begin(), names.end(), [&](const std::string& n) {
          return c.name.compare(0, n.size(), n) == 0;
        })) {
      continue;
    }
    if (list) {
      std::printf("%s (%.1f GiB)%s\n", c.name.c_str(), c.needGib, c.ci ? " [ci]" : "");
      continue;
    }
    const double available = availableGib();
    if (available < c.needGib + 0.5) {
      std::printf("SKIP %s: needs %.1f GiB, %.1f GiB available\n", c.name.c_str(), c.needGib, available);
      ++skipped;
      continue;
    }
    std::printf("RUN  %s\n", c.name.c_str());
    const auto caseStart = std::chrono::steady_clock::now();
    const bool ok = c.run();
    std::printf("%s %s (%.0f s)\n", ok ? "OK  " : "FAIL", c.name.c_str(), secondsSince(caseStart));
    (ok ? passed : failed) += 1;
  }
  if (list) return 0;
  if (passed + failed + skipped == 0) {
    std::printf("limit run: no case matches\n");
    return 2;
  }
  std::printf("limit run: %d passed, %d failed, %d skipped, %.0f s\n", passed, failed, skipped,
              secondsSince(start));
  return failed == 0 ? 0 : 1;
}
