// convertStrokeByArr: an outline drawing from the Sobel strength of the gray picture.
#include "binding.h"
#include "effects/effects.h"
#include "effects/simd.h"
#include "tone/tone_fast.h"

namespace bmp {

namespace {

int32_t absOf(int32_t v) { return v < 0 ? -v : v; }

// The strength at an interior pixel; `g` is the gray level at (x + dx, y + dy).
template <typename Gray>
uint32_t sobelStrength(Gray g) {
  const int32_t vertical = (g(-1, 1) + 2 * g(0, 1) + g(1, 1)) - (g(-1, -1) + 2 * g(0, -1) + g(1, -1));
  const int32_t horizontal = (g(-1, -1) + 2 * g(-1, 0) + g(-1, 1)) - (g(1, -1) + 2 * g(1, 0) + g(1, 1));
  const int32_t s = absOf(vertical) + absOf(horizontal);
  return uint32_t(s > 255 ? 255 : s);
}

}  // namespace

// Three passes, as the method is defined: gray in place, levels into `out`, then words.
void convertStrokeReference(PixelBuffer p, Argb* out, bool lightEdges) {
  if (p.empty()) return;
  for (int32_t y = 0; y < p.height; ++y) {
    for (int32_t x = 0; x < p.width; ++x) {
      Argb& w = p.at(x, y);
      w = grayWord(alphaOf(w), uint32_t(grayLevelOf(w)));
    }
  }
  for (int32_t y = 0; y < p.height; ++y) {
    for (int32_t x = 0; x < p.width; ++x) {
      uint32_t s = 0;
      if (y > 0 && y < p.height - 1 && x > 0 && x < p.width - 1) {
        s = sobelStrength([&](int dx, int dy) { return int32_t(blueOf(p.at(x + dx, y + dy))); });
      }
      out[p.index(x, y)] = lightEdges ? s : 255 - s;
    }
  }
  const size_t n = p.count();
  for (size_t i = 0; i < n; ++i) out[i] *= 0x10101u;
}

namespace {

using simd::i32x8;
using simd::u32x8;

// Row y of the picture replaced by its gray words, eight at a time.
template <bool kWide>
BMP_ALWAYS_INLINE void grayRow(Argb* row, int32_t n) {
  int32_t x = 0;
  for (; n - x >= 8; x += 8) {  // x + 8 overflows in a row of 2^31 - 1
    const u32x8 w = simd::load<u32x8>(row + x);
    simd::store(row + x, simd::grayWords(w, simd::grayLevel<kWide>(simd::redOf(w), simd::greenOf(w), simd::blueOf(w))));
  }
  for (; x < n; ++x) row[x] = grayWord(alphaOf(row[x]), uint32_t(grayLevelOf(row[x])));
}

BMP_ALWAYS_INLINE i32x8 absOf(i32x8 v) {
  const i32x8 negative = v >> 31;  // all ones where v < 0
  return (v ^ negative) - negative;
}

// The output words of interior row y from the gray rows above, at and below it; `flip`
// is 0 for light edges and 255 for dark ones (o = s ^ flip equals 255 - s there).
template <bool kWide>
BMP_ALWAYS_INLINE void sobelRow(const Argb* above, const Argb* row, const Argb* below, Argb* out, int32_t n,
                                uint32_t flip) {
  const uint32_t border = flip * 0x10101u;
  out[0] = border;
  int32_t x = 1;
  for (; n - 1 - x >= 8; x += 8) {
    const auto g = [&](const Argb* r, int32_t dx) { return i32x8(simd::load<u32x8>(r + x + dx) & 0xFFu); };
    const i32x8 vertical = (g(below, -1) + (g(below, 0) << 1) + g(below, 1)) - (g(above, -1) + (g(above, 0) << 1) + g(above, 1));
    const i32x8 horizontal = (g(above, -1) + (g(row, -1) << 1) + g(below, -1)) - (g(above, 1) + (g(row, 1) << 1) + g(below, 1));
    const i32x8 s = simd::minOf<kWide>(absOf(vertical) + absOf(horizontal), i32x8{} + 255);
    simd::store(out + x, simd::spread(u32x8(s) ^ flip));
  }
  for (; x < n - 1; ++x) {
    const auto g = [&](const Argb* r, int32_t dx) { return int32_t(blueOf(r[x + dx])); };
    const int32_t vertical = (g(below, -1) + 2 * g(below, 0) + g(below, 1)) - (g(above, -1) + 2 * g(above, 0) + g(above, 1));
    const int32_t horizontal = (g(above, -1) + 2 * g(row, -1) + g(below, -1)) - (g(above, 1) + 2 * g(row, 1) + g(below, 1));
    const int32_t s = absOf(vertical) + absOf(horizontal);
    out[x] = (uint32_t(s > 255 ? 255 : s) ^ flip) * 0x10101u;
  }
  if (n > 1) out[n - 1] = border;
}

// Row by row: the gray pass runs one row ahead of the edge pass, so each row is read
// from memory once and the three rows of a neighbourhood are still in the cache. With
// AVX2 the gray rows come from the tone filter's integer loop, which is faster there on
// photos and flat pictures alike; on 128-bit registers its exact redo of whole
// quotients costs more than the double lanes on white and black areas.
template <bool kWide>
BMP_ALWAYS_INLINE void strokeRows(PixelBuffer p, Argb* out, bool lightEdges) {
  if (p.empty()) return;
  const uint32_t flip = lightEdges ? 0u : 255u;
  const int32_t w = p.width, h = p.height;
  const auto borderRow = [&](int32_t y) {
    Argb* o = out + p.index(0, y);
    for (int32_t x = 0; x < w; ++x) o[x] = flip * 0x10101u;
  };
  const auto gray = [&](int32_t y) {
    if constexpr (kWide) {
      fast::grayPixels(cpu::Level::Avx2, &p.at(0, y), &p.at(0, y), size_t(w));
    } else {
      grayRow<false>(&p.at(0, y), w);
    }
  };
  gray(0);
  borderRow(0);
  if (h == 1) return;
  gray(1);
  for (int32_t y = 1; h - y > 1; ++y) {
    gray(y + 1);
    sobelRow<kWide>(&p.at(0, y - 1), &p.at(0, y), &p.at(0, y + 1), out + p.index(0, y), w, flip);
  }
  borderRow(h - 1);
}

void strokePlain(PixelBuffer p, Argb* out, bool lightEdges) { strokeRows<false>(p, out, lightEdges); }

#if BMP_HAVE_X86
BMP_TARGET_AVX2 void strokeAvx2(PixelBuffer p, Argb* out, bool lightEdges) { strokeRows<true>(p, out, lightEdges); }
#endif

}  // namespace

void convertStroke(PixelBuffer p, Argb* out, bool lightEdges, cpu::Level level) {
  switch (level) {
#if BMP_HAVE_X86
    case cpu::Level::Avx2: strokeAvx2(p, out, lightEdges); return;
    case cpu::Level::Sse2: strokePlain(p, out, lightEdges); return;
#endif
#if BMP_HAVE_NEON
    case cpu::Level::Neon: strokePlain(p, out, lightEdges); return;
#endif
    default: convertStrokeReference(p, out, lightEdges); return;
  }
}

}  // namespace bmp

using namespace bmp;

// outPixels is obtained (and released) before pixels; the result is copied from it.
BMP_JNI_METHOD(jintArray, convertStrokeByArr)(JNIEnv* env, jclass, jintArray pixels,
                                               jintArray outPixels, jint width, jint height,
                                               jboolean lightEdges) {
  jint count = 0;
  if (!jni::checkPictureArgs(env, {{pixels, "pixels"}, {outPixels, "outPixels"}}, width, height,
                             &count)) {
    return nullptr;
  }
  jni::ArrayFrame frame(env);
  jint* out = frame.obtain(outPixels);
  if (out == nullptr) return nullptr;
  jint* in = frame.obtain(pixels);
  if (in == nullptr) return nullptr;
  convertStroke(jni::pixelsOf(in, width, height), reinterpret_cast<Argb*>(out), lightEdges != 0);
  return frame.intResult(out, count);
}
