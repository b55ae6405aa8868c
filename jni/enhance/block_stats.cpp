// The block kernels for each instruction set: the portable form in plain C++ (two lanes
// in arrays, which compilers may map onto vector registers) and SSE2 and AVX2 intrinsics
// on x86. AVX2 code is compiled for "avx2" alone, never "fma", so no multiply-add can
// appear.
#include "enhance/block_stats.h"

#include "cpu.h"

#if BMP_HAVE_X86
#include <immintrin.h>
#endif

namespace bmp::enhance {

namespace portable {

constexpr int32_t kLanes = 2;
struct V {
  double a[kLanes];
};
#define BMP_KERNEL
inline V vzero() { return V{{0.0, 0.0}}; }
inline V vload(const double* p) { return V{{p[0], p[1]}}; }
inline void vstore(double* p, V v) { p[0] = v.a[0], p[1] = v.a[1]; }
inline V vadd(V x, V y) { return V{{x.a[0] + y.a[0], x.a[1] + y.a[1]}}; }
inline V vsub(V x, V y) { return V{{x.a[0] - y.a[0], x.a[1] - y.a[1]}}; }
inline V vmul(V x, V y) { return V{{x.a[0] * y.a[0], x.a[1] * y.a[1]}}; }
inline void widenRow(const Argb* src, unsigned shift, double* dst, int32_t n) {
  for (int32_t c = 0; c < n; ++c) dst[c] = double((src[c] >> shift) & 0xFFu);
}
inline void addRow(const Argb* src, unsigned shift, double* dst, int32_t n) {
  for (int32_t c = 0; c < n; ++c) dst[c] += double((src[c] >> shift) & 0xFFu);
}
#include "enhance/block_kernel.inc"
#undef BMP_KERNEL

}  // namespace portable

#if BMP_HAVE_X86

namespace sse2 {

constexpr int32_t kLanes = 2;
using V = __m128d;
#define BMP_KERNEL
inline V vzero() { return _mm_setzero_pd(); }
inline V vload(const double* p) { return _mm_loadu_pd(p); }
inline void vstore(double* p, V v) { _mm_storeu_pd(p, v); }
inline V vadd(V x, V y) { return _mm_add_pd(x, y); }
inline V vsub(V x, V y) { return _mm_sub_pd(x, y); }
inline V vmul(V x, V y) { return _mm_mul_pd(x, y); }
inline __m128d widen2(const Argb* src, __m128i count, __m128i mask) {
  const __m128i words = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(src));
  return _mm_cvtepi32_pd(_mm_and_si128(_mm_srl_epi32(words, count), mask));
}
inline void widenRow(const Argb* src, unsigned shift, double* dst, int32_t n) {
  const __m128i count = _mm_cvtsi32_si128(int(shift));
  const __m128i mask = _mm_set1_epi32(0xFF);
  int32_t c = 0;
  for (; c + 2 <= n; c += 2) _mm_storeu_pd(dst + c, widen2(src + c, count, mask));
  for (; c < n; ++c) dst[c] = double((src[c] >> shift) & 0xFFu);
}
inline void addRow(const Argb* src, unsigned shift, double* dst, int32_t n) {
  const __m128i count = _mm_cvtsi32_si128(int(shift));
  const __m128i mask = _mm_set1_epi32(0xFF);
  int32_t c = 0;
  for (; c + 2 <= n; c += 2) {
    _mm_storeu_pd(dst + c, _mm_add_pd(_mm_loadu_pd(dst + c), widen2(src + c, count, mask)));
  }
  for (; c < n; ++c) dst[c] += double((src[c] >> shift) & 0xFFu);
}
#include "enhance/block_kernel.inc"
#undef BMP_KERNEL

}  // namespace sse2

