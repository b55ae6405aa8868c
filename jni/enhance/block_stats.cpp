// The block kernels for each instruction set: the portable form in plain C++ (two lanes
// in arrays, which compilers may map onto vector registers), SSE2 and AVX2 intrinsics on
// x86 and NEON double lanes on arm64. AVX2 code is compiled for "avx2" alone, never
// "fma", and the NEON code uses no multiply-accumulate intrinsic, so no fused
// multiply-add can appear. (32-bit NEON has no double lanes: armv7 runs the portable
// form.)
#include "enhance/block_stats.h"

#include <cmath>

#include "cpu.h"

#if BMP_HAVE_X86
#include <immintrin.h>
#endif
#if BMP_ENHANCE_NEON
#include <arm_neon.h>
#endif

namespace bmp::enhance {

namespace portable {

// Each namespace below defines the same names (kLanes, kWide, V, the v... operations and widenRow)
// before it includes block_kernel.inc, so one kernel text is compiled once per instruction set. A
// name added to one namespace for the kernels is needed in the others too.
constexpr int32_t kLanes = 2;
constexpr int kWide = 8;  // vectors per wide block: independent sums hide the adds' latency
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
inline V vdiv(V x, V y) { return V{{x.a[0] / y.a[0], x.a[1] / y.a[1]}}; }
inline V vsqrt(V x) { return V{{std::sqrt(x.a[0]), std::sqrt(x.a[1])}}; }
inline V vset1(double x) { return V{{x, x}}; }
// Gives b when the two are equal or either is NaN, because the comparison is then false.
// _mm_min_pd and _mm256_min_pd pick their second operand in the same cases, so operand order
// matters and must stay the same in every form.
inline double min1(double a, double b) { return a < b ? a : b; }
inline double max1(double a, double b) { return a > b ? a : b; }
inline V vmin(V x, V y) { return V{{min1(x.a[0], y.a[0]), min1(x.a[1], y.a[1])}}; }
inline V vmax(V x, V y) { return V{{max1(x.a[0], y.a[0]), max1(x.a[1], y.a[1])}}; }
// Takes one 8-bit channel of n words as doubles: with shift 8, the word 0xFF123456 gives 0x34,
// stored as 52.0. Writes exactly n doubles, and none when n is 0.
inline void widenRow(const Argb* src, unsigned shift, double* dst, int32_t n) {
  for (int32_t c = 0; c < n; ++c) dst[c] = double((src[c] >> shift) & 0xFFu);
}
#include "enhance/block_kernel.inc"
#undef BMP_KERNEL

}  // namespace portable

#if BMP_HAVE_X86

namespace sse2 {

constexpr int32_t kLanes = 2;
constexpr int kWide = 8;
using V = __m128d;
#define BMP_KERNEL
inline V vzero() { return _mm_setzero_pd(); }
// The unaligned load and store let p point at any double, not just one on a 16-byte boundary.
inline V vload(const double* p) { return _mm_loadu_pd(p); }
inline void vstore(double* p, V v) { _mm_storeu_pd(p, v); }
inline V vadd(V x, V y) { return _mm_add_pd(x, y); }
inline V vsub(V x, V y) { return _mm_sub_pd(x, y); }
inline V vmul(V x, V y) { return _mm_mul_pd(x, y); }
inline V vdiv(V x, V y) { return _mm_div_pd(x, y); }
inline V vsqrt(V x) { return _mm_sqrt_pd(x); }
inline V vset1(double x) { return _mm_set1_pd(x); }
inline V vmin(V x, V y) { return _mm_min_pd(x, y); }
inline V vmax(V x, V y) { return _mm_max_pd(x, y); }
// Loads only 8 bytes, the two words it converts, so it never reads past the pair. The conversion
// treats lanes as signed, which is harmless after the mask: values lie in 0 to 255.
inline __m128d widen2(const Argb* src, __m128i count, __m128i mask) {
  const __m128i words = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(src));
  return _mm_cvtepi32_pd(_mm_and_si128(_mm_srl_epi32(words, count), mask));
}
inline void widenRow(const Argb* src, unsigned shift, double* dst, int32_t n) {
  // The shift is known only at run time, so the count goes in a register for _mm_srl_epi32, which
  // shifts all lanes by it.
  const __m128i count = _mm_cvtsi32_si128(int(shift));
  const __m128i mask = _mm_set1_epi32(0xFF);
  int32_t c = 0;
  // Pairs while two words remain, then the scalar loop: n = 5 converts 0-1 and 2-3 here and leaves
  // word 4, so neither src nor dst is touched beyond n.
  for (; c + 2 <= n; c += 2) _mm_storeu_pd(dst + c, widen2(src + c, count, mask));
  for (; c < n; ++c) dst[c] = double((src[c] >> shift) & 0xFFu);
}
#include "enhance/block_kernel.inc"
#undef BMP_KERNEL

}  // namespace sse2

