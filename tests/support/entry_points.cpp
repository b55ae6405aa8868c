/*
 * Turns a seed into reproducible library calls, and turns what a call shows into bytes that can be
 * compared. A runner from entryPoints() seeds an Rng, draws arguments from it in a fixed order and
 * appends the results to a Transcript. The JNI runners go through seededCall, then invoke, which
 * builds a fresh fake VM for the call, then JniOutcome::record; the plain functions are called
 * directly in loops. Because the draws share one generator, adding, dropping or reordering a draw
 * changes the inputs after it, and with them any hash taken of the transcript.
 */
#include "entry_points.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "weak_entry_points.h"

namespace robust {

// The state moves by an odd constant modulo 2^64, so it passes through all 2^64 values before it
// repeats. The shifts and multiplications scramble only the returned value and do not feed back
// into the state.
uint64_t Rng::next() {
  uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

// Consumes one draw whatever n is, so below(1) also advances the generator.
uint32_t Rng::below(uint32_t n) { return uint32_t(next() % n); }

// The span is computed in 64 bits because the full int range has 2^32 values, one more than a
// uint32_t can hold. For -12 and 12 the span is 25, and a remainder of 24 gives 12. It needs lo <=
// hi: with hi = lo - 1 the span is 0 and the modulo divides by zero.
int32_t Rng::between(int32_t lo, int32_t hi) {
  const uint64_t span = uint64_t(int64_t(hi) - int64_t(lo)) + 1;
  return int32_t(int64_t(lo) + int64_t(next() % span));
}

// Passing an earlier result as `hash` continues it: hashing "a" and then "b" this way equals
// hashing "ab". With size 0 the hash comes back unchanged and data is not read.
uint64_t fnv1a(const void* data, size_t size, uint64_t hash) {
  const auto* p = static_cast<const uint8_t*>(data);
  for (size_t i = 0; i < size; ++i) {
    hash ^= p[i];
    hash *= 0x100000001b3ull;
  }
  return hash;
}

namespace {

// The shift by 24 already drops the upper bits of a, while r, g and b need masks to keep them out
// of their neighbours. word(255, 1, 2, 3) gives 0xFF010203.
int32_t word(uint32_t a, uint32_t r, uint32_t g, uint32_t b) {
  return int32_t((a << 24) | ((r & 0xFFu) << 16) | ((g & 0xFFu) << 8) | (b & 0xFFu));
}

uint32_t clampByte(int32_t v) { return v < 0 ? 0u : v > 255 ? 255u : uint32_t(v); }

}  // namespace

// Eight values are drawn before the first pixel whatever the kind, even where the kind ignores
// them. After that Noise and Gray take one draw per pixel, Smooth takes four and the others none,
// so the generator's position on return depends on kind and size.
std::vector<int32_t> makePicture(Rng& rng, int32_t width, int32_t height, PictureKind kind) {
  // A zero or negative side gives an empty picture, and the loops below then write nothing. The
  // product is taken in size_t, so it cannot overflow an int.
  const size_t n = width > 0 && height > 0 ? size_t(width) * size_t(height) : 0;
  std::vector<int32_t> p(n);
  const int32_t blocks = 1 + int32_t(rng.below(4));
  uint32_t palette[4];
  for (uint32_t& c : palette) c = uint32_t(rng.next());
  const int32_t dx = rng.between(-12, 12), dy = rng.between(-12, 12), base = rng.between(0, 255);
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      int32_t& w = p[size_t(y) * size_t(width) + size_t(x)];
      switch (kind) {
        case PictureKind::Noise:
          w = int32_t(uint32_t(rng.next()));
          break;
        case PictureKind::Gray: {
          const uint32_t v = rng.below(256);
          w = word(255, v, v, v);
          break;
        }
        case PictureKind::Smooth: {
          // One draw per statement: the order of evaluation of arguments differs
          // between compilers, and the pictures must not.
          const int32_t v = base + dx * x + dy * y;
          const uint32_t a = rng.below(256);
          const uint32_t r = clampByte(v + rng.between(-3, 3));
          // Green climbs at half the rate of red, and blue runs the other way. With base 100, dx
          // 10, dy 0 and x 20, v is 300: red clamps to 255, green lies near 150 and blue clamps to
          // 0.
          const uint32_t g = clampByte(v / 2 + rng.between(-3, 3));
          const uint32_t b = clampByte(255 - v + rng.between(-3, 3));
          w = word(a, r, g, b);
          break;
        }
        case PictureKind::FewLevels:
          // Colours come in 3 by 3 blocks, and `blocks` shifts the palette from one row of blocks
          // to the next. With blocks = 2, the pixel x = 7, y = 4 gets (2 + 1 * 2) % 4 = 0. With
          // blocks = 4 the shift vanishes and the picture becomes vertical stripes.
          w = int32_t(palette[size_t(((x / 3) + (y / 3) * blocks) % 4)]);
          break;
        case PictureKind::Black:
          w = int32_t(0xFF000000u);
          break;
        case PictureKind::White:
          w = -1;
          break;
      }
    }
  }
  return p;
}

