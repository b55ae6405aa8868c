// The log lines' own formatting against the C library's "%d" and "%f": the same bytes for
// every kind of double (exact halves of the sixth decimal and their neighbours, values
// that round up into the integer part, huge ones, negatives, zeros, NaN and infinities)
// and for many random ones at every magnitude.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "log_line.h"

namespace {

std::string printfFixed6(double v) {
  char text[400];
  std::snprintf(text, sizeof text, "%f", v);
  return text;
}

std::string ownFixed6(double v) {
  char text[400];
  const int32_t n = bmp::log::formatFixed6(v, text);
  return std::string(text, size_t(n));
}

double fromBits(uint64_t bits) {
  double v;
  std::memcpy(&v, &bits, sizeof v);
  return v;
}

// Both signs of v and of the doubles next to it.
void expectAround(double v) {
  for (const double s : {v, std::nextafter(v, -HUGE_VAL), std::nextafter(v, HUGE_VAL)}) {
    for (const double x : {s, -s}) ASSERT_EQ(ownFixed6(x), printfFixed6(x)) << std::hexfloat << x;
  }
}

TEST(LogLine, FixedSixMatchesPrintfOnSpecialValues) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const std::vector<double> values = {
      0.0, 1.0, 0.5, 0.0000005, 0.0000015, 0.0000025, 0x1p-21, 0x1p-22, 0.4999995, 0.9999995,
      1.9999995, 2.0000005, 3.0, 186.444171, 999.9999995, 1000.0, 1e6, 123456789.123456,
      2147483647.0, 2147483648.0, 4294967295.999999, 0x1p32, 0x1p52, 0x1p53, 1e300, DBL_MAX,
      DBL_MIN, 0x1p-1074, 1.0 / 128.0, 3.0 / 128.0, 1.0 + 1.0 / 128.0, 65535.0 + 127.0 / 128.0,
      0x1p31 + 1.0 / 128.0, 0x1p32 - 1.0 / 128.0, inf, nan};
  for (const double v : values) expectAround(v);
  EXPECT_EQ(ownFixed6(-0.0), "-0.000000");
  EXPECT_EQ(ownFixed6(-nan), printfFixed6(-nan));
}

// The sixth decimal's exact halves are the odd multiples of 1/128: ties to even, decided
// on the exact value.
TEST(LogLine, FixedSixRoundsExactHalvesLikePrintf) {
  std::mt19937_64 random(7);
  for (int i = 0; i < 200000; ++i) {
    const uint64_t whole = i < 1000 ? uint64_t(i) : random() % (uint64_t(1) << 32);
    const double v = double(whole) + double(2 * (random() % 64) + 1) / 128.0;
    expectAround(v);
  }
}

TEST(LogLine, FixedSixMatchesPrintfOnRandomDoubles) {
  std::mt19937_64 random(11);
  for (int i = 0; i < 1000000; ++i) {
    // Exponents from 2^-40 to 2^40 around the range the library logs, and any bits.
    const uint64_t exponent = 1023 - 40 + random() % 81;
    const double v = fromBits((exponent << 52) | (random() >> 12));
    ASSERT_EQ(ownFixed6(v), printfFixed6(v)) << std::hexfloat << v;
    ASSERT_EQ(ownFixed6(-v), printfFixed6(-v)) << std::hexfloat << -v;
    const double any = fromBits(random());
    ASSERT_EQ(ownFixed6(any), printfFixed6(any)) << std::hexfloat << any;
    // A gain as ImageEnhance computes one: a weight over the root of a window variance.
    const double gain = double(random() % 1625626) / std::sqrt(double(random() % 1000000 + 1) / 121.0);
    ASSERT_EQ(ownFixed6(gain), printfFixed6(gain)) << std::hexfloat << gain;
  }
}

TEST(LogLine, LinesMatchTheirPrintfFormats) {
  struct Case {
    int32_t a, b;
  };
  for (const Case c : {Case{0, 0}, Case{3, 2}, Case{-1, 7}, Case{INT32_MIN, INT32_MAX}}) {
    char want[64];
    std::snprintf(want, sizeof want, "  doDither %d %d", int(c.a), int(c.b));
    const bmp::log::Line line = bmp::log::Line().text("  doDither ").integer(c.a).text(" ").integer(c.b);
    EXPECT_STREQ(line.c_str(), want);
    EXPECT_EQ(line.size(), int32_t(std::strlen(want)));
  }
  for (const double g : {3.0, -2.0, 186.44417132, 0.0, -DBL_MAX}) {
    char want[400];
    std::snprintf(want, sizeof want, "ImageEnhance2 %f", g);
    EXPECT_STREQ(bmp::log::Line().text("ImageEnhance2 ").fixed6(g).c_str(), want);
  }
}

}  // namespace