namespace avx2 {

// Four doubles per vector, so the wide block here is 4 * 8 = 32 columns, against 2 * 8 = 16 in the
// two-lane forms.
constexpr int32_t kLanes = 4;
constexpr int kWide = 8;
using V = __m256d;
// Not empty here as in the other namespaces: a function must itself be compiled for AVX2 before
// the compiler will inline these intrinsics into it. Any helper added to this namespace needs the
// prefix as well.
#define BMP_KERNEL BMP_TARGET_AVX2
BMP_KERNEL inline V vzero() { return _mm256_setzero_pd(); }
BMP_KERNEL inline V vload(const double* p) { return _mm256_loadu_pd(p); }
BMP_KERNEL inline void vstore(double* p, V v) { _mm256_storeu_pd(p, v); }
BMP_KERNEL inline V vadd(V x, V y) { return _mm256_add_pd(x, y); }
BMP_KERNEL inline V vsub(V x, V y) { return _mm256_sub_pd(x, y); }
BMP_KERNEL inline V vmul(V x, V y) { return _mm256_mul_pd(x, y); }
BMP_KERNEL inline V vdiv(V x, V y) { return _mm256_div_pd(x, y); }
BMP_KERNEL inline V vsqrt(V x) { return _mm256_sqrt_pd(x); }
BMP_KERNEL inline V vset1(double x) { return _mm256_set1_pd(x); }
BMP_KERNEL inline V vmin(V x, V y) { return _mm256_min_pd(x, y); }
BMP_KERNEL inline V vmax(V x, V y) { return _mm256_max_pd(x, y); }
// Four words fill a 128-bit register, and their four doubles fill a 256-bit one.
BMP_KERNEL inline __m256d widen4(const Argb* src, __m128i count, __m128i mask) {
  const __m128i words = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src));
  return _mm256_cvtepi32_pd(_mm_and_si128(_mm_srl_epi32(words, count), mask));
}
BMP_KERNEL inline void widenRow(const Argb* src, unsigned shift, double* dst, int32_t n) {
  const __m128i count = _mm_cvtsi32_si128(int(shift));
  const __m128i mask = _mm_set1_epi32(0xFF);
  int32_t c = 0;
  for (; c + 4 <= n; c += 4) _mm256_storeu_pd(dst + c, widen4(src + c, count, mask));
  // Counted down: written as c < n, GCC for 32-bit x86 loses the bound once this is
  // inlined into blockFinish and rejects the loop (-Waggressive-loop-optimizations).
  for (int32_t rest = n - c; rest > 0; --rest, ++c) dst[c] = double((src[c] >> shift) & 0xFFu);
}
#include "enhance/block_kernel.inc"
#undef BMP_KERNEL

}  // namespace avx2

#endif  // BMP_HAVE_X86

#if BMP_ENHANCE_NEON

namespace neon {

constexpr int32_t kLanes = 2;
constexpr int kWide = 8;  // thirty-two registers
using V = float64x2_t;
#define BMP_KERNEL
inline V vzero() { return vdupq_n_f64(0.0); }
inline V vload(const double* p) { return vld1q_f64(p); }
inline void vstore(double* p, V v) { vst1q_f64(p, v); }
inline V vadd(V x, V y) { return vaddq_f64(x, y); }
inline V vsub(V x, V y) { return vsubq_f64(x, y); }
inline V vmul(V x, V y) { return vmulq_f64(x, y); }
inline V vdiv(V x, V y) { return vdivq_f64(x, y); }
inline V vsqrt(V x) { return vsqrtq_f64(x); }
inline V vset1(double x) { return vdupq_n_f64(x); }
// Selections by comparison rather than vminq/vmaxq, whose NaN and signed-zero rules
// differ from the scalar `a < b ? a : b`.
inline V vmin(V x, V y) { return vbslq_f64(vcltq_f64(x, y), x, y); }
inline V vmax(V x, V y) { return vbslq_f64(vcgtq_f64(x, y), x, y); }
// Four words' channel as two pairs of doubles.
inline void widen4(const Argb* src, int32x4_t count, float64x2_t* lo, float64x2_t* hi) {
  // vshlq_u32 shifts right when the count is negative, and the unsigned lanes bring in zeros from
  // the top.
  const uint32x4_t v = vandq_u32(vshlq_u32(vld1q_u32(src), count), vdupq_n_u32(0xFFu));
  *lo = vcvtq_f64_u64(vmovl_u32(vget_low_u32(v)));
  *hi = vcvtq_f64_u64(vmovl_u32(vget_high_u32(v)));
}
inline void widenRow(const Argb* src, unsigned shift, double* dst, int32_t n) {
  // NEON has no right shift by a run-time count, so the shift is negated: 16 becomes -16 in each
  // lane.
  const int32x4_t count = vdupq_n_s32(-int32_t(shift));
  int32_t c = 0;
  for (; c + 4 <= n; c += 4) {
    float64x2_t lo, hi;
    widen4(src + c, count, &lo, &hi);
    vst1q_f64(dst + c, lo);
    vst1q_f64(dst + c + 2, hi);
  }
  for (; c < n; ++c) dst[c] = double((src[c] >> shift) & 0xFFu);
}
#include "enhance/block_kernel.inc"
#undef BMP_KERNEL

}  // namespace neon

