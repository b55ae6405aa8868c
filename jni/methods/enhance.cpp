// The local contrast enhancements' native methods: wordEnhance and ImageEnhance read
// `pixels`, write the processed pixels into `outPixels` and return a copy of it.
#include "binding.h"
#include "enhance/enhance.h"

namespace bmp::jni {
namespace {

// The whole frame of a method that reads `pixels` and writes `outPixels`, obtained and
// released in that order, and returns a copy of `outPixels`: run(in, out) works on the
// obtained elements.
template <typename Run>
jintArray pixelsToOutMethod(JNIEnv* env, jintArray pixels, jintArray outPixels, jint width,
                            jint height, Run run) {
  jint count = 0;
  if (!checkPictureArgs(env, {{pixels, "pixels"}, {outPixels, "outPixels"}}, width, height,
                        &count)) {
    return nullptr;
  }
  ArrayFrame frame(env);
  const jint* in = frame.obtain(pixels);
  if (in == nullptr) return nullptr;
  jint* out = frame.obtain(outPixels);
  if (out == nullptr) return nullptr;
  run(reinterpret_cast<const Argb*>(in), reinterpret_cast<Argb*>(out));
  return frame.intResult(out, count);
}

}  // namespace
}  // namespace bmp::jni

BMP_JNI_METHOD(jintArray, wordEnhance)(JNIEnv* env, jclass, jintArray pixels, jintArray outPixels,
                                       jint width, jint height, jint radius, jint maxGain) {
  using namespace bmp;
  return jni::pixelsToOutMethod(env, pixels, outPixels, width, height,
                                [&](const Argb* in, Argb* out) {
                                  enhance::wordEnhance(in, out, width, height, radius, maxGain);
                                });
}

BMP_JNI_METHOD(jintArray, ImageEnhance)(JNIEnv* env, jclass, jintArray pixels, jintArray outPixels,
                                        jint width, jint height, jint radius, jint maxGain) {
  using namespace bmp;
  log::info(log::Line().text("ImageEnhance  ").integer(maxGain));
  return jni::pixelsToOutMethod(env, pixels, outPixels, width, height,
                                [&](const Argb* in, Argb* out) {
                                  enhance::imageEnhance(in, out, width, height, radius, maxGain);
                                });
}
