// Integer helpers shared by the window statistics.
#pragma once

#include <cstdint>

#include "BmpJniUtilDither.h"

namespace bmp::enhance {

// width × height as a 32-bit signed product. The product wraps modulo 2^32 (through
// unsigned arithmetic, so no signed overflow), as the statistics define it.
inline int32_t pixelCount(const WindowRect& rect) {
  const uint32_t product = uint32_t(rect.width) * uint32_t(rect.height);
  return int32_t(product);  // modular reinterpretation on every target compiler
}

// The element at row r, column k of the rectangle, formed in 64 bits from the
// sign-extended fields so that a large picture's index does not wrap at 32 bits.
// Bounded by about 2^63 - 2^31 for any 32-bit inputs, so it never overflows.
inline int64_t elementIndex(const WindowRect& rect, int32_t stride, int32_t r, int32_t k) {
  return (int64_t(rect.y) + r) * int64_t(stride) + int64_t(rect.x) + k;
}

}  // namespace bmp::enhance
