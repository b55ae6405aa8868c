// The print chain on plain buffers: error-diffusion dithering of the green channel, the
// dot byte map (one byte per printer dot, rows padded to the line width) and the packing
// of dot bytes into bits, most significant bit first.
//
// Each step has a straightforward reference form, written exactly as the step is defined
// and kept as the oracle of the tests and the `reference` target, and a vector form
// written once with Highway (print/*_hwy.cpp) that gives the same bytes on every target.
// The functions taking a simd::Target let the tests run every target this processor has;
// the others use the active target.
#pragma once

#include <cstddef>
#include <cstdint>

#include "pixel.h"
#include "simd/targets.h"

namespace bmp {

// ---- doDither --------------------------------------------------------------------------
// In place: every word becomes 0x00000000 (black) or 0x00FFFFFF (white), alpha 0.
void doDitherReference(PixelBuffer picture);
void doDitherOn(simd::Target target, PixelBuffer picture);
void doDither(PixelBuffer picture);

// ---- convertArgbToGrayscale --------------------------------------------------------------
// The dot byte map of a width x height picture into lineWidth x height bytes
// (lineWidth >= width): 1 where blue >= 128 and in the padding, 0 elsewhere.
void convertArgbToGrayscaleReference(const Argb* pixels, int32_t width, int32_t height,
                                     int32_t lineWidth, uint8_t* dots);
// Bytes first .. first + n - 1 of that map into out[0 .. n - 1]; reads only the picture
// rows those bytes come from. width <= lineWidth, lineWidth > 0 when n > 0.
void convertArgbToGrayscaleRange(simd::Target target, const Argb* pixels, int32_t width,
                                 int32_t lineWidth, size_t first, size_t n, uint8_t* out);

// ---- createRawMonochromeData -------------------------------------------------------------
// `length` bytes: dots 8j .. 8j + 7 in byte j, MSB first, a bit set exactly when its dot
// byte is 1, for every complete group of eight; the rest of the bytes 0.
void createRawMonochromeDataReference(const int8_t* dots, int32_t length, uint8_t* packed);
// Bytes first .. first + n - 1 of that result into out[0 .. n - 1]; reads only
// dots[0 .. length - 1].
void createRawMonochromeDataRange(simd::Target target, const int8_t* dots, size_t length,
                                  size_t first, size_t n, uint8_t* out);

}  // namespace bmp
