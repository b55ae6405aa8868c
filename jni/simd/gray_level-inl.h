// The exact gray level on vectors, for every Highway target: the one vector form of
// grayLevel (pixel.h) in the library. Include it after hwy/highway.h in a kernel source
// that goes through hwy/foreach_target.h; everything lives in bmp::HWY_NAMESPACE. D is
// any uint32_t tag (hn::ScalableTag<uint32_t> in the kernels); words are ARGB words.
//
//   GrayLevels(d, words)            exact grayLevel of each word's red, green and blue,
//                                   0-255 in uint32 lanes (what convertGray stores)
//   GrayWords(d, words, levels)     each word's alpha with the level in red, green, blue
//   GrayWordsOfRow(source, target, count)  a whole run of words to their gray words,
//                                   source and target the same memory or apart (the
//                                   loop convertGray runs)
//   GrayWordsAndLevelsOfRow(source, target, levels, count)  the same, and each word's
//                                   level as a byte (the stroke's gray pass)
//   GrayQuotients(d, words, whole)  the integer quotient N / 100 alone, and the lanes
//                                   where it is whole; where `whole` is all false it
//                                   already is GrayLevels (loops that defer the rest)
//   GrayLevelsOfChannels(d, r, g, b)  the double formula itself on int32 values held in
//                                   uint32 lanes (channel bytes or differences), as
//                                   grayLevel computes it, truncated, not clamped
//   ReliefLevels(d, cur, ref)       clamp(grayLevel(dR, dG, dB), 0, 255) with each
//                                   channel difference cur - ref offset by 128
//   ...Fast(d, ..., redo)           the integer forms of the two above: exact except in
//                                   the `redo` lanes, which need the double formula
//   ReliefLevelsOfPlanesFast(d8, b, g, r, refB, refG, refR, redo)  the same on byte
//                                   planes (uint8_t lanes), the levels as bytes
//
// Why integers give the double's result: with N = 30 R + 59 G + 11 B, the double sum
// (0.3 R + 0.59 G) + 0.11 B is within 1e-12 of N / 100. Unless 100 divides N, N / 100 is
// at least 0.01 away from an integer, so the truncated double is the integer quotient.
// Where 100 divides N the rounded double may fall just below the integer. For a gray
// colour (R = G = B = v) it does for exactly the 67 levels of kGrayFallsBelow, so those
// lanes are corrected from the table; every other lane with a whole quotient (about one
// colour in a hundred) is a `redo` lane and takes the double arithmetic: each value
// converted exactly to double, multiplied by the same constants, red and green products
// added first, then blue, truncated. Vector double multiply, add and truncating
// conversion round exactly as the scalar instructions; no multiply-add is used and the
// build forbids contraction. The exhaustive tests pin all of it on every target.
//
// The same holds for relief's differences, where N(cur) - N(ref) + 12800 is the weighted
// sum of the offset differences; its redo lanes are the whole ones whose three
// differences are not equal.

// Constants shared by every target, defined once.
#ifndef BMP_SIMD_GRAY_LEVEL_TABLES_H_
#define BMP_SIMD_GRAY_LEVEL_TABLES_H_

#include <cstdint>
#include <type_traits>

#include "pixel.h"
#include "simd/alignment.h"

namespace bmp::gray_table {

// Bit v % 8 of byte v / 8 is set where grayLevel(v, v, v) = v - 1 (67 of the 256 levels),
// in two halves of 16 bytes for byte lookups within 128-bit blocks.
alignas(16) inline constexpr uint8_t kFallsBelowLow[16] = {
    0x36, 0x05, 0x31, 0x80, 0x81, 0x07, 0x80, 0xEA, 0x01, 0x40, 0x15, 0x00, 0xA0, 0x6A, 0x44, 0x54};
alignas(16) inline constexpr uint8_t kFallsBelowHigh[16] = {
    0x01, 0x88, 0x00, 0x10, 0x11, 0x01, 0x20, 0x22, 0x02, 0x44, 0x44, 0x9C, 0x90, 0xB0, 0x38, 0x31};
// The same bits as eight words (bit v % 32 of word v / 32), twice, for one lane permute
// of a full 256- or 512-bit vector.
alignas(64) inline constexpr uint32_t kFallsBelowWords[16] = {
    0x80310536u, 0xEA800781u, 0x00154001u, 0x54446AA0u, 0x10008801u, 0x22200111u, 0x9C444402u, 0x3138B090u,
    0x80310536u, 0xEA800781u, 0x00154001u, 0x54446AA0u, 0x10008801u, 0x22200111u, 0x9C444402u, 0x3138B090u};
// 1 << (i % 8): the bit of a level within its table byte.
alignas(16) inline constexpr uint8_t kBitOfByte[16] = {1, 2, 4, 8, 16, 32, 64, 128,
                                                      1, 2, 4, 8, 16, 32, 64, 128};
// Byte 0 of each word into bytes 0-2, byte 3 zero (index 0x80 gives zero).
alignas(16) inline constexpr uint8_t kSpreadLowByte[16] = {0, 0, 0, 0x80, 4, 4, 4, 0x80,
                                                          8, 8, 8, 0x80, 12, 12, 12, 0x80};

constexpr bool fallsBelow(uint32_t v) {
  const uint8_t byte = v < 128 ? kFallsBelowLow[v >> 3] : kFallsBelowHigh[(v >> 3) - 16];
  return ((byte >> (v & 7)) & 1) != 0;
}

// n / 100 = (n * kHundredth) >> kHundredthShift for every 0 <= n < 43699.
constexpr uint32_t kHundredth = 5243;
constexpr int kHundredthShift = 19;

}  // namespace bmp::gray_table

#endif  // BMP_SIMD_GRAY_LEVEL_TABLES_H_

// The per-target part, compiled once for each target.
#if defined(BMP_SIMD_GRAY_LEVEL_INL_H_) == defined(HWY_TARGET_TOGGLE)
#ifdef BMP_SIMD_GRAY_LEVEL_INL_H_
#undef BMP_SIMD_GRAY_LEVEL_INL_H_
#else
#define BMP_SIMD_GRAY_LEVEL_INL_H_
#endif

#include "hwy/highway.h"

// x86 vector targets: 16-bit multiply-adds (pmaddwd, pmaddubsw) where the products fit.
#if HWY_TARGET == HWY_SSSE3 || HWY_TARGET == HWY_SSE4 || HWY_TARGET == HWY_AVX2 || \
    HWY_TARGET == HWY_AVX3
#define BMP_GRAY_X86_VECTORS 1
#include <immintrin.h>
#else
#define BMP_GRAY_X86_VECTORS 0
#endif

