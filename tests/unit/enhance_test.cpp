// Local contrast enhancement: the exported window statistics, wordEnhance and ImageEnhance
// against hand-worked values, every optimised path against the per-window reference on
// many random pictures (words and log lines), and both native methods through the fake
// JNI environment.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "BmpJniUtilDither.h"
#include "enhance/block_stats.h"
#include "enhance/enhance.h"
#include "fake_jni.h"
#include "simd_targets.h"

extern "C" {
jintArray Java_cn_velquarn_app_imageStudio_BitmapJniUtil_wordEnhance(JNIEnv*, jclass, jintArray, jintArray,
                                                                     jint, jint, jint, jint);
jintArray Java_cn_velquarn_app_imageStudio_BitmapJniUtil_ImageEnhance(JNIEnv*, jclass, jintArray, jintArray,
                                                                      jint, jint, jint, jint);
}

namespace {

using bmp::Argb;
using bmp::simd::Target;
using fakejni::FakeVm;
using fakejni::Storage;
using Strings = std::vector<std::string>;
using Words = std::vector<Argb>;
using EnhanceFn = void (*)(const Argb*, Argb*, int32_t, int32_t, int32_t, int32_t, Target);

constexpr Argb kMarker = 0x12345678u;
constexpr int32_t kIntMax = std::numeric_limits<int32_t>::max();
constexpr int32_t kIntMin = std::numeric_limits<int32_t>::min();
Words runEnhance(EnhanceFn fn, const Words& pixels, int32_t w, int32_t h, int32_t radius,
                 int32_t maxGain, Target target, Argb marker = kMarker) {
  Words out(pixels.size(), marker);
  fn(pixels.data(), out.data(), w, h, radius, maxGain, target);
  return out;
}

// The hand-worked cases run on the reference and on every vector target.
class EnhanceWorked : public bmp::test::EveryTarget {};
INSTANTIATE_TEST_SUITE_P(Targets, EnhanceWorked,
                         testing::Values(Target::Reference, Target::Scalar, Target::Emu128,
                                         Target::SSSE3, Target::SSE4, Target::AVX2, Target::AVX3,
                                         Target::NEON, Target::SVE, Target::SVE2),
                         bmp::test::targetParamName);

// The optimised forms against the reference, on every vector target; each target must
// have block kernels of its own (a missing one would fall back to the reference and
// compare it with itself).
class EnhanceKernels : public bmp::test::EveryTarget {
 protected:
  void SetUp() override {
    EveryTarget::SetUp();
    if (IsSkipped()) return;
    ASSERT_TRUE(bmp::enhance::blockKernelsFor(GetParam(), &kernels));
  }
  bmp::enhance::BlockKernels kernels{};
};
BMP_INSTANTIATE_FOR_EVERY_TARGET(EnhanceKernels);

bool negativeZero(double d) { return d == 0.0 && std::signbit(d); }
bool positiveZero(double d) { return d == 0.0 && !std::signbit(d); }

// ---------------------------------------------------------------- window statistics

TEST(WordWindowStatistics, WorkedValues) {
  const Words ninety(9, 0xFF5A5A5Au);  // blue 90
  const WindowRect three{0, 0, 3, 3};
  const double mean = GetAvgOfWordEnhance(&three, 3, ninety.data());
  EXPECT_EQ(mean, 10.0);  // 810 / 9 / 9
  EXPECT_EQ(GetVarianceOfWordEnhance(&three, 3, ninety.data(), mean), 57600.0 / 81.0);

  const Words pair = {0xFFFFFF0Au, 0x00000014u};  // blue 10 and 20, the rest ignored
  const WindowRect two{0, 0, 2, 1};
  EXPECT_EQ(GetAvgOfWordEnhance(&two, 2, pair.data()), 7.5);
  EXPECT_EQ(GetVarianceOfWordEnhance(&two, 2, pair.data(), 7.5), 40.625);
  EXPECT_EQ(GetVarianceOfWordEnhance(&two, 2, pair.data(), 15.0), 12.5);

  const Words words = {0xFFFFFF00u, 0x000000FFu};
  const WindowRect first{0, 0, 1, 1}, second{1, 0, 1, 1};
  EXPECT_EQ(GetAvgOfWordEnhance(&first, 2, words.data()), 0.0);
  EXPECT_EQ(GetAvgOfWordEnhance(&second, 2, words.data()), 255.0);
  EXPECT_EQ(GetVarianceOfWordEnhance(&second, 2, words.data(), 255.0), 0.0);
}

TEST(WordWindowStatistics, EmptyAndNegativeRectangles) {
  const Words words(4, 0xFFFFFFFFu);
  for (WindowRect r : {WindowRect{0, 0, 0, 2}, WindowRect{0, 0, 2, 0}, WindowRect{0, 0, -3, 0}}) {
    EXPECT_TRUE(std::isnan(GetAvgOfWordEnhance(&r, 2, words.data())));
    EXPECT_TRUE(std::isnan(GetVarianceOfWordEnhance(&r, 2, words.data(), 1.0)));
  }
  // 0 / N / N: two divisions by a negative N give back a positive zero.
  for (WindowRect r : {WindowRect{0, 0, -1, 2}, WindowRect{0, 0, 2, -1}, WindowRect{0, 0, -2, -2}}) {
    EXPECT_TRUE(positiveZero(GetAvgOfWordEnhance(&r, 2, words.data())));
    EXPECT_TRUE(positiveZero(GetVarianceOfWordEnhance(&r, 2, words.data(), 7.0)));
  }
}

TEST(ImageWindowStatistics, WorkedValues) {
  const Words pair = {0xFF0A0000u, 0xFF140000u};  // red 10 and 20
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(pair.data());
  const WindowRect two{0, 0, 2, 1};
  EXPECT_EQ(GetAvgOfImageEnhance(&two, 2, bytes, 0), 15.0);
  EXPECT_EQ(GetVarianceOfImageEnhance(&two, 2, bytes, 0, 15.0), 25.0);
  EXPECT_EQ(GetVarianceOfImageEnhance(&two, 2, bytes, 0, 0.0), 250.0);
  for (int32_t channel : {1, 2}) {
    EXPECT_EQ(GetAvgOfImageEnhance(&two, 2, bytes, channel), 0.0);
    EXPECT_EQ(GetVarianceOfImageEnhance(&two, 2, bytes, channel, 0.0), 0.0);
  }
  // A selector that names no channel adds nothing, whatever the mean.
  for (int32_t channel : {3, -1, 255, kIntMin}) {
    SCOPED_TRACE(channel);
    EXPECT_TRUE(positiveZero(GetAvgOfImageEnhance(&two, 2, bytes, channel)));
    EXPECT_TRUE(positiveZero(GetVarianceOfImageEnhance(&two, 2, bytes, channel, 3.0)));
  }

  const Words red = {0x00FF0000u};
  const uint8_t* redBytes = reinterpret_cast<const uint8_t*>(red.data());
  const WindowRect one{0, 0, 1, 1};
  EXPECT_EQ(GetAvgOfImageEnhance(&one, 1, redBytes, 0), 255.0);
  EXPECT_EQ(GetVarianceOfImageEnhance(&one, 1, redBytes, 0, 255.0), 0.0);
  EXPECT_EQ(GetAvgOfImageEnhance(&one, 1, redBytes, 1), 0.0);
  EXPECT_EQ(GetAvgOfImageEnhance(&one, 1, redBytes, 2), 0.0);
  const Words alphaOnly = {0xFF000000u};
  EXPECT_EQ(GetAvgOfImageEnhance(&one, 1, reinterpret_cast<const uint8_t*>(alphaOnly.data()), 2), 0.0);
}

TEST(ImageWindowStatistics, EmptyAndNegativeRectangles) {
  const Words words(4, 0xFFFFFFFFu);
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(words.data());
  for (WindowRect r : {WindowRect{0, 0, 0, 2}, WindowRect{0, 0, 2, 0}}) {
    EXPECT_TRUE(std::isnan(GetAvgOfImageEnhance(&r, 2, bytes, 0)));
    EXPECT_TRUE(std::isnan(GetVarianceOfImageEnhance(&r, 2, bytes, 1, 0.0)));
  }
  // One division: a negative N gives a negative zero, two negative sides a positive one.
  for (WindowRect r : {WindowRect{0, 0, -1, 2}, WindowRect{0, 0, 2, -3}}) {
    EXPECT_TRUE(negativeZero(GetAvgOfImageEnhance(&r, 2, bytes, 0)));
    EXPECT_TRUE(negativeZero(GetVarianceOfImageEnhance(&r, 2, bytes, 2, 5.0)));
  }
  const WindowRect both{0, 0, -2, -2};
  EXPECT_TRUE(positiveZero(GetAvgOfImageEnhance(&both, 2, bytes, 0)));
  EXPECT_TRUE(positiveZero(GetVarianceOfImageEnhance(&both, 2, bytes, 0, 5.0)));
}

// The index is formed from sign-extended fields: a rectangle left of and above the
// pointer it is given reads the words before it (a 32-bit unsigned index would not).
TEST(WindowStatistics, NegativeCoordinatesReadBeforeThePointer) {
  const Words words = {0x00000001u, 0x00030002u, 0x00000004u, 0x00050008u};  // 2 × 2
  const WindowRect rect{-1, -1, 2, 2};
  const Argb* last = words.data() + 3;
  EXPECT_EQ(GetAvgOfWordEnhance(&rect, 2, last), 15.0 / 4.0 / 4.0);
  EXPECT_EQ(GetAvgOfImageEnhance(&rect, 2, reinterpret_cast<const uint8_t*>(last), 0), 2.0);
}

// The pixel count wraps as a 32-bit product: 65536 × -65536 gives 0 and -65537 × 65535
// gives 1. No element is read for a negative side.
TEST(WindowStatistics, PixelCountIsA32BitProduct) {
  const Words words(1, 0xFFFFFFFFu);
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(words.data());
  const WindowRect zero{0, 0, 65536, -65536};
  EXPECT_TRUE(std::isnan(GetAvgOfImageEnhance(&zero, 1, bytes, 0)));
  EXPECT_TRUE(std::isnan(GetAvgOfWordEnhance(&zero, 1, words.data())));
  const WindowRect one{0, 0, -65537, 65535};
  EXPECT_TRUE(positiveZero(GetAvgOfImageEnhance(&one, 1, bytes, 0)));
}

// ---------------------------------------------------------------- worked values

// A 4 × 4 picture processes only (1, 1), whose window is the constant part.
TEST_P(EnhanceWorked, WordEnhanceConstantWindows) {
  const Target path = GetParam();
  struct Case {
    uint32_t value;
    int32_t maxGain;
    uint32_t expected;
  };
  const Case cases[] = {{200, 0, 22}, {200, 1, 200}, {200, 2, 255}, {128, 2, 241}, {255, 0, 28},
                        {200, kIntMax, 255}, {200, -1, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << bmp::simd::targetName(path) << " " << c.value << " " << c.maxGain);
    const Words pixels(16, 0x00000000u | c.value);  // alpha 0, only blue counts
    const Words out = runEnhance(bmp::enhance::wordEnhance, pixels, 4, 4, 1, c.maxGain, path);
    Words expected(16, kMarker);
    expected[5] = 0xFF000000u + c.expected * 0x010101u;
    EXPECT_EQ(out, expected);
  }
}

TEST_P(EnhanceWorked, WordEnhanceWhitePictureWithOneBlackPixel) {
  const Target path = GetParam();
  Words pixels(25, 0xFFFFFFFFu);
  pixels[2 * 5 + 2] = 0xFFFFFF00u;  // blue 0 is black whatever red and green say
  Words expected(25, kMarker);
  expected[1 * 5 + 1] = expected[1 * 5 + 2] = expected[2 * 5 + 1] = 0xFFFFFFFFu;
  expected[2 * 5 + 2] = 0xFF000000u;
  SCOPED_TRACE(bmp::simd::targetName(path));
  EXPECT_EQ(runEnhance(bmp::enhance::wordEnhance, pixels, 5, 5, 1, 3, path), expected);
}

TEST_P(EnhanceWorked, WordEnhanceAllBlackWindowsAreLeftAlone) {
  const Target path = GetParam();
  Words pixels(36, 0xFFFFFF00u);
  pixels[35] = 0xFF0000FFu;  // last row and column are never read
  EXPECT_EQ(runEnhance(bmp::enhance::wordEnhance, pixels, 6, 6, 1, 5, path), Words(36, kMarker));
}

// Gains far beyond the int32 range of the enhanced value: a window that differs from
// its mean by one level, the gain maxGain itself (negative) or 150 / σ.
TEST_P(EnhanceWorked, WordEnhanceHugeGainsClampInsteadOfOverflowing) {
  const Target path = GetParam();
  Words pixels(49, 0x00000064u);  // blue 100
  pixels[3 * 7 + 3] = 0x00000065u;
  SCOPED_TRACE(bmp::simd::targetName(path));
  const Words low = runEnhance(bmp::enhance::wordEnhance, pixels, 7, 7, 2, kIntMin, path);
  const Words high = runEnhance(bmp::enhance::wordEnhance, pixels, 7, 7, 2, kIntMax, path);
  for (int32_t i = 2; i < 4; ++i) {
    for (int32_t j = 2; j < 4; ++j) {
      // Every value is far above its window mean of about 4: reversed it drops below 0.
      EXPECT_EQ(low[size_t(i * 7 + j)], 0xFF000000u);
      EXPECT_EQ(high[size_t(i * 7 + j)], 0xFFFFFFFFu);
    }
  }
}

// The photo worked example: red 10 everywhere but 20 at (1, 1), radius 1.
TEST_P(EnhanceWorked, ImageEnhanceWorkedExampleWordsAndGains) {
  const Target path = GetParam();
  struct Case {
    int32_t maxGain;
    Argb word;
    const char* line;
  };
  const Case cases[] = {{3, 0xFF250000u, "4 JNI ImageEnhance1 3.000000"},
                        {1000, 0xFFFF0000u, "4 JNI ImageEnhance1 186.444171"},
                        {0, 0xFF0B0000u, "4 JNI ImageEnhance1 0.000000"},
                        {-2, 0xFF000000u, "4 JNI ImageEnhance1 -2.000000"}};
  Words pixels(16, 0x000A0000u);
  pixels[5] = 0x00140000u;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << bmp::simd::targetName(path) << " " << c.maxGain);
    FakeVm vm;
    Words expected(16, kMarker);
    expected[5] = c.word;
    EXPECT_EQ(runEnhance(bmp::enhance::imageEnhance, pixels, 4, 4, 1, c.maxGain, path), expected);
    EXPECT_EQ(vm.logLines(), Strings{c.line});
  }
}

