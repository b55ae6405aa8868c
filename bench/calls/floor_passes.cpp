// Built once per width with BMP_FLOOR_PASSES naming the table (see bench/CMakeLists.txt).
// `key` is 0 at run time, which the compiler cannot know, so every element is read and
// written and the loops vectorise to the width the flags allow.
#include <cstring>

#include "floor_passes.h"

namespace bench {
namespace {

void rewriteWords(uint32_t* words, size_t n, uint32_t key) {
  for (size_t i = 0; i < n; ++i) words[i] ^= key;
}

void copyWords(const uint32_t* from, uint32_t* to, size_t n, uint32_t key) {
  for (size_t i = 0; i < n; ++i) to[i] = from[i] ^ key;
}

void rewriteAndCopyWords(uint32_t* words, uint32_t* to, size_t n, uint32_t key) {
  for (size_t i = 0; i < n; ++i) {
    const uint32_t w = words[i] ^ key;
    words[i] = w;
    to[i] = w;
  }
}

void wordsToBytes(const uint32_t* from, uint8_t* to, size_t n, uint32_t key) {
  for (size_t i = 0; i < n; ++i) to[i] = uint8_t(from[i] ^ key);
}

void foldEights(const int8_t* from, uint8_t* to, size_t n, uint32_t key) {
  for (size_t i = 0; i < n; ++i) {
    uint64_t v;
    std::memcpy(&v, from + 8 * i, 8);  // all eight bytes loaded, one kept: a narrowing
    to[i] = uint8_t(v ^ key);
  }
}

}  // namespace

extern const FloorPasses BMP_FLOOR_PASSES = {rewriteWords, copyWords, rewriteAndCopyWords, wordsToBytes,
                                                  foldEights};

}  // namespace bench
