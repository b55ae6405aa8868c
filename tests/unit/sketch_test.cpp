// The pencil sketch on plain buffers: its weights, the dodge, hand-worked pictures on
// the reference and on every target, and every target's kernel against the reference on
// random pictures of every small size.
#include <gtest/gtest.h>

#include <cstring>
#include <utility>
#include <vector>

#include "effects/effects.h"
#include "effects/sketch_hwy.h"
#include "simd_targets.h"
#include "test_pictures.h"

namespace {

using bmp::Argb;
using bmp::PixelBuffer;
using bmp::simd::Target;
using namespace bmp::test;  // the test pictures

struct SketchRun {
  Words out, blurred;
};

// The sketch of `p` on target `t` (Reference: the straightforward form).
SketchRun sketch(Words p, int width, int height, Target t = Target::Reference, Argb outFill = 0x12345678u) {
  Words out(p.size(), outFill);
  bmp::simd::kernelFor(bmp::kSketchPixels, &bmp::convertSketchReference, t)(out.data(),
                                                                           PixelBuffer{p.data(), width, height});
  return {out, p};
}

TEST(SketchKernel, WeightsAndNormalisation) {
  float w[121], k[121];
  const float sum = bmp::buildSketchWeights(w);
  EXPECT_EQ(w[60], 0.019947113f);
  EXPECT_EQ(sum, 0.99751621f);
  std::memset(k, 0x7F, sizeof k);  // what the array held before never matters
  bmp::buildSketchKernel(k);
  EXPECT_EQ(k[60], 0.019996781f);
  EXPECT_EQ(k[0], 0.00022214428f);
  float z = 0.0f;
  for (int i = 0; i < 121; ++i) {
    EXPECT_EQ(k[i], k[120 - i]) << i;
    EXPECT_EQ(k[i], w[i] / sum) << i;
    z = z + k[i];
  }
  EXPECT_EQ(z, 0.99999994f);  // the interior renormalisation is not 1
}

// For b < 255 the dodge is also min(255, g * 255 / (255 - b)); at 255 it gives black.
TEST(ColourDodge, EveryPair) {
  for (uint32_t g = 0; g < 256; ++g) {
    for (uint32_t b = 0; b < 255; ++b) {
      const uint32_t r = g + (b * g) / (255 - b);
      const uint32_t alt = (g * 255) / (255 - b);
      ASSERT_EQ(bmp::colourDodge(g, b), r > 255 ? 255 : r) << g << " " << b;
      ASSERT_EQ(bmp::colourDodge(g, b), alt > 255 ? 255 : alt) << g << " " << b;
    }
    EXPECT_EQ(bmp::colourDodge(g, 255), 0u) << g;
  }
}

// Every (gray, blurred) pair in one buffer, so that each pair falls in a vector lane (and
// the tail of the odd-length run in the scalar loop).
struct DodgePairs {
  Words gray, blurred, expected;
  DodgePairs() : gray(256 * 256 + 3), blurred(gray.size()), expected(gray.size()) {
    for (uint32_t i = 0; i < gray.size(); ++i) {
      gray[i] = i & 0xFF;
      blurred[i] = (i >> 8) & 0xFF;
      expected[i] = 0xFF000000u | bmp::colourDodge(gray[i], blurred[i]) * 0x010101u;
    }
  }
};

TEST(ColourDodge, StraightforwardLoopOnEveryPair) {
  const DodgePairs pairs;
  Words out = pairs.gray;
  bmp::colourDodgePixels(out.data(), pairs.blurred.data(), out.size());
  EXPECT_EQ(out, pairs.expected);
}

struct WorkedCase {
  const char* name;
  int width, height;
  Words in, out, blurred;
};

const std::vector<WorkedCase>& workedCases() {
  static const std::vector<WorkedCase> cases = {
      {"1 x 1 white", 1, 1, {kWhite}, {kWhite}, {0}},
      {"3 x 1", 3, 1, {0xFF282828, 0xFF808080, kWhite}, {0xFF464646, 0xFFB9B9B9, kWhite}, {114, 80, 64}},
      {"9 x 4 of 128", 9, 4, Words(36, 0xFF808080), Words(36, kWhite), Words(36, 128)},
      // Blurred 255 at a black pixel: no value for the dodge, black given.
      {"1 x 1 black", 1, 1, {kBlack}, {kBlack}, {255}},
      {"7 x 5 black", 7, 5, Words(35, kBlack), Words(35, kBlack), Words(35, 255)},
      {"130 x 130 black blurs to 253", 130, 130, Words(130 * 130, kBlack), Words(130 * 130, kBlack),
       Words(130 * 130, 253)},
      {"transparent input comes out opaque", 2, 1, {0x00FFFFFF, 0x00FFFFFF}, {kWhite, kWhite}, {0, 0}},
      // A flat picture does not stay flat: the in-place passes and the truncations leave
      // 155 in the upper left, 154 and 153 towards the lower right.
      {"7 x 5 of 100",
       7,
       5,
       Words(35, 0xFF646464),
       {gray(255), gray(255), gray(255), gray(255), gray(252), gray(252), gray(252),  //
        gray(255), gray(255), gray(255), gray(255), gray(252), gray(252), gray(252),  //
        gray(255), gray(255), gray(255), gray(255), gray(252), gray(252), gray(252),  //
        gray(255), gray(255), gray(255), gray(255), gray(250), gray(250), gray(250),  //
        gray(252), gray(252), gray(252), gray(252), gray(250), gray(250), gray(250)},
       {155, 155, 155, 155, 154, 154, 154,  //
        155, 155, 155, 155, 154, 154, 154,  //
        155, 155, 155, 155, 154, 154, 154,  //
        155, 155, 155, 155, 153, 153, 153,  //
        154, 154, 154, 154, 153, 153, 153}},
      {"empty", 0, 3, {}, {}, {}},
      {"no rows", 3, 0, {}, {}, {}},
  };
  return cases;
}

void expectWorkedPictures(Target t) {
  for (const WorkedCase& c : workedCases()) {
    const SketchRun r = sketch(c.in, c.width, c.height, t);
    EXPECT_EQ(r.out, c.out) << c.name;
    EXPECT_EQ(r.blurred, c.blurred) << c.name;
  }
}

TEST(Sketch, WorkedPictures) { expectWorkedPictures(Target::Reference); }

// The flat picture's drawing is the dodge of its blurred values, pixel by pixel.
TEST(Sketch, FlatPictureIsTheDodgeOfItsBlur) {
  const SketchRun r = sketch(Words(35, 0xFF646464), 7, 5);
  for (size_t i = 0; i < r.out.size(); ++i) EXPECT_EQ(r.out[i], gray(bmp::colourDodge(100, r.blurred[i]))) << i;
}

TEST(Sketch, WhatOutHeldNeverMatters) {
  const Words in = randomPicture(11 * 6, 9);
  EXPECT_EQ(sketch(in, 11, 6, Target::Reference, 0).out, sketch(in, 11, 6, Target::Reference, 0xFFFFFFFF).out);
}

class SketchOnEveryTarget : public bmp::test::EveryTarget {
 protected:
  bmp::SketchFn kernel() const {
    const auto fn = bmp::simd::kernelFor(bmp::kSketchPixels, &bmp::convertSketchReference, GetParam());
    EXPECT_NE(fn, &bmp::convertSketchReference) << "no kernel compiled for this target";
    return fn;
  }
};

TEST_P(SketchOnEveryTarget, DodgeOfEveryPair) {
  const auto dodge = bmp::simd::kernelFor(bmp::kDodgeWords, &bmp::colourDodgePixels, GetParam());
  ASSERT_NE(dodge, &bmp::colourDodgePixels) << "no kernel compiled for this target";
  const DodgePairs pairs;
  Words out = pairs.gray;
  dodge(out.data(), pairs.blurred.data(), out.size());
  EXPECT_EQ(out, pairs.expected);
}

TEST_P(SketchOnEveryTarget, WorkedPictures) {
  kernel();
  expectWorkedPictures(GetParam());
}

// Widths past the column blocks (64 lanes on the vector targets) and their narrower
// leftovers plus the reach, for the columns in lanes; heights past three such blocks of
// rows, for the rows in lanes; and a few larger pictures with every kind of leftover.
TEST_P(SketchOnEveryTarget, MatchesTheReference) {
  const bmp::SketchFn fast = kernel();
  std::vector<std::pair<int, int>> sizes;
  for (int w = 0; w <= 64 + 32 + 16 + 8 + 4 + 3 + bmp::kSketchReach / 2; ++w) {
    for (int h : {0, 1, 3, 8, 13}) sizes.push_back({w, h});
  }
  for (int h = 0; h <= 3 * 64 + 5; ++h) {
    for (int w : {1, 5, 61}) sizes.push_back({w, h});
  }
  for (auto s : {std::pair{61, 62}, {62, 61}, {121, 122}, {122, 121}, {200, 49}, {49, 200}, {7, 250},
                 {250, 7}, {123, 97}, {3, 301}, {301, 3}, {243, 5}, {127, 99}, {99, 127}, {257, 131}}) {
    sizes.push_back(s);
  }
  uint32_t seed = 500;
  for (auto [w, h] : sizes) {
    const Words in = mixedPicture(w, h, seed++, Blacks::Yes);
    const SketchRun expected = sketch(in, w, h);
    Words pixels = in, out(in.size(), 0xA5A5A5A5u);
    fast(out.data(), PixelBuffer{pixels.data(), w, h});
    ASSERT_EQ(pixels, expected.blurred) << w << "x" << h;
    ASSERT_EQ(out, expected.out) << w << "x" << h;
  }
}

BMP_INSTANTIATE_FOR_EVERY_TARGET(SketchOnEveryTarget);

// convertSketch follows the active target.
TEST(Sketch, MethodRunsTheActiveTargetsKernel) {
  const Words in = mixedPicture(70, 9, 3, Blacks::Yes);
  Words pixels = in, out(in.size());
  bmp::convertSketch(out.data(), PixelBuffer{pixels.data(), 70, 9});
  const SketchRun expected = sketch(in, 70, 9, bmp::simd::activeTarget());
  EXPECT_EQ(out, expected.out);
  EXPECT_EQ(pixels, expected.blurred);
}

}  // namespace
