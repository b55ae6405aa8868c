// Local contrast enhancement on plain buffers: wordEnhance (gray text, blue channel, window
// statistics normalised twice by the pixel count) and ImageEnhance (colour photographs,
// each channel on its own, gain driven by the channel's global variance).
//
// Every form gives the same words (and ImageEnhance the same log lines, in the same
// order) as the straightforward per-window computation, which stays as the reference.
#pragma once

#include <cstdint>

#include "BmpJniUtilDither.h"
#include "pixel.h"
#include "simd/targets.h"

namespace bmp::enhance {

// The pixels whose window is measured: rows [first, rowEnd), columns [first, colEnd).
// One short of the last row and column whose window still fits.
struct Region {
  int32_t first = 0;
  int32_t rowEnd = 0;
  int32_t colEnd = 0;
  bool empty() const { return rowEnd <= first || colEnd <= first; }
};

// Empty for a negative radius and for one whose window (2 × radius + 2 pixels at least)
// does not fit; computed in 64 bits, so a huge radius never overflows.
Region regionOf(int32_t width, int32_t height, int32_t radius);

// `target` says which implementation runs: Reference is the per-window computation
// through the exported statistics, every other target the blocked form in its vector
// lanes (block_stats.h). All give the same bits.
// Writes the processed pixels of `out` (alpha 255), leaves the others alone, never writes
// `pixels`. Sizes are the caller's: width, height >= 0, both buffers width × height.
void wordEnhance(const Argb* pixels, Argb* out, int32_t width, int32_t height, int32_t radius,
                 int32_t maxGain, simd::Target target = simd::activeTarget());

// As wordEnhance, and writes the per-channel gain lines ("ImageEnhance1 %f" ...) for every
// processed pixel in row-major order. The "ImageEnhance  %d" line is the caller's.
void imageEnhance(const Argb* pixels, Argb* out, int32_t width, int32_t height, int32_t radius,
                  int32_t maxGain, simd::Target target = simd::activeTarget());

// A double that truncates toward zero into 0-255: anything of 256 or more (+inf too) gives
// 255, anything below 0 gives 0. NaN gives 0 rather than an undefined conversion.
inline uint32_t clampToByte(double x) {
  if (x >= 256.0) return 255;
  if (!(x >= 0.0)) return 0;
  return uint32_t(x);
}

}  // namespace bmp::enhance
