// convertSketch: a pencil drawing, the gray picture dodged by its blurred negative.
#include <cmath>
#include <cstring>

#include "binding.h"
#include "effects/effects.h"
#include "effects/simd.h"
#include "spans.h"

namespace bmp {

float buildSketchWeights(float weights[121]) {
  const float m = -0.00125f;  // -1 / (2 sigma^2), sigma 20
  const double scale = double(0.01994711346924305f);  // 1 / (sigma sqrt(2 pi)) as a float
  float sum = 0.0f;
  for (int o = -kSketchReach; o <= kSketchReach; ++o) {
    const float fo = float(o);
    const float e = (fo * m) * fo;
    const float w = float(std::exp(double(e)) * scale);
    weights[o + kSketchReach] = w;
    sum = sum + w;
  }
  return sum;
}

void buildSketchKernel(float kernel[121]) {
  const float sum = buildSketchWeights(kernel);
  for (int i = 0; i < kSketchTaps; ++i) kernel[i] = kernel[i] / sum;
}

uint32_t colourDodge(uint32_t g, uint32_t b) {
  if (b >= 255) return 0;
  const uint32_t r = g + (b * g) / (255 - b);
  return r > 255 ? 255 : r;
}

namespace {

// One blurred element: the in-range taps of `line` (n elements `stride` apart) around
// position i, each product rounded before it is added, Z renormalising at the ends.
uint32_t blurAt(const Argb* line, int32_t n, size_t stride, int32_t i, const float* k) {
  float a = 0.0f;
  float z = 0.0f;
  for (int o = -kSketchReach; o <= kSketchReach; ++o) {
    // Tested before i + o is formed: it overflows within 60 of the end of a line of
    // 2^31 - 1.
    if (!spans::offsetInside(i, o, n)) continue;
    const int32_t j = i + o;
    const float v = float(line[size_t(j) * stride]);
    a = a + v * k[o + kSketchReach];
    z = z + k[o + kSketchReach];
  }
  // 0 <= a / z < 256 (a value never exceeds 255 and z is the sum of the same weights).
  return uint32_t(a / z);
}

}  // namespace

// The definition: gray and inverted gray, a horizontal then a vertical pass, each in
// place (left and upper taps read values the pass has already replaced), then the dodge.
void convertSketchReference(Argb* out, PixelBuffer p) {
  if (p.empty()) return;
  const size_t n = p.count();
  for (size_t i = 0; i < n; ++i) {
    const uint32_t g = uint32_t(grayLevelOf(p.pixels[i]));
    p.pixels[i] = 255 - g;
    out[i] = g;
  }
  float k[kSketchTaps];
  buildSketchKernel(k);
  for (int32_t y = 0; y < p.height; ++y) {
    Argb* row = &p.at(0, y);
    for (int32_t x = 0; x < p.width; ++x) row[x] = blurAt(row, p.width, 1, x, k);
  }
  for (int32_t x = 0; x < p.width; ++x) {
    Argb* column = &p.at(x, 0);
    for (int32_t y = 0; y < p.height; ++y) {
      column[size_t(y) * size_t(p.width)] = blurAt(column, p.height, size_t(p.width), y, k);
    }
  }
  for (size_t i = 0; i < n; ++i) out[i] = kOpaqueBlack | colourDodge(out[i], p.pixels[i]) * 0x010101u;
}

namespace {

using simd::f32x4;
using simd::f32x8;
using simd::i32x4;
using simd::f64x8;
using simd::i32x8;
using simd::u32x8;

// While the fast passes run, the elements of `pixels` hold the plain levels as float
// bit patterns (every level is a small integer, so the float is exact); the last loop
// before the dodge turns them back into integers.
//
// armv7's NEON unit flushes denormal floats to zero, which the blur lanes never see:
// every value is 0 or an integer 1-255 and every weight is at least k(60) = 2.2e-4, so
// each product is 0 or at least 2.2e-4; the sums add non-negative terms, so they are 0
// or at least their largest term; and A / Z with 0 < Z < 1 is 0 or at least A. All of
// them are 0 or normal numbers, where NEON rounds exactly as the scalar unit does.
BMP_ALWAYS_INLINE float floatAt(const Argb* p) {
  float f;
  std::memcpy(&f, p, sizeof f);
  return f;
}
BMP_ALWAYS_INLINE void setFloat(Argb* p, float f) { std::memcpy(p, &f, sizeof f); }

// Z of every position of a line of n elements: the single-precision sum, in increasing
// offset order, of the weights whose taps fall inside the line. Only the first and the
// last 60 positions differ from the full sum; short lines are tabled whole.
class EdgeSums {
 public:
  EdgeSums(int32_t n, const float* k) : n_(n) {
    if (n <= kWhole) {
      for (int32_t i = 0; i < n; ++i) whole_[i] = sumAt(i, k);
    } else {
      for (int32_t d = 0; d < kSketchReach; ++d) {
        head_[d] = sumAt(d, k);
        tail_[d] = sumAt(n - 1 - d, k);
      }
      full_ = sumAt(kSketchReach, k);
    }
  }
  float at(int32_t i) const {
    if (n_ <= kWhole) return whole_[i];
    if (i < kSketchReach) return head_[i];
    if (i >= n_ - kSketchReach) return tail_[n_ - 1 - i];
    return full_;
  }

