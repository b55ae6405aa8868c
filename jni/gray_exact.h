// Pieces of the exact integer gray level shared by the tone and relief vector paths.
//
// With N = 30 R + 59 G + 11 B, grayLevel's double sum equals N / 100 wherever 100 does not
// divide N; where it does, the double may fall just below the integer. The paths compute
// N / 100 in integer lanes, correct gray colours from kGrayFallsBelow and redo any other
// whole lane with the double arithmetic. The exhaustive gray tests pin all of it.
#pragma once

#include <cstdint>

#include "cpu.h"

#if BMP_HAVE_X86
#include <immintrin.h>
#endif

namespace bmp {

// N / 100 = (N * kHundredth) >> kHundredthShift for every 0 <= N < 43699.
constexpr int32_t kHundredth = 5243;
constexpr int kHundredthShift = 19;

// For a gray colour (R = G = B = v) N is 100 v, but the double sum falls just below v,
// giving v - 1, exactly for the v whose bit is set here (bit v % 32 of word v / 32).
alignas(32) inline constexpr uint32_t kGrayFallsBelow[8] = {
    0x80310536u, 0xEA800781u, 0x00154001u, 0x54446AA0u,
    0x10008801u, 0x22200111u, 0x9C444402u, 0x3138B090u};

#if BMP_HAVE_X86

// N of eight words: unsigned bytes times signed byte weights, the pairs (11 B + 59 G,
// 30 R + 0 A) summed in 16 bits without saturating (at most 17850), then the two halves of
// each word added.
BMP_TARGET_AVX2 inline __m256i weightedSumsAvx2(__m256i w) {
  const __m256i weights = _mm256_set1_epi32(int32_t(0x001E3B0Bu));  // bytes 11, 59, 30, 0
  return _mm256_madd_epi16(_mm256_maddubs_epi16(w, weights), _mm256_set1_epi16(1));
}

// n / 100 of lanes 0 <= n < 43699 (both factors fit in 16 bits), and the lanes where it
// is whole.
BMP_TARGET_AVX2 inline __m256i hundredthsAvx2(__m256i n, __m256i* whole) {
  const __m256i q =
      _mm256_srli_epi32(_mm256_madd_epi16(n, _mm256_set1_epi32(kHundredth)), kHundredthShift);
  *whole = _mm256_cmpeq_epi32(_mm256_madd_epi16(q, _mm256_set1_epi32(100)), n);
  return q;
}

// All ones in the lanes whose bytes 0, 1 and 2 are equal.
BMP_TARGET_AVX2 inline __m256i equalLowBytesAvx2(__m256i w) {
  return _mm256_cmpeq_epi32(
      _mm256_and_si256(_mm256_xor_si256(w, _mm256_srli_epi32(w, 8)), _mm256_set1_epi32(0xFFFF)),
      _mm256_setzero_si256());
}

// Quotients q (0 to 255) less one in the lanes of `gray` where the gray colour q falls
// below.
BMP_TARGET_AVX2 inline __m256i lowerWhereFallsBelowAvx2(__m256i q, __m256i gray) {
  const __m256i word = _mm256_permutevar8x32_epi32(
      _mm256_load_si256(reinterpret_cast<const __m256i*>(kGrayFallsBelow)), _mm256_srli_epi32(q, 5));
  const __m256i below = _mm256_and_si256(
      _mm256_srlv_epi32(word, _mm256_and_si256(q, _mm256_set1_epi32(31))), _mm256_set1_epi32(1));
  return _mm256_sub_epi32(q, _mm256_and_si256(below, gray));
}

#endif  // BMP_HAVE_X86

}  // namespace bmp
