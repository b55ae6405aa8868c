// createRawMonochromeData: dot bytes packed eight to a byte, most significant bit first;
// the result is as long as the input, its bytes past the packed ones 0.
#include <algorithm>
#include <cstdio>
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

void createRawMonochromeDataReference(const int8_t* dots, int32_t length, uint8_t* packed) {
  for (int32_t i = 0; i < length; ++i) packed[i] = 0;
  uint32_t a = 0;
  for (int32_t i = 0; i < length; ++i) {
    if (dots[i] == 1) a |= 1u << (7 - i % 8);
    if (i % 8 == 7) {
      packed[i / 8] = uint8_t(a);
      a = 0;
    }
  }
}

namespace {

uint8_t packEight(const int8_t* d) {
  uint32_t a = 0;
  for (int b = 0; b < 8; ++b) a |= uint32_t(d[b] == 1) << (7 - b);
  return uint8_t(a);
}

void packScalar(const int8_t* dots, size_t groups, uint8_t* out) {
  for (size_t j = 0; j < groups; ++j) out[j] = packEight(dots + 8 * j);
}

#if BMP_HAVE_X86
// movemask puts byte i in bit i; the dots want byte 0 of a group in bit 7, so the bytes
// of every group of eight are reversed before.
void packSse2(const int8_t* dots, size_t groups, uint8_t* out) {
  const __m128i one = _mm_set1_epi8(1);
  size_t j = 0;
  for (; groups - j >= 2; j += 2) {
    __m128i set = _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(dots + 8 * j)), one);
    set = _mm_shufflehi_epi16(_mm_shufflelo_epi16(set, _MM_SHUFFLE(0, 1, 2, 3)), _MM_SHUFFLE(0, 1, 2, 3));
    set = _mm_or_si128(_mm_slli_epi16(set, 8), _mm_srli_epi16(set, 8));
    const uint32_t bits = uint32_t(_mm_movemask_epi8(set));
    out[j] = uint8_t(bits);
    out[j + 1] = uint8_t(bits >> 8);
  }
  packScalar(dots + 8 * j, groups - j, out + j);
}

BMP_TARGET_AVX2 void packAvx2(const int8_t* dots, size_t groups, uint8_t* out) {
  const __m256i one = _mm256_set1_epi8(1);
  const __m256i reverse = _mm256_setr_epi8(7, 6, 5, 4, 3, 2, 1, 0, 15, 14, 13, 12, 11, 10, 9, 8,
                                           7, 6, 5, 4, 3, 2, 1, 0, 15, 14, 13, 12, 11, 10, 9, 8);
  size_t j = 0;
  for (; groups - j >= 8; j += 8) {
    const __m256i lo = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(dots + 8 * j));
    const __m256i hi = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(dots + 8 * j + 32));
    const uint32_t a = uint32_t(_mm256_movemask_epi8(_mm256_shuffle_epi8(_mm256_cmpeq_epi8(lo, one), reverse)));
    const uint32_t b = uint32_t(_mm256_movemask_epi8(_mm256_shuffle_epi8(_mm256_cmpeq_epi8(hi, one), reverse)));
    // Little-endian: the low mask byte is the first group.
    std::memcpy(out + j, &a, 4);
    std::memcpy(out + j + 4, &b, 4);
  }
  packSse2(dots + 8 * j, groups - j, out + j);
}
#endif

#if BMP_HAVE_NEON
void packNeon(const int8_t* dots, size_t groups, uint8_t* out) {
  // Each set dot keeps its own bit of the group's weights 128 .. 1; the pairwise sums
  // then add the eight weights of each group into one byte.
  static const uint8_t kWeights[16] = {128, 64, 32, 16, 8, 4, 2, 1, 128, 64, 32, 16, 8, 4, 2, 1};
  const uint8x16_t weights = vld1q_u8(kWeights);
  const uint8x16_t one = vdupq_n_u8(1);
  size_t j = 0;
  for (; groups - j >= 2; j += 2) {
    const uint8x16_t d = vld1q_u8(reinterpret_cast<const uint8_t*>(dots + 8 * j));
    const uint8x16_t bits = vandq_u8(vceqq_u8(d, one), weights);
    const uint64x2_t sums = vpaddlq_u32(vpaddlq_u16(vpaddlq_u8(bits)));
    out[j] = uint8_t(vgetq_lane_u64(sums, 0));
    out[j + 1] = uint8_t(vgetq_lane_u64(sums, 1));
  }
  packScalar(dots + 8 * j, groups - j, out + j);
}
#endif

void packGroups(cpu::Level level, const int8_t* dots, size_t groups, uint8_t* out) {
  switch (level) {
#if BMP_HAVE_X86
    case cpu::Level::Avx2: packAvx2(dots, groups, out); return;
    case cpu::Level::Sse2: packSse2(dots, groups, out); return;
#endif
#if BMP_HAVE_NEON
    case cpu::Level::Neon: packNeon(dots, groups, out); return;
#endif
    default: packScalar(dots, groups, out); return;
  }
}

}  // namespace

void createRawMonochromeDataRange(cpu::Level level, const int8_t* dots, size_t length,
                                  size_t first, size_t n, uint8_t* out) {
  const size_t groups = length / 8;
  const size_t end = first + n;
  const size_t packedEnd = std::min(end, groups);
  size_t done = 0;
  if (first < packedEnd) {
    done = packedEnd - first;
    packGroups(level, dots + 8 * first, done, out);
  }
  // n == 0 may come with out == nullptr (an empty result has no storage).
  if (n > done) std::memset(out + done, 0, n - done);
}

}  // namespace bmp

BMP_JNI_METHOD(jbyteArray, createRawMonochromeData)(JNIEnv* env, jclass, jbyteArray dots,
                                                     jint length) {
  namespace jni = bmp::jni;
  if (!jni::requireNonNull(env, dots, "dots") ||
      !jni::requireNonNegative(env, length, "length")) {
    return nullptr;
  }
  char needs[40];
  std::snprintf(needs, sizeof needs, "length %d", int(length));
  if (!jni::requireLength(env, dots, "dots", length, needs)) return nullptr;
  jni::ArrayFrame frame(env);
  const jbyte* elements = frame.obtain(dots);
  if (elements == nullptr) return nullptr;
  const int8_t* input = reinterpret_cast<const int8_t*>(elements);
  const bmp::cpu::Level level = bmp::cpu::best();
  // Only the packed bytes are copied; the zero tail is the new array's own.
  return frame.byteResultInChunks(length, length / 8, [&](jint first, uint8_t* chunk, jint n) {
    bmp::createRawMonochromeDataRange(level, input, size_t(length), size_t(first), size_t(n),
                                      chunk);
  });
}
