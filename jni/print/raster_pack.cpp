// createRawMonochromeData: dot bytes packed eight to a byte, most significant bit first;
// the result is as long as the input, its bytes past the packed ones 0.
#include <algorithm>
#include <cstring>

#include "print/print.h"
#include "print/raster_pack_hwy.h"

namespace bmp {

void createRawMonochromeDataReference(const int8_t* dots, int32_t length, uint8_t* packed) {
  for (int32_t i = 0; i < length; ++i) packed[i] = 0;
  uint32_t a = 0;
  for (int32_t i = 0; i < length; ++i) {
    if (dots[i] == 1) a |= 1u << (7 - i % 8);
    if (i % 8 == 7) {
      packed[i / 8] = uint8_t(a);
      a = 0;
    }
  }
}

namespace {

void packBitByBit(const int8_t* dots, size_t groups, uint8_t* out) {
  for (size_t j = 0; j < groups; ++j) {
    uint32_t a = 0;
    for (int b = 0; b < 8; ++b) a |= uint32_t(dots[8 * j + size_t(b)] == 1) << (7 - b);
    out[j] = uint8_t(a);
  }
}

}  // namespace

void createRawMonochromeDataRange(simd::Target target, const int8_t* dots, size_t length,
                                  size_t first, size_t n, uint8_t* out) {
  const size_t groups = length / 8;
  // first + n is at most the result's length, a jint.
  const size_t packedEnd = std::min(first + n, groups);
  size_t done = 0;
  if (first < packedEnd) {
    done = packedEnd - first;
    simd::kernelFor(kPackGroups, &packBitByBit, target)(dots + 8 * first, done, out);
  }
  // n == 0 may come with out == nullptr (an empty result has no storage).
  if (n > done) std::memset(out + done, 0, n - done);
}

}  // namespace bmp
