// The gray and threshold filters' vector forms, compiled for every Highway target.
//
// Gray: the shared loop of simd/gray_level-inl.h (integer quotients, the lanes with a
// whole one fixed exactly after each chunk).
//
// The thresholds are integer: the channel sum compared with 380, and the BT.709 luma
// compared with 127 << 15 (16-bit multiply-adds on x86).
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "tone/tone_hwy.cpp"
#include "hwy/foreach_target.h"  // IWYU pragma: keep
#include "hwy/highway.h"
#include "simd/alignment.h"
#include "simd/gray_level-inl.h"
#include "tone/tone.h"
#include "tone/tone_hwy.h"

HWY_BEFORE_NAMESPACE();
namespace bmp {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

void grayWords(const Argb* source, Argb* target, size_t count) { GrayWordsOfRow(source, target, count); }

template <class D>
HWY_INLINE hn::Vec<D> thresholdWords(D d, hn::Mask<D> white) {
  return hn::IfThenElse(white, hn::Set(d, kOpaqueWhite), hn::Set(d, kOpaqueBlack));
}

template <class D>
HWY_INLINE hn::Vec<D> singleWordsOf(D d, hn::Vec<D> w) {
  const hn::RebindToSigned<D> di;
  const auto byte = hn::Set(d, 0xFFu);
  const auto sum = hn::Add(hn::Add(hn::And(w, byte), hn::And(hn::ShiftRight<8>(w), byte)),
                           hn::And(hn::ShiftRight<16>(w), byte));
  return thresholdWords(d, hn::RebindMask(d, hn::Gt(hn::BitCast(di, sum), hn::Set(di, 380))));
}

// 6966 R + 23436 G + 2366 B, at most 8,355,840.
template <class D>
HWY_INLINE hn::Vec<D> inkLuma(D d, hn::Vec<D> w) {
  const auto byte = hn::Set(d, 0xFFu);
  const auto g = hn::And(hn::ShiftRight<8>(w), byte);
#if HWY_TARGET == HWY_SSSE3 || HWY_TARGET == HWY_SSE4 || HWY_TARGET == HWY_AVX2 || HWY_TARGET == HWY_AVX3
  // 16-bit multiply-adds: the pair (B, R) by (2366, 6966), and (G, 0) by (23436, 0).
  const hn::RebindToSigned<D> di;
  const hn::Repartition<int16_t, D> d16;
  auto unused = hn::Zero(di);
  const auto blueRed = hn::ReorderWidenMulAccumulate(
      di, hn::BitCast(d16, hn::And(w, hn::Set(d, 0x00FF00FFu))),
      hn::BitCast(d16, hn::Set(d, (6966u << 16) | 2366u)), hn::Zero(di), unused);
  const auto luma = hn::ReorderWidenMulAccumulate(di, hn::BitCast(d16, g), hn::BitCast(d16, hn::Set(d, 23436u)),
                                                  blueRed, unused);
  return hn::BitCast(d, luma);
#else
  const auto r = hn::And(hn::ShiftRight<16>(w), byte);
  const auto b = hn::And(w, byte);
  return hn::Add(hn::Add(hn::Mul(r, hn::Set(d, 6966u)), hn::Mul(g, hn::Set(d, 23436u))),
                 hn::Mul(b, hn::Set(d, 2366u)));
#endif
}

template <class D>
HWY_INLINE hn::Vec<D> inkWordsOf(D d, hn::Vec<D> w) {
  const hn::RebindToSigned<D> di;
  const auto luma = hn::BitCast(di, inkLuma(d, w));
  return thresholdWords(d, hn::RebindMask(d, hn::Gt(luma, hn::Set(di, int32_t(127 * 32768 - 1)))));
}

#if HWY_TARGET == HWY_NEON
// NEON has four-way structure loads and stores and widening byte arithmetic, which x86
// lacks (its 16-bit multiply-adds serve above): sixteen words are taken apart into their
// channel bytes (val[0] blue, [1] green, [2] red, [3] alpha), the quantity is made in
// 16-bit lanes, and the white mask narrowed to bytes is stored as blue, green and red
// under an alpha of 255. 0xFF where the sixteen words turn white:

// R + G + B > 380.
HWY_INLINE uint8x16_t singleWhiteBytes(const uint8x16x4_t& c) {
  const uint16x8_t low = vaddw_u8(vaddl_u8(vget_low_u8(c.val[0]), vget_low_u8(c.val[1])), vget_low_u8(c.val[2]));
  const uint16x8_t high =
      vaddw_u8(vaddl_u8(vget_high_u8(c.val[0]), vget_high_u8(c.val[1])), vget_high_u8(c.val[2]));
  const uint16x8_t bound = vdupq_n_u16(380);
  return vcombine_u8(vmovn_u16(vcgtq_u16(low, bound)), vmovn_u16(vcgtq_u16(high, bound)));
}

// The luma y = 256 H + L split by the weights' bytes (6966 = 27 * 256 + 54, 23436 =
// 91 * 256 + 140, 2366 = 9 * 256 + 62): H = 27 R + 91 G + 9 B and L = 54 R + 140 G + 62 B
// both fit 16 bits (L's weights add up to 256), and y >= 127 << 15 = 256 * 16256 holds
// exactly when H + (L >> 8) >= 16256, as H is whole and L / 256 below 256.
HWY_INLINE uint16x8_t inkWhiteHalf(uint8x8_t b, uint8x8_t g, uint8x8_t r) {
  const uint16x8_t high = vmlal_u8(vmlal_u8(vmull_u8(r, vdup_n_u8(27)), g, vdup_n_u8(91)), b, vdup_n_u8(9));
  const uint16x8_t low = vmlal_u8(vmlal_u8(vmull_u8(r, vdup_n_u8(54)), g, vdup_n_u8(140)), b, vdup_n_u8(62));
  return vcgeq_u16(vsraq_n_u16(high, low, 8), vdupq_n_u16(16256));
}

HWY_INLINE uint8x16_t inkWhiteBytes(const uint8x16x4_t& c) {
  const uint16x8_t low = inkWhiteHalf(vget_low_u8(c.val[0]), vget_low_u8(c.val[1]), vget_low_u8(c.val[2]));
  const uint16x8_t high = inkWhiteHalf(vget_high_u8(c.val[0]), vget_high_u8(c.val[1]), vget_high_u8(c.val[2]));
  return vcombine_u8(vmovn_u16(low), vmovn_u16(high));
}

HWY_INLINE uint8x16x4_t thresholdChannels(uint8x16_t white) {
  return uint8x16x4_t{{white, white, white, vdupq_n_u8(0xFF)}};
}
#endif

struct SingleOf {
  template <class D>
  HWY_INLINE hn::Vec<D> operator()(D d, hn::Vec<D> w) const { return singleWordsOf(d, w); }
#if HWY_TARGET == HWY_NEON
  static constexpr bool kPairsOfGroups = true;
  HWY_INLINE uint8x16_t whiteBytes(const uint8x16x4_t& c) const { return singleWhiteBytes(c); }
#endif
};
struct InkOf {
  template <class D>
  HWY_INLINE hn::Vec<D> operator()(D d, hn::Vec<D> w) const { return inkWordsOf(d, w); }
#if HWY_TARGET == HWY_NEON
  // Six weights and two groups' bytes and sums are more than armv7's 16 registers hold.
  static constexpr bool kPairsOfGroups = HWY_ARCH_ARM_A64 != 0;
  HWY_INLINE uint8x16_t whiteBytes(const uint8x16x4_t& c) const { return inkWhiteBytes(c); }
#endif
};

// NEON: sixteen-word groups, two a step where the registers hold them (kPairsOfGroups).
// Elsewhere (and for NEON's last words) four independent vectors per step, then single
// vectors, then the linear loop.
template <class WordsOf>
HWY_INLINE void thresholdLoop(Argb* pixels, size_t count, void (*linear)(Argb*, size_t)) {
  const hn::ScalableTag<uint32_t> d;
  const WordsOf wordsOf;
  const size_t lanes = hn::Lanes(d);
#if HWY_TARGET == HWY_NEON
  for (; WordsOf::kPairsOfGroups && count >= 32; count -= 32, pixels += 32) {
    uint8_t* bytes = reinterpret_cast<uint8_t*>(pixels);
    const uint8x16x4_t first = vld4q_u8(bytes);
    const uint8x16x4_t second = vld4q_u8(bytes + 64);
    vst4q_u8(bytes, thresholdChannels(wordsOf.whiteBytes(first)));
    vst4q_u8(bytes + 64, thresholdChannels(wordsOf.whiteBytes(second)));
  }
  for (; count >= 16; count -= 16, pixels += 16) {
    uint8_t* bytes = reinterpret_cast<uint8_t*>(pixels);
    vst4q_u8(bytes, thresholdChannels(wordsOf.whiteBytes(vld4q_u8(bytes))));
  }
#endif
  size_t i = simd::wordsBeforeAlignment(pixels, lanes, count);
  linear(pixels, i);
  for (; count - i >= 4 * lanes; i += 4 * lanes) {
    const auto w0 = hn::LoadU(d, pixels + i);
    const auto w1 = hn::LoadU(d, pixels + i + lanes);
    const auto w2 = hn::LoadU(d, pixels + i + 2 * lanes);
    const auto w3 = hn::LoadU(d, pixels + i + 3 * lanes);
    hn::StoreU(wordsOf(d, w0), d, pixels + i);
    hn::StoreU(wordsOf(d, w1), d, pixels + i + lanes);
    hn::StoreU(wordsOf(d, w2), d, pixels + i + 2 * lanes);
    hn::StoreU(wordsOf(d, w3), d, pixels + i + 3 * lanes);
  }
  for (; count - i >= lanes; i += lanes) hn::StoreU(wordsOf(d, hn::LoadU(d, pixels + i)), d, pixels + i);
  linear(pixels + i, count - i);
}

void singleWords(Argb* pixels, size_t count) { thresholdLoop<SingleOf>(pixels, count, &convertSinglePixels); }
void inkWords(Argb* pixels, size_t count) { thresholdLoop<InkOf>(pixels, count, &convertInkPixels); }

}  // namespace HWY_NAMESPACE
}  // namespace bmp
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
#include "simd/per_target.h"
namespace bmp {
const simd::PerTarget<GrayWordsFn> kGrayWords = BMP_PER_TARGET(grayWords);
const simd::PerTarget<ThresholdWordsFn> kSingleWords = BMP_PER_TARGET(singleWords);
const simd::PerTarget<ThresholdWordsFn> kInkWords = BMP_PER_TARGET(inkWords);
}  // namespace bmp
#endif
