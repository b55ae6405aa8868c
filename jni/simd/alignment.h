// How many words a vector loop does one at a time before its stores start at a
// vector-aligned address: a vector store that crosses a cache line costs two, which shows
// with 64-byte vectors on pictures too large for the caches (a Java array's elements are
// only 8- or 16-byte aligned).
#pragma once

#include <cstddef>
#include <cstdint>

namespace bmp::simd {

// Words before the first address of `words` that is a multiple of `lanes` words, at most
// `count`; `lanes` is the vector's words (any count, as SVE allows).
inline size_t wordsBeforeAlignment(const uint32_t* words, size_t lanes, size_t count) {
  const size_t misaligned = size_t(reinterpret_cast<uintptr_t>(words) / sizeof(uint32_t)) % lanes;
  const size_t head = misaligned == 0 ? 0 : lanes - misaligned;
  return head < count ? head : count;
}

}  // namespace bmp::simd
