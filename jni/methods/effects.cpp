// The relief and stroke native methods: convertRelief and convertStrokeByArr, each
// running the active target's kernel (simd/targets.h) on the obtained elements.
#include "binding.h"
#include "effects/effects.h"
#include "effects/effects_hwy.h"
#include "simd/targets.h"

using namespace bmp;

BMP_JNI_METHOD(jintArray, convertRelief)(JNIEnv* env, jclass, jintArray pixels, jint width,
                                          jint height) {
  return jni::inPlaceMethod(env, pixels, width, height, [](PixelBuffer p) {
    simd::activeKernel(kReliefPicture, &convertReliefReference)(p);
  });
}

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
  simd::activeKernel(kStrokePicture, &convertStrokeReference)(jni::pixelsOf(in, width, height),
                                                               reinterpret_cast<Argb*>(out), lightEdges != 0);
  return frame.intResult(out, count);
}
