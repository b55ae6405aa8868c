// The dot byte map's kernel, one entry per target (see simd/targets.h).
#pragma once

#include <cstddef>
#include <cstdint>

#include "pixel.h"
#include "simd/targets.h"

namespace bmp {

// out[i] = bit 7 of the blue channel of src[i], for i < n.
using DotBytesFn = void (*)(const Argb* src, size_t n, uint8_t* out);
extern const simd::PerTarget<DotBytesFn> kDotBytes;

}  // namespace bmp
