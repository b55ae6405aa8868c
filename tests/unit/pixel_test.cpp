// The ARGB word, the exported channel helpers and the shared gray formula.
#include <gtest/gtest.h>

#include "BmpJniUtilDither.h"
#include "pixel.h"

namespace {

TEST(ChannelHelpers, TakeChannelsWithoutSignExtension) {
  struct Case {
    int word;
    int a, r, g, b;
  };
  const Case cases[] = {
      {-16777216, 255, 0, 0, 0},  // 0xFF000000
      {-1, 255, 255, 255, 255},
      {0x00FF0000, 0, 255, 0, 0},
      {0x12345678, 0x12, 0x34, 0x56, 0x78},
      {int(0x80A0B0C0u), 0x80, 0xA0, 0xB0, 0xC0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word);
    EXPECT_EQ(alpha(c.word), c.a);
    EXPECT_EQ(red(c.word), c.r);
    EXPECT_EQ(green(c.word), c.g);
    EXPECT_EQ(blue(c.word), c.b);
  }
}

TEST(ChannelHelpers, ArgbShiftsWithoutMaskingOrClamping) {
  EXPECT_EQ(ARGB(255, 255, 255, 255), -1);
  EXPECT_EQ(ARGB(255, 0, 0, 0), -16777216);
  EXPECT_EQ(ARGB(0, 0, 0, 256), 256);       // spills into green's lowest bit
  EXPECT_EQ(ARGB(0, 0, 0, -1), -1);         // a negative channel sets every bit
  EXPECT_EQ(ARGB(0x1FF, 0, 0, 0), -16777216);  // bits shifted out at the top are lost
  EXPECT_EQ(ARGB(0x12, 0x34, 0x56, 0x78), 0x12345678);
}

TEST(ChannelHelpers, MinAndMaxCompareSigned) {
  EXPECT_EQ(min(-5, 3), -5);
  EXPECT_EQ(max(-5, 3), 3);
  EXPECT_EQ(min(3, -5), -5);
  EXPECT_EQ(max(3, -5), 3);
  EXPECT_EQ(min(7, 7), 7);
  EXPECT_EQ(max(7, 7), 7);
  EXPECT_EQ(min(INT32_MIN, INT32_MAX), INT32_MIN);
  EXPECT_EQ(max(INT32_MIN, INT32_MAX), INT32_MAX);
}

TEST(GrayLevel, WorkedValues) {
  struct Case {
    int r, g, b, gray;
  };
  const Case cases[] = {
      {255, 255, 255, 255}, {0, 0, 0, 0},       {1, 1, 1, 0},       {128, 128, 128, 127},
      {255, 0, 0, 76},      {0, 255, 0, 150},   {0, 0, 255, 28},    {255, 255, 0, 226},
      {-1, -1, -1, 0},      {-10, 0, 0, -3},    {3, 3, 3, 3},       {127, 127, 127, 127},
      {129, 129, 129, 129}, {2, 2, 2, 1},       {253, 253, 253, 252},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(bmp::grayLevel(c.r, c.g, c.b), c.gray) << c.r << "," << c.g << "," << c.b;
  }
}

// Products rounded one by one, red and green summed first: any other grouping moves
// some of these levels, so the count pins the exact order of operations.
TEST(GrayLevel, SixtySevenGrayLevelsComeOutOneLower) {
  int lower = 0;
  for (int v = 0; v < 256; ++v) {
    const int g = bmp::grayLevel(v, v, v);
    ASSERT_TRUE(g == v || g == v - 1) << v;
    lower += g == v - 1;
  }
  EXPECT_EQ(lower, 67);
  for (int v : {1, 2, 4, 5, 8, 10, 16, 128, 253}) EXPECT_EQ(bmp::grayLevel(v, v, v), v - 1) << v;
}

TEST(PixelBuffer, RowMajorWithWidthAsStride) {
  bmp::Argb words[6] = {0, 1, 2, 3, 4, 5};
  const bmp::PixelBuffer p{words, 3, 2};
  EXPECT_EQ(p.at(2, 0), 2u);
  EXPECT_EQ(p.at(0, 1), 3u);
  EXPECT_EQ(p.count(), 6u);
  EXPECT_EQ((bmp::PixelBuffer{words, 0, 5}.count()), 0u);
  EXPECT_EQ(bmp::grayWord(0x80, 76), 0x804C4C4Cu);
}

}  // namespace
