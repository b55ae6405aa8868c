// Window sums and squared deviations for a row of consecutive pixels at once, one pixel
// per vector lane. Each lane accumulates its own window in the exact order of the
// straightforward computation (row by row, left to right, one element after another),
// using only add, sub and mul, which round like scalar code, so every lane ends with the
// same double as the per-window loop. The window sums are integers, formed in integer
// arithmetic in any convenient order. A block is either measured from scratch (one row of
// pixels) or walked down the rows as a strip that keeps its window rows in a ring (the
// text statistics, whose users log nothing and so may go column strip by column strip).
#pragma once

#include <cmath>
#include <cstdint>

#include "enhance/enhance.h"
#include "pixel.h"
#include "simd/targets.h"

namespace bmp::enhance {

// `topLeft` is the first element of the window of the block's first pixel; the block's
// pixels follow it to the right, `width` of them. `shift` selects the channel (0 blue,
// 8 green, 16 red).
using BlockSums = void (*)(const Argb* topLeft, int32_t stride, int32_t side, unsigned shift,
                           double* sums);
using BlockDeviations = void (*)(const Argb* topLeft, int32_t stride, int32_t side,
                                 unsigned shift, const double* means, double* deviations);

// means = sums / divisor, a second time when `twice`.
// The same as BlockDeviations from a run's window rows widened beforehand (WidenRun):
// `rows` is the block's first column in the first window row, `span` the rows' stride.
using RunDeviations = void (*)(const double* rows, int32_t span, int32_t side,
                               const double* means, double* deviations);

using BlockMeans = void (*)(const double* sums, double divisor, bool twice, double* means);
// gains = the smaller of maxGain and scale / sqrt(variance) as `maxGain < g ? maxGain : g`
// decides it, with variance = deviations / divisor (twice when `twice`); values = the
// enhanced value ((own - mean) × gain + mean) limited to 0-255, still to be truncated.
// `centre` is the block's first pixel. Lanes whose deviations are all at most
// `cappedUpTo` (cappedDeviations) get maxGain without the division and the root. A lane
// whose deviations are 0 gets a gain and a value that the caller does not use.
using BlockFinish = void (*)(const Argb* centre, unsigned shift, const double* means,
                             const double* deviations, double divisor, bool twice, double scale,
                             double maxGain, double cappedUpTo, double* gains, double* values);

// The gain's chain, deviations -> variance -> root -> scale / root, is monotonic in the
// deviations at every rounded step, so the deviations whose gain is capped (maxGain below
// scale / root) form an interval from 0. Returns a bound inside it, checked with the chain
// itself, or -1 when no positive bound is found. No window's deviations reach 2^48
// (at most 2^31 values, each deviation below 256), the bound when every gain is capped.
inline bool gainIsCapped(double deviations, double divisor, bool twice, double scale,
                         double maxGain) {
  double variance = deviations / divisor;
  if (twice) variance = variance / divisor;
  return maxGain < scale / std::sqrt(variance);
}
inline double cappedDeviations(double divisor, bool twice, double scale, double maxGain) {
  constexpr double kAnyDeviations = 281474976710656.0;  // 2^48
  if (gainIsCapped(kAnyDeviations, divisor, twice, scale, maxGain)) return kAnyDeviations;
  if (!(maxGain > 0.0) || !(scale > 0.0)) return -1.0;
  // Where scale / root meets maxGain, a little below; halved until the chain agrees.
  const double root = scale / maxGain;
  double bound = root * root * divisor * (twice ? divisor : 1.0) * (1.0 - 0x1p-20);
  for (int tries = 0; tries < 64 && bound > 0.0; ++tries, bound *= 0.5) {
    if (bound < kAnyDeviations && gainIsCapped(bound, divisor, twice, scale, maxGain)) {
      return bound;
    }
  }
  return -1.0;
}

// The text statistics (blue channel, divided by n twice) of the windows of the columns
// [j0, j0 + width) in each of the rows [rowFirst, rowEnd), walked down the rows with the
// window rows kept in a ring: row(context, i, means, deviations) for each row i in turn.
// False, with nothing done, when the ring does not fit (stripFits).
using StripRow = void (*)(void* context, int32_t i, const double* means,
                          const double* deviations);
using TextStrip = bool (*)(const Argb* pixels, int32_t width, int32_t rowFirst, int32_t rowEnd,
                           int32_t radius, int32_t j0, StripRow row, void* context);

struct BlockKernel {
  int32_t width;               // pixels per block
  BlockSums sums;              // exact integer window sums, as doubles
  BlockDeviations deviations;  // sum of (value - mean)^2 in the per-window order
  BlockMeans means;
  BlockFinish finish;
  TextStrip textStrip;
  RunDeviations runDeviations;
};

// The window sums of `count` consecutive pixels, 1 to kMaxRun of them; `topLeft` as for
// BlockSums.
using RunSums = void (*)(const Argb* topLeft, int32_t stride, int32_t side, unsigned shift,
                         int32_t count, double* sums);
// The channel at `shift` of the `side` window rows of `count` consecutive pixels, as
// doubles: row r's count + side - 1 values from rows + r × (count + side - 1); some
// targets also write a copy of them kRunRowValues further on. side × (count + side - 1)
// is at most kRunRowValues (runWidth).
using WidenRun = void (*)(const Argb* topLeft, int32_t stride, int32_t side, unsigned shift,
                          int32_t count, double* rows);

struct BlockKernels {
  BlockKernel wide;
  BlockKernel narrow;  // the rest of a row that is narrower than a wide block
  RunSums runSums;
  WidenRun widenRun;
};

// Wide enough for the widest block of any target: eight vectors of 512 bits, or one of
// SVE's longest (2048 bits, 32 doubles).
constexpr int32_t kMaxBlock = 64;
// The most pixels whose window sums one run measures together.
constexpr int32_t kMaxRun = 128;
// The values of one channel's widened window rows of a run (and as many for their copy).
constexpr int32_t kRunRowValues = 1024;
// The pixels of a run whose widened window rows fit, at most kMaxRun; 0 or less when not
// even one pixel's do.
inline int32_t runWidth(int32_t side) {
  if (side < 1 || side > kRunRowValues) return 0;
  const int32_t width = kRunRowValues / side - side + 1;
  return width < kMaxRun ? width : kMaxRun;
}

// The ring of a strip: `side` widened rows of side + blockWidth - 1 values each.
constexpr int32_t kRingValues = 1536;
constexpr int32_t kRingSpan = 96;
inline bool stripFits(int32_t radius, int32_t blockWidth) {
  if (radius < 0 || radius > kRingSpan) return false;
  const int32_t side = 2 * radius + 1, span = side + blockWidth - 1;
  return span <= kRingSpan && side * span <= kRingValues;
}

// The kernels of one target, built at run time (an SVE vector's length is known only
// there).
using BlockKernelsFn = BlockKernels (*)();
extern const simd::PerTarget<BlockKernelsFn> kBlockKernels;

// The kernels of `target`; false for the reference and for a target that has none or
// does not run here.
bool blockKernelsFor(simd::Target target, BlockKernels* kernels);

// The window sums of one row's pixels up to column `end`, measured a run of up to
// kMaxRun pixels at a time and handed out to the blocks that lie inside the run.
class RowSums {
 public:
  RowSums(RunSums run, const Argb* windowRow, int32_t stride, int32_t side, unsigned shift,
          int32_t end)
      : run_(run), windowRow_(windowRow), stride_(stride), side_(side), shift_(shift),
        end_(end) {}

