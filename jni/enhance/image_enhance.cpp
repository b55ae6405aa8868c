// ImageEnhance: each colour channel of a photograph pushed away from its window mean by a
// gain that grows with the channel's variance over the whole picture, shrinks with its
// spread inside the window and is capped by maxGain. Every gain used is logged.
#include <cmath>
#include <cstring>

#include "enhance/block_stats.h"
#include "enhance/enhance.h"
#include "enhance/window_math.h"
#include "log_line.h"

namespace bmp::enhance {

namespace {

constexpr int kChannels = 3;
// Red, green, blue: the selectors of the photo statistics and the shifts of the word.
constexpr int32_t kSelector[kChannels] = {0, 1, 2};
constexpr unsigned kShift[kChannels] = {16, 8, 0};

// The per-channel lines "ImageEnhance1 %f" (red), 2 (green) and 3 (blue). Each channel's
// text is made again only when its gain's bits change: capped gains, the common case,
// repeat one text for pixel after pixel.
class GainLines {
 public:
  void write(int channel, double gain) {
    uint64_t bits;
    std::memcpy(&bits, &gain, sizeof bits);
    log::Line& line = lines_[channel];
    if (!made_[channel] || bits != bits_[channel]) {
      constexpr const char* kLabel[kChannels] = {"ImageEnhance1 ", "ImageEnhance2 ",
                                                 "ImageEnhance3 "};
      line.clear();
      line.text(kLabel[channel]).fixed6(gain);
      bits_[channel] = bits;
      made_[channel] = true;
    }
    log::info(line);
  }

