/*
 * Checks the arguments of native methods and moves array data between Java and C++. A check
 * returns true when the argument is acceptable; otherwise it leaves a Java exception pending and
 * returns false, and the caller should then return without further JNI work. ArrayFrame records
 * the element buffers it obtains so that releaseAll can hand them back, and it builds result
 * arrays by copying from native memory.
 */
#include "binding.h"

#include <cstdio>

namespace bmp::jni {

namespace {

void throwNew(JNIEnv* env, const char* className, const char* message) {
  jclass cls = env->FindClass(className);
  if (cls != nullptr) {
    env->ThrowNew(cls, message);
    env->DeleteLocalRef(cls);
  }
  // A failed FindClass has left its own exception pending, which reaches the caller.
}

void throwIllegalArgument(JNIEnv* env, const char* message) {
  throwNew(env, "java/lang/IllegalArgumentException", message);
}

}  // namespace

bool requireNonNull(JNIEnv* env, jarray array, const char* name) {
  if (array != nullptr) return true;
  char message[128];
  std::snprintf(message, sizeof message, "%s must not be null", name);
  throwNew(env, "java/lang/NullPointerException", message);
  return false;
}

bool requireNonNegative(JNIEnv* env, jint value, const char* name) {
  if (value >= 0) return true;
  char message[128];
  std::snprintf(message, sizeof message, "%s must not be negative, got %d", name, int(value));
  throwIllegalArgument(env, message);
  return false;
}

bool requireAtLeast(JNIEnv* env, jint value, const char* name, jint bound, const char* boundName) {
  if (value >= bound) return true;
  char message[128];
  std::snprintf(message, sizeof message, "%s %d is less than %s %d", name, int(value), boundName,
                int(bound));
  throwIllegalArgument(env, message);
  return false;
}

// Multiplies in 64 bits because the product can exceed a jint: 46340 by 46340 gives 2147395600 and
// fits, 46341 by 46341 gives 2147488281 and throws. Just the upper bound is tested, so negative
// factors must be ruled out beforehand. On failure *count is not written.
bool requireCount(JNIEnv* env, jint a, const char* aName, jint b, const char* bName,
                  jint* count) {
  const int64_t product = int64_t(a) * int64_t(b);
  if (product <= INT32_MAX) {
    *count = jint(product);
    return true;
  }
  char message[160];
  std::snprintf(message, sizeof message,
                "%s %d \xC3\x97 %s %d is %lld elements, more than a Java array holds", aName,
                int(a), bName, int(b), static_cast<long long>(product));
  throwIllegalArgument(env, message);
  return false;
}

bool requireLength(JNIEnv* env, jarray array, const char* name, jint needed, const char* needs) {
  const jsize length = env->GetArrayLength(array);
  if (length >= needed) return true;
  char message[200];
  std::snprintf(message, sizeof message, "%s holds %d elements, %s needs %d", name, int(length),
                needs, int(needed));
  throwIllegalArgument(env, message);
  return false;
}

// The order matters: GetArrayLength needs a non-null array, and the product needs non-negative
// sides. For 4 by 3, count becomes 12: an array of 10 elements is refused, a longer one passes. A
// zero side gives count 0, which an empty array meets.
bool checkPictureArgs(JNIEnv* env, std::initializer_list<NamedArray> arrays, jint width,
                      jint height, jint* count) {
  for (const NamedArray& a : arrays) {
    if (!requireNonNull(env, a.array, a.name)) return false;
  }
  if (!requireNonNegative(env, width, "width") || !requireNonNegative(env, height, "height") ||
      !requireCount(env, width, "width", height, "height", count)) {
    return false;
  }
  char needs[80];
  std::snprintf(needs, sizeof needs, "width %d \xC3\x97 height %d", int(width), int(height));
  for (const NamedArray& a : arrays) {
    if (!requireLength(env, a.array, a.name, *count, needs)) return false;
  }
  return true;
}

jint* ArrayFrame::obtain(jintArray array) {
  if (count_ == kMaxHeld) return nullptr;  // no method holds more than two buffers
  jint* elements = env_->GetIntArrayElements(array, nullptr);
  // Recorded after the null test, so releaseAll never meets a null buffer; the flag selects the
  // matching release function there.
  if (elements != nullptr) held_[count_++] = Held{array, elements, true};
  return elements;
}

jbyte* ArrayFrame::obtain(jbyteArray array) {
  if (count_ == kMaxHeld) return nullptr;
  jbyte* elements = env_->GetByteArrayElements(array, nullptr);
  if (elements != nullptr) held_[count_++] = Held{array, elements, false};
  return elements;
}

jintArray ArrayFrame::intResult(const jint* source, jint count) {
  jintArray result = env_->NewIntArray(count);
  // A null result means the allocation failed with its exception pending. With count 0 the source
  // is not read.
  if (result != nullptr && count > 0) env_->SetIntArrayRegion(result, 0, count, source);
  return result;
}

jbyteArray ArrayFrame::byteResult(const jbyte* source, jint count) {
  jbyteArray result = env_->NewByteArray(count);
  if (result != nullptr && count > 0) env_->SetByteArrayRegion(result, 0, count, source);
  return result;
}

void ArrayFrame::releaseAll() {
  for (int i = 0; i < count_; ++i) {
    const Held& h = held_[i];
    if (h.isInt) {
      // Mode 0 copies the elements back if the VM handed out a copy, then frees that buffer.
      env_->ReleaseIntArrayElements(static_cast<jintArray>(h.array), static_cast<jint*>(h.elements), 0);
    } else {
      env_->ReleaseByteArrayElements(static_cast<jbyteArray>(h.array), static_cast<jbyte*>(h.elements), 0);
    }
  }
  // Makes a second call release nothing twice.
  count_ = 0;
}

}  // namespace bmp::jni