// The length goes first so that neighbouring texts cannot run together: "ab", "c" and "a", "bc"
// give different bytes.
void Transcript::text(const std::string& s) {
  u32(uint32_t(s.size()));
  data_.insert(data_.end(), s.begin(), s.end());
}

// Shifting out the bytes keeps the layout independent of the host's byte order: 0x01020304 is
// stored as 04 03 02 01.
void Transcript::u32(uint32_t v) {
  for (int i = 0; i < 4; ++i) data_.push_back(uint8_t(v >> (8 * i)));
}

void Transcript::u64(uint64_t v) {
  for (int i = 0; i < 8; ++i) data_.push_back(uint8_t(v >> (8 * i)));
}

// The exact bits are kept, so a difference in the last bit or between 0.0 and -0.0 shows in the
// transcript.
void Transcript::f64(double v) {
  uint64_t bits = 0x7FF8000000000000ull;
  if (!std::isnan(v)) std::memcpy(&bits, &v, sizeof bits);
  u64(bits);
}

void Transcript::ints(const std::vector<int32_t>& v) {
  u32(uint32_t(v.size()));
  for (int32_t x : v) u32(uint32_t(x));
}

void Transcript::bytes(const std::vector<int8_t>& v) {
  u32(uint32_t(v.size()));
  for (int8_t x : v) data_.push_back(uint8_t(x));
}

// ---------------------------------------------------------------------------------------
// JNI methods

namespace {

// Lets functions of different signatures share one table. Converting a function pointer to another
// function type and back restores it, but a call through the erased type is undefined, so it must
// pass through restore first.
template <typename F>
void (*erase(F* f))() {
  return reinterpret_cast<void (*)()>(f);
}

// F must be the exact signature the pointer had before erase. Nothing checks this; the Shape
// stored beside the pointer is what selects F in invoke.
template <typename F>
F* restore(void (*f)()) {
  return reinterpret_cast<F*>(f);
}

using PictureFn = jintArray(JNIEnv*, jclass, jintArray, jint, jint);
using StrokeFn = jintArray(JNIEnv*, jclass, jintArray, jintArray, jint, jint, jboolean);
using SketchFn = jintArray(JNIEnv*, jclass, jintArray, jintArray, jint, jint);
using EnhanceFn = jintArray(JNIEnv*, jclass, jintArray, jintArray, jint, jint, jint, jint);
using DotBytesFn = jbyteArray(JNIEnv*, jclass, jintArray, jint, jint, jint);
using PackFn = jbyteArray(JNIEnv*, jclass, jbyteArray, jint);

bool usesOutPixels(Shape s) { return s == Shape::Stroke || s == Shape::Sketch || s == Shape::Enhance; }

}  // namespace

