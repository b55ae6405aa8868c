// Parameterising a kernel test over every vector target of the build:
//
//   class MyKernel : public bmp::test::EveryTarget {};
//   TEST_P(MyKernel, MatchesTheReference) {
//     auto fn = bmp::simd::kernelFor(bmp::kMyKernel, &reference, GetParam());
//     ...
//   }
//   BMP_INSTANTIATE_FOR_EVERY_TARGET(MyKernel);
//
// Targets not compiled in or not run by this processor are skipped with their name, so
// the output shows which targets ran.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "simd/targets.h"

namespace bmp::test {

class EveryTarget : public testing::TestWithParam<simd::Target> {
 protected:
  void SetUp() override {
    if (!simd::targetRuns(GetParam())) {
      GTEST_SKIP() << simd::targetName(GetParam()) << " is not built in or not run here";
    }
  }
};

inline std::string targetParamName(const testing::TestParamInfo<simd::Target>& info) {
  return simd::targetName(info.param);
}

}  // namespace bmp::test

#define BMP_INSTANTIATE_FOR_EVERY_TARGET(suite)                                          \
  INSTANTIATE_TEST_SUITE_P(                                                              \
      Targets, suite,                                                                    \
      testing::Values(bmp::simd::Target::Scalar, bmp::simd::Target::Emu128,              \
                      bmp::simd::Target::SSSE3, bmp::simd::Target::SSE4,                 \
                      bmp::simd::Target::AVX2, bmp::simd::Target::AVX3,                  \
                      bmp::simd::Target::NEON, bmp::simd::Target::SVE,                   \
                      bmp::simd::Target::SVE2),                                          \
      bmp::test::targetParamName)
