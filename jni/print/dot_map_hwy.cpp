// The dot byte map's kernel, compiled for every Highway target: the top bit of each
// word's blue channel, one byte per word. Four vectors of words at a time are shifted
// and narrowed to bytes independently of one another, then the last words one by one.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "print/dot_map_hwy.cpp"
#include "hwy/foreach_target.h"  // IWYU pragma: keep
#include "hwy/highway.h"
#include "print/dot_map_hwy.h"

HWY_BEFORE_NAMESPACE();
namespace bmp {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

// Bit 7 of each word moved to bit 0 with nothing above it: the word is then its own byte.
template <class D, class D8>
HWY_INLINE hn::VFromD<D8> dotsOf(D d, D8 d8, const Argb* src) {
  return hn::TruncateTo(d8, hn::And(hn::ShiftRight<7>(hn::LoadU(d, src)), hn::Set(d, 1u)));
}

void dotBytes(const Argb* src, size_t n, uint8_t* out) {
  const hn::ScalableTag<uint32_t> d;
  const hn::Rebind<uint8_t, decltype(d)> d8;
  const size_t lanes = hn::Lanes(d);
  size_t i = 0;
  // n - i >= 4 * lanes, not i + 4 * lanes <= n: the sum could wrap near SIZE_MAX.
  for (; n - i >= 4 * lanes; i += 4 * lanes) {
    const auto a = dotsOf(d, d8, src + i);
    const auto b = dotsOf(d, d8, src + i + lanes);
    const auto c = dotsOf(d, d8, src + i + 2 * lanes);
    const auto e = dotsOf(d, d8, src + i + 3 * lanes);
    hn::StoreU(a, d8, out + i);
    hn::StoreU(b, d8, out + i + lanes);
    hn::StoreU(c, d8, out + i + 2 * lanes);
    hn::StoreU(e, d8, out + i + 3 * lanes);
  }
  for (; n - i >= lanes; i += lanes) hn::StoreU(dotsOf(d, d8, src + i), d8, out + i);
  for (; i < n; ++i) out[i] = uint8_t(blueOf(src[i]) >> 7);
}

}  // namespace HWY_NAMESPACE
}  // namespace bmp
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
#include "simd/per_target.h"
namespace bmp {
const simd::PerTarget<DotBytesFn> kDotBytes = BMP_PER_TARGET(dotBytes);
}  // namespace bmp
#endif
