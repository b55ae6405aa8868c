// The eleven plain functions: the channel helpers against their one-line definitions,
// and the window statistics on pictures and rectangles drawn from the input (kept
// inside the buffer, as callers must; empty and negative sides included), channels and
// means of any value, against the same sums written out one element after another, to
// the bit. A read outside the buffer is caught by AddressSanitizer.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "fuzz_input.h"
#include "weak_entry_points.h"

namespace {

using robust::FuzzInput;

[[noreturn]] void fail(const char* what, long long a, long long b) {
  std::fprintf(stderr, "FINDING: %s (%lld, %lld)\n", what, a, b);
  std::abort();
}

// Equal to the bit, any NaN matching any NaN (hardware differs in the NaN it makes).
bool sameDouble(double a, double b) {
  if (std::isnan(a) && std::isnan(b)) return true;
  return std::memcmp(&a, &b, sizeof a) == 0;
}

// The statistics written out: rows top to bottom, each left to right, one element
// after another. `shift` picks the channel's bits; a negative shift adds nothing.
double windowSum(const WindowRect& r, int32_t stride, const uint32_t* words, int shift, bool squares,
                 double mean) {
  double sum = 0.0;
  for (int32_t row = 0; row < r.height; ++row) {
    for (int32_t col = 0; col < r.width; ++col) {
      if (shift < 0) continue;
      const uint32_t w = words[size_t(r.y + row) * size_t(stride) + size_t(r.x + col)];
      const double b = double((w >> shift) & 0xFFu);
      if (squares) {
        const double d = b - mean;
        sum = sum + d * d;
      } else {
        sum = sum + b;
      }
    }
  }
  return sum;
}

int shiftOfChannel(int32_t channel) {
  switch (channel) {
    case 0: return 16;
    case 1: return 8;
    case 2: return 0;
    default: return -1;
  }
}

void channelHelpers(FuzzInput& in, uint8_t which) {
  const int32_t a = in.i32(), b = in.i32(), c = in.i32(), d = in.i32();
  const uint32_t w = uint32_t(a);
  switch (which) {
    case 0: if (&min && min(a, b) != (a > b ? b : a)) fail("min", a, b); break;
    case 1: if (&max && max(a, b) != (a < b ? b : a)) fail("max", a, b); break;
    case 2: if (&alpha && alpha(a) != int(w >> 24)) fail("alpha", a, 0); break;
    case 3: if (&red && red(a) != int((w >> 16) & 0xFF)) fail("red", a, 0); break;
    case 4: if (&green && green(a) != int((w >> 8) & 0xFF)) fail("green", a, 0); break;
    case 5: if (&blue && blue(a) != int(w & 0xFF)) fail("blue", a, 0); break;
    default: {
      const uint32_t expected = (uint32_t(a) << 24) | (uint32_t(b) << 16) | (uint32_t(c) << 8) | uint32_t(d);
      if (&ARGB && uint32_t(ARGB(a, b, c, d)) != expected) fail("ARGB", a, b);
      break;
    }
  }
}

void statistics(FuzzInput& in, uint8_t which) {
  const int32_t width = 1 + in.u8() % 48, height = 1 + in.u8() % 48;
  // Exactly the picture's words, so that AddressSanitizer sees any read past its end.
  std::vector<uint32_t> words(size_t(width) * size_t(height));
  const uint32_t salt = in.u32();
  for (size_t i = 0; i < words.size(); ++i) words[i] = in.remaining() >= 4 ? in.u32() : uint32_t(i) * 2654435761u ^ salt;

  WindowRect r;
  r.x = in.u8() % width;
  r.y = in.u8() % height;
  r.width = in.u8() % (width - r.x + 1);
  r.height = in.u8() % (height - r.y + 1);
  switch (in.u8() % 8) {
    case 0: r.width = -1 - in.u8() % 4; break;
    case 1: r.height = -1 - in.u8() % 4; break;
    case 2: r.width = -1 - in.u8() % 4; r.height = -1 - in.u8() % 4; break;
    default: break;
  }
  const int32_t channel = (in.u8() % 4 == 0) ? in.i32() : int32_t(in.u8() % 4);
  const double freeMean = (in.u8() & 1) ? in.f64() : double(in.u16() % 512) - 128.0;
  const auto* bytes = reinterpret_cast<const uint8_t*>(words.data());
  const long long n = (long long)r.width * r.height;
  const bool nonEmpty = r.width > 0 && r.height > 0;

  const double count = double(int32_t(uint32_t(r.width) * uint32_t(r.height)));
  double result = 0.0, expected = 0.0;
  const char* name = "";
  switch (which) {
    case 0:
      if (!&GetAvgOfWordEnhance) return;
      name = "GetAvgOfWordEnhance";
      result = GetAvgOfWordEnhance(&r, width, words.data());
      expected = windowSum(r, width, words.data(), 0, false, 0.0) / count / count;
      if (nonEmpty && !(result >= 0.0 && result <= 255.0 / double(n))) fail("GetAvgOfWordEnhance out of range", n, 0);
      break;
    case 1:
      if (!&GetVarianceOfWordEnhance) return;
      name = "GetVarianceOfWordEnhance";
      result = GetVarianceOfWordEnhance(&r, width, words.data(), freeMean);
      expected = windowSum(r, width, words.data(), 0, true, freeMean) / count / count;
      break;
    case 2:
      if (!&GetAvgOfImageEnhance) return;
      name = "GetAvgOfImageEnhance";
      result = GetAvgOfImageEnhance(&r, width, bytes, channel);
      expected = windowSum(r, width, words.data(), shiftOfChannel(channel), false, 0.0) / count;
      if (nonEmpty && !(result >= 0.0 && result <= 255.0)) fail("GetAvgOfImageEnhance out of range", n, channel);
      break;
    default:
      if (!&GetVarianceOfImageEnhance) return;
      name = "GetVarianceOfImageEnhance";
      result = GetVarianceOfImageEnhance(&r, width, bytes, channel, freeMean);
      expected = windowSum(r, width, words.data(), shiftOfChannel(channel), true, freeMean) / count;
      break;
  }
  if (!sameDouble(result, expected)) {
    std::fprintf(stderr, "FINDING: %s gives %.17g, the sum written out %.17g (rect %d %d %d %d, channel %d, mean %.17g)\n",
                 name, result, expected, r.x, r.y, r.width, r.height, int(channel), freeMean);
    std::abort();
  }
  // No pixel is read when a side is not positive: the sum stays 0.
  if (!nonEmpty && n != 0 && result != 0.0) fail("a rectangle with a negative side read pixels", r.width, r.height);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzInput in(data, size);
  const uint8_t which = in.u8() % 11;
  if (which < 7) channelHelpers(in, which);
  else statistics(in, uint8_t(which - 7));
  return 0;
}
