// convertSketch: a pencil drawing, the gray picture dodged by its blurred negative.
#include <cmath>

#include "effects/effects.h"
#include "effects/sketch_hwy.h"
#include "spans.h"

namespace bmp {

float buildSketchWeights(float weights[121]) {
  const float m = -0.00125f;  // -1 / (2 sigma^2), sigma 20
  const double scale = double(0.01994711346924305f);  // 1 / (sigma sqrt(2 pi)) as a float
  float sum = 0.0f;
  for (int o = -kSketchReach; o <= kSketchReach; ++o) {
    const float fo = float(o);
    const float e = (fo * m) * fo;
    const float w = float(std::exp(double(e)) * scale);
    weights[o + kSketchReach] = w;
    sum = sum + w;
  }
  return sum;
}

void buildSketchKernel(float kernel[121]) {
  const float sum = buildSketchWeights(kernel);
  for (int i = 0; i < kSketchTaps; ++i) kernel[i] = kernel[i] / sum;
}

uint32_t colourDodge(uint32_t g, uint32_t b) {
  if (b >= 255) return 0;
  const uint32_t r = g + (b * g) / (255 - b);
  return r > 255 ? 255 : r;
}

namespace {

// One blurred element: the in-range taps of `line` (n elements `stride` apart) around
// position i, each product rounded before it is added, Z renormalising at the ends.
uint32_t blurAt(const Argb* line, int32_t n, size_t stride, int32_t i, const float* k) {
  float a = 0.0f;
  float z = 0.0f;
  for (int o = -kSketchReach; o <= kSketchReach; ++o) {
    // Tested before i + o is formed: it overflows within 60 of the end of a line of
    // 2^31 - 1.
    if (!spans::offsetInside(i, o, n)) continue;
    const int32_t j = i + o;
    const float v = float(line[size_t(j) * stride]);
    a = a + v * k[o + kSketchReach];
    z = z + k[o + kSketchReach];
  }
  // 0 <= a / z < 256 (a value never exceeds 255 and z is the sum of the same weights).
  return uint32_t(a / z);
}

}  // namespace

// The definition: gray and inverted gray, a horizontal then a vertical pass, each in
// place (left and upper taps read values the pass has already replaced), then the dodge.
void convertSketchReference(Argb* out, PixelBuffer p) {
  if (p.empty()) return;
  const size_t n = p.count();
  for (size_t i = 0; i < n; ++i) {
    const uint32_t g = uint32_t(grayLevelOf(p.pixels[i]));
    p.pixels[i] = 255 - g;
    out[i] = g;
  }
  float k[kSketchTaps];
  buildSketchKernel(k);
  for (int32_t y = 0; y < p.height; ++y) {
    Argb* row = &p.at(0, y);
    for (int32_t x = 0; x < p.width; ++x) row[x] = blurAt(row, p.width, 1, x, k);
  }
  for (int32_t x = 0; x < p.width; ++x) {
    Argb* column = &p.at(x, 0);
    for (int32_t y = 0; y < p.height; ++y) {
      column[size_t(y) * size_t(p.width)] = blurAt(column, p.height, size_t(p.width), y, k);
    }
  }
  for (size_t i = 0; i < n; ++i) out[i] = kOpaqueBlack | colourDodge(out[i], p.pixels[i]) * 0x010101u;
}

void colourDodgePixels(Argb* out, const Argb* blurred, size_t n) {
  for (size_t i = 0; i < n; ++i) out[i] = kOpaqueBlack | colourDodge(out[i], blurred[i]) * 0x010101u;
}

void convertSketch(Argb* out, PixelBuffer pixels) {
  simd::activeKernel(kSketchPixels, &convertSketchReference)(out, pixels);
}

}  // namespace bmp