// Radius 0: every window is flat, so the region is copied with alpha 255 and no gain line.
TEST_P(EnhanceWorked, ImageEnhanceRadiusZeroCopiesTheRegionOpaque) {
  const Target path = GetParam();
  const Words pixels = {0x00102030u, 0x80405060u, 0x11111111u, 0x7F000000u, 0x01020304u, 0x22222222u};
  const Words expected = {0xFF102030u, 0xFF405060u, kMarker, kMarker, kMarker, kMarker};
  FakeVm vm;
  EXPECT_EQ(runEnhance(bmp::enhance::imageEnhance, pixels, 3, 2, 0, 7, path), expected);
  EXPECT_TRUE(vm.logLines().empty());
}

// Half the picture black and half white makes the global weight as large as it gets; a
// window with one odd value has a tiny variance, so the gain is huge.
TEST_P(EnhanceWorked, ImageEnhanceHugeGainsClampInsteadOfOverflowing) {
  const Target path = GetParam();
  const int32_t w = 13, h = 13;
  Words pixels(size_t(w * h));
  for (int32_t i = 0; i < w * h; ++i) pixels[size_t(i)] = i < w * h / 2 ? 0xFF000000u : 0xFFFFFFFFu;
  SCOPED_TRACE(bmp::simd::targetName(path));
  FakeVm vm;
  const Words high = runEnhance(bmp::enhance::imageEnhance, pixels, w, h, 5, kIntMax, path);
  const Words low = runEnhance(bmp::enhance::imageEnhance, pixels, w, h, 5, kIntMin, path);
  // (5, 5) is black and (6, 6) white; both windows hold both. Reversed by a gain of
  // -2^31 the black pixel's value is about 2e11.
  EXPECT_EQ(high[5 * 13 + 5], 0xFF000000u);
  EXPECT_EQ(high[6 * 13 + 6], 0xFFFFFFFFu);
  EXPECT_EQ(low[5 * 13 + 5], 0xFFFFFFFFu);
  EXPECT_EQ(low[6 * 13 + 6], 0xFF000000u);
}