HWY_BEFORE_NAMESPACE();
namespace bmp {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

// a * k for lanes 0 <= a < 32768 and 0 <= k < 32768. On x86 one 16-bit multiply-add: the
// high halves are zero, so each pair sum is the one product; 32-bit multiplies are two
// micro-ops there (emulated on SSSE3).
template <class D>
HWY_INLINE hn::Vec<D> ProductsOfSmall(D d, hn::Vec<D> a, uint32_t k) {
#if BMP_GRAY_X86_VECTORS
  const hn::RebindToSigned<D> di;
  const hn::Repartition<int16_t, D> d16;
  auto unused = hn::Zero(di);
  return hn::BitCast(d, hn::ReorderWidenMulAccumulate(di, hn::BitCast(d16, a),
                                                      hn::BitCast(d16, hn::Set(d, k)),
                                                      hn::Zero(di), unused));
#else
  return hn::Mul(a, hn::Set(d, k));
#endif
}

#if BMP_GRAY_X86_VECTORS
// The byte pairs (11 B + 59 G, 30 R + 0 A) of each word, at most 17850, far from
// saturating. Highway 1.0.3 has no unsigned-by-signed byte multiply-add: pmaddubsw directly.
template <class D>
HWY_INLINE hn::Vec<hn::Repartition<int16_t, D>> WeightedBytePairs(D d, hn::Vec<D> w) {
  using V16 = hn::Vec<hn::Repartition<int16_t, D>>;
  const auto weights = hn::Set(d, 0x001E3B0Bu);  // bytes 11, 59, 30, 0
#if HWY_TARGET == HWY_AVX3
  return V16{_mm512_maddubs_epi16(w.raw, weights.raw)};
#elif HWY_TARGET == HWY_AVX2
  return V16{_mm256_maddubs_epi16(w.raw, weights.raw)};
#else
  return V16{_mm_maddubs_epi16(w.raw, weights.raw)};
#endif
}

// k (a + b) of each word's two 16-bit halves a and b: one 16-bit multiply-add by (k, k).
template <class D>
HWY_INLINE hn::Vec<D> ScaledPairSums(D d, hn::Vec<hn::Repartition<int16_t, D>> pairs, int16_t k) {
  const hn::Repartition<int16_t, D> d16;
  const hn::RebindToSigned<D> di;
  auto unused = hn::Zero(di);
  return hn::BitCast(d, hn::ReorderWidenMulAccumulate(di, pairs, hn::Set(d16, k), hn::Zero(di), unused));
}
#endif

// The index of the lowest set bit of a nonzero mask. On 32-bit ABIs a 64-bit count is a
// call into libgcc, which the library does not link: two 32-bit counts there.
HWY_INLINE size_t LowestSetBit(uint64_t bits) {
  if constexpr (sizeof(void*) == 8) return size_t(hwy::Num0BitsBelowLS1Bit_Nonzero64(bits));
  const uint32_t low = uint32_t(bits);
  if (low != 0) return size_t(hwy::Num0BitsBelowLS1Bit_Nonzero32(low));
  return 32 + size_t(hwy::Num0BitsBelowLS1Bit_Nonzero32(uint32_t(bits >> 32)));
}

// N = 30 R + 59 G + 11 B of each word (0 to 25500).
template <class D>
HWY_INLINE hn::Vec<D> WeightedSums(D d, hn::Vec<D> w) {
#if BMP_GRAY_X86_VECTORS
  return ScaledPairSums(d, WeightedBytePairs(d, w), int16_t{1});
#else
  const auto byte = hn::Set(d, 0xFFu);
  const auto r = hn::And(hn::ShiftRight<16>(w), byte);
  const auto g = hn::And(hn::ShiftRight<8>(w), byte);
  const auto b = hn::And(w, byte);
  return hn::Add(hn::Add(hn::Mul(r, hn::Set(d, 30u)), hn::Mul(g, hn::Set(d, 59u))),
                 hn::Mul(b, hn::Set(d, 11u)));
#endif
}

// n / 100 of lanes 0 <= n < 32768, and in `whole` the lanes where it is whole.
template <class D>
HWY_INLINE hn::Vec<D> HundredthsOf(D d, hn::Vec<D> n, hn::Mask<D>& whole) {
  const auto q = hn::ShiftRight<gray_table::kHundredthShift>(ProductsOfSmall(d, n, gray_table::kHundredth));
  whole = hn::Eq(ProductsOfSmall(d, q, 100u), n);
  return q;
}

// The lanes whose bytes 0, 1 and 2 are equal.
template <class D>
HWY_INLINE hn::Mask<D> EqualColourBytes(D d, hn::Vec<D> w) {
  const auto diff = hn::And(hn::Xor(w, hn::ShiftRight<8>(w)), hn::Set(d, 0xFFFFu));
  return hn::Eq(diff, hn::Zero(d));
}

namespace gray_detail {

#if HWY_TARGET == HWY_AVX2 || HWY_TARGET == HWY_AVX3
// Full 256- and 512-bit vectors: the table word of q / 32 by one lane permute, its bit
// q % 32 by a variable shift. The permute is the instruction itself: Highway's index
// vectors check their range in debug builds through libhwy, which is not linked.
HWY_INLINE hn::Vec<hn::ScalableTag<uint32_t>> LowerFromWordTable(hn::ScalableTag<uint32_t> d,
                                                                  hn::Vec<hn::ScalableTag<uint32_t>> q,
                                                                  hn::Mask<hn::ScalableTag<uint32_t>> gray) {
  const auto table = hn::Load(d, gray_table::kFallsBelowWords);
  const auto index = hn::ShiftRight<5>(q);
#if HWY_TARGET == HWY_AVX2
  const hn::Vec<decltype(d)> word{_mm256_permutevar8x32_epi32(table.raw, index.raw)};
#else
  // The zero-masking form: GCC 12 warns about the plain one's undefined source.
  const hn::Vec<decltype(d)> word{_mm512_maskz_permutexvar_epi32(__mmask16(0xFFFF), index.raw, table.raw)};
#endif
  const auto bit = hn::And(hn::Shr(word, hn::And(q, hn::Set(d, 31u))), hn::Set(d, 1u));
  return hn::Sub(q, hn::IfThenElseZero(gray, bit));
}
#endif

}  // namespace gray_detail

// q - 1 in the lanes of `gray` whose level q (0-255) falls below as a gray colour, else q.
template <class D>
HWY_INLINE hn::Vec<D> LowerWhereFallsBelow(D d, hn::Vec<D> q, hn::Mask<D> gray) {
#if HWY_TARGET == HWY_AVX2 || HWY_TARGET == HWY_AVX3
  if constexpr (std::is_same_v<D, hn::ScalableTag<uint32_t>>) {
    return gray_detail::LowerFromWordTable(d, q, gray);
  }
#endif
#if HWY_TARGET == HWY_NEON
  if constexpr (std::is_same_v<D, hn::ScalableTag<uint32_t>>) {
    // Highway 1.0.3 has no 32-byte table lookup: NEON's, over both halves of the table at
    // once (half the instructions of the two lookups and the select below). Index bytes
    // of 32 and more give zero, so bytes 1-3 of each lane, pointed at 0xFF, drop out.
    const uint8x16_t low = vld1q_u8(gray_table::kFallsBelowLow);
    const uint8x16_t high = vld1q_u8(gray_table::kFallsBelowHigh);
    const uint8x16_t index = vreinterpretq_u8_u32(vorrq_u32(vshrq_n_u32(q.raw, 3), vdupq_n_u32(0xFFFFFF00u)));
#if HWY_ARCH_ARM_A64
    const uint8x16x2_t table = {{low, high}};
    const uint8x16_t tableByte = vqtbl2q_u8(table, index);
#else
    const uint8x8x4_t table = {{vget_low_u8(low), vget_high_u8(low), vget_low_u8(high), vget_high_u8(high)}};
    const uint8x16_t tableByte = vcombine_u8(vtbl4_u8(table, vget_low_u8(index)), vtbl4_u8(table, vget_high_u8(index)));
#endif
    const hn::Repartition<uint8_t, D> d8;
    const auto bit = hn::TableLookupBytes(hn::LoadDup128(d8, gray_table::kBitOfByte),
                                          hn::BitCast(d8, hn::And(q, hn::Set(d, 7u))));
    const uint32x4_t hit = vtstq_u32(vreinterpretq_u32_u8(tableByte), hn::BitCast(d, bit).raw);
    // The mask's lanes are all ones: adding them subtracts 1.
    return hn::Vec<D>{vaddq_u32(q.raw, vandq_u32(gray.raw, hit))};
  }
#endif
#if HWY_TARGET == HWY_SCALAR
  const uint32_t v = hn::GetLane(q) & 0xFFu;
  const bool lower = gray_table::fallsBelow(v) && !hn::AllFalse(d, gray);
  return hn::Sub(q, hn::Set(d, lower ? 1u : 0u));
#else
  // Two byte lookups within each 128-bit block: the table byte of q / 8 from the half
  // that bit 7 of q picks, and the bit q % 8 of that byte. Bytes 1-3 of each lane look
  // up byte 0 and are masked off.
  const hn::Repartition<uint8_t, D> d8;
  const auto index = hn::BitCast(d8, hn::And(hn::ShiftRight<3>(q), hn::Set(d, 15u)));
  const auto fromLow = hn::BitCast(d, hn::TableLookupBytes(hn::LoadDup128(d8, gray_table::kFallsBelowLow), index));
  const auto fromHigh = hn::BitCast(d, hn::TableLookupBytes(hn::LoadDup128(d8, gray_table::kFallsBelowHigh), index));
  const auto tableByte = hn::IfThenElse(hn::TestBit(q, hn::Set(d, 128u)), fromHigh, fromLow);
  const auto bit = hn::BitCast(
      d, hn::TableLookupBytes(hn::LoadDup128(d8, gray_table::kBitOfByte), hn::BitCast(d8, hn::And(q, hn::Set(d, 7u)))));
  const auto hit = hn::And(hn::And(tableByte, bit), hn::Set(d, 0xFFu));
  const auto below = hn::And(gray, hn::Ne(hit, hn::Zero(d)));
  return hn::Sub(q, hn::IfThenElseZero(below, hn::Set(d, 1u)));
#endif
}

namespace gray_detail {

#if HWY_HAVE_FLOAT64 && HWY_TARGET != HWY_SCALAR
// The double formula on half a vector of int32 values.
template <class DIH>
HWY_INLINE hn::Vec<DIH> GrayOfHalf(DIH dih, hn::Vec<DIH> r, hn::Vec<DIH> g, hn::Vec<DIH> b) {
  const hn::Rebind<double, DIH> dd;
  const auto redPart = hn::Mul(hn::PromoteTo(dd, r), hn::Set(dd, 0.3));
  const auto greenPart = hn::Mul(hn::PromoteTo(dd, g), hn::Set(dd, 0.59));
  const auto bluePart = hn::Mul(hn::PromoteTo(dd, b), hn::Set(dd, 0.11));
  return hn::DemoteTo(dih, hn::Add(hn::Add(redPart, greenPart), bluePart));
}
#endif

}  // namespace gray_detail

// grayLevel of int32 values r, g, b (as uint32 bit patterns), in double precision
// exactly as the scalar formula; callers pass values whose sum is far inside int32.
template <class D>
HWY_INLINE hn::Vec<D> GrayLevelsOfChannels(D d, hn::Vec<D> r, hn::Vec<D> g, hn::Vec<D> b) {
#if HWY_HAVE_FLOAT64 && HWY_TARGET != HWY_SCALAR
  const hn::RebindToSigned<D> di;
  const hn::Half<decltype(di)> dih;
  const auto ri = hn::BitCast(di, r), gi = hn::BitCast(di, g), bi = hn::BitCast(di, b);
  const auto low = gray_detail::GrayOfHalf(dih, hn::LowerHalf(dih, ri), hn::LowerHalf(dih, gi), hn::LowerHalf(dih, bi));
  const auto high = gray_detail::GrayOfHalf(dih, hn::UpperHalf(dih, ri), hn::UpperHalf(dih, gi), hn::UpperHalf(dih, bi));
  return hn::BitCast(d, hn::Combine(di, high, low));
#else
  // No double lanes (armv7 NEON, the one-lane target): the scalar formula per lane.
  // Scalar VFP doubles keep subnormals, and none arise here anyway.
  HWY_ALIGN uint32_t rs[HWY_MAX_BYTES / 4], gs[HWY_MAX_BYTES / 4], bs[HWY_MAX_BYTES / 4];
  hn::Store(r, d, rs);
  hn::Store(g, d, gs);
  hn::Store(b, d, bs);
  const size_t lanes = hn::Lanes(d);
  for (size_t i = 0; i < lanes; ++i) {
    rs[i] = uint32_t(grayLevel(int32_t(rs[i]), int32_t(gs[i]), int32_t(bs[i])));
  }
  return hn::Load(d, rs);
#endif
}

// The double formula on the channel bytes of words.
template <class D>
HWY_INLINE hn::Vec<D> GrayLevelsByDoubles(D d, hn::Vec<D> w) {
  const auto byte = hn::Set(d, 0xFFu);
  return GrayLevelsOfChannels(d, hn::And(hn::ShiftRight<16>(w), byte), hn::And(hn::ShiftRight<8>(w), byte),
                              hn::And(w, byte));
}

// 5243 N of each word (at most 133,696,500). On x86 the byte pairs of WeightedSums go
// straight into one 16-bit multiply-add by (5243, 5243), which adds the halves and
// scales in one step.
template <class D>
HWY_INLINE hn::Vec<D> ScaledWeightedSums(D d, hn::Vec<D> w) {
#if BMP_GRAY_X86_VECTORS
  return ScaledPairSums(d, WeightedBytePairs(d, w), int16_t(gray_table::kHundredth));
#else
  return ProductsOfSmall(d, WeightedSums(d, w), gray_table::kHundredth);
#endif
}

// With N = 100 q + r (0 <= r < 100), 5243 N = 2^19 q + 12 q + 5243 r, and the last two
// terms stay below 2^19 (at most 3060 + 519057): the quotient is the product's bits from
// 19 up, and the low 19 bits are 12 q <= 3060 where r = 0 and at least 5243 elsewhere,
// so the quotient is whole exactly where bits 12-18 are clear. No second multiply.
template <class D>
HWY_INLINE hn::Vec<D> GrayQuotients(D d, hn::Vec<D> w, hn::Mask<D>& whole) {
  const auto scaled = ScaledWeightedSums(d, w);
  const auto fractionBits = hn::Set(d, 0x7F000u);
#if HWY_TARGET == HWY_AVX3
  // One test instruction, where the compiler leaves an AND and a test.
  if constexpr (std::is_same_v<D, hn::ScalableTag<uint32_t>>) {
    whole = hn::Mask<D>{_mm512_testn_epi32_mask(scaled.raw, fractionBits.raw)};
    return hn::ShiftRight<gray_table::kHundredthShift>(scaled);
  }
#endif
  whole = hn::Eq(hn::And(scaled, fractionBits), hn::Zero(d));
  return hn::ShiftRight<gray_table::kHundredthShift>(scaled);
}

template <class D>
HWY_INLINE hn::Vec<D> GrayLevelsFast(D d, hn::Vec<D> w, hn::Mask<D>& redo) {
  hn::Mask<D> whole;
  const auto q = GrayQuotients(d, w, whole);
  const auto gray = EqualColourBytes(d, w);
  redo = hn::AndNot(gray, whole);
  return LowerWhereFallsBelow(d, q, hn::And(whole, gray));
}

template <class D>
HWY_INLINE hn::Vec<D> GrayLevels(D d, hn::Vec<D> w) {
  hn::Mask<D> redo;
  const auto v = GrayLevelsFast(d, w, redo);
  if (HWY_LIKELY(hn::AllFalse(d, redo))) return v;
  return GrayLevelsByDoubles(d, w);
}

template <class D>
HWY_INLINE hn::Vec<D> GrayWords(D d, hn::Vec<D> w, hn::Vec<D> levels) {
  const auto alpha = hn::And(w, hn::Set(d, 0xFF000000u));
#if HWY_TARGET == HWY_SCALAR
  return hn::Or(alpha, hn::Or(levels, hn::Or(hn::ShiftLeft<8>(levels), hn::ShiftLeft<16>(levels))));
#else
  const hn::Repartition<uint8_t, D> d8;
  const auto spread = hn::TableLookupBytesOr0(
      hn::BitCast(d8, levels), hn::LoadDup128(d8, gray_table::kSpreadLowByte));
  return hn::Or(alpha, hn::BitCast(d, spread));
#endif
}

// ---- A run of words to gray words ---------------------------------------------------

#if HWY_TARGET == HWY_NEON
namespace gray_detail {

// NEON has widening byte multiply-adds and four-way structure loads and stores, which x86
// lacks (it has pmaddubsw, used above): sixteen words are taken apart into their channel
// bytes, N = 30 R + 59 G + 11 B is made in 16-bit lanes, its quotient by 100 narrowed
// back to bytes and stored with the alpha bytes, a quarter of the instructions of the
// 32-bit lanes. `rest` is N - 100 q: zero in the lanes whose quotient is whole.
struct SixteenQuotients {
  uint8x16_t q;
  uint16x8_t restLow, restHigh;
};

HWY_INLINE uint8x8_t HundredthBytes(uint16x8_t n) {
  // floor(N * 20972 / 2^21) = N / 100 for every N <= 25500 (the error N * 0.48 / 2^21
  // stays below 0.01); the doubling high multiply gives floor(N * 20972 / 2^15) and
  // cannot saturate, as N * 20972 * 2 < 2^31.
  const int16x8_t scaled = vqdmulhq_n_s16(vreinterpretq_s16_u16(n), 20972);
  return vshrn_n_u16(vreinterpretq_u16_s16(scaled), 6);
}

// Channel bytes as LoadInterleaved4 gives them: val[0] blue, [1] green, [2] red, [3] alpha.
HWY_INLINE SixteenQuotients QuotientsOfSixteen(const uint8x16x4_t& c) {
  const uint8x8_t w11 = vdup_n_u8(11), w59 = vdup_n_u8(59), w30 = vdup_n_u8(30), w100 = vdup_n_u8(100);
  uint16x8_t nLow = vmull_u8(vget_low_u8(c.val[0]), w11);
  uint16x8_t nHigh = vmull_u8(vget_high_u8(c.val[0]), w11);
  nLow = vmlal_u8(nLow, vget_low_u8(c.val[1]), w59);
  nHigh = vmlal_u8(nHigh, vget_high_u8(c.val[1]), w59);
  nLow = vmlal_u8(nLow, vget_low_u8(c.val[2]), w30);
  nHigh = vmlal_u8(nHigh, vget_high_u8(c.val[2]), w30);
  const uint8x8_t qLow = HundredthBytes(nLow), qHigh = HundredthBytes(nHigh);
  return SixteenQuotients{vcombine_u8(qLow, qHigh), vmlsl_u8(nLow, qLow, w100), vmlsl_u8(nHigh, qHigh, w100)};
}

// The least rest of the groups' lanes, zero when any quotient is whole.
HWY_INLINE uint16x8_t LeastRest(const SixteenQuotients& s) { return vminq_u16(s.restLow, s.restHigh); }

HWY_INLINE bool AnyZero(uint16x8_t v) {
#if HWY_ARCH_ARM_A64
  return vminvq_u16(v) == 0;
#else
  const uint16x4_t half = vmin_u16(vget_low_u16(v), vget_high_u16(v));
  const uint16x4_t pairs = vpmin_u16(half, half);
  return vget_lane_u16(vpmin_u16(pairs, pairs), 0) == 0;
#endif
}

// Four bits per byte lane of a mask, in one 64-bit word: its 16-bit pairs shifted right
// by 4 and narrowed.
HWY_INLINE uint64_t NibblesOf(uint8x16_t mask) {
  return vget_lane_u64(vreinterpret_u64_u8(vshrn_n_u16(vreinterpretq_u16_u8(mask), 4)), 0);
}

// 1 in the byte of each level q that falls below as a gray colour (kFallsBelowLow/High).
HWY_INLINE uint8x16_t FallsBelowBytes(uint8x16_t q) {
  const uint8x16_t low = vld1q_u8(gray_table::kFallsBelowLow);
  const uint8x16_t high = vld1q_u8(gray_table::kFallsBelowHigh);
  const uint8x16_t index = vshrq_n_u8(q, 3);
  const uint8x16_t bitIndex = vandq_u8(q, vdupq_n_u8(7));
  const uint8x16_t bitOfByte = vld1q_u8(gray_table::kBitOfByte);
#if HWY_ARCH_ARM_A64
  const uint8x16x2_t table = {{low, high}};
  const uint8x16_t tableByte = vqtbl2q_u8(table, index);
  const uint8x16_t bit = vqtbl1q_u8(bitOfByte, bitIndex);
#else
  const uint8x8x4_t table = {{vget_low_u8(low), vget_high_u8(low), vget_low_u8(high), vget_high_u8(high)}};
  const uint8x16_t tableByte = vcombine_u8(vtbl4_u8(table, vget_low_u8(index)), vtbl4_u8(table, vget_high_u8(index)));
  const uint8x8_t bits = vget_low_u8(bitOfByte);
  const uint8x16_t bit = vcombine_u8(vtbl1_u8(bits, vget_low_u8(bitIndex)), vtbl1_u8(bits, vget_high_u8(bitIndex)));
#endif
  return vshrq_n_u8(vtstq_u8(tableByte, bit), 7);
}

// The exact levels of sixteen words whose quotients are not all fractional: gray colours
// with a whole quotient lowered from the table, the other whole lanes (about one lane in
// a hundred of a photo) by the double formula one at a time. `words` is still the source.
HWY_INLINE uint8x16_t ExactLevelsOfSixteen(const uint8x16x4_t& c, const SixteenQuotients& s, const Argb* words) {
  const uint16x8_t zero = vdupq_n_u16(0);
  const uint8x16_t whole =
      vcombine_u8(vmovn_u16(vceqq_u16(s.restLow, zero)), vmovn_u16(vceqq_u16(s.restHigh, zero)));
  const uint8x16_t gray = vandq_u8(vceqq_u8(c.val[0], c.val[1]), vceqq_u8(c.val[1], c.val[2]));
  const uint8x16_t grayWhole = vandq_u8(whole, gray);
  uint8x16_t levels = s.q;
  if (NibblesOf(grayWhole) != 0) levels = vsubq_u8(levels, vandq_u8(FallsBelowBytes(levels), grayWhole));
  uint64_t lanes = NibblesOf(vbicq_u8(whole, gray));
  if (lanes == 0) return levels;
  HWY_ALIGN uint8_t exact[16];
  vst1q_u8(exact, levels);
  while (lanes != 0) {
    const size_t lane = size_t(LowestSetBit(lanes)) / 4;
    exact[lane] = uint8_t(grayLevelOf(words[lane]));
    lanes &= ~(uint64_t{0xF} << (lane * 4));
  }
  return vld1q_u8(exact);
}

HWY_INLINE uint8x16x4_t GrayChannels(const uint8x16x4_t& c, uint8x16_t levels) {
  return uint8x16x4_t{{levels, levels, levels, c.val[3]}};
}

// The gray words of 16 words from their channel bytes at `at`, and with kLevels their
// level bytes too (the level is in hand here, so a caller that wants both reads no
// word back).
template <bool kLevels>
HWY_INLINE void StoreGroup(const uint8x16x4_t& c, uint8x16_t levels, Argb* target, uint8_t* levelBytes, size_t at) {
  vst4q_u8(reinterpret_cast<uint8_t*>(target + at), GrayChannels(c, levels));
  if constexpr (kLevels) vst1q_u8(levelBytes + at, levels);
}

// The gray words of the group of 16 words at `at` from its channel bytes, loaded before
// any of its gray words is written, so the target may be the source.
template <bool kLevels>
HWY_INLINE void GrayGroup(const uint8x16x4_t& c, const Argb* source, Argb* target, uint8_t* levelBytes, size_t at) {
  const SixteenQuotients s = QuotientsOfSixteen(c);
  const uint8x16_t levels = HWY_LIKELY(!AnyZero(LeastRest(s))) ? s.q : ExactLevelsOfSixteen(c, s, source + at);
  StoreGroup<kLevels>(c, levels, target, levelBytes, at);
}

// The same for the two groups of the 32 words at `at`, both loaded first.
template <bool kLevels>
HWY_INLINE void GrayPairOfGroups(const uint8x16x4_t& first, const uint8x16x4_t& second, const Argb* source,
                                 Argb* target, uint8_t* levelBytes, size_t at) {
  const SixteenQuotients a = QuotientsOfSixteen(first);
  const SixteenQuotients b = QuotientsOfSixteen(second);
  if (HWY_LIKELY(!AnyZero(vminq_u16(LeastRest(a), LeastRest(b))))) {
    StoreGroup<kLevels>(first, a.q, target, levelBytes, at);
    StoreGroup<kLevels>(second, b.q, target, levelBytes, at + 16);
  } else {
    // Mostly one of the two has a whole quotient.
    const uint8x16_t levelsA = AnyZero(LeastRest(a)) ? ExactLevelsOfSixteen(first, a, source + at) : a.q;
    const uint8x16_t levelsB = AnyZero(LeastRest(b)) ? ExactLevelsOfSixteen(second, b, source + at + 16) : b.q;
    StoreGroup<kLevels>(first, levelsA, target, levelBytes, at);
    StoreGroup<kLevels>(second, levelsB, target, levelBytes, at + 16);
  }
}

// Whole groups of 16 words; returns the words done. On arm64 two groups a step, as
// independent chains for the in-order cores; armv7's 16 registers hold one group's bytes,
// sums and constants without spilling, not two.
template <bool kLevels>
HWY_INLINE size_t GrayWordsInGroups(const Argb* source, Argb* target, uint8_t* levelBytes, size_t count) {
  size_t i = 0;
#if HWY_ARCH_ARM_A64
  for (; count - i >= 32; i += 32) {
    const uint8_t* from = reinterpret_cast<const uint8_t*>(source + i);
    GrayPairOfGroups<kLevels>(vld4q_u8(from), vld4q_u8(from + 64), source, target, levelBytes, i);
  }
#endif
  for (; count - i >= 16; i += 16) {
    GrayGroup<kLevels>(vld4q_u8(reinterpret_cast<const uint8_t*>(source + i)), source, target, levelBytes, i);
  }
  return i;
}

}  // namespace gray_detail
#endif  // HWY_TARGET == HWY_NEON


// Words per deferral chunk: the list of vectors to fix stays on the stack, and the
// chunk's words are still in the nearest cache when they are fixed.
constexpr size_t kGrayChunkWords = 2048;

namespace gray_detail {

// Bit i set where lane i of the mask is.
template <class D>
HWY_INLINE uint64_t LaneBitsOf(D d, hn::Mask<D> m) {
#if HWY_TARGET == HWY_AVX3
  if constexpr (std::is_same_v<D, hn::ScalableTag<uint32_t>>) return uint64_t(m.raw);
#elif HWY_TARGET == HWY_AVX2
  if constexpr (std::is_same_v<D, hn::ScalableTag<uint32_t>>) return uint64_t(uint32_t(_mm256_movemask_ps(_mm256_castsi256_ps(m.raw))));
#endif
  uint8_t bytes[8] = {};
  hn::StoreMaskBits(d, m, bytes);
  uint64_t bits = 0;
  for (size_t i = 0; i < 8; ++i) bits |= uint64_t(bytes[i]) << (8 * i);
  return bits;
}

// GrayWords where `keep` is false, w where it is true.
template <class D>
HWY_INLINE hn::Vec<D> GrayWordsBeside(D d, hn::Vec<D> w, hn::Vec<D> levels, hn::Mask<D> keep) {
#if BMP_GRAY_X86_VECTORS && HWY_TARGET != HWY_AVX3
  // One byte blend takes both the alpha bytes and the kept lanes from w (AVX-512 does
  // the alpha by a bitwise select and the lanes by a masked move).
  const hn::Repartition<uint8_t, D> d8;
  const auto spread = hn::BitCast(d, hn::TableLookupBytesOr0(hn::BitCast(d8, levels),
                                                             hn::LoadDup128(d8, gray_table::kSpreadLowByte)));
  const auto fromSource = hn::Or(hn::VecFromMask(d, keep), hn::Set(d, 0xFF000000u));
  return hn::IfThenElse(hn::MaskFromVec(fromSource), w, spread);
#else
  return hn::IfThenElse(keep, w, GrayWords(d, w, levels));
#endif
}

// The vector at `at` by its integer quotients, its lanes with a whole quotient left as
// they were (the source words, to be fixed once the chunk is done); returns those lanes.
template <class D>
HWY_INLINE uint64_t QuickGrayVector(D d, const Argb* source, Argb* target, size_t at) {
  const auto w = hn::LoadU(d, source + at);
  hn::Mask<D> whole;
  const auto levels = GrayQuotients(d, w, whole);
  hn::StoreU(GrayWordsBeside(d, w, levels, whole), d, target + at);
  return LaneBitsOf(d, whole);
}

// Vectors per step: independent chains, and one flag test and one note per step; their
// lanes' bits fit one 64-bit word (eight vectors of 8 lanes, four of 16, one of up to 64).
constexpr size_t kGrayGroup = HWY_MAX_BYTES <= 32 ? 8 : HWY_MAX_BYTES <= 64 ? 4 : 1;

// The kGrayGroup vectors from `at` as QuickGrayVector does; bit j * lanes + i is lane i
// of vector j, so bit b is the word at + b.
template <class D>
HWY_INLINE uint64_t QuickGrayGroup(D d, const Argb* source, Argb* target, size_t at) {
  const size_t lanes = hn::Lanes(d);
  uint64_t bits = 0;
  for (size_t j = 0; j < kGrayGroup; ++j) bits |= QuickGrayVector(d, source, target, at + j * lanes) << (j * lanes);
  return bits;
}

// The words at + b for the bits b of `bits` (within kGrayGroup vectors), which still
// hold their source words, to their exact gray words: a photo's group mostly has one
// such word, which the scalar formula fixes alone; a gray picture's are all, which the
// vector formula fixes a vector at a time.
template <class D>
HWY_INLINE void FixWholeLanes(D d, Argb* target, size_t at, uint64_t bits) {
  const uint64_t others = bits & (bits - 1);
  if (HWY_LIKELY((others & (others - 1)) == 0)) {  // one word or two
    for (; bits != 0; bits &= bits - 1) {
      Argb& word = target[at + size_t(LowestSetBit(bits))];
      word = grayWord(alphaOf(word), uint32_t(grayLevelOf(word)));
    }
    return;
  }
  const size_t lanes = hn::Lanes(d);
  for (size_t j = 0; j < kGrayGroup; ++j) {
    const uint64_t lanesOfVector =
        kGrayGroup == 1 ? bits : (bits >> (j * lanes)) & ((uint64_t{1} << lanes) - 1);
    if (lanesOfVector == 0) continue;
    const auto w = hn::LoadU(d, target + at + j * lanes);
    uint8_t bytes[8];
    for (size_t i = 0; i < 8; ++i) bytes[i] = uint8_t(lanesOfVector >> (8 * i));
    hn::StoreU(hn::IfThenElse(hn::LoadMaskBits(d, bytes), GrayWords(d, w, GrayLevels(d, w)), w), d,
               target + at + j * lanes);
  }
}

}  // namespace gray_detail

// Every vector by the integer quotient first, its lanes with a whole quotient (about one
// in a hundred of a photo, every one of a gray picture) left holding their source words
// and noted without a branch; then those lanes exactly, read back from the target, so
// that the target may be the source and nothing else is copied. The words before the
// first vector-aligned target word and the last words, fewer than a vector, take the
// scalar formula. NEON takes its sixteen-word groups first (above) and leaves this loop
// the last fifteen words at most.
HWY_INLINE void GrayWordsOfRow(const Argb* source, Argb* target, size_t count) {
#if HWY_TARGET == HWY_NEON
  const size_t grouped = gray_detail::GrayWordsInGroups<false>(source, target, nullptr, count);
  source += grouped;
  target += grouped;
  count -= grouped;
#endif
  const hn::ScalableTag<uint32_t> d;
  const size_t lanes = hn::Lanes(d);
  uint16_t fix[kGrayChunkWords];      // the first vector of each step with whole lanes
  uint64_t fixBits[kGrayChunkWords];  // and those lanes
  size_t i = simd::wordsBeforeAlignment(target, lanes, count);
  for (size_t h = 0; h < i; ++h) target[h] = grayWord(alphaOf(source[h]), uint32_t(grayLevelOf(source[h])));
  while (count - i >= lanes) {
    const size_t vectors = (count - i) / lanes;
    const size_t chunk = vectors < kGrayChunkWords / lanes ? vectors : kGrayChunkWords / lanes;
    const size_t start = i;
    size_t pending = 0;
    size_t k = 0;
    for (; chunk - k >= gray_detail::kGrayGroup; k += gray_detail::kGrayGroup) {
      const uint64_t bits = gray_detail::QuickGrayGroup(d, source, target, start + k * lanes);
      fix[pending] = uint16_t(k);
      fixBits[pending] = bits;
      pending += bits != 0;
    }
    for (; k < chunk; ++k) {
      const uint64_t bits = gray_detail::QuickGrayVector(d, source, target, start + k * lanes);
      fix[pending] = uint16_t(k);
      fixBits[pending] = bits;
      pending += bits != 0;
    }
    for (size_t p = 0; p < pending; ++p) {
      gray_detail::FixWholeLanes(d, target, start + size_t(fix[p]) * lanes, fixBits[p]);
    }
    i = start + chunk * lanes;
  }
  for (; i < count; ++i) target[i] = grayWord(alphaOf(source[i]), uint32_t(grayLevelOf(source[i])));
}

namespace gray_detail {

// The level bytes of a run of gray words: each word's blue byte.
HWY_INLINE void LevelBytesOfGrayWords(const Argb* words, uint8_t* levels, size_t n) {
  size_t i = 0;
#if BMP_GRAY_X86_VECTORS
  // x86: a saturating pack of the masked words (Highway 1.0.3's AVX-512 byte
  // concatenation checks its index vector in debug builds through libhwy, not linked).
  const hn::ScalableTag<int32_t> d32;
  const hn::Rebind<uint8_t, decltype(d32)> d8;
  const size_t lanes = hn::Lanes(d32);
  for (; n - i >= lanes; i += lanes) {
    const auto w = hn::BitCast(d32, hn::LoadU(hn::RebindToUnsigned<decltype(d32)>(), words + i));
    hn::StoreU(hn::DemoteTo(d8, hn::And(w, hn::Set(d32, 0xFF))), d8, levels + i);
  }
#elif HWY_TARGET != HWY_SCALAR
  const hn::ScalableTag<uint8_t> d8;
  const hn::Repartition<uint16_t, decltype(d8)> d16;
  const hn::Repartition<uint32_t, decltype(d8)> d32;
  const size_t lanes = hn::Lanes(d8);
  const size_t words32 = hn::Lanes(d32);
  for (; n - i >= lanes; i += lanes) {
    // Little-endian: the even halves of the words are their low halves, the even bytes of
    // those their low bytes.
    const auto w0 = hn::BitCast(d16, hn::LoadU(d32, words + i));
    const auto w1 = hn::BitCast(d16, hn::LoadU(d32, words + i + words32));
    const auto w2 = hn::BitCast(d16, hn::LoadU(d32, words + i + 2 * words32));
    const auto w3 = hn::BitCast(d16, hn::LoadU(d32, words + i + 3 * words32));
    const auto low = hn::BitCast(d8, hn::ConcatEven(d16, w1, w0));
    const auto high = hn::BitCast(d8, hn::ConcatEven(d16, w3, w2));
    hn::StoreU(hn::ConcatEven(d8, high, low), d8, levels + i);
  }
#endif
  for (; i < n; ++i) levels[i] = uint8_t(blueOf(words[i]));
}

}  // namespace gray_detail

// GrayWordsOfRow that also writes each gray word's level byte to `levels`. NEON's
// sixteen-word groups have the levels as bytes in hand and store them beside the words;
// the deferring loop fixes its whole lanes in the words only, so its words are narrowed
// afterwards while they are still in the nearest cache.
HWY_INLINE void GrayWordsAndLevelsOfRow(const Argb* source, Argb* target, uint8_t* levels, size_t count) {
  size_t grouped = 0;
#if HWY_TARGET == HWY_NEON
  grouped = gray_detail::GrayWordsInGroups<true>(source, target, levels, count);
#endif
  GrayWordsOfRow(source + grouped, target + grouped, count - grouped);
  gray_detail::LevelBytesOfGrayWords(target + grouped, levels + grouped, count - grouped);
}

// ---- Relief: levels of channel differences -----------------------------------------

// The lanes where the three channel differences cur - ref are equal, compared modulo
// 256 as the bytes of cur - ref. Unequal differences with equal bytes differ by 256 in
// one or two channels, which moves the weighted sum by 30, 59 or 11 times 256 or a sum of
// two of those, never by a multiple of 100; so where the sum is whole, equal bytes mean
// truly equal differences.
template <class D>
HWY_INLINE hn::Mask<D> EqualDifferenceBytes(D d, hn::Vec<D> cur, hn::Vec<D> ref) {
#if HWY_TARGET == HWY_SCALAR
  // Byte-wise subtraction within one 32-bit lane, no borrow across bytes.
  const auto high = hn::Set(d, 0x80808080u);
  const auto bytes = hn::Xor(hn::Sub(hn::Or(cur, high), hn::AndNot(high, ref)),
                             hn::And(hn::Xor(cur, hn::Not(ref)), high));
  return EqualColourBytes(d, bytes);
#else
  const hn::Repartition<uint8_t, D> d8;
  return EqualColourBytes(d, hn::BitCast(d, hn::Sub(hn::BitCast(d8, cur), hn::BitCast(d8, ref))));
#endif
}

// N(cur) - N(ref) as int32 bit patterns.
template <class D>
HWY_INLINE hn::Vec<D> WeightedDifferences(D d, hn::Vec<D> cur, hn::Vec<D> ref) {
#if HWY_TARGET == HWY_NEON
  if constexpr (std::is_same_v<D, hn::ScalableTag<uint32_t>>) {
    // Highway 1.0.3 has no widening byte multiply nor pairwise add: the NEON instructions
    // directly, a third of the instructions of two weighted sums, which the in-order
    // cores feel. Each byte times its weight (11 B, 59 G, 30 R, 0 A), cur's less ref's,
    // in 16-bit lanes (integer multiply-subtract, exact modulo 2^16; the true values lie
    // within +-15045, so the lanes read as int16 hold them exactly); then the pairs
    // 11 dB + 59 dG and 30 dR (within +-17850) and the two halves of each word added.
    const uint8x16_t c8 = vreinterpretq_u8_u32(cur.raw);
    const uint8x16_t r8 = vreinterpretq_u8_u32(ref.raw);
    const uint8x8_t weights = vreinterpret_u8_u32(vdup_n_u32(0x001E3B0Bu));
    const int16x8_t low = vreinterpretq_s16_u16(vmlsl_u8(vmull_u8(vget_low_u8(c8), weights), vget_low_u8(r8), weights));
    const int16x8_t high =
        vreinterpretq_s16_u16(vmlsl_u8(vmull_u8(vget_high_u8(c8), weights), vget_high_u8(r8), weights));
#if HWY_ARCH_ARM_A64
    const int32x4_t sums = vpaddlq_s16(vpaddq_s16(low, high));
#else
    const int32x4_t lowPairs = vpaddlq_s16(low);    // words 0 and 1, two halves each
    const int32x4_t highPairs = vpaddlq_s16(high);  // words 2 and 3
    const int32x4_t sums = vcombine_s32(vpadd_s32(vget_low_s32(lowPairs), vget_high_s32(lowPairs)),
                                        vpadd_s32(vget_low_s32(highPairs), vget_high_s32(highPairs)));
#endif
    return hn::Vec<D>{vreinterpretq_u32_s32(sums)};
  }
#endif
  return hn::Sub(WeightedSums(d, cur), WeightedSums(d, ref));
}

template <class D>
HWY_INLINE hn::Vec<D> ReliefLevelsFast(D d, hn::Vec<D> cur, hn::Vec<D> ref, hn::Mask<D>& redo) {
  // n = N(cur) - N(ref) + 12800 in -12700 .. 38300; clamped to 1 .. 25599 its quotient
  // is the clamped level (0 for n <= 0, 255 above 25599) wherever it is not whole.
  const hn::RebindToSigned<D> di;
  auto n = hn::BitCast(di, hn::Add(WeightedDifferences(d, cur, ref), hn::Set(d, 12800u)));
  n = hn::Min(hn::Max(n, hn::Set(di, 1)), hn::Set(di, 25599));
  hn::Mask<D> whole;
  const auto q = HundredthsOf(d, hn::BitCast(d, n), whole);
  const auto equal = EqualDifferenceBytes(d, cur, ref);
  redo = hn::AndNot(equal, whole);
  return LowerWhereFallsBelow(d, q, hn::And(whole, equal));
}

// The offset difference of one channel (bits `kShift` up) as an int32 bit pattern.
template <int kShift, class D>
HWY_INLINE hn::Vec<D> OffsetDifference(D d, hn::Vec<D> cur, hn::Vec<D> ref) {
  const auto byte = hn::Set(d, 0xFFu);
  return hn::Add(hn::Sub(hn::And(hn::ShiftRight<kShift>(cur), byte), hn::And(hn::ShiftRight<kShift>(ref), byte)),
                 hn::Set(d, 128u));
}

template <class D>
HWY_INLINE hn::Vec<D> ReliefLevelsByDoubles(D d, hn::Vec<D> cur, hn::Vec<D> ref) {
  const hn::RebindToSigned<D> di;
  const auto v = hn::BitCast(di, GrayLevelsOfChannels(d, OffsetDifference<16>(d, cur, ref),
                                                      OffsetDifference<8>(d, cur, ref),
                                                      OffsetDifference<0>(d, cur, ref)));
  return hn::BitCast(d, hn::Min(hn::Max(v, hn::Zero(di)), hn::Set(di, 255)));
}

template <class D>
HWY_INLINE hn::Vec<D> ReliefLevels(D d, hn::Vec<D> cur, hn::Vec<D> ref) {
  hn::Mask<D> redo;
  const auto v = ReliefLevelsFast(d, cur, ref, redo);
  if (HWY_LIKELY(hn::AllFalse(d, redo))) return v;
  return ReliefLevelsByDoubles(d, cur, ref);
}

// ---- Relief on byte planes -----------------------------------------------------------
//
// The same levels for a vector of pixels held as byte planes, one plane per channel (as
// LoadInterleaved4 gives them): the arithmetic runs in 16-bit lanes, twice the pixels of
// the 32-bit word lanes above per instruction, and the levels come out as bytes.

// q - 1 in the byte lanes of `gray` whose level q falls below as a gray colour, else q.
template <class D8>
HWY_INLINE hn::Vec<D8> LowerLevelBytesWhereFallsBelow(D8 d8, hn::Vec<D8> q, hn::Mask<D8> gray) {
  const auto bit = hn::TableLookupBytes(hn::LoadDup128(d8, gray_table::kBitOfByte), hn::And(q, hn::Set(d8, 7)));
  const auto index = hn::ShiftRight<3>(q);  // 0-31
#if HWY_TARGET == HWY_NEON
  if constexpr (std::is_same_v<D8, hn::ScalableTag<uint8_t>>) {
    // The 32-byte table in one lookup (Highway 1.0.3 has none across two registers).
    const uint8x16_t low = vld1q_u8(gray_table::kFallsBelowLow);
    const uint8x16_t high = vld1q_u8(gray_table::kFallsBelowHigh);
#if HWY_ARCH_ARM_A64
    const uint8x16x2_t table = {{low, high}};
    const uint8x16_t tableByte = vqtbl2q_u8(table, index.raw);
#else
    const uint8x8x4_t table = {{vget_low_u8(low), vget_high_u8(low), vget_low_u8(high), vget_high_u8(high)}};
    const uint8x16_t tableByte =
        vcombine_u8(vtbl4_u8(table, vget_low_u8(index.raw)), vtbl4_u8(table, vget_high_u8(index.raw)));
#endif
    const uint8x16_t hit = vtstq_u8(tableByte, bit.raw);
    // The mask's lanes are all ones: adding them subtracts 1.
    return hn::Vec<D8>{vaddq_u8(q.raw, vandq_u8(hn::VecFromMask(d8, gray).raw, hit))};
  }
#endif
  const auto lowIndex = hn::And(index, hn::Set(d8, 15));
  const auto fromLow = hn::TableLookupBytes(hn::LoadDup128(d8, gray_table::kFallsBelowLow), lowIndex);
  const auto fromHigh = hn::TableLookupBytes(hn::LoadDup128(d8, gray_table::kFallsBelowHigh), lowIndex);
  const auto tableByte = hn::IfThenElse(hn::TestBit(q, hn::Set(d8, 128)), fromHigh, fromLow);
  const auto below = hn::And(gray, hn::TestBit(tableByte, bit));
  return hn::Sub(q, hn::IfThenElseZero(below, hn::Set(d8, 1)));
}

// The integer quotient n / 100 of relief's n from int16 lanes of D = N(cur) - N(ref),
// and in `whole` the lanes where it is whole. D lies within +-25500; clamped to +-12799
// and offset by 12800 it is the clamped n (1 .. 25599) of ReliefLevelsFast. For those n,
// n / 100 is ((2 n 20971 + 2^15) >> 16) >> 6, the rounding fixed-point multiply of
// every target.
template <class D16, class V = hn::Vec<D16>>
HWY_INLINE V ReliefQuotientsOfDifferences(D16 d16, V weighted, hn::Mask<D16>& whole) {
  const auto n = hn::Add(hn::Min(hn::Max(weighted, hn::Set(d16, -12799)), hn::Set(d16, 12799)), hn::Set(d16, 12800));
  const auto q = hn::ShiftRight<6>(hn::MulFixedPoint15(n, hn::Set(d16, 20971)));
  whole = hn::Eq(hn::Mul(q, hn::Set(d16, 100)), n);
  return q;
}

#if HWY_TARGET != HWY_SCALAR
namespace gray_detail {

// 11 dB + 59 dG + 30 dR of the lower (kUpper false) or upper half of byte planes, in
// int16 lanes: each product and sum within +-25500, so exact also when computed modulo
// 2^16.
template <bool kUpper, class D8, class V = hn::Vec<D8>>
HWY_INLINE hn::Vec<hn::Rebind<int16_t, hn::Half<D8>>> PlaneDifferences(D8 d8, V b, V g, V r, V refB, V refG,
                                                                        V refR) {
  const hn::Half<D8> half;
  const hn::Rebind<int16_t, decltype(half)> d16;
#if HWY_TARGET == HWY_NEON && HWY_ARCH_ARM_A64
  if constexpr (kUpper && std::is_same_v<D8, hn::ScalableTag<uint8_t>>) {
    // Highway 1.0.3 promotes an upper half by moving it down first: the widening
    // multiplies of the upper halves directly.
    const auto products = [](uint8x16_t cur, uint8x16_t ref, uint8_t weight) {
      const uint8x16_t w = vdupq_n_u8(weight);
      return vreinterpretq_s16_u16(vmlsl_high_u8(vmull_high_u8(cur, w), ref, w));
    };
    (void)d8;
    (void)d16;
    return hn::Vec<decltype(d16)>{vaddq_s16(vaddq_s16(products(r.raw, refR.raw, 30), products(g.raw, refG.raw, 59)),
                                            products(b.raw, refB.raw, 11))};
  }
#endif
  const auto wide = [&](V v) {
    if constexpr (kUpper) {
      return hn::PromoteTo(d16, hn::UpperHalf(half, v));
    } else {
      return hn::PromoteTo(d16, hn::LowerHalf(half, v));
    }
  };
  (void)d8;
  return hn::Add(hn::Add(hn::Mul(hn::Sub(wide(r), wide(refR)), hn::Set(d16, 30)),
                         hn::Mul(hn::Sub(wide(g), wide(refG)), hn::Set(d16, 59))),
                 hn::Mul(hn::Sub(wide(b), wide(refB)), hn::Set(d16, 11)));
}

}  // namespace gray_detail

// ReliefLevelsFast on byte planes: the blue, green and red bytes of cur and of ref, the
// levels in byte lanes; exact except in the `redo` lanes.
template <class D8, class V = hn::Vec<D8>>
HWY_INLINE V ReliefLevelsOfPlanesFast(D8 d8, V b, V g, V r, V refB, V refG, V refR, hn::Mask<D8>& redo) {
  const hn::Rebind<int16_t, hn::Half<D8>> d16;
  hn::Mask<decltype(d16)> wholeLow, wholeHigh;
  const auto qLow =
      ReliefQuotientsOfDifferences(d16, gray_detail::PlaneDifferences<false>(d8, b, g, r, refB, refG, refR), wholeLow);
  const auto qHigh =
      ReliefQuotientsOfDifferences(d16, gray_detail::PlaneDifferences<true>(d8, b, g, r, refB, refG, refR), wholeHigh);
  // Little-endian: the even bytes of the 16-bit lanes are their low bytes.
  const auto q = hn::ConcatEven(d8, hn::BitCast(d8, qHigh), hn::BitCast(d8, qLow));
  const auto whole = hn::MaskFromVec(hn::ConcatEven(d8, hn::BitCast(d8, hn::VecFromMask(d16, wholeHigh)),
                                                    hn::BitCast(d8, hn::VecFromMask(d16, wholeLow))));
  // Equal channel differences, compared modulo 256 as EqualDifferenceBytes does.
  const auto db = hn::Sub(b, refB), dg = hn::Sub(g, refG), dr = hn::Sub(r, refR);
  const auto equal = hn::And(hn::Eq(db, dg), hn::Eq(dg, dr));
  redo = hn::AndNot(equal, whole);
  return LowerLevelBytesWhereFallsBelow(d8, q, hn::And(whole, equal));
}
#endif

}  // namespace HWY_NAMESPACE
}  // namespace bmp
HWY_AFTER_NAMESPACE();

#undef BMP_GRAY_X86_VECTORS

#endif  // BMP_SIMD_GRAY_LEVEL_INL_H_