namespace avx2 {

constexpr int32_t kLanes = 4;
using V = __m256d;
#define BMP_KERNEL BMP_TARGET_AVX2
BMP_KERNEL inline V vzero() { return _mm256_setzero_pd(); }
BMP_KERNEL inline V vload(const double* p) { return _mm256_loadu_pd(p); }
BMP_KERNEL inline void vstore(double* p, V v) { _mm256_storeu_pd(p, v); }
BMP_KERNEL inline V vadd(V x, V y) { return _mm256_add_pd(x, y); }
BMP_KERNEL inline V vsub(V x, V y) { return _mm256_sub_pd(x, y); }
BMP_KERNEL inline V vmul(V x, V y) { return _mm256_mul_pd(x, y); }
BMP_KERNEL inline __m256d widen4(const Argb* src, __m128i count, __m128i mask) {
  const __m128i words = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src));
  return _mm256_cvtepi32_pd(_mm_and_si128(_mm_srl_epi32(words, count), mask));
}
BMP_KERNEL inline void widenRow(const Argb* src, unsigned shift, double* dst, int32_t n) {
  const __m128i count = _mm_cvtsi32_si128(int(shift));
  const __m128i mask = _mm_set1_epi32(0xFF);
  int32_t c = 0;
  for (; c + 4 <= n; c += 4) _mm256_storeu_pd(dst + c, widen4(src + c, count, mask));
  for (; c < n; ++c) dst[c] = double((src[c] >> shift) & 0xFFu);
}
BMP_KERNEL inline void addRow(const Argb* src, unsigned shift, double* dst, int32_t n) {
  const __m128i count = _mm_cvtsi32_si128(int(shift));
  const __m128i mask = _mm_set1_epi32(0xFF);
  int32_t c = 0;
  for (; c + 4 <= n; c += 4) {
    _mm256_storeu_pd(dst + c,
                     _mm256_add_pd(_mm256_loadu_pd(dst + c), widen4(src + c, count, mask)));
  }
  for (; c < n; ++c) dst[c] += double((src[c] >> shift) & 0xFFu);
}
#include "enhance/block_kernel.inc"
#undef BMP_KERNEL

}  // namespace avx2

#endif  // BMP_HAVE_X86

namespace {

// Eight independent accumulators per block hide the latency of the dependent adds.
constexpr int kWideVectors = 8;


const BlockKernels kPortable = {
    {portable::kLanes * kWideVectors, portable::blockSums<kWideVectors>,
     portable::blockDeviations<kWideVectors>},
    {portable::kLanes, portable::blockSums<1>, portable::blockDeviations<1>},
};

#if BMP_HAVE_X86
const BlockKernels kSse2 = {
    {sse2::kLanes * kWideVectors, sse2::blockSums<kWideVectors>,
     sse2::blockDeviations<kWideVectors>},
    {sse2::kLanes, sse2::blockSums<1>, sse2::blockDeviations<1>},
};
const BlockKernels kAvx2 = {
    {avx2::kLanes * kWideVectors, avx2::blockSums<kWideVectors>,
     avx2::blockDeviations<kWideVectors>},
    {avx2::kLanes, avx2::blockSums<1>, avx2::blockDeviations<1>},
};
static_assert(avx2::kLanes * kWideVectors <= kMaxBlock, "block buffers too small");
#endif

}  // namespace

const BlockKernels* blockKernelsFor(Path path) {
  if (!pathRuns(path)) return nullptr;
  switch (path) {
    case Path::Reference: return nullptr;
    case Path::Portable: return &kPortable;
#if BMP_HAVE_X86
    case Path::Sse2: return &kSse2;
    case Path::Avx2: return &kAvx2;
#else
    case Path::Sse2:
    case Path::Avx2: return nullptr;
#endif
  }
  return nullptr;
}

Path bestPath() {
#if BMP_REFERENCE_ONLY
  return Path::Reference;
#endif
  switch (cpu::best()) {
    case cpu::Level::Avx2: return Path::Avx2;
    case cpu::Level::Sse2: return Path::Sse2;
    case cpu::Level::Neon:
    case cpu::Level::Scalar: return Path::Portable;
  }
  return Path::Portable;
}

bool pathRuns(Path path) {
  switch (path) {
    case Path::Reference:
    case Path::Portable: return true;
    case Path::Sse2: return BMP_HAVE_X86 && cpu::runs(cpu::Level::Sse2);
    case Path::Avx2: return BMP_HAVE_X86 && cpu::runs(cpu::Level::Avx2);
  }
  return false;
}

const char* pathName(Path path) {
  switch (path) {
    case Path::Reference: return "reference";
    case Path::Portable: return "portable";
    case Path::Sse2: return "sse2";
    case Path::Avx2: return "avx2";
  }
  return "?";
}

}  // namespace bmp::enhance