// ---------------------------------------------------------------- region

struct RegionCase {
  int32_t width, height, radius;
  int32_t first, rowEnd, colEnd;  // rowEnd == first: nothing processed
};

TEST(EnhanceRegion, BoundsAndOverflow) {
  const RegionCase cases[] = {
      {5, 5, 1, 1, 3, 3},       {4, 4, 1, 1, 2, 2},        {3, 3, 1, 0, 0, 0},
      {4, 3, 1, 0, 0, 0},       {3, 9, 1, 0, 0, 0},        {6, 7, 2, 2, 4, 3},
      {7, 6, 2, 2, 3, 4},       {5, 5, 2, 0, 0, 0},        {3, 2, 0, 0, 1, 2},
      {1, 1, 0, 0, 0, 0},       {0, 0, 0, 0, 0, 0},        {9, 9, -1, 0, 0, 0},
      {kIntMax, kIntMax, 1073741823, 1073741823, 1073741823, 1073741823},
      {kIntMax, kIntMax, 1073741822, 1073741822, 1073741824, 1073741824},
      {kIntMax, kIntMax, 1073741824, 0, 0, 0},  {kIntMax, kIntMax, kIntMax, 0, 0, 0},
      {100, 100, kIntMin, 0, 0, 0},
  };
  for (const RegionCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " r" << c.radius);
    const bmp::enhance::Region r = bmp::enhance::regionOf(c.width, c.height, c.radius);
    if (c.rowEnd == c.first) {
      EXPECT_TRUE(r.empty());
    } else {
      EXPECT_FALSE(r.empty());
      EXPECT_EQ(r.first, c.first);
      EXPECT_EQ(r.rowEnd, c.rowEnd);
      EXPECT_EQ(r.colEnd, c.colEnd);
    }
  }
}

