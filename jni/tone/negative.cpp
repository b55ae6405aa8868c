// convertNegative: red, green and blue inverted, alpha kept.
#include "tone/tone.h"

namespace bmp {

void convertNegativeReference(PixelBuffer p) {
  for (int32_t x = 0; x < p.width; ++x) {
    for (int32_t y = 0; y < p.height; ++y) p.at(x, y) ^= 0x00FFFFFFu;
  }
}

void convertNegativePixels(Argb* pixels, size_t count) {
  for (size_t i = 0; i < count; ++i) pixels[i] ^= 0x00FFFFFFu;
}

}  // namespace bmp