// The shape in a row must match the signature of its function. erase takes any function pointer,
// so a wrong pairing still compiles and only goes wrong when invoke makes the call.
const std::vector<JniMethod>& jniMethods() {
#define ROBUST_JNI(name) Java_cn_velquarn_app_imageStudio_BitmapJniUtil_##name
  static const std::vector<JniMethod> methods = {
      {"convertGray", Shape::Picture, erase(&ROBUST_JNI(convertGray))},
      {"convertStrokeByArr", Shape::Stroke, erase(&ROBUST_JNI(convertStrokeByArr))},
      {"convertRelief", Shape::Picture, erase(&ROBUST_JNI(convertRelief))},
      {"convertSingle", Shape::Picture, erase(&ROBUST_JNI(convertSingle))},
      {"convertSketch", Shape::Sketch, erase(&ROBUST_JNI(convertSketch))},
      {"convertInk", Shape::Picture, erase(&ROBUST_JNI(convertInk))},
      {"convertNegative", Shape::Picture, erase(&ROBUST_JNI(convertNegative))},
      {"wordEnhance", Shape::Enhance, erase(&ROBUST_JNI(wordEnhance))},
      {"ImageEnhance", Shape::Enhance, erase(&ROBUST_JNI(ImageEnhance))},
      {"doDither", Shape::Picture, erase(&ROBUST_JNI(doDither))},
      {"convertArgbToGrayscale", Shape::DotBytes, erase(&ROBUST_JNI(convertArgbToGrayscale))},
      {"createRawMonochromeData", Shape::Pack, erase(&ROBUST_JNI(createRawMonochromeData))},
  };
#undef ROBUST_JNI
  return methods;
}

// The null flag tells a null result from an empty array: null writes a 1 and no result, while an
// empty array writes a 0 followed by a count of 0. The order of the fields is part of the format,
// so changing it changes the hashes.
void JniOutcome::record(Transcript& out) const {
  out.u32(returnedNull ? 1u : 0u);
  if (!returnedNull) {
    if (intResult) out.ints(intValues);
    else out.bytes(byteValues);
  }
  // An array that was not passed to the method is recorded like an empty one, as a count of zero.
  out.ints(pixelsAfter);
  out.ints(outPixelsAfter);
  out.bytes(dotsAfter);
  out.u32(uint32_t(logLines.size()));
  for (const std::string& line : logLines) out.text(line);
  out.text(exceptionClass);
  out.text(exceptionMessage);
  out.u32(uint32_t(faults.size()));
  for (const std::string& f : faults) out.text(f);
}

// method.fn must not be null. Everything worth keeping is copied into the outcome before the
// return, because the VM and its arrays are destroyed there.
JniOutcome invoke(const JniMethod& method, const JniCall& call, fakejni::Storage storage) {
  fakejni::FakeVm vm(storage);
  JNIEnv* env = vm.env();
  vm.failElementsCall(call.failElements);
  vm.failNewArrayCall(call.failNewArray);
  const Shape shape = method.shape;
  jintArray pixels = nullptr, outPixels = nullptr;
  jbyteArray dots = nullptr;
  // Input arrays are made by the VM directly and not through the JNI table, so they do not count
  // towards the injected NewArray failure: index 0 means the first array that the library itself
  // creates.
  if (shape != Shape::Pack && !call.nullPixels) pixels = vm.newIntArray(call.pixels, "pixels");
  if (usesOutPixels(shape) && !call.nullOutPixels) outPixels = vm.newIntArray(call.outPixels, "outPixels");
  if (shape == Shape::Pack && !call.nullDots) dots = vm.newByteArray(call.dots, "dots");

  JniOutcome o;
  jarray result = nullptr;
  switch (shape) {
    case Shape::Picture:
      result = restore<PictureFn>(method.fn)(env, nullptr, pixels, call.width, call.height);
      break;
    case Shape::Stroke:
      result = restore<StrokeFn>(method.fn)(env, nullptr, pixels, outPixels, call.width, call.height,
                                            jboolean(call.lightEdges));
      break;
    case Shape::Sketch:
      // This signature takes the output array first. Both are jintArray, so the compiler would
      // accept them swapped.
      result = restore<SketchFn>(method.fn)(env, nullptr, outPixels, pixels, call.width, call.height);
      break;
    case Shape::Enhance:
      result = restore<EnhanceFn>(method.fn)(env, nullptr, pixels, outPixels, call.width, call.height,
                                             call.extra, call.maxGain);
      break;
    case Shape::DotBytes:
      // Selects vm.bytes for the result below; vm.ints would pack four bytes of a byte array into
      // one int.
      o.intResult = false;
      result = restore<DotBytesFn>(method.fn)(env, nullptr, pixels, call.width, call.height, call.extra);
      break;
    case Shape::Pack:
      o.intResult = false;
      result = restore<PackFn>(method.fn)(env, nullptr, dots, call.extra);
      break;
  }
  o.returnedNull = result == nullptr;
  if (result != nullptr) {
    if (o.intResult) o.intValues = vm.ints(result);
    else o.byteValues = vm.bytes(result);
  }
  if (pixels != nullptr) o.pixelsAfter = vm.ints(pixels);
  if (outPixels != nullptr) o.outPixelsAfter = vm.ints(outPixels);
  if (dots != nullptr) o.dotsAfter = vm.bytes(dots);
  o.logLines = vm.logLines();
  o.exceptionClass = vm.pendingClass();
  o.exceptionMessage = vm.pendingMessage();
  o.faults = vm.faults();
  // Counted after the method has returned, since holding a buffer during the call is normal.
  // Adding it to the faults puts a leak into the transcript as well.
  if (vm.outstandingBuffers() != 0)
    o.faults.push_back(std::to_string(vm.outstandingBuffers()) + " element buffers not released");
  return o;
}