// On a picture without flat windows exactly the region is written, for both methods: for
// each radius sizes of 2r + 1 (nothing), 2r + 2 (one row or column) and larger.
TEST_P(EnhanceWorked, WrittenPositionsAreTheRegion) {
  const Target path = GetParam();
  std::mt19937 rng(7);
  std::uniform_int_distribution<uint32_t> word;
  for (int32_t radius : {kIntMin, -3, 0, 1, 2, 3, 1073741824, kIntMax}) {
    const int32_t base = radius >= 0 && radius < 100 ? 2 * radius + 1 : 3;
    for (int32_t w : {base, base + 1, base + 2, base + 9}) {
      for (int32_t h : {base, base + 1, base + 3}) {
        Words pixels(size_t(w * h));
        for (Argb& p : pixels) p = word(rng) | 0x01010101u;  // no channel flat at 0
        const bmp::enhance::Region region = bmp::enhance::regionOf(w, h, radius);
        for (EnhanceFn fn : {bmp::enhance::wordEnhance, bmp::enhance::imageEnhance}) {
          SCOPED_TRACE(testing::Message() << "r" << radius << " " << w << "x" << h << " "
                                          << bmp::simd::targetName(path));
          FakeVm vm;
          const Words out = runEnhance(fn, pixels, w, h, radius, 4, path);
          for (int32_t y = 0; y < h; ++y) {
            for (int32_t x = 0; x < w; ++x) {
              const bool inside = !region.empty() && y >= region.first && y < region.rowEnd &&
                                  x >= region.first && x < region.colEnd;
              // wordEnhance never writes at radius 0 (every variance is 0).
              const bool written = inside && (radius > 0 || fn == bmp::enhance::imageEnhance);
              const Argb o = out[size_t(y * w + x)];
              if (written) {
                EXPECT_EQ(o >> 24, 0xFFu) << x << "," << y;
              } else {
                EXPECT_EQ(o, kMarker) << x << "," << y;
              }
            }
          }
        }
      }
    }
  }
}

// ---------------------------------------------------------------- optimised vs reference

enum class Kind { Text, NearlyFlatGray, Colour, NearlyFlatColour };

Words randomPicture(std::mt19937& rng, Kind kind, int32_t w, int32_t h) {
  Words p(size_t(w) * size_t(h));
  std::uniform_int_distribution<uint32_t> any;
  std::uniform_int_distribution<int> percent(0, 99);
  const uint32_t base = any(rng);
  for (Argb& word : p) {
    switch (kind) {
      case Kind::Text: {  // mostly paper and ink, some gray edges; red/green junk
        const int r = percent(rng);
        const uint32_t v = r < 55 ? 240 + any(rng) % 16 : r < 85 ? any(rng) % 20 : any(rng) % 256;
        word = (any(rng) & 0xFFFFFF00u) | v;
        break;
      }
      case Kind::NearlyFlatGray: {
        const uint32_t v = (base & 0xFFu) + (percent(rng) < 3 ? 1u : 0u);
        word = (base & 0xFF000000u) | (v & 0xFFu) * 0x010101u;
        break;
      }
      case Kind::Colour: word = any(rng); break;
      case Kind::NearlyFlatColour: {  // each channel flat but for rare one-level steps
        word = base;
        for (unsigned shift : {0u, 8u, 16u}) {
          if (percent(rng) < 4) word ^= 1u << shift;
        }
        break;
      }
    }
  }
  return p;
}

TEST_P(EnhanceKernels, MatchTheReferenceOnRandomPictures) {
  const Target path = GetParam();
  std::mt19937 rng(12345);
  const int32_t gains[] = {-3, 0, 1, 2, 5, 40, 1000, kIntMax, kIntMin};
  std::uniform_int_distribution<int32_t> extra(0, 75);
  int compared = 0;
  for (int32_t radius = 0; radius <= 12; ++radius) {
    for (int round = 0; round < 12; ++round) {
      const int32_t min = 2 * radius + 1;
      // Widths around the region limits and wide enough for every block arrangement.
      const int32_t w = round < 3 ? min + round : min + extra(rng);
      const int32_t h = min + (round % 4);
      const Kind kind = Kind(round % 4);
      const int32_t maxGain = gains[size_t(round + radius) % std::size(gains)];
      const Words pixels = randomPicture(rng, kind, w, h);
      for (EnhanceFn fn : {bmp::enhance::wordEnhance, bmp::enhance::imageEnhance}) {
        FakeVm vm;
        const Words expected = runEnhance(fn, pixels, w, h, radius, maxGain, Target::Reference);
        const Strings expectedLog = vm.logLines();
        SCOPED_TRACE(testing::Message() << bmp::simd::targetName(path) << " r" << radius << " "
                                        << w << "x" << h << " kind " << int(kind) << " gain " << maxGain);
        vm.clearCalls();
        ASSERT_EQ(runEnhance(fn, pixels, w, h, radius, maxGain, path), expected);
        ASSERT_EQ(vm.logLines(), expectedLog);
        ++compared;
      }
    }
  }
  EXPECT_GT(compared, 0);
}

// The wide block is a whole number of the narrow one's vectors and fits the callers'
// buffers; the reference has no blocks.
TEST_P(EnhanceKernels, BlocksFitTheirBuffers) {
  const int32_t narrow = kernels.narrow.width, wide = kernels.wide.width;
  EXPECT_GE(narrow, 1);
  EXPECT_EQ(wide % narrow, 0);
  EXPECT_LE(wide, bmp::enhance::kMaxBlock);
  bmp::enhance::BlockKernels none{};
  EXPECT_FALSE(bmp::enhance::blockKernelsFor(Target::Reference, &none));
  std::printf("%s: blocks of %d and %d pixels\n", bmp::simd::targetName(GetParam()), int(wide), int(narrow));
}

// Every width from 0 to three of the widest blocks plus the window's reach, so that every
// arrangement of wide, overlapping, narrow and single columns occurs, at one and at
// several (odd and even) region rows.
TEST_P(EnhanceKernels, EveryWidthMatchesTheReference) {
  const Target path = GetParam();
  std::mt19937 rng(4242);
  const int32_t gains[] = {4, 0, -7, 1000, kIntMax};
  int round = 0;
  for (int32_t radius : {1, 5}) {
    const int32_t side = 2 * radius + 1;
    // At least three 32-pixel blocks, the widest on x86.
    const int32_t blocks = 3 * std::max(kernels.wide.width, int32_t(32));
    for (int32_t w = 0; w <= side + 1 + blocks; ++w) {
      for (int32_t h : {side + 1, side + 4, side + 5}) {
        const Kind kind = Kind(round % 4);
        const int32_t maxGain = gains[size_t(round++) % std::size(gains)];
        const Words pixels = randomPicture(rng, kind, w, h);
        for (EnhanceFn fn : {bmp::enhance::wordEnhance, bmp::enhance::imageEnhance}) {
          FakeVm vm;
          const Words expected = runEnhance(fn, pixels, w, h, radius, maxGain, Target::Reference);
          const Strings expectedLog = vm.logLines();
          SCOPED_TRACE(testing::Message() << bmp::simd::targetName(path) << " r" << radius << " " << w << "x"
                                          << h << " kind " << int(kind) << " gain " << maxGain);
          vm.clearCalls();
          ASSERT_EQ(runEnhance(fn, pixels, w, h, radius, maxGain, path), expected);
          ASSERT_EQ(vm.logLines(), expectedLog);
        }
      }
    }
  }
}

