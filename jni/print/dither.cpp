// doDither: two-level picture by error diffusion of the green channel with the Stucki
// kernel (8 4 right; 2 4 8 4 2 below; 1 2 4 2 1 two rows below; divisor 42).
#include <cstring>

#include "binding.h"
#include "print/print.h"
#include "spans.h"

#if BMP_HAVE_X86
#include <immintrin.h>
#endif
#if BMP_HAVE_NEON
#include <arm_neon.h>
#endif

namespace bmp {

namespace {

// The working plane: each element of the picture reused as a signed integer.
int32_t* planeOf(PixelBuffer p) { return reinterpret_cast<int32_t*>(p.pixels); }

constexpr int32_t kWhiteWord = 0x00FFFFFF;

struct Tap {
  int32_t dx, dy, k;
};

// In the order the shares are added.
constexpr Tap kStucki[12] = {
    {1, 0, 8},  {2, 0, 4},  {-2, 1, 2}, {-1, 1, 4}, {0, 1, 8},  {1, 1, 4},
    {2, 1, 2},  {-2, 2, 1}, {-1, 2, 2}, {0, 2, 4},  {1, 2, 2},  {2, 2, 1},
};

}  // namespace

void doDitherReference(PixelBuffer picture) {
  int32_t* e = planeOf(picture);
  const int32_t w = picture.width, h = picture.height;
  for (int32_t y = 0; y < h; ++y) {
    for (int32_t x = 0; x < w; ++x) {
      const size_t i = picture.index(x, y);
      e[i] = int32_t(greenOf(uint32_t(e[i])));
    }
  }
  for (int32_t y = 0; y < h; ++y) {
    for (int32_t x = 0; x < w; ++x) {
      const size_t i = picture.index(x, y);
      const int32_t old = e[i];
      const int32_t now = old < 128 ? 0 : 255;
      e[i] = now;
      const int32_t err = old - now;
      if (err >= -8 && err <= 8) continue;
      for (const Tap& t : kStucki) {
        // Tested as distances: x + 2 and y + 2 overflow in the last columns and rows of
        // a side of 2^31 - 1.
        if (!spans::offsetInside(x, t.dx, w) || t.dy >= h - y) continue;
        e[picture.index(x + t.dx, y + t.dy)] += t.k * err / 42;
      }
    }
  }
  for (int32_t y = 0; y < h; ++y) {
    for (int32_t x = 0; x < w; ++x) {
      const size_t i = picture.index(x, y);
      const int32_t v = e[i];
      e[i] = v + v * 256 + v * 65536;
    }
  }
}

int32_t truncDiv42(int32_t n) { return shareOf<1>(n * int32_t(kRecip42)); }

namespace {

// ---- green pass ------------------------------------------------------------------------

void greenPassScalar(int32_t* e, size_t n) {
  for (size_t i = 0; i < n; ++i) e[i] = int32_t(greenOf(uint32_t(e[i])));
}

#if BMP_HAVE_X86
void greenPassSse2(int32_t* e, size_t n) {
  const __m128i mask = _mm_set1_epi32(0xFF);
  size_t i = 0;
  for (; n - i >= 4; i += 4) {
    __m128i* p = reinterpret_cast<__m128i*>(e + i);
    _mm_storeu_si128(p, _mm_and_si128(_mm_srli_epi32(_mm_loadu_si128(p), 8), mask));
  }
  greenPassScalar(e + i, n - i);
}

BMP_TARGET_AVX2 void greenPassAvx2(int32_t* e, size_t n) {
  const __m256i mask = _mm256_set1_epi32(0xFF);
  size_t i = 0;
  for (; n - i >= 8; i += 8) {
    __m256i* p = reinterpret_cast<__m256i*>(e + i);
    _mm256_storeu_si256(p, _mm256_and_si256(_mm256_srli_epi32(_mm256_loadu_si256(p), 8), mask));
  }
  greenPassScalar(e + i, n - i);
}
#endif

#if BMP_HAVE_NEON
void greenPassNeon(int32_t* e, size_t n) {
  const uint32x4_t mask = vdupq_n_u32(0xFF);
  size_t i = 0;
  for (; n - i >= 4; i += 4) {
    uint32_t* p = reinterpret_cast<uint32_t*>(e + i);
    vst1q_u32(p, vandq_u32(vshrq_n_u32(vld1q_u32(p), 8), mask));
  }
  greenPassScalar(e + i, n - i);
}
#endif

void greenPass(cpu::Level level, int32_t* e, size_t n) {
  switch (level) {
#if BMP_HAVE_X86
    case cpu::Level::Avx2: greenPassAvx2(e, n); return;
    case cpu::Level::Sse2: greenPassSse2(e, n); return;
#endif
#if BMP_HAVE_NEON
    case cpu::Level::Neon: greenPassNeon(e, n); return;
#endif
    default: greenPassScalar(e, n); return;
  }
}

// ---- diffusion -------------------------------------------------------------------------
//
// One row at a time, left to right. The shares for the rest of the current row are kept
// in two running values, and those for the two rows below in sliding windows of four:
// a position below receives its last share when the pixel two columns to its right is
// done, and is then added to memory once. Integer sums do not depend on the order of
// their terms, so this gives the elements exactly the values the pixel-by-pixel
// additions give. The output word is written as soon as a pixel is decided: nothing
// reads a pixel again once it is decided.

// Every error lies in [-127, 127]: a pixel receives at most 42/42 of the largest error
// before it, so its value lies in [-127, 382], and the nearer of 0 and 255 is then within
// 127. The shares of every error, trunc(k * err / 42), are therefore a small table; the
// share of 8 is 0 for the dropped errors (|err| <= 8), for which the others are 0 anyway
// (4 * 8 < 42).
constexpr int32_t kMaxError = 127;

struct Shares {
  int32_t q8, q4, q2, q1;
};

struct ShareTable {
  Shares entry[256];
  constexpr ShareTable() : entry{} {
    for (int32_t i = 0; i < 256; ++i) {
      const int32_t err = i - kMaxError;
      const bool dropped = err >= -8 && err <= 8;
      entry[i] = {dropped ? 0 : 8 * err / 42, 4 * err / 42, 2 * err / 42, err / 42};
    }
  }
};

constexpr ShareTable kShareTable;
constexpr const Shares* kShares = kShareTable.entry;

struct Below {
  // Pending shares for the positions x - 2, x - 1, x, x + 1 of one row below.
  int32_t a = 0, b = 0, c = 0, d = 0;
};

template <int kRowsBelow>
struct RowDiffuser {
  int32_t* r0;
  int32_t* r1;  // only set for the rows below that exist
  int32_t* r2;
  int32_t p0 = 0, p1 = 0;  // pending shares for x + 1 and x + 2 of the current row
  Below b1, b2;

