// The packing's kernel, one entry per target (see simd/targets.h), and the packing of
// one group of eight dots that every target uses for the last groups.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "simd/targets.h"

namespace bmp {

// out[j] = dots 8j .. 8j + 7 packed MSB first, a bit set exactly where its dot byte is
// 1, for j < groups.
using PackGroupsFn = void (*)(const int8_t* dots, size_t groups, uint8_t* out);
extern const simd::PerTarget<PackGroupsFn> kPackGroups;

// Eight dot bytes read as one 64-bit word (dot 0 in the low byte on the little-endian
// hosts): the bytes equal to 1 become zero bytes, exactly those get their top bit set,
// and one multiplication moves the top bit of byte i to bit 63 - i. No two partial
// products meet (bit 8 i times bit 63 - 9 k lands on 63 + 8 i - 9 k, distinct for
// every i and k), so nothing carries into the top byte but the eight bits.
inline uint8_t packEight(const int8_t* dots) {
  static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "dot 0 is the low byte");
  constexpr uint64_t kOnes = 0x0101010101010101u, kLow7 = 0x7F7F7F7F7F7F7F7Fu;
  uint64_t x;
  std::memcpy(&x, dots, 8);
  x ^= kOnes;
  const uint64_t zero = ~(((x & kLow7) + kLow7) | x | kLow7);  // 0x80 in each zero byte
  return uint8_t(((zero >> 7) * 0x8040201008040201u) >> 56);
}

}  // namespace bmp
