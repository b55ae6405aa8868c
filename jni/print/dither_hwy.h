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

// The heights of the vector strips a target's dithering runs, widest first, each for as
// many rows as whole strips of it fit; the rows after them go two at a time.
struct DitherStrips {
  int32_t count;
  int32_t heights[3];
};
using DitherStripsFn = DitherStrips (*)();
extern const simd::PerTarget<DitherStripsFn> kDitherStripHeights;
// The strips at `target`: none for the reference and the targets without vector strips.
DitherStrips ditherStripsOn(simd::Target target);

// The diffusion of rows y .. h - 1 of the plane e (w wide), two rows at a time, with
// the output words written as pixels are decided. Those rows hold green values with
// everything the rows above spread into them.
void diffuseRowsFrom(int32_t* e, int32_t w, int32_t h, int32_t y);

}  // namespace bmp