  template <bool kFlush>
  inline __attribute__((always_inline)) void step(int32_t x) {
    // The decisions are masks, not branches: on a photo they follow the noise, and a
    // mispredicted branch costs more than the whole step.
    const int32_t old = r0[x] + p0;
    const int32_t white = -int32_t(old >= 128);
    r0[x] = white & kWhiteWord;
    const int32_t err = old - (white & 255);
    const Shares& share = kShares[uint32_t(err + kMaxError) & 255u];
    const int32_t q8b = share.q8, q4 = share.q4, q2 = share.q2;
    p0 = p1 + q8b;
    p1 = q4;
    if constexpr (kRowsBelow >= 1) {
      if constexpr (kFlush) r1[x - 2] += b1.a + q2;
      b1.a = b1.b + q4;
      b1.b = b1.c + q8b;
      b1.c = b1.d + q4;
      b1.d = q2;
    }
    if constexpr (kRowsBelow >= 2) {
      const int32_t q1 = share.q1;
      if constexpr (kFlush) r2[x - 2] += b2.a + q1;
      b2.a = b2.b + q2;
      b2.b = b2.c + q4;
      b2.c = b2.d + q2;
      b2.d = q1;
    }
  }

  inline __attribute__((always_inline)) void stepAt(int32_t x) {
    if (x >= 2) {
      step<true>(x);
    } else {
      step<false>(x);
    }
  }

  // After the last pixel the windows hold positions w - 2 and w - 1 in a and b.
  void finish(int32_t w) {
    if constexpr (kRowsBelow >= 1) {
      if (w >= 2) r1[w - 2] += b1.a;
      if (w >= 1) r1[w - 1] += b1.b;
    }
    if constexpr (kRowsBelow >= 2) {
      if (w >= 2) r2[w - 2] += b2.a;
      if (w >= 1) r2[w - 1] += b2.b;
    }
  }

