// The Java arrays of one benchmarked call, made as the road of a picture through the
// library makes them: a photo, its gray version (what wordEnhance is documented for), its
// dithered version (the dot map's input) and the dot map (the packing's input), the
// last three by the library's own methods.
#pragma once

#include <jni.h>

#include <cstdint>
#include <vector>

#include "bench_util.h"
#include "bench_vm.h"

namespace bench {

enum class Input { Photo, Gray, Dithered, DotMap };

// lineWidth of the dot map: the width rounded up to whole bytes of dots.
inline int lineWidthFor(int width) { return (width + 7) / 8 * 8; }

class CallPictures {
 public:
  CallPictures(Input input, Size size);
  CallPictures(const CallPictures&) = delete;
  CallPictures& operator=(const CallPictures&) = delete;

  // Puts the input picture back into `pixels` (in-place methods change it).
  void restore();
  jint dotCount() const { return jint(dotStore_.size()); }

  BenchVm vm;
  const int width, height, lineWidth;
  jintArray pixels = nullptr;
  jintArray outPixels = nullptr;  // starts as a copy of the input
  jbyteArray dots = nullptr;      // the dot map (Input::DotMap), else empty

 private:
  std::vector<int32_t> original_, pixelStore_, outStore_;
  std::vector<int8_t> dotStore_;
};

}  // namespace bench
