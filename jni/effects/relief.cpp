// Relief: a gray embossing from each pixel's difference to an earlier pixel, in its
// straightforward form (the vector form is relief_hwy.cpp).
#include "effects/effects.h"

namespace bmp {

uint32_t reliefLevel(Argb cur, Argb ref) {
  // Offset differences lie in -127 .. 383; grayLevel of them in -127 .. 383 as well.
  const int32_t dr = int32_t(redOf(cur)) - int32_t(redOf(ref)) + 128;
  const int32_t dg = int32_t(greenOf(cur)) - int32_t(greenOf(ref)) + 128;
  const int32_t db = int32_t(blueOf(cur)) - int32_t(blueOf(ref)) + 128;
  const int32_t v = grayLevel(dr, dg, db);
  return uint32_t(v < 0 ? 0 : v > 255 ? 255 : v);
}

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
