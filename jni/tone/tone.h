// Per-pixel tone filters on plain buffers. Each works in place and changes every word of
// the picture exactly once, so the visiting order does not show in the result.
#pragma once

#include "pixel.h"

namespace bmp {

// Alpha kept, red = green = blue = grayLevel of the word's colour. `source` and `target`
// may be the same memory.
void convertGrayPixels(const Argb* source, Argb* target, size_t count);
void convertGrayReference(const Argb* source, Argb* target, int32_t width, int32_t height);

// 0xFFFFFFFF when R + G + B > 380, else 0xFF000000.
void convertSinglePixels(Argb* pixels, size_t count);
void convertSingleReference(PixelBuffer picture);

// 0xFFFFFFFF when 6966 R + 23436 G + 2366 B >= 127 << 15, else 0xFF000000.
void convertInkPixels(Argb* pixels, size_t count);
void convertInkReference(PixelBuffer picture);

// Low 24 bits inverted, alpha kept.
void convertNegativePixels(Argb* pixels, size_t count);
void convertNegativeReference(PixelBuffer picture);

}  // namespace bmp