// The first six variants use fixed tiny sizes, among them zero width and zero height; later ones
// draw a size. Both pictures are generated for every shape, even for Pack, which passes neither.
// The null flags and failure indices stay at their defaults. variant must not be negative, as it
// indexes kSizes.
JniCall seededCall(Shape shape, Rng& rng, int variant) {
  JniCall c;
  static const int32_t kSizes[][2] = {{1, 1}, {3, 1}, {1, 5}, {0, 4}, {4, 0}, {2, 2}};
  if (variant < int(std::size(kSizes))) {
    c.width = kSizes[variant][0];
    c.height = kSizes[variant][1];
  } else {
    c.width = rng.between(2, 40);
    c.height = rng.between(2, 32);
  }
  // Adding 0 or 1 to the variant makes successive variants move through the kinds: variant 5 gives
  // White, or wraps round to Noise.
  const auto kind = PictureKind((variant + int(rng.below(2))) % kPictureKinds);
  c.pixels = makePicture(rng, c.width, c.height, kind);
  // Noise makes unwritten elements visible: an element the method leaves alone keeps its random
  // value in outPixelsAfter.
  c.outPixels = makePicture(rng, c.width, c.height, PictureKind::Noise);
  switch (shape) {
    case Shape::Picture:
    case Shape::Sketch:
      break;
    case Shape::Stroke: {
      // 2 and 255 are neither JNI_FALSE nor JNI_TRUE; they reach the method unchanged, as jboolean
      // is an unsigned byte.
      static const uint8_t kFlags[] = {0, 1, 2, 255};
      c.lightEdges = kFlags[rng.below(4)];
      break;
    }
    case Shape::Enhance: {
      static const int32_t kGains[] = {-2, 0, 1, 3, 10, 200, 1000};
      // The radius is 0 to 3 in seven of eight calls and 4 to 6 otherwise. It is not tied to the
      // size, so a 1 by 1 picture can meet radius 3.
      c.extra = rng.below(8) == 0 ? rng.between(4, 6) : rng.between(0, 3);
      c.maxGain = rng.below(4) == 0 ? rng.between(0, 300) : kGains[rng.below(7)];
      break;
    }
    case Shape::DotBytes:
      // The line width is at least the picture's width: width 10 gives 10 to 18.
      c.extra = c.width + rng.between(0, 8);
      break;
    case Shape::Pack: {
      const int32_t length = variant < 8 ? variant : rng.between(0, 400);
      // The array may be up to two elements longer than the length passed in c.extra, so the two
      // sizes are not interchangeable.
      c.dots.resize(size_t(length) + rng.below(3));
      for (int8_t& d : c.dots) d = rng.below(5) == 0 ? int8_t(rng.next()) : int8_t(rng.below(2));
      c.extra = length;
      break;
    }
  }
  return c;
}

// ---------------------------------------------------------------------------------------
// Plain functions

