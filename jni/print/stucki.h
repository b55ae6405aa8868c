// The constants of the dithering, in one place for the straightforward form, the
// row-by-row form and the vector kernels: the Stucki kernel's weights (8 4 to the right;
// 2 4 8 4 2 below; 1 2 4 2 1 two rows below; divisor 42), the threshold, the errors that
// are dropped, and the division by 42 done with a multiplication.
#pragma once

#include <cstdint>

namespace bmp::stucki {

struct Tap {
  int32_t dx, dy, k;
};

// In the order the shares are added.
constexpr Tap kTaps[12] = {
    {1, 0, 8},  {2, 0, 4},  {-2, 1, 2}, {-1, 1, 4}, {0, 1, 8},  {1, 1, 4},
    {2, 1, 2},  {-2, 2, 1}, {-1, 2, 2}, {0, 2, 4},  {1, 2, 2},  {2, 2, 1},
};
constexpr int32_t kDivisor = 42;
// A value of at least this becomes white (255), below it black (0).
constexpr int32_t kThreshold = 128;
constexpr int32_t kWhite = 255;
// Errors of this magnitude or less are not spread.
constexpr int32_t kDroppedError = 8;
// Red, green and blue white, alpha 0: the output word of a white pixel.
constexpr int32_t kWhiteWord = 0x00FFFFFF;

// The weight of the neighbour (dx, dy), 0 where the kernel has none.
constexpr int32_t weightAt(int32_t dx, int32_t dy) {
  for (const Tap& t : kTaps) {
    if (t.dx == dx && t.dy == dy) return t.k;
  }
  return 0;
}

constexpr int32_t weightSum() {
  int32_t sum = 0;
  for (const Tap& t : kTaps) sum += t.k;
  return sum;
}
static_assert(weightSum() == kDivisor, "the shares of one error add up to at most the error");

// Every error lies in [-127, 127]: a value receives at most 42/42 of the largest error
// before it, so it stays in [-127, 382], and the nearer of 0 and 255 is within 127 of it.
constexpr int32_t kMaxError = 127;

// Division by 42 without a divide: 1561 = ceil(2^16 / 42), and for 0 <= m < 2520 the
// product m * 1561 / 2^16 overshoots m / 42 by m * 26 / (2^16 * 42), less than the gap
// of 1/42 to the next integer, so floor(m * 1561 / 2^16) = floor(m / 42). C++ division
// by a power of two truncates toward zero, which carries this over to negative m.
constexpr int32_t kRecip42 = 1561;
static_assert(kRecip42 == (65536 + kDivisor - 1) / kDivisor, "ceil(2^16 / 42)");
// The largest k * |err| the diffusion forms: the exactness above needs it below 2520.
constexpr int32_t kLargestProduct = 8 * kMaxError;
static_assert(kLargestProduct < 2520, "the reciprocal is exact over every product");

// trunc(k * e / 42) for k = 1, 2, 4 or 8, from product = e * 1561; exact while
// |k * e| < 2520.
template <int32_t k>
constexpr int32_t shareOf(int32_t product) {
  static_assert(k == 1 || k == 2 || k == 4 || k == 8, "Stucki weights");
  return product / (65536 / k);
}

// trunc(n / 42) for |n| < 2520.
constexpr int32_t truncDiv42(int32_t n) { return shareOf<1>(n * kRecip42); }

}  // namespace bmp::stucki
