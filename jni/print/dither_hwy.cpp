// doDither's kernel, compiled for every Highway target.
//
// The green pass and the output words are independent per pixel; the diffusion is not,
// but rows can run together when each row stays three pixels behind the one above (a
// wavefront). A strip of as many rows as a vector has 16-bit lanes (8 on 128-bit
// vectors, 16 on AVX2, 32 on AVX-512 and on SVE where the vectors are as long) runs
// with lane j on row y0 + j: step t decides pixel t - 3 j of every lane. A pixel's value
// is complete once the row above has decided the pixel two to its right; that row's last
// share for it (the flush of its sliding window one row down) comes out one step
// earlier, one lane up, and the flush of the window two rows down from the lane two up
// four steps earlier. So no element is added to memory within the strip: each lane's
// input is its own row's element, which already holds everything from the rows above
// the strip. The windows of the last two lanes flush into the two rows below the strip,
// in memory. Every pixel gets the same shares as in the row-by-row order, and integer
// sums do not depend on the order of their terms.
//
// Errors lie in [-127, 127], so every value, error and share fits in 16 bits. The share
// trunc(k e / 42) is floor(e * 1561 k / 2^16), plus 1 for a negative e: e * 1561 k is
// never a multiple of 2^16 (1561 is odd and |k e| <= 1016), so the floor of a negative
// quotient lies one below its truncation.
//
// Rows the strips leave over (fewer than eight) go row by row, as do whole pictures on
// the portable targets, whose "vectors" are plain code.
#include <cstring>
#include <type_traits>

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "print/dither_hwy.cpp"
#include "hwy/foreach_target.h"  // IWYU pragma: keep
#include "hwy/highway.h"
#include "print/dither_hwy.h"
#include "print/stucki.h"
#include "spans.h"

