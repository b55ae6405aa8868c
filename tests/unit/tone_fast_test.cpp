// Every vector path of the tone filters against the straightforward forms: exhaustively
// over all 2^24 colours, and on random pictures of every width around the vector lengths,
// placed at every word offset between guard words that must stay untouched.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "cpu.h"
#include "tone/tone.h"
#include "tone/tone_fast.h"

namespace {

using bmp::Argb;
using bmp::cpu::Level;

class ToneFast : public testing::TestWithParam<Level> {
 protected:
  void SetUp() override {
    if (!bmp::cpu::runs(GetParam())) GTEST_SKIP() << bmp::cpu::name(GetParam()) << " not available";
  }
};

// All 65536 colours with red `red`, and an alpha that varies with the colour.
std::vector<Argb> coloursWithRed(uint32_t red) {
  std::vector<Argb> words(65536);
  for (uint32_t gb = 0; gb < 65536; ++gb) {
    const uint32_t alpha = (red * 7u + gb * 13u + (gb >> 8)) & 0xFFu;
    words[gb] = alpha << 24 | red << 16 | gb;
  }
  return words;
}

TEST_P(ToneFast, GrayOfEveryColourIsTheDoubleFormula) {
  constexpr size_t kRun = 8;  // the widest vector's words
  size_t mismatches = 0;
  for (uint32_t red = 0; red < 256; ++red) {
    std::vector<Argb> words = coloursWithRed(red), expected(words.size()), separate(words.size());
    for (size_t i = 0; i < words.size(); ++i) {
      const Argb w = words[i];
      expected[i] = bmp::grayWord(bmp::alphaOf(w), uint32_t(bmp::grayLevelOf(w)));
    }
    // Each colour also fills whole vectors on its own, so that every colour goes through
    // whichever arithmetic its own lanes select, not only the one a neighbour selects.
    std::vector<Argb> runs(words.size() * kRun);
    for (size_t i = 0; i < runs.size(); ++i) runs[i] = words[i / kRun];
    bmp::fast::grayPixels(GetParam(), words.data(), separate.data(), words.size());
    bmp::fast::grayPixels(GetParam(), words.data(), words.data(), words.size());  // in place
    bmp::fast::grayPixels(GetParam(), runs.data(), runs.data(), runs.size());
    for (size_t i = 0; i < words.size(); ++i) {
      if (separate[i] != expected[i] || words[i] != expected[i]) ++mismatches;
    }
    for (size_t i = 0; i < runs.size(); ++i) {
      if (runs[i] != expected[i / kRun]) ++mismatches;
    }
  }
  EXPECT_EQ(mismatches, 0u);
}

TEST_P(ToneFast, ThresholdsAndNegativeOfEveryColourMatchTheReference) {
  size_t mismatches[3] = {};
  for (uint32_t red = 0; red < 256; ++red) {
    const std::vector<Argb> words = coloursWithRed(red);
    using Fast = void (*)(Level, Argb*, size_t);
    using Reference = void (*)(bmp::PixelBuffer);
    const std::pair<Fast, Reference> filters[3] = {
        {bmp::fast::singlePixels, bmp::convertSingleReference},
        {bmp::fast::inkPixels, bmp::convertInkReference},
        {bmp::fast::negativePixels, bmp::convertNegativeReference},
    };
    for (int f = 0; f < 3; ++f) {
      std::vector<Argb> fast = words, reference = words;
      filters[f].first(GetParam(), fast.data(), fast.size());
      filters[f].second(bmp::PixelBuffer{reference.data(), 256, 256});
      if (fast != reference) ++mismatches[f];
    }
  }
  EXPECT_EQ(mismatches[0], 0u) << "convertSingle";
  EXPECT_EQ(mismatches[1], 0u) << "convertInk";
  EXPECT_EQ(mismatches[2], 0u) << "convertNegative";
}

// Widths from 0 to three AVX2 vectors and a few more, odd heights, every start offset
// within a vector: the tails are where a vector loop reads or writes too far.
TEST_P(ToneFast, RandomPicturesOfEveryWidthMatchTheColumnByColumnForms) {
  constexpr size_t kGuard = 16;
  constexpr Argb kGuardWord = 0xA5C3E1F0u;
  const int heights[] = {1, 2, 3, 5, 7};
  std::mt19937 rng(20261231);
  for (int width = 0; width <= 3 * 8 + 5; ++width) {
    for (int height : heights) {
      const size_t offset = size_t(width + height) % 8;
      const size_t n = size_t(width) * size_t(height);
      SCOPED_TRACE(testing::Message() << width << "x" << height << " at offset " << offset);
      std::vector<Argb> input(n);
      for (Argb& w : input) w = rng();

      // The picture sits between guard words; start and end move through the vector.
      auto framed = [&](const std::vector<Argb>& picture) {
        std::vector<Argb> buffer(offset + n + kGuard, kGuardWord);
        std::copy(picture.begin(), picture.end(), buffer.begin() + long(offset));
        return buffer;
      };
      auto pictureOf = [&](const std::vector<Argb>& buffer) {
        for (size_t i = 0; i < offset; ++i) EXPECT_EQ(buffer[i], kGuardWord) << "before";
        for (size_t i = offset + n; i < buffer.size(); ++i) EXPECT_EQ(buffer[i], kGuardWord) << "after";
        return std::vector<Argb>(buffer.begin() + long(offset), buffer.begin() + long(offset + n));
      };

      std::vector<Argb> expected(n);
      bmp::convertGrayReference(input.data(), expected.data(), width, height);
      std::vector<Argb> inPlace = framed(input), target = framed(std::vector<Argb>(n, 0));
      const std::vector<Argb> source = framed(input);
      bmp::fast::grayPixels(GetParam(), inPlace.data() + offset, inPlace.data() + offset, n);
      bmp::fast::grayPixels(GetParam(), source.data() + offset, target.data() + offset, n);
      EXPECT_EQ(pictureOf(inPlace), expected) << "gray in place";
      EXPECT_EQ(pictureOf(target), expected) << "gray into a second buffer";
      EXPECT_EQ(pictureOf(source), input) << "gray source changed";

      using Fast = void (*)(Level, Argb*, size_t);
      using Reference = void (*)(bmp::PixelBuffer);
      const std::pair<Fast, Reference> filters[] = {
          {bmp::fast::singlePixels, bmp::convertSingleReference},
          {bmp::fast::inkPixels, bmp::convertInkReference},
          {bmp::fast::negativePixels, bmp::convertNegativeReference},
      };
      for (const auto& f : filters) {
        std::vector<Argb> fast = framed(input), reference = input;
        f.first(GetParam(), fast.data() + offset, n);
        f.second(bmp::PixelBuffer{reference.data(), width, height});
        EXPECT_EQ(pictureOf(fast), reference);
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(EveryPath, ToneFast,
                         testing::Values(Level::Scalar, Level::Sse2, Level::Avx2, Level::Neon),
                         [](const testing::TestParamInfo<Level>& info) {
                           return std::string(bmp::cpu::name(info.param));
                         });

}  // namespace
