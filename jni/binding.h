// The frame that every native method of BitmapJniUtil follows:
//   1. (ImageEnhance and doDither) write the log line;
//   2. check the arguments, throwing and returning null when the call breaks them;
//   3. obtain the element buffers in the method's fixed order;
//   4. run the algorithm on plain buffers;
//   5. create the result array and copy the output into it;
//   6. release every buffer with mode 0 (copy back, then free) in the order obtained.
// ArrayFrame carries steps 3, 5 and 6, so that no path can forget a release.
#pragma once

#include <jni.h>

#include <cstdint>
#include <initializer_list>

#include "export.h"
#include "log_line.h"
#include "pixel.h"
#include "spans.h"

#define BMP_JNI_METHOD(ret, name) \
  extern "C" BMP_EXPORT JNIEXPORT ret JNICALL Java_cn_velquarn_app_imageStudio_BitmapJniUtil_##name

namespace bmp::jni {

struct NamedArray {
  jarray array;
  const char* name;
};

// Argument checks. Each returns true when the call may go on; otherwise it has thrown
// (NullPointerException or IllegalArgumentException, naming the parameter and the
// numbers) and the method must return null without touching any array.
bool requireNonNull(JNIEnv* env, jarray array, const char* name);
bool requireNonNegative(JNIEnv* env, jint value, const char* name);
// a * b as a jint element count; throws when it does not fit in 31 bits.
bool requireCount(JNIEnv* env, jint a, const char* aName, jint b, const char* bName,
                  jint* count);
// The array holds at least `needed` elements; `needs` says where the number comes from
// ("width 4 × height 4").
bool requireLength(JNIEnv* env, jarray array, const char* name, jint needed, const char* needs);

// value >= bound, for a parameter whose lower limit is another parameter ("lineWidth 3 is
// less than width 5").
bool requireAtLeast(JNIEnv* env, jint value, const char* name, jint bound, const char* boundName);

// The common case: every array non-null, width and height non-negative, their product a
// jint, and every array at least width × height long. On success *count is the product.
bool checkPictureArgs(JNIEnv* env, std::initializer_list<NamedArray> arrays, jint width,
                      jint height, jint* count);

// Holds the element buffers of one call. Buffers are obtained with a null isCopy and
// released with mode 0, in the order they were obtained, when the frame ends (or at
// releaseAll). A null return from obtain means the VM failed and has an exception
// pending: the method returns null at once and the frame still releases what it holds.
class ArrayFrame {
 public:
  explicit ArrayFrame(JNIEnv* env) : env_(env) {}
  ~ArrayFrame() { releaseAll(); }
  ArrayFrame(const ArrayFrame&) = delete;
  ArrayFrame& operator=(const ArrayFrame&) = delete;

  jint* obtain(jintArray array);
  jbyte* obtain(jbyteArray array);

  // Steps 4-5: a new array of `count` elements filled from `source`; null when the VM
  // could not create it (its exception pending).
  jintArray intResult(const jint* source, jint count);
  jbyteArray byteResult(const jbyte* source, jint count);
  // A new byte[] of `count` filled through a fixed stack buffer, so that no scratch
  // buffer of the result's size is needed: fill(first, chunk, n) writes result bytes
  // first .. first + n - 1 into chunk[0 .. n - 1].
  template <typename Fill>
  jbyteArray byteResultInChunks(jint count, Fill fill) {
    return byteResultInChunks(count, count, fill);
  }
  // The same for a result whose bytes from `filled` on are 0: a new Java array starts
  // zeroed, so only the first `filled` bytes are produced and copied.
  template <typename Fill>
  jbyteArray byteResultInChunks(jint count, jint filled, Fill fill);

  void releaseAll();

 private:
  struct Held {
    jarray array;
    void* elements;
    bool isInt;
  };
  static constexpr int kMaxHeld = 2;

  JNIEnv* env_;
  Held held_[kMaxHeld] = {};
  int count_ = 0;
};

template <typename Fill>
jbyteArray ArrayFrame::byteResultInChunks(jint count, jint filled, Fill fill) {
  jbyteArray result = env_->NewByteArray(count);
  if (result == nullptr) return nullptr;
  constexpr jint kChunk = 8192;
  jbyte chunk[kChunk];
  // Pieces, not first += kChunk: past the last chunk of a 2^31 - 1 byte result the sum
  // would overflow.
  spans::pieces(0, filled, kChunk, [&](jint first, jint n) {
    fill(first, reinterpret_cast<uint8_t*>(chunk), n);
    env_->SetByteArrayRegion(result, first, n, chunk);
  });
  return result;
}

inline PixelBuffer pixelsOf(jint* elements, jint width, jint height) {
  return PixelBuffer{reinterpret_cast<Argb*>(elements), width, height};
}

// The whole frame of a method that works in place on `pixels` alone and returns a copy
// of it: filter(PixelBuffer) runs on the obtained elements.
template <typename Filter>
jintArray inPlaceMethod(JNIEnv* env, jintArray pixels, jint width, jint height, Filter filter) {
  jint count = 0;
  if (!checkPictureArgs(env, {{pixels, "pixels"}}, width, height, &count)) return nullptr;
  ArrayFrame frame(env);
  jint* elements = frame.obtain(pixels);
  if (elements == nullptr) return nullptr;
  filter(pixelsOf(elements, width, height));
  return frame.intResult(elements, count);
}

}  // namespace bmp::jni