  // The sums of the pixels [x0, x0 + count), x0 + count <= end.
  const double* of(int32_t x0, int32_t count) {
    if (x0 < start_ || x0 + count > start_ + count_) {
      start_ = x0;
      count_ = end_ - x0 < kMaxRun ? end_ - x0 : kMaxRun;
      run_(windowRow_ + x0 - (side_ - 1) / 2, stride_, side_, shift_, count_, sums_);
    }
    return sums_ + (x0 - start_);
  }

 private:
  RunSums run_;
  const Argb* windowRow_;
  int32_t stride_, side_;
  unsigned shift_;
  int32_t end_, start_ = 0, count_ = 0;
  double sums_[kMaxRun];
};

// One channel's window rows of a row's pixels up to column `end`, widened a run of
// runWidth(side) pixels at a time, for the blocks inside the run; and their window sums.
// Only for windows whose run is at least `block` pixels wide (fits).
class WidenedRun {
 public:
  static bool fits(int32_t side, int32_t block) { return runWidth(side) >= block; }

  WidenedRun(const BlockKernels& kernels, const Argb* windowRow, int32_t stride, int32_t side,
             unsigned shift, int32_t end)
      : kernels_(kernels), windowRow_(windowRow), stride_(stride), side_(side), shift_(shift),
        end_(end), width_(runWidth(side)) {}

  // Makes the pixels [x0, x0 + count) (x0 + count <= end, count <= the run's width) the
  // current block.
  void select(int32_t x0, int32_t count) {
    if (x0 < start_ || x0 + count > start_ + count_) {
      start_ = x0;
      count_ = end_ - x0 < width_ ? end_ - x0 : width_;
      const Argb* topLeft = windowRow_ + x0 - (side_ - 1) / 2;
      kernels_.runSums(topLeft, stride_, side_, shift_, count_, sums_);
      kernels_.widenRun(topLeft, stride_, side_, shift_, count_, rows_);
    }
    at_ = x0 - start_;
  }
  const double* sums() const { return sums_ + at_; }
  const double* rows() const { return rows_ + at_; }
  int32_t span() const { return count_ + side_ - 1; }

 private:
  const BlockKernels& kernels_;
  const Argb* windowRow_;
  int32_t stride_, side_;
  unsigned shift_;
  int32_t end_, width_, start_ = 0, count_ = 0, at_ = 0;
  double sums_[kMaxRun];
  double rows_[2 * kRunRowValues];
};

// Covers the columns [first, end) of one row with blocks: wide ones, then (when the row
// has room for one) a last wide block that overlaps the one before, else narrow ones,
// and single pixels only where not even a narrow block fits. block(j0, kernel, skip) gets
// the block's first column and how many of its leading pixels an earlier block already
// finished; single(j) handles one pixel alone.
template <typename Block, typename Single>
void coverRow(const BlockKernels& k, int32_t first, int32_t end, Block block, Single single) {
  int32_t j = first;
  const int32_t wide = k.wide.width;
  const int32_t narrow = k.narrow.width;
  while (end - j >= wide) {
    block(j, k.wide, 0);
    j += wide;
  }
  if (j == end) return;
  if (end - first >= wide) {
    block(end - wide, k.wide, wide - (end - j));
    return;
  }
  while (end - j >= narrow) {
    block(j, k.narrow, 0);
    j += narrow;
  }
  if (j == end) return;
  if (end - first >= narrow) {
    block(end - narrow, k.narrow, narrow - (end - j));
    return;
  }
  for (; j < end; ++j) single(j);
}

}  // namespace bmp::enhance