#endif  // BMP_ENHANCE_NEON

namespace {

// A wide block and a one-vector block of each instruction set.
#define BMP_BLOCK_KERNELS(ns)                                                        \
  {                                                                                  \
    {ns::kLanes * ns::kWide, ns::blockSums<ns::kWide>, ns::blockDeviations<ns::kWide>, \
     ns::blockMeans<ns::kWide>, ns::blockFinish<ns::kWide>, ns::textStrip<ns::kWide>}, \
        {ns::kLanes, ns::blockSums<1>, ns::blockDeviations<1>, ns::blockMeans<1>,    \
         ns::blockFinish<1>, ns::textStrip<1>},                                      \
  }

// Entry 0 is the wide block and entry 1 the single vector, here 16 and 2 columns. The initialiser
// is positional, so the macro's order of functions must follow the fields of BlockKernels.
const BlockKernels kPortable = BMP_BLOCK_KERNELS(portable);
static_assert(portable::kLanes * portable::kWide <= kMaxBlock, "block buffers too small");
#if BMP_HAVE_X86
const BlockKernels kSse2 = BMP_BLOCK_KERNELS(sse2);
// The table holds only sizes and function addresses, so it can exist on a processor without AVX2;
// nothing in it may be called there.
const BlockKernels kAvx2 = BMP_BLOCK_KERNELS(avx2);
static_assert(sse2::kLanes * sse2::kWide <= kMaxBlock, "block buffers too small");
static_assert(avx2::kLanes * avx2::kWide <= kMaxBlock, "block buffers too small");
#endif
#if BMP_ENHANCE_NEON
const BlockKernels kNeon = BMP_BLOCK_KERNELS(neon);
static_assert(neon::kLanes * neon::kWide <= kMaxBlock, "block buffers too small");
#endif
#undef BMP_BLOCK_KERNELS

}  // namespace

// Returns a table with static lifetime, which the caller must not free, or null. Null has two
// meanings: the path cannot run here, or it is Reference, which runs but has no block kernels.
const BlockKernels* blockKernelsFor(Path path) {
  // Tested before the switch, so that a table is never handed out for instructions this processor
  // lacks.
  if (!pathRuns(path)) return nullptr;
  switch (path) {
    case Path::Reference: return nullptr;
    case Path::Portable: return &kPortable;
#if BMP_HAVE_X86
    case Path::Sse2: return &kSse2;
    case Path::Avx2: return &kAvx2;
#else
    // kSse2 and kAvx2 are not defined in this build, so the cases stay without naming them.
    case Path::Sse2:
    case Path::Avx2: return nullptr;
#endif
#if BMP_ENHANCE_NEON
    case Path::Neon: return &kNeon;
#else
    case Path::Neon: return nullptr;
#endif
  }
  return nullptr;
}

Path bestPath() {
#if BMP_REFERENCE_ONLY
  // In this build the return comes before the switch, so the processor is never asked.
  return Path::Reference;
#endif
  switch (cpu::best()) {
    case cpu::Level::Avx2: return Path::Avx2;
    case cpu::Level::Sse2: return Path::Sse2;
    // A processor can report Neon while the double-lane kernels are not built, as on armv7; the
    // portable form is chosen then.
    case cpu::Level::Neon: return BMP_ENHANCE_NEON ? Path::Neon : Path::Portable;
    case cpu::Level::Scalar: return Path::Portable;
  }
  return Path::Portable;
}

// A vector path needs both its code in the build and the processor's support. The build flag comes
// first, so cpu::runs is not called for a path that was not compiled.
bool pathRuns(Path path) {
  switch (path) {
    case Path::Reference:
    case Path::Portable: return true;
    case Path::Sse2: return BMP_HAVE_X86 && cpu::runs(cpu::Level::Sse2);
    case Path::Avx2: return BMP_HAVE_X86 && cpu::runs(cpu::Level::Avx2);
    case Path::Neon: return BMP_ENHANCE_NEON && cpu::runs(cpu::Level::Neon);
  }
  return false;
}

const char* pathName(Path path) {
  switch (path) {
    case Path::Reference: return "reference";
    case Path::Portable: return "portable";
    case Path::Sse2: return "sse2";
    case Path::Avx2: return "avx2";
    case Path::Neon: return "neon";
  }
  // Reached only by a value outside the enumerators, so the result is never null.
  return "?";
}

}  // namespace bmp::enhance
