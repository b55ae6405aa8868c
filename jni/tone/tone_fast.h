// Vector forms of the per-pixel tone filters. Each gives exactly the words of the linear
// loops in tone.h (which are also what Level::Scalar runs): the vector loop covers whole
// vectors and the linear loop finishes the last few words, so nothing is read or written
// past `count` words.
#pragma once

#include "cpu.h"
#include "pixel.h"

namespace bmp::fast {

// `level` must be one that cpu::runs(level) accepts; the native methods pass
// cpu::best(). `source` and `target` may be the same memory.
void grayPixels(cpu::Level level, const Argb* source, Argb* target, size_t count);
void singlePixels(cpu::Level level, Argb* pixels, size_t count);
void inkPixels(cpu::Level level, Argb* pixels, size_t count);
void negativePixels(cpu::Level level, Argb* pixels, size_t count);

}  // namespace bmp::fast
