// Artistic effects on plain buffers: relief, edge stroke and pencil sketch.
//
// Each effect has a straightforward reference form, written exactly as the effect is
// defined (visiting order, in-place dependencies and all), and a fast form that gives
// the same bits: relief and stroke as kernels per target (effects_hwy.h), the sketch's
// in sketch_hwy.h.
#pragma once

#include <cstddef>
#include <cstdint>

#include "pixel.h"

namespace bmp {

// ---- Relief ----------------------------------------------------------------------
// Visits the picture column by column (top to bottom, columns left to right) and
// compares each pixel with the unchanged word two places earlier in that sequence (0
// for the first pixel): v = clamp(grayLevel(dR, dG, dB), 0, 255) with each channel
// difference offset by 128; the pixel keeps its own alpha. In place.
void convertReliefReference(PixelBuffer picture);

// The relief level of `cur` against its reference word, 0-255 (inline: the vector
// loops call it for their rare lanes that need the double formula).
inline uint32_t reliefLevel(Argb cur, Argb ref) {
  // Offset differences lie in -127 .. 383; grayLevel of them in -127 .. 383 as well.
  const int32_t dr = int32_t(redOf(cur)) - int32_t(redOf(ref)) + 128;
  const int32_t dg = int32_t(greenOf(cur)) - int32_t(greenOf(ref)) + 128;
  const int32_t db = int32_t(blueOf(cur)) - int32_t(blueOf(ref)) + 128;
  const int32_t v = grayLevel(dr, dg, db);
  return uint32_t(v < 0 ? 0 : v > 255 ? 255 : v);
}

// ---- Edge stroke -----------------------------------------------------------------
// Replaces `picture` by its gray picture (alpha kept), then writes into `out` (width x
// height words, previous content never read) the Sobel strength min(|V| + |H|, 255),
// 0 on the border, inverted (255 - s) unless `lightEdges`; output words have alpha 0.
void convertStrokeReference(PixelBuffer picture, Argb* out, bool lightEdges);

// ---- Pencil sketch ---------------------------------------------------------------
constexpr int kSketchReach = 60;
constexpr int kSketchTaps = 2 * kSketchReach + 1;

// The normalised single-precision Gaussian (sigma 20) for offsets -60 .. 60, element
// o + 60 for offset o, built exactly as the blur uses it on every call.
void buildSketchKernel(float kernel[121]);
// The same Gaussian before normalisation; returns the single-precision sum of the
// weights in increasing offset order, by which buildSketchKernel divides.
float buildSketchWeights(float weights[121]);

// The colour dodge of gray level g by blurred inverted level b, both 0-255:
// min(g + (b * g) / (255 - b), 255) in unsigned integers. At b = 255 the blend has no
// value; it can only happen where g is 0, and gives 0 (black), the value the blend has
// for g = 0 at every other b.
uint32_t colourDodge(uint32_t g, uint32_t b);

// out[i] = opaque gray word of colourDodge(out[i], blurred[i]) for i < n, every value
// 0-255: the straightforward loop (kDodgeWords in effects/sketch_hwy.h has the lanes).
void colourDodgePixels(Argb* out, const Argb* blurred, size_t n);

// `pixels` (the input, overwritten with the blurred inverted gray levels as plain
// integers 0-255) and `out` (width x height words, incoming content never read, ends
// holding opaque gray words). convertSketch runs the active target's kernel
// (kSketchPixels in effects/sketch_hwy.h), the reference form on the reference target.
void convertSketchReference(Argb* out, PixelBuffer pixels);
void convertSketch(Argb* out, PixelBuffer pixels);

}  // namespace bmp
