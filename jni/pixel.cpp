// Exported channel helpers for other native code of the host.
#include "BmpJniUtilDither.h"
#include "export.h"
#include "pixel.h"

namespace {
uint32_t bits(int v) { return uint32_t(v); }
}  // namespace

extern "C" {

BMP_EXPORT int min(int a, int b) { return a > b ? b : a; }
BMP_EXPORT int max(int a, int b) { return a < b ? b : a; }
BMP_EXPORT int alpha(int argb) { return int(bmp::alphaOf(bits(argb))); }
BMP_EXPORT int red(int argb) { return int(bmp::redOf(bits(argb))); }
BMP_EXPORT int green(int argb) { return int(bmp::greenOf(bits(argb))); }
BMP_EXPORT int blue(int argb) { return int(bmp::blueOf(bits(argb))); }

// No masking: a channel value above 255 or below 0 spills into the channels above
// it, and bits shifted out at the top are lost. Unsigned shifts keep bit 31 defined.
BMP_EXPORT int ARGB(int a, int r, int g, int b) {
  const uint32_t word = (bits(a) << 24) | (bits(r) << 16) | (bits(g) << 8) | bits(b);
  return int(word);  // two's complement reinterpretation (defined since C++20, and by every target compiler)
}

}  // extern "C"
