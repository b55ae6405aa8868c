// Vector loops of the tone filters: SSE2 and AVX2 on x86, NEON on arm.
//
// The gray level is the double sum (0.3 R + 0.59 G) + 0.11 B truncated, which is within
// 1e-12 of the exact N / 100 with N = 30 R + 59 G + 11 B. Unless N is a multiple of 100,
// N / 100 is at least 0.01 away from an integer, so the truncated double is the integer
// quotient N / 100, which the vector loops form with 16-bit multiply-adds. When N is a
// multiple of 100 the rounded double may fall just below the integer (it does for about
// a fifth of those colours): for gray colours a 256-bit table says when (AVX2), and a
// vector with any other such lane takes the double arithmetic of grayLevel itself, lane
// by lane: each channel converted exactly to double, multiplied by
// the same double constants, the red and green products added first, then the blue one,
// truncated toward zero. Vector double multiply, add and truncating conversion round
// exactly as the scalar instructions do; the AVX2 functions are compiled for "avx2" only,
// never "fma", and the build forbids contraction, so no product is ever fused into an add.
//
// The thresholds are integer: the channel sum compared with 380, and the BT.709 luma as
// two 16-bit multiply-add pairs (2366 B + 6966 R, 23436 G) compared with 127 << 15.
#include "tone/tone_fast.h"

#include "gray_exact.h"
#include "tone/tone.h"

#if BMP_HAVE_X86
#include <immintrin.h>
#endif
#if BMP_HAVE_NEON
#include <arm_neon.h>
#endif

namespace bmp::fast {

namespace {

constexpr uint32_t kInkThreshold = 127u * 32768u;
constexpr uint32_t kColour = 0x00FFFFFFu;

// N = 30 R + 59 G + 11 B <= 25500; N / 100 by kHundredth (gray_exact.h).
[[maybe_unused]] constexpr int32_t kGrayRedBlue = (30 << 16) | 11;  // x86 only
constexpr int32_t kGrayGreen = 59;


#if BMP_HAVE_X86

// ---- SSE2: four words per step -------------------------------------------------------

__m128i grayLevelsSse2(__m128i r, __m128i g, __m128i b) {
  const __m128d kR = _mm_set1_pd(0.3), kG = _mm_set1_pd(0.59), kB = _mm_set1_pd(0.11);
  auto half = [&](__m128i r2, __m128i g2, __m128i b2) {
    const __m128d pr = _mm_mul_pd(_mm_cvtepi32_pd(r2), kR);
    const __m128d pg = _mm_mul_pd(_mm_cvtepi32_pd(g2), kG);
    const __m128d pb = _mm_mul_pd(_mm_cvtepi32_pd(b2), kB);
    return _mm_cvttpd_epi32(_mm_add_pd(_mm_add_pd(pr, pg), pb));
  };
  const __m128i lo = half(r, g, b);
  const __m128i hi = half(_mm_srli_si128(r, 8), _mm_srli_si128(g, 8), _mm_srli_si128(b, 8));
  return _mm_unpacklo_epi64(lo, hi);
}

__m128i grayWordsSse2(__m128i w, __m128i v) {
  const __m128i rgb = _mm_or_si128(v, _mm_or_si128(_mm_slli_epi32(v, 8), _mm_slli_epi32(v, 16)));
  return _mm_or_si128(_mm_and_si128(w, _mm_set1_epi32(int32_t(0xFF000000u))), rgb);
}

// As the AVX2 loop below: every vector by the quotient first, and the vectors with a
// whole quotient noted without a branch and redone by the double arithmetic after
// their chunk.
void graySse2(const Argb* source, Argb* target, size_t count) {
  const __m128i byte = _mm_set1_epi32(0xFF);
  const __m128i blueRed = _mm_set1_epi32(0x00FF00FF);
  const __m128i redBlueWeights = _mm_set1_epi32(kGrayRedBlue);
  const __m128i greenWeight = _mm_set1_epi32(kGrayGreen);
  const __m128i hundredth = _mm_set1_epi32(kHundredth);
  const __m128i hundred = _mm_set1_epi32(100);
  constexpr size_t kChunk = 512;
  alignas(16) Argb again[kChunk * 4];
  size_t againAt[kChunk];
  size_t i = 0;
  while (count - i >= 4) {
    const size_t vectors = (count - i) / 4 < kChunk ? (count - i) / 4 : kChunk;
    size_t pending = 0;
    for (size_t k = 0; k < vectors; ++k, i += 4) {
      const __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + i));
      const __m128i g = _mm_and_si128(_mm_srli_epi32(w, 8), byte);
      // Every factor below fits in 16 bits and every high half is 0.
      const __m128i n = _mm_add_epi32(_mm_madd_epi16(_mm_and_si128(w, blueRed), redBlueWeights),
                                      _mm_madd_epi16(g, greenWeight));
      const __m128i v = _mm_srli_epi32(_mm_madd_epi16(n, hundredth), kHundredthShift);
      const __m128i whole = _mm_cmpeq_epi32(_mm_madd_epi16(v, hundred), n);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(target + i), grayWordsSse2(w, v));
      _mm_store_si128(reinterpret_cast<__m128i*>(again + pending * 4), w);
      againAt[pending] = i;
      pending += size_t(_mm_movemask_epi8(whole) != 0);
    }
    for (size_t k = 0; k < pending; ++k) {
      const __m128i w = _mm_load_si128(reinterpret_cast<const __m128i*>(again + k * 4));
      const __m128i v = grayLevelsSse2(_mm_and_si128(_mm_srli_epi32(w, 16), byte),
                                       _mm_and_si128(_mm_srli_epi32(w, 8), byte), _mm_and_si128(w, byte));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(target + againAt[k]), grayWordsSse2(w, v));
    }
  }
  convertGrayPixels(source + i, target + i, count - i);
}