bool sameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// The outputs only show the last bits of a variance now and then (through a truncation or
// a logged gain), so the block kernels are held to the exported statistics bit for bit.
TEST_P(EnhanceKernels, BlockKernelsGiveTheWindowStatisticsBitForBit) {
  const Target path = GetParam();
  std::mt19937 rng(2024);
  std::uniform_int_distribution<int32_t> gain(-5, 400);
  for (const bmp::enhance::BlockKernel* k : {&kernels.wide, &kernels.narrow}) {
    for (int32_t radius : {0, 1, 2, 5, 9, 260}) {  // 260: chunked columns in every kernel
      const int32_t side = 2 * radius + 1, w = k->width + side + 2, h = side + 1;
      for (Kind kind : {Kind::Text, Kind::Colour, Kind::NearlyFlatColour}) {
        const Words pixels = randomPicture(rng, kind, w, h);
        const uint8_t* bytes = reinterpret_cast<const uint8_t*>(pixels.data());
        const int32_t x0 = 1;  // the block's windows start one column in
        for (int32_t selector : {0, 1, 2, -1}) {  // -1: the text statistics on blue
          SCOPED_TRACE(testing::Message() << bmp::simd::targetName(path) << " width " << k->width << " r"
                                          << radius << " kind " << int(kind) << " selector " << selector);
          const bool text = selector < 0;
          const unsigned shift = text ? 0 : 16 - 8 * unsigned(selector);
          const double divisor = double(side * side), scale = text ? 150.0 : 3000.0 + gain(rng);
          const double maxGain = gain(rng);
          double sums[bmp::enhance::kMaxBlock], means[bmp::enhance::kMaxBlock], devs[bmp::enhance::kMaxBlock];
          k->sums(pixels.data() + x0, w, side, shift, sums);
          k->means(sums, divisor, text, means);
          k->deviations(pixels.data() + x0, w, side, shift, means, devs);
          // The capped gains taken without dividing, and every gain through the division.
          for (const double cappedUpTo : {bmp::enhance::cappedDeviations(divisor, text, scale, maxGain), -1.0}) {
            double gains[bmp::enhance::kMaxBlock], values[bmp::enhance::kMaxBlock];
            k->finish(pixels.data() + size_t(radius) * size_t(w) + size_t(x0 + radius), shift, means, devs,
                      divisor, text, scale, maxGain, cappedUpTo, gains, values);
            for (int32_t l = 0; l < k->width; ++l) {
              const WindowRect rect{x0 + l, 0, side, side};
              const double mean = text ? GetAvgOfWordEnhance(&rect, w, pixels.data())
                                       : GetAvgOfImageEnhance(&rect, w, bytes, selector);
              const double variance = text ? GetVarianceOfWordEnhance(&rect, w, pixels.data(), mean)
                                           : GetVarianceOfImageEnhance(&rect, w, bytes, selector, mean);
              ASSERT_TRUE(sameBits(means[l], mean)) << l;
              const double ownVariance = text ? devs[l] / divisor / divisor : devs[l] / divisor;
              ASSERT_TRUE(sameBits(ownVariance, variance)) << l << " " << ownVariance << " " << variance;
              if (variance == 0.0) continue;
              const double uncapped = scale / std::sqrt(variance);
              const double g = maxGain < uncapped ? maxGain : uncapped;
              ASSERT_TRUE(sameBits(gains[l], g)) << l << " bound " << cappedUpTo;
              const uint32_t own = (pixels[size_t(radius) * size_t(w) + size_t(x0 + radius + l)] >> shift) & 0xFFu;
              ASSERT_EQ(uint32_t(values[l]), bmp::enhance::clampToByte((double(own) - mean) * g + mean)) << l;
            }
          }
        }
      }
    }
  }
}

// A run's window sums are the exact integer sums of its windows, for every run length
// up to the longest and windows that the kernel takes in chunks of columns.
TEST_P(EnhanceKernels, RunSumsAreTheWindowSums) {
  std::mt19937 rng(77);
  for (int32_t radius : {0, 1, 5, 260}) {
    const int32_t side = 2 * radius + 1;
    for (int32_t count : {1, 2, 3, 17, 64, bmp::enhance::kMaxRun - 1, bmp::enhance::kMaxRun}) {
      const int32_t w = count + side + 2;
      const Words pixels = randomPicture(rng, Kind::Colour, w, side);
      for (unsigned shift : {0u, 8u, 16u}) {
        double sums[bmp::enhance::kMaxRun];
        kernels.runSums(pixels.data() + 1, w, side, shift, count, sums);
        for (int32_t l = 0; l < count; ++l) {
          int64_t expected = 0;
          for (int32_t r = 0; r < side; ++r) {
            for (int32_t k = 0; k < side; ++k) expected += (pixels[size_t(r) * size_t(w) + size_t(1 + l + k)] >> shift) & 0xFFu;
          }
          ASSERT_EQ(sums[l], double(expected)) << "r" << radius << " count " << count << " shift " << shift << " " << l;
        }
      }
    }
  }
}

