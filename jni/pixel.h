// The ARGB word, the PixelBuffer view and the gray formula shared by the filters.
#pragma once

#include <cstddef>
#include <cstdint>

namespace bmp {

// A pixel as the Java side holds it: alpha in bits 24-31, red 16-23, green 8-15,
// blue 0-7. Always handled as unsigned so that shifts never sign-extend.
using Argb = uint32_t;

constexpr Argb kOpaqueWhite = 0xFFFFFFFFu;
constexpr Argb kOpaqueBlack = 0xFF000000u;

constexpr uint32_t alphaOf(Argb w) { return w >> 24; }
constexpr uint32_t redOf(Argb w) { return (w >> 16) & 0xFFu; }
constexpr uint32_t greenOf(Argb w) { return (w >> 8) & 0xFFu; }
constexpr uint32_t blueOf(Argb w) { return w & 0xFFu; }

// The word with alpha `a` and the level `v` (0-255) in red, green and blue.
constexpr Argb grayWord(uint32_t a, uint32_t v) { return (a << 24) | (v * 0x010101u); }

// Non-owning view of a row-major picture; `width` is also the row stride.
struct PixelBuffer {
  Argb* pixels;
  int32_t width;
  int32_t height;

  bool empty() const { return width <= 0 || height <= 0; }
  size_t count() const { return empty() ? 0 : size_t(width) * size_t(height); }
  size_t index(int32_t x, int32_t y) const { return size_t(y) * size_t(width) + size_t(x); }
  Argb& at(int32_t x, int32_t y) const { return pixels[index(x, y)]; }
};

// (R*0.3 + G*0.59) + B*0.11 in double precision, every product rounded before it is
// added, truncated toward zero. The grouping is part of the result: the library is
// built with -ffp-contract=off so that no compiler fuses these into multiply-adds.
// Callers pass channel bytes or channel differences; the sum then stays far inside
// the int32 range, so the conversion is always defined.
inline int32_t grayLevel(int32_t r, int32_t g, int32_t b) {
  const double redPart = double(r) * 0.3;
  const double greenPart = double(g) * 0.59;
  const double bluePart = double(b) * 0.11;
  const double sum = (redPart + greenPart) + bluePart;
  return int32_t(sum);
}

inline int32_t grayLevelOf(Argb w) {
  return grayLevel(int32_t(redOf(w)), int32_t(greenOf(w)), int32_t(blueOf(w)));
}

}  // namespace bmp