void singleSse2(Argb* pixels, size_t count) {
  const __m128i byte = _mm_set1_epi32(0xFF);
  const __m128i black = _mm_set1_epi32(int32_t(kOpaqueBlack));
  const __m128i colour = _mm_set1_epi32(int32_t(kColour));
  const __m128i limit = _mm_set1_epi32(380);
  size_t i = 0;
  for (; count - i >= 4; i += 4) {
    __m128i* p = reinterpret_cast<__m128i*>(pixels + i);
    const __m128i w = _mm_loadu_si128(p);
    const __m128i sum = _mm_add_epi32(
        _mm_add_epi32(_mm_and_si128(w, byte), _mm_and_si128(_mm_srli_epi32(w, 8), byte)),
        _mm_and_si128(_mm_srli_epi32(w, 16), byte));
    const __m128i white = _mm_cmpgt_epi32(sum, limit);
    _mm_storeu_si128(p, _mm_or_si128(black, _mm_and_si128(white, colour)));
  }
  convertSinglePixels(pixels + i, count - i);
}

void inkSse2(Argb* pixels, size_t count) {
  const __m128i blueRed = _mm_set1_epi32(0x00FF00FF);
  const __m128i byte = _mm_set1_epi32(0xFF);
  const __m128i blueRedWeights = _mm_set1_epi32((6966 << 16) | 2366);
  const __m128i greenWeight = _mm_set1_epi32(23436);
  const __m128i black = _mm_set1_epi32(int32_t(kOpaqueBlack));
  const __m128i colour = _mm_set1_epi32(int32_t(kColour));
  const __m128i belowThreshold = _mm_set1_epi32(int32_t(kInkThreshold - 1));
  size_t i = 0;
  for (; count - i >= 4; i += 4) {
    __m128i* p = reinterpret_cast<__m128i*>(pixels + i);
    const __m128i w = _mm_loadu_si128(p);
    const __m128i luma =
        _mm_add_epi32(_mm_madd_epi16(_mm_and_si128(w, blueRed), blueRedWeights),
                      _mm_madd_epi16(_mm_and_si128(_mm_srli_epi32(w, 8), byte), greenWeight));
    const __m128i white = _mm_cmpgt_epi32(luma, belowThreshold);
    _mm_storeu_si128(p, _mm_or_si128(black, _mm_and_si128(white, colour)));
  }
  convertInkPixels(pixels + i, count - i);
}

void negativeSse2(Argb* pixels, size_t count) {
  const __m128i colour = _mm_set1_epi32(int32_t(kColour));
  size_t i = 0;
  for (; count - i >= 4; i += 4) {
    __m128i* p = reinterpret_cast<__m128i*>(pixels + i);
    _mm_storeu_si128(p, _mm_xor_si128(_mm_loadu_si128(p), colour));
  }
  convertNegativePixels(pixels + i, count - i);
}

// ---- AVX2: eight words per step ------------------------------------------------------

BMP_TARGET_AVX2 __m128i grayLevelsAvx2(__m128i r, __m128i g, __m128i b) {
  const __m256d pr = _mm256_mul_pd(_mm256_cvtepi32_pd(r), _mm256_set1_pd(0.3));
  const __m256d pg = _mm256_mul_pd(_mm256_cvtepi32_pd(g), _mm256_set1_pd(0.59));
  const __m256d pb = _mm256_mul_pd(_mm256_cvtepi32_pd(b), _mm256_set1_pd(0.11));
  return _mm256_cvttpd_epi32(_mm256_add_pd(_mm256_add_pd(pr, pg), pb));
}