// The deviations from a run's widened rows are those that a block measures alone, bit for
// bit, for blocks at the run's start and end.
TEST_P(EnhanceKernels, RunDeviationsAreTheBlockDeviations) {
  std::mt19937 rng(78);
  for (const bmp::enhance::BlockKernel* k : {&kernels.wide, &kernels.narrow}) {
    for (int32_t radius : {0, 1, 2, 5, 9}) {
      const int32_t side = 2 * radius + 1, count = bmp::enhance::runWidth(side);
      if (count < k->width) continue;
      const int32_t w = count + side + 2;
      for (Kind kind : {Kind::Colour, Kind::NearlyFlatColour}) {
        const Words pixels = randomPicture(rng, kind, w, side);
        std::vector<double> rows(2 * bmp::enhance::kRunRowValues);
        kernels.widenRun(pixels.data() + 1, w, side, 8, count, rows.data());
        double sums[bmp::enhance::kMaxRun];
        kernels.runSums(pixels.data() + 1, w, side, 8, count, sums);
        for (int32_t at : {0, 1, count - k->width}) {
          double means[bmp::enhance::kMaxBlock], alone[bmp::enhance::kMaxBlock], run[bmp::enhance::kMaxBlock];
          k->means(sums + at, double(side * side), false, means);
          k->deviations(pixels.data() + 1 + at, w, side, 8, means, alone);
          k->runDeviations(rows.data() + at, count + side - 1, side, means, run);
          for (int32_t l = 0; l < k->width; ++l) {
            ASSERT_TRUE(sameBits(run[l], alone[l])) << "width " << k->width << " r" << radius << " at " << at << " " << l;
          }
        }
      }
    }
  }
}

// Rows longer than a run of window sums: the blocks that start a new run, and the last
// overlapping block that reaches back into the run before.
TEST_P(EnhanceKernels, RowsOfSeveralRunsMatchTheReference) {
  const Target path = GetParam();
  std::mt19937 rng(505);
  for (int32_t radius : {1, 5, 20}) {  // 20: wordEnhance goes row by row
    const int32_t side = 2 * radius + 1;
    for (int32_t extra : {0, 1, 9, 2 * bmp::enhance::kMaxRun + 1, 3 * bmp::enhance::kMaxRun - 5}) {
      const int32_t w = side + 2 * bmp::enhance::kMaxRun + extra, h = side + 2;
      const Words pixels = randomPicture(rng, Kind(extra % 4), w, h);
      for (EnhanceFn fn : {bmp::enhance::wordEnhance, bmp::enhance::imageEnhance}) {
        FakeVm vm;
        const Words expected = runEnhance(fn, pixels, w, h, radius, 2, Target::Reference);
        const Strings expectedLog = vm.logLines();
        SCOPED_TRACE(testing::Message() << bmp::simd::targetName(path) << " r" << radius << " " << w << "x" << h);
        vm.clearCalls();
        ASSERT_EQ(runEnhance(fn, pixels, w, h, radius, 2, path), expected);
        ASSERT_EQ(vm.logLines(), expectedLog);
      }
    }
  }
}

// The means come from window sums, integers from 0 to 255 × the pixel count: every one of
// them for the small windows (divided once and twice, as both statistics do), a sample for
// larger ones, and pixel counts that are even or too large for the division-free form.
TEST_P(EnhanceKernels, MeansAreTheQuotientsOfEveryWindowSum) {
  const bmp::enhance::BlockKernel& k = kernels.wide;
  for (const double divisor : {1.0, 9.0, 25.0, 49.0, 81.0, 121.0, 169.0, 441.0, 1681.0, 40401.0,
                               67092025.0, 2.0, 120.0, 307200.0}) {
    const double top = 255.0 * divisor;
    const double step = divisor <= 441.0 ? 1.0 : std::floor(top / 200003.0) + 1.0;
    double sums[bmp::enhance::kMaxBlock], once[bmp::enhance::kMaxBlock], twice[bmp::enhance::kMaxBlock];
    for (double first = 0.0; first <= top; first += step * k.width) {
      for (int32_t l = 0; l < k.width; ++l) sums[l] = std::min(first + step * l, top);
      k.means(sums, divisor, false, once);
      k.means(sums, divisor, true, twice);
      for (int32_t l = 0; l < k.width; ++l) {
        ASSERT_TRUE(sameBits(once[l], sums[l] / divisor)) << sums[l] << " / " << divisor;
        ASSERT_TRUE(sameBits(twice[l], sums[l] / divisor / divisor)) << sums[l] << " / " << divisor;
      }
    }
  }
}

// The bound below which the gain is capped, on both sides of it: every deviation sum up
// to the bound gives a capped gain through the full chain, and the bound is close to
// where the gain stops being capped.
TEST(EnhanceGainCap, CappedDeviationsBoundTheCappedGains) {
  struct Case {
    double divisor;
    bool twice;
    double scale, maxGain;
  };
  const Case cases[] = {{121.0, true, 150.0, 3.0},     {9.0, true, 150.0, 2.0},
                        {121.0, false, 585.9375, 2.0}, {121.0, false, 1.5e6, 1000.0},
                        {441.0, false, 3.0e4, 0.5},     {25.0, false, 0.0, 3.0},
                        {121.0, true, 150.0, 0.0},     {121.0, false, 4.0e5, -2.0},
                        {2147395600.0, true, 150.0, 2147483647.0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.divisor << " " << c.twice << " " << c.scale << " " << c.maxGain);
    const double bound = bmp::enhance::cappedDeviations(c.divisor, c.twice, c.scale, c.maxGain);
    auto capped = [&](double d) {
      double variance = d / c.divisor;
      if (c.twice) variance /= c.divisor;
      return c.maxGain < c.scale / std::sqrt(variance);
    };
    if (bound < 0.0) {
      EXPECT_FALSE(capped(1e-300));
      continue;
    }
    EXPECT_TRUE(capped(bound));
    for (double d = bound; d > 1e-300; d *= 0.999) ASSERT_TRUE(capped(d)) << d;
    if (bound < 0x1p48) {
      EXPECT_FALSE(capped(bound * (1.0 + 0x1p-18)));
    }
  }
}

