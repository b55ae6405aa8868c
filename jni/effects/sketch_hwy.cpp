// The pencil sketch's vector form, compiled for every Highway target.
//
// Gray and inverted gray in lanes (the library's one vector gray level), a block of
// rows at a time just before the horizontal blur of that block; the horizontal blur with
// independent rows in the lanes (squares of four rows by four positions transposed into
// a ring of the last 128 positions); the vertical blur with adjacent columns in the lanes,
// each finished row turned back into integers at once; then the dodge over the whole
// picture, in single-precision lanes of whole numbers.
// Every lane adds its taps in the reference's order, each product rounded before it is
// added (no fused multiply-add is ever used), so each lane gives the reference's bits.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "effects/sketch_hwy.cpp"
#include "hwy/foreach_target.h"  // IWYU pragma: keep
#include "hwy/cache_control.h"
#include "hwy/highway.h"
#include "simd/gray_level-inl.h"

#include <cstring>

#include "effects/effects.h"
#include "effects/sketch_hwy.h"
#include "spans.h"

HWY_BEFORE_NAMESPACE();
namespace bmp {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

// Between the gray pass and the vertical blur, the elements of `pixels` hold the plain
// levels as float bit patterns (every level is a small integer, so the float is exact);
// the vertical blur turns them back into integers.
//
// armv7's NEON unit flushes subnormal floats to zero, which the blur lanes never see:
// every value is 0 or an integer 1-255 and every weight is at least k(60) = 2.2e-4, so
// each product is 0 or at least 2.2e-4; the sums add non-negative terms, so they are 0
// or at least their largest term; and A / Z with 0 < Z < 1 is 0 or at least A. All of
// them are 0 or normal numbers, where NEON rounds exactly as the scalar unit does.
inline float floatAt(const Argb* p) {
  float f;
  std::memcpy(&f, p, sizeof f);
  return f;
}
inline void setFloat(Argb* p, float f) { std::memcpy(p, &f, sizeof f); }

// The blur's vectors: up to 16 lanes, so that the ring below has a fixed size on every
// target (SVE's vectors may be longer).
using BlurTag = hn::CappedTag<float, 16>;
constexpr size_t kMaxBlurLanes = hn::MaxLanes(BlurTag());

// A block of lines is blurred together, at most 64 lanes of them: their ring (below)
// is then at most 32 KB, which stays in the first-level cache while each position reads
// its 121 slots; wider blocks spill to the second level and are slower. Within that,
// the more vectors the better, as each is an independent chain of adds: eight of up to
// eight lanes (which with the products still fit in sixteen registers), four of more.
constexpr size_t kBlockLanes = 64;

// A window of a line's elements for G x L independent lines at once (lane l of vector g
// is line L g + l), 128 positions deep: the 121 taps of the current position fit, and
// position p lives in slot p % 128. On arm64, vector g of every slot lies in a plane of
// its own (plane g, 128 L floats): the G loads of one tap are a plane apart and never
// adjacent, so that the compilers keep them as single-register loads, which the in-order
// cores issue beside the arithmetic (adjacent ones become load pairs, which they do
// not). Elsewhere the G vectors of a slot lie side by side: armv7's vector loads take no
// offset, only a post-increment, and one pointer walks them; x86 loads pair nothing.
constexpr int32_t kRing = 128;
constexpr size_t kRingFloats = size_t(kRing) * kBlockLanes;
constexpr bool kPlanes = HWY_ARCH_ARM_A64;

// Floats from vector g of a slot to vector g + 1, and from a slot to the next in the
// same run of slots. In a plane the slots of the ring's two halves alternate (slot s at
// 2 (s % 64) + s / 64), so that the slots of consecutive taps are never adjacent either,
// and the slots are evenly spaced within each half; side by side, within the whole ring.
constexpr int32_t kRunSlots = kPlanes ? kRing / 2 : kRing;
constexpr size_t vectorStride(size_t lanes) {
  return kPlanes ? size_t(kRing) * lanes : lanes;
}
template <int G>
constexpr size_t slotStride(size_t lanes) {
  return kPlanes ? 2 * lanes : G * lanes;
}
template <int G>
size_t slotOf(int32_t position, size_t lanes) {
  const int32_t s = position & (kRing - 1);
  if (!kPlanes) return size_t(s) * slotStride<G>(lanes);
  return size_t(s % kRunSlots) * slotStride<G>(lanes) + size_t(s / kRunSlots) * lanes;
}
// Line r of the block at `position`.
template <int G>
size_t laneOf(int32_t position, size_t r, size_t lanes) {
  return (r / lanes) * vectorStride(lanes) + slotOf<G>(position, lanes) + r % lanes;
}

// Z of every position of a line of n elements: the single-precision sum, in increasing
// offset order, of the weights whose taps fall inside the line. Only the first and the
// last 60 positions differ from the full sum; short lines are tabled whole.
class EdgeSums {
 public:
  EdgeSums(int32_t n, const float* k) : n_(n) {
    if (n <= kWhole) {
      for (int32_t i = 0; i < n; ++i) whole_[i] = sumAt(i, k);
    } else {
      for (int32_t d = 0; d < kSketchReach; ++d) {
        head_[d] = sumAt(d, k);
        tail_[d] = sumAt(n - 1 - d, k);
      }
      full_ = sumAt(kSketchReach, k);
    }
  }
  float at(int32_t i) const {
    if (n_ <= kWhole) return whole_[i];
    if (i < kSketchReach) return head_[i];
    if (n_ - 1 - i < kSketchReach) return tail_[n_ - 1 - i];
    return full_;
  }

