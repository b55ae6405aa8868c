// doDither: two-level picture by error diffusion of the green channel with the Stucki
// kernel. The straightforward form, the row-by-row form that every target's kernel uses
// for the rows its vector strips leave over, and the choice of kernel.
#include "print/dither_hwy.h"
#include "print/print.h"
#include "print/stucki.h"
#include "spans.h"

namespace bmp {

namespace {

// The working plane: each element of the picture reused as a signed integer.
int32_t* planeOf(PixelBuffer p) { return reinterpret_cast<int32_t*>(p.pixels); }

}  // namespace

void doDitherReference(PixelBuffer picture) {
  int32_t* e = planeOf(picture);
  const int32_t w = picture.width, h = picture.height;
  for (int32_t y = 0; y < h; ++y) {
    for (int32_t x = 0; x < w; ++x) {
      const size_t i = picture.index(x, y);
      e[i] = int32_t(greenOf(uint32_t(e[i])));
    }
  }
  for (int32_t y = 0; y < h; ++y) {
    for (int32_t x = 0; x < w; ++x) {
      const size_t i = picture.index(x, y);
      const int32_t old = e[i];
      const int32_t now = old < stucki::kThreshold ? 0 : stucki::kWhite;
      e[i] = now;
      const int32_t err = old - now;
      if (err >= -stucki::kDroppedError && err <= stucki::kDroppedError) continue;
      for (const stucki::Tap& t : stucki::kTaps) {
        // Tested as distances: x + 2 and y + 2 overflow in the last columns and rows of
        // a side of 2^31 - 1.
        if (!spans::offsetInside(x, t.dx, w) || !spans::offsetInside(y, t.dy, h)) continue;
        e[picture.index(x + t.dx, y + t.dy)] += t.k * err / stucki::kDivisor;
      }
    }
  }
  for (int32_t y = 0; y < h; ++y) {
    for (int32_t x = 0; x < w; ++x) {
      const size_t i = picture.index(x, y);
      const int32_t v = e[i];
      e[i] = v + v * 256 + v * 65536;
    }
  }
}

namespace {

// ---- row by row --------------------------------------------------------------------------
//
// One row at a time, left to right. The shares for the rest of the current row are kept
// in two running values, and those for the two rows below in sliding windows of four:
// a position below receives its last share when the pixel two columns to its right is
// done, and is then added to memory once. Integer sums do not depend on the order of
// their terms, so this gives the elements exactly the values the pixel-by-pixel
// additions give. The output word is written as soon as a pixel is decided: nothing
// reads a pixel again once it is decided.

// trunc(k * err / 42) for every error and the four weights the kernel uses; 0 for the
// dropped errors.
struct Shares {
  int32_t q1, q2, q4, q8;
};

template <int32_t k>
inline int32_t shareFor(const Shares& s) {
  static_assert(k == 1 || k == 2 || k == 4 || k == 8, "Stucki weights");
  return k == 1 ? s.q1 : k == 2 ? s.q2 : k == 4 ? s.q4 : s.q8;
}

struct ShareTable {
  Shares entry[2 * stucki::kMaxError + 1];
  constexpr ShareTable() : entry{} {
    for (int32_t i = 0; i <= 2 * stucki::kMaxError; ++i) {
      const int32_t err = i - stucki::kMaxError;
      const bool dropped = err >= -stucki::kDroppedError && err <= stucki::kDroppedError;
      const int32_t e = dropped ? 0 : err;
      entry[i] = {e / stucki::kDivisor, 2 * e / stucki::kDivisor, 4 * e / stucki::kDivisor,
                  8 * e / stucki::kDivisor};
    }
  }
};

constexpr ShareTable kShareTable;

// The weights by position, as the windows below use them.
constexpr int32_t kRight1 = stucki::weightAt(1, 0), kRight2 = stucki::weightAt(2, 0);
template <int32_t dy>
constexpr int32_t kBelow(int32_t dx) {
  return stucki::weightAt(dx, dy);
}

struct Below {
  // Pending shares for the positions x - 2, x - 1, x, x + 1 of one row below.
  int32_t a = 0, b = 0, c = 0, d = 0;

  // The pixel at x adds its shares to x - 2 .. x + 2; returns what x - 2 is now owed in
  // full, and slides the window one column on.
  template <int32_t dy>
  inline __attribute__((always_inline)) int32_t slide(const Shares& s) {
    const int32_t done = a + shareFor<kBelow<dy>(-2)>(s);
    a = b + shareFor<kBelow<dy>(-1)>(s);
    b = c + shareFor<kBelow<dy>(0)>(s);
    c = d + shareFor<kBelow<dy>(1)>(s);
    d = shareFor<kBelow<dy>(2)>(s);
    return done;
  }
};

template <int kRowsBelow>
struct RowDiffuser {
  int32_t* r0;
  int32_t* r1;  // only set for the rows below that exist
  int32_t* r2;
  int32_t p0 = 0, p1 = 0;  // pending shares for x + 1 and x + 2 of the current row
  Below b1, b2;