// The strips' ring turns several times on a tall picture; every row's means and variances
// are the exported text statistics bit for bit, and a ring that does not fit does nothing.
TEST_P(EnhanceKernels, TextStripsGiveTheWindowStatisticsBitForBit) {
  const Target path = GetParam();
  struct Recorded {
    int32_t width, next;
    std::vector<double> means, deviations;
  };
  const bmp::enhance::StripRow record = [](void* context, int32_t i, const double* m, const double* d) {
    Recorded& r = *static_cast<Recorded*>(context);
    EXPECT_EQ(i, r.next++);
    r.means.insert(r.means.end(), m, m + r.width);
    r.deviations.insert(r.deviations.end(), d, d + r.width);
  };
  std::mt19937 rng(77);
  for (const bmp::enhance::BlockKernel* k : {&kernels.wide, &kernels.narrow}) {
    for (int32_t radius : {0, 1, 2, 5, 12, 13, 16, 18}) {  // the limits of 32-, 16- and 8-pixel blocks
      const int32_t side = 2 * radius + 1, w = k->width + side + 1, h = 3 * side + 3;
      const int32_t j0 = radius + 1, rowFirst = radius + 1, rowEnd = h - radius;  // one in
      for (Kind kind : {Kind::Text, Kind::NearlyFlatGray}) {
        SCOPED_TRACE(testing::Message() << bmp::simd::targetName(path) << " width " << k->width << " r"
                                        << radius << " kind " << int(kind));
        const Words pixels = randomPicture(rng, kind, w, h);
        Recorded rec{k->width, rowFirst, {}, {}};
        const bool fits = bmp::enhance::stripFits(radius, k->width);
        ASSERT_EQ(k->textStrip(pixels.data(), w, rowFirst, rowEnd, radius, j0, record, &rec), fits);
        if (!fits) {
          EXPECT_TRUE(rec.means.empty());
          continue;
        }
        ASSERT_EQ(rec.next, rowEnd);
        const double n = double(side * side);
        for (int32_t i = rowFirst; i < rowEnd; ++i) {
          for (int32_t l = 0; l < k->width; ++l) {
            const WindowRect rect{j0 + l - radius, i - radius, side, side};
            const double mean = GetAvgOfWordEnhance(&rect, w, pixels.data());
            const double variance = GetVarianceOfWordEnhance(&rect, w, pixels.data(), mean);
            const size_t at = size_t(i - rowFirst) * size_t(k->width) + size_t(l);
            ASSERT_TRUE(sameBits(rec.means[at], mean)) << i << "," << l;
            ASSERT_TRUE(sameBits(rec.deviations[at] / n / n, variance)) << i << "," << l;
          }
        }
      }
    }
  }
}

// wordEnhance walks column strips down the rows with the window rows in a ring when they
// fit, and goes row by row otherwise: tall pictures turn the ring many times, and the
// radii reach both sides of the limit for both block widths.
TEST_P(EnhanceKernels, WordEnhanceDownTallPicturesMatchesTheReference) {
  const Target path = GetParam();
  std::mt19937 rng(31);
  const int32_t gains[] = {3, 0, -2, 1000};
  int compared = 0;
  for (int32_t radius : {0, 1, 2, 5, 12, 13, 15, 16}) {
    const int32_t side = 2 * radius + 1;
    for (int32_t extra : {1, 6, 41}) {
      const int32_t w = side + extra, h = 3 * side + 4;
      for (Kind kind : {Kind::Text, Kind::NearlyFlatGray}) {
        const Words pixels = randomPicture(rng, kind, w, h);
        const int32_t maxGain = gains[size_t(compared) % std::size(gains)];
        const Words expected = runEnhance(bmp::enhance::wordEnhance, pixels, w, h, radius, maxGain, Target::Reference);
        SCOPED_TRACE(testing::Message() << bmp::simd::targetName(path) << " r" << radius << " " << w << "x" << h
                                        << " kind " << int(kind) << " gain " << maxGain);
        ASSERT_EQ(runEnhance(bmp::enhance::wordEnhance, pixels, w, h, radius, maxGain, path), expected);
        ++compared;
      }
    }
  }
  EXPECT_GT(compared, 0);
}

// Windows wider than the kernels' stack segment are taken in chunks of columns.
TEST_P(EnhanceKernels, MatchTheReferenceOnWindowsWiderThanASegment) {
  const Target path = GetParam();
  std::mt19937 rng(99);
  const int32_t radius = 250, side = 2 * radius + 1;
  for (int32_t w : {side + 1 + 3, side + 1 + 37}) {
    const int32_t h = side + 1;
    const Words text = randomPicture(rng, Kind::Text, w, h);
    const Words colour = randomPicture(rng, Kind::Colour, w, h);
    FakeVm vm;
    const Words expectedText = runEnhance(bmp::enhance::wordEnhance, text, w, h, radius, 3, Target::Reference);
    const Words expectedColour = runEnhance(bmp::enhance::imageEnhance, colour, w, h, radius, 1000, Target::Reference);
    const Strings expectedLog = vm.logLines();
    ASSERT_EQ(expectedLog.size(), size_t(3 * (w - side)));
    SCOPED_TRACE(testing::Message() << bmp::simd::targetName(path) << " " << w);
    vm.clearCalls();
    EXPECT_EQ(runEnhance(bmp::enhance::wordEnhance, text, w, h, radius, 3, path), expectedText);
    EXPECT_EQ(runEnhance(bmp::enhance::imageEnhance, colour, w, h, radius, 1000, path), expectedColour);
    EXPECT_EQ(vm.logLines(), expectedLog);
  }
}

// ---------------------------------------------------------------- through JNI

using NativeEnhance = jintArray (*)(JNIEnv*, jclass, jintArray, jintArray, jint, jint, jint, jint);

struct NativeMethod {
  const char* name;
  NativeEnhance method;
  bool logs;
};

const NativeMethod kMethods[] = {
    {"wordEnhance", Java_cn_velquarn_app_imageStudio_BitmapJniUtil_wordEnhance, false},
    {"ImageEnhance", Java_cn_velquarn_app_imageStudio_BitmapJniUtil_ImageEnhance, true},
};

std::vector<int32_t> ints(const Words& w) { return std::vector<int32_t>(w.begin(), w.end()); }