namespace {

constexpr int kPlainCases = 48;

// Mixes small values, the two int limits, byte values and the full range, because a uniform draw
// would hardly ever hit the limits. Each case takes two draws in total.
int32_t anyInt(Rng& rng) {
  switch (rng.below(4)) {
    case 0: return rng.between(-5, 5);
    case 1: return rng.below(2) ? std::numeric_limits<int32_t>::min() : std::numeric_limits<int32_t>::max();
    case 2: return rng.between(0, 255);
    default: return int32_t(uint32_t(rng.next()));
  }
}

struct StatsPicture {
  int32_t width, height;
  std::vector<int32_t> words;
};

// Both sides are at least 1, which rectIn relies on when it draws an origin from 0 to side - 1.
StatsPicture statsPicture(Rng& rng) {
  StatsPicture p;
  p.width = rng.between(1, 24);
  p.height = rng.between(1, 24);
  p.words = makePicture(rng, p.width, p.height, PictureKind(rng.below(kPictureKinds)));
  return p;
}

// A rectangle inside the picture; now and then an empty one or one with a negative side.
WindowRect rectIn(Rng& rng, const StatsPicture& p) {
  WindowRect r;
  r.x = rng.between(0, p.width - 1);
  r.y = rng.between(0, p.height - 1);
  // The origin is drawn first because it limits the sides: in a picture 10 wide, x = 7 leaves a
  // width of 1 to 3.
  r.width = rng.between(1, p.width - r.x);
  r.height = rng.between(1, p.height - r.y);
  switch (rng.below(10)) {
    case 0: r.width = 0; break;
    case 1: r.height = -rng.between(1, 3); break;
    case 2: r.width = -rng.between(1, 3); r.height = -rng.between(1, 3); break;
    default: break;
  }
  return r;
}

// The mean as the statistics define it, from a plain loop: the sum over the rectangle
// divided by N once (photo) or twice (text).
double plainMean(const StatsPicture& p, const WindowRect& r, int channel, int divisions) {
  double sum = 0.0;
  for (int32_t y = 0; y < r.height; ++y)
    for (int32_t x = 0; x < r.width; ++x)
      sum += double((uint32_t(p.words[size_t(r.y + y) * size_t(p.width) + size_t(r.x + x)]) >> (8 * channel)) & 0xFFu);
  // N is the product of the sides, not a count of visited pixels. A zero side gives 0 / 0, a NaN;
  // sides of -2 and -3 give N = 6 and a mean of 0.
  const double n = double(r.width * r.height);
  // Dividing twice can round differently from sum / (n * n). Four pixels of 100 give 100 after one
  // division and 25 after two.
  return divisions == 2 ? sum / n / n : sum / n;
}

// Two of the eight entries, 3 and -1, lie outside the channels 0 to 2, so about a quarter of the
// draws test that case.
int32_t anyChannel(Rng& rng) {
  static const int32_t kChannels[] = {0, 1, 2, 0, 1, 2, 3, -1};
  return kChannels[rng.below(8)];
}

// Maps a channel to its byte within the pixel word: channel 0 gives 2, which plainMean turns into
// a shift of 16, the red byte of word(). Other values fall through to 0, so runStats checks the
// range first.
int photoShift(int32_t channel) { return channel == 0 ? 2 : channel == 1 ? 1 : 0; }

// The picture, rectangle, channel and free mean are drawn whatever `which` is, so equal seeds give
// an average function and its variance function the same inputs.
void runStats(uint64_t seed, Transcript& out, int which) {
  Rng rng(seed);
  for (int picture = 0; picture < 4; ++picture) {
    const StatsPicture p = statsPicture(rng);
    const auto* words = reinterpret_cast<const uint32_t*>(p.words.data());
    const auto* bytes = reinterpret_cast<const uint8_t*>(p.words.data());
    for (int i = 0; i < 12; ++i) {
      const WindowRect r = rectIn(rng, p);
      const int32_t channel = anyChannel(rng);
      // Reaches from about -309 to 309 with a fraction, so the variance is also tested with means
      // that no byte values could produce.
      const double freeMean = double(rng.between(-30000, 30000)) / 97.0;
      switch (which) {
        case 0: out.f64(GetAvgOfWordEnhance(&r, p.width, words)); break;
        case 1:
          out.f64(GetVarianceOfWordEnhance(&r, p.width, words, plainMean(p, r, 0, 2)));
          out.f64(GetVarianceOfWordEnhance(&r, p.width, words, freeMean));
          break;
        case 2: out.f64(GetAvgOfImageEnhance(&r, p.width, bytes, channel)); break;
        case 3: {
          const double own = channel >= 0 && channel <= 2 ? plainMean(p, r, photoShift(channel), 1) : 0.0;
          out.f64(GetVarianceOfImageEnhance(&r, p.width, bytes, channel, own));
          out.f64(GetVarianceOfImageEnhance(&r, p.width, bytes, channel, freeMean));
          break;
        }
      }
    }
  }
}

// The name sets entry points apart under one seed. Multiplying by an odd constant is reversible
// modulo 2^64, so different seeds stay different for the same name.
uint64_t seedFor(const char* name, uint64_t seed) {
  return fnv1a(name, std::strlen(name)) ^ (seed * 0xD1B54A32D192ED03ull);
}

}  // namespace

