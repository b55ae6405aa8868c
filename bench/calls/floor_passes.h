// The memory-speed passes of the frame floors, each reading its input once and writing
// its output once. They are compiled once per vector width (floor_passes.cpp, built with
// the instruction set's flags), and the floor takes the widest the active target has: a
// pass narrower than the kernel it stands beside would not run at the memory's speed
// where the picture fits in the caches.
#pragma once

#include <cstddef>
#include <cstdint>

#include "simd/targets.h"

namespace bench {

struct FloorPasses {
  void (*rewriteWords)(uint32_t* words, size_t n, uint32_t key);
  void (*copyWords)(const uint32_t* from, uint32_t* to, size_t n, uint32_t key);
  // Both arrays written: `words` in place, `to` from the same words.
  void (*rewriteAndCopyWords)(uint32_t* words, uint32_t* to, size_t n, uint32_t key);
  void (*wordsToBytes)(const uint32_t* from, uint8_t* to, size_t n, uint32_t key);
  // One output byte from each eight input bytes.
  void (*foldEights)(const int8_t* from, uint8_t* to, size_t n, uint32_t key);
};

const FloorPasses& floorPassesFor(bmp::simd::Target target);

}  // namespace bench
