// The stroke's vector form, compiled for every Highway target. Row by row within strips
// of columns: the gray pass (the shared gray loop of simd/gray_level-inl.h) runs one row
// ahead of the edge pass and writes each gray row's level bytes beside its words, so
// that the edge pass reads three short byte rows from the cache and works on 16-bit
// lanes, twice the pixels of 32-bit ones per instruction.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "effects/stroke_hwy.cpp"
#include "hwy/foreach_target.h"  // IWYU pragma: keep
#include "hwy/highway.h"

#include "effects/effects.h"
#include "effects/effects_hwy.h"
#include "simd/gray_level-inl.h"

HWY_BEFORE_NAMESPACE();
namespace bmp {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

// The strength at column j + 1 of three level rows.
inline uint32_t strengthOfLevels(const uint8_t* above, const uint8_t* row, const uint8_t* below, size_t j) {
  const int32_t vertical = (int32_t(below[j]) + 2 * int32_t(below[j + 1]) + int32_t(below[j + 2])) -
                           (int32_t(above[j]) + 2 * int32_t(above[j + 1]) + int32_t(above[j + 2]));
  const int32_t horizontal = (int32_t(above[j]) + 2 * int32_t(row[j]) + int32_t(below[j])) -
                             (int32_t(above[j + 2]) + 2 * int32_t(row[j + 2]) + int32_t(below[j + 2]));
  const int32_t s = (vertical < 0 ? -vertical : vertical) + (horizontal < 0 ? -horizontal : horizontal);
  return uint32_t(s > 255 ? 255 : s);
}

#if HWY_TARGET != HWY_SCALAR
// min(|vertical| + |horizontal|, 255) from the levels left, centre and right of the
// rows above and below and left and right of the row itself, in int16 lanes (each
// response lies within +-1020).
template <class D16, class V = hn::Vec<D16>>
HWY_INLINE V SobelStrengths(D16 d16, V al, V ac, V ar, V ml, V mr, V bl, V bc, V br) {
  const auto vertical = hn::Add(hn::Add(hn::Sub(bl, al), hn::Sub(br, ar)), hn::ShiftLeft<1>(hn::Sub(bc, ac)));
  const auto horizontal = hn::Add(hn::Add(hn::Sub(al, ar), hn::Sub(bl, br)), hn::ShiftLeft<1>(hn::Sub(ml, mr)));
  return hn::Min(hn::Add(hn::Abs(vertical), hn::Abs(horizontal)), hn::Set(d16, 255));
}

// The words o * 0x10101 of the int16 levels o (0-255), from `out` on: the halves o * 0x101
// (one 16-bit multiply) and o stored interleaved, cheaper than widening to 32-bit lanes
// and multiplying there (NEON stores the pair with one instruction).
template <class D16>
HWY_INLINE void StoreStrokeWords(D16 /* d16 */, hn::Vec<D16> o, Argb* out) {
  const hn::RebindToUnsigned<D16> du16;
  const auto levels = hn::BitCast(du16, o);
  hn::StoreInterleaved2(hn::Mul(levels, hn::Set(du16, uint16_t{0x101})), levels, du16, reinterpret_cast<uint16_t*>(out));
}
#endif

// The output words of n interior pixels from the level rows above, at and below them;
// level j of each row lies one column left of output j. `flip` is 0 for light edges
// and 255 for dark ones (s ^ flip equals 255 - s there).
void sobelOfLevels(const uint8_t* above, const uint8_t* row, const uint8_t* below, Argb* out, size_t n,
                   uint32_t flip) {
  size_t j = 0;
#if HWY_TARGET != HWY_SCALAR
  const hn::ScalableTag<uint8_t> d8;
  const hn::Half<decltype(d8)> d8h;
  const hn::Rebind<int16_t, decltype(d8h)> d16;
  const size_t lanes = hn::Lanes(d8);
  const auto flips = hn::Set(d16, int16_t(flip));
  for (; n - j >= lanes; j += lanes) {
    const auto al = hn::LoadU(d8, above + j), ac = hn::LoadU(d8, above + j + 1), ar = hn::LoadU(d8, above + j + 2);
    const auto ml = hn::LoadU(d8, row + j), mr = hn::LoadU(d8, row + j + 2);
    const auto bl = hn::LoadU(d8, below + j), bc = hn::LoadU(d8, below + j + 1), br = hn::LoadU(d8, below + j + 2);
    const auto lower = [&](hn::Vec<decltype(d8)> v) { return hn::PromoteTo(d16, hn::LowerHalf(d8h, v)); };
    const auto upper = [&](hn::Vec<decltype(d8)> v) { return hn::PromoteTo(d16, hn::UpperHalf(d8h, v)); };
    const auto first = SobelStrengths(d16, lower(al), lower(ac), lower(ar), lower(ml), lower(mr), lower(bl),
                                      lower(bc), lower(br));
    const auto second = SobelStrengths(d16, upper(al), upper(ac), upper(ar), upper(ml), upper(mr), upper(bl),
                                       upper(bc), upper(br));
    StoreStrokeWords(d16, hn::Xor(first, flips), out + j);
    StoreStrokeWords(d16, hn::Xor(second, flips), out + j + lanes / 2);
  }
#endif
  for (; j < n; ++j) out[j] = (strengthOfLevels(above, row, below, j) ^ flip) * 0x10101u;
}

// Output columns per strip: three level rows of it stay at 12 KB of stack.
constexpr size_t kStrokeStrip = 4096;

void strokePicture(PixelBuffer p, Argb* out, bool lightEdges) {
  if (p.empty()) return;
  const Argb border = (lightEdges ? 0u : 255u) * 0x10101u;
  const uint32_t flip = lightEdges ? 0u : 255u;
  const size_t w = size_t(p.width);
  const size_t h = size_t(p.height);
  if (w < 3 || h < 3) {  // border pixels only
    for (size_t y = 0; y < h; ++y) GrayWordsOfRow(p.pixels + y * w, p.pixels + y * w, w);
    for (size_t i = 0; i < w * h; ++i) out[i] = border;
    return;
  }
  for (size_t x = 0; x < w; ++x) out[x] = border;
  uint8_t levels[3][kStrokeStrip + 2];
  // Each word turns gray exactly once: a strip converts its columns up to one past its
  // last output column, and the next strip takes the two columns to its left from the
  // blue bytes of words already gray.
  size_t grayFrom = 0;
  for (size_t x0 = 1; x0 < w - 1;) {
    const size_t n = w - 1 - x0 < kStrokeStrip ? w - 1 - x0 : kStrokeStrip;
    const size_t grayTo = x0 + n + 1;
    for (size_t y = 0; y < h; ++y) {
      Argb* words = p.pixels + y * w;
      uint8_t* row = levels[y % 3];
      for (size_t x = x0 - 1; x < grayFrom; ++x) row[x - (x0 - 1)] = uint8_t(blueOf(words[x]));
      GrayWordsAndLevelsOfRow(words + grayFrom, words + grayFrom, row + (grayFrom - (x0 - 1)), grayTo - grayFrom);
      if (y >= 2) sobelOfLevels(levels[(y - 2) % 3], levels[(y - 1) % 3], levels[y % 3], out + (y - 1) * w + x0, n, flip);
    }
    grayFrom = grayTo;
    x0 += n;
  }
  for (size_t y = 1; y < h - 1; ++y) {
    out[y * w] = border;
    out[y * w + w - 1] = border;
  }
  for (size_t x = 0; x < w; ++x) out[(h - 1) * w + x] = border;
}

}  // namespace HWY_NAMESPACE
}  // namespace bmp
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
#include "simd/per_target.h"
namespace bmp {
const simd::PerTarget<StrokePictureFn> kStrokePicture = BMP_PER_TARGET(strokePicture);
}  // namespace bmp
#endif