 private:
  static constexpr int32_t kWhole = 4 * kSketchReach;
  float sumAt(int32_t i, const float* k) const {
    float z = 0.0f;
    for (int o = -kSketchReach; o <= kSketchReach; ++o) {
      // Tested before i + o is formed: it overflows within 60 of the end of a line of
      // 2^31 - 1.
      if (spans::offsetInside(i, o, n_)) z = z + k[o + kSketchReach];
    }
    return z;
  }
  int32_t n_;
  float full_ = 0.0f;
  float head_[kSketchReach] = {}, tail_[kSketchReach] = {};
  float whole_[kWhole] = {};
};

// a + v * k, the product rounded before it is added.
template <class V>
HWY_INLINE V plusProduct(V a, V v, V k) {
#if HWY_ARCH_ARM_V7 && HWY_TARGET == HWY_NEON
  // armv7's NEON multiply-accumulate is not fused: it rounds the product and then adds
  // (the fused form is another instruction, of the VFPv4 extension), so it gives the
  // separate multiply's and add's bits. gcc does not form it itself with contraction off.
  return V(vmlaq_f32(a.raw, v.raw, k.raw));
#else
  return hn::Add(a, hn::Mul(v, k));
#endif
}

// a_g += slot_g * k for one slot, vector g of the slot `nextVector` floats after vector
// g - 1. The sums are separate variables rather than an array because SVE's vector
// types cannot form arrays.
template <int G, class D, class V = hn::Vec<D>>
HWY_INLINE void addTap(D d, const float* HWY_RESTRICT slot, size_t nextVector, V k, V& a0, V& a1, V& a2, V& a3,
                       V& a4, V& a5, V& a6, V& a7) {
  a0 = plusProduct(a0, hn::Load(d, slot), k);
  if constexpr (G > 1) a1 = plusProduct(a1, hn::Load(d, slot + nextVector), k);
  if constexpr (G > 2) a2 = plusProduct(a2, hn::Load(d, slot + 2 * nextVector), k);
  if constexpr (G > 3) a3 = plusProduct(a3, hn::Load(d, slot + 3 * nextVector), k);
  if constexpr (G > 4) a4 = plusProduct(a4, hn::Load(d, slot + 4 * nextVector), k);
  if constexpr (G > 5) a5 = plusProduct(a5, hn::Load(d, slot + 5 * nextVector), k);
  if constexpr (G > 6) a6 = plusProduct(a6, hn::Load(d, slot + 6 * nextVector), k);
  if constexpr (G > 7) a7 = plusProduct(a7, hn::Load(d, slot + 7 * nextVector), k);
}

// a_g += slot_g * w for `count` consecutive slots from `slot`, one tap at a time in
// increasing offset order.
template <int G, class D, class V = hn::Vec<D>>
HWY_INLINE void addTaps(D d, const float* HWY_RESTRICT slot, const float* HWY_RESTRICT w, int32_t count, V& a0,
                        V& a1, V& a2, V& a3, V& a4, V& a5, V& a6, V& a7) {
  const size_t L = hn::Lanes(d);
  const size_t nextVector = vectorStride(L);
  const size_t next = slotStride<G>(L);
  int32_t t = 0;
#if HWY_ARCH_ARM_A64 && HWY_TARGET == HWY_NEON
  // arm64's NEON multiplies by a lane of another vector: four weights come in one load
  // instead of four broadcasting ones (x86 broadcasts a weight as part of its load).
  // The products of a tap are formed before the sums of the tap before it, so that an
  // in-order core finds independent multiplies to issue while the loads and the previous
  // products complete; each sum still takes its taps in increasing offset order.
  for (; count - t >= 4; t += 4) {
    const V k4 = hn::LoadU(d, w + t);
    const auto products = [&](const float* HWY_RESTRICT s, V k, V& p0, V& p1, V& p2, V& p3, V& p4, V& p5, V& p6, V& p7) {
      p0 = hn::Mul(hn::Load(d, s), k);
      if constexpr (G > 1) p1 = hn::Mul(hn::Load(d, s + nextVector), k);
      if constexpr (G > 2) p2 = hn::Mul(hn::Load(d, s + 2 * nextVector), k);
      if constexpr (G > 3) p3 = hn::Mul(hn::Load(d, s + 3 * nextVector), k);
      if constexpr (G > 4) p4 = hn::Mul(hn::Load(d, s + 4 * nextVector), k);
      if constexpr (G > 5) p5 = hn::Mul(hn::Load(d, s + 5 * nextVector), k);
      if constexpr (G > 6) p6 = hn::Mul(hn::Load(d, s + 6 * nextVector), k);
      if constexpr (G > 7) p7 = hn::Mul(hn::Load(d, s + 7 * nextVector), k);
    };
    const auto sums = [&](V p0, V p1, V p2, V p3, V p4, V p5, V p6, V p7) {
      a0 = hn::Add(a0, p0);
      if constexpr (G > 1) a1 = hn::Add(a1, p1);
      if constexpr (G > 2) a2 = hn::Add(a2, p2);
      if constexpr (G > 3) a3 = hn::Add(a3, p3);
      if constexpr (G > 4) a4 = hn::Add(a4, p4);
      if constexpr (G > 5) a5 = hn::Add(a5, p5);
      if constexpr (G > 6) a6 = hn::Add(a6, p6);
      if constexpr (G > 7) a7 = hn::Add(a7, p7);
    };
    V p0, p1, p2, p3, p4, p5, p6, p7, q0, q1, q2, q3, q4, q5, q6, q7;
    products(slot, hn::Broadcast<0>(k4), p0, p1, p2, p3, p4, p5, p6, p7);
    products(slot + next, hn::Broadcast<1>(k4), q0, q1, q2, q3, q4, q5, q6, q7);
    sums(p0, p1, p2, p3, p4, p5, p6, p7);
    products(slot + 2 * next, hn::Broadcast<2>(k4), p0, p1, p2, p3, p4, p5, p6, p7);
    sums(q0, q1, q2, q3, q4, q5, q6, q7);
    products(slot + 3 * next, hn::Broadcast<3>(k4), q0, q1, q2, q3, q4, q5, q6, q7);
    sums(p0, p1, p2, p3, p4, p5, p6, p7);
    sums(q0, q1, q2, q3, q4, q5, q6, q7);
    slot += 4 * next;
  }
#endif
  for (; t < count; ++t, slot += next) {
    addTap<G>(d, slot, nextVector, hn::Set(d, w[t]), a0, a1, a2, a3, a4, a5, a6, a7);
  }
}

// A / Z truncated toward zero, as a float again. 0 <= A / Z < 256 (no value exceeds 255
// and Z is the sum of the weights A used), so the conversion is always defined.
template <class D, class V = hn::Vec<D>>
HWY_INLINE V truncatedQuotient(D d, V a, float z) {
#if HWY_ARCH_ARM_V7 && HWY_TARGET == HWY_NEON
  // armv7's NEON has no division; Highway refines a reciprocal estimate there, which is
  // not the correctly rounded quotient, so the scalar unit divides each lane.
  alignas(64) float lanes[kMaxBlurLanes];
  hn::Store(a, d, lanes);
  for (size_t l = 0; l < hn::Lanes(d); ++l) lanes[l] = float(int32_t(lanes[l] / z));
  return hn::Load(d, lanes);
#else
  const hn::RebindToSigned<D> di;
  return hn::ConvertTo(d, hn::ConvertTo(di, hn::Div(a, hn::Set(d, z))));
#endif
}

// One blurred position i of a line of n for every lane of the G vectors: the in-range
// taps, then A / Z truncated, written into the position's own slot.
template <int G, class D>
HWY_INLINE void blurPosition(D d, float* ring, int32_t i, int32_t n, const float* k, float z) {
  using V = hn::Vec<D>;
  const size_t L = hn::Lanes(d);
  const size_t nextVector = vectorStride(L);
  const int32_t lo = -spans::tapsBefore(i, kSketchReach);
  const int32_t hi = spans::tapsAfter(i, n, kSketchReach);
  V a0 = hn::Zero(d), a1 = hn::Zero(d), a2 = hn::Zero(d), a3 = hn::Zero(d);
  V a4 = hn::Zero(d), a5 = hn::Zero(d), a6 = hn::Zero(d), a7 = hn::Zero(d);
  // The taps' slots run evenly spaced up to the end of a run of slots (see kRunSlots)
  // and on from the start of the next.
  const int32_t taps = hi - lo + 1;
  const float* w = k + lo + kSketchReach;
  for (int32_t t = 0, s = (i + lo) & (kRing - 1); t < taps;) {
    const int32_t inRun = kRunSlots - s % kRunSlots;
    const int32_t run = taps - t < inRun ? taps - t : inRun;
    addTaps<G>(d, ring + slotOf<G>(s, L), w + t, run, a0, a1, a2, a3, a4, a5, a6, a7);
    t += run;
    s = (s + run) & (kRing - 1);
  }
  float* out = ring + slotOf<G>(i, L);
  hn::Store(truncatedQuotient(d, a0, z), d, out);
  if constexpr (G > 1) hn::Store(truncatedQuotient(d, a1, z), d, out + nextVector);
  if constexpr (G > 2) hn::Store(truncatedQuotient(d, a2, z), d, out + 2 * nextVector);
  if constexpr (G > 3) hn::Store(truncatedQuotient(d, a3, z), d, out + 3 * nextVector);
  if constexpr (G > 4) hn::Store(truncatedQuotient(d, a4, z), d, out + 4 * nextVector);
  if constexpr (G > 5) hn::Store(truncatedQuotient(d, a5, z), d, out + 5 * nextVector);
  if constexpr (G > 6) hn::Store(truncatedQuotient(d, a6, z), d, out + 6 * nextVector);
  if constexpr (G > 7) hn::Store(truncatedQuotient(d, a7, z), d, out + 7 * nextVector);
}

#if HWY_TARGET != HWY_SCALAR
// Squares of four lines by four positions go in and out of the ring transposed, in
// 128-bit vectors, whatever the blur's vector length (a multiple of four lanes on every
// target but the one-lane one).
constexpr bool kSquares = true;
using QuadTag = hn::FixedTag<float, 4>;

// Lane j of m_i trades places with lane i of m_j. Pure permutations, so the values pass
// through unchanged.
template <class V>
HWY_INLINE void transpose4(QuadTag d4, V& m0, V& m1, V& m2, V& m3) {
  const V t0 = hn::InterleaveLower(d4, m0, m1);  // m0[0] m1[0] m0[1] m1[1]
  const V t1 = hn::InterleaveUpper(d4, m0, m1);  // m0[2] m1[2] m0[3] m1[3]
  const V t2 = hn::InterleaveLower(d4, m2, m3);
  const V t3 = hn::InterleaveUpper(d4, m2, m3);
  m0 = hn::ConcatLowerLower(d4, t2, t0);  // m0[0] m1[0] m2[0] m3[0]
  m1 = hn::ConcatUpperUpper(d4, t2, t0);
  m2 = hn::ConcatLowerLower(d4, t3, t1);
  m3 = hn::ConcatUpperUpper(d4, t3, t1);
}
#else
constexpr bool kSquares = false;
#endif

// The lines of a block of rows: row r of the block is row y0 + r of the picture; the
// block's lanes beyond `rows` are lines of zeros, never read from or written to memory.
struct RowBlock {
  PixelBuffer p;
  int32_t y0, rows;
  Argb* row(size_t r) const { return p.pixels + p.index(0, y0 + int32_t(r)); }
};

// Positions [x0, x0 + 4) of every line of the block into their ring slots.
template <int G>
HWY_INLINE void loadSquares(const RowBlock& b, int32_t x0, float* ring, size_t lanes) {
#if HWY_TARGET != HWY_SCALAR
  const QuadTag d4;
  const hn::RebindToUnsigned<QuadTag> du4;
  const auto quad = [&](size_t r) {
    return r < size_t(b.rows) ? hn::BitCast(d4, hn::LoadU(du4, b.row(r) + x0)) : hn::Zero(d4);
  };
  for (size_t r0 = 0; r0 < G * lanes; r0 += 4) {
    auto m0 = quad(r0), m1 = quad(r0 + 1), m2 = quad(r0 + 2), m3 = quad(r0 + 3);
    transpose4(d4, m0, m1, m2, m3);
    hn::StoreU(m0, d4, ring + laneOf<G>(x0, r0, lanes));
    hn::StoreU(m1, d4, ring + laneOf<G>(x0 + 1, r0, lanes));
    hn::StoreU(m2, d4, ring + laneOf<G>(x0 + 2, r0, lanes));
    hn::StoreU(m3, d4, ring + laneOf<G>(x0 + 3, r0, lanes));
  }
#else
  (void)b, (void)x0, (void)ring, (void)lanes;
#endif
}

// The blurred positions [x0, x0 + 4) of the block's rows back into the picture.
template <int G>
HWY_INLINE void storeSquares(const RowBlock& b, int32_t x0, const float* ring, size_t lanes) {
#if HWY_TARGET != HWY_SCALAR
  const QuadTag d4;
  const hn::RebindToUnsigned<QuadTag> du4;
  for (size_t r0 = 0; r0 < G * lanes && r0 < size_t(b.rows); r0 += 4) {
    auto m0 = hn::LoadU(d4, ring + laneOf<G>(x0, r0, lanes));
    auto m1 = hn::LoadU(d4, ring + laneOf<G>(x0 + 1, r0, lanes));
    auto m2 = hn::LoadU(d4, ring + laneOf<G>(x0 + 2, r0, lanes));
    auto m3 = hn::LoadU(d4, ring + laneOf<G>(x0 + 3, r0, lanes));
    transpose4(d4, m0, m1, m2, m3);
    hn::StoreU(hn::BitCast(du4, m0), du4, b.row(r0) + x0);
    if (r0 + 1 < size_t(b.rows)) hn::StoreU(hn::BitCast(du4, m1), du4, b.row(r0 + 1) + x0);
    if (r0 + 2 < size_t(b.rows)) hn::StoreU(hn::BitCast(du4, m2), du4, b.row(r0 + 2) + x0);
    if (r0 + 3 < size_t(b.rows)) hn::StoreU(hn::BitCast(du4, m3), du4, b.row(r0 + 3) + x0);
  }
#else
  (void)b, (void)x0, (void)ring, (void)lanes;
#endif
}

// The horizontal pass over the block's rows (at most G L). Each row depends on itself
// only, so the rows go into the lanes; along a row every position reads the already
// blurred positions to its left. Positions go in and out of the ring four at a time in
// squares, the last positions of a row that are fewer than four one by one. A position
// is written back once blurred, and never read again from the picture, while the
// positions read in ahead are still the originals.
template <int G, class D>
HWY_INLINE void blurRows(D d, const RowBlock& b, const float* k, const EdgeSums& z, float* ring) {
  const size_t L = hn::Lanes(d);
  const size_t span = G * L;
  const int32_t w = b.p.width;
  const int32_t whole = kSquares ? w - w % 4 : 0;  // positions that go in and out in squares
  int32_t loaded = 0;
  for (int32_t x = 0; x < w; ++x) {
    while (loaded < w && spans::withinReach(loaded, x, kSketchReach)) {
      if (loaded < whole) {
        loadSquares<G>(b, loaded, ring, L);
        loaded += 4;
      } else {
        for (size_t r = 0; r < span; ++r) {
          ring[laneOf<G>(loaded, r, L)] = r < size_t(b.rows) ? floatAt(b.row(r) + loaded) : 0.0f;
        }
        ++loaded;
      }
    }
    blurPosition<G>(d, ring, x, w, k, z.at(x));
    if (x < whole) {
      if (x % 4 == 3) storeSquares<G>(b, x - 3, ring, L);
    } else {
      for (size_t r = 0; r < span && r < size_t(b.rows); ++r) setFloat(b.row(r) + x, ring[laneOf<G>(x, r, L)]);
    }
  }
}

// The last rows, fewer than a full block: as few vectors as hold them.
template <int G, class D>
HWY_INLINE void blurLastRows(D d, const RowBlock& b, const float* k, const EdgeSums& z, float* ring) {
  if constexpr (G > 1) {
    if (size_t(b.rows) <= hn::Lanes(d) * (G - 1)) return blurLastRows<G - 1>(d, b, k, z, ring);
  }
  blurRows<G>(d, b, k, z, ring);
}

// ---- The dodge in integer lanes ------------------------------------------------------

#if HWY_ARCH_ARM_V7 && HWY_TARGET == HWY_NEON
// ceil(2^24 / d) for d in 1 .. 255 (entry 0 unused).
struct Reciprocals {
  uint32_t of[256] = {};
  constexpr Reciprocals() {
    for (uint32_t d = 1; d < 256; ++d) of[d] = uint32_t(((uint64_t(1) << 24) + d - 1) / d);
  }
};
constexpr Reciprocals kReciprocals{};

// n / d truncated, for n < 2^16 and d in 1 .. 255, without a division: with
// m = ceil(2^24 / d) = (2^24 + r) / d, 0 <= r < d, n m / 2^24 = n / d + n r / (d 2^24), and
// n r < 2^16 2^8 = 2^24 keeps the excess below 1 / d, which is not enough to reach the
// next whole number from n / d (at most (d - 1) / d past the quotient).
inline uint32_t quotientBelow2To16(uint32_t n, uint32_t d) {
  return uint32_t((uint64_t(n) * kReciprocals.of[d]) >> 24);
}
#endif

// The dodge on lanes, g and b 0-255, in single precision, where every value is a whole
// number below 2^24 and so exact: the products, the difference and the sum, and the
// minimum. The integer quotient (b g) / (255 - b) comes from the division: the numerator n
// is below 2^16 and the divisor d in 1 .. 255; where d does not divide n, n / d lies at
// least 1 / d from either neighbouring integer, while the rounding moves it by at most
// (n / d) 2^-24 < 1 / d, so truncation gives the integer quotient (and no value ever is
// a subnormal). At b = 255 the divisor is replaced by 1 and the lane set to 0 (black).
// Floats rather than integer lanes, as x86 before SSE4 has no 32-bit integer multiply,
// minimum or maximum.
template <class DI, class VI = hn::Vec<DI>>
HWY_INLINE hn::Vec<hn::RebindToUnsigned<DI>> dodgeWords(DI di, VI g, VI b) {
  const hn::RebindToUnsigned<DI> du;
  const hn::Rebind<float, DI> df;
  const auto gf = hn::ConvertTo(df, g);
  const auto bf = hn::ConvertTo(df, b);
  const auto full = hn::Eq(bf, hn::Set(df, 255.0f));
  const auto d = hn::Max(hn::Sub(hn::Set(df, 255.0f), bf), hn::Set(df, 1.0f));
  const auto n = hn::Mul(bf, gf);
#if HWY_ARCH_ARM_V7 && HWY_TARGET == HWY_NEON
  // armv7's NEON has no division, and Highway's stands on the reciprocal estimate, which
  // the library never uses; nor has armv7-a an integer division instruction (a library
  // call divides). Each lane's whole numbers go through the scalar unit instead, as an
  // exact multiply by the divisor's reciprocal (see quotientBelow2To16).
  alignas(16) int32_t numerators[16 / sizeof(int32_t)], divisors[16 / sizeof(int32_t)];
  hn::StoreU(hn::ConvertTo(di, n), di, numerators);
  hn::StoreU(hn::ConvertTo(di, d), di, divisors);
  for (size_t l = 0; l < hn::Lanes(di); ++l) {
    numerators[l] = int32_t(quotientBelow2To16(uint32_t(numerators[l]), uint32_t(divisors[l])));
  }
  const auto q = hn::LoadU(di, numerators);
#else
  const auto q = hn::ConvertTo(di, hn::Div(n, d));
#endif
  const auto rf = hn::IfThenZeroElse(full, hn::Min(hn::Add(gf, hn::ConvertTo(df, q)), hn::Set(df, 255.0f)));
  const auto r = hn::BitCast(du, hn::ConvertTo(di, rf));
  return hn::Or(hn::Or(hn::Set(du, kOpaqueBlack), r), hn::Or(hn::ShiftLeft<8>(r), hn::ShiftLeft<16>(r)));
}

Argb dodgeWord(uint32_t g, uint32_t b) { return kOpaqueBlack | colourDodge(g, b) * 0x010101u; }

void dodgeWordsOf(Argb* out, const Argb* blurred, size_t n) {
  const hn::ScalableTag<int32_t> di;
  const hn::RebindToUnsigned<decltype(di)> du;
  const size_t lanes = hn::Lanes(du);
  const auto dodgeAt = [&](size_t at) {
    const auto g = hn::BitCast(di, hn::LoadU(du, out + at));
    const auto b = hn::BitCast(di, hn::LoadU(du, blurred + at));
    return dodgeWords(di, g, b);
  };
  size_t i = 0;
  // Four vectors a step: each vector's dodge is one long chain of dependent steps (the
  // conversions, the division, the minimum), which an in-order core would otherwise
  // wait out vector by vector.
  for (; n - i >= 4 * lanes; i += 4 * lanes) {
    const auto r0 = dodgeAt(i), r1 = dodgeAt(i + lanes), r2 = dodgeAt(i + 2 * lanes), r3 = dodgeAt(i + 3 * lanes);
    hn::StoreU(r0, du, out + i);
    hn::StoreU(r1, du, out + i + lanes);
    hn::StoreU(r2, du, out + i + 2 * lanes);
    hn::StoreU(r3, du, out + i + 3 * lanes);
  }
  for (; n - i >= lanes; i += lanes) hn::StoreU(dodgeAt(i), du, out + i);
  for (; i < n; ++i) out[i] = dodgeWord(out[i], blurred[i]);
}

// ---- The vertical pass ------------------------------------------------------------

constexpr int32_t kRowsAhead = 8;
constexpr size_t kWordsPerLine = 16;  // 64-byte cache lines

// The vertical pass over G L adjacent columns from x0: the columns go into the lanes,
// and down each column every row reads the already blurred rows above it. A row that
// is blurred is final: its levels go back into `pixels` as integers at once (no row is
// read from the picture again, the rows above live in the ring). The drawing is left to
// one pass over the whole picture afterwards: dodged here, each block's rows of `out`
// too would be read and written a picture's row apart, and at 12 megapixels that
// second scattered stream made the AVX2 and SSE sketch a fifth to a third slower.
template <int G, class D>
HWY_INLINE void blurColumns(D d, PixelBuffer p, int32_t x0, const float* k, const EdgeSums& z, float* ring) {
  const hn::RebindToUnsigned<D> du;
  const hn::RebindToSigned<D> di;
  const size_t L = hn::Lanes(d);
  const size_t span = G * L;
  const size_t nextVector = vectorStride(L);
  const int32_t h = p.height;
  int32_t loaded = 0;
  for (int32_t y = 0; y < h; ++y) {
    for (; loaded < h && spans::withinReach(loaded, y, kSketchReach); ++loaded) {
      float* e = ring + slotOf<G>(loaded, L);
      const Argb* src = &p.at(x0, loaded);
      for (size_t g = 0; g < size_t(G); ++g) hn::Store(hn::BitCast(d, hn::LoadU(du, src + g * L)), d, e + g * nextVector);
    }
    // The rows lie far apart and a row's blur is too long for the processor to reach the
    // next rows' loads by itself, so the picture's row that comes a few rows from now is
    // fetched while this one is blurred.
    if (h - loaded > kRowsAhead) {
      const Argb* levelsLater = &p.at(x0, loaded + kRowsAhead);
      for (size_t i = 0; i < span; i += kWordsPerLine) hwy::Prefetch(levelsLater + i);
    }
    blurPosition<G>(d, ring, y, h, k, z.at(y));
    const float* e = ring + slotOf<G>(y, L);
    Argb* levels = &p.at(x0, y);
    for (size_t g = 0; g < size_t(G); ++g) {
      const auto b = hn::ConvertTo(di, hn::Load(d, e + g * nextVector));  // whole numbers 0-255
      hn::StoreU(hn::BitCast(du, b), du, levels + g * L);
    }
  }
}

// Blocks of G L columns from x0 while they fit; x0 ends at the first column left over.
template <int G, class D>
HWY_INLINE void blurColumnBlocks(D d, PixelBuffer p, int32_t& x0, const float* k, const EdgeSums& z, float* ring) {
  const int32_t block = int32_t(G * hn::Lanes(d));
  for (; spans::blockFits(x0, p.width, block); x0 += block) blurColumns<G>(d, p, x0, k, z, ring);
}

// A column too few for a vector of them, as the reference does it, on the floats; the
// blurred rows above wait in a ring of their own, as the picture holds integers there.
void blurColumnScalar(PixelBuffer p, int32_t x, const float* k, const EdgeSums& z) {
  float done[kRing];
  for (int32_t y = 0; y < p.height; ++y) {
    float a = 0.0f;
    for (int o = -kSketchReach; o <= kSketchReach; ++o) {
      if (!spans::offsetInside(y, o, p.height)) continue;  // y + o may pass INT32_MAX
      const float v = o < 0 ? done[(y + o) & (kRing - 1)] : floatAt(&p.at(x, y + o));
      a = a + v * k[o + kSketchReach];
    }
    const uint32_t b = uint32_t(a / z.at(y));
    done[y & (kRing - 1)] = float(b);
    p.at(x, y) = b;
  }
}

template <int G>
void verticalPassIn(PixelBuffer p, const float* k, float* ring) {
  const BlurTag d;
  const EdgeSums z(p.height, k);
  int32_t x0 = 0;
  blurColumnBlocks<G>(d, p, x0, k, z, ring);
  if constexpr (G > 4) blurColumnBlocks<4>(d, p, x0, k, z, ring);
  if constexpr (G > 2) blurColumnBlocks<2>(d, p, x0, k, z, ring);
  blurColumnBlocks<1>(d, p, x0, k, z, ring);
  // Narrower vectors for the columns left over where the blur's vectors are long.
  if constexpr (kMaxBlurLanes > 8) blurColumnBlocks<1>(hn::CappedTag<float, 8>(), p, x0, k, z, ring);
  if constexpr (kMaxBlurLanes > 4) blurColumnBlocks<1>(hn::CappedTag<float, 4>(), p, x0, k, z, ring);
  for (; x0 < p.width; ++x0) blurColumnScalar(p, x0, k, z);
}

// ---- Gray, and the horizontal pass ----------------------------------------------------

// out = the gray levels of the words, pixels = 255 minus them, as floats.
void grayAndInverted(Argb* out, Argb* pixels, size_t n) {
  const hn::ScalableTag<uint32_t> du;
  const hn::RebindToSigned<decltype(du)> di;
  const hn::Rebind<float, decltype(di)> df;
  const size_t lanes = hn::Lanes(du);
  const auto store = [&](size_t at, hn::Vec<decltype(du)> levels) {
    const auto g = hn::BitCast(di, levels);
    hn::StoreU(levels, du, out + at);
    hn::StoreU(hn::BitCast(du, hn::ConvertTo(df, hn::Sub(hn::Set(di, 255), g))), du, pixels + at);
  };
  size_t i = 0;
  // Four vectors a step, with one test for lanes that need the double formula, so that
  // an in-order core has four independent chains to interleave.
  for (; n - i >= 4 * lanes; i += 4 * lanes) {
    const auto w0 = hn::LoadU(du, pixels + i), w1 = hn::LoadU(du, pixels + i + lanes);
    const auto w2 = hn::LoadU(du, pixels + i + 2 * lanes), w3 = hn::LoadU(du, pixels + i + 3 * lanes);
    hn::Mask<decltype(du)> redo0, redo1, redo2, redo3;
    auto g0 = GrayLevelsFast(du, w0, redo0), g1 = GrayLevelsFast(du, w1, redo1);
    auto g2 = GrayLevelsFast(du, w2, redo2), g3 = GrayLevelsFast(du, w3, redo3);
    if (HWY_UNLIKELY(!hn::AllFalse(du, hn::Or(hn::Or(redo0, redo1), hn::Or(redo2, redo3))))) {
      g0 = GrayLevels(du, w0), g1 = GrayLevels(du, w1), g2 = GrayLevels(du, w2), g3 = GrayLevels(du, w3);
    }
    store(i, g0);
    store(i + lanes, g1);
    store(i + 2 * lanes, g2);
    store(i + 3 * lanes, g3);
  }
  for (; n - i >= lanes; i += lanes) store(i, GrayLevels(du, hn::LoadU(du, pixels + i)));
  for (; i < n; ++i) {
    const int32_t g = grayLevelOf(pixels[i]);
    out[i] = uint32_t(g);
    setFloat(pixels + i, float(255 - g));
  }
}

// Each block's rows get their gray levels just before the block is blurred, so that
// the blur finds them in the cache.
template <int G>
void horizontalPassIn(PixelBuffer p, Argb* out, const float* k, float* ring) {
  const BlurTag d;
  const EdgeSums z(p.width, k);
  const int32_t block = int32_t(G * hn::Lanes(d));
  // Pieces, not y0 += block: past the last block of a side of 2^31 - 1 the sum overflows.
  spans::pieces(0, p.height, block, [&](int32_t y0, int32_t rows) {
    const size_t first = p.index(0, y0);
    grayAndInverted(out + first, p.pixels + first, size_t(rows) * size_t(p.width));
    if (rows == block) {
      blurRows<G>(d, RowBlock{p, y0, rows}, k, z, ring);
    } else {
      blurLastRows<G>(d, RowBlock{p, y0, rows}, k, z, ring);
    }
  });
}

// ---- The whole sketch -----------------------------------------------------------------

// Gray and both passes with as many vectors per block as the lanes allow (SVE's lane
// count is known only when the code runs); then the dodge, in one pass over the picture.
template <int G>
void sketchIn(Argb* out, PixelBuffer p, const float* k, float* ring) {
  horizontalPassIn<G>(p, out, k, ring);
  verticalPassIn<G>(p, k, ring);
  dodgeWordsOf(out, p.pixels, p.count());
}

void sketchPixels(Argb* out, PixelBuffer p) {
  if (p.empty()) return;
  float k[kSketchTaps];
  buildSketchKernel(k);
  alignas(64) float ring[kRingFloats];
  // G L never exceeds kBlockLanes, the ring's width.
  if constexpr (kMaxBlurLanes > 8) {
    if (hn::Lanes(BlurTag()) > 8) return sketchIn<4>(out, p, k, ring);
  }
  sketchIn<8>(out, p, k, ring);
}

}  // namespace HWY_NAMESPACE
}  // namespace bmp
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
#include "simd/per_target.h"
namespace bmp {
const simd::PerTarget<SketchFn> kSketchPixels = BMP_PER_TARGET(sketchPixels);
const simd::PerTarget<DodgeFn> kDodgeWords = BMP_PER_TARGET(dodgeWordsOf);
}  // namespace bmp
#endif
