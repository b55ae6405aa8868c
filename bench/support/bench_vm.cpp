/*
 * Fills a JNI function table by hand, so that native methods can be called and timed without a
 * Java VM. The static functions find their object through the env pointer, and an array's record
 * through its handle, which is the record's address. Input arrays point into the caller's vectors,
 * while results share one buffer owned by this object. The two exception functions print a line
 * and abort.
 */
#include "bench_vm.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace bench {

BenchVm::BenchVm() {
  functions_.GetArrayLength = &getArrayLength;
  functions_.GetIntArrayElements = &getIntArrayElements;
  functions_.GetByteArrayElements = &getByteArrayElements;
  functions_.ReleaseIntArrayElements = &releaseIntArrayElements;
  functions_.ReleaseByteArrayElements = &releaseByteArrayElements;
  functions_.NewIntArray = &newIntArray;
  functions_.NewByteArray = &newByteArray;
  functions_.SetIntArrayRegion = &setIntArrayRegion;
  functions_.SetByteArrayRegion = &setByteArrayRegion;
  functions_.FindClass = &findClass;
  functions_.ThrowNew = &throwNew;
  functions_.DeleteLocalRef = &deleteLocalRef;
  env_.env.functions = &functions_;
  env_.vm = this;
}

// The record keeps the vector's present data pointer and size, so resizing the vector afterwards
// leaves the handle stale.
jintArray BenchVm::intArray(std::vector<int32_t>& storage) {
  arrays_.push_back({storage.data(), jsize(storage.size())});
  return static_cast<jintArray>(handleOf(arrays_.back()));
}

jbyteArray BenchVm::byteArray(std::vector<int8_t>& storage) {
  arrays_.push_back({storage.data(), jsize(storage.size())});
  return static_cast<jbyteArray>(handleOf(arrays_.back()));
}

void BenchVm::reserveResult(size_t bytes) {
  if (bytes <= result_.size()) return;
  result_.assign(bytes, 0);  // value-initialised: every page written once here
}

jarray BenchVm::newArray(jsize length, size_t elementSize) {
  // Growth can move the buffer, so the record takes its address afterwards. The next new array
  // overwrites the same record, including its length.
  reserveResult(size_t(length) * elementSize);
  resultArray_ = {result_.data(), length};
  return handleOf(resultArray_);
}

jsize BenchVm::getArrayLength(JNIEnv*, jarray array) { return arrayOf(array).length; }

jint* BenchVm::getIntArrayElements(JNIEnv*, jintArray array, jboolean* isCopy) {
  if (isCopy != nullptr) *isCopy = JNI_FALSE;
  return static_cast<jint*>(arrayOf(array).elements);
}

jbyte* BenchVm::getByteArrayElements(JNIEnv*, jbyteArray array, jboolean* isCopy) {
  if (isCopy != nullptr) *isCopy = JNI_FALSE;
  return static_cast<jbyte*>(arrayOf(array).elements);
}

jintArray BenchVm::newIntArray(JNIEnv* env, jsize length) {
  return static_cast<jintArray>(of(env).newArray(length, sizeof(jint)));
}

jbyteArray BenchVm::newByteArray(JNIEnv* env, jsize length) {
  return static_cast<jbyteArray>(of(env).newArray(length, sizeof(jbyte)));
}

void BenchVm::setIntArrayRegion(JNIEnv*, jintArray array, jsize start, jsize length,
                                const jint* source) {
  // The cast comes before the offset because start counts elements: start 2 lands 8 bytes in.
  std::memcpy(static_cast<jint*>(arrayOf(array).elements) + start, source,
              size_t(length) * sizeof(jint));
}

void BenchVm::setByteArrayRegion(JNIEnv*, jbyteArray array, jsize start, jsize length,
                                 const jbyte* source) {
  std::memcpy(static_cast<jbyte*>(arrayOf(array).elements) + start, source, size_t(length));
}

// throwNew in jni/binding.cpp looks up the class first, so a failed argument check stops here,
// before its message is passed on.
jclass BenchVm::findClass(JNIEnv*, const char* name) {
  std::fprintf(stderr, "benchmark call throws %s\n", name);
  std::abort();
}

jint BenchVm::throwNew(JNIEnv*, jclass, const char* message) {
  std::fprintf(stderr, "benchmark call threw: %s\n", message);
  std::abort();
}

}  // namespace bench
