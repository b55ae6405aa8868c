// convertGray: every colour replaced by its gray level, alpha kept.
#include "binding.h"
#include "tone/tone.h"
#include "tone/tone_fast.h"

namespace bmp {

namespace {
Argb grayOf(Argb w) { return grayWord(alphaOf(w), uint32_t(grayLevelOf(w))); }
}  // namespace

// Column by column, as the method is defined; each word depends only on itself.
void convertGrayReference(const Argb* source, Argb* target, int32_t width, int32_t height) {
  for (int32_t x = 0; x < width; ++x) {
    for (int32_t y = 0; y < height; ++y) {
      const size_t i = size_t(y) * size_t(width) + size_t(x);
      target[i] = grayOf(source[i]);
    }
  }
}

void convertGrayPixels(const Argb* source, Argb* target, size_t count) {
  for (size_t i = 0; i < count; ++i) target[i] = grayOf(source[i]);
}

}  // namespace bmp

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
  fast::grayPixels(cpu::best(), reinterpret_cast<const Argb*>(readView),
                   reinterpret_cast<Argb*>(writeView), size_t(count));
  return frame.intResult(writeView, count);
}
