// The decisions of which rows, columns and taps a pass covers, at the sides where a
// bound written as a sum overflows: 2^31 - 1 and just below it, and the multiples of
// every strip height. No picture is allocated; each walk records only where its visits
// start and end, in 64 bits, and the walks must tile the side exactly, touching nothing
// past it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "print/dither_hwy.h"
#include "simd/targets.h"
#include "spans.h"

namespace {

namespace spans = bmp::spans;

constexpr int32_t kIntMax = std::numeric_limits<int32_t>::max();

// The sides where the last block, strip or window ends at or near the largest int.
std::vector<int32_t> limitSides(int32_t block) {
  std::vector<int32_t> sides = {kIntMax, kIntMax - 1, kIntMax - 15, kIntMax - 16, kIntMax - 17,
                                0, 1, 2, 3};
  if (block > 0) {
    const int32_t top = kIntMax - kIntMax % block;  // the largest multiple of block
    for (int32_t n : {top, top - 1, top + (top < kIntMax ? 1 : 0), block - 1, block, block + 1,
                      2 * block, 2 * block + 1, 2 * block + 3}) {
      sides.push_back(n);
    }
  }
  std::sort(sides.begin(), sides.end());
  sides.erase(std::unique(sides.begin(), sides.end()), sides.end());
  return sides;
}

// Visits must follow one another without a gap or an overlap.
struct Tiling {
  int64_t next = 0;
  int64_t touchedEnd = 0;  // one past the last row any visit writes
  bool ok = true;
  void visit(int64_t at, int64_t n, int64_t extra) {
    ok = ok && at == next && n > 0;
    next = at + n;
    if (next + extra > touchedEnd) touchedEnd = next + extra;
  }
};

// ---- the dithering's rows ------------------------------------------------------------

// The strip heights of every target this build compiled (whether or not this machine
// runs it: the decisions are plain integer code), as each target runs them in sequence,
// and the heights on their own, so that each strip multiple is walked alone too.
struct Strips {
  std::string name;
  std::vector<int32_t> heights;
};

std::vector<Strips> stripSequences() {
  std::vector<Strips> all = {{"none", {}}, {"8", {8}}, {"16", {16}}, {"32", {32}}};
  for (int t = 0; t < bmp::simd::kTargetCount; ++t) {
    const auto target = bmp::simd::Target(t);
    if (!bmp::simd::targetCompiled(target)) continue;
    const bmp::DitherStrips strips = bmp::ditherStripsOn(target);
    Strips s{bmp::simd::targetName(target), {}};
    for (int32_t i = 0; i < strips.count; ++i) s.heights.push_back(strips.heights[i]);
    if (s.heights.empty()) continue;  // the same walk as "none"
    for (char& c : s.name) {
      if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    }
    all.push_back(s);
  }
  return all;
}

// The side's limit cases for every height in the sequence.
std::vector<int32_t> sidesFor(const std::vector<int32_t>& heights) {
  std::vector<int32_t> sides = limitSides(0);
  for (int32_t l : heights) {
    for (int32_t n : limitSides(l)) sides.push_back(n);
  }
  std::sort(sides.begin(), sides.end());
  sides.erase(std::unique(sides.begin(), sides.end()), sides.end());
  return sides;
}

struct RowsCase {
  Strips strips;
  int32_t width;
  int32_t height;
};

// Every strip sequence at every limit side, on a picture just wide enough for strips;
// without strips (pairs of rows only) the sides differ only in parity, and each walk of
// 2^30 pairs takes seconds, so two suffice there. Pictures too narrow for strips go in
// pairs whatever the target's strips: every sequence at the short sides, one column
// below the narrowest strip width and at a single column.
std::vector<RowsCase> ditherRowsCases() {
  std::vector<RowsCase> cases;
  const int32_t wide = spans::kNarrowestStripWidth;
  for (const Strips& s : stripSequences()) {
    for (int32_t h : sidesFor(s.heights)) {
      if (s.heights.empty() && h > 3 && h < kIntMax - 1) continue;
      cases.push_back({s, wide, h});
      if (h > 0 && h <= 100) {
        cases.push_back({s, wide - 1, h});
        cases.push_back({s, 1, h});
      }
    }
  }
  return cases;
}

class DitherRows : public testing::TestWithParam<RowsCase> {};

TEST_P(DitherRows, CoverEveryRowOnceAndNothingBelowThePicture) {
  const std::vector<int32_t>& heights = GetParam().strips.heights;
  const int32_t w = GetParam().width, h = GetParam().height;
  Tiling rows;
  std::vector<int64_t> strips(heights.size(), 0);
  int64_t pairs = 0, singles = 0;
  bool reachOk = true;
  // Each pass adds shares into up to two rows after it; reachAfter must name exactly
  // those of them that exist.
  const auto expectReach = [&](int64_t end, int32_t reach) {
    const int64_t exist = int64_t(h) - end < 2 ? int64_t(h) - end : 2;
    reachOk = reachOk && reach == exist;
  };
  spans::ditherRows(
      w, h, heights.data(), int32_t(heights.size()),
      [&](int32_t y0, int32_t which) {
        const int32_t lanes = heights[size_t(which)];
        const int32_t reach = spans::reachAfter(y0, lanes, h, 2);
        rows.visit(y0, lanes, reach);
        expectReach(int64_t(y0) + lanes, reach);
        ++strips[size_t(which)];
      },
      [&](int32_t y) {
        const int32_t reach = spans::reachAfter(y, 2, h, 2);
        rows.visit(y, 2, reach);
        expectReach(int64_t(y) + 2, reach);
        ++pairs;
      },
      [&](int32_t y) {
        rows.visit(y, 1, 0);
        ++singles;
      });
  EXPECT_TRUE(rows.ok);
  EXPECT_TRUE(reachOk);
  EXPECT_EQ(rows.next, h);
  EXPECT_LE(rows.touchedEnd, h);
  // Each height takes as many whole strips as fit in what the ones before it left; a
  // picture narrower than the strips can pay for takes none.
  int64_t rest = h;
  EXPECT_EQ(spans::ditherStripsPay(w), w >= spans::kNarrowestStripWidth);
  for (size_t i = 0; i < heights.size(); ++i) {
    const int64_t expected = spans::ditherStripsPay(w) ? rest / heights[i] : 0;
    EXPECT_EQ(strips[i], expected) << "strips of " << heights[i];
    rest -= expected * heights[i];
  }
  EXPECT_EQ(pairs, rest / 2);
  EXPECT_EQ(singles, rest % 2);
}

INSTANTIATE_TEST_SUITE_P(EveryTarget, DitherRows, testing::ValuesIn(ditherRowsCases()),
                         [](const testing::TestParamInfo<RowsCase>& info) {
                           return "strips_" + info.param.strips.name + "_width" +
                                  std::to_string(info.param.width) + "_height" +
                                  std::to_string(info.param.height);
                         });

// ---- blocks and pieces ---------------------------------------------------------------

// The block lengths of the passes: vector steps of 4, 8, 16 and 32 elements, the sketch's
// blocks of 24 and 48 rows or columns, relief's 2048-column strips and the 8192-byte
// chunks of the byte results.
class Blocks : public testing::TestWithParam<int32_t> {};

// The walks start a few blocks before the end, at a multiple of the block as the passes'
// own positions are: the decisions that matter are the last ones.
int32_t lateStart(int32_t n, int32_t block) {
  const int32_t back = 64 * block;
  const int32_t start = n > back ? n - back : 0;
  return start - start % block;
}

TEST_P(Blocks, WholeBlocksStopLessThanABlockShortOfTheEnd) {
  const int32_t block = GetParam();
  for (int32_t n : limitSides(block)) {
    SCOPED_TRACE(testing::Message() << "length " << n << ", blocks of " << block);
    Tiling tiling;
    tiling.next = lateStart(n, block);
    const int32_t stop = spans::wholeBlocks(int32_t(tiling.next), n, block,
                                            [&](int32_t at) { tiling.visit(at, block, 0); });
    EXPECT_TRUE(tiling.ok);
    EXPECT_EQ(tiling.next, stop);
    EXPECT_EQ(stop, n - n % block);
    EXPECT_EQ(spans::blockFits(stop, n, block), false);
  }
}

TEST_P(Blocks, PiecesCoverTheLengthExactly) {
  const int32_t piece = GetParam();
  for (int32_t n : limitSides(piece)) {
    SCOPED_TRACE(testing::Message() << "length " << n << ", pieces of " << piece);
    Tiling tiling;
    tiling.next = lateStart(n, piece);
    int64_t shortPieces = 0, last = 0;
    spans::pieces(int32_t(tiling.next), n, piece, [&](int32_t at, int32_t len) {
      tiling.visit(at, len, 0);
      shortPieces += len < piece ? 1 : 0;
      last = len;
      tiling.ok = tiling.ok && len <= piece;
    });
    EXPECT_TRUE(tiling.ok);
    EXPECT_EQ(tiling.next, n);
    EXPECT_LE(shortPieces, 1);
    if (n > 0) {
      EXPECT_EQ(last, n % piece == 0 ? piece : n % piece);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(PassLengths, Blocks, testing::Values(4, 8, 16, 24, 32, 48, 2048, 8192));

// The sketch's columns: blocks of six vectors, then of two, then of one, then single
// columns, for both vector widths.
TEST(Blocks, SketchColumnBlocksThenSingleColumns) {
  for (int32_t lanes : {4, 8}) {
    for (int32_t n : limitSides(6 * lanes)) {
      SCOPED_TRACE(testing::Message() << "width " << n << ", vectors of " << lanes);
      Tiling tiling;
      int32_t x = lateStart(n, 6 * lanes);
      tiling.next = x;
      for (int32_t block : {6 * lanes, 2 * lanes, lanes}) {
        for (; spans::blockFits(x, n, block); x += block) tiling.visit(x, block, 0);
      }
      const int32_t singles = n - x;
      for (; x < n; ++x) tiling.visit(x, 1, 0);
      EXPECT_TRUE(tiling.ok);
      EXPECT_EQ(tiling.next, n);
      EXPECT_LT(singles, lanes);
    }
  }
}

TEST(Blocks, FitAndPieceDecisionsAtTheLargestInt) {
  struct Case {
    int32_t at, end, block;
    bool fits;
    int32_t length, next;
  };
  const Case cases[] = {
      {kIntMax - 8, kIntMax, 8, true, 8, kIntMax},     {kIntMax - 7, kIntMax, 8, false, 7, kIntMax},
      {kIntMax - 16, kIntMax, 16, true, 16, kIntMax},  {kIntMax - 15, kIntMax, 16, false, 15, kIntMax},
      {kIntMax - 17, kIntMax, 16, true, 16, kIntMax - 1}, {kIntMax, kIntMax, 1, false, 0, kIntMax},
      {kIntMax - 1, kIntMax, 1, true, 1, kIntMax},     {0, kIntMax, kIntMax, true, kIntMax, kIntMax},
      {1, kIntMax, kIntMax, false, kIntMax - 1, kIntMax}, {2147475456, kIntMax, 8192, false, 8191, kIntMax},
      {0, 0, 8, false, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.at << " .. " << c.end << " by " << c.block);
    EXPECT_EQ(spans::blockFits(c.at, c.end, c.block), c.fits);
    EXPECT_EQ(spans::pieceLength(c.at, c.end, c.block), c.length);
    EXPECT_EQ(spans::nextPiece(c.at, c.end, c.block), c.next);
  }
}

// ---- window reaches ------------------------------------------------------------------

// Every tap of the sketch's window (reach 60) and of the dithering's kernel (reach 2)
// near both ends of lines of the limit lengths, against the sums in 64 bits.
TEST(WindowReach, TapsInsideTheLineAndClampedReaches) {
  for (int32_t reach : {2, 60}) {
    for (int32_t n : limitSides(reach)) {
      if (n == 0) continue;
      std::vector<int32_t> positions;
      for (int32_t d = 0; d <= reach + 1 && d < n; ++d) {
        positions.push_back(d);
        positions.push_back(n - 1 - d);
      }
      for (int32_t i : positions) {
        SCOPED_TRACE(testing::Message() << "line " << n << ", position " << i << ", reach " << reach);
        int32_t first = 0, last = 0;
        bool any = false;
        for (int32_t o = -reach; o <= reach; ++o) {
          const bool inside = int64_t(i) + o >= 0 && int64_t(i) + o < n;
          ASSERT_EQ(spans::offsetInside(i, o, n), inside) << "offset " << o;
          if (inside && !any) first = o;
          if (inside) last = o;
          any = any || inside;
        }
        EXPECT_EQ(-spans::tapsBefore(i, reach), first);
        EXPECT_EQ(spans::tapsAfter(i, n, reach), last);
      }
    }
  }
}

// The sketch's loading front: position p is read in once p <= i + reach.
TEST(WindowReach, LoadingFrontNearTheLargestInt) {
  for (int32_t i : {0, 1, kIntMax - 61, kIntMax - 60, kIntMax - 59, kIntMax - 1}) {
    for (int64_t p = int64_t(i) - 2; p <= int64_t(i) + 62 && p <= kIntMax; ++p) {
      if (p < 0) continue;
      SCOPED_TRACE(testing::Message() << "position " << i << ", front " << p);
      EXPECT_EQ(spans::withinReach(int32_t(p), i, 60), p <= int64_t(i) + 60);
    }
  }
}

TEST(WindowReach, RowsAfterAPass) {
  struct Case {
    int32_t at, count, end, reach, expected;
  };
  const Case cases[] = {
      {kIntMax - 16, 16, kIntMax, 2, 0},  {kIntMax - 17, 16, kIntMax, 2, 1},
      {kIntMax - 18, 16, kIntMax, 2, 2},  {kIntMax - 100, 16, kIntMax, 2, 2},
      {2147483632, 8, kIntMax, 2, 2},     {2147483640, 2, kIntMax, 2, 2},
      {kIntMax - 2, 2, kIntMax, 2, 0},    {0, 1, 1, 2, 0},
      {0, 1, 2, 2, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.at << " + " << c.count << " of " << c.end);
    EXPECT_EQ(spans::reachAfter(c.at, c.count, c.end, c.reach), c.expected);
  }
}

}  // namespace
