// Hand-worked intermediate values and log sequences that the other suites only see
// through their final words: the window statistics behind wordEnhance's constant
// windows, the statistics and gain behind ImageEnhance's one-pixel example, and which
// pixels of a picture that varies in one channel only write a gain line.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "BmpJniUtilDither.h"
#include "enhance/enhance.h"
#include "fake_jni.h"

namespace {

using bmp::Argb;
using bmp::simd::Target;
using Words = std::vector<Argb>;
using Strings = std::vector<std::string>;

constexpr Argb kMarker = 0x5A5A5A5Au;

std::vector<Target> runnableTargets() {
  std::vector<Target> targets;
  for (int t = 0; t < bmp::simd::kTargetCount; ++t)
    if (bmp::simd::targetRuns(Target(t))) targets.push_back(Target(t));
  return targets;
}

std::string fixed(double v) {
  char text[64];
  std::snprintf(text, sizeof text, "%f", v);
  return text;
}

// A 3 × 3 window of one blue value v: M = 9v / 81, V = 9 (v - M)^2 / 81, and the gain
// that brings σ to 150 is 150 / √V.
TEST(AuditWordWindow, ConstantWindowStatisticsAndLimit) {
  struct Case {
    uint32_t blue;
    double mean;
    const char* variance;  // "%f" of V
    const char* limit;     // "%f" of 150 / √V
  };
  const Case cases[] = {
      {200, 1800.0 / 81.0, "3511.659808", "2.531250"},
      {128, 1152.0 / 81.0, "1438.375857", "3.955078"},
      {255, 2295.0 / 81.0, "5708.641975", "1.985294"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.blue);
    const Words window(9, 0xFF000000u | c.blue);
    const WindowRect rect{0, 0, 3, 3};
    const double mean = GetAvgOfWordEnhance(&rect, 3, window.data());
    const double variance = GetVarianceOfWordEnhance(&rect, 3, window.data(), mean);
    EXPECT_EQ(mean, c.mean);
    EXPECT_EQ(fixed(variance), c.variance);
    EXPECT_EQ(fixed(150.0 / std::sqrt(variance)), c.limit);
  }
}

// Red 10 everywhere on a 4 × 4 picture but 20 at (1, 1): global mean 170 / 16, variance
// (15 × 0.625² + 9.375²) / 16 = 5.859375; the window of (1, 1) has mean 100 / 9 and
// variance (8 × (10 / 9)² + (80 / 9)²) / 9 = 800 / 81; the gain is 585.9375 / √(800 / 81).
TEST(AuditPhotoWindow, WorkedExampleStatisticsAndGain) {
  Words pixels(16, 0x000A0000u);
  pixels[5] = 0x00140000u;
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(pixels.data());
  const WindowRect all{0, 0, 4, 4}, window{0, 0, 3, 3};
  const double globalMean = GetAvgOfImageEnhance(&all, 4, bytes, 0);
  const double globalVariance = GetVarianceOfImageEnhance(&all, 4, bytes, 0, globalMean);
  EXPECT_EQ(globalMean, 10.625);
  EXPECT_EQ(globalVariance, 5.859375);
  EXPECT_EQ(globalVariance * 100.0, 585.9375);
  const double mean = GetAvgOfImageEnhance(&window, 4, bytes, 0);
  const double variance = GetVarianceOfImageEnhance(&window, 4, bytes, 0, mean);
  EXPECT_EQ(mean, 100.0 / 9.0);
  EXPECT_DOUBLE_EQ(variance, 800.0 / 81.0);
  EXPECT_EQ(fixed(585.9375 / std::sqrt(variance)), "186.444171");
  for (int32_t channel : {1, 2}) {
    EXPECT_EQ(GetAvgOfImageEnhance(&window, 4, bytes, channel), 0.0);
    EXPECT_EQ(GetVarianceOfImageEnhance(&window, 4, bytes, channel, 0.0), 0.0);
  }
}

// A 6 × 5 picture, radius 1: the region is rows 1-2, columns 1-3. Only the window of
// (3, 2) reaches the odd pixel at (4, 3), so only that pixel changes and logs, and only
// for the channel that varies. Global red: 29 × 10 and one 20, mean 31 / 3, variance
// 29 / 9; gain min(3, 100 × 29 / 9 / √(800 / 81)) = 3, so red becomes
// trunc((10 - 100 / 9) × 3 + 100 / 9) = 7. A uniform picture logs nothing. Every
// processed pixel comes out opaque; the rest keep the marker.
TEST(AuditPhotoEnhance, OnlyWindowsThatVaryLogAndOnlyForTheirChannel) {
  struct Case {
    const char* name;
    Argb base, odd;
    Argb changed;  // the word written at (3, 2)
    Strings lines;
  };
  const Case cases[] = {
      {"red varies", 0x000A0000u, 0x00140000u, 0xFF070000u, {"4 JNI ImageEnhance1 3.000000"}},
      {"green varies", 0x80000A00u, 0x80001400u, 0xFF000700u, {"4 JNI ImageEnhance2 3.000000"}},
      {"blue varies", 0x0030200Au, 0x00302014u, 0xFF302007u, {"4 JNI ImageEnhance3 3.000000"}},
      {"uniform", 0x11223344u, 0x11223344u, 0xFF223344u, {}},
  };
  for (Target path : runnableTargets()) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << bmp::simd::targetName(path) << " " << c.name);
      Words pixels(30, c.base);
      pixels[3 * 6 + 4] = c.odd;
      Words expected(30, kMarker);
      for (int y = 1; y <= 2; ++y)
        for (int x = 1; x <= 3; ++x) expected[size_t(y * 6 + x)] = 0xFF000000u | c.base;
      expected[2 * 6 + 3] = c.changed;
      fakejni::FakeVm vm;
      Words out(30, kMarker);
      bmp::enhance::imageEnhance(pixels.data(), out.data(), 6, 5, 1, 3, path);
      EXPECT_EQ(out, expected);
      EXPECT_EQ(vm.logLines(), c.lines);
    }
  }
}

}  // namespace