 private:
  log::Line lines_[kChannels];
  uint64_t bits_[kChannels] = {};
  bool made_[kChannels] = {};
};

// The new value of one channel, logging the gain when the window is not flat.
uint32_t channelValue(int channel, uint32_t v, double mean, double variance, double weight,
                      double maxGain, GainLines& lines) {
  if (variance == 0.0) return v;
  double gain = weight / std::sqrt(variance);
  if (maxGain < gain) gain = maxGain;
  const double t = (double(v) - mean) * gain + mean;
  lines.write(channel, gain);
  return clampToByte(t);
}

struct Weights {
  double w[kChannels];
};

// 100 × the channel's variance over the whole picture.
Weights weightsReference(const Argb* pixels, int32_t width, int32_t height) {
  const WindowRect all{0, 0, width, height};
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(pixels);
  Weights weights;
  for (int c = 0; c < kChannels; ++c) {
    const double mean = GetAvgOfImageEnhance(&all, width, bytes, kSelector[c]);
    weights.w[c] = GetVarianceOfImageEnhance(&all, width, bytes, kSelector[c], mean) * 100.0;
  }
  return weights;
}

// The same doubles: the sums are exact integers, and the three squared-deviation sums run
// side by side, each in the picture's order.
Weights weightsFast(const Argb* pixels, int32_t width, int32_t height) {
  const size_t count = size_t(width) * size_t(height);
  uint64_t sums[kChannels] = {0, 0, 0};
  for (size_t i = 0; i < count; ++i) {
    for (int c = 0; c < kChannels; ++c) sums[c] += (pixels[i] >> kShift[c]) & 0xFFu;
  }
  const WindowRect all{0, 0, width, height};
  const double n = double(pixelCount(all));
  double means[kChannels], acc[kChannels] = {0.0, 0.0, 0.0};
  for (int c = 0; c < kChannels; ++c) means[c] = exactDouble(sums[c]) / n;
  for (size_t i = 0; i < count; ++i) {
    for (int c = 0; c < kChannels; ++c) {
      const double d = double((pixels[i] >> kShift[c]) & 0xFFu) - means[c];
      acc[c] += d * d;
    }
  }
  Weights weights;
  for (int c = 0; c < kChannels; ++c) weights.w[c] = acc[c] / n * 100.0;
  return weights;
}

void enhancePixelReference(const Argb* pixels, Argb* out, int32_t width, int32_t radius,
                           const Weights& weights, double maxGain, GainLines& lines, int32_t y,
                           int32_t x) {
  const int32_t side = 2 * radius + 1;
  const WindowRect rect{x - radius, y - radius, side, side};
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(pixels);
  const size_t at = size_t(y) * size_t(width) + size_t(x);
  const Argb p = pixels[at];
  Argb word = kOpaqueBlack;
  for (int c = 0; c < kChannels; ++c) {
    const double mean = GetAvgOfImageEnhance(&rect, width, bytes, kSelector[c]);
    const double variance = GetVarianceOfImageEnhance(&rect, width, bytes, kSelector[c], mean);
    const uint32_t v = (p >> kShift[c]) & 0xFFu;
    word |= channelValue(c, v, mean, variance, weights.w[c], maxGain, lines) << kShift[c];
  }
  out[at] = word;
}

void imageEnhanceReference(const Argb* pixels, Argb* out, int32_t width, int32_t height,
                           const Region& region, int32_t radius, double maxGain) {
  const Weights weights = weightsReference(pixels, width, height);
  GainLines lines;
  for (int32_t y = region.first; y < region.rowEnd; ++y) {
    for (int32_t x = region.first; x < region.colEnd; ++x) {
      enhancePixelReference(pixels, out, width, radius, weights, maxGain, lines, y, x);
    }
  }
}

void imageEnhanceBlocked(const BlockKernels& kernels, const Argb* pixels, Argb* out,
                         int32_t width, int32_t height, const Region& region, int32_t radius,
                         double maxGain) {
  const Weights weights = weightsFast(pixels, width, height);
  const int32_t side = 2 * radius + 1;
  const double area = double(side * side);
  double capped[kChannels];
  for (int c = 0; c < kChannels; ++c) {
    capped[c] = cappedDeviations(area, false, weights.w[c], maxGain);
  }
  const bool widened = WidenedRun::fits(side, kernels.wide.width);
  GainLines lines;
  for (int32_t y = region.first; y < region.rowEnd; ++y) {
    const Argb* windowRow = pixels + size_t(y - radius) * size_t(width);
    const size_t rowAt = size_t(y) * size_t(width);
    // Window sums, and the widened window rows where a run of them fits, shared by the
    // blocks of a run.
    RowSums sums[kChannels] = {
        {kernels.runSums, windowRow, width, side, kShift[0], region.colEnd},
        {kernels.runSums, windowRow, width, side, kShift[1], region.colEnd},
        {kernels.runSums, windowRow, width, side, kShift[2], region.colEnd}};
    WidenedRun runs[kChannels] = {
        {kernels, windowRow, width, side, kShift[0], region.colEnd},
        {kernels, windowRow, width, side, kShift[1], region.colEnd},
        {kernels, windowRow, width, side, kShift[2], region.colEnd}};
    auto block = [&](int32_t x0, const BlockKernel& k, int32_t skip) {
      double deviations[kChannels][kMaxBlock], gains[kChannels][kMaxBlock];
      double values[kChannels][kMaxBlock];
      const Argb* topLeft = windowRow + (x0 - radius);
      const Argb* centre = pixels + rowAt + size_t(x0);
      for (int c = 0; c < kChannels; ++c) {
        double means[kMaxBlock];
        if (widened) {
          WidenedRun& run = runs[c];
          run.select(x0, k.width);
          k.means(run.sums(), area, false, means);
          k.runDeviations(run.rows(), run.span(), side, means, deviations[c]);
        } else {
          k.means(sums[c].of(x0, k.width), area, false, means);
          k.deviations(topLeft, width, side, kShift[c], means, deviations[c]);
        }
        k.finish(centre, kShift[c], means, deviations[c], area, false, weights.w[c], maxGain,
                 capped[c], gains[c], values[c]);
      }
      // Pixel by pixel, so that the log lines keep their order. The output row and the
      // block's end sit in locals, which the compiler need not read again after each log
      // call.
      Argb* const outRow = out + rowAt + size_t(x0);
      const int32_t blockEnd = k.width;
      for (int32_t l = skip; l < blockEnd; ++l) {
        const Argb p = centre[l];
        Argb word = kOpaqueBlack;
        for (int c = 0; c < kChannels; ++c) {
          uint32_t v = (p >> kShift[c]) & 0xFFu;
          if (deviations[c][l] != 0.0) {  // else a flat window: its variance is 0
            lines.write(c, gains[c][l]);
            v = uint32_t(values[c][l]);
          }
          word |= v << kShift[c];
        }
        outRow[l] = word;
      }
    };
    auto single = [&](int32_t x) {
      enhancePixelReference(pixels, out, width, radius, weights, maxGain, lines, y, x);
    };
    coverRow(kernels, region.first, region.colEnd, block, single);
  }
}

}  // namespace

void imageEnhance(const Argb* pixels, Argb* out, int32_t width, int32_t height, int32_t radius,
                  int32_t maxGain, simd::Target target) {
  // A negative radius would start the region before the first row and column; it is
  // treated like a radius too large for the picture.
  const Region region = regionOf(width, height, radius);
  if (region.empty()) return;
  BlockKernels kernels;
  if (blockKernelsFor(target, &kernels)) {
    imageEnhanceBlocked(kernels, pixels, out, width, height, region, radius, double(maxGain));
  } else {
    imageEnhanceReference(pixels, out, width, height, region, radius, double(maxGain));
  }
}

}  // namespace bmp::enhance
