// The tone filters' kernels on every target against the straightforward forms:
// exhaustively over all 2^24 colours, and on random pictures of every width around the
// vector lengths, placed at every word offset between guard words that must stay
// untouched.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "simd_targets.h"
#include "tone/negative_hwy.h"
#include "tone/tone.h"
#include "tone/tone_hwy.h"

namespace {

using bmp::Argb;
using bmp::simd::kernelFor;

class ToneKernels : public bmp::test::EveryTarget {
 protected:
  bmp::GrayWordsFn gray() const { return kernelFor(bmp::kGrayWords, &bmp::convertGrayPixels, GetParam()); }
  bmp::ThresholdWordsFn single() const {
    return kernelFor(bmp::kSingleWords, &bmp::convertSinglePixels, GetParam());
  }
  bmp::ThresholdWordsFn ink() const { return kernelFor(bmp::kInkWords, &bmp::convertInkPixels, GetParam()); }
  bmp::NegativeWordsFn negative() const {
    return kernelFor(bmp::kNegativeWords, &bmp::convertNegativePixels, GetParam());
  }
};

TEST_P(ToneKernels, EveryFilterHasAKernelOnThisTarget) {
  EXPECT_NE(gray(), &bmp::convertGrayPixels);
  EXPECT_NE(single(), &bmp::convertSinglePixels);
  EXPECT_NE(ink(), &bmp::convertInkPixels);
  EXPECT_NE(negative(), &bmp::convertNegativePixels);
}

// All 65536 colours with red `red`, and an alpha that varies with the colour.
std::vector<Argb> coloursWithRed(uint32_t red) {
  std::vector<Argb> words(65536);
  for (uint32_t gb = 0; gb < 65536; ++gb) {
    const uint32_t alpha = (red * 7u + gb * 13u + (gb >> 8)) & 0xFFu;
    words[gb] = alpha << 24 | red << 16 | gb;
  }
  return words;
}

TEST_P(ToneKernels, GrayOfEveryColourIsTheDoubleFormula) {
  constexpr size_t kRun = 16;  // AVX-512's words; SVE's usual lengths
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
    gray()(words.data(), separate.data(), words.size());
    gray()(words.data(), words.data(), words.size());  // in place
    gray()(runs.data(), runs.data(), runs.size());
    for (size_t i = 0; i < words.size(); ++i) {
      if (separate[i] != expected[i] || words[i] != expected[i]) ++mismatches;
    }
    for (size_t i = 0; i < runs.size(); ++i) {
      if (runs[i] != expected[i / kRun]) ++mismatches;
    }
  }
  EXPECT_EQ(mismatches, 0u);
}

TEST_P(ToneKernels, ThresholdsAndNegativeOfEveryColourMatchTheReference) {
  size_t mismatches[3] = {};
  using Kernel = void (*)(Argb*, size_t);
  using Reference = void (*)(bmp::PixelBuffer);
  const std::pair<Kernel, Reference> filters[3] = {
      {single(), bmp::convertSingleReference},
      {ink(), bmp::convertInkReference},
      {negative(), bmp::convertNegativeReference},
  };
  for (uint32_t red = 0; red < 256; ++red) {
    const std::vector<Argb> words = coloursWithRed(red);
    for (int f = 0; f < 3; ++f) {
      std::vector<Argb> fast = words, reference = words;
      filters[f].first(fast.data(), fast.size());
      filters[f].second(bmp::PixelBuffer{reference.data(), 256, 256});
      if (fast != reference) ++mismatches[f];
    }
  }
  EXPECT_EQ(mismatches[0], 0u) << "convertSingle";
  EXPECT_EQ(mismatches[1], 0u) << "convertInk";
  EXPECT_EQ(mismatches[2], 0u) << "convertNegative";
}

// Widths from 0 to three AVX-512 vectors and a few more (the loops take four vectors a
// step), odd heights, every start offset within a vector, and rows past the gray loop's
// 2048-word chunks: the tails are where a vector loop reads or writes too far.
TEST_P(ToneKernels, RandomPicturesOfEveryWidthMatchTheColumnByColumnForms) {
  constexpr size_t kGuard = 64;
  constexpr Argb kGuardWord = 0xA5C3E1F0u;
  std::vector<std::pair<int, int>> sizes;
  for (int width = 0; width <= 4 * 16 + 5; ++width) {
    for (int height : {1, 2, 3, 5, 7}) sizes.push_back({width, height});
  }
  for (int width : {2047, 2048, 2049, 4111}) sizes.push_back({width, 1});
  sizes.push_back({1031, 3});
  std::mt19937 rng(20261231);
  for (auto [width, height] : sizes) {
    {
      const size_t offset = size_t(width + height) % 16;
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
      gray()(inPlace.data() + offset, inPlace.data() + offset, n);
      gray()(source.data() + offset, target.data() + offset, n);
      EXPECT_EQ(pictureOf(inPlace), expected) << "gray in place";
      EXPECT_EQ(pictureOf(target), expected) << "gray into a second buffer";
      EXPECT_EQ(pictureOf(source), input) << "gray source changed";

      using Kernel = void (*)(Argb*, size_t);
      using Reference = void (*)(bmp::PixelBuffer);
      const std::pair<Kernel, Reference> filters[] = {
          {single(), bmp::convertSingleReference},
          {ink(), bmp::convertInkReference},
          {negative(), bmp::convertNegativeReference},
      };
      for (const auto& f : filters) {
        std::vector<Argb> fast = framed(input), reference = input;
        f.first(fast.data() + offset, n);
        f.second(bmp::PixelBuffer{reference.data(), width, height});
        EXPECT_EQ(pictureOf(fast), reference);
      }
    }
  }
}

BMP_INSTANTIATE_FOR_EVERY_TARGET(ToneKernels);

}  // namespace
