// The enhancements' block kernels (block_stats.h), compiled for every Highway target.
//
// Lanes hold different pixels: each lane sums its own window's squared deviations row
// by row, left to right, with a separate subtraction, multiplication and addition, each
// rounded like the scalar code, so every lane ends with the per-window double. Only
// exact operations appear: no multiply-add, no approximate reciprocal or square root;
// minimum and maximum are selections by comparison, as the scalar `a < b ? a : b`.
//
// The window sums are integers: column sums in 32-bit lanes, then a running sum along
// the block in 64 bits, converted once (exactDouble).
//
// A target without double lanes (armv7 NEON) keeps the integer work in its vectors and
// does the double arithmetic as pairs of plain doubles in the floating-point unit, which
// keeps subnormals (NEON itself would flush them).
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "enhance/block_stats_hwy.cpp"
#include "hwy/foreach_target.h"  // IWYU pragma: keep
#include "hwy/highway.h"

#include <cmath>

#include "enhance/block_stats.h"
#include "enhance/window_math.h"

HWY_BEFORE_NAMESPACE();
namespace bmp {
namespace enhance {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

// The deviation loops load a block's vectors from consecutive addresses, which the
// compilers fuse into pair loads of q registers on arm64 and into one load of all eight
// double registers on armv7 (x86 has no such instructions). Cortex-A55 issues a q pair
// over several cycles (so LLVM's model has it) but two single loads in two, and the
// in-order Cortex-A7 waits for the whole multiple load before the first subtraction.
// Each widened row there also goes into a copy kCopy doubles further on, beyond a pair
// load's reach, and the odd vectors read the copy, so that no two vectors' loads can be
// fused. widenRow<kCopy> writes both.
#if HWY_TARGET == HWY_NEON
constexpr bool kSplitPairs = true;
#else
constexpr bool kSplitPairs = false;
#endif
[[maybe_unused]] constexpr int32_t kPairReach = 128;  // doubles: beyond the 1008 bytes of a q pair's offset


// ---------------------------------------------------------------- double lanes

#if HWY_HAVE_FLOAT64

using DF = hn::ScalableTag<double>;
using VF = hn::Vec<DF>;
HWY_INLINE int32_t doubleLanes() { return int32_t(hn::Lanes(DF())); }
HWY_INLINE VF vzero() { return hn::Zero(DF()); }
HWY_INLINE VF vset1(double x) { return hn::Set(DF(), x); }
HWY_INLINE VF vload(const double* p) { return hn::LoadU(DF(), p); }
HWY_INLINE void vstore(double* p, VF v) { hn::StoreU(v, DF(), p); }
HWY_INLINE VF vadd(VF x, VF y) { return hn::Add(x, y); }
HWY_INLINE VF vsub(VF x, VF y) { return hn::Sub(x, y); }
HWY_INLINE VF vmul(VF x, VF y) { return hn::Mul(x, y); }
HWY_INLINE VF vdiv(VF x, VF y) { return hn::Div(x, y); }
HWY_INLINE VF vsqrt(VF x) { return hn::Sqrt(x); }
HWY_INLINE VF vmin(VF x, VF y) { return hn::IfThenElse(hn::Lt(x, y), x, y); }
HWY_INLINE VF vmax(VF x, VF y) { return hn::IfThenElse(hn::Gt(x, y), x, y); }
HWY_INLINE bool allAtMost(VF x, VF bound) { return hn::AllTrue(DF(), hn::Le(x, bound)); }

// The channel at `shift` of one vector's words, as doubles (exact: small integers).
HWY_INLINE VF widenVector(const Argb* src, unsigned shift) {
  const hn::Rebind<uint32_t, DF> du;
  const hn::Rebind<int32_t, DF> di;
  const auto channel = hn::And(hn::ShiftRightSame(hn::LoadU(du, src), int(shift)), hn::Set(du, 0xFFu));
  return hn::PromoteTo(DF(), hn::BitCast(di, channel));
}

// dst[c] = the channel at `shift` of src[c], as a double. Where it can, one full vector
// of words at a time, its halves widened to two vectors of doubles.
template <int32_t kCopy = 0>
HWY_INLINE void widenRow(const Argb* src, unsigned shift, double* dst, int32_t n) {
  static_assert(kCopy == 0 || kCopy >= kPairReach, "a copy out of a pair load's reach");
  const int32_t lanes = doubleLanes();
  const auto put = [&](int32_t c, VF v) {
    vstore(dst + c, v);
    if constexpr (kCopy != 0) vstore(dst + kCopy + c, v);
  };
  int32_t c = 0;
#if HWY_TARGET != HWY_SCALAR  // one lane: no halves
  const hn::Repartition<uint32_t, DF> du;  // twice the lanes of DF
  const hn::Half<decltype(du)> dh;
  const hn::Rebind<int32_t, DF> di;
  const auto mask = hn::Set(du, 0xFFu);
  // Two vectors of words a step: independent work for an in-order core while one
  // vector's shift, widening and conversion pass down the pipeline.
  for (; n - c >= 4 * lanes; c += 4 * lanes) {
    const auto first = hn::And(hn::ShiftRightSame(hn::LoadU(du, src + c), int(shift)), mask);
    const auto second =
        hn::And(hn::ShiftRightSame(hn::LoadU(du, src + c + 2 * lanes), int(shift)), mask);
    put(c, hn::PromoteTo(DF(), hn::BitCast(di, hn::LowerHalf(dh, first))));
    put(c + 2 * lanes, hn::PromoteTo(DF(), hn::BitCast(di, hn::LowerHalf(dh, second))));
    put(c + lanes, hn::PromoteTo(DF(), hn::BitCast(di, hn::UpperHalf(dh, first))));
    put(c + 3 * lanes, hn::PromoteTo(DF(), hn::BitCast(di, hn::UpperHalf(dh, second))));
  }
  for (; n - c >= 2 * lanes; c += 2 * lanes) {
    const auto channel = hn::And(hn::ShiftRightSame(hn::LoadU(du, src + c), int(shift)), mask);
    put(c, hn::PromoteTo(DF(), hn::BitCast(di, hn::LowerHalf(dh, channel))));
    put(c + lanes, hn::PromoteTo(DF(), hn::BitCast(di, hn::UpperHalf(dh, channel))));
  }
#endif
  for (; n - c >= lanes; c += lanes) put(c, widenVector(src + c, shift));
  // Counted down: written as c < n, GCC for 32-bit x86 loses the bound once this is
  // inlined and rejects the loop (-Waggressive-loop-optimizations).
  for (int32_t rest = n - c; rest > 0; --rest, ++c) {
    dst[c] = double((src[c] >> shift) & 0xFFu);
    if constexpr (kCopy != 0) dst[kCopy + c] = dst[c];
  }
}

#else  // no double lanes: two plain doubles

struct VF {
  double a[2];
};
HWY_INLINE int32_t doubleLanes() { return 2; }
HWY_INLINE VF vzero() { return VF{{0.0, 0.0}}; }
HWY_INLINE VF vset1(double x) { return VF{{x, x}}; }
HWY_INLINE VF vload(const double* p) { return VF{{p[0], p[1]}}; }
HWY_INLINE void vstore(double* p, VF v) { p[0] = v.a[0], p[1] = v.a[1]; }
HWY_INLINE VF vadd(VF x, VF y) { return VF{{x.a[0] + y.a[0], x.a[1] + y.a[1]}}; }
HWY_INLINE VF vsub(VF x, VF y) { return VF{{x.a[0] - y.a[0], x.a[1] - y.a[1]}}; }
HWY_INLINE VF vmul(VF x, VF y) { return VF{{x.a[0] * y.a[0], x.a[1] * y.a[1]}}; }
HWY_INLINE VF vdiv(VF x, VF y) { return VF{{x.a[0] / y.a[0], x.a[1] / y.a[1]}}; }
HWY_INLINE VF vsqrt(VF x) { return VF{{std::sqrt(x.a[0]), std::sqrt(x.a[1])}}; }
HWY_INLINE double min1(double x, double y) { return x < y ? x : y; }
HWY_INLINE double max1(double x, double y) { return x > y ? x : y; }
HWY_INLINE VF vmin(VF x, VF y) { return VF{{min1(x.a[0], y.a[0]), min1(x.a[1], y.a[1])}}; }
HWY_INLINE VF vmax(VF x, VF y) { return VF{{max1(x.a[0], y.a[0]), max1(x.a[1], y.a[1])}}; }
HWY_INLINE bool allAtMost(VF x, VF bound) { return x.a[0] <= bound.a[0] && x.a[1] <= bound.a[1]; }

HWY_INLINE VF widenVector(const Argb* src, unsigned shift) {
  return VF{{double((src[0] >> shift) & 0xFFu), double((src[1] >> shift) & 0xFFu)}};
}

// Here an integer becomes a double only in the FPU, one at a time, through a move across
// and a conversion; a row's values take the doubles of the 256 channel values from a
// table instead, a load and a store each.
struct ChannelDoubles {
  double of[256];
  constexpr ChannelDoubles() : of() {
    for (int i = 0; i < 256; ++i) of[i] = double(i);
  }
};
constexpr ChannelDoubles kChannelDoubles{};

template <int32_t kCopy = 0>
HWY_INLINE void widenRow(const Argb* src, unsigned shift, double* dst, int32_t n) {
  static_assert(kCopy == 0 || kCopy >= kPairReach, "a copy out of a pair load's reach");
  const double* of = kChannelDoubles.of;
  const auto put = [&](int32_t c, double v) {
    dst[c] = v;
    if constexpr (kCopy != 0) dst[kCopy + c] = v;
  };
  int32_t c = 0;
  // Four at a time: the in-order core overlaps their address steps and loads.
  for (; n - c >= 4; c += 4) {
    const double a = of[(src[c] >> shift) & 0xFFu], b = of[(src[c + 1] >> shift) & 0xFFu];
    const double e = of[(src[c + 2] >> shift) & 0xFFu], f = of[(src[c + 3] >> shift) & 0xFFu];
    put(c, a), put(c + 1, b), put(c + 2, e), put(c + 3, f);
  }
  for (; c < n; ++c) put(c, of[(src[c] >> shift) & 0xFFu]);
}

#endif  // HWY_HAVE_FLOAT64

// Vectors per wide block: enough independent sums to hide the additions' latency. The
// 512-bit target needs half as many for the same 32 pixels (and a block that wide would
// no longer let the text strips' ring fit). Without double lanes, eight pairs of
// accumulators and their means would take all 32 of the FPU's double registers and the
// compiler would shuffle them with moves on every step; four pairs leave room.
#if HWY_TARGET == HWY_AVX3 || !HWY_HAVE_FLOAT64
constexpr int kWide = 4;
#else
constexpr int kWide = 8;
#endif

// SVE vectors cannot be array elements, so a block's vectors are named variables 0-7;
// the ones at or beyond kVectors are only zeroed, never loaded or added to.
#define BMP_ENHANCE_EACH_VECTOR(X) X(0) X(1) X(2) X(3) X(4) X(5) X(6) X(7)

// ---------------------------------------------------------------- integer lanes

// columns[c] = (or +=) the channel at `shift` of row[c], for c < n, in 32-bit lanes.
template <bool kAdd>
HWY_INLINE void channelColumns(const Argb* row, unsigned shift, uint32_t* columns, int32_t n) {
  const hn::ScalableTag<uint32_t> du;
  const int32_t lanes = int32_t(hn::Lanes(du));
  const auto mask = hn::Set(du, 0xFFu);
  int32_t c = 0;
  // Two vectors a step: the loop's own instructions would otherwise cost as much as the
  // work on in-order cores.
  for (; n - c >= 2 * lanes; c += 2 * lanes) {
    auto first = hn::And(hn::ShiftRightSame(hn::LoadU(du, row + c), int(shift)), mask);
    auto second = hn::And(hn::ShiftRightSame(hn::LoadU(du, row + c + lanes), int(shift)), mask);
    if (kAdd) {
      first = hn::Add(hn::LoadU(du, columns + c), first);
      second = hn::Add(hn::LoadU(du, columns + c + lanes), second);
    }
    hn::StoreU(first, du, columns + c);
    hn::StoreU(second, du, columns + c + lanes);
  }
  for (; n - c >= lanes; c += lanes) {
    auto channel = hn::And(hn::ShiftRightSame(hn::LoadU(du, row + c), int(shift)), mask);
    if (kAdd) channel = hn::Add(hn::LoadU(du, columns + c), channel);
    hn::StoreU(channel, du, columns + c);
  }
  for (int32_t rest = n - c; rest > 0; --rest, ++c) {
    const uint32_t channel = (row[c] >> shift) & 0xFFu;
    columns[c] = kAdd ? columns[c] + channel : channel;
  }
}

// columns[c] += blue of enter[c] - blue of leave[c]: one row enters the window, one
// leaves. Wrapping 32-bit arithmetic; the result is again a column sum.
HWY_INLINE void moveColumns(const Argb* enter, const Argb* leave, uint32_t* columns, int32_t n) {
  const hn::ScalableTag<uint32_t> du;
  const int32_t lanes = int32_t(hn::Lanes(du));
  const auto mask = hn::Set(du, 0xFFu);
  int32_t c = 0;
  for (; n - c >= lanes; c += lanes) {
    const auto in = hn::And(hn::LoadU(du, enter + c), mask);
    const auto out = hn::And(hn::LoadU(du, leave + c), mask);
    hn::StoreU(hn::Sub(hn::Add(hn::LoadU(du, columns + c), in), out), du, columns + c);
  }
  for (int32_t rest = n - c; rest > 0; --rest, ++c) {
    columns[c] += (enter[c] & 0xFFu) - (leave[c] & 0xFFu);
  }
}

// Lane l's window sum, columns[l] + ... + columns[l + n - 1], as a running sum along the
// block, exact in 64 bits: sink(l, sum) for each lane in turn.
template <typename Sink>
HWY_INLINE void windowSums(const uint32_t* columns, int32_t n, int32_t block, Sink sink) {
  int64_t window = 0;
  for (int32_t k = 0; k < n; ++k) window += int64_t(columns[k]);
  sink(0, window);
  for (int32_t l = 1; l < block; ++l) {
    window = window + int64_t(columns[l + n - 1]) - int64_t(columns[l - 1]);
    sink(l, window);
  }
}

// ---------------------------------------------------------------- block kernels

// A stack segment of one window row's values; a wider window is taken in chunks of
// columns, one after another, which keeps each lane's order.
constexpr int32_t kSegment = 512;
static_assert(kSegment > kMaxRun && kMaxRun >= kMaxBlock, "a segment holds a run and more");

// The window sums of `count` consecutive pixels (at most kMaxRun): column sums over the
// window's rows (at most 255 × 46340, since a window that fits has side² < 2^31), then
// each pixel's sum of `side` columns. Every partial sum is an integer below 2^53, so its
// double is the double that adding the values one by one gives. A run of several blocks
// shares the columns between neighbouring windows that one block alone would sum again.
void runSums(const Argb* topLeft, int32_t stride, int32_t side, unsigned shift, int32_t count,
             double* sums) {
  const int32_t chunk = kSegment - count + 1;
  uint32_t columns[kSegment];
  int64_t totals[kMaxRun] = {};  // a window wider than a segment adds up its chunks
  for (int32_t k0 = 0; k0 < side; k0 += chunk) {
    const int32_t n = side - k0 < chunk ? side - k0 : chunk;
    const int32_t span = n + count - 1;
    const Argb* row = topLeft + k0;
    channelColumns<false>(row, shift, columns, span);
    for (int32_t r = 1; r < side; ++r) {
      row += stride;
      channelColumns<true>(row, shift, columns, span);
    }
    windowSums(columns, n, count, [&](int32_t l, int64_t sum) { totals[l] += sum; });
  }
  for (int32_t l = 0; l < count; ++l) sums[l] = exactDouble(uint64_t(totals[l]));
}

template <int kVectors>
void blockSums(const Argb* topLeft, int32_t stride, int32_t side, unsigned shift,
               double* sums) {
  runSums(topLeft, stride, side, shift, doubleLanes() * kVectors, sums);
}

#define BMP_ENHANCE_START(v)                               \
  [[maybe_unused]] VF mean##v = vzero(), acc##v = vzero(); \
  if constexpr (kVectors > v) mean##v = vload(means + v * lanes);
// One column k of a window row: `values` holds the row, widened.
// Odd vectors read the row's copy (kCopy doubles on; none when 0), even ones the row.
#define BMP_ENHANCE_ACCUMULATE(v)                                                      \
  if constexpr (kVectors > v) {                                                        \
    const double* from = (v & 1) != 0 ? values + kCopy : values;                           \
    const VF d##v = vsub(vload(from + k + v * lanes), mean##v);                         \
    acc##v = vadd(acc##v, vmul(d##v, d##v));                                           \
  }
#define BMP_ENHANCE_STORE(v) \
  if constexpr (kVectors > v) vstore(deviations + v * lanes, acc##v);

// The rows (and, for a window wider than a segment, their chunks) are widened one piece
// ahead into a second buffer, so that the stores of a piece have reached the cache before
// its unaligned loads read them.
template <int kVectors>
void blockDeviations(const Argb* topLeft, int32_t stride, int32_t side, unsigned shift,
                     const double* means, double* deviations) {
  static_assert(kVectors >= 1 && kVectors <= 8, "eight named vectors at most");
  const int32_t lanes = doubleLanes();
  const int32_t block = lanes * kVectors;
  const int32_t chunk = kSegment - block + 1;
  // Rows 2 and 3 are the copies of rows 0 and 1. Here every window row is widened for
  // one block, so without double lanes (armv7, where widening is scalar) the copy would
  // cost more than the fused loads.
  constexpr bool kCopies = kSplitPairs && HWY_HAVE_FLOAT64;
  constexpr int32_t kCopy = kCopies ? 2 * kSegment : 0;
  double buffers[kCopies ? 4 : 2][kSegment];
  BMP_ENHANCE_EACH_VECTOR(BMP_ENHANCE_START)
  const int32_t chunks = (side - 1) / chunk + 1;
  const int32_t pieces = side * chunks;  // at most about 2^16 × 2^7
  const int32_t lastWidth = side - (chunks - 1) * chunk;
  widenRow<kCopy>(topLeft, shift, buffers[0], (chunks == 1 ? side : chunk) + block - 1);
  for (int32_t p = 0, r = 0, c = 0; p < pieces; ++p) {
    const int32_t n = c == chunks - 1 ? lastWidth : chunk;
    if (pieces - p > 1) {
      const int32_t r1 = c == chunks - 1 ? r + 1 : r, c1 = c == chunks - 1 ? 0 : c + 1;
      const int32_t n1 = c1 == chunks - 1 ? lastWidth : chunk;
      widenRow<kCopy>(topLeft + size_t(r1) * size_t(stride) + size_t(c1) * size_t(chunk),
                      shift, buffers[(p + 1) & 1], n1 + block - 1);
    }
    const double* values = buffers[p & 1];
    for (int32_t k = 0; k < n; ++k) {
      BMP_ENHANCE_EACH_VECTOR(BMP_ENHANCE_ACCUMULATE)
    }
    if (c == chunks - 1) {
      c = 0;
      ++r;
    } else {
      ++c;
    }
  }
  BMP_ENHANCE_EACH_VECTOR(BMP_ENHANCE_STORE)
}

// fl(x / n) for an odd integer n below 2^26, from r = fl(1 / n), without a division.
// q0 = x × r lies within two ulps of x / n. Its residual x - q0 × n is exact: q0 splits
// into two halves of 26 bits (Veltkamp), each product with n is exact, and each difference
// is a multiple of q0's ulp below 2^53 of them. q0 + fl(residual × r) is then within
// ulp × 2^-50 of x / n, while x / n (n odd) is never a midpoint between two doubles and
// lies at least ulp / (4n) from one, so both round to the same double.
// Each step runs over all of a block's vectors before the next, so that an in-order core
// has independent work while a step's result is on its way.
#define BMP_QUOTIENT_START(v)                                                       \
  [[maybe_unused]] VF x##v = vzero(), q##v = vzero(), h##v = vzero(), l##v = vzero(); \
  if constexpr (kVectors > v) x##v = vload(sums + v * lanes);
#define BMP_QUOTIENT_ESTIMATE(v) \
  if constexpr (kVectors > v) q##v = vmul(x##v, r), h##v = vmul(q##v, splitter);
#define BMP_QUOTIENT_SPLIT_1(v) \
  if constexpr (kVectors > v) l##v = vsub(h##v, q##v);
#define BMP_QUOTIENT_SPLIT_2(v) \
  if constexpr (kVectors > v) h##v = vsub(h##v, l##v);
#define BMP_QUOTIENT_SPLIT_3(v) \
  if constexpr (kVectors > v) l##v = vsub(q##v, h##v);
#define BMP_QUOTIENT_RESIDUAL(v) \
  if constexpr (kVectors > v) x##v = vsub(vsub(x##v, vmul(h##v, d)), vmul(l##v, d));
#define BMP_QUOTIENT_CORRECT(v) \
  if constexpr (kVectors > v) x##v = vadd(q##v, vmul(x##v, r));
#define BMP_QUOTIENT_STORE(v) \
  if constexpr (kVectors > v) vstore(means + v * lanes, x##v);
#define BMP_QUOTIENT_EACH(X) X(0) X(1) X(2) X(3) X(4) X(5) X(6) X(7)
#define BMP_QUOTIENT_DIVIDE                     \
  BMP_QUOTIENT_EACH(BMP_QUOTIENT_ESTIMATE)      \
  BMP_QUOTIENT_EACH(BMP_QUOTIENT_SPLIT_1)       \
  BMP_QUOTIENT_EACH(BMP_QUOTIENT_SPLIT_2)       \
  BMP_QUOTIENT_EACH(BMP_QUOTIENT_SPLIT_3)       \
  BMP_QUOTIENT_EACH(BMP_QUOTIENT_RESIDUAL)      \
  BMP_QUOTIENT_EACH(BMP_QUOTIENT_CORRECT)

template <int kVectors>
HWY_INLINE void quotientsByOddInteger(const double* sums, double divisor, bool twice,
                                      double* means) {
  static_assert(kVectors >= 1 && kVectors <= 8, "eight named vectors at most");
  const int32_t lanes = doubleLanes();
  const VF d = vset1(divisor), r = vset1(1.0 / divisor);
  const VF splitter = vset1(134217729.0);  // 2^27 + 1
  BMP_QUOTIENT_EACH(BMP_QUOTIENT_START)
  BMP_QUOTIENT_DIVIDE
  if (twice) {
    BMP_QUOTIENT_DIVIDE
  }
  BMP_QUOTIENT_EACH(BMP_QUOTIENT_STORE)
}

#undef BMP_QUOTIENT_START
#undef BMP_QUOTIENT_ESTIMATE
#undef BMP_QUOTIENT_SPLIT_1
#undef BMP_QUOTIENT_SPLIT_2
#undef BMP_QUOTIENT_SPLIT_3
#undef BMP_QUOTIENT_RESIDUAL
#undef BMP_QUOTIENT_CORRECT
#undef BMP_QUOTIENT_STORE
#undef BMP_QUOTIENT_EACH
#undef BMP_QUOTIENT_DIVIDE

// A window's pixel count, for which quotientsByOddInteger holds: the side is odd, so is its
// square; below 2^26 for sides up to 8191.
HWY_INLINE bool isSmallOddCount(double divisor) {
  if (!(divisor >= 1.0 && divisor < 67108864.0)) return false;
  const int64_t count = int64_t(divisor);
  return double(count) == divisor && (count & 1) == 1;
}

// means[l] = sums[l] / divisor, divided a second time when `twice` (the text statistics).
template <int kVectors>
void blockMeans(const double* sums, double divisor, bool twice, double* means) {
  const int32_t lanes = doubleLanes();
  const VF d = vset1(divisor);
  if (isSmallOddCount(divisor)) {
    quotientsByOddInteger<kVectors>(sums, divisor, twice, means);
    return;
  }
  for (int v = 0; v < kVectors; ++v) {
    VF m = vdiv(vload(sums + v * lanes), d);
    if (twice) m = vdiv(m, d);
    vstore(means + v * lanes, m);
  }
}

// Per lane, with the value b of the block's own pixels in the channel at `shift`:
//   gain = maxGain if maxGain < scale / sqrt(variance), else scale / sqrt(variance), where
//          variance = deviations / divisor (twice when `twice`); a vector whose lanes'
//          deviations are all at most `cappedUpTo` takes maxGain without dividing;
//   value = ((b - mean) × gain + mean) limited to 0-255 (still to be truncated).
// A lane whose deviations are 0 gets an infinite or NaN gain and a value that the caller
// does not use.
template <int kVectors>
void blockFinish(const Argb* centre, unsigned shift, const double* means,
                 const double* deviations, double divisor, bool twice, double scale,
                 double maxGain, double cappedUpTo, double* gains, double* values) {
  const int32_t lanes = doubleLanes();
  const VF d = vset1(divisor), s = vset1(scale), cap = vset1(maxGain), capped = vset1(cappedUpTo);
  const VF zero = vzero(), top = vset1(255.0);
  for (int v = 0; v < kVectors; ++v) {
    const VF deviation = vload(deviations + v * lanes);
    VF gain = cap;
    if (!allAtMost(deviation, capped)) {
      VF variance = vdiv(deviation, d);
      if (twice) variance = vdiv(variance, d);
      gain = vmin(cap, vdiv(s, vsqrt(variance)));
    }
    const VF mean = vload(means + v * lanes);
    const VF x = vadd(vmul(vsub(widenVector(centre + v * lanes, shift), mean), gain), mean);
    vstore(gains + v * lanes, gain);
    vstore(values + v * lanes, vmin(vmax(x, zero), top));
  }
}

// The text statistics down a strip: the windows of the block's columns from j0 in the
// rows [rowFirst, rowEnd), walked top to bottom. The window rows of the strip sit widened
// in a ring of `side` rows, so each step down widens one new row; the integer column sums
// move by the entering row minus the leaving one. Each lane still accumulates its squared
// deviations row by row, left to right, from the ring rows in the window's order, so the
// doubles are those of the per-window computation. For each row, `row` gets the means
// (sum / n / n) and the squared-deviation sums of the block's windows. Returns false,
// having done nothing, when the ring does not fit its stack buffer (see stripFits).
template <int kVectors>
bool textStrip(const Argb* pixels, int32_t width, int32_t rowFirst, int32_t rowEnd,
               int32_t radius, int32_t j0, StripRow row, void* context) {
  const int32_t lanes = doubleLanes();
  const int32_t block = lanes * kVectors;
  if (!stripFits(radius, block)) return false;
  const int32_t side = 2 * radius + 1;
  const int32_t span = side + block - 1;
  const double n = double(side * side);
  constexpr int32_t kCopy = kSplitPairs ? kRingValues : 0;  // the ring's copy follows it
  double ring[kSplitPairs ? 2 * kRingValues : kRingValues];
  uint32_t columns[kRingSpan];
  // Image row y lives in ring row y mod side.
  const Argb* left = pixels + size_t(j0 - radius);
  const int32_t top = rowFirst - radius;
  for (int32_t t = 0; t < side; ++t) {
    const Argb* src = left + size_t(top + t) * size_t(width);
    widenRow<kCopy>(src, 0, ring + size_t((top + t) % side) * size_t(span), span);
    if (t == 0) {
      channelColumns<false>(src, 0, columns, span);
    } else {
      channelColumns<true>(src, 0, columns, span);
    }
  }
  for (int32_t i = rowFirst; i < rowEnd; ++i) {
    if (i > rowFirst) {  // row i + radius enters, row i - radius - 1 leaves
      const Argb* enter = left + size_t(i + radius) * size_t(width);
      const Argb* leave = left + size_t(i - radius - 1) * size_t(width);
      moveColumns(enter, leave, columns, span);
      widenRow<kCopy>(enter, 0, ring + size_t((i + radius) % side) * size_t(span), span);
    }
    double sums[kMaxBlock], means[kMaxBlock], deviations[kMaxBlock];
    windowSums(columns, side, block,
               [&](int32_t l, int64_t sum) { sums[l] = exactDouble(uint64_t(sum)); });
    blockMeans<kVectors>(sums, n, true, means);
    BMP_ENHANCE_EACH_VECTOR(BMP_ENHANCE_START)
    int32_t slot = (i - radius) % side;
    for (int32_t t = 0; t < side; ++t) {
      const double* values = ring + size_t(slot) * size_t(span);
      for (int32_t k = 0; k < side; ++k) {
        BMP_ENHANCE_EACH_VECTOR(BMP_ENHANCE_ACCUMULATE)
      }
      if (++slot == side) slot = 0;
    }
    BMP_ENHANCE_EACH_VECTOR(BMP_ENHANCE_STORE)
    row(context, i, means, deviations);
  }
  return true;
}

// Copies as in the text strips: a run's rows are widened once for several blocks.
constexpr int32_t kRunCopy = kSplitPairs ? kRunRowValues : 0;

void widenRun(const Argb* topLeft, int32_t stride, int32_t side, unsigned shift, int32_t count,
              double* rows) {
  const int32_t span = count + side - 1;
  for (int32_t r = 0; r < side; ++r) {
    widenRow<kRunCopy>(topLeft + size_t(r) * size_t(stride), shift, rows + size_t(r) * size_t(span),
                       span);
  }
}

template <int kVectors>
void runDeviations(const double* rows, int32_t span, int32_t side, const double* means,
                   double* deviations) {
  static_assert(kVectors >= 1 && kVectors <= 8, "eight named vectors at most");
  const int32_t lanes = doubleLanes();
  constexpr int32_t kCopy = kRunCopy;
  BMP_ENHANCE_EACH_VECTOR(BMP_ENHANCE_START)
  for (int32_t r = 0; r < side; ++r) {
    const double* values = rows + size_t(r) * size_t(span);
    for (int32_t k = 0; k < side; ++k) {
      BMP_ENHANCE_EACH_VECTOR(BMP_ENHANCE_ACCUMULATE)
    }
  }
  BMP_ENHANCE_EACH_VECTOR(BMP_ENHANCE_STORE)
}

#undef BMP_ENHANCE_START
#undef BMP_ENHANCE_ACCUMULATE
#undef BMP_ENHANCE_STORE
#undef BMP_ENHANCE_EACH_VECTOR

// A wide block and a one-vector block; where eight vectors of this processor's length
// would not fit a block buffer (SVE beyond 512 bits), one vector serves as both.
BlockKernels blockKernels() {
  const int32_t lanes = doubleLanes();
  const BlockKernel narrow{lanes,         blockSums<1>,   blockDeviations<1>,
                           blockMeans<1>, blockFinish<1>, textStrip<1>,
                           runDeviations<1>};
  if (lanes * kWide > kMaxBlock) return BlockKernels{narrow, narrow, runSums, widenRun};
  const BlockKernel wide{lanes * kWide,     blockSums<kWide>,   blockDeviations<kWide>,
                         blockMeans<kWide>, blockFinish<kWide>, textStrip<kWide>,
                         runDeviations<kWide>};
  return BlockKernels{wide, narrow, runSums, widenRun};
}

}  // namespace HWY_NAMESPACE
}  // namespace enhance
}  // namespace bmp
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
#include "simd/per_target.h"
namespace bmp::enhance {

static_assert(HWY_MAX_BYTES / 8 <= kMaxBlock, "one vector of doubles fits a block buffer");

const simd::PerTarget<BlockKernelsFn> kBlockKernels = BMP_PER_TARGET(blockKernels);

bool blockKernelsFor(simd::Target target, BlockKernels* kernels) {
  if (target == simd::Target::Reference || !simd::targetRuns(target)) return false;
  const BlockKernelsFn make = kBlockKernels.fn[int(target)];
  if (make == nullptr) return false;
  *kernels = make();
  return true;
}

}  // namespace bmp::enhance
#endif
