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

namespace bmp::enhance {

// A non-negative integer below 2^53 (a window or picture sum: at most 255 × 2^31) as a
// double, exactly. 32-bit ARM has no instruction for a 64-bit integer, so the compiler
// would call a soft-float helper; its 32-bit conversions are in hardware, and from two
// halves the result is still exact: hi × 2^32 is a product of a value below 2^21 and a
// power of two, and the sum is an integer below 2^53, which a double holds as it is.
inline double exactDouble(uint64_t v) {
#if defined(__arm__)
  return double(uint32_t(v >> 32)) * 4294967296.0 + double(uint32_t(v));
#else
  return double(int64_t(v));  // signed: one instruction on x86-64
#endif
}

}  // namespace bmp::enhance
