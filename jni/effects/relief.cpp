// convertRelief: a gray embossing from each pixel's difference to an earlier pixel.
#include <cstring>

#include "binding.h"
#include "effects/effects.h"
#include "effects/simd.h"
#include "gray_exact.h"
#include "spans.h"

#if BMP_HAVE_X86
#include <immintrin.h>
#endif

namespace bmp {

uint32_t reliefLevel(Argb cur, Argb ref) {
  // Offset differences lie in -127 .. 383; grayLevel of them in -127 .. 383 as well.
  const int32_t dr = int32_t(redOf(cur)) - int32_t(redOf(ref)) + 128;
  const int32_t dg = int32_t(greenOf(cur)) - int32_t(greenOf(ref)) + 128;
  const int32_t db = int32_t(blueOf(cur)) - int32_t(blueOf(ref)) + 128;
  const int32_t v = grayLevel(dr, dg, db);
  return uint32_t(v < 0 ? 0 : v > 255 ? 255 : v);
}

namespace {
Argb reliefWord(Argb cur, Argb ref) { return grayWord(alphaOf(cur), reliefLevel(cur, ref)); }
}  // namespace

// The definition: one pass in the column-major sequence, in place, carrying the
// unchanged words of the last two visited pixels.
void convertReliefReference(PixelBuffer p) {
  if (p.empty()) return;
  Argb older = 0;
  Argb newer = p.pixels[0];
  for (int32_t x = 0; x < p.width; ++x) {
    for (int32_t y = 0; y < p.height; ++y) {
      Argb& pixel = p.at(x, y);
      const Argb cur = pixel;
      pixel = reliefWord(cur, older);
      older = newer;
      newer = cur;
    }
  }
}

namespace {

using simd::i32x8;
using simd::u32x8;

// The channel differences go in offset by 128 and with their sign bits flipped:
// c - r + 128 + 2^31 in unsigned lanes.
template <bool kWide>
BMP_ALWAYS_INLINE u32x8 reliefWords(u32x8 cur, u32x8 ref) {
  const auto channel = [](u32x8 w, int shift) { return (w >> shift) & 0xFFu; };
  const auto difference = [&](int shift) { return channel(cur, shift) - channel(ref, shift) + 0x80000080u; };
  const i32x8 v = simd::grayLevelBiased<kWide>(difference(16), difference(8), difference(0));
  return simd::grayWords(cur, simd::minOf<kWide>(simd::maxOf<kWide>(v, i32x8{} + 0), i32x8{} + 255));
}

// dst[i] = relief of cur[i] against ref[i]; dst may be cur (each word is read before it
// is written), never ref.
template <bool kWide>
BMP_ALWAYS_INLINE void reliefRow(const Argb* cur, const Argb* ref, Argb* dst, int32_t n) {
  int32_t i = 0;
  for (; n - i >= 8; i += 8) {
    simd::store(dst + i, reliefWords<kWide>(simd::load<u32x8>(cur + i), simd::load<u32x8>(ref + i)));
  }
  for (; i < n; ++i) dst[i] = reliefWord(cur[i], ref[i]);
}

// One row: the sequence is the row itself and the reference two pixels to the left, so
// the row is done from the right, where every word read is still unchanged.
template <bool kWide>
BMP_ALWAYS_INLINE void reliefSingleRow(Argb* p, int32_t n) {
  int32_t i = n;
  while (i - 8 >= 2) {
    i -= 8;
    simd::store(p + i, reliefWords<kWide>(simd::load<u32x8>(p + i), simd::load<u32x8>(p + i - 2)));
  }
  while (i > 2) {
    --i;
    p[i] = reliefWord(p[i], p[i - 2]);
  }
  if (n >= 2) p[1] = reliefWord(p[1], p[0]);
  p[0] = reliefWord(p[0], 0);
}

// Wide strips: along long rows the loops run through memory in one direction, which the
// prefetchers follow much better than narrow strips (about 15% faster at 4000 columns than
// 512-column strips). 2048 columns keeps the two saved rows at 16 KB of stack, small
// enough for any thread, for nearly all of that gain.
constexpr int32_t kStrip = 2048;

#if BMP_HAVE_X86
// Relief words of eight pixels in integers. With the offsets, the weighted difference is
// n = 30 dR + 59 dG + 11 dB = N(cur) - N(ref) + 12800, where N is the 30/59/11 sum of a
// word's channels; the double sum is within 1e-12 of n / 100. Clamped to 1 .. 25599, n
// gives the clamped level as its integer quotient (0 for n <= 0, 255 above 25599) except
// where 100 divides it: there the double may fall just below the integer. Where the
// three differences are equal (flat areas, where cur = ref) kGrayFallsBelow corrects the
// quotient; the other such lanes are marked in `redo`.
//
// The differences are compared as bytes of cur - ref, that is modulo 256. Unequal
// differences with equal bytes differ by 256 in one or two channels, which moves n by
// 30, 59 or 11 times 256 or a sum of two of those, never by a multiple of 100; so a lane
// with n a multiple of 100 and equal bytes has truly equal differences.
BMP_TARGET_AVX2 inline __m256i reliefWordsIntAvx2(__m256i cur, __m256i ref, __m256i* redo) {
  __m256i n = _mm256_add_epi32(_mm256_sub_epi32(weightedSumsAvx2(cur), weightedSumsAvx2(ref)),
                               _mm256_set1_epi32(12800));
  n = _mm256_min_epi32(_mm256_max_epi32(n, _mm256_set1_epi32(1)), _mm256_set1_epi32(25599));
  __m256i whole;
  __m256i q = hundredthsAvx2(n, &whole);
  const __m256i equal = equalLowBytesAvx2(_mm256_sub_epi8(cur, ref));
  q = lowerWhereFallsBelowAvx2(q, _mm256_and_si256(whole, equal));
  *redo = _mm256_andnot_si256(equal, whole);
  const __m256i rgb = _mm256_or_si256(q, _mm256_or_si256(_mm256_slli_epi32(q, 8), _mm256_slli_epi32(q, 16)));
  return _mm256_or_si256(_mm256_and_si256(cur, _mm256_set1_epi32(int32_t(0xFF000000u))), rgb);
}

// reliefRow on AVX2: every vector in integers first; the vectors with a lane to redo
// are noted without a branch (their words
// kept, the count advanced by the flag) and redone by the double arithmetic after each
// chunk, when their words in `cur` may already be overwritten but `ref` is untouched.
BMP_TARGET_AVX2 void reliefRowIntAvx2(const Argb* cur, const Argb* ref, Argb* dst, int32_t n) {
  constexpr int32_t kChunk = 64;  // vectors
  alignas(32) Argb again[kChunk * 8];
  int32_t againAt[kChunk];
  int32_t i = 0;
  while (n - i >= 8) {
    const int32_t vectors = (n - i) / 8 < kChunk ? (n - i) / 8 : kChunk;
    int32_t pending = 0;
    for (int32_t k = 0; k < vectors; ++k, i += 8) {
      const __m256i c = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(cur + i));
      const __m256i r = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(ref + i));
      __m256i redo;
      const __m256i w = reliefWordsIntAvx2(c, r, &redo);
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i), w);
      _mm256_store_si256(reinterpret_cast<__m256i*>(again + pending * 8), c);
      againAt[pending] = i;
      pending += int32_t(_mm256_movemask_epi8(redo) != 0);
    }
    for (int32_t k = 0; k < pending; ++k) {
      const int32_t at = againAt[k];
      reliefRow<true>(again + k * 8, ref + at, dst + at, 8);
    }
  }
  for (; i < n; ++i) dst[i] = reliefWord(cur[i], ref[i]);
}
#endif

