// convertArgbToGrayscale: one byte per printer dot, the top bit of each pixel's blue
// channel, in rows of lineWidth bytes padded with light dots (1).
#include <algorithm>
#include <cstring>

#include "binding.h"
#include "print/print.h"

#if BMP_HAVE_X86
#include <immintrin.h>
#endif
#if BMP_HAVE_NEON
#include <arm_neon.h>
#endif

namespace bmp {

namespace {
// A blue of 0x80 or more gives 1 (light), 0x7F or less gives 0; the other channels have no effect.
uint8_t dotOf(Argb w) { return uint8_t(blueOf(w) >> 7); }
}  // namespace

// Rows go out back to back, so with width 3 and lineWidth 5 row 1 starts at dots[5] and dots[3]
// and dots[4] are padding. A lineWidth below width adds no padding and cuts nothing off.
void convertArgbToGrayscaleReference(const Argb* pixels, int32_t width, int32_t height,
                                     int32_t lineWidth, uint8_t* dots) {
  size_t k = 0;
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      dots[k] = dotOf(pixels[size_t(y) * size_t(width) + size_t(x)]);
      ++k;
    }
    if (lineWidth > width) {
      for (int32_t c = width; c < lineWidth; ++c) dots[k++] = 1;
    }
  }
}

namespace {

void dotsScalar(const Argb* src, size_t n, uint8_t* out) {
  for (size_t i = 0; i < n; ++i) out[i] = dotOf(src[i]);
}

#if BMP_HAVE_X86
// Bit 7 of each word moved to bit 0; the 0/1 words then narrow without saturating.
inline __m128i dotWordsSse2(const Argb* src) {
  // The shift leaves the higher channels above bit 0, and the mask clears them. Without it the
  // packs would saturate on those bits.
  return _mm_and_si128(_mm_srli_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src)), 7),
                       _mm_set1_epi32(1));
}

void dotsSse2(const Argb* src, size_t n, uint8_t* out) {
  size_t i = 0;
  for (; n - i >= 16; i += 16) {
    const __m128i ab = _mm_packs_epi32(dotWordsSse2(src + i), dotWordsSse2(src + i + 4));
    const __m128i cd = _mm_packs_epi32(dotWordsSse2(src + i + 8), dotWordsSse2(src + i + 12));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(ab, cd));
  }
  // Fewer than 16 pixels are left here, possibly none.
  dotsScalar(src + i, n - i, out + i);
}

BMP_TARGET_AVX2 inline __m256i dotWordsAvx2(const Argb* src) {
  return _mm256_and_si256(
      _mm256_srli_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(src)), 7),
      _mm256_set1_epi32(1));
}

BMP_TARGET_AVX2 void dotsAvx2(const Argb* src, size_t n, uint8_t* out) {
  // The packs work within 128-bit lanes; the permute puts the four-byte groups back in
  // picture order.
  const __m256i order = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
  size_t i = 0;
  for (; n - i >= 32; i += 32) {
    const __m256i ab = _mm256_packs_epi32(dotWordsAvx2(src + i), dotWordsAvx2(src + i + 8));
    const __m256i cd = _mm256_packs_epi32(dotWordsAvx2(src + i + 16), dotWordsAvx2(src + i + 24));
    // Numbering the four-byte groups by their first pixel, the packs leave 0, 8, 16, 24 in the low
    // lane and 4, 12, 20, 28 in the high one. Taking groups 0, 4, 1, 5, 2, 6, 3, 7 gives 0, 4, 8,
    // 12 and so on.
    const __m256i bytes = _mm256_permutevar8x32_epi32(_mm256_packus_epi16(ab, cd), order);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), bytes);
  }
  dotsSse2(src + i, n - i, out + i);
}
#endif

#if BMP_HAVE_NEON
void dotsNeon(const Argb* src, size_t n, uint8_t* out) {
  size_t i = 0;
  for (; n - i >= 16; i += 16) {
    // The low byte of each word is blue; shifting it right by 7 keeps its top bit.
    const uint8x16x4_t w = vld4q_u8(reinterpret_cast<const uint8_t*>(src + i));
    vst1q_u8(out + i, vshrq_n_u8(w.val[0], 7));
  }
  dotsScalar(src + i, n - i, out + i);
}
#endif

// Every level writes the same bytes, and one without a case in this build takes the scalar loop.
void dotsOf(cpu::Level level, const Argb* src, size_t n, uint8_t* out) {
  switch (level) {
#if BMP_HAVE_X86
    case cpu::Level::Avx2: dotsAvx2(src, n, out); return;
    case cpu::Level::Sse2: dotsSse2(src, n, out); return;
#endif
#if BMP_HAVE_NEON
    case cpu::Level::Neon: dotsNeon(src, n, out); return;
#endif
    default: dotsScalar(src, n, out); return;
  }
}

}  // namespace

// Writes dots first .. first + n - 1 of the padded output, with out pointing at dot `first` rather
// than at the start of the whole. Needs lineWidth >= width, and lineWidth above 0 unless n is 0.
void convertArgbToGrayscaleRange(cpu::Level level, const Argb* pixels, int32_t width,
                                 int32_t lineWidth, size_t first, size_t n, uint8_t* out) {
  // Must come before the divisions below, since an empty range may come with a lineWidth of 0.
  if (n == 0) return;
  const size_t line = size_t(lineWidth), picture = size_t(width);
  // With width 5 and lineWidth 8, first = 14 gives row 1, column 6: two padding bytes, then row 2
  // from its first pixel.
  size_t row = first / line, column = first % line;
  while (n > 0) {
    size_t take;
    if (column < picture) {
      take = std::min(picture - column, n);
      dotsOf(level, pixels + row * picture + column, take, out);
    } else {
      take = std::min(line - column, n);
      std::memset(out, 1, take);
    }
    out += take;
    n -= take;
    column += take;
    // Both branches cap take at their part's end, so column meets line exactly and never passes
    // it. When width equals lineWidth the padding branch is never entered.
    if (column == line) {
      column = 0;
      ++row;
    }
  }
}

}  // namespace bmp

BMP_JNI_METHOD(jbyteArray, convertArgbToGrayscale)(JNIEnv* env, jclass, jintArray pixels,
                                                    jint width, jint height, jint lineWidth) {
  namespace jni = bmp::jni;
  jint count = 0, dots = 0;
  // The checks stop at the first failure. The range function relies on lineWidth being at least
  // width, and `dots` is the length of the result.
  if (!jni::checkPictureArgs(env, {{pixels, "pixels"}}, width, height, &count) ||
      !jni::requireNonNegative(env, lineWidth, "lineWidth") ||
      !jni::requireAtLeast(env, lineWidth, "lineWidth", width, "width") ||
      !jni::requireCount(env, lineWidth, "lineWidth", height, "height", &dots)) {
    return nullptr;
  }
  jni::ArrayFrame frame(env);
  const jint* elements = frame.obtain(pixels);
  if (elements == nullptr) return nullptr;
  const bmp::Argb* picture = reinterpret_cast<const bmp::Argb*>(elements);
  const bmp::cpu::Level level = bmp::cpu::best();
  // A chunk may begin or end in mid-row, because row and column are worked out afresh from `first`
  // on each call.
  return frame.byteResultInChunks(dots, [&](jint first, uint8_t* chunk, jint n) {
    bmp::convertArgbToGrayscaleRange(level, picture, width, lineWidth, size_t(first), size_t(n),
                                     chunk);
  });
}
