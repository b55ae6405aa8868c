#include "log_line.h"

#include <android/log.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace bmp::log {

namespace {

// round-half-even(v × 10^6) for 2^-21 <= v < 2^31. p = fl(v × 10^6) and its rounding error
// e (Dekker's product: v split into two halves of 26 bits, 10^6 has 20, so every partial
// product is exact) give the exact product p + e. p < 2^51, so its ulp is at most 1/2,
// floor(p) is exact, and so are frac = p - floor(p) and 1/2 - frac (multiples of that ulp,
// below 1); |e| <= ulp / 2 decides the rounding against them without any rounded step.
uint64_t scaledByMillion(double v) {
  constexpr double kMillion = 1000000.0;
  constexpr double kSplitter = 134217729.0;  // 2^27 + 1
  const double p = v * kMillion;
  const double c = kSplitter * v;
  const double high = c - (c - v);
  const double low = v - high;
  const double e = (high * kMillion - p) + low * kMillion;
  const uint64_t whole = uint64_t(int64_t(p));  // p >= 0.47, below 2^51
  const double frac = p - double(whole);
  if (frac == 0.0 && e < 0.0) return whole;  // just below an integer: at most 1/4 below
  const double toHalf = 0.5 - frac;
  if (e > toHalf) return whole + 1;
  if (e < toHalf) return whole;
  return whole + (whole & 1u);  // an exact half: to even
}

int32_t writeUnsigned(uint32_t u, char* out) {
  char digits[10];
  int32_t n = 0;
  do {
    digits[n++] = char('0' + u % 10u);
    u /= 10u;
  } while (u != 0);
  for (int32_t i = 0; i < n; ++i) out[i] = digits[n - 1 - i];
  return n;
}

// scaled / 10^6 and scaled % 10^6 for scaled <= 2^31 × 10^6, without a 64-bit division:
// 32-bit ABIs would call libgcc's helpers for one. scaled is exact as a double, and the
// rounded quotient is at least its floor and at most one more (rounding is monotonic and
// both integers are doubles), so one correction makes it exact.
uint32_t millionsOf(uint64_t scaled, uint32_t& rest) {
  const int64_t n = int64_t(scaled);
  int64_t whole = int64_t(double(n) / 1000000.0);
  int64_t below = n - whole * 1000000;
  if (below < 0) {
    whole -= 1;
    below += 1000000;
  }
  rest = uint32_t(below);
  return uint32_t(whole);
}

}  // namespace

int32_t formatFixed6(double v, char* out) {
  // NaN, the infinities and magnitudes of 2^31 or more, none of which the library logs,
  // go through the C library, which is then the definition. Below 2^31 the whole part,
  // rounding up included, fits 32 bits.
  if (!(std::fabs(v) < 2147483648.0)) {
    char text[400];
    const int n = std::snprintf(text, sizeof text, "%f", v);
    std::memcpy(out, text, size_t(n));
    return int32_t(n);
  }
  int32_t n = 0;
  if (std::signbit(v)) {  // -0.0 and negatives that round to zero keep their sign
    out[n++] = '-';
    v = -v;
  }
  // Below 2^-21, v × 10^6 < 0.48 rounds to 0.
  const uint64_t scaled = v < 0x1p-21 ? 0 : scaledByMillion(v);
  uint32_t frac = 0;
  n += writeUnsigned(millionsOf(scaled, frac), out + n);
  out[n++] = '.';
  for (int32_t i = 6; i > 0; --i) {
    out[n + i - 1] = char('0' + frac % 10u);
    frac /= 10u;
  }
  return n + 6;
}

Line& Line::text(const char* s) {
  const size_t length = std::strlen(s);
  const size_t room = size_t(kCapacity - 1 - size_);
  const size_t take = length < room ? length : room;
  std::memcpy(buffer_ + size_, s, take);
  size_ += int32_t(take);
  buffer_[size_] = 0;
  return *this;
}

Line& Line::integer(int32_t v) {
  // An int32 takes at most 11 characters, and every line has room for them.
  const std::to_chars_result r = std::to_chars(buffer_ + size_, buffer_ + kCapacity - 1, v);
  size_ = int32_t(r.ptr - buffer_);
  buffer_[size_] = 0;
  return *this;
}

Line& Line::fixed6(double v) {
  // At most 317 characters ("%f" of -DBL_MAX); a line holds a label and one of them.
  if (kCapacity - 1 - size_ >= 320) size_ += formatFixed6(v, buffer_ + size_);
  buffer_[size_] = 0;
  return *this;
}

void info(const Line& line) {
  (void)__android_log_write(ANDROID_LOG_INFO, "JNI", line.c_str());
}

}  // namespace bmp::log