HWY_BEFORE_NAMESPACE();
namespace bmp {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

// Rows y0 .. y1 - 1 of the plane, w wide, from ARGB words to their green values.
void greenRows(int32_t* e, size_t w, size_t y0, size_t y1) {
  const hn::ScalableTag<uint32_t> d;
  const size_t lanes = hn::Lanes(d);
  uint32_t* p = reinterpret_cast<uint32_t*>(e) + y0 * w;
  const size_t n = (y1 - y0) * w;
  const auto byte = hn::Set(d, 0xFFu);
  size_t i = 0;
  for (; n - i >= lanes; i += lanes) {
    hn::StoreU(hn::And(hn::ShiftRight<8>(hn::LoadU(d, p + i)), byte), d, p + i);
  }
  for (; i < n; ++i) p[i] = greenOf(p[i]);
}

#if HWY_TARGET != HWY_SCALAR && HWY_TARGET != HWY_EMU128
#define BMP_DITHER_STRIPS 1

constexpr int32_t kChunk = 64;  // steps whose inputs and outputs are staged at a time
constexpr int32_t kLag = 3;     // pixels each row stays behind the row above

// Lane j takes lane j - kBy, the first lanes 0: what a row's window passes to the row
// kBy below it. Highway's lane shifts work within 128-bit blocks; the wider vectors
// carry across the blocks themselves.
#if HWY_TARGET == HWY_SVE || HWY_TARGET == HWY_SVE2
template <int kBy, class D>
HWY_INLINE hn::VFromD<D> laneUp(D /*d*/, hn::VFromD<D> v) {
  for (int i = 0; i < kBy; ++i) v = svinsr_n_s16(v, 0);
  return v;
}
#else
template <int kBy, size_t N>
HWY_INLINE hn::Vec128<int16_t, N> laneUp(hn::Simd<int16_t, N, 0> d, hn::Vec128<int16_t, N> v) {
  return hn::ShiftLeftLanes<kBy>(d, v);
}
#if HWY_TARGET == HWY_AVX2 || HWY_TARGET == HWY_AVX3
template <int kBy>
HWY_INLINE hn::Vec256<int16_t> laneUp(hn::Full256<int16_t> d, hn::Vec256<int16_t> v) {
  // Each block's lanes next to the top of the block below it (zero below the first).
  const hn::Vec256<int16_t> below = hn::ConcatLowerLower(d, v, hn::Zero(d));
  return hn::CombineShiftRightBytes<16 - 2 * kBy>(d, v, below);
}
#endif
#if HWY_TARGET == HWY_AVX3
template <int kBy>
HWY_INLINE hn::Vec512<int16_t> laneUp(hn::Full512<int16_t> d, hn::Vec512<int16_t> v) {
  // Every block moved up by one (zero below the first): 1.0.3 has no such operation.
  const hn::Vec512<int16_t> below{_mm512_alignr_epi32(v.raw, _mm512_setzero_si512(), 12)};
  return hn::CombineShiftRightBytes<16 - 2 * kBy>(d, v, below);
}
#endif
#endif

// floor(e * c / 2^16) with c = 1561 k.
template <int32_t k, class D>
HWY_INLINE hn::VFromD<D> floorShare(D d, hn::VFromD<D> e) {
  constexpr int32_t c = stucki::kRecip42 * k;
  static_assert(c < 32768, "the multiplier is a 16-bit lane");
#if HWY_TARGET == HWY_NEON
  (void)d;
  // NEON's widening MulHigh takes three instructions; the doubling one takes one: for
  // even c, (2 e (c / 2)) >> 16 is the same floor, and no product saturates.
  if constexpr (c % 2 == 0) {
    return hn::VFromD<D>{vqdmulhq_s16(e.raw, vdupq_n_s16(int16_t(c / 2)))};
  } else {
    return hn::VFromD<D>{vshrq_n_s16(vqdmulhq_s16(e.raw, vdupq_n_s16(int16_t(c))), 1)};
  }
#else
  return hn::MulHigh(e, hn::Set(d, int16_t(c)));
#endif
}

// trunc(k * e / 42) lane by lane; `negative` is -1 where e < 0, else 0.
template <int32_t k, class D>
HWY_INLINE hn::VFromD<D> shareOf(D d, hn::VFromD<D> e, hn::VFromD<D> negative) {
  return hn::Sub(floorShare<k>(d, e), negative);
}

// The share of weight k among the four the kernel has.
template <int32_t k, class V>
HWY_INLINE V pick(V s1, V s2, V s4, V s8) {
  static_assert(k == 1 || k == 2 || k == 4 || k == 8, "Stucki weights");
  if constexpr (k == 1) return s1;
  if constexpr (k == 2) return s2;
  if constexpr (k == 4) return s4;
  return s8;
}

// 8 x 8 transpose of 16-bit lanes.
template <class D8, class V8 = hn::VFromD<D8>>
HWY_INLINE void transpose8x8(D8 d, V8& r0, V8& r1, V8& r2, V8& r3, V8& r4, V8& r5, V8& r6,
                             V8& r7) {
  const hn::RepartitionToWide<D8> d32;
  const hn::RepartitionToWide<decltype(d32)> d64;
  const auto a0 = hn::BitCast(d32, hn::InterleaveLower(d, r0, r1));
  const auto a1 = hn::BitCast(d32, hn::InterleaveUpper(d, r0, r1));
  const auto a2 = hn::BitCast(d32, hn::InterleaveLower(d, r2, r3));
  const auto a3 = hn::BitCast(d32, hn::InterleaveUpper(d, r2, r3));
  const auto a4 = hn::BitCast(d32, hn::InterleaveLower(d, r4, r5));
  const auto a5 = hn::BitCast(d32, hn::InterleaveUpper(d, r4, r5));
  const auto a6 = hn::BitCast(d32, hn::InterleaveLower(d, r6, r7));
  const auto a7 = hn::BitCast(d32, hn::InterleaveUpper(d, r6, r7));
  const auto b0 = hn::BitCast(d64, hn::InterleaveLower(d32, a0, a2));
  const auto b1 = hn::BitCast(d64, hn::InterleaveUpper(d32, a0, a2));
  const auto b2 = hn::BitCast(d64, hn::InterleaveLower(d32, a1, a3));
  const auto b3 = hn::BitCast(d64, hn::InterleaveUpper(d32, a1, a3));
  const auto b4 = hn::BitCast(d64, hn::InterleaveLower(d32, a4, a6));
  const auto b5 = hn::BitCast(d64, hn::InterleaveUpper(d32, a4, a6));
  const auto b6 = hn::BitCast(d64, hn::InterleaveLower(d32, a5, a7));
  const auto b7 = hn::BitCast(d64, hn::InterleaveUpper(d32, a5, a7));
  r0 = hn::BitCast(d, hn::InterleaveLower(d64, b0, b4));
  r1 = hn::BitCast(d, hn::InterleaveUpper(d64, b0, b4));
  r2 = hn::BitCast(d, hn::InterleaveLower(d64, b1, b5));
  r3 = hn::BitCast(d, hn::InterleaveUpper(d64, b1, b5));
  r4 = hn::BitCast(d, hn::InterleaveLower(d64, b2, b6));
  r5 = hn::BitCast(d, hn::InterleaveUpper(d64, b2, b6));
  r6 = hn::BitCast(d, hn::InterleaveLower(d64, b3, b7));
  r7 = hn::BitCast(d, hn::InterleaveUpper(d64, b3, b7));
}

// Which rows of a group of eight still hold ARGB words rather than green values.
enum class RawRows { kNone, kAll, kSome };

// Eight consecutive elements of a row as 16-bit lanes; every working value fits in them.
template <class D8>
HWY_INLINE hn::VFromD<D8> loadEight(D8 d, const int32_t* p) {
  const hn::RepartitionToWide<D8> d32;
  const size_t half = hn::Lanes(d32);
  const auto lo = hn::BitCast(d, hn::LoadU(d32, p));
  const auto hi = hn::BitCast(d, hn::LoadU(d32, p + half));
  return hn::ConcatEven(d, hi, lo);
}

// Eight decisions (-1 white, 0 black) as output words.
template <class D8>
HWY_INLINE void storeEight(D8 d, hn::VFromD<D8> white, int32_t* p) {
  const hn::RepartitionToWide<D8> d32;
  const size_t half = hn::Lanes(d32);
  const auto colour = hn::Set(d32, stucki::kWhiteWord);
  hn::StoreU(hn::And(hn::BitCast(d32, hn::InterleaveLower(d, white, white)), colour), d32, p);
  hn::StoreU(hn::And(hn::BitCast(d32, hn::InterleaveUpper(d, white, white)), colour), d32,
             p + half);
}

// Steps k .. k + 7 of lanes j0 .. j0 + 7 from the rows: lane j at step k takes column
// `column` - 3 j of its row. `staged` is the row of step k in the staging buffer, lane j0.
// Rows that still hold ARGB words (`raw`, lanes j0 .. j0 + 7, -1 for such a row) give
// their green values: the low half of a word is green and blue, the green its top byte.
template <class D8>
HWY_INLINE void loadBlock(D8 d, int32_t* const* rows, int32_t j0, int64_t column,
                          RawRows raw, hn::VFromD<D8> rawLanes, int16_t* staged,
                          size_t stride) {
  auto at = [&](int32_t i) { return rows[j0 + i] + (column - int64_t(kLag) * (j0 + i)); };
  auto r0 = loadEight(d, at(0)), r1 = loadEight(d, at(1)), r2 = loadEight(d, at(2));
  auto r3 = loadEight(d, at(3)), r4 = loadEight(d, at(4)), r5 = loadEight(d, at(5));
  auto r6 = loadEight(d, at(6)), r7 = loadEight(d, at(7));
  transpose8x8(d, r0, r1, r2, r3, r4, r5, r6, r7);
  if (raw != RawRows::kNone) {
    const hn::RebindToUnsigned<D8> du;
    const auto isRaw = hn::MaskFromVec(rawLanes);
    auto green = [&](hn::VFromD<D8>& r) {
      const auto g = hn::BitCast(d, hn::ShiftRight<8>(hn::BitCast(du, r)));
      r = raw == RawRows::kAll ? g : hn::IfThenElse(isRaw, g, r);
    };
    green(r0), green(r1), green(r2), green(r3), green(r4), green(r5), green(r6), green(r7);
  }
  hn::Store(r0, d, staged);
  hn::Store(r1, d, staged + stride);
  hn::Store(r2, d, staged + 2 * stride);
  hn::Store(r3, d, staged + 3 * stride);
  hn::Store(r4, d, staged + 4 * stride);
  hn::Store(r5, d, staged + 5 * stride);
  hn::Store(r6, d, staged + 6 * stride);
  hn::Store(r7, d, staged + 7 * stride);
}

// The inverse: decisions of steps k .. k + 7, lanes j0 .. j0 + 7, to the rows' words.
template <class D8>
HWY_INLINE void storeBlock(D8 d, const int16_t* staged, size_t stride, int32_t* const* rows,
                           int32_t j0, int64_t column) {
  auto r0 = hn::Load(d, staged), r1 = hn::Load(d, staged + stride);
  auto r2 = hn::Load(d, staged + 2 * stride), r3 = hn::Load(d, staged + 3 * stride);
  auto r4 = hn::Load(d, staged + 4 * stride), r5 = hn::Load(d, staged + 5 * stride);
  auto r6 = hn::Load(d, staged + 6 * stride), r7 = hn::Load(d, staged + 7 * stride);
  transpose8x8(d, r0, r1, r2, r3, r4, r5, r6, r7);
  auto at = [&](int32_t i) { return rows[j0 + i] + (column - int64_t(kLag) * (j0 + i)); };
  storeEight(d, r0, at(0));
  storeEight(d, r1, at(1));
  storeEight(d, r2, at(2));
  storeEight(d, r3, at(3));
  storeEight(d, r4, at(4));
  storeEight(d, r5, at(5));
  storeEight(d, r6, at(6));
  storeEight(d, r7, at(7));
}

// The diffusion of rows y0 .. y0 + Lanes(d) - 1, which exist and hold green values, as
// do the two rows below them where they exist.
template <class D>
HWY_NOINLINE void diffuseStrip(D d, int32_t* e, int32_t w, int32_t h, size_t y0,
                               size_t rawFrom) {
  constexpr size_t kMaxLanes = hn::MaxLanes(D());
  const hn::CappedTag<int16_t, 8> d8;
  const int32_t lanes = int32_t(hn::Lanes(d));
  const int64_t span = int64_t(kLag) * (lanes - 1);
  alignas(64) int16_t in[kChunk][kMaxLanes];
  alignas(64) int16_t out[kChunk][kMaxLanes];
  alignas(64) int16_t down1[kChunk][kMaxLanes];
  // The flushes two rows down, four steps ahead of the chunk's own: the lane two up
  // takes each four steps after it is made, from here rather than along a chain of
  // registers.
  constexpr int32_t kWait = 4;
  alignas(64) int16_t down2Held[kWait + kChunk][kMaxLanes] = {};
  int16_t(*down2)[kMaxLanes] = down2Held + kWait;
  alignas(64) int16_t activeLanes[kMaxLanes];

  int32_t* rows[kMaxLanes];
  for (int32_t j = 0; j < lanes; ++j) rows[j] = e + (y0 + size_t(j)) * size_t(w);
  const size_t next = y0 + size_t(lanes);  // at most h
  int32_t* below1 = size_t(h) - next >= 1 ? e + next * size_t(w) : nullptr;
  int32_t* below2 = size_t(h) - next >= 2 ? below1 + w : nullptr;

  // Rows from rawFrom on still hold their ARGB words; their green values are taken as
  // they are loaded.
  alignas(64) int16_t rawLanes[kMaxLanes] = {};
  RawRows rawGroups[kMaxLanes / 8] = {};
  for (int32_t j = 0; j < lanes; ++j) rawLanes[j] = int16_t(y0 + size_t(j) >= rawFrom ? -1 : 0);
  for (int32_t j0 = 0; j0 < lanes; j0 += 8) {
    const bool first = rawLanes[j0] != 0, last = rawLanes[j0 + 7] != 0;
    rawGroups[j0 / 8] = first ? RawRows::kAll : last ? RawRows::kSome : RawRows::kNone;
  }

  using V = hn::VFromD<D>;
  const V threshold = hn::Set(d, int16_t(stucki::kThreshold - 1));
  const V white = hn::Set(d, int16_t(stucki::kWhite));
  const V dropped = hn::Set(d, int16_t(stucki::kDroppedError));
  // Pending shares: p1 for the pixel after next of each lane's row; a1 .. d1 for the
  // columns x - 2 .. x + 1 one row below, a2 .. d2 two rows below. The next pixel is
  // owed `pending` from the steps before the last and `owed` from the last one (its own
  // row's left neighbour and the lane up's flush one row down).
  V p1 = hn::Zero(d), pending = p1, owed = p1;
  V a1 = p1, b1 = p1, c1 = p1, d1 = p1, a2 = p1, b2 = p1, c2 = p1, d2 = p1;

  // One step of every lane: decides the pixel whose value is `in` plus what the rows
  // above and the row's own left part owe it, spreads its error, and stores the
  // decisions (-1 white) in `out` and the two flushes in `toRow1` and `toRow2`, whose
  // flush of four steps before is `fromRow2Up`. With
  // `masked` only the lanes where `active` is -1 spread their error.
  auto step = [&](auto masked, const int16_t* in, const int16_t* active, int16_t* out,
                  int16_t* toRow1, const int16_t* fromRow2Up, int16_t* toRow2) HWY_ATTR {
    // The shares that are complete early first, and what the step just before gave
    // last: the chain from one step's decision to the next runs through that add alone.
    // (A saturating add, which never saturates here, keeps the compiler from adding the
    // terms in another order.)
    const V early = hn::Add(hn::Add(hn::Load(d, in), laneUp<2>(d, hn::Load(d, fromRow2Up))), pending);
    const V v = hn::SaturatedAdd(early, owed);
    const auto isWhite = hn::Gt(v, threshold);
    // The white error by a saturating subtraction (v - 255 >= -382 never saturates):
    // a plain one lets the compiler turn the choice into a mask, an and and an add, one
    // step longer than a bitwise select.
    V err = hn::IfThenElse(isWhite, hn::SaturatedSub(v, white), v);
    if constexpr (decltype(masked)::value) err = hn::And(err, hn::Load(d, active));
    const V negative = hn::ShiftRight<15>(err);
    // Only the largest weight gives a dropped error a share (4 * 8 < 42).
    static_assert(4 * stucki::kDroppedError < stucki::kDivisor, "dropped errors");
    const V s8 = hn::IfThenElseZero(hn::Gt(hn::Abs(err), dropped), shareOf<8>(d, err, negative));
    const V s4 = shareOf<4>(d, err, negative);
    const V s2 = shareOf<2>(d, err, negative);
    const V s1 = shareOf<1>(d, err, negative);
    const V left = pick<stucki::weightAt(1, 0)>(s1, s2, s4, s8);
    const V upLeft = pick<stucki::weightAt(-2, 1)>(s1, s2, s4, s8);
    pending = hn::Add(p1, laneUp<1>(d, a1));
    owed = hn::Add(left, laneUp<1>(d, upLeft));
    const V flush1 = hn::Add(a1, upLeft);
    p1 = pick<stucki::weightAt(2, 0)>(s1, s2, s4, s8);
    a1 = hn::Add(b1, pick<stucki::weightAt(-1, 1)>(s1, s2, s4, s8));
    b1 = hn::Add(c1, pick<stucki::weightAt(0, 1)>(s1, s2, s4, s8));
    c1 = hn::Add(d1, pick<stucki::weightAt(1, 1)>(s1, s2, s4, s8));
    d1 = pick<stucki::weightAt(2, 1)>(s1, s2, s4, s8);
    const V flush2 = hn::Add(a2, pick<stucki::weightAt(-2, 2)>(s1, s2, s4, s8));
    a2 = hn::Add(b2, pick<stucki::weightAt(-1, 2)>(s1, s2, s4, s8));
    b2 = hn::Add(c2, pick<stucki::weightAt(0, 2)>(s1, s2, s4, s8));
    c2 = hn::Add(d2, pick<stucki::weightAt(1, 2)>(s1, s2, s4, s8));
    d2 = pick<stucki::weightAt(2, 2)>(s1, s2, s4, s8);
    hn::Store(hn::VecFromMask(d, isWhite), d, out);
    hn::Store(flush1, d, toRow1);
    hn::Store(flush2, d, toRow2);
  };
  using Masked = std::true_type;
  using Whole = std::false_type;

  // Step t reaches column w + 1 in the last lane, which flushes columns w - 2 and w - 1.
  const int64_t steps = int64_t(w) + 2 + span;
  for (int64_t t0 = 0; t0 < steps; t0 += kChunk) {
    const int32_t n = int32_t(steps - t0 < kChunk ? steps - t0 : kChunk);
    // Column t0 + k - 3 j of lane j, for the k where it lies in the row.
    auto validRange = [&](int32_t j, int32_t* k0, int32_t* k1) {
      const int64_t first = int64_t(kLag) * j - t0;  // k of column 0
      *k0 = int32_t(first < 0 ? 0 : first > n ? n : first);
      const int64_t end = first + w;
      *k1 = int32_t(end < *k0 ? *k0 : end > n ? n : end);
    };
    // Blocks of 8 steps where every lane's columns lie in the row go through the
    // transposing block copies; the rest element by element.
    int32_t blocks0, unused, lastEnd;
    validRange(lanes - 1, &blocks0, &unused);
    validRange(0, &unused, &lastEnd);
    const int32_t blocks1 = lastEnd > blocks0 ? blocks0 + (lastEnd - blocks0) / 8 * 8 : blocks0;
    for (int32_t j = 0; j < lanes; ++j) {
      int32_t k0, k1;
      validRange(j, &k0, &k1);
      const int32_t* row = rows[j];
      const int64_t at = t0 - int64_t(kLag) * j;  // the column of k = 0
      for (int32_t k = 0; k < k0; ++k) in[k][j] = 0;
      // The words' green as a value (bits 8 .. 15), or the value as it is.
      const int shift = rawLanes[j] != 0 ? 8 : 0;
      const int32_t keep = rawLanes[j] != 0 ? 0xFF : -1;
      for (int32_t k = k0; k < k1; ++k) {
        if (k == blocks0) k = blocks1;
        if (k >= k1) break;
        in[k][j] = int16_t((row[at + k] >> shift) & keep);
      }
      for (int32_t k = k1; k < n; ++k) in[k][j] = 0;
    }
    for (int32_t k = blocks0; k < blocks1; k += 8) {
      for (int32_t j0 = 0; j0 < lanes; j0 += 8) {
        loadBlock(d8, rows, j0, t0 + k, rawGroups[j0 / 8], hn::Load(d8, rawLanes + j0),
                  &in[k][j0], kMaxLanes);
      }
    }

    // Steps where a lane lies outside its row (the first `span` of the strip and those
    // from column w of the first lane on) mask those lanes' errors; the steps between
    // need no mask, and go without the branch.
    const int32_t fullFrom = int32_t(span - t0 < 0 ? 0 : span - t0 > n ? n : span - t0);
    const int64_t toEnd = int64_t(w) - t0;
    const int32_t fullTo = int32_t(toEnd < fullFrom ? fullFrom : toEnd > n ? n : toEnd);
    auto maskedStep = [&](int32_t k) {
      const int64_t t = t0 + k;
      for (int32_t j = 0; j < lanes; ++j) {
        const int64_t c = t - int64_t(kLag) * j;
        activeLanes[j] = int16_t(c >= 0 && c < w ? -1 : 0);
      }
      step(Masked(), in[k], activeLanes, out[k], down1[k], down2[k - kWait], down2[k]);
    };
    for (int32_t k = 0; k < fullFrom; ++k) maskedStep(k);
    // Two steps a round: the values that pass from one step to the next trade names
    // instead of moving between registers.
#pragma GCC unroll 2
    for (int32_t k = fullFrom; k < fullTo; ++k) {
      step(Whole(), in[k], nullptr, out[k], down1[k], down2[k - kWait], down2[k]);
    }
    for (int32_t k = fullTo; k < n; ++k) maskedStep(k);

    for (int32_t j = 0; j < lanes; ++j) {
      int32_t k0, k1;
      validRange(j, &k0, &k1);
      int32_t* row = rows[j];
      const int64_t at = t0 - int64_t(kLag) * j;
      for (int32_t k = k0; k < k1; ++k) {
        if (k == blocks0) k = blocks1;
        if (k >= k1) break;
        row[at + k] = int32_t(out[k][j]) & stucki::kWhiteWord;
      }
    }
    for (int32_t k = blocks0; k < blocks1; k += 8) {
      for (int32_t j0 = 0; j0 < lanes; j0 += 8) {
        storeBlock(d8, &out[k][j0], kMaxLanes, rows, j0, t0 + k);
      }
    }
    // The flushes of lane j at step t are for column t - 3 j - 2 of the row below.
    auto addBelow = [&](int32_t* row, int32_t j, int16_t (*flushes)[kMaxLanes]) {
      const int64_t at = t0 - int64_t(kLag) * j - 2;  // the column of k = 0
      const int64_t first = -at;
      const int32_t from = int32_t(first < 0 ? 0 : first > n ? n : first);
      const int64_t end = first + w;
      const int32_t to = int32_t(end < from ? from : end > n ? n : end);
      for (int32_t k = from; k < to; ++k) row[at + k] += flushes[k][j];
    };
    if (below1 != nullptr) {
      addBelow(below1, lanes - 1, down1);
      addBelow(below1, lanes - 2, down2);
    }
    if (below2 != nullptr) addBelow(below2, lanes - 1, down2);
    // The next chunk's first four steps take the last four flushes of this one.
    std::memmove(down2Held, down2 + n - kWait, sizeof(int16_t) * kMaxLanes * kWait);
  }
}

// One strip of Lanes(d) rows from y0. The two rows below it receive shares in memory and
// become green values first. A strip of up to 16 rows reads its own rows once, as words
// or as green values, whichever they hold; a taller one reads more rows at once than a
// core's prefetchers follow (measured on 4000-pixel rows), and its rows become green
// values beforehand, in one stream. Rows before *green are green (or decided) already.
constexpr int32_t kTallestStripOnWords = 16;

template <class D>
void greenStrip(D d, int32_t* e, int32_t w, int32_t h, int32_t y0, int32_t* green) {
  const int32_t lanes = int32_t(hn::Lanes(d));
  // y0 + lanes <= h; the two rows below only where they exist.
  const int32_t needed = y0 + lanes + spans::reachAfter(y0, lanes, h, 2);
  const int32_t first = lanes > kTallestStripOnWords ? y0 : y0 + lanes;
  const int32_t from = first > *green ? first : *green;
  if (needed > from) greenRows(e, size_t(w), size_t(from), size_t(needed));
  // Rows from rawFrom on still hold their words.
  const int32_t rawFrom = lanes > kTallestStripOnWords ? needed : *green;
  if (needed > *green) *green = needed;
  diffuseStrip(d, e, w, h, size_t(y0), size_t(rawFrom));
}
#endif

// The strips of 32, 16 and 8 rows where this target has them (the vectors hold 16-bit
// lanes; a capped tag on narrower vectors gives their full width).
DitherStrips stripHeights() {
#ifdef BMP_DITHER_STRIPS
  return {3,
          {int32_t(hn::Lanes(hn::CappedTag<int16_t, 32>())), int32_t(hn::Lanes(hn::CappedTag<int16_t, 16>())),
           int32_t(hn::Lanes(hn::CappedTag<int16_t, 8>()))}};
#else
  return {0, {0, 0, 0}};
#endif
}

void ditherPicture(PixelBuffer picture) {
  if (picture.empty()) return;
  int32_t* e = reinterpret_cast<int32_t*>(picture.pixels);
  const int32_t w = picture.width, h = picture.height;
  int32_t green = 0;
  const DitherStrips strips = stripHeights();
  // The widest strips first, then narrower ones for the rows they leave.
  const int32_t y = spans::ditherStrips(w, h, strips.heights, strips.count, [&](int32_t y0, int32_t which) {
#ifdef BMP_DITHER_STRIPS
    switch (which) {
      case 0: greenStrip(hn::CappedTag<int16_t, 32>(), e, w, h, y0, &green); return;
      case 1: greenStrip(hn::CappedTag<int16_t, 16>(), e, w, h, y0, &green); return;
      default: greenStrip(hn::CappedTag<int16_t, 8>(), e, w, h, y0, &green); return;
    }
#else
    (void)y0, (void)which;
#endif
  });
  greenRows(e, size_t(w), size_t(green), size_t(h));
  diffuseRowsFrom(e, w, h, y);
}

#undef BMP_DITHER_STRIPS  // set again for the next target that has strips
}  // namespace HWY_NAMESPACE
}  // namespace bmp
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
#include "simd/per_target.h"
namespace bmp {
const simd::PerTarget<DitherFn> kDitherKernels = BMP_PER_TARGET(ditherPicture);
const simd::PerTarget<DitherStripsFn> kDitherStripHeights = BMP_PER_TARGET(stripHeights);

DitherStrips ditherStripsOn(simd::Target target) {
  const DitherStripsFn f = kDitherStripHeights.fn[int(target)];
  return target == simd::Target::Reference || f == nullptr ? DitherStrips{0, {0, 0, 0}} : f();
}
}  // namespace bmp
#endif
