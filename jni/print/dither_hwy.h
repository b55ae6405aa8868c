// The dithering's kernels, one entry per target (see simd/targets.h), and the row-by-row
// form that each of them uses for the rows its vector strips leave over.
#pragma once

#include <cstdint>

#include "pixel.h"
#include "simd/targets.h"

namespace bmp {

// The whole dithering of a picture in place: green pass, diffusion, output words.
using DitherFn = void (*)(PixelBuffer picture);
extern const simd::PerTarget<DitherFn> kDitherKernels;

// The diffusion of rows y .. h - 1 of the plane e (w wide), two rows at a time, with
// the output words written as pixels are decided. Those rows hold green values with
// everything the rows above spread into them.
void diffuseRowsFrom(int32_t* e, int32_t w, int32_t h, int32_t y);

}  // namespace bmp
