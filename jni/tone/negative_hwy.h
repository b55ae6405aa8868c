// The negative's vector kernel, one entry per target (see simd/targets.h).
#pragma once

#include "pixel.h"
#include "simd/targets.h"

namespace bmp {

using NegativeWordsFn = void (*)(Argb* pixels, size_t count);
extern const simd::PerTarget<NegativeWordsFn> kNegativeWords;

}  // namespace bmp
