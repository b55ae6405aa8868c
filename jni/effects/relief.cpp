// Relief: a gray embossing from each pixel's difference to an earlier pixel, in its
// straightforward form (the vector form is relief_hwy.cpp).
#include "effects/effects.h"

namespace bmp {

namespace {
Argb reliefWord(Argb cur, Argb ref) { return grayWord(alphaOf(cur), reliefLevel(cur, ref)); }
}  // namespace

// The definition: one pass in the column-major sequence, in place, carrying the
// unchanged words of the last two visited pixels.
void convertReliefReference(PixelBuffer p) {
  if (p.empty()) return;
  Argb older = 0;
  Argb newer = p.pixels[0];
  for (int32_t x = 0; x < p.width; ++x) {
    for (int32_t y = 0; y < p.height; ++y) {
      Argb& pixel = p.at(x, y);
      const Argb cur = pixel;
      pixel = reliefWord(cur, older);
      older = newer;
      newer = cur;
    }
  }
}

}  // namespace bmp
