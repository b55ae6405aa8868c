// The dot byte map's kernel, compiled for every Highway target: the top bit of each
// word's blue channel, one byte per word. Where structure loads exist (NEON, SVE) the
// blue bytes come out of the words directly; elsewhere four vectors of words at a time
// are shifted and narrowed to bytes independently of one another. The last words go one
// by one.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "print/dot_map_hwy.cpp"
#include "hwy/foreach_target.h"  // IWYU pragma: keep
#include "hwy/highway.h"
#include "print/dot_map_hwy.h"

HWY_BEFORE_NAMESPACE();
namespace bmp {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

#if HWY_TARGET == HWY_NEON || HWY_TARGET == HWY_SVE || HWY_TARGET == HWY_SVE2
// Structure loads split the words into their four byte planes in one instruction; blue
// is the first, and its top bit shifted down is the dot.
template <class D>
HWY_INLINE hn::VFromD<D> blueOfInterleaved(D d, const uint8_t* words) {
  hn::VFromD<D> blue, green, red, alpha;
  hn::LoadInterleaved4(d, words, blue, green, red, alpha);
  return blue;
}

void dotBytes(const Argb* src, size_t n, uint8_t* out) {
  const hn::ScalableTag<uint8_t> d;
  const size_t lanes = hn::Lanes(d);
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(src);
  size_t i = 0;
  // Two structure loads a step: on the in-order cores the second one's load covers the
  // wait for the first one's planes, which a step of one spends idle. The later words
  // are loaded first: loaded second, GCC addresses them through the first load's
  // address update, which the second load then has to wait for.
  // n - i >= 2 * lanes, not i + 2 * lanes <= n: the sum could wrap near SIZE_MAX.
  for (; n - i >= 2 * lanes; i += 2 * lanes) {
    const auto b = blueOfInterleaved(d, bytes + 4 * (i + lanes));
    const auto a = blueOfInterleaved(d, bytes + 4 * i);
    hn::StoreU(hn::ShiftRight<7>(a), d, out + i);
    hn::StoreU(hn::ShiftRight<7>(b), d, out + i + lanes);
  }
  for (; n - i >= lanes; i += lanes) {
    hn::StoreU(hn::ShiftRight<7>(blueOfInterleaved(d, bytes + 4 * i)), d, out + i);
  }
  for (; i < n; ++i) out[i] = uint8_t(blueOf(src[i]) >> 7);
}
#else
// Bit 7 of each word moved to bit 0 with nothing above it: the word is then its own byte.
template <class D>
HWY_INLINE hn::VFromD<D> dotWords(D d, const Argb* src) {
  return hn::And(hn::ShiftRight<7>(hn::LoadU(d, src)), hn::Set(d, 1u));
}

#if HWY_TARGET == HWY_AVX2
// Four vectors of 0/1 words to one of bytes. 1.0.3 has no in-order narrowing of two
// vectors into one; the saturating packs do it within 128-bit blocks (0 and 1 never
// saturate) and one permute puts the blocks' four-byte groups back in order.
HWY_INLINE void storeDots(hn::Full256<uint32_t>, hn::Vec256<uint32_t> a, hn::Vec256<uint32_t> b,
                          hn::Vec256<uint32_t> c, hn::Vec256<uint32_t> e, uint8_t* out) {
  const __m256i ab = _mm256_packs_epi32(a.raw, b.raw), ce = _mm256_packs_epi32(c.raw, e.raw);
  const __m256i order = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
  const __m256i bytes = _mm256_permutevar8x32_epi32(_mm256_packus_epi16(ab, ce), order);
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), bytes);
}
#else
template <class D>
HWY_INLINE void storeDots(D d, hn::VFromD<D> a, hn::VFromD<D> b, hn::VFromD<D> c,
                          hn::VFromD<D> e, uint8_t* out) {
  const hn::Rebind<uint8_t, D> d8;
  const size_t lanes = hn::Lanes(d);
  hn::StoreU(hn::TruncateTo(d8, a), d8, out);
  hn::StoreU(hn::TruncateTo(d8, b), d8, out + lanes);
  hn::StoreU(hn::TruncateTo(d8, c), d8, out + 2 * lanes);
  hn::StoreU(hn::TruncateTo(d8, e), d8, out + 3 * lanes);
}
#endif

void dotBytes(const Argb* src, size_t n, uint8_t* out) {
  const hn::ScalableTag<uint32_t> d;
  const hn::Rebind<uint8_t, decltype(d)> d8;
  const size_t lanes = hn::Lanes(d);
  size_t i = 0;
  // n - i >= 4 * lanes, not i + 4 * lanes <= n: the sum could wrap near SIZE_MAX.
  for (; n - i >= 4 * lanes; i += 4 * lanes) {
    storeDots(d, dotWords(d, src + i), dotWords(d, src + i + lanes),
              dotWords(d, src + i + 2 * lanes), dotWords(d, src + i + 3 * lanes), out + i);
  }
  for (; n - i >= lanes; i += lanes) {
    hn::StoreU(hn::TruncateTo(d8, dotWords(d, src + i)), d8, out + i);
  }
  for (; i < n; ++i) out[i] = uint8_t(blueOf(src[i]) >> 7);
}
#endif

}  // namespace HWY_NAMESPACE
}  // namespace bmp
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
#include "simd/per_target.h"
namespace bmp {
const simd::PerTarget<DotBytesFn> kDotBytes = BMP_PER_TARGET(dotBytes);
}  // namespace bmp
#endif