// The exact gray levels of eight words: gray lanes take their one-bit correction from the
// table, and any other whole lane sends the vector through the double arithmetic.
BMP_TARGET_AVX2 __m256i grayLevelsExactAvx2(__m256i w) {
  const __m256i byte = _mm256_set1_epi32(0xFF);
  __m256i whole;
  __m256i v = hundredthsAvx2(weightedSumsAvx2(w), &whole);
  const __m256i gray = equalLowBytesAvx2(w);
  v = lowerWhereFallsBelowAvx2(v, _mm256_and_si256(whole, gray));
  const __m256i others = _mm256_andnot_si256(gray, whole);
  if (!_mm256_testz_si256(others, others)) {
    const __m256i r = _mm256_and_si256(_mm256_srli_epi32(w, 16), byte);
    const __m256i g = _mm256_and_si256(_mm256_srli_epi32(w, 8), byte);
    const __m256i b = _mm256_and_si256(w, byte);
    const __m128i lo = grayLevelsAvx2(_mm256_castsi256_si128(r), _mm256_castsi256_si128(g),
                                      _mm256_castsi256_si128(b));
    const __m128i hi = grayLevelsAvx2(_mm256_extracti128_si256(r, 1),
                                      _mm256_extracti128_si256(g, 1), _mm256_extracti128_si256(b, 1));
    v = _mm256_inserti128_si256(_mm256_castsi128_si256(lo), hi, 1);
  }
  return v;
}

// The words of gray levels v with the alpha of w.
BMP_TARGET_AVX2 inline __m256i grayWordsAvx2(__m256i w, __m256i v) {
  // Byte 0 of each word into bytes 0-2, byte 3 cleared.
  const __m256i spread = _mm256_setr_epi8(0, 0, 0, -128, 4, 4, 4, -128, 8, 8, 8, -128, 12, 12,
                                          12, -128, 0, 0, 0, -128, 4, 4, 4, -128, 8, 8, 8,
                                          -128, 12, 12, 12, -128);
  return _mm256_or_si256(_mm256_and_si256(w, _mm256_set1_epi32(int32_t(0xFF000000u))),
                         _mm256_shuffle_epi8(v, spread));
}

// A chunk of vectors at a time: first every vector by the quotient alone, noting without
// a branch the vectors with a whole quotient (about one in thirteen of a photo, every one
// of a gray picture) and keeping their words (the target may be the source); then those
// vectors again, exactly.
BMP_TARGET_AVX2 void grayAvx2(const Argb* source, Argb* target, size_t count) {
  constexpr size_t kChunk = 256;
  alignas(32) Argb again[kChunk * 8];
  size_t againAt[kChunk];
  size_t i = 0;
  while (count - i >= 8) {
    const size_t vectors = (count - i) / 8 < kChunk ? (count - i) / 8 : kChunk;
    size_t pending = 0;
    for (size_t k = 0; k < vectors; ++k, i += 8) {
      const __m256i w = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(source + i));
      __m256i whole;
      const __m256i v = hundredthsAvx2(weightedSumsAvx2(w), &whole);
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(target + i), grayWordsAvx2(w, v));
      _mm256_store_si256(reinterpret_cast<__m256i*>(again + pending * 8), w);
      againAt[pending] = i;
      pending += size_t(_mm256_testz_si256(whole, whole) == 0);
    }
    for (size_t k = 0; k < pending; ++k) {
      const __m256i w = _mm256_load_si256(reinterpret_cast<const __m256i*>(again + k * 8));
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(target + againAt[k]),
                          grayWordsAvx2(w, grayLevelsExactAvx2(w)));
    }
  }
  convertGrayPixels(source + i, target + i, count - i);
}

BMP_TARGET_AVX2 void singleAvx2(Argb* pixels, size_t count) {
  const __m256i byte = _mm256_set1_epi32(0xFF);
  const __m256i black = _mm256_set1_epi32(int32_t(kOpaqueBlack));
  const __m256i colour = _mm256_set1_epi32(int32_t(kColour));
  const __m256i limit = _mm256_set1_epi32(380);
  size_t i = 0;
  for (; count - i >= 8; i += 8) {
    __m256i* p = reinterpret_cast<__m256i*>(pixels + i);
    const __m256i w = _mm256_loadu_si256(p);
    const __m256i sum = _mm256_add_epi32(
        _mm256_add_epi32(_mm256_and_si256(w, byte), _mm256_and_si256(_mm256_srli_epi32(w, 8), byte)),
        _mm256_and_si256(_mm256_srli_epi32(w, 16), byte));
    const __m256i white = _mm256_cmpgt_epi32(sum, limit);
    _mm256_storeu_si256(p, _mm256_or_si256(black, _mm256_and_si256(white, colour)));
  }
  convertSinglePixels(pixels + i, count - i);
}