// The same result in row order. A pixel's reference is the word two rows above it,
// except in rows 0 and 1, whose references are the bottom two words of the column to
// the left (0 and the top word for column 0). Strips of columns are done bottom row
// first, so that the rows above are still unchanged when they serve as references;
// rows 1 and 0 come last, against copies of the bottom two rows shifted by one column.
// The copies' first slot carries the previous strip's last column.
template <bool kWide, typename Row>
BMP_ALWAYS_INLINE void reliefRows(PixelBuffer p, Row row) {
  if (p.empty()) return;
  if (p.height == 1) {
    reliefSingleRow<kWide>(p.pixels, p.width);
    return;
  }
  Argb lastRow[kStrip + 1];       // row h - 1 of columns x0 - 1 .. x1 - 1
  Argb lastButOne[kStrip + 1];    // row h - 2 of the same columns
  Argb carryLast = p.pixels[0];   // references of the top two words of column 0
  Argb carryLastButOne = 0;
  const int32_t h = p.height;
  // nextPiece rather than x0 += kStrip, which overflows after the last strip of a row
  // within kStrip of 2^31.
  for (int32_t x0 = 0; x0 < p.width; x0 = spans::nextPiece(x0, p.width, kStrip)) {
    const int32_t n = spans::pieceLength(x0, p.width, kStrip);
    lastRow[0] = carryLast;
    lastButOne[0] = carryLastButOne;
    std::memcpy(lastRow + 1, &p.at(x0, h - 1), sizeof(Argb) * size_t(n));
    std::memcpy(lastButOne + 1, &p.at(x0, h - 2), sizeof(Argb) * size_t(n));
    for (int32_t y = h - 1; y >= 2; --y) row(&p.at(x0, y), &p.at(x0, y - 2), &p.at(x0, y), n);
    row(&p.at(x0, 1), lastRow, &p.at(x0, 1), n);
    row(&p.at(x0, 0), lastButOne, &p.at(x0, 0), n);
    carryLast = lastRow[n];
    carryLastButOne = lastButOne[n];
  }
}