  template <bool kFlush>
  inline __attribute__((always_inline)) void step(int32_t x) {
    // The decisions are masks, not branches: on a photo they follow the noise, and a
    // mispredicted branch costs more than the whole step.
    const int32_t old = r0[x] + p0;
    const int32_t white = -int32_t(old >= stucki::kThreshold);
    r0[x] = white & stucki::kWhiteWord;
    const int32_t err = old - (white & stucki::kWhite);
    const Shares& share = kShareTable.entry[uint32_t(err + stucki::kMaxError)];
    p0 = p1 + shareFor<kRight1>(share);
    p1 = shareFor<kRight2>(share);
    if constexpr (kRowsBelow >= 1) {
      const int32_t done = b1.slide<1>(share);
      if constexpr (kFlush) r1[x - 2] += done;
    }
    if constexpr (kRowsBelow >= 2) {
      const int32_t done = b2.slide<2>(share);
      if constexpr (kFlush) r2[x - 2] += done;
    }
  }

  inline __attribute__((always_inline)) void stepAt(int32_t x) {
    if (x >= 2) {
      step<true>(x);
    } else {
      step<false>(x);
    }
  }

  // After the last pixel the windows hold positions w - 2 and w - 1 in a and b.
  void finish(int32_t w) {
    if constexpr (kRowsBelow >= 1) {
      if (w >= 2) r1[w - 2] += b1.a;
      if (w >= 1) r1[w - 1] += b1.b;
    }
    if constexpr (kRowsBelow >= 2) {
      if (w >= 2) r2[w - 2] += b2.a;
      if (w >= 1) r2[w - 1] += b2.b;
    }
  }

  void run(int32_t w) {
    const int32_t head = w < 2 ? w : 2;
    for (int32_t x = 0; x < head; ++x) step<false>(x);
    for (int32_t x = 2; x < w; ++x) step<true>(x);
    finish(w);
  }
};

template <int kRowsBelow>
RowDiffuser<kRowsBelow> diffuserOf(int32_t* e, size_t y, int32_t w) {
  RowDiffuser<kRowsBelow> row;
  row.r0 = e + y * size_t(w);
  row.r1 = kRowsBelow >= 1 ? row.r0 + w : nullptr;
  row.r2 = kRowsBelow >= 2 ? row.r1 + w : nullptr;
  return row;
}

template <int kRowsBelow>
void diffuseRow(int32_t* e, size_t y, int32_t w) {
  diffuserOf<kRowsBelow>(e, y, w).run(w);
}

// Rows y and y + 1 together, the second three pixels behind the first: a pixel's value
// is complete once the row above has decided the pixel two columns to its right, and
// the row above adds that share to memory at that very step. The two rows' chains of
// dependent operations then overlap. Each element receives the same shares as in the
// row-by-row order, and integer sums do not depend on the order of their terms.
template <int kBelowFirst, int kBelowSecond>
void diffusePair(int32_t* e, size_t y, int32_t w) {
  RowDiffuser<kBelowFirst> first = diffuserOf<kBelowFirst>(e, y, w);
  RowDiffuser<kBelowSecond> second = diffuserOf<kBelowSecond>(e, y + 1, w);
  constexpr int32_t kLag = 3;
  const int32_t lead = w < kLag ? w : kLag;
  for (int32_t x = 0; x < lead; ++x) first.stepAt(x);
  for (int32_t x = kLag; x < w; ++x) {
    first.template step<true>(x);
    second.stepAt(x - kLag);
  }
  first.finish(w);
  for (int32_t x = w - lead; x < w; ++x) second.stepAt(x);
  second.finish(w);
}

}  // namespace

void diffuseRowsFrom(int32_t* e, int32_t w, int32_t h, int32_t y) {
  if (w <= 0) return;
  spans::ditherPairs(
      y, h,
      [&](int32_t y0) {
        // The second row of the pair reaches as far down as the pair does.
        switch (spans::reachAfter(y0, 2, h, 2)) {
          case 2: diffusePair<2, 2>(e, size_t(y0), w); return;
          case 1: diffusePair<2, 1>(e, size_t(y0), w); return;
          default: diffusePair<1, 0>(e, size_t(y0), w); return;
        }
      },
      [&](int32_t y0) { diffuseRow<0>(e, size_t(y0), w); });
}

void doDitherOn(simd::Target target, PixelBuffer picture) {
  simd::kernelFor(kDitherKernels, &doDitherReference, target)(picture);
}

void doDither(PixelBuffer picture) {
  simd::activeKernel(kDitherKernels, &doDitherReference)(picture);
}

}  // namespace bmp