BMP_TARGET_AVX2 void inkAvx2(Argb* pixels, size_t count) {
  const __m256i blueRed = _mm256_set1_epi32(0x00FF00FF);
  const __m256i byte = _mm256_set1_epi32(0xFF);
  const __m256i blueRedWeights = _mm256_set1_epi32((6966 << 16) | 2366);
  const __m256i greenWeight = _mm256_set1_epi32(23436);
  const __m256i black = _mm256_set1_epi32(int32_t(kOpaqueBlack));
  const __m256i colour = _mm256_set1_epi32(int32_t(kColour));
  const __m256i belowThreshold = _mm256_set1_epi32(int32_t(kInkThreshold - 1));
  size_t i = 0;
  for (; count - i >= 8; i += 8) {
    __m256i* p = reinterpret_cast<__m256i*>(pixels + i);
    const __m256i w = _mm256_loadu_si256(p);
    const __m256i luma = _mm256_add_epi32(
        _mm256_madd_epi16(_mm256_and_si256(w, blueRed), blueRedWeights),
        _mm256_madd_epi16(_mm256_and_si256(_mm256_srli_epi32(w, 8), byte), greenWeight));
    const __m256i white = _mm256_cmpgt_epi32(luma, belowThreshold);
    _mm256_storeu_si256(p, _mm256_or_si256(black, _mm256_and_si256(white, colour)));
  }
  convertInkPixels(pixels + i, count - i);
}

BMP_TARGET_AVX2 void negativeAvx2(Argb* pixels, size_t count) {
  const __m256i colour = _mm256_set1_epi32(int32_t(kColour));
  size_t i = 0;
  for (; count - i >= 8; i += 8) {
    __m256i* p = reinterpret_cast<__m256i*>(pixels + i);
    _mm256_storeu_si256(p, _mm256_xor_si256(_mm256_loadu_si256(p), colour));
  }
  convertNegativePixels(pixels + i, count - i);
}

#endif  // BMP_HAVE_X86

#if BMP_HAVE_NEON

// ---- NEON: four words per step -------------------------------------------------------

#if defined(__aarch64__)
float64x2_t channelTimes(uint32x2_t channel, double weight) {
  return vmulq_f64(vcvtq_f64_u64(vmovl_u32(channel)), vdupq_n_f64(weight));
}

uint32x2_t grayLevelsNeon(uint32x2_t r, uint32x2_t g, uint32x2_t b) {
  const float64x2_t sum =
      vaddq_f64(vaddq_f64(channelTimes(r, 0.3), channelTimes(g, 0.59)), channelTimes(b, 0.11));
  return vmovn_u64(vreinterpretq_u64_s64(vcvtq_s64_f64(sum)));
}
#endif

void grayNeon(const Argb* source, Argb* target, size_t count) {
  const uint32x4_t byte = vdupq_n_u32(0xFF);
  const uint32x4_t alpha = vdupq_n_u32(0xFF000000u);
  size_t i = 0;
  for (; count - i >= 4; i += 4) {
    const uint32x4_t w = vld1q_u32(source + i);
    const uint32x4_t r = vandq_u32(vshrq_n_u32(w, 16), byte);
    const uint32x4_t g = vandq_u32(vshrq_n_u32(w, 8), byte);
    const uint32x4_t b = vandq_u32(w, byte);
    uint32x4_t n = vmulq_n_u32(r, 30u);
    n = vmlaq_n_u32(n, g, uint32_t(kGrayGreen));
    n = vmlaq_n_u32(n, b, 11u);
    uint32x4_t v = vshrq_n_u32(vmulq_n_u32(n, uint32_t(kHundredth)), kHundredthShift);
    const uint32x4_t whole = vceqq_u32(vmulq_n_u32(v, 100u), n);
    const uint32x2_t anyWhole = vorr_u32(vget_low_u32(whole), vget_high_u32(whole));
    if ((vget_lane_u32(anyWhole, 0) | vget_lane_u32(anyWhole, 1)) != 0) {
#if defined(__aarch64__)
      v = vcombine_u32(grayLevelsNeon(vget_low_u32(r), vget_low_u32(g), vget_low_u32(b)),
                       grayLevelsNeon(vget_high_u32(r), vget_high_u32(g), vget_high_u32(b)));
#else
      // armv7 NEON has no double lanes; its VFP unit runs the linear loop.
      convertGrayPixels(source + i, target + i, 4);
      continue;
#endif
    }
    vst1q_u32(target + i, vorrq_u32(vandq_u32(w, alpha), vmulq_n_u32(v, 0x010101u)));
  }
  convertGrayPixels(source + i, target + i, count - i);
}

