// convertSketch's native method: the frame around the pencil sketch.
#include "binding.h"
#include "effects/effects.h"

using namespace bmp;

// The drawing's array comes first; pixels is obtained (and released) before it.
BMP_JNI_METHOD(jintArray, convertSketch)(JNIEnv* env, jclass, jintArray outPixels,
                                          jintArray pixels, jint width, jint height) {
  jint count = 0;
  if (!jni::checkPictureArgs(env, {{outPixels, "outPixels"}, {pixels, "pixels"}}, width, height,
                             &count)) {
    return nullptr;
  }
  jni::ArrayFrame frame(env);
  jint* in = frame.obtain(pixels);
  if (in == nullptr) return nullptr;
  jint* out = frame.obtain(outPixels);
  if (out == nullptr) return nullptr;
  convertSketch(reinterpret_cast<Argb*>(out), jni::pixelsOf(in, width, height));
  return frame.intResult(out, count);
}