 private:
  static constexpr int32_t kWhole = 4 * kSketchReach;
  float sumAt(int32_t i, const float* k) const {
    float z = 0.0f;
    for (int o = -kSketchReach; o <= kSketchReach; ++o) {
      if (spans::offsetInside(i, o, n_)) z = z + k[o + kSketchReach];
    }
    return z;
  }
  int32_t n_;
  float full_ = 0.0f;
  float head_[kSketchReach] = {}, tail_[kSketchReach] = {};
  float whole_[kWhole] = {};
};

// The blur's vectors: eight lanes where the registers are 256 bits wide, four where
// they are 128 bits wide (a wider vector there would live in memory, sums and all).
template <typename V>
struct Lanes;
#if BMP_HAVE_X86
template <>
struct Lanes<f32x8> {
  using Int = i32x8;
  static constexpr int32_t kCount = 8;
};
#endif
template <>
struct Lanes<f32x4> {
  using Int = i32x4;
  static constexpr int32_t kCount = 4;
};

// A window of a line's elements for G x L independent lines at once (lane l of vector g
// is line L g + l), 128 positions deep: the 121 taps of the current position fit, and
// position p lives in slot p % 128.
constexpr int32_t kRing = 128;

template <typename V, int G>
struct Ring {
  V slot[kRing][G];
};

// One blurred position i of a line of n for every lane: the taps in increasing offset
// order, each product rounded before it is added; then A / Z truncated.
template <typename V, int G>
BMP_ALWAYS_INLINE void blurPosition(Ring<V, G>& ring, int32_t i, int32_t n, const float* k, float z) {
  const int32_t lo = -spans::tapsBefore(i, kSketchReach);
  const int32_t hi = spans::tapsAfter(i, n, kSketchReach);
  V acc[G];
  for (int g = 0; g < G; ++g) acc[g] = V{};
  // The taps' slots run contiguously up to the end of the ring and on from its start.
  const int32_t first = (i + lo) & (kRing - 1);
  const int32_t taps = hi - lo + 1;
  const int32_t before = taps < kRing - first ? taps : kRing - first;
  const auto run = [&](const V (*slot)[G], const float* w, int32_t count) {
    for (int32_t t = 0; t < count; ++t) {
      for (int g = 0; g < G; ++g) acc[g] = acc[g] + slot[t][g] * w[t];
    }
  };
  run(ring.slot + first, k + lo + kSketchReach, before);
  run(ring.slot, k + lo + kSketchReach + before, taps - before);
  V* out = ring.slot[i & (kRing - 1)];
  for (int g = 0; g < G; ++g) out[g] = simd::convert<V>(simd::convert<typename Lanes<V>::Int>(acc[g] / z));
}

// The horizontal pass over `rows` rows (at most L G) from y0. Each row depends on
// itself only, so the rows go into the lanes (a row missing from the block is a lane of
// zeros); along a row every position reads the already blurred positions to its left.
// Transposes L x L lanes: lane j of m[i] trades places with lane i of m[j]. Pure
// permutations, so the values pass through unchanged.
BMP_ALWAYS_INLINE void transpose(f32x4 (&m)[4]) {
  const f32x4 t0 = __builtin_shufflevector(m[0], m[1], 0, 4, 1, 5);
  const f32x4 t1 = __builtin_shufflevector(m[0], m[1], 2, 6, 3, 7);
  const f32x4 t2 = __builtin_shufflevector(m[2], m[3], 0, 4, 1, 5);
  const f32x4 t3 = __builtin_shufflevector(m[2], m[3], 2, 6, 3, 7);
  m[0] = __builtin_shufflevector(t0, t2, 0, 1, 4, 5);
  m[1] = __builtin_shufflevector(t0, t2, 2, 3, 6, 7);
  m[2] = __builtin_shufflevector(t1, t3, 0, 1, 4, 5);
  m[3] = __builtin_shufflevector(t1, t3, 2, 3, 6, 7);
}

#if BMP_HAVE_X86
BMP_ALWAYS_INLINE void transpose(f32x8 (&m)[8]) {
  f32x8 t[8], u[8];
  for (int i = 0; i < 8; i += 2) {
    t[i] = __builtin_shufflevector(m[i], m[i + 1], 0, 8, 1, 9, 4, 12, 5, 13);
    t[i + 1] = __builtin_shufflevector(m[i], m[i + 1], 2, 10, 3, 11, 6, 14, 7, 15);
  }
  for (int i = 0; i < 8; i += 4) {
    u[i] = __builtin_shufflevector(t[i], t[i + 2], 0, 1, 8, 9, 4, 5, 12, 13);
    u[i + 1] = __builtin_shufflevector(t[i], t[i + 2], 2, 3, 10, 11, 6, 7, 14, 15);
    u[i + 2] = __builtin_shufflevector(t[i + 1], t[i + 3], 0, 1, 8, 9, 4, 5, 12, 13);
    u[i + 3] = __builtin_shufflevector(t[i + 1], t[i + 3], 2, 3, 10, 11, 6, 7, 14, 15);
  }
  for (int i = 0; i < 4; ++i) {
    m[i] = __builtin_shufflevector(u[i], u[i + 4], 0, 1, 2, 3, 8, 9, 10, 11);
    m[i + 4] = __builtin_shufflevector(u[i], u[i + 4], 4, 5, 6, 7, 12, 13, 14, 15);
  }
}
#endif

// The horizontal pass over `rows` rows (at most L G) from y0. Each row depends on
// itself only, so the rows go into the lanes (a row missing from the block is a lane of
// zeros); along a row every position reads the already blurred positions to its left.
// Positions go in and out of the ring L at a time, a square of L rows by L positions
// transposed in registers; the last positions of a row that are fewer than L, one by
// one. A position is written back once blurred, and never read again from the picture,
// while the positions read in ahead are still the originals.
template <typename V, int G>
BMP_ALWAYS_INLINE void blurRows(PixelBuffer p, int32_t y0, int32_t rows, const float* k, const EdgeSums& z) {
  constexpr int32_t L = Lanes<V>::kCount;
  Ring<V, G> ring;
  const int32_t w = p.width;
  const int32_t whole = w - w % L;  // positions that go in and out in squares
  const auto rowAt = [&](int32_t r, int32_t x) { return &p.at(x, y0 + r); };
  int32_t loaded = 0;
  for (int32_t x = 0; x < w; ++x) {
    while (loaded < w && spans::withinReach(loaded, x, kSketchReach)) {
      if (loaded < whole) {
        for (int g = 0; g < G; ++g) {
          V m[L];
          for (int32_t l = 0; l < L; ++l) {
            m[l] = L * g + l < rows ? simd::load<V>(rowAt(L * g + l, loaded)) : V{};
          }
          transpose(m);
          for (int32_t t = 0; t < L; ++t) ring.slot[(loaded + t) & (kRing - 1)][g] = m[t];
        }
        loaded += L;
      } else {
        V* e = ring.slot[loaded & (kRing - 1)];
        for (int g = 0; g < G; ++g) {
          for (int32_t l = 0; l < L; ++l) {
            const int32_t r = L * g + l;
            e[g][l] = r < rows ? floatAt(rowAt(r, loaded)) : 0.0f;
          }
        }
        ++loaded;
      }
    }
    blurPosition<V, G>(ring, x, w, k, z.at(x));
    if (x < whole) {
      if (x % L == L - 1) {
        const int32_t x0 = x - (L - 1);
        for (int g = 0; g < G; ++g) {
          V m[L];
          for (int32_t t = 0; t < L; ++t) m[t] = ring.slot[(x0 + t) & (kRing - 1)][g];
          transpose(m);
          for (int32_t l = 0; l < L && L * g + l < rows; ++l) simd::store(rowAt(L * g + l, x0), m[l]);
        }
      }
    } else {
      const V* e = ring.slot[x & (kRing - 1)];
      for (int g = 0; g < G; ++g) {
        for (int32_t l = 0; l < L && L * g + l < rows; ++l) setFloat(rowAt(L * g + l, x), e[g][l]);
      }
    }
  }
}

// The vertical pass over L G adjacent columns from x0: the columns go into the lanes,
// and down each column every row reads the already blurred rows above it.
template <typename V, int G>
BMP_ALWAYS_INLINE void blurColumns(PixelBuffer p, int32_t x0, const float* k, const EdgeSums& z) {
  constexpr int32_t L = Lanes<V>::kCount;
  Ring<V, G> ring;
  const int32_t h = p.height;
  int32_t loaded = 0;
  for (int32_t y = 0; y < h; ++y) {
    for (; loaded < h && spans::withinReach(loaded, y, kSketchReach); ++loaded) {
      V* e = ring.slot[loaded & (kRing - 1)];
      for (int g = 0; g < G; ++g) e[g] = simd::load<V>(&p.at(x0 + L * g, loaded));
    }
    blurPosition<V, G>(ring, y, h, k, z.at(y));
    const V* e = ring.slot[y & (kRing - 1)];
    for (int g = 0; g < G; ++g) simd::store(&p.at(x0 + L * g, y), e[g]);
  }
}

// A column too few for a vector of them, as the reference does it, on the floats.
void blurColumnScalar(PixelBuffer p, int32_t x, const float* k, const EdgeSums& z) {
  for (int32_t y = 0; y < p.height; ++y) {
    float a = 0.0f;
    for (int o = -kSketchReach; o <= kSketchReach; ++o) {
      if (!spans::offsetInside(y, o, p.height)) continue;
      a = a + floatAt(&p.at(x, y + o)) * k[o + kSketchReach];
    }
    setFloat(&p.at(x, y), float(int32_t(a / z.at(y))));
  }
}

// Six vectors per block keep six independent sums in flight at each tap, enough to
// cover the latency of the adds; with the products they fit in sixteen registers.
constexpr int kGroups = 6;

// The last rows, fewer than a full block: as few vectors as hold them.
template <typename V, int G>
BMP_ALWAYS_INLINE void blurLastRows(PixelBuffer p, int32_t y0, int32_t rest, const float* k, const EdgeSums& z) {
  if constexpr (G > 0) {
    if (rest > Lanes<V>::kCount * (G - 1)) {
      blurRows<V, G>(p, y0, rest, k, z);
    } else {
      blurLastRows<V, G - 1>(p, y0, rest, k, z);
    }
  }
}

template <typename V, int G>
BMP_ALWAYS_INLINE void blurColumnsFrom(PixelBuffer p, int32_t& x0, const float* k, const EdgeSums& z) {
  constexpr int32_t L = Lanes<V>::kCount;
  for (; spans::blockFits(x0, p.width, L * G); x0 += L * G) blurColumns<V, G>(p, x0, k, z);
}

// The dodge on lanes. The integer quotient (b g) / (255 - b) comes from a
// single-precision division, which gives it exactly: the numerator n is below 2^16 and
// the divisor d in 1 .. 255 are exact floats; where d does not divide n, n / d lies at
// least 1 / d from either neighbouring integer, while the rounding moves it by at most
// (n / d) 2^-24 < 1 / d, so truncation gives the integer quotient (and no value ever is
// a denormal). At b = 255 the divisor is replaced by 1 and the lane set to 0 (black).
template <bool kWide>
BMP_ALWAYS_INLINE u32x8 dodgeWords(i32x8 g, i32x8 b) {
  const i32x8 full = simd::equalMask<kWide>(b, i32x8{} + 255);
  const i32x8 d = simd::maxOf<kWide>(255 - b, i32x8{} + 1);
  const i32x8 q = simd::convert<i32x8>((simd::convert<f32x8>(b) * simd::convert<f32x8>(g)) / simd::convert<f32x8>(d));
  const i32x8 r = simd::minOf<kWide>(g + q, i32x8{} + 255) & ~full;
  return simd::spread(u32x8(r)) | kOpaqueBlack;
}

template <typename V, int kGroups>
BMP_ALWAYS_INLINE void sketchFast(Argb* out, PixelBuffer p) {
  if (p.empty()) return;
  const size_t n = p.count();
  size_t i = 0;
  for (; n - i >= 8; i += 8) {
    const u32x8 w = simd::load<u32x8>(p.pixels + i);
    const i32x8 g = simd::grayLevel<sizeof(V) == 32>(simd::redOf(w), simd::greenOf(w), simd::blueOf(w));
    simd::store(out + i, g);
    simd::store(p.pixels + i, simd::convert<f32x8>(255 - g));
  }
  for (; i < n; ++i) {
    const int32_t g = grayLevelOf(p.pixels[i]);
    out[i] = uint32_t(g);
    setFloat(p.pixels + i, float(255 - g));
  }

  float k[kSketchTaps];
  buildSketchKernel(k);
  {
    const EdgeSums z(p.width, k);
    int32_t y0 = 0;
    constexpr int32_t kBlock = Lanes<V>::kCount * kGroups;
    for (; spans::blockFits(y0, p.height, kBlock); y0 += kBlock) blurRows<V, kGroups>(p, y0, kBlock, k, z);
    blurLastRows<V, kGroups>(p, y0, p.height - y0, k, z);
  }
  {
    const EdgeSums z(p.height, k);
    int32_t x0 = 0;
    blurColumnsFrom<V, kGroups>(p, x0, k, z);
    blurColumnsFrom<V, 2>(p, x0, k, z);
    blurColumnsFrom<V, 1>(p, x0, k, z);
    for (; x0 < p.width; ++x0) blurColumnScalar(p, x0, k, z);
  }

  // The blurred levels back to integers, and the dodge, in one pass.
  i = 0;
  for (; n - i >= 8; i += 8) {
    const i32x8 b = simd::convert<i32x8>(simd::load<f32x8>(p.pixels + i));
    simd::store(p.pixels + i, b);
    simd::store(out + i, dodgeWords<sizeof(V) == 32>(simd::load<i32x8>(out + i), b));
  }
  for (; i < n; ++i) {
    p.pixels[i] = uint32_t(floatAt(p.pixels + i));
    out[i] = kOpaqueBlack | colourDodge(out[i], p.pixels[i]) * 0x010101u;
  }
}

template <bool kWide>
BMP_ALWAYS_INLINE void dodgeFast(Argb* out, const Argb* blurred, size_t n) {
  size_t i = 0;
  for (; n - i >= 8; i += 8) {
    simd::store(out + i, dodgeWords<kWide>(simd::load<i32x8>(out + i), simd::load<i32x8>(blurred + i)));
  }
  for (; i < n; ++i) out[i] = kOpaqueBlack | colourDodge(out[i], blurred[i]) * 0x010101u;
}

void sketchPlain(Argb* out, PixelBuffer p) { sketchFast<simd::f32x4, kGroups>(out, p); }
void dodgePlain(Argb* out, const Argb* blurred, size_t n) { dodgeFast<false>(out, blurred, n); }

#if BMP_HAVE_X86
BMP_TARGET_AVX2 void sketchAvx2(Argb* out, PixelBuffer p) { sketchFast<f32x8, kGroups>(out, p); }
BMP_TARGET_AVX2 void dodgeAvx2(Argb* out, const Argb* blurred, size_t n) { dodgeFast<true>(out, blurred, n); }
#endif

}  // namespace

void colourDodgePixels(Argb* out, const Argb* blurred, size_t n, cpu::Level level) {
  switch (level) {
#if BMP_HAVE_X86
    case cpu::Level::Avx2: dodgeAvx2(out, blurred, n); return;
    case cpu::Level::Sse2: dodgePlain(out, blurred, n); return;
#endif
#if BMP_HAVE_NEON
    case cpu::Level::Neon: dodgePlain(out, blurred, n); return;
#endif
    default:
      for (size_t i = 0; i < n; ++i) out[i] = kOpaqueBlack | colourDodge(out[i], blurred[i]) * 0x010101u;
      return;
  }
}

void convertSketch(Argb* out, PixelBuffer p, cpu::Level level) {
  switch (level) {
#if BMP_HAVE_X86
    case cpu::Level::Avx2: sketchAvx2(out, p); return;
    case cpu::Level::Sse2: sketchPlain(out, p); return;
#endif
#if BMP_HAVE_NEON
    case cpu::Level::Neon: sketchPlain(out, p); return;
#endif
    default: convertSketchReference(out, p); return;
  }
}

}  // namespace bmp

using namespace bmp;

// The drawing's array comes first; pixels is obtained (and released) before it.
BMP_JNI_METHOD(jintArray, convertSketch)(JNIEnv* env, jclass, jintArray outPixels,
                                          jintArray pixels, jint width, jint height) {
  jint count = 0;
  if (!jni::checkPictureArgs(env, {{outPixels, "outPixels"}, {pixels, "pixels"}}, width, height,
                             &count)) {
    return nullptr;
  }
  jni::ArrayFrame frame(env);
  jint* in = frame.obtain(pixels);
  if (in == nullptr) return nullptr;
  jint* out = frame.obtain(outPixels);
  if (out == nullptr) return nullptr;
  convertSketch(reinterpret_cast<Argb*>(out), jni::pixelsOf(in, width, height));
  return frame.intResult(out, count);
}
