// convertNegative: red, green and blue inverted, alpha kept.
#include "binding.h"
#include "tone/tone.h"
#include "tone/negative_hwy.h"

namespace bmp {

void convertNegativeReference(PixelBuffer p) {
  for (int32_t x = 0; x < p.width; ++x) {
    // XOR undoes itself, so a word visited twice would get its old colour back; 0x80102030 becomes
    // 0x80EFDFCF.
    for (int32_t y = 0; y < p.height; ++y) p.at(x, y) ^= 0x00FFFFFFu;
  }
}

void convertNegativePixels(Argb* pixels, size_t count) {
  for (size_t i = 0; i < count; ++i) pixels[i] ^= 0x00FFFFFFu;
}

}  // namespace bmp

BMP_JNI_METHOD(jintArray, convertNegative)(JNIEnv* env, jclass, jintArray pixels, jint width,
                                            jint height) {
  return bmp::jni::inPlaceMethod(env, pixels, width, height, [](bmp::PixelBuffer p) {
    // When the active target is Reference or has a null entry, this runs the linear
    // convertNegativePixels, not the column-by-column convertNegativeReference.
    bmp::simd::activeKernel(bmp::kNegativeWords, &bmp::convertNegativePixels)(p.pixels, p.count());
  });
}
