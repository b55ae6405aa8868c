// convertArgbToGrayscale: one byte per printer dot, the top bit of each pixel's blue
// channel, in rows of lineWidth bytes padded with light dots (1).
#include <algorithm>
#include <cstring>

#include "print/dot_map_hwy.h"
#include "print/print.h"

namespace bmp {

namespace {
uint8_t dotOf(Argb w) { return uint8_t(blueOf(w) >> 7); }

void dotsOneByOne(const Argb* src, size_t n, uint8_t* out) {
  for (size_t i = 0; i < n; ++i) out[i] = dotOf(src[i]);
}
}  // namespace

void convertArgbToGrayscaleReference(const Argb* pixels, int32_t width, int32_t height,
                                     int32_t lineWidth, uint8_t* dots) {
  size_t k = 0;
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      dots[k] = dotOf(pixels[size_t(y) * size_t(width) + size_t(x)]);
      ++k;
    }
    if (lineWidth > width) {
      for (int32_t c = width; c < lineWidth; ++c) dots[k++] = 1;
    }
  }
}

void convertArgbToGrayscaleRange(simd::Target target, const Argb* pixels, int32_t width,
                                 int32_t lineWidth, size_t first, size_t n, uint8_t* out) {
  if (n == 0) return;
  const DotBytesFn dots = simd::kernelFor(kDotBytes, &dotsOneByOne, target);
  const size_t line = size_t(lineWidth), picture = size_t(width);
  size_t row = first / line, column = first % line;
  while (n > 0) {
    size_t take;
    if (column < picture) {
      take = std::min(picture - column, n);
      dots(pixels + row * picture + column, take, out);
    } else {
      take = std::min(line - column, n);
      std::memset(out, 1, take);
    }
    out += take;
    n -= take;
    column += take;
    if (column == line) {
      column = 0;
      ++row;
    }
  }
}

}  // namespace bmp
