// convertRelief: a gray embossing from each pixel's difference to an earlier pixel.
#include <cstring>

#include "binding.h"
#include "effects/effects.h"
#include "effects/simd.h"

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
  for (; i + 8 <= n; i += 8) {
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

constexpr int32_t kStrip = 512;

// The same result in row order. A pixel's reference is the word two rows above it,
// except in rows 0 and 1, whose references are the bottom two words of the column to
// the left (0 and the top word for column 0). Strips of columns are done bottom row
// first, so that the rows above are still unchanged when they serve as references;
// rows 1 and 0 come last, against copies of the bottom two rows shifted by one column.
// The copies' first slot carries the previous strip's last column.
template <bool kWide>
BMP_ALWAYS_INLINE void reliefRows(PixelBuffer p) {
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
  for (int32_t x0 = 0; x0 < p.width; x0 += kStrip) {
    const int32_t n = p.width - x0 < kStrip ? p.width - x0 : kStrip;
    lastRow[0] = carryLast;
    lastButOne[0] = carryLastButOne;
    std::memcpy(lastRow + 1, &p.at(x0, h - 1), sizeof(Argb) * size_t(n));
    std::memcpy(lastButOne + 1, &p.at(x0, h - 2), sizeof(Argb) * size_t(n));
    for (int32_t y = h - 1; y >= 2; --y) reliefRow<kWide>(&p.at(x0, y), &p.at(x0, y - 2), &p.at(x0, y), n);
    reliefRow<kWide>(&p.at(x0, 1), lastRow, &p.at(x0, 1), n);
    reliefRow<kWide>(&p.at(x0, 0), lastButOne, &p.at(x0, 0), n);
    carryLast = lastRow[n];
    carryLastButOne = lastButOne[n];
  }
}

void reliefPlain(PixelBuffer p) { reliefRows<false>(p); }

#if BMP_HAVE_X86
BMP_TARGET_AVX2 void reliefAvx2(PixelBuffer p) { reliefRows<true>(p); }
#endif

}  // namespace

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