void singleNeon(Argb* pixels, size_t count) {
  const uint32x4_t byte = vdupq_n_u32(0xFF);
  const uint32x4_t black = vdupq_n_u32(kOpaqueBlack);
  const uint32x4_t colour = vdupq_n_u32(kColour);
  const uint32x4_t limit = vdupq_n_u32(380);
  size_t i = 0;
  for (; count - i >= 4; i += 4) {
    const uint32x4_t w = vld1q_u32(pixels + i);
    const uint32x4_t sum = vaddq_u32(vaddq_u32(vandq_u32(w, byte), vandq_u32(vshrq_n_u32(w, 8), byte)),
                                     vandq_u32(vshrq_n_u32(w, 16), byte));
    vst1q_u32(pixels + i, vorrq_u32(black, vandq_u32(vcgtq_u32(sum, limit), colour)));
  }
  convertSinglePixels(pixels + i, count - i);
}

void inkNeon(Argb* pixels, size_t count) {
  const uint32x4_t byte = vdupq_n_u32(0xFF);
  const uint32x4_t black = vdupq_n_u32(kOpaqueBlack);
  const uint32x4_t colour = vdupq_n_u32(kColour);
  const uint32x4_t threshold = vdupq_n_u32(kInkThreshold);
  size_t i = 0;
  for (; count - i >= 4; i += 4) {
    const uint32x4_t w = vld1q_u32(pixels + i);
    uint32x4_t luma = vmulq_n_u32(vandq_u32(vshrq_n_u32(w, 16), byte), 6966u);
    luma = vmlaq_n_u32(luma, vandq_u32(vshrq_n_u32(w, 8), byte), 23436u);
    luma = vmlaq_n_u32(luma, vandq_u32(w, byte), 2366u);
    vst1q_u32(pixels + i, vorrq_u32(black, vandq_u32(vcgeq_u32(luma, threshold), colour)));
  }
  convertInkPixels(pixels + i, count - i);
}

void negativeNeon(Argb* pixels, size_t count) {
  const uint32x4_t colour = vdupq_n_u32(kColour);
  size_t i = 0;
  for (; count - i >= 4; i += 4) vst1q_u32(pixels + i, veorq_u32(vld1q_u32(pixels + i), colour));
  convertNegativePixels(pixels + i, count - i);
}

#endif  // BMP_HAVE_NEON

}  // namespace

void grayPixels(cpu::Level level, const Argb* source, Argb* target, size_t count) {
  switch (level) {
#if BMP_HAVE_X86
    case cpu::Level::Avx2: return grayAvx2(source, target, count);
    case cpu::Level::Sse2: return graySse2(source, target, count);
#endif
#if BMP_HAVE_NEON
    case cpu::Level::Neon: return grayNeon(source, target, count);
#endif
    default: return convertGrayPixels(source, target, count);
  }
}

void singlePixels(cpu::Level level, Argb* pixels, size_t count) {
  switch (level) {
#if BMP_HAVE_X86
    case cpu::Level::Avx2: return singleAvx2(pixels, count);
    case cpu::Level::Sse2: return singleSse2(pixels, count);
#endif
#if BMP_HAVE_NEON
    case cpu::Level::Neon: return singleNeon(pixels, count);
#endif
    default: return convertSinglePixels(pixels, count);
  }
}

void inkPixels(cpu::Level level, Argb* pixels, size_t count) {
  switch (level) {
#if BMP_HAVE_X86
    case cpu::Level::Avx2: return inkAvx2(pixels, count);
    case cpu::Level::Sse2: return inkSse2(pixels, count);
#endif
#if BMP_HAVE_NEON
    case cpu::Level::Neon: return inkNeon(pixels, count);
#endif
    default: return convertInkPixels(pixels, count);
  }
}

void negativePixels(cpu::Level level, Argb* pixels, size_t count) {
  switch (level) {
#if BMP_HAVE_X86
    case cpu::Level::Avx2: return negativeAvx2(pixels, count);
    case cpu::Level::Sse2: return negativeSse2(pixels, count);
#endif
#if BMP_HAVE_NEON
    case cpu::Level::Neon: return negativeNeon(pixels, count);
#endif
    default: return convertNegativePixels(pixels, count);
  }
}

}  // namespace bmp::fast