const std::vector<EntryPoint>& entryPoints() {
  static const std::vector<EntryPoint> all = [] {
    std::vector<EntryPoint> v;
    for (const JniMethod& m : jniMethods()) {
      v.push_back({m.name, m.fn != nullptr, true, [m](uint64_t seed, Transcript& out) {
                     Rng rng(seedFor(m.name, seed));
                     const JniCall call = seededCall(m.shape, rng, int(seed));
                     // The parity of the seed picks the buffer mode, and the seed is also the
                     // variant: seed 3 runs the 0 by 4 picture on direct buffers.
                     const auto storage = seed % 2 ? fakejni::Storage::Direct : fakejni::Storage::Copies;
                     invoke(m, call, storage).record(out);
                   }});
    }
    auto pairs = [](int (*f)(int, int)) {
      return [f](uint64_t seed, Transcript& out) {
        Rng rng(seed);
        for (int i = 0; i < kPlainCases; ++i) {
          // One pair in six is forced to be equal, a tie that independent draws would rarely
          // produce.
          const int32_t a = anyInt(rng), b = rng.below(6) == 0 ? a : anyInt(rng);
          out.u32(uint32_t(f(a, b)));
        }
      };
    };
    auto channel = [](int (*f)(int)) {
      return [f](uint64_t seed, Transcript& out) {
        Rng rng(seed);
        for (int i = 0; i < kPlainCases; ++i) out.u32(uint32_t(f(int32_t(uint32_t(rng.next())))));
      };
    };
    v.push_back({"min", &min != nullptr, false, pairs(&min)});
    v.push_back({"max", &max != nullptr, false, pairs(&max)});
    v.push_back({"alpha", &alpha != nullptr, false, channel(&alpha)});
    v.push_back({"red", &red != nullptr, false, channel(&red)});
    v.push_back({"green", &green != nullptr, false, channel(&green)});
    v.push_back({"blue", &blue != nullptr, false, channel(&blue)});
    v.push_back({"ARGB", &ARGB != nullptr, false, [](uint64_t seed, Transcript& out) {
                   Rng rng(seed);
                   for (int i = 0; i < kPlainCases; ++i) {
                     // The arguments are drawn into an array first, which fixes their order; drawn
                     // inside the call, the order would be up to the compiler.
                     int32_t args[4];
                     for (int32_t& a : args) a = rng.below(5) == 0 ? anyInt(rng) : rng.between(0, 255);
                     out.u32(uint32_t(ARGB(args[0], args[1], args[2], args[3])));
                   }
                 }});
    v.push_back({"GetAvgOfWordEnhance", &GetAvgOfWordEnhance != nullptr, false,
                 [](uint64_t seed, Transcript& out) { runStats(seedFor("word", seed), out, 0); }});
    v.push_back({"GetVarianceOfWordEnhance", &GetVarianceOfWordEnhance != nullptr, false,
                 [](uint64_t seed, Transcript& out) { runStats(seedFor("word", seed), out, 1); }});
    v.push_back({"GetAvgOfImageEnhance", &GetAvgOfImageEnhance != nullptr, false,
                 [](uint64_t seed, Transcript& out) { runStats(seedFor("photo", seed), out, 2); }});
    v.push_back({"GetVarianceOfImageEnhance", &GetVarianceOfImageEnhance != nullptr, false,
                 [](uint64_t seed, Transcript& out) { runStats(seedFor("photo", seed), out, 3); }});
    return v;
  }();
  return all;
}

}  // namespace robust
