// The target switch and the first Highway kernel on every target.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "simd_targets.h"
#include "tone/negative_hwy.h"
#include "tone/tone.h"

namespace {

using bmp::simd::Target;

TEST(SimdDispatch, TargetNamesParseInAnyCase) {
  struct Case { const char* text; bool ok; Target target; };
  const Case cases[] = {
      {"reference", true, Target::Reference}, {"AVX2", true, Target::AVX2},
      {"avx3", true, Target::AVX3},           {"Neon", true, Target::NEON},
      {"sve2", true, Target::SVE2},           {"emu128", true, Target::Emu128},
      {"", false, Target::Reference},         {"avx", false, Target::Reference},
      {"sse42", false, Target::Reference},    {nullptr, false, Target::Reference},
  };
  for (const Case& c : cases) {
    Target t = Target::Reference;
    EXPECT_EQ(bmp::simd::parseTarget(c.text, &t), c.ok) << (c.text ? c.text : "(null)");
    // The target in the rejected rows is only a filler, so it is compared only after a successful
    // parse.
    if (c.ok) {
      EXPECT_EQ(t, c.target) << c.text;
    }
  }
}

TEST(SimdDispatch, ActiveAndBestTargetsRunHere) {
  EXPECT_TRUE(bmp::simd::targetRuns(bmp::simd::bestTarget()));
  EXPECT_TRUE(bmp::simd::targetRuns(bmp::simd::activeTarget()));
  EXPECT_TRUE(bmp::simd::targetRuns(Target::Reference));
  std::printf("best target %s, active target %s\n", bmp::simd::targetName(bmp::simd::bestTarget()),
              bmp::simd::targetName(bmp::simd::activeTarget()));
}

class NegativeKernel : public bmp::test::EveryTarget {};

TEST_P(NegativeKernel, EveryLengthMatchesTheLinearLoop) {
  // kernelFor returns the fallback passed as its second argument when the table has no kernel for
  // the target. The next check relies on this: getting the plain loop back means that nothing was
  // compiled.
  const auto kernel = bmp::simd::kernelFor(bmp::kNegativeWords, &bmp::convertNegativePixels, GetParam());
  ASSERT_NE(kernel, &bmp::convertNegativePixels) << "no kernel compiled for this target";
  std::mt19937 rng(7);
  for (size_t n = 0; n <= 70; ++n) {
    // One extra word on each side of the n that are converted. Starting at index 1 also keeps the
    // data off the allocation's own alignment.
    std::vector<uint32_t> words(n + 2), expected;
    for (auto& w : words) w = rng();
    expected = words;
    bmp::convertNegativePixels(expected.data() + 1, n);
    kernel(words.data() + 1, n);
    // Compares the whole buffers, so a kernel that changes the word before or after its range
    // fails, even for length 0.
    EXPECT_EQ(words, expected) << "length " << n;
  }
}

BMP_INSTANTIATE_FOR_EVERY_TARGET(NegativeKernel);

}  // namespace
