// The tone filters' native methods: convertGray, convertSingle, convertInk and
// convertNegative, each running the active target's kernel (simd/targets.h) on the
// obtained elements.
#include "binding.h"
#include "simd/targets.h"
#include "tone/negative_hwy.h"
#include "tone/tone.h"
#include "tone/tone_hwy.h"

using namespace bmp;

// Reads through a first view of `pixels` and writes through a second; the write view is
// released last, so `pixels` ends holding the gray picture whether the VM hands out
// copies or the array's own storage.
BMP_JNI_METHOD(jintArray, convertGray)(JNIEnv* env, jclass, jintArray pixels, jint width,
                                        jint height) {
  jint count = 0;
  if (!jni::checkPictureArgs(env, {{pixels, "pixels"}}, width, height, &count)) return nullptr;
  jni::ArrayFrame frame(env);
  const jint* readView = frame.obtain(pixels);
  if (readView == nullptr) return nullptr;
  jint* writeView = frame.obtain(pixels);
  if (writeView == nullptr) return nullptr;
  simd::activeKernel(kGrayWords, &convertGrayPixels)(reinterpret_cast<const Argb*>(readView),
                                                      reinterpret_cast<Argb*>(writeView), size_t(count));
  return frame.intResult(writeView, count);
}

BMP_JNI_METHOD(jintArray, convertSingle)(JNIEnv* env, jclass, jintArray pixels, jint width,
                                          jint height) {
  return jni::inPlaceMethod(env, pixels, width, height, [](PixelBuffer p) {
    simd::activeKernel(kSingleWords, &convertSinglePixels)(p.pixels, p.count());
  });
}

BMP_JNI_METHOD(jintArray, convertInk)(JNIEnv* env, jclass, jintArray pixels, jint width,
                                       jint height) {
  return jni::inPlaceMethod(env, pixels, width, height, [](PixelBuffer p) {
    simd::activeKernel(kInkWords, &convertInkPixels)(p.pixels, p.count());
  });
}

BMP_JNI_METHOD(jintArray, convertNegative)(JNIEnv* env, jclass, jintArray pixels, jint width,
                                            jint height) {
  return jni::inPlaceMethod(env, pixels, width, height, [](PixelBuffer p) {
    simd::activeKernel(kNegativeWords, &convertNegativePixels)(p.pixels, p.count());
  });
}
