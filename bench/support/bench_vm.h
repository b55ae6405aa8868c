// A JNI environment for timing whole native calls, shaped after what ART does with the
// large arrays of a picture: elements are handed out in place (no copy in, no copy back),
// and a new array's storage is memory zeroed and touched before the clock runs, so that
// neither copies, page faults nor the collector enter the figures. What the frame itself
// does (its checks, obtaining and releasing, the copy into the result array through
// Set*ArrayRegion, a plain memcpy as a VM's) is all there.
//
// Only the functions the frame calls are filled in; the other slots are null, so a call
// the frame should not make crashes at once instead of timing something else. A thrown
// exception aborts: every benchmark passes valid arguments.
#pragma once

#include <jni.h>

#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

namespace bench {

class BenchVm {
 public:
  BenchVm();
  BenchVm(const BenchVm&) = delete;
  BenchVm& operator=(const BenchVm&) = delete;

  JNIEnv* env() { return &env_.env; }

  // Java arrays over storage the caller keeps (and may restore between calls).
  jintArray intArray(std::vector<int32_t>& storage);
  jbyteArray byteArray(std::vector<int8_t>& storage);

  // Every New*Array of the calls returns the same result array, over a buffer that grows
  // to the largest result asked for (zeroed and touched when it grows). A method writes
  // the same bytes of it at each call, so the bytes it leaves alone stay zero as in a
  // fresh Java array.
  void reserveResult(size_t bytes);

 private:
  struct Array {
    void* elements;
    jsize length;
  };
  struct Env {
    JNIEnv env;  // first, so that the functions find the rest from the JNIEnv* they get
    BenchVm* vm;
  };
  static BenchVm& of(JNIEnv* env) { return *reinterpret_cast<Env*>(env)->vm; }
  static Array& arrayOf(jarray array) { return *reinterpret_cast<Array*>(array); }
  static jarray handleOf(Array& array) { return reinterpret_cast<jarray>(&array); }
  jarray newArray(jsize length, size_t elementSize);

  static jsize getArrayLength(JNIEnv*, jarray array);
  static jint* getIntArrayElements(JNIEnv*, jintArray array, jboolean* isCopy);
  static jbyte* getByteArrayElements(JNIEnv*, jbyteArray array, jboolean* isCopy);
  static void releaseIntArrayElements(JNIEnv*, jintArray, jint*, jint) {}
  static void releaseByteArrayElements(JNIEnv*, jbyteArray, jbyte*, jint) {}
  static jintArray newIntArray(JNIEnv* env, jsize length);
  static jbyteArray newByteArray(JNIEnv* env, jsize length);
  static void setIntArrayRegion(JNIEnv*, jintArray array, jsize start, jsize length,
                                const jint* source);
  static void setByteArrayRegion(JNIEnv*, jbyteArray array, jsize start, jsize length,
                                 const jbyte* source);
  static jclass findClass(JNIEnv*, const char* name);
  static jint throwNew(JNIEnv*, jclass, const char* message);
  static void deleteLocalRef(JNIEnv*, jobject) {}

  JNINativeInterface_ functions_{};
  Env env_{};
  std::deque<Array> arrays_;  // stable addresses: the handles point at them
  std::vector<unsigned char> result_;
  Array resultArray_{};
};

}  // namespace bench
