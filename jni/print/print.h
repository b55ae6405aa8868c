// The print chain on plain buffers: error-diffusion dithering of the green channel, the
// dot byte map (one byte per printer dot, rows padded to the line width) and the packing
// of dot bytes into bits, most significant bit first.
//
// Each step has a straightforward reference form, written exactly as the step is defined
// and kept as the portable path and the oracle of the tests, and an optimised form that
// gives the same bytes. The optimised forms take the vector level explicitly so that
// tests can run every level this processor has; the unsuffixed names use cpu::best().
#pragma once

#include <cstddef>
#include <cstdint>

#include "cpu.h"
#include "pixel.h"

namespace bmp {

// ---- doDither --------------------------------------------------------------------------
// In place: every word becomes 0x00000000 (black) or 0x00FFFFFF (white), alpha 0.
void doDitherReference(PixelBuffer picture);
void doDitherWith(cpu::Level level, PixelBuffer picture);
inline void doDither(PixelBuffer picture) { doDitherWith(cpu::best(), picture); }
// Rows per strip of the vector diffusion at `level`; 0 where the level has no strips.
int32_t ditherStripRows(cpu::Level level);

// Division by 42 without a divide: 1561 = ceil(2^16 / 42), and for 0 <= m < 2520 the
// product m * 1561 / 2^16 overshoots m / 42 by m * 26 / (2^16 * 42), less than the gap
// of 1/42 to the next integer, so floor(m * 1561 / 2^16) = floor(m / 42). C++ division
// by a power of two truncates toward zero, which carries this over to negative m.
constexpr uint32_t kRecip42 = 1561;

// trunc(k * e / 42) for k = 1, 2, 4 or 8, from product = e * 1561; exact while
// |k * e| < 2520 (the diffusion needs |k * e| <= 8 * 127).
template <int k>
inline int32_t shareOf(int32_t product) {
  static_assert(k == 1 || k == 2 || k == 4 || k == 8, "Stucki weights");
  return product / (65536 / k);
}

// trunc(n / 42) for |n| < 2520.
int32_t truncDiv42(int32_t n);

// ---- convertArgbToGrayscale --------------------------------------------------------------
// The dot byte map of a width x height picture into lineWidth x height bytes
// (lineWidth >= width): 1 where blue >= 128 and in the padding, 0 elsewhere.
void convertArgbToGrayscaleReference(const Argb* pixels, int32_t width, int32_t height,
                                     int32_t lineWidth, uint8_t* dots);
// Bytes first .. first + n - 1 of that map into out[0 .. n - 1]; reads only the picture
// rows those bytes come from. width <= lineWidth, lineWidth > 0 when n > 0.
void convertArgbToGrayscaleRange(cpu::Level level, const Argb* pixels, int32_t width,
                                 int32_t lineWidth, size_t first, size_t n, uint8_t* out);

// ---- createRawMonochromeData -------------------------------------------------------------
// `length` bytes: dots 8j .. 8j + 7 in byte j, MSB first, a bit set exactly when its dot
// byte is 1, for every complete group of eight; the rest of the bytes 0.
void createRawMonochromeDataReference(const int8_t* dots, int32_t length, uint8_t* packed);
// Bytes first .. first + n - 1 of that result into out[0 .. n - 1]; reads only
// dots[0 .. length - 1].
void createRawMonochromeDataRange(cpu::Level level, const int8_t* dots, size_t length,
                                  size_t first, size_t n, uint8_t* out);

}  // namespace bmp
