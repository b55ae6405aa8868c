// Relief's vector form, compiled for every Highway target: the integer levels of
// simd/gray_level-inl.h, on byte planes of the two words where the target loads planes
// in one instruction, on four vectors of words packed into 16-bit and byte lanes on x86,
// and on the words elsewhere; the lanes whose quotient is whole (and
// whose differences are not all equal) redone with the double formula; rows visited in
// an order that keeps every reference word unchanged until it is used.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "effects/relief_hwy.cpp"
#include "hwy/foreach_target.h"  // IWYU pragma: keep
#include "hwy/cache_control.h"
#include "hwy/highway.h"

#include <cstring>

#include "effects/effects.h"
#include "effects/effects_hwy.h"
#include "simd/alignment.h"
#include "simd/gray_level-inl.h"
#include "spans.h"

HWY_BEFORE_NAMESPACE();
namespace bmp {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

inline Argb reliefWordOf(Argb cur, Argb ref) { return grayWord(alphaOf(cur), reliefLevel(cur, ref)); }

// NEON and SVE load and store four interleaved byte planes in one instruction (ld4, st4);
// x86 has nothing like it and would deinterleave by shuffles. So the planes loop runs
// where those instructions are, the word loop elsewhere, both exact.
#if HWY_TARGET == HWY_NEON || HWY_TARGET == HWY_SVE || HWY_TARGET == HWY_SVE2
#define BMP_RELIEF_BYTE_PLANES 1
#else
#define BMP_RELIEF_BYTE_PLANES 0
#endif
#if HWY_TARGET == HWY_SSSE3 || HWY_TARGET == HWY_SSE4 || HWY_TARGET == HWY_AVX2 || HWY_TARGET == HWY_AVX3
#define BMP_RELIEF_X86_PACKS 1
#include <immintrin.h>
#else
#define BMP_RELIEF_X86_PACKS 0
#endif

#if BMP_RELIEF_X86_PACKS
// x86: four vectors of words a step, their arithmetic packed into 16-bit and then byte
// lanes by the saturating packs (within 128-bit blocks), which cost one instruction per
// two vectors where the 32-bit lanes cost one per vector for every operation after them.
// The packs' block order is undone by one byte shuffle per vector when the levels are
// spread back into words. Highway 1.0.3 has no two-vector byte packs: the instructions.
namespace relief_x86 {

using D32 = hn::ScalableTag<uint32_t>;
using DI32 = hn::ScalableTag<int32_t>;
using D16 = hn::ScalableTag<int16_t>;
using D8 = hn::ScalableTag<uint8_t>;
using DI8 = hn::ScalableTag<int8_t>;

// Signed saturating packs of two vectors, block by block: a's lanes, then b's, in each
// 128-bit block. Nonzero lanes stay nonzero; values within the narrow type stay exact.
HWY_INLINE hn::Vec<D16> PackedWords(hn::Vec<DI32> a, hn::Vec<DI32> b) { return hn::ReorderDemote2To(D16(), a, b); }
HWY_INLINE hn::Vec<DI8> PackedHalves(hn::Vec<D16> a, hn::Vec<D16> b) {
#if HWY_TARGET == HWY_AVX3
  return hn::Vec<DI8>{_mm512_packs_epi16(a.raw, b.raw)};
#elif HWY_TARGET == HWY_AVX2
  return hn::Vec<DI8>{_mm256_packs_epi16(a.raw, b.raw)};
#else
  return hn::Vec<DI8>{_mm_packs_epi16(a.raw, b.raw)};
#endif
}
// The same for lanes 0-255, unsigned.
HWY_INLINE hn::Vec<D8> PackedLevels(hn::Vec<D16> a, hn::Vec<D16> b) {
#if HWY_TARGET == HWY_AVX3
  return hn::Vec<D8>{_mm512_packus_epi16(a.raw, b.raw)};
#elif HWY_TARGET == HWY_AVX2
  return hn::Vec<D8>{_mm256_packus_epi16(a.raw, b.raw)};
#else
  return hn::Vec<D8>{_mm_packus_epi16(a.raw, b.raw)};
#endif
}

// Each word's 11 B + 59 G (low half) and 30 R (high half); the pairs stay at most 17850,
// so cur's less ref's are exact in int16 lanes.
HWY_INLINE hn::Vec<D16> WeightedPairs(hn::Vec<D32> w) { return WeightedBytePairs(D32(), w); }

// N(cur) - N(ref) per word, as int32.
HWY_INLINE hn::Vec<DI32> WordDifferences(hn::Vec<D32> cur, hn::Vec<D32> ref) {
  auto unused = hn::Zero(DI32());
  return hn::ReorderWidenMulAccumulate(DI32(), hn::Sub(WeightedPairs(cur), WeightedPairs(ref)),
                                       hn::Set(D16(), int16_t{1}), hn::Zero(DI32()), unused);
}

// Zero exactly where the bytes 0-2 of cur - ref are equal (see EqualDifferenceBytes).
HWY_INLINE hn::Vec<DI32> UnequalDifferenceBytes(hn::Vec<D32> cur, hn::Vec<D32> ref) {
  const auto x = hn::BitCast(D32(), hn::Sub(hn::BitCast(D8(), cur), hn::BitCast(D8(), ref)));
  return hn::BitCast(DI32(), hn::And(hn::Xor(x, hn::ShiftRight<8>(x)), hn::Set(D32(), 0xFFFFu)));
}

// Byte k of each 128-bit block of the packed levels into bytes 0-2 of word k - 4 j
// (j = 0 .. 3: the block's bytes of vector j), byte 3 zero.
alignas(16) constexpr uint8_t kSpreadOfVector[4][16] = {
    {0, 0, 0, 0x80, 1, 1, 1, 0x80, 2, 2, 2, 0x80, 3, 3, 3, 0x80},
    {4, 4, 4, 0x80, 5, 5, 5, 0x80, 6, 6, 6, 0x80, 7, 7, 7, 0x80},
    {8, 8, 8, 0x80, 9, 9, 9, 0x80, 10, 10, 10, 0x80, 11, 11, 11, 0x80},
    {12, 12, 12, 0x80, 13, 13, 13, 0x80, 14, 14, 14, 0x80, 15, 15, 15, 0x80}};

// ReliefQuotientsOfDifferences with, in place of its mask, lanes that are zero exactly
// where the quotient is whole, which pack as they are. For n in 1 .. 25599, x = n times
// the inverse of 25 modulo 2^16 (23593) is n / 25 (at most 1023) where 25 divides n and
// more than 65535 / 25 elsewhere, the usual test for an odd divisor; so n is a multiple
// of 100 exactly where bits 0, 1 and 10-15 of x are zero. One multiply and one mask,
// where comparing q * 100 with n costs the five shifts and adds GCC makes of it.
HWY_INLINE hn::Vec<D16> quotientsOfDifferences(hn::Vec<D16> weighted, hn::Vec<D16>& notWhole) {
  const D16 d16;
  const auto n = hn::Add(hn::Min(hn::Max(weighted, hn::Set(d16, -12799)), hn::Set(d16, 12799)), hn::Set(d16, 12800));
  notWhole = hn::And(hn::Mul(n, hn::Set(d16, int16_t(23593))),
                     hn::Set(d16, int16_t(-1021)));               // 0xFC03
  return hn::ShiftRight<6>(hn::MulFixedPoint15(n, hn::Set(d16, 20971)));
}

// The levels of four vectors of words from `cur`, `ref` as packed bytes, exact but in
// the `redo` lanes.
HWY_INLINE hn::Vec<D8> quickLevelsOfFour(const Argb* cur, const Argb* ref, size_t lanes, hn::Vec<D32>* words,
                                         hn::Mask<D8>& redo) {
  const D32 d;
  hn::Vec<DI32> sums[4], unequal[4];
  for (size_t j = 0; j < 4; ++j) {
    words[j] = hn::LoadU(d, cur + j * lanes);
    const auto r = hn::LoadU(d, ref + j * lanes);
    sums[j] = WordDifferences(words[j], r);
    unequal[j] = UnequalDifferenceBytes(words[j], r);
  }
  hn::Vec<D16> notWholeLow, notWholeHigh;
  const auto qLow = quotientsOfDifferences(PackedWords(sums[0], sums[1]), notWholeLow);
  const auto qHigh = quotientsOfDifferences(PackedWords(sums[2], sums[3]), notWholeHigh);
  const auto q = PackedLevels(qLow, qHigh);
  const auto whole = hn::RebindMask(D8(), hn::Eq(PackedHalves(notWholeLow, notWholeHigh), hn::Zero(DI8())));
  const auto equal = hn::RebindMask(
      D8(), hn::Eq(PackedHalves(PackedWords(unequal[0], unequal[1]), PackedWords(unequal[2], unequal[3])),
                   hn::Zero(DI8())));
  redo = hn::AndNot(equal, whole);
  return LowerLevelBytesWhereFallsBelow(D8(), q, hn::And(whole, equal));
}

}  // namespace relief_x86

// Words per deferral chunk (4 KB kept on the stack).
constexpr size_t kReliefChunkWords = 1024;
// How far ahead in `ref`, the row read from memory (cur was read two rows earlier as a
// reference, and is still in cache), the loop asks for lines: 1 KB, about 20% faster
// at 1920 columns on AVX-512 than the hardware prefetchers alone.
constexpr size_t kReliefPrefetchWords = 256;

// The quick words of the four vectors at `at`, keeping cur's words at `kept` and the
// bits of the packed lanes to redo at `bits`; returns 1 where there is one.
HWY_INLINE size_t quickReliefFour(const Argb* cur, const Argb* ref, Argb* dst, size_t at, uint32_t* kept,
                                  uint8_t* bits) {
  using namespace relief_x86;
  const D32 d;
  const D8 d8;
  const size_t lanes = hn::Lanes(d);
  hn::Vec<D32> words[4];
  hn::Mask<D8> redo;
  const auto v = quickLevelsOfFour(cur + at, ref + at, lanes, words, redo);
  const auto alpha = hn::Set(d, 0xFF000000u);
  for (size_t j = 0; j < 4; ++j) {
    const auto spread = hn::TableLookupBytesOr0(v, hn::LoadDup128(d8, kSpreadOfVector[j]));
    hn::StoreU(hn::Or(hn::And(words[j], alpha), hn::BitCast(d, spread)), d, dst + at + j * lanes);
    hn::Store(words[j], d, kept + j * lanes);
  }
  hn::StoreMaskBits(d8, redo, bits);
  return hn::AllFalse(d8, redo) ? 0 : 1;
}

// Four vectors a step. As in the gray loop, the steps with a lane to redo (about two
// lanes in a hundred of a photo's: too many steps of four vectors have one for a
// branch) are noted without a branch, and after the chunk their vectors with such a
// lane are done again by the double formula, from the kept copy of cur's words (dst may
// be cur) while `ref` is still untouched: the vector formula on a whole vector costs
// less than the scalar one on its two or three lanes. The stores start at the first vector-aligned word.
void reliefRowOfWords(const Argb* cur, const Argb* ref, Argb* dst, size_t n) {
  const hn::ScalableTag<uint32_t> d;
  const size_t lanes = hn::Lanes(d);
  const size_t step = 4 * lanes;
  const size_t bitBytes = (step + 7) / 8;
  // The packed bits of the first vector's lanes: bits 0-3 of every 16 (one block each).
  constexpr uint64_t kLanesOfFirstVector = 0x000F000F000F000Full;
  HWY_ALIGN uint32_t kept[kReliefChunkWords];
  uint8_t bits[kReliefChunkWords / 8 + 8];
  uint16_t redo[kReliefChunkWords];
  size_t i = simd::wordsBeforeAlignment(dst, lanes, n);
  for (size_t h = 0; h < i; ++h) dst[h] = reliefWordOf(cur[h], ref[h]);
  while (n - i >= step) {
    const size_t steps = (n - i) / step;
    const size_t chunk = steps < kReliefChunkWords / step ? steps : kReliefChunkWords / step;
    const size_t start = i;
    size_t pending = 0;
    for (size_t k = 0; k < chunk; ++k) {
      const size_t ahead = start + k * step + kReliefPrefetchWords;
      hwy::Prefetch(ref + (ahead < n ? ahead : n - 1));
      redo[pending] = uint16_t(k);
      pending += quickReliefFour(cur, ref, dst, start + k * step, kept + k * step, bits + k * bitBytes);
    }
    for (size_t p = 0; p < pending; ++p) {
      const size_t k = redo[p];
      uint64_t flags = 0;
      std::memcpy(&flags, bits + k * bitBytes, bitBytes);
      for (size_t j = 0; j < 4; ++j) {
        if ((flags & (kLanesOfFirstVector << (4 * j))) == 0) continue;
        const size_t at = start + k * step + j * lanes;
        const auto c = hn::Load(d, kept + k * step + j * lanes);
        hn::StoreU(GrayWords(d, c, ReliefLevelsByDoubles(d, c, hn::LoadU(d, ref + at))), d, dst + at);
      }
    }
    i = start + chunk * step;
  }
  for (; n - i >= lanes; i += lanes) {
    const auto c = hn::LoadU(d, cur + i);
    hn::StoreU(GrayWords(d, c, ReliefLevels(d, c, hn::LoadU(d, ref + i))), d, dst + i);
  }
  for (; i < n; ++i) dst[i] = reliefWordOf(cur[i], ref[i]);
}

#elif !BMP_RELIEF_BYTE_PLANES
// Words per deferral chunk (4 KB kept on the stack).
constexpr size_t kReliefChunkWords = 1024;

// The quick words of the vector at `at`, keeping cur's words at `kept`; returns 1 where
// a lane needs the double formula.
template <class D>
HWY_INLINE size_t quickReliefVector(D d, const Argb* cur, const Argb* ref, Argb* dst, size_t at, uint32_t* kept) {
  const auto c = hn::LoadU(d, cur + at);
  hn::Mask<D> redo;
  hn::StoreU(GrayWords(d, c, ReliefLevelsFast(d, c, hn::LoadU(d, ref + at), redo)), d, dst + at);
  hn::Store(c, d, kept);
  return hn::AllFalse(d, redo) ? 0 : 1;
}

// The word loop, for targets without structure loads (x86, where deinterleaving costs
// more shuffles than the planes save). Every vector in integers first; those with a lane
// to redo are noted without a branch and redone after their chunk from the kept copy of cur's words (dst may be cur), while
// `ref` is still untouched. As in the gray loop, each vector's words have their own slot,
// so only the list of vectors to redo follows the flags; two vectors per step, the stores
// from the first vector-aligned word of dst on.
void reliefRowOfWords(const Argb* cur, const Argb* ref, Argb* dst, size_t n) {
  const hn::ScalableTag<uint32_t> d;
  const size_t lanes = hn::Lanes(d);
  HWY_ALIGN uint32_t kept[kReliefChunkWords];
  uint16_t redo[kReliefChunkWords];
  size_t i = simd::wordsBeforeAlignment(dst, lanes, n);
  for (size_t h = 0; h < i; ++h) dst[h] = reliefWordOf(cur[h], ref[h]);
  while (n - i >= lanes) {
    const size_t vectors = (n - i) / lanes;
    const size_t chunk = vectors < kReliefChunkWords / lanes ? vectors : kReliefChunkWords / lanes;
    const size_t start = i;
    size_t pending = 0;
    size_t k = 0;
    for (; chunk - k >= 2; k += 2) {
      const size_t first = quickReliefVector(d, cur, ref, dst, start + k * lanes, kept + k * lanes);
      const size_t second = quickReliefVector(d, cur, ref, dst, start + (k + 1) * lanes, kept + (k + 1) * lanes);
      redo[pending] = uint16_t(k);
      pending += first;
      redo[pending] = uint16_t(k + 1);
      pending += second;
    }
    if (k < chunk) {
      redo[pending] = uint16_t(k);
      pending += quickReliefVector(d, cur, ref, dst, start + k * lanes, kept + k * lanes);
    }
    for (size_t p = 0; p < pending; ++p) {
      const size_t at = start + size_t(redo[p]) * lanes;
      const auto c = hn::Load(d, kept + size_t(redo[p]) * lanes);
      hn::StoreU(GrayWords(d, c, ReliefLevelsByDoubles(d, c, hn::LoadU(d, ref + at))), d, dst + at);
    }
    i = start + chunk * lanes;
  }
  for (; i < n; ++i) dst[i] = reliefWordOf(cur[i], ref[i]);
}

#endif

#if BMP_RELIEF_BYTE_PLANES
// The quick levels `v` of the pixels from `at` on with the `redo` lanes' levels by the
// scalar double formula, from the words, still unchanged (dst may be cur). A step has
// about one such lane, so it costs far less than the whole step again.
template <class D8>
HWY_NOINLINE hn::Vec<D8> levelsWithRedoneLanes(D8 d8, hn::Vec<D8> v, hn::Mask<D8> redo, const Argb* cur,
                                               const Argb* ref) {
  HWY_ALIGN uint8_t levels[HWY_MAX_BYTES];
  uint8_t bits[HWY_MAX_BYTES / 8] = {};
  hn::Store(v, d8, levels);
  hn::StoreMaskBits(d8, redo, bits);
  const size_t bytes = (hn::Lanes(d8) + 7) / 8;
  for (size_t k = 0; k < bytes; ++k) {
    for (uint32_t m = bits[k]; m != 0; m &= m - 1) {
      const size_t j = k * 8 + size_t(__builtin_ctz(m));
      levels[j] = uint8_t(reliefLevel(cur[j], ref[j]));
    }
  }
  return hn::Load(d8, levels);
}


// The quick levels of the pixels at `cur` against `ref`, a byte vector's worth, with
// their alpha plane in `alpha`.
template <class D8, class V = hn::Vec<D8>>
HWY_INLINE V quickReliefLevels(D8 d8, const Argb* cur, const Argb* ref, V& alpha, hn::Mask<D8>& redo) {
  V b, g, r, refB, refG, refR, refA;
  hn::LoadInterleaved4(d8, reinterpret_cast<const uint8_t*>(cur), b, g, r, alpha);
  hn::LoadInterleaved4(d8, reinterpret_cast<const uint8_t*>(ref), refB, refG, refR, refA);
  return ReliefLevelsOfPlanesFast(d8, b, g, r, refB, refG, refR, redo);
}

// The pixels as byte planes, a byte vector's worth a step, the levels in 16-bit lanes.
// A step with a lane to redo (about one lane in a hundred of a photo's) takes a branch
// to redo those lanes before anything of the step is stored: rare enough that its
// mispredictions cost less than keeping a copy of every word for a deferred pass. (Two
// steps at a time run out of NEON registers.) The stores start at the first
// vector-aligned word.
void reliefRowOfPlanes(const Argb* cur, const Argb* ref, Argb* dst, size_t n) {
  const hn::ScalableTag<uint8_t> d8;
  const hn::Repartition<uint32_t, decltype(d8)> d32;
  const size_t pixels = hn::Lanes(d8);
  size_t i = simd::wordsBeforeAlignment(dst, hn::Lanes(d32), n);
  for (size_t h = 0; h < i; ++h) dst[h] = reliefWordOf(cur[h], ref[h]);
  for (; n - i >= pixels; i += pixels) {
    hn::Vec<decltype(d8)> alpha;
    hn::Mask<decltype(d8)> redo;
    auto v = quickReliefLevels(d8, cur + i, ref + i, alpha, redo);
    if (HWY_UNLIKELY(!hn::AllFalse(d8, redo))) v = levelsWithRedoneLanes(d8, v, redo, cur + i, ref + i);
    hn::StoreInterleaved4(v, v, v, alpha, d8, reinterpret_cast<uint8_t*>(dst + i));
  }
  for (; i < n; ++i) dst[i] = reliefWordOf(cur[i], ref[i]);
}
#endif

void reliefRow(const Argb* cur, const Argb* ref, Argb* dst, size_t n) {
#if BMP_RELIEF_BYTE_PLANES
  reliefRowOfPlanes(cur, ref, dst, n);
#else
  reliefRowOfWords(cur, ref, dst, n);
#endif
}

// One row: the sequence is the row itself and the reference two pixels to the left, so
// the row is done from the right, where every word read is still unchanged.
void reliefSingleRow(Argb* p, size_t n) {
  const hn::ScalableTag<uint32_t> d;
  const size_t lanes = hn::Lanes(d);
  size_t i = n;
  while (i >= lanes + 2) {
    i -= lanes;
    const auto c = hn::LoadU(d, p + i);
    hn::StoreU(GrayWords(d, c, ReliefLevels(d, c, hn::LoadU(d, p + i - 2))), d, p + i);
  }
  while (i > 2) {
    --i;
    p[i] = reliefWordOf(p[i], p[i - 2]);
  }
  if (n >= 2) p[1] = reliefWordOf(p[1], p[0]);
  p[0] = reliefWordOf(p[0], 0);
}

// Wide strips: along long rows the loops run through memory in one direction, which the
// prefetchers follow much better than narrow strips (about 15% faster at 4000 columns than
// 512-column strips). 2048 columns keeps the two saved rows at 16 KB of stack, small
// enough for any thread, for nearly all of that gain.
constexpr int32_t kStrip = 2048;

// The same result in row order. A pixel's reference is the word two rows above it,
// except in rows 0 and 1, whose references are the bottom two words of the column to
// the left (0 and the top word for column 0). Strips of columns are done bottom row
// first, so that the rows above are still unchanged when they serve as references;
// rows 1 and 0 come last, against copies of the bottom two rows shifted by one column.
// The copies' first slot carries the previous strip's last column.
void reliefPicture(PixelBuffer p) {
  if (p.empty()) return;
  if (p.height == 1) {
    reliefSingleRow(p.pixels, size_t(p.width));
    return;
  }
  Argb lastRow[kStrip + 1];       // row h - 1 of columns x0 - 1 .. x1 - 1
  Argb lastButOne[kStrip + 1];    // row h - 2 of the same columns
  Argb carryLast = p.pixels[0];   // references of the top two words of column 0
  Argb carryLastButOne = 0;
  const int32_t h = p.height;
  // nextPiece rather than x0 += kStrip, which overflows after the last strip of a row
  // within kStrip of 2^31.
  for (int32_t x0 = 0; x0 < p.width; x0 = spans::nextPiece(x0, p.width, kStrip)) {
    const int32_t n = spans::pieceLength(x0, p.width, kStrip);
    const size_t un = size_t(n);
    lastRow[0] = carryLast;
    lastButOne[0] = carryLastButOne;
    std::memcpy(lastRow + 1, &p.at(x0, h - 1), sizeof(Argb) * un);
    std::memcpy(lastButOne + 1, &p.at(x0, h - 2), sizeof(Argb) * un);
    for (int32_t y = h - 1; y >= 2; --y) reliefRow(&p.at(x0, y), &p.at(x0, y - 2), &p.at(x0, y), un);
    reliefRow(&p.at(x0, 1), lastRow, &p.at(x0, 1), un);
    reliefRow(&p.at(x0, 0), lastButOne, &p.at(x0, 0), un);
    carryLast = lastRow[n];
    carryLastButOne = lastButOne[n];
  }
}

}  // namespace HWY_NAMESPACE
}  // namespace bmp
HWY_AFTER_NAMESPACE();

#undef BMP_RELIEF_BYTE_PLANES
#undef BMP_RELIEF_X86_PACKS

#if HWY_ONCE
#include "simd/per_target.h"
namespace bmp {
const simd::PerTarget<ReliefPictureFn> kReliefPicture = BMP_PER_TARGET(reliefPicture);
const simd::PerTarget<ReliefRowFn> kReliefRow = BMP_PER_TARGET(reliefRow);
}  // namespace bmp
#endif