  void run(int32_t w) {
    const int32_t head = w < 2 ? w : 2;
    for (int32_t x = 0; x < head; ++x) step<false>(x);
    for (int32_t x = 2; x < w; ++x) step<true>(x);
    finish(w);
  }
};

template <int kRowsBelow>
RowDiffuser<kRowsBelow> diffuserOf(int32_t* e, size_t y, int32_t w) {
  RowDiffuser<kRowsBelow> row;
  row.r0 = e + y * size_t(w);
  row.r1 = kRowsBelow >= 1 ? row.r0 + w : nullptr;
  row.r2 = kRowsBelow >= 2 ? row.r1 + w : nullptr;
  return row;
}

template <int kRowsBelow>
void diffuseRow(int32_t* e, size_t y, int32_t w) {
  diffuserOf<kRowsBelow>(e, y, w).run(w);
}

// Rows y and y + 1 together, the second three pixels behind the first: a pixel's value
// is complete once the row above has decided the pixel two columns to its right, and
// the row above adds that share to memory at that very step. The two rows' chains of
// dependent operations then overlap. Each element receives the same shares as in the
// row-by-row order, and integer sums do not depend on the order of their terms.
template <int kBelowFirst, int kBelowSecond>
void diffusePair(int32_t* e, size_t y, int32_t w) {
  RowDiffuser<kBelowFirst> first = diffuserOf<kBelowFirst>(e, y, w);
  RowDiffuser<kBelowSecond> second = diffuserOf<kBelowSecond>(e, y + 1, w);
  constexpr int32_t kLag = 3;
  const int32_t lead = w < kLag ? w : kLag;
  for (int32_t x = 0; x < lead; ++x) first.stepAt(x);
  for (int32_t x = kLag; x < w; ++x) {
    first.template step<true>(x);
    second.stepAt(x - kLag);
  }
  first.finish(w);
  for (int32_t x = w - lead; x < w; ++x) second.stepAt(x);
  second.finish(w);
}

// ---- strips of rows in vector lanes ------------------------------------------------------

#if BMP_HAVE_X86
// 8 x 8 transposes of 16-bit elements between lane-major rows and step-major vectors,
// for lanes first .. first + 7 of steps of kLanes elements.
inline void transpose8(__m128i r[8]) {
  __m128i a[8], b[8];
  for (int i = 0; i < 4; ++i) {
    a[2 * i] = _mm_unpacklo_epi16(r[2 * i], r[2 * i + 1]);
    a[2 * i + 1] = _mm_unpackhi_epi16(r[2 * i], r[2 * i + 1]);
  }
  for (int i = 0; i < 2; ++i) {
    b[4 * i] = _mm_unpacklo_epi32(a[4 * i], a[4 * i + 2]);
    b[4 * i + 1] = _mm_unpackhi_epi32(a[4 * i], a[4 * i + 2]);
    b[4 * i + 2] = _mm_unpacklo_epi32(a[4 * i + 1], a[4 * i + 3]);
    b[4 * i + 3] = _mm_unpackhi_epi32(a[4 * i + 1], a[4 * i + 3]);
  }
  for (int i = 0; i < 4; ++i) {
    r[2 * i] = _mm_unpacklo_epi64(b[i], b[i + 4]);
    r[2 * i + 1] = _mm_unpackhi_epi64(b[i], b[i + 4]);
  }
}

template <int32_t kLanes>
inline void loadBlock8(const int32_t* const* from, int16_t (*in)[kLanes], int32_t first) {
  __m128i r[8];
  for (int j = 0; j < 8; ++j) {
    const __m128i* p = reinterpret_cast<const __m128i*>(from[first + j]);
    r[j] = _mm_packs_epi32(_mm_loadu_si128(p), _mm_loadu_si128(p + 1));  // no value saturates
  }
  transpose8(r);
  for (int k = 0; k < 8; ++k) _mm_store_si128(reinterpret_cast<__m128i*>(&in[k][first]), r[k]);
}

template <int32_t kLanes>
inline void storeBlock8(int16_t (*out)[kLanes], int32_t* const* to, int32_t first) {
  const __m128i colour = _mm_set1_epi32(0x00FFFFFF);
  __m128i r[8];
  for (int k = 0; k < 8; ++k) r[k] = _mm_load_si128(reinterpret_cast<const __m128i*>(&out[k][first]));
  transpose8(r);
  for (int j = 0; j < 8; ++j) {
    __m128i* p = reinterpret_cast<__m128i*>(to[first + j]);
    _mm_storeu_si128(p, _mm_and_si128(_mm_unpacklo_epi16(r[j], r[j]), colour));
    _mm_storeu_si128(p + 1, _mm_and_si128(_mm_unpackhi_epi16(r[j], r[j]), colour));
  }
}
#endif

#if BMP_HAVE_X86
namespace strip_sse2 {
#define BMP_KERNEL
using V = __m128i;
constexpr int32_t kLanes = 8;
inline V vzero() { return _mm_setzero_si128(); }
inline V vset(int16_t x) { return _mm_set1_epi16(x); }
inline V vload(const int16_t* p) { return _mm_load_si128(reinterpret_cast<const __m128i*>(p)); }
inline void vstore(int16_t* p, V x) { _mm_store_si128(reinterpret_cast<__m128i*>(p), x); }
inline V vadd(V a, V b) { return _mm_add_epi16(a, b); }
inline V vsub(V a, V b) { return _mm_sub_epi16(a, b); }
inline V vand(V a, V b) { return _mm_and_si128(a, b); }
inline V vgt(V a, V b) { return _mm_cmpgt_epi16(a, b); }
inline V vabs(V a) { return _mm_max_epi16(a, _mm_sub_epi16(_mm_setzero_si128(), a)); }
template <int16_t c>
inline V vshare(V a) { return _mm_mulhi_epi16(a, _mm_set1_epi16(c)); }
inline V vsign(V q, V e) {
  const V s = _mm_srai_epi16(e, 15);
  return _mm_sub_epi16(_mm_xor_si128(q, s), s);
}
inline V vup1(V a) { return _mm_slli_si128(a, 2); }
inline V vup2(V a) { return _mm_slli_si128(a, 4); }
inline void loadBlock(const int32_t* const* from, int16_t (*in)[kLanes]) {
  loadBlock8<kLanes>(from, in, 0);
}
inline void storeBlock(int16_t (*out)[kLanes], int32_t* const* to) {
  storeBlock8<kLanes>(out, to, 0);
}
#include "print/dither_strip.inc"
#undef BMP_KERNEL
}  // namespace strip_sse2

namespace strip_avx2 {
#define BMP_KERNEL BMP_TARGET_AVX2
using V = __m256i;
constexpr int32_t kLanes = 16;
BMP_KERNEL inline V vzero() { return _mm256_setzero_si256(); }
BMP_KERNEL inline V vset(int16_t x) { return _mm256_set1_epi16(x); }
BMP_KERNEL inline V vload(const int16_t* p) {
  return _mm256_load_si256(reinterpret_cast<const __m256i*>(p));
}
BMP_KERNEL inline void vstore(int16_t* p, V x) {
  _mm256_store_si256(reinterpret_cast<__m256i*>(p), x);
}
BMP_KERNEL inline V vadd(V a, V b) { return _mm256_add_epi16(a, b); }
BMP_KERNEL inline V vsub(V a, V b) { return _mm256_sub_epi16(a, b); }
BMP_KERNEL inline V vand(V a, V b) { return _mm256_and_si256(a, b); }
BMP_KERNEL inline V vgt(V a, V b) { return _mm256_cmpgt_epi16(a, b); }
BMP_KERNEL inline V vabs(V a) { return _mm256_abs_epi16(a); }
template <int16_t c>
BMP_KERNEL inline V vshare(V a) { return _mm256_mulhi_epi16(a, _mm256_set1_epi16(c)); }
BMP_KERNEL inline V vsign(V q, V e) { return _mm256_sign_epi16(q, e); }
// Lane 7 crosses into lane 8 through the other half.
BMP_KERNEL inline V vup1(V a) {
  return _mm256_alignr_epi8(a, _mm256_permute2x128_si256(a, a, 0x08), 14);
}
BMP_KERNEL inline V vup2(V a) {
  return _mm256_alignr_epi8(a, _mm256_permute2x128_si256(a, a, 0x08), 12);
}
BMP_KERNEL inline void loadBlock(const int32_t* const* from, int16_t (*in)[kLanes]) {
  loadBlock8<kLanes>(from, in, 0);
  loadBlock8<kLanes>(from, in, 8);
}
BMP_KERNEL inline void storeBlock(int16_t (*out)[kLanes], int32_t* const* to) {
  storeBlock8<kLanes>(out, to, 0);
  storeBlock8<kLanes>(out, to, 8);
}
#include "print/dither_strip.inc"
#undef BMP_KERNEL
}  // namespace strip_avx2
#endif

#if BMP_HAVE_NEON
namespace strip_neon {
#define BMP_KERNEL
using V = int16x8_t;
constexpr int32_t kLanes = 8;
inline V vzero() { return vdupq_n_s16(0); }
inline V vset(int16_t x) { return vdupq_n_s16(x); }
inline V vload(const int16_t* p) { return vld1q_s16(p); }
inline void vstore(int16_t* p, V x) { vst1q_s16(p, x); }
inline V vadd(V a, V b) { return vaddq_s16(a, b); }
inline V vsub(V a, V b) { return vsubq_s16(a, b); }
inline V vand(V a, V b) { return vandq_s16(a, b); }
inline V vgt(V a, V b) { return vreinterpretq_s16_u16(vcgtq_s16(a, b)); }
inline V vabs(V a) { return vabsq_s16(a); }
// (2 a c) >> 16, halved: floor(floor(a c / 2^15) / 2) = floor(a c / 2^16); no saturation.
template <int16_t c>
inline V vshare(V a) { return vshrq_n_s16(vqdmulhq_s16(a, vdupq_n_s16(c)), 1); }
inline V vsign(V q, V e) {
  const V s = vshrq_n_s16(e, 15);
  return vsubq_s16(veorq_s16(q, s), s);
}
inline V vup1(V a) { return vextq_s16(vdupq_n_s16(0), a, 7); }
inline V vup2(V a) { return vextq_s16(vdupq_n_s16(0), a, 6); }
inline void loadBlock(const int32_t* const* from, int16_t (*in)[kLanes]) {
  for (int32_t k = 0; k < 8; ++k) {
    for (int32_t j = 0; j < kLanes; ++j) in[k][j] = int16_t(from[j][k]);
  }
}
inline void storeBlock(int16_t (*out)[kLanes], int32_t* const* to) {
  for (int32_t j = 0; j < kLanes; ++j) {
    for (int32_t k = 0; k < 8; ++k) to[j][k] = int32_t(out[k][j]) & 0x00FFFFFF;
  }
}
#include "print/dither_strip.inc"
#undef BMP_KERNEL
}  // namespace strip_neon
#endif

using StripFunction = void (*)(int32_t*, int32_t, int32_t, int32_t);

struct Strips {
  StripFunction run;
  int32_t lanes;
};

Strips stripsFor(cpu::Level level) {
  switch (level) {
#if BMP_HAVE_X86
    case cpu::Level::Avx2: return {strip_avx2::diffuseStrip, strip_avx2::kLanes};
    case cpu::Level::Sse2: return {strip_sse2::diffuseStrip, strip_sse2::kLanes};
#endif
#if BMP_HAVE_NEON
    case cpu::Level::Neon: return {strip_neon::diffuseStrip, strip_neon::kLanes};
#endif
    default: return {nullptr, 0};
  }
}

}  // namespace

int32_t ditherStripRows(cpu::Level level) {
  const Strips strips = stripsFor(level);
  return strips.run != nullptr ? strips.lanes : 0;
}

void doDitherWith(cpu::Level level, PixelBuffer picture) {
  int32_t* e = planeOf(picture);
  const int32_t w = picture.width, h = picture.height;
  if (w <= 0 || h <= 0) return;
  greenPass(level, e, picture.count());
  const Strips strips = stripsFor(level);
  spans::ditherRows(
      h, ditherStripRows(level), [&](int32_t y0) { strips.run(e, w, h, y0); },
      [&](int32_t y) {
        // The second row of the pair reaches as far down as the pair does.
        switch (spans::reachAfter(y, 2, h, 2)) {
          case 2: diffusePair<2, 2>(e, size_t(y), w); return;
          case 1: diffusePair<2, 1>(e, size_t(y), w); return;
          default: diffusePair<1, 0>(e, size_t(y), w); return;
        }
      },
      [&](int32_t y) { diffuseRow<0>(e, size_t(y), w); });
}

}  // namespace bmp

BMP_JNI_METHOD(jintArray, doDither)(JNIEnv* env, jclass, jintArray pixels, jint width,
                                     jint height) {
  BMP_LOG_INFO("  doDither %d %d", int(width), int(height));
  return bmp::jni::inPlaceMethod(env, pixels, width, height,
                                 [](bmp::PixelBuffer p) { bmp::doDither(p); });
}
