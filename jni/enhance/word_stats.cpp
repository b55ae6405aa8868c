// Text-window statistics: mean and variance of the blue channel over a rectangle, both
// divided by the pixel count twice (sum / N / N). Exported for other native code and
// used as the definition of wordEnhance's window statistics.
#include "BmpJniUtilDither.h"
#include "enhance/window_math.h"
#include "export.h"

using bmp::enhance::elementIndex;
using bmp::enhance::pixelCount;

extern "C" {

BMP_EXPORT double GetAvgOfWordEnhance(const WindowRect* rect, int32_t width,
                                      const uint32_t* pixels) {
  double sum = 0.0;
  for (int32_t r = 0; r < rect->height; ++r) {
    for (int32_t k = 0; k < rect->width; ++k) {
      sum += double(pixels[elementIndex(*rect, width, r, k)] & 0xFFu);
    }
  }
  const double n = double(pixelCount(*rect));
  return sum / n / n;
}

BMP_EXPORT double GetVarianceOfWordEnhance(const WindowRect* rect, int32_t width,
                                           const uint32_t* pixels, double mean) {
  double sum = 0.0;
  for (int32_t r = 0; r < rect->height; ++r) {
    for (int32_t k = 0; k < rect->width; ++k) {
      const double d = double(pixels[elementIndex(*rect, width, r, k)] & 0xFFu) - mean;
      sum += d * d;
    }
  }
  const double n = double(pixelCount(*rect));
  return sum / n / n;
}

}  // extern "C"
