// Where the gray level's double sum falls below its exact value for a gray colour.
#pragma once

#include <cstdint>

namespace bmp {

// For a gray colour (R = G = B = v), 30 R + 59 G + 11 B is 100 v, but the double sum of
// grayLevel falls just below v, giving v - 1, exactly for the v whose bit is set here (bit
// v % 32 of word v / 32). The integer gray paths use it to correct such lanes without
// going back to double arithmetic; the exhaustive gray tests pin it.
alignas(32) inline constexpr uint32_t kGrayFallsBelow[8] = {
    0x80310536u, 0xEA800781u, 0x00154001u, 0x54446AA0u,
    0x10008801u, 0x22200111u, 0x9C444402u, 0x3138B090u};

}  // namespace bmp
