// The integer gray lanes against grayLevel, on every vector path: both kernels on every
// colour, and the clamping one on every triple of channel differences offset by 128
// (-127 .. 383, as relief passes them).
//
// Each domain runs twice: in its natural order, where most groups of eight mix lanes
// whose n = 30 R + 59 G + 11 B is a multiple of 100 with others (so the double formula
// computes them), and with those triples left out, so that every other triple comes
// out of the integer lanes themselves, at every lane position.
#include <gtest/gtest.h>

#include <vector>

#include "cpu.h"
#include "gray_lanes.h"
#include "pixel.h"

namespace {

using bmp::cpu::Level;
using bmp::simd::i32x8;

struct Triples {
  std::vector<int32_t> r, g, b;
  void add(int32_t vr, int32_t vg, int32_t vb) {
    r.push_back(vr);
    g.push_back(vg);
    b.push_back(vb);
  }
  size_t size() const { return r.size(); }
};

enum class Kernel { OfBytes, Clamped };

template <bool kWide>
BMP_ALWAYS_INLINE void levels(Kernel kernel, const Triples& t, int32_t* out) {
  for (size_t i = 0; i + 8 <= t.size(); i += 8) {
    const i32x8 r = bmp::simd::load<i32x8>(&t.r[i]), g = bmp::simd::load<i32x8>(&t.g[i]),
                b = bmp::simd::load<i32x8>(&t.b[i]);
    const i32x8 v = kernel == Kernel::OfBytes ? bmp::simd::grayLevelOfBytes<kWide>(r, g, b)
                                              : bmp::simd::grayLevelClamped<kWide>(r, g, b);
    bmp::simd::store(out + i, v);
  }
}

void levelsPlain(Kernel kernel, const Triples& t, int32_t* out) { levels<false>(kernel, t, out); }
#if BMP_HAVE_X86
BMP_TARGET_AVX2 void levelsAvx2(Kernel kernel, const Triples& t, int32_t* out) { levels<true>(kernel, t, out); }
#endif

class GrayLanes : public testing::TestWithParam<Level> {
 protected:
  void SetUp() override {
    if (!bmp::cpu::runs(GetParam())) GTEST_SKIP() << bmp::cpu::name(GetParam()) << " not available";
  }

  // The triples with red `red` and green and blue in lo .. hi, in both arrangements;
  // counts the lanes that differ from grayLevel clamped to 0 .. 255.
  size_t mismatchesWithRed(Kernel kernel, int32_t red, int32_t lo, int32_t hi) const {
    Triples all, undivided;
    for (int32_t g = lo; g <= hi; ++g) {
      for (int32_t b = lo; b <= hi; ++b) {
        all.add(red, g, b);
        if ((30 * red + 59 * g + 11 * b) % 100 != 0) undivided.add(red, g, b);
      }
    }
    size_t mismatches = 0;
    for (Triples* t : {&all, &undivided}) {
      while (t->size() % 8 != 0) t->add(1, 0, 0);
      std::vector<int32_t> out(t->size());
#if BMP_HAVE_X86
      (GetParam() == Level::Avx2 ? levelsAvx2 : levelsPlain)(kernel, *t, out.data());
#else
      levelsPlain(kernel, *t, out.data());
#endif
      for (size_t i = 0; i < t->size(); ++i) {
        const int32_t v = bmp::grayLevel(t->r[i], t->g[i], t->b[i]);
        if (out[i] != (v < 0 ? 0 : v > 255 ? 255 : v)) ++mismatches;
      }
    }
    return mismatches;
  }
};

TEST_P(GrayLanes, EveryColourGivesGrayLevel) {
  size_t mismatches = 0;
  for (const Kernel kernel : {Kernel::OfBytes, Kernel::Clamped}) {
    for (int32_t red = 0; red <= 255; ++red) mismatches += mismatchesWithRed(kernel, red, 0, 255);
  }
  EXPECT_EQ(mismatches, 0u);
}

TEST_P(GrayLanes, EveryOffsetDifferenceGivesGrayLevelClamped) {
  size_t mismatches = 0;
  for (int32_t red = -127; red <= 383; ++red) mismatches += mismatchesWithRed(Kernel::Clamped, red, -127, 383);
  EXPECT_EQ(mismatches, 0u);
}

INSTANTIATE_TEST_SUITE_P(Paths, GrayLanes, testing::Values(Level::Sse2, Level::Avx2, Level::Neon),
                         [](const testing::TestParamInfo<Level>& info) { return bmp::cpu::name(info.param); });

}  // namespace
