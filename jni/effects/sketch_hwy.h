// The pencil sketch's vector kernels, one entry per target (see simd/targets.h).
#pragma once

#include <cstddef>

#include "pixel.h"
#include "simd/targets.h"

namespace bmp {

// The whole sketch of `pixels` into `out`, as convertSketchReference defines it.
using SketchFn = void (*)(Argb* out, PixelBuffer pixels);
extern const simd::PerTarget<SketchFn> kSketchPixels;

// out[i] = the opaque gray word of colourDodge(out[i], blurred[i]) for i < n, the lanes
// computed as the sketch's last loop computes them.
using DodgeFn = void (*)(Argb* out, const Argb* blurred, size_t n);
extern const simd::PerTarget<DodgeFn> kDodgeWords;

}  // namespace bmp
