// Photo-window statistics: plain mean and population variance of one colour channel over
// a rectangle. Exported for other native code; ImageEnhance's reference form uses them.
#include "BmpJniUtilDither.h"
#include "enhance/window_math.h"
#include "export.h"

using bmp::enhance::elementIndex;
using bmp::enhance::pixelCount;

namespace {

// The channel's byte in the little-endian byte view of a word: red 2, green 1, blue 0.
// -1 for a selector that names no channel: then no element adds anything.
int byteOfChannel(int32_t channel) {
  switch (channel) {
    case 0: return 2;
    case 1: return 1;
    case 2: return 0;
    default: return -1;
  }
}

}  // namespace

extern "C" {

BMP_EXPORT double GetAvgOfImageEnhance(const WindowRect* rect, int32_t width,
                                       const uint8_t* pixels, int32_t channel) {
  double sum = 0.0;
  const int byte = byteOfChannel(channel);
  if (byte >= 0) {
    for (int32_t r = 0; r < rect->height; ++r) {
      for (int32_t k = 0; k < rect->width; ++k) {
        sum += double(pixels[elementIndex(*rect, width, r, k) * 4 + byte]);
      }
    }
  }
  return sum / double(pixelCount(*rect));
}

BMP_EXPORT double GetVarianceOfImageEnhance(const WindowRect* rect, int32_t width,
                                            const uint8_t* pixels, int32_t channel,
                                            double mean) {
  double sum = 0.0;
  const int byte = byteOfChannel(channel);
  if (byte >= 0) {
    for (int32_t r = 0; r < rect->height; ++r) {
      for (int32_t k = 0; k < rect->width; ++k) {
        const double d = double(pixels[elementIndex(*rect, width, r, k) * 4 + byte]) - mean;
        sum += d * d;
      }
    }
  }
  return sum / double(pixelCount(*rect));
}

}  // extern "C"
