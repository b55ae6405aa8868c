// convertSingle and convertInk: two-level pictures from a fixed threshold per pixel.
#include "tone/tone.h"

namespace bmp {

namespace {

Argb singleOf(Argb w) {
  const uint32_t sum = redOf(w) + greenOf(w) + blueOf(w);
  return sum > 380 ? kOpaqueWhite : kOpaqueBlack;
}

// BT.709 luma in units of 1/32768; at most 8,355,840, so 32 bits never overflow.
Argb inkOf(Argb w) {
  const uint32_t luma = 6966u * redOf(w) + 23436u * greenOf(w) + 2366u * blueOf(w);
  return luma >= 127u * 32768u ? kOpaqueWhite : kOpaqueBlack;
}

template <Argb (*Level)(Argb)>
void columnByColumn(PixelBuffer p) {
  for (int32_t x = 0; x < p.width; ++x) {
    for (int32_t y = 0; y < p.height; ++y) p.at(x, y) = Level(p.at(x, y));
  }
}

}  // namespace

void convertSingleReference(PixelBuffer picture) { columnByColumn<singleOf>(picture); }
void convertInkReference(PixelBuffer picture) { columnByColumn<inkOf>(picture); }

void convertSinglePixels(Argb* pixels, size_t count) {
  for (size_t i = 0; i < count; ++i) pixels[i] = singleOf(pixels[i]);
}

void convertInkPixels(Argb* pixels, size_t count) {
  for (size_t i = 0; i < count; ++i) pixels[i] = inkOf(pixels[i]);
}

}  // namespace bmp
