/*
 * Picks the table of floor passes for a vector target: AVX3 and AVX2 get their own on x86, others
 * the baseline.
 */
#include "floor_passes.h"

namespace bench {

extern const FloorPasses kFloorBaseline;
#if BMP_FLOOR_X86
extern const FloorPasses kFloorAvx2, kFloorAvx3;
#endif

const FloorPasses& floorPassesFor(bmp::simd::Target target) {
#if BMP_FLOOR_X86
  if (target == bmp::simd::Target::AVX3) return kFloorAvx3;
  if (target == bmp::simd::Target::AVX2) return kFloorAvx2;
#endif
  (void)target;
  return kFloorBaseline;
}

}  // namespace bench
