// Pictures for the kernel tests: opaque gray words, noise, and noise mixed with flat
// patches and small steps, each from a seed so that a failure can be replayed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

#include "pixel.h"

namespace bmp::test {

using Words = std::vector<Argb>;

constexpr Argb kWhite = 0xFFFFFFFFu;
constexpr Argb kBlack = 0xFF000000u;

// Opaque gray word of level v.
constexpr Argb gray(uint32_t v) { return 0xFF000000u | v * 0x010101u; }

inline Words randomPicture(size_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  Words p(n);
  for (Argb& w : p) w = rng();
  return p;
}

// Whether mixedPicture also paints black pixels, which make black neighbourhoods.
enum class Blacks { No, Yes };

// Noise, one colour repeated, gray words with any alpha and small steps from the pixel
// before, in random turns (and black ones with Blacks::Yes), so that clamps, exact-integer
// sums and flat-area rounding all show up.
inline Words mixedPicture(int width, int height, uint32_t seed, Blacks blacks) {
  std::mt19937 rng(seed);
  Words p(size_t(width) * size_t(height));
  const Argb base = rng();
  const uint32_t kinds = blacks == Blacks::Yes ? 5 : 4;
  for (size_t i = 0; i < p.size(); ++i) {
    const uint32_t kind = rng() % kinds;
    if (kind == 0) {
      p[i] = rng();
    } else if (kind == 1) {
      p[i] = base;
    } else if (kind == 2) {
      p[i] = gray(rng() % 256) ^ (rng() & 0x7F000000u);
    } else if (kind == 3 && blacks == Blacks::Yes) {
      p[i] = kBlack;
    } else {
      p[i] = i > 0 ? p[i - 1] + (rng() % 3) * 0x010101u : base;
    }
  }
  return p;
}

}  // namespace bmp::test
