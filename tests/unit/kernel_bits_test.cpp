// The pencil sketch's blur weights depend on the C library's exp(). These are their bit
// patterns as the kernel is defined (offsets -60 .. 60; e = (o * m) * o in single
// precision with m = -0.00125f; w = float(exp(double(e)) * double(0.01994711346924305f));
// S the single-precision sum of w in increasing offset; k = w / S), so that a platform
// whose exp rounds differently shows here rather than as a slightly different drawing.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>

#include "weak_entry_points.h"

namespace {

const uint32_t kPinnedWeights[121] = {
    0x3968EF67u, 0x3987259Fu, 0x399C6E3Cu, 0x39B49D36u, 0x39D003F5u, 0x39EEF9D1u, 0x3A08EDEEu, 0x3A1C8664u,
    0x3A327A5Fu, 0x3A4B007Bu, 0x3A6651AAu, 0x3A82546Fu, 0x3A932157u, 0x3AA5AE7Fu, 0x3ABA1B38u, 0x3AD086E3u,
    0x3AE910AEu, 0x3B01EB97u, 0x3B107BFDu, 0x3B2047A1u, 0x3B315BAFu, 0x3B43C425u, 0x3B578B97u, 0x3B6CBAEAu,
    0x3B81AC8Du, 0x3B8DB56Fu, 0x3B9A7943u, 0x3BA7F7D2u, 0x3BB62F6Au, 0x3BC51CC2u, 0x3BD4BAE3u, 0x3BE50309u,
    0x3BF5EC9Eu, 0x3C03B693u, 0x3C0CBC15u, 0x3C15FFAAu, 0x3C1F792Bu, 0x3C291F80u, 0x3C32E8ABu, 0x3C3CC9D1u,
    0x3C46B74Au, 0x3C50A4B6u, 0x3C5A8511u, 0x3C644AD0u, 0x3C6DE7FEu, 0x3C774E59u, 0x3C8037B9u, 0x3C849E6Eu,
    0x3C88D423u, 0x3C8CD1CFu, 0x3C9090A5u, 0x3C940A1Fu, 0x3C973813u, 0x3C9A14C6u, 0x3C9C9AFDu, 0x3C9EC60Cu,
    0x3CA091E5u, 0x3CA1FB27u, 0x3CA2FF22u, 0x3CA39BE7u, 0x3CA3D04Au, 0x3CA39BE7u, 0x3CA2FF22u, 0x3CA1FB27u,
    0x3CA091E5u, 0x3C9EC60Cu, 0x3C9C9AFDu, 0x3C9A14C6u, 0x3C973813u, 0x3C940A1Fu, 0x3C9090A5u, 0x3C8CD1CFu,
    0x3C88D423u, 0x3C849E6Eu, 0x3C8037B9u, 0x3C774E59u, 0x3C6DE7FEu, 0x3C644AD0u, 0x3C5A8511u, 0x3C50A4B6u,
    0x3C46B74Au, 0x3C3CC9D1u, 0x3C32E8ABu, 0x3C291F80u, 0x3C1F792Bu, 0x3C15FFAAu, 0x3C0CBC15u, 0x3C03B693u,
    0x3BF5EC9Eu, 0x3BE50309u, 0x3BD4BAE3u, 0x3BC51CC2u, 0x3BB62F6Au, 0x3BA7F7D2u, 0x3B9A7943u, 0x3B8DB56Fu,
    0x3B81AC8Du, 0x3B6CBAEAu, 0x3B578B97u, 0x3B43C425u, 0x3B315BAFu, 0x3B2047A1u, 0x3B107BFDu, 0x3B01EB97u,
    0x3AE910AEu, 0x3AD086E3u, 0x3ABA1B38u, 0x3AA5AE7Fu, 0x3A932157u, 0x3A82546Fu, 0x3A6651AAu, 0x3A4B007Bu,
    0x3A327A5Fu, 0x3A1C8664u, 0x3A08EDEEu, 0x39EEF9D1u, 0x39D003F5u, 0x39B49D36u, 0x399C6E3Cu, 0x3987259Fu,
    0x3968EF67u,
};

uint32_t bitsOf(float f) {
  uint32_t b;
  std::memcpy(&b, &f, sizeof b);
  return b;
}

// Straight from the definition. The scale comes through a volatile so that the compiler
// cannot fold exp() at build time: it is this platform's exp() that is under test.
void kernelFromDefinition(float k[121], float* w0 = nullptr, float* total = nullptr) {
  volatile float scaleSource = -0.00125f;
  const float m = scaleSource;
  float w[121];
  float sum = 0.0f;
  for (int o = -60; o <= 60; ++o) {
    const float fo = float(o);
    const float e = (fo * m) * fo;
    w[o + 60] = float(std::exp(double(e)) * double(0.01994711346924305f));
    sum = sum + w[o + 60];
  }
  for (int i = 0; i < 121; ++i) k[i] = w[i] / sum;
  if (w0 != nullptr) *w0 = w[60];
  if (total != nullptr) *total = sum;
}

TEST(SketchKernelBits, ThisPlatformsExpGivesThePinnedWeights) {
  float k[121], w0 = 0.0f, total = 0.0f;
  kernelFromDefinition(k, &w0, &total);
  for (int i = 0; i < 121; ++i) EXPECT_EQ(bitsOf(k[i]), kPinnedWeights[i]) << "offset " << i - 60;
  EXPECT_FLOAT_EQ(w0, 0.019947113f);
  EXPECT_FLOAT_EQ(total, 0.99751621f);
  EXPECT_FLOAT_EQ(k[60], 0.019996781f);
  EXPECT_FLOAT_EQ(k[0], 0.00022214428f);
}

TEST(SketchKernelBits, LibraryKernelIsThePinnedOne) {
  if (&bmp::buildSketchKernel == nullptr) GTEST_SKIP() << "bmp::buildSketchKernel is not in this build";
  float k[121];
  bmp::buildSketchKernel(k);
  for (int i = 0; i < 121; ++i) EXPECT_EQ(bitsOf(k[i]), kPinnedWeights[i]) << "offset " << i - 60;
}

}  // namespace
