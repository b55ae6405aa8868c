// The negative's vector form, compiled for every Highway target: whole vectors of
// words XOR 0x00FFFFFF, then the last few words one at a time.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "tone/negative_hwy.cpp"
#include "hwy/foreach_target.h"  // IWYU pragma: keep
#include "hwy/highway.h"
#include "tone/negative_hwy.h"

HWY_BEFORE_NAMESPACE();
namespace bmp {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

void negativeWords(Argb* pixels, size_t count) {
  const hn::ScalableTag<uint32_t> d;
  const size_t lanes = hn::Lanes(d);
  const auto mask = hn::Set(d, 0x00FFFFFFu);
  size_t i = 0;
  // count - i >= lanes, not i + lanes <= count: the sum could wrap near SIZE_MAX.
  for (; count - i >= lanes; i += lanes) {
    hn::StoreU(hn::Xor(hn::LoadU(d, pixels + i), mask), d, pixels + i);
  }
  for (; i < count; ++i) pixels[i] ^= 0x00FFFFFFu;
}

}  // namespace HWY_NAMESPACE
}  // namespace bmp
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
#include "simd/per_target.h"
namespace bmp {
const simd::PerTarget<NegativeWordsFn> kNegativeWords = BMP_PER_TARGET(negativeWords);
}  // namespace bmp
#endif
