// The tone filters' vector kernels, one entry per target (see simd/targets.h). Each
// gives exactly the words of its linear loop in tone.h: whole vectors first, then the
// last few words by the linear loop, so nothing is read or written past `count` words.
#pragma once

#include "pixel.h"
#include "simd/targets.h"

namespace bmp {

// `source` and `target` may be the same memory.
using GrayWordsFn = void (*)(const Argb* source, Argb* target, size_t count);
extern const simd::PerTarget<GrayWordsFn> kGrayWords;

using ThresholdWordsFn = void (*)(Argb* pixels, size_t count);
extern const simd::PerTarget<ThresholdWordsFn> kSingleWords;
extern const simd::PerTarget<ThresholdWordsFn> kInkWords;

}  // namespace bmp
