// The print chain's native methods: doDither, convertArgbToGrayscale and
// createRawMonochromeData, each the frame around its algorithm on plain buffers.
#include <cstdio>

#include "binding.h"
#include "print/print.h"

BMP_JNI_METHOD(jintArray, doDither)(JNIEnv* env, jclass, jintArray pixels, jint width,
                                     jint height) {
  // Logged before inPlaceMethod sees the arguments, so the line shows width and height exactly as
  // the caller passed them, negative values included.
  bmp::log::info(bmp::log::Line().text("  doDither ").integer(width).text(" ").integer(height));
  return bmp::jni::inPlaceMethod(env, pixels, width, height,
                                 [](bmp::PixelBuffer p) { bmp::doDither(p); });
}

BMP_JNI_METHOD(jbyteArray, convertArgbToGrayscale)(JNIEnv* env, jclass, jintArray pixels,
                                                    jint width, jint height, jint lineWidth) {
  namespace jni = bmp::jni;
  jint count = 0, dots = 0;
  // The checks short-circuit, so the first one that fails ends the chain. dots, the size of the
  // result, may be used only after all of them pass: a lineWidth of 384 and a height of 10 make
  // 3840 dots, however narrow the picture is.
  if (!jni::checkPictureArgs(env, {{pixels, "pixels"}}, width, height, &count) ||
      !jni::requireNonNegative(env, lineWidth, "lineWidth") ||
      !jni::requireAtLeast(env, lineWidth, "lineWidth", width, "width") ||
      !jni::requireCount(env, lineWidth, "lineWidth", height, "height", &dots)) {
    return nullptr;
  }
  jni::ArrayFrame frame(env);
  const jint* elements = frame.obtain(pixels);
  if (elements == nullptr) return nullptr;
  const bmp::Argb* picture = reinterpret_cast<const bmp::Argb*>(elements);
  // Picked once, outside the lambda, so that every chunk of one result runs on the same target.
  const bmp::simd::Target target = bmp::simd::activeTarget();
  return frame.byteResultInChunks(dots, [&](jint first, uint8_t* chunk, jint n) {
    bmp::convertArgbToGrayscaleRange(target, picture, width, lineWidth, size_t(first),
                                     size_t(n), chunk);
  });
}

// Eight dots make one result byte, yet the result is as long as the input: for length 20, 20 / 8 =
// 2 bytes are packed, the other 18 stay zero, and the last 4 dots fill no byte.
BMP_JNI_METHOD(jbyteArray, createRawMonochromeData)(JNIEnv* env, jclass, jbyteArray dots,
                                                     jint length) {
  namespace jni = bmp::jni;
  if (!jni::requireNonNull(env, dots, "dots") ||
      !jni::requireNonNegative(env, length, "length")) {
    return nullptr;
  }
  char needs[40];
  // length is known to be non-negative here, so the text takes at most 17 characters and its
  // terminator.
  std::snprintf(needs, sizeof needs, "length %d", int(length));
  if (!jni::requireLength(env, dots, "dots", length, needs)) return nullptr;
  jni::ArrayFrame frame(env);
  const jbyte* elements = frame.obtain(dots);
  if (elements == nullptr) return nullptr;
  const int8_t* input = reinterpret_cast<const int8_t*>(elements);
  const bmp::simd::Target target = bmp::simd::activeTarget();
  // Only the packed bytes are copied; the zero tail is the new array's own.
  return frame.byteResultInChunks(length, length / 8, [&](jint first, uint8_t* chunk, jint n) {
    bmp::createRawMonochromeDataRange(target, input, size_t(length), size_t(first), size_t(n),
                                      chunk);
  });
}
