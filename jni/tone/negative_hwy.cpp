// The negative's vector form, compiled for every Highway target: whole vectors of
// words XOR 0x00FFFFFF from the first vector-aligned word on, eight or four vectors a
// step, then the last few words one at a time.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "tone/negative_hwy.cpp"
#include "hwy/foreach_target.h"  // IWYU pragma: keep
#include "hwy/highway.h"
#include "simd/alignment.h"
#include "tone/negative_hwy.h"

HWY_BEFORE_NAMESPACE();
namespace bmp {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

void negativeWords(Argb* pixels, size_t count) {
  const hn::ScalableTag<uint32_t> d;
  const size_t lanes = hn::Lanes(d);
  const auto mask = hn::Set(d, 0x00FFFFFFu);
  size_t i = simd::wordsBeforeAlignment(pixels, lanes, count);
  for (size_t h = 0; h < i; ++h) pixels[h] ^= 0x00FFFFFFu;
  // Independent vectors a step keep in-order cores issuing loads and stores back to back:
  // eight leave the A76 one loop branch per eight stores; armv7 keeps four, which GCC
  // schedules better for the A7 there. count - i >= 8 * lanes, not i + 8 * lanes <= count:
  // the sum could wrap near SIZE_MAX.
#if !HWY_ARCH_ARM_V7
  for (; count - i >= 8 * lanes; i += 8 * lanes) {
    Argb* at = pixels + i;
    const auto w0 = hn::LoadU(d, at);
    const auto w1 = hn::LoadU(d, at + lanes);
    const auto w2 = hn::LoadU(d, at + 2 * lanes);
    const auto w3 = hn::LoadU(d, at + 3 * lanes);
    const auto w4 = hn::LoadU(d, at + 4 * lanes);
    const auto w5 = hn::LoadU(d, at + 5 * lanes);
    const auto w6 = hn::LoadU(d, at + 6 * lanes);
    const auto w7 = hn::LoadU(d, at + 7 * lanes);
    hn::StoreU(hn::Xor(w0, mask), d, at);
    hn::StoreU(hn::Xor(w1, mask), d, at + lanes);
    hn::StoreU(hn::Xor(w2, mask), d, at + 2 * lanes);
    hn::StoreU(hn::Xor(w3, mask), d, at + 3 * lanes);
    hn::StoreU(hn::Xor(w4, mask), d, at + 4 * lanes);
    hn::StoreU(hn::Xor(w5, mask), d, at + 5 * lanes);
    hn::StoreU(hn::Xor(w6, mask), d, at + 6 * lanes);
    hn::StoreU(hn::Xor(w7, mask), d, at + 7 * lanes);
  }
#endif
  for (; count - i >= 4 * lanes; i += 4 * lanes) {
    const auto w0 = hn::LoadU(d, pixels + i);
    const auto w1 = hn::LoadU(d, pixels + i + lanes);
    const auto w2 = hn::LoadU(d, pixels + i + 2 * lanes);
    const auto w3 = hn::LoadU(d, pixels + i + 3 * lanes);
    hn::StoreU(hn::Xor(w0, mask), d, pixels + i);
    hn::StoreU(hn::Xor(w1, mask), d, pixels + i + lanes);
    hn::StoreU(hn::Xor(w2, mask), d, pixels + i + 2 * lanes);
    hn::StoreU(hn::Xor(w3, mask), d, pixels + i + 3 * lanes);
  }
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
