// The packing's kernel, compiled for every Highway target. A whole vector of dots is
// compared with 1 and its mask stored as bits, as a movemask does; the mask bits come
// out with the first lane in the lowest bit, and the dots want the first of each group
// of eight in the highest, so the bytes of every group are reversed before the compare.
// NEON has no movemask: each set dot keeps its own bit of the group's weights 128 .. 1,
// and a tree of pairwise additions sums four vectors' groups into eight bytes at once.
// The portable targets pack eight dots in a 64-bit word, as the last groups everywhere.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "print/raster_pack_hwy.cpp"
#include "hwy/foreach_target.h"  // IWYU pragma: keep
#include "hwy/highway.h"
#include "print/raster_pack_hwy.h"

HWY_BEFORE_NAMESPACE();
namespace bmp {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

#if HWY_TARGET == HWY_NEON
// Groups j .. j + 7 from dots 8 j .. 8 j + 63; returns the groups done. Kept out of line
// and on a 128-byte boundary so that its loop, which lies in its first 128 bytes, never
// crosses a page however the code around it moves: an emulator cuts a loop in two there,
// and the per-block core models that time the library then charge it as two blocks.
HWY_NOINLINE __attribute__((aligned(128))) size_t packVectors(const int8_t* dots, size_t groups, uint8_t* out) {
  alignas(16) static constexpr uint8_t kWeights[16] = {128, 64, 32, 16, 8, 4, 2, 1,
                                                       128, 64, 32, 16, 8, 4, 2, 1};
  const uint8x16_t weights = vld1q_u8(kWeights), one = vdupq_n_u8(1);
  const uint8_t* p = reinterpret_cast<const uint8_t*>(dots);
  size_t j = 0;
  for (; groups - j >= 8; j += 8) {
    const uint8_t* q = p + 8 * j;
    const uint8x16_t a0 = vandq_u8(vceqq_u8(vld1q_u8(q), one), weights);
    const uint8x16_t a1 = vandq_u8(vceqq_u8(vld1q_u8(q + 16), one), weights);
    const uint8x16_t a2 = vandq_u8(vceqq_u8(vld1q_u8(q + 32), one), weights);
    const uint8x16_t a3 = vandq_u8(vceqq_u8(vld1q_u8(q + 48), one), weights);
    // The weights of one group are distinct bits: their sum is their OR, at most 255.
#if HWY_ARCH_ARM_A64
    const uint8x16_t quads = vpaddq_u8(vpaddq_u8(a0, a1), vpaddq_u8(a2, a3));
    const uint8x8_t bytes = vget_low_u8(vpaddq_u8(quads, quads));
#else
    const uint8x8_t t0 = vpadd_u8(vget_low_u8(a0), vget_high_u8(a0));
    const uint8x8_t t1 = vpadd_u8(vget_low_u8(a1), vget_high_u8(a1));
    const uint8x8_t t2 = vpadd_u8(vget_low_u8(a2), vget_high_u8(a2));
    const uint8x8_t t3 = vpadd_u8(vget_low_u8(a3), vget_high_u8(a3));
    const uint8x8_t bytes = vpadd_u8(vpadd_u8(t0, t1), vpadd_u8(t2, t3));
#endif
    vst1_u8(out + j, bytes);
  }
  return j;
}
#elif HWY_TARGET != HWY_SCALAR && HWY_TARGET != HWY_EMU128
size_t packVectors(const int8_t* dots, size_t groups, uint8_t* out) {
  const hn::ScalableTag<uint8_t> d;
  const size_t lanes = hn::Lanes(d), perVector = lanes / 8;  // lanes is a multiple of 16
  // Lane i of each 128-bit block takes lane i ^ 7: each group of eight reversed.
  const auto reversed = hn::Xor(hn::And(hn::Iota(d, 0), hn::Set(d, 15)), hn::Set(d, 7));
  const auto one = hn::Set(d, 1);
  const uint8_t* p = reinterpret_cast<const uint8_t*>(dots);
  size_t j = 0;
  // Two vectors a step, so that two compares and mask moves overlap.
  for (; groups - j >= 2 * perVector; j += 2 * perVector) {
    const auto a = hn::TableLookupBytes(hn::LoadU(d, p + 8 * j), reversed);
    const auto b = hn::TableLookupBytes(hn::LoadU(d, p + 8 * j + lanes), reversed);
    hn::StoreMaskBits(d, hn::Eq(a, one), out + j);
    hn::StoreMaskBits(d, hn::Eq(b, one), out + j + perVector);
  }
  for (; groups - j >= perVector; j += perVector) {
    const auto a = hn::TableLookupBytes(hn::LoadU(d, p + 8 * j), reversed);
    hn::StoreMaskBits(d, hn::Eq(a, one), out + j);
  }
  return j;
}
#else
size_t packVectors(const int8_t*, size_t, uint8_t*) { return 0; }
#endif

void packGroups(const int8_t* dots, size_t groups, uint8_t* out) {
  size_t j = packVectors(dots, groups, out);
  for (; j < groups; ++j) out[j] = packEight(dots + 8 * j);
}

}  // namespace HWY_NAMESPACE
}  // namespace bmp
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
#include "simd/per_target.h"
namespace bmp {
const simd::PerTarget<PackGroupsFn> kPackGroups = BMP_PER_TARGET(packGroups);
}  // namespace bmp
#endif
