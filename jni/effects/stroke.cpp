// Edge stroke: an outline drawing from the Sobel strength of the gray picture, in its
// straightforward form (the vector form is stroke_hwy.cpp).
#include "effects/effects.h"

namespace bmp {

namespace {

int32_t absOf(int32_t v) { return v < 0 ? -v : v; }

// The strength at an interior pixel; `g` is the gray level at (x + dx, y + dy).
template <typename Gray>
uint32_t sobelStrength(Gray g) {
  const int32_t vertical = (g(-1, 1) + 2 * g(0, 1) + g(1, 1)) - (g(-1, -1) + 2 * g(0, -1) + g(1, -1));
  const int32_t horizontal = (g(-1, -1) + 2 * g(-1, 0) + g(-1, 1)) - (g(1, -1) + 2 * g(1, 0) + g(1, 1));
  const int32_t s = absOf(vertical) + absOf(horizontal);
  return uint32_t(s > 255 ? 255 : s);
}

}  // namespace

// Three passes, as the method is defined: gray in place, levels into `out`, then words.
void convertStrokeReference(PixelBuffer p, Argb* out, bool lightEdges) {
  if (p.empty()) return;
  for (int32_t y = 0; y < p.height; ++y) {
    for (int32_t x = 0; x < p.width; ++x) {
      Argb& w = p.at(x, y);
      w = grayWord(alphaOf(w), uint32_t(grayLevelOf(w)));
    }
  }
  for (int32_t y = 0; y < p.height; ++y) {
    for (int32_t x = 0; x < p.width; ++x) {
      uint32_t s = 0;
      if (y > 0 && y < p.height - 1 && x > 0 && x < p.width - 1) {
        s = sobelStrength([&](int dx, int dy) { return int32_t(blueOf(p.at(x + dx, y + dy))); });
      }
      out[p.index(x, y)] = lightEdges ? s : 255 - s;
    }
  }
  const size_t n = p.count();
  for (size_t i = 0; i < n; ++i) out[i] *= 0x10101u;
}

}  // namespace bmp
