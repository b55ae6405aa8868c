// wordEnhance: every pixel of a gray text picture pushed away from the mean of its window
// by a gain that is capped by maxGain and by the gain that would bring the window's
// standard deviation to 150. The statistics are the text-window ones: sums divided by the
// pixel count twice.
#include <cmath>

#include "enhance/block_stats.h"
#include "enhance/enhance.h"

namespace bmp::enhance {

Region regionOf(int32_t width, int32_t height, int32_t radius) {
  Region region;
  if (radius < 0) return region;
  // In 64 bits: a radius near 2^31 must give an empty region, not a wrapped bound.
  const int64_t rowEnd = int64_t(height) - radius - 1;
  const int64_t colEnd = int64_t(width) - radius - 1;
  if (rowEnd <= radius || colEnd <= radius) return region;
  // Now 2 × radius + 2 <= width, height, so the window side and (with width × height a
  // jint) its area both fit in 32 bits.
  region.first = radius;
  region.rowEnd = int32_t(rowEnd);
  region.colEnd = int32_t(colEnd);
  return region;
}

namespace {

// The output word of one pixel from its own blue value b and its window's M and V (V != 0).
Argb wordValue(uint32_t b, double mean, double variance, double maxGain) {
  const double limit = 150.0 / std::sqrt(variance);
  const double gain = maxGain < limit ? maxGain : limit;
  const double x = (double(b) - mean) * gain + mean;
  return kOpaqueBlack + clampToByte(x) * 0x010101u;
}

void enhancePixelReference(const Argb* pixels, Argb* out, int32_t width, int32_t radius,
                           double maxGain, int32_t i, int32_t j) {
  const int32_t side = 2 * radius + 1;
  const WindowRect rect{j - radius, i - radius, side, side};
  const double mean = GetAvgOfWordEnhance(&rect, width, pixels);
  const double variance = GetVarianceOfWordEnhance(&rect, width, pixels, mean);
  if (variance == 0.0) return;
  const size_t at = size_t(i) * size_t(width) + size_t(j);
  out[at] = wordValue(blueOf(pixels[at]), mean, variance, maxGain);
}

void wordEnhanceReference(const Argb* pixels, Argb* out, int32_t width, const Region& region,
                          int32_t radius, double maxGain) {
  for (int32_t i = region.first; i < region.rowEnd; ++i) {
    for (int32_t j = region.first; j < region.colEnd; ++j) {
      enhancePixelReference(pixels, out, width, radius, maxGain, i, j);
    }
  }
}

// Row by row, each row covered by blocks that measure their windows from scratch.
void wordEnhanceRows(const BlockKernels& kernels, const Argb* pixels, Argb* out, int32_t width,
                     const Region& region, int32_t radius, double maxGain) {
  const int32_t side = 2 * radius + 1;
  const double n = double(side * side);
  const double capped = cappedDeviations(n, true, 150.0, maxGain);
  for (int32_t i = region.first; i < region.rowEnd; ++i) {
    const Argb* windowRow = pixels + size_t(i - radius) * size_t(width);
    const size_t rowAt = size_t(i) * size_t(width);
    RowSums sums(kernels.runSums, windowRow, width, side, 0, region.colEnd);
    auto block = [&](int32_t j0, const BlockKernel& k, int32_t skip) {
      double means[kMaxBlock], deviations[kMaxBlock];
      double gains[kMaxBlock], values[kMaxBlock];
      const Argb* topLeft = windowRow + (j0 - radius);
      k.means(sums.of(j0, k.width), n, true, means);
      k.deviations(topLeft, width, side, 0, means, deviations);
      k.finish(pixels + rowAt + size_t(j0), 0, means, deviations, n, true, 150.0, maxGain,
               capped, gains, values);
      for (int32_t l = skip; l < k.width; ++l) {
        if (deviations[l] == 0.0) continue;  // a flat window: its variance is 0
        out[rowAt + size_t(j0 + l)] = kOpaqueBlack + uint32_t(values[l]) * 0x010101u;
      }
    };
    auto single = [&](int32_t j) {
      enhancePixelReference(pixels, out, width, radius, maxGain, i, j);
    };
    coverRow(kernels, region.first, region.colEnd, block, single);
  }
}

// Column strips walked down the rows (no log lines fix the order here), so that each
// window row is widened and added to the column sums once per strip, not once per pixel
// row.
struct StripOutput {
  const BlockKernel* kernel;
  const Argb* pixels;
  Argb* out;
  int32_t width, j0, skip;
  double n, maxGain, capped;
};

void finishStripRow(void* context, int32_t i, const double* means, const double* deviations) {
  const StripOutput& s = *static_cast<const StripOutput*>(context);
  double gains[kMaxBlock], values[kMaxBlock];
  const size_t rowAt = size_t(i) * size_t(s.width) + size_t(s.j0);
  s.kernel->finish(s.pixels + rowAt, 0, means, deviations, s.n, true, 150.0, s.maxGain, s.capped,
                   gains, values);
  for (int32_t l = s.skip; l < s.kernel->width; ++l) {
    if (deviations[l] == 0.0) continue;  // a flat window: its variance is 0
    s.out[rowAt + size_t(l)] = kOpaqueBlack + uint32_t(values[l]) * 0x010101u;
  }
}

void wordEnhanceStrips(const BlockKernels& kernels, const Argb* pixels, Argb* out,
                       int32_t width, const Region& region, int32_t radius, double maxGain) {
  const int32_t side = 2 * radius + 1;
  const double n = double(side * side);
  const double capped = cappedDeviations(n, true, 150.0, maxGain);
  auto strip = [&](int32_t j0, const BlockKernel& k, int32_t skip) {
    StripOutput output{&k, pixels, out, width, j0, skip, n, maxGain, capped};
    k.textStrip(pixels, width, region.first, region.rowEnd, radius, j0, finishStripRow, &output);
  };
  auto single = [&](int32_t j) {
    for (int32_t i = region.first; i < region.rowEnd; ++i) {
      enhancePixelReference(pixels, out, width, radius, maxGain, i, j);
    }
  };
  coverRow(kernels, region.first, region.colEnd, strip, single);
}

void wordEnhanceBlocked(const BlockKernels& kernels, const Argb* pixels, Argb* out,
                        int32_t width, const Region& region, int32_t radius, double maxGain) {
  if (stripFits(radius, kernels.wide.width)) {
    wordEnhanceStrips(kernels, pixels, out, width, region, radius, maxGain);
  } else {
    wordEnhanceRows(kernels, pixels, out, width, region, radius, maxGain);
  }
}

}  // namespace

void wordEnhance(const Argb* pixels, Argb* out, int32_t width, int32_t height, int32_t radius,
                 int32_t maxGain, simd::Target target) {
  const Region region = regionOf(width, height, radius);
  if (region.empty()) return;
  BlockKernels kernels;
  if (blockKernelsFor(target, &kernels)) {
    wordEnhanceBlocked(kernels, pixels, out, width, region, radius, double(maxGain));
  } else {
    wordEnhanceReference(pixels, out, width, region, radius, double(maxGain));
  }
}

}  // namespace bmp::enhance
