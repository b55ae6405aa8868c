// The vector kernels of relief and stroke, one entry per target (see simd/targets.h).
// Each gives exactly the words of its reference form in effects.h.
#pragma once

#include <cstdint>

#include "pixel.h"
#include "simd/targets.h"

namespace bmp {

// The whole relief pass, in place (as convertReliefReference).
using ReliefPictureFn = void (*)(PixelBuffer picture);
extern const simd::PerTarget<ReliefPictureFn> kReliefPicture;

// dst[i] = the relief word of cur[i] against ref[i] (alpha of cur[i]) for i < n, by the
// row loop the relief pass runs; dst may be cur, never ref.
using ReliefRowFn = void (*)(const Argb* cur, const Argb* ref, Argb* dst, size_t n);
extern const simd::PerTarget<ReliefRowFn> kReliefRow;

// The whole stroke (as convertStrokeReference): gray in place, then the strength words.
using StrokePictureFn = void (*)(PixelBuffer picture, Argb* out, bool lightEdges);
extern const simd::PerTarget<StrokePictureFn> kStrokePicture;

}  // namespace bmp
