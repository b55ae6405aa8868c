// Draws values from a fuzz input; once the input is used up every draw gives 0.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace robust {

class FuzzInput {
 public:
  FuzzInput(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  uint8_t u8() { return pos_ < size_ ? data_[pos_++] : 0; }
  uint16_t u16() {
    const uint16_t low = u8();
    return uint16_t(low | (u8() << 8));
  }
  uint32_t u32() {
    const uint32_t low = u16();
    return low | (uint32_t(u16()) << 16);
  }
  uint64_t u64() {
    const uint64_t low = u32();
    return low | (uint64_t(u32()) << 32);
  }
  int32_t i32() { return int32_t(u32()); }
  double f64() {
    const uint64_t bits = u64();
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
  }
  size_t remaining() const { return size_ - pos_; }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
};

}  // namespace robust
