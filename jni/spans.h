// Which rows, columns and window taps a pass covers, decided in one place.
//
// Pictures may be as long as a Java array: a side of up to 2^31 - 1 elements. A bound
// written as `at + block <= end` overflows there once `at` is within `block` of the
// largest int, and the wrapped sum lets one more block run past the picture. Every
// decision below compares a distance instead (`end - at >= block`), which for
// 0 <= at <= end cannot overflow, and only then forms the position, which is then
// known to lie inside.
#pragma once

#include <cstdint>

namespace bmp::spans {

// A whole block of `block` elements fits from `at` before `end` (0 <= at <= end).
constexpr bool blockFits(int32_t at, int32_t end, int32_t block) { return end - at >= block; }

// Calls visit(at) for each whole block of `block` elements from `at` on, while one fits
// before `end`; returns where the blocks stop, at most `end` and less than `block` short
// of it. 0 <= at <= end, block > 0.
template <typename Visit>
inline int32_t wholeBlocks(int32_t at, int32_t end, int32_t block, Visit visit) {
  for (; blockFits(at, end, block); at += block) visit(at);
  return at;
}

// The length of the piece of at most `piece` elements that starts at `at`, and the
// start of the next one (`end` after the last). 0 <= at <= end, piece > 0.
constexpr int32_t pieceLength(int32_t at, int32_t end, int32_t piece) {
  return end - at < piece ? end - at : piece;
}
constexpr int32_t nextPiece(int32_t at, int32_t end, int32_t piece) {
  return end - at > piece ? at + piece : end;
}

// Calls visit(at, n) for consecutive pieces covering [at, end): all of `piece` elements
// but the last, which may be shorter.
template <typename Visit>
inline void pieces(int32_t at, int32_t end, int32_t piece, Visit visit) {
  for (; at < end; at = nextPiece(at, end, piece)) visit(at, pieceLength(at, end, piece));
}

// How many of the `reach` rows (or columns) just after a pass of `count` from `at`
// exist before `end`: min(end - at - count, reach). at + count <= end.
constexpr int32_t reachAfter(int32_t at, int32_t count, int32_t end, int32_t reach) {
  return end - at - count < reach ? end - at - count : reach;
}

// Offset `o` from position `i` stays inside [0, n): 0 <= i + o < n, without forming
// i + o (0 <= i < n).
constexpr bool offsetInside(int32_t i, int32_t o, int32_t n) { return o >= -i && o < n - i; }

// The window of half-width `reach` around position i of a line of n, clamped to the
// line: offsets -tapsBefore(i, reach) .. tapsAfter(i, n, reach). 0 <= i < n, reach >= 0.
constexpr int32_t tapsBefore(int32_t i, int32_t reach) { return i < reach ? i : reach; }
constexpr int32_t tapsAfter(int32_t i, int32_t n, int32_t reach) {
  return n - 1 - i < reach ? n - 1 - i : reach;
}

// Position `p` lies at most `reach` after position i (p, i >= 0): p <= i + reach.
constexpr bool withinReach(int32_t p, int32_t i, int32_t reach) { return p - i <= reach; }

// A strip of the dithering takes a step per column plus three per row of its skew, and
// copies its rows in and out by blocks that only the wider pictures fill: below this
// width, rows in pairs are faster on every vector target measured (8, 16 and 32 rows a
// strip alike), and the picture goes in pairs alone.
constexpr int32_t kNarrowestStripWidth = 40;
constexpr bool ditherStripsPay(int32_t w) { return w >= kNarrowestStripWidth; }

// The rows of the dithering of a picture w wide: strips of heights[0] rows from the top
// while a whole strip fits, then of heights[1], and so on (a height of 0 makes no
// strips; a narrow picture none at all), then pairs of rows, then the last row alone:
// strip(y0, which) with heights[which] rows, pair(y), single(y). A strip and a pair also
// add shares into the (up to) two rows after them that exist; reachAfter says how many.
// ditherStrips returns the first row the strips leave, where ditherPairs goes on.
template <typename Strip>
inline int32_t ditherStrips(int32_t w, int32_t h, const int32_t* heights, int32_t count,
                            Strip strip) {
  int32_t y = 0;
  if (!ditherStripsPay(w)) return y;
  for (int32_t which = 0; which < count; ++which) {
    if (heights[which] <= 0) continue;
    y = wholeBlocks(y, h, heights[which], [&](int32_t y0) { strip(y0, which); });
  }
  return y;
}
template <typename Pair, typename Single>
inline void ditherPairs(int32_t y, int32_t h, Pair pair, Single single) {
  y = wholeBlocks(y, h, 2, pair);
  if (y < h) single(y);
}
template <typename Strip, typename Pair, typename Single>
inline void ditherRows(int32_t w, int32_t h, const int32_t* heights, int32_t count, Strip strip,
                       Pair pair, Single single) {
  ditherPairs(ditherStrips(w, h, heights, count, strip), h, pair, single);
}

}  // namespace bmp::spans
