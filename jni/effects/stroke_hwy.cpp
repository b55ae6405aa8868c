// The stroke's vector form, compiled for every Highway target. Row by row: the gray pass
// (the shared gray loop of simd/gray_level-inl.h) runs one row ahead of the edge pass, so
// each row is read from memory once and the three rows of a neighbourhood are still in
// the cache; the edge pass works on 32-bit lanes of gray levels.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "effects/stroke_hwy.cpp"
#include "hwy/foreach_target.h"  // IWYU pragma: keep
#include "hwy/highway.h"

#include "effects/effects.h"
#include "effects/effects_hwy.h"
#include "simd/alignment.h"
#include "simd/gray_level-inl.h"

HWY_BEFORE_NAMESPACE();
namespace bmp {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

inline int32_t levelAt(const Argb* row, size_t x) { return int32_t(blueOf(row[x])); }

inline uint32_t strengthAt(const Argb* above, const Argb* row, const Argb* below, size_t x) {
  const int32_t vertical = (levelAt(below, x - 1) + 2 * levelAt(below, x) + levelAt(below, x + 1)) -
                           (levelAt(above, x - 1) + 2 * levelAt(above, x) + levelAt(above, x + 1));
  const int32_t horizontal = (levelAt(above, x - 1) + 2 * levelAt(row, x - 1) + levelAt(below, x - 1)) -
                             (levelAt(above, x + 1) + 2 * levelAt(row, x + 1) + levelAt(below, x + 1));
  const int32_t s = (vertical < 0 ? -vertical : vertical) + (horizontal < 0 ? -horizontal : horizontal);
  return uint32_t(s > 255 ? 255 : s);
}

// Gray levels (the blue byte of gray words) of the vector at `row + x` as int32 lanes.
template <class DI>
HWY_INLINE hn::Vec<DI> levelsAt(DI di, const Argb* row, size_t x) {
  const hn::RebindToUnsigned<DI> du;
  return hn::BitCast(di, hn::And(hn::LoadU(du, row + x), hn::Set(du, 0xFFu)));
}

// The output words of interior row from the gray rows above, at and below it; `flip` is
// 0 for light edges and 255 for dark ones (s ^ flip equals 255 - s there). The vectors'
// stores start at the first vector-aligned word of the row's output.
void sobelRow(const Argb* above, const Argb* row, const Argb* below, Argb* out, size_t n, uint32_t flip) {
  const hn::ScalableTag<int32_t> di;
  const hn::RebindToUnsigned<decltype(di)> du;
  const size_t lanes = hn::Lanes(di);
  const uint32_t border = flip * 0x10101u;
  out[0] = border;
  if (n < 2) return;
  const size_t last = n - 1;  // the right border column
  const auto limit = hn::Set(di, 255);
  const auto flips = hn::Set(du, flip);
  size_t x = 1;
  for (const size_t head = 1 + simd::wordsBeforeAlignment(out + 1, lanes, last - 1); x < head; ++x) {
    out[x] = (strengthAt(above, row, below, x) ^ flip) * 0x10101u;
  }
  for (; last - x >= lanes; x += lanes) {
    const auto al = levelsAt(di, above, x - 1), ac = levelsAt(di, above, x), ar = levelsAt(di, above, x + 1);
    const auto bl = levelsAt(di, below, x - 1), bc = levelsAt(di, below, x), br = levelsAt(di, below, x + 1);
    const auto ml = levelsAt(di, row, x - 1), mr = levelsAt(di, row, x + 1);
    const auto vertical = hn::Sub(hn::Add(hn::Add(bl, hn::ShiftLeft<1>(bc)), br),
                                  hn::Add(hn::Add(al, hn::ShiftLeft<1>(ac)), ar));
    const auto horizontal = hn::Sub(hn::Add(hn::Add(al, hn::ShiftLeft<1>(ml)), bl),
                                    hn::Add(hn::Add(ar, hn::ShiftLeft<1>(mr)), br));
    const auto s = hn::BitCast(du, hn::Min(hn::Add(hn::Abs(vertical), hn::Abs(horizontal)), limit));
    const auto o = hn::Xor(s, flips);
    hn::StoreU(hn::Or(o, hn::Or(hn::ShiftLeft<8>(o), hn::ShiftLeft<16>(o))), du, out + x);
  }
  for (; x < last; ++x) out[x] = (strengthAt(above, row, below, x) ^ flip) * 0x10101u;
  out[last] = border;
}

void strokePicture(PixelBuffer p, Argb* out, bool lightEdges) {
  if (p.empty()) return;
  const uint32_t flip = lightEdges ? 0u : 255u;
  const size_t w = size_t(p.width);
  const int32_t h = p.height;
  const auto borderRow = [&](int32_t y) {
    Argb* o = out + p.index(0, y);
    for (size_t x = 0; x < w; ++x) o[x] = flip * 0x10101u;
  };
  GrayWordsOfRow(&p.at(0, 0), &p.at(0, 0), w);
  borderRow(0);
  if (h == 1) return;
  GrayWordsOfRow(&p.at(0, 1), &p.at(0, 1), w);
  for (int32_t y = 1; y < h - 1; ++y) {
    GrayWordsOfRow(&p.at(0, y + 1), &p.at(0, y + 1), w);
    sobelRow(&p.at(0, y - 1), &p.at(0, y), &p.at(0, y + 1), out + p.index(0, y), w, flip);
  }
  borderRow(h - 1);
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