TEST(EnhanceFrame, ResultsAndCallOrder) {
  Words picture(16, 0x000A0000u);
  picture[5] = 0x00140000u | 0x20u;  // red 20, blue 32: both methods write (1, 1)
  const Words marker(16, kMarker);
  for (const NativeMethod& m : kMethods) {
    for (Storage storage : {Storage::Copies, Storage::Direct}) {
      SCOPED_TRACE(m.name);
      const Words expected = m.logs ? runEnhance(bmp::enhance::imageEnhance, picture, 4, 4, 1, 3, Target::Reference)
                                    : runEnhance(bmp::enhance::wordEnhance, picture, 4, 4, 1, 3, Target::Reference);
      FakeVm vm(storage);
      jintArray pixels = vm.newIntArray(ints(picture), "pixels");
      jintArray out = vm.newIntArray(ints(marker), "outPixels");
      jintArray result = m.method(vm.env(), nullptr, pixels, out, 4, 4, 1, 3);
      ASSERT_NE(result, nullptr);
      EXPECT_EQ(vm.ints(result), ints(expected));
      EXPECT_EQ(vm.ints(out), ints(expected));
      EXPECT_EQ(vm.ints(pixels), ints(picture));
      EXPECT_EQ(vm.outstandingBuffers(), 0);
      EXPECT_TRUE(vm.faults().empty());
      EXPECT_FALSE(vm.exceptionPending());
      Strings calls;
      if (m.logs) calls.push_back("log 4 JNI ImageEnhance  3");
      for (const char* c : {"GetArrayLength pixels", "GetArrayLength outPixels", "GetIntArrayElements pixels",
                            "GetIntArrayElements outPixels"}) {
        calls.push_back(c);
      }
      if (m.logs) {
        calls.push_back("log 4 JNI ImageEnhance1 3.000000");
        calls.push_back("log 4 JNI ImageEnhance3 3.000000");
      }
      for (const char* c : {"NewIntArray 16", "SetIntArrayRegion result1 0 16", "ReleaseIntArrayElements pixels 0",
                            "ReleaseIntArrayElements outPixels 0"}) {
        calls.push_back(c);
      }
      EXPECT_EQ(vm.calls(), calls);
    }
  }
}

TEST(EnhanceFrame, EmptyRegionsReturnOutPixelsAsPassed) {
  struct Case {
    jint width, height, radius;
  };
  const Case cases[] = {{3, 3, 1}, {4, 4, 0}, {4, 4, -1}, {4, 4, 1073741824}, {0, 4, 1}, {4, 0, 0}};
  for (const NativeMethod& m : kMethods) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << m.name << " " << c.width << "x" << c.height << " r" << c.radius);
      FakeVm vm;
      const size_t n = size_t(c.width * c.height);
      const std::vector<int32_t> picture(n, 0x00FF0080), marker(n, int32_t(kMarker));
      jintArray pixels = vm.newIntArray(picture, "pixels");
      jintArray out = vm.newIntArray(marker, "outPixels");
      jintArray result = m.method(vm.env(), nullptr, pixels, out, c.width, c.height, c.radius, 9);
      ASSERT_NE(result, nullptr);
      const bool writes = m.logs && c.radius == 0 && c.width > 0 && c.height > 0;
      if (!writes) {
        EXPECT_EQ(vm.ints(result), marker);
        EXPECT_EQ(vm.ints(out), marker);
      }
      EXPECT_EQ(vm.ints(pixels), picture);
      EXPECT_EQ(vm.logLines(), m.logs ? Strings{"4 JNI ImageEnhance  9"} : Strings{});
      EXPECT_EQ(vm.outstandingBuffers(), 0);
    }
  }
}

TEST(EnhanceFrame, BadArgumentsThrowBeforeAnyArrayIsTouched) {
  struct Case {
    int pixelsLength, outLength;  // -1: a null array
    jint width, height;
    const char* exception;
    const char* message;
  };
  const Case cases[] = {
      {-1, 16, 4, 4, "java/lang/NullPointerException", "pixels must not be null"},
      {16, -1, 4, 4, "java/lang/NullPointerException", "outPixels must not be null"},
      {16, 16, -4, 4, "java/lang/IllegalArgumentException", "width must not be negative, got -4"},
      {16, 16, 4, -1, "java/lang/IllegalArgumentException", "height must not be negative, got -1"},
      {16, 16, 65536, 65536, "java/lang/IllegalArgumentException",
       "width 65536 \xC3\x97 height 65536 is 4294967296 elements, more than a Java array holds"},
      {15, 16, 4, 4, "java/lang/IllegalArgumentException",
       "pixels holds 15 elements, width 4 \xC3\x97 height 4 needs 16"},
      {16, 12, 4, 4, "java/lang/IllegalArgumentException",
       "outPixels holds 12 elements, width 4 \xC3\x97 height 4 needs 16"},
  };
  for (const NativeMethod& m : kMethods) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << m.name << ": " << c.message);
      FakeVm vm;
      const std::vector<int32_t> content(16, 0x00808080);
      jintArray pixels = c.pixelsLength < 0 ? nullptr
                                            : vm.newIntArray({content.begin(), content.begin() + c.pixelsLength}, "pixels");
      jintArray out = c.outLength < 0 ? nullptr : vm.newIntArray({content.begin(), content.begin() + c.outLength}, "outPixels");
      EXPECT_EQ(m.method(vm.env(), nullptr, pixels, out, c.width, c.height, 1, 2), nullptr);
      EXPECT_EQ(vm.pendingClass(), c.exception);
      EXPECT_EQ(vm.pendingMessage(), c.message);
      for (const std::string& call : vm.calls()) {
        EXPECT_EQ(call.find("Elements"), std::string::npos) << call;
        EXPECT_EQ(call.find("NewIntArray"), std::string::npos) << call;
      }
      EXPECT_EQ(vm.logLines(), m.logs ? Strings{"4 JNI ImageEnhance  2"} : Strings{});
    }
  }
}

TEST(EnhanceFrame, VmFailuresReachTheCallerWithNothingHeld) {
  struct Case {
    int failElements, failNewArray;
    Strings releases;
  };
  const Case cases[] = {
      {0, -1, {}},
      {1, -1, {"ReleaseIntArrayElements pixels 0"}},
      {-1, 0, {"ReleaseIntArrayElements pixels 0", "ReleaseIntArrayElements outPixels 0"}},
  };
  for (const NativeMethod& m : kMethods) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << m.name << " " << c.failElements << " " << c.failNewArray);
      FakeVm vm;
      jintArray pixels = vm.newIntArray(std::vector<int32_t>(16, 0x00102030), "pixels");
      jintArray out = vm.newIntArray(std::vector<int32_t>(16, 7), "outPixels");
      vm.failElementsCall(c.failElements);
      vm.failNewArrayCall(c.failNewArray);
      EXPECT_EQ(m.method(vm.env(), nullptr, pixels, out, 4, 4, 1, 2), nullptr);
      EXPECT_EQ(vm.pendingClass(), "java/lang/OutOfMemoryError");
      EXPECT_EQ(vm.outstandingBuffers(), 0);
      Strings releases;
      for (const std::string& call : vm.calls())
        if (call.rfind("Release", 0) == 0) releases.push_back(call);
      EXPECT_EQ(releases, c.releases);
      EXPECT_TRUE(vm.faults().empty());
    }
  }
}

}  // namespace
