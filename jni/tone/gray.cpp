// convertGray: every colour replaced by its gray level, alpha kept.
#include "tone/tone.h"

namespace bmp {

namespace {
Argb grayOf(Argb w) { return grayWord(alphaOf(w), uint32_t(grayLevelOf(w))); }
}  // namespace

// Column by column, as the method is defined; each word depends only on itself.
void convertGrayReference(const Argb* source, Argb* target, int32_t width, int32_t height) {
  for (int32_t x = 0; x < width; ++x) {
    for (int32_t y = 0; y < height; ++y) {
      const size_t i = size_t(y) * size_t(width) + size_t(x);
      target[i] = grayOf(source[i]);
    }
  }
}

void convertGrayPixels(const Argb* source, Argb* target, size_t count) {
  for (size_t i = 0; i < count; ++i) target[i] = grayOf(source[i]);
}

}  // namespace bmp