void reliefPlain(PixelBuffer p) {
  reliefRows<false>(p, [](const Argb* cur, const Argb* ref, Argb* dst, int32_t n) {
    reliefRow<false>(cur, ref, dst, n);
  });
}

#if BMP_HAVE_X86
BMP_TARGET_AVX2 void reliefAvx2(PixelBuffer p) { reliefRows<true>(p, reliefRowIntAvx2); }
#endif

}  // namespace

void reliefWords(const Argb* cur, const Argb* ref, Argb* dst, int32_t n, cpu::Level level) {
  switch (level) {
#if BMP_HAVE_X86
    case cpu::Level::Avx2: reliefRowIntAvx2(cur, ref, dst, n); return;
    case cpu::Level::Sse2: reliefRow<false>(cur, ref, dst, n); return;
#endif
#if BMP_HAVE_NEON
    case cpu::Level::Neon: reliefRow<false>(cur, ref, dst, n); return;
#endif
    default:
      for (int32_t i = 0; i < n; ++i) dst[i] = reliefWord(cur[i], ref[i]);
      return;
  }
}

void convertRelief(PixelBuffer p, cpu::Level level) {
  switch (level) {
#if BMP_HAVE_X86
    case cpu::Level::Avx2: reliefAvx2(p); return;
    case cpu::Level::Sse2: reliefPlain(p); return;
#endif
#if BMP_HAVE_NEON
    case cpu::Level::Neon: reliefPlain(p); return;
#endif
    default: convertReliefReference(p); return;
  }
}

}  // namespace bmp

BMP_JNI_METHOD(jintArray, convertRelief)(JNIEnv* env, jclass, jintArray pixels, jint width,
                                          jint height) {
  return bmp::jni::inPlaceMethod(env, pixels, width, height,
                                 [](bmp::PixelBuffer p) { bmp::convertRelief(p); });
}
