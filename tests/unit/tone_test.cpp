// Grayscale, two-level thresholds and negative on plain buffers.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "tone/tone.h"

namespace {

using bmp::Argb;

struct WordCase {
  Argb in;
  Argb out;
};

std::vector<Argb> randomPicture(size_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<Argb> p(n);
  for (Argb& w : p) w = rng();
  return p;
}

TEST(ConvertGray, WorkedWords) {
  const WordCase cases[] = {
      {0xFFFFFFFF, 0xFFFFFFFF}, {0xFF000000, 0xFF000000}, {0x80FF0000, 0x804C4C4C},
      {0xFF00FF00, 0xFF969696}, {0xFF0000FF, 0xFF1C1C1C}, {0xFF010101, 0xFF000000},
      {0xFF020202, 0xFF010101}, {0xFF808080, 0xFF7F7F7F}, {0xFF030303, 0xFF030303},
      {0xFF7F7F7F, 0xFF7F7F7F}, {0x00FFFFFF, 0x00FFFFFF},
  };
  for (const WordCase& c : cases) {
    Argb w = c.in;
    bmp::convertGrayPixels(&w, &w, 1);
    EXPECT_EQ(w, c.out) << std::hex << c.in;
  }
}

TEST(TwoLevel, ThresholdsAtTheirEdges) {
  constexpr Argb W = bmp::kOpaqueWhite, B = bmp::kOpaqueBlack;
  struct Case {
    Argb in, single, ink;
  };
  const Case cases[] = {
      {0xFF7E7E7E, B, B},  // gray 126: sum 378, luma below 127
      {0xFF7F7F7F, W, W},  // gray 127: sum 381, luma exactly at the threshold
      {0xFF7E7F7F, B, B},  // sum exactly 380
      {0xFF807E7F, W, B},  // sum 381, luma below the threshold
      {0xFF00FF00, B, W},  // pure green
      {0xFFFF00FF, W, B},  // magenta
      {0xFFFF0000, B, B},  {0xFF0000FF, B, B}, {0xFFFFFF00, W, W}, {0xFF00FFFF, W, W},
      {0x00FFFFFF, W, W},  // transparent input comes out opaque
      {0x00000000, B, B},
  };
  for (const Case& c : cases) {
    Argb s = c.in, k = c.in;
    bmp::convertSinglePixels(&s, 1);
    bmp::convertInkPixels(&k, 1);
    EXPECT_EQ(s, c.single) << std::hex << c.in;
    EXPECT_EQ(k, c.ink) << std::hex << c.in;
  }
}

TEST(TwoLevel, SecondRunChangesNothing) {
  std::vector<Argb> single = randomPicture(500, 7), ink = single;
  bmp::convertSinglePixels(single.data(), single.size());
  bmp::convertInkPixels(ink.data(), ink.size());
  std::vector<Argb> single2 = single, ink2 = ink;
  bmp::convertSinglePixels(single2.data(), single2.size());
  bmp::convertInkPixels(ink2.data(), ink2.size());
  EXPECT_EQ(single2, single);
  EXPECT_EQ(ink2, ink);
}

TEST(ConvertNegative, InvertsColourKeepsAlphaAndUndoesItself) {
  Argb w[3] = {0xFFFFFFFF, 0x800AC8FF, 0x00123456};
  bmp::convertNegativePixels(w, 3);
  EXPECT_EQ(w[0], 0xFF000000u);
  EXPECT_EQ(w[1], 0x80F53700u);
  EXPECT_EQ(w[2], 0x00EDCBA9u);
  const std::vector<Argb> original = randomPicture(300, 3);
  std::vector<Argb> twice = original;
  bmp::convertNegativePixels(twice.data(), twice.size());
  bmp::convertNegativePixels(twice.data(), twice.size());
  EXPECT_EQ(twice, original);
}

// The native methods use the linear loops; the column-by-column forms are the
// definition. Both must agree on every size, the empty ones included.
TEST(ToneFilters, LinearLoopsMatchColumnByColumnDefinition) {
  const int sizes[][2] = {{0, 0}, {0, 5}, {5, 0}, {1, 1}, {1, 7}, {7, 1}, {13, 9}, {64, 3}, {31, 33}};
  uint32_t seed = 1;
  for (const auto& s : sizes) {
    const int w = s[0], h = s[1];
    const size_t n = size_t(w) * size_t(h);
    const std::vector<Argb> input = randomPicture(n, seed++);
    SCOPED_TRACE(testing::Message() << w << "x" << h);

    std::vector<Argb> ref(n), fast = input;
    bmp::convertGrayReference(input.data(), ref.data(), w, h);
    bmp::convertGrayPixels(fast.data(), fast.data(), n);
    EXPECT_EQ(fast, ref);

    using Linear = void (*)(Argb*, size_t);
    using Reference = void (*)(bmp::PixelBuffer);
    const std::pair<Linear, Reference> inPlace[] = {
        {bmp::convertSinglePixels, bmp::convertSingleReference},
        {bmp::convertInkPixels, bmp::convertInkReference},
        {bmp::convertNegativePixels, bmp::convertNegativeReference},
    };
    for (const auto& f : inPlace) {
      std::vector<Argb> a = input, b = input;
      f.first(a.data(), n);
      f.second(bmp::PixelBuffer{b.data(), w, h});
      EXPECT_EQ(a, b);
    }
  }
}

}  // namespace
