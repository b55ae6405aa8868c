#include "fake_jni.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace fakejni {

namespace {
thread_local FakeVm* tCurrent = nullptr;
constexpr size_t kGuardBytes = 64;
constexpr unsigned char kGuard = 0xA5;
}  // namespace

struct FakeVm::Array {
  std::string name;
  bool isInt;
  std::vector<unsigned char> storage;  // element bytes followed by a guard zone
  size_t length;                       // elements
  size_t elementSize() const { return isInt ? 4 : 1; }
  size_t byteLength() const { return length * elementSize(); }
};

struct FakeVm::Buffer {
  Array* array;
  std::vector<unsigned char> copy;  // empty for direct buffers
  void* data;
  bool released = false;
};

FakeVm* currentVm() { return tCurrent; }

FakeVm::Array* FakeVm::arrayOf(jarray a) const { return reinterpret_cast<Array*>(a); }

static FakeVm* vmOf(JNIEnv* env) { return static_cast<FakeVm*>(env->functions->reserved0); }

static bool guardIntact(const unsigned char* p) {
  for (size_t i = 0; i < kGuardBytes; ++i)
    if (p[i] != kGuard) return false;
  return true;
}

struct Table {
  using Array = FakeVm::Array;
  using Buffer = FakeVm::Buffer;

  static jint* getInts(JNIEnv* env, jintArray a, jboolean* isCopy) {
    return static_cast<jint*>(get(env, a, isCopy, "GetIntArrayElements"));
  }
  static jbyte* getBytes(JNIEnv* env, jbyteArray a, jboolean* isCopy) {
    return static_cast<jbyte*>(get(env, a, isCopy, "GetByteArrayElements"));
  }
  static void* get(JNIEnv* env, jarray a, jboolean* isCopy, const char* what) {
    FakeVm* vm = vmOf(env);
    Array* arr = vm->arrayOf(a);
    vm->calls_.push_back(std::string(what) + " " + arr->name);
    if (isCopy != nullptr) vm->faults_.push_back(std::string(what) + " with a non-null isCopy");
    if (vm->exceptionPending()) vm->faults_.push_back(std::string(what) + " with an exception pending");
    if (vm->failElementsAt_ >= 0 && vm->elementsCalls_++ == vm->failElementsAt_) {
      vm->pendingClass_ = "java/lang/OutOfMemoryError";
      vm->pendingMessage_ = "injected";
      return nullptr;
    }
    auto buf = std::make_unique<Buffer>();
    buf->array = arr;
    if (vm->storage_ == Storage::Copies) {
      buf->copy.assign(arr->byteLength() + kGuardBytes, kGuard);
      std::memcpy(buf->copy.data(), arr->storage.data(), arr->byteLength());
      buf->data = buf->copy.data();
    } else {
      buf->data = arr->storage.data();
    }
    void* data = buf->data;
    vm->buffers_.push_back(std::move(buf));
    return data;
  }

  static void releaseInts(JNIEnv* env, jintArray a, jint* elems, jint mode) {
    release(env, a, elems, mode, "ReleaseIntArrayElements");
  }
  static void releaseBytes(JNIEnv* env, jbyteArray a, jbyte* elems, jint mode) {
    release(env, a, elems, mode, "ReleaseByteArrayElements");
  }
  static void release(JNIEnv* env, jarray a, void* elems, jint mode, const char* what) {
    FakeVm* vm = vmOf(env);
    Array* arr = vm->arrayOf(a);
    vm->calls_.push_back(std::string(what) + " " + arr->name + " " + std::to_string(mode));
    for (auto& b : vm->buffers_) {
      if (b->data != elems || b->released || b->array != arr) continue;
      b->released = true;
      const unsigned char* end = static_cast<unsigned char*>(b->data) + arr->byteLength();
      if (!guardIntact(end)) vm->faults_.push_back(std::string("write past the end of ") + arr->name);
      if (!b->copy.empty() && mode != JNI_ABORT) std::memcpy(arr->storage.data(), b->data, arr->byteLength());
      if (mode != JNI_COMMIT) b->copy.clear();
      return;
    }
    vm->faults_.push_back(std::string(what) + " of a buffer not handed out for " + arr->name);
  }

  static jintArray newInts(JNIEnv* env, jsize n) {
    return static_cast<jintArray>(newArray(env, n, true, "NewIntArray"));
  }
  static jbyteArray newBytes(JNIEnv* env, jsize n) {
    return static_cast<jbyteArray>(newArray(env, n, false, "NewByteArray"));
  }
  static jarray newArray(JNIEnv* env, jsize n, bool isInt, const char* what) {
    FakeVm* vm = vmOf(env);
    vm->calls_.push_back(std::string(what) + " " + std::to_string(n));
    if (vm->exceptionPending()) vm->faults_.push_back(std::string(what) + " with an exception pending");
    if (n < 0) vm->faults_.push_back(std::string(what) + " of a negative length");
    if (n < 0 || (vm->failNewArrayAt_ >= 0 && vm->newArrayCalls_++ == vm->failNewArrayAt_)) {
      vm->pendingClass_ = n < 0 ? "java/lang/NegativeArraySizeException" : "java/lang/OutOfMemoryError";
      vm->pendingMessage_ = "injected";
      return nullptr;
    }
    auto arr = std::make_unique<Array>();
    arr->name = "result" + std::to_string(++vm->resultCount_);
    arr->isInt = isInt;
    arr->length = size_t(n);
    arr->storage.assign(arr->byteLength() + kGuardBytes, kGuard);
    std::memset(arr->storage.data(), 0, arr->byteLength());
    jarray handle = reinterpret_cast<jarray>(arr.get());
    vm->arrays_.push_back(std::move(arr));
    return handle;
  }

  static void setInts(JNIEnv* env, jintArray a, jsize start, jsize len, const jint* src) {
    setRegion(env, a, start, len, src, "SetIntArrayRegion");
  }
  static void setBytes(JNIEnv* env, jbyteArray a, jsize start, jsize len, const jbyte* src) {
    setRegion(env, a, start, len, src, "SetByteArrayRegion");
  }
  static void setRegion(JNIEnv* env, jarray a, jsize start, jsize len, const void* src, const char* what) {
    FakeVm* vm = vmOf(env);
    Array* arr = vm->arrayOf(a);
    vm->calls_.push_back(std::string(what) + " " + arr->name + " " + std::to_string(start) + " " +
                         std::to_string(len));
    if (start < 0 || len < 0 || size_t(start) + size_t(len) > arr->length) {
      vm->pendingClass_ = "java/lang/ArrayIndexOutOfBoundsException";
      vm->faults_.push_back(std::string(what) + " out of bounds on " + arr->name);
      return;
    }
    std::memcpy(arr->storage.data() + size_t(start) * arr->elementSize(), src, size_t(len) * arr->elementSize());
  }

  static jsize length(JNIEnv* env, jarray a) {
    FakeVm* vm = vmOf(env);
    Array* arr = vm->arrayOf(a);
    vm->calls_.push_back("GetArrayLength " + arr->name);
    return jsize(arr->length);
  }

  static jclass findClass(JNIEnv* env, const char* name) {
    FakeVm* vm = vmOf(env);
    vm->calls_.push_back(std::string("FindClass ") + name);
    // The class handle is the interned name; only ThrowNew and DeleteLocalRef see it.
    static thread_local std::vector<std::unique_ptr<std::string>> names;
    names.push_back(std::make_unique<std::string>(name));
    return reinterpret_cast<jclass>(names.back().get());
  }
  static jint throwNew(JNIEnv* env, jclass cls, const char* message) {
    FakeVm* vm = vmOf(env);
    const std::string& name = *reinterpret_cast<std::string*>(cls);
    vm->calls_.push_back("ThrowNew " + name);
    vm->pendingClass_ = name;
    vm->pendingMessage_ = message;
    return 0;
  }
  static void deleteLocalRef(JNIEnv* env, jobject) { vmOf(env)->calls_.push_back("DeleteLocalRef"); }
  static jboolean exceptionCheck(JNIEnv* env) { return vmOf(env)->exceptionPending() ? JNI_TRUE : JNI_FALSE; }

  [[noreturn]] static void unexpected() {
    std::fprintf(stderr, "fake JNI: the library called a JNI function that it must not use\n");
    std::abort();
  }
};

FakeVm::FakeVm(Storage storage) : storage_(storage) {
  auto* table = new JNINativeInterface_;
  void** slots = reinterpret_cast<void**>(table);
  for (size_t i = 0; i < sizeof(JNINativeInterface_) / sizeof(void*); ++i)
    slots[i] = reinterpret_cast<void*>(&Table::unexpected);
  table->reserved0 = nullptr;
  table->GetIntArrayElements = &Table::getInts;
  table->GetByteArrayElements = &Table::getBytes;
  table->ReleaseIntArrayElements = &Table::releaseInts;
  table->ReleaseByteArrayElements = &Table::releaseBytes;
  table->NewIntArray = &Table::newInts;
  table->NewByteArray = &Table::newBytes;
  table->SetIntArrayRegion = &Table::setInts;
  table->SetByteArrayRegion = &Table::setBytes;
  table->GetArrayLength = &Table::length;
  table->FindClass = &Table::findClass;
  table->ThrowNew = &Table::throwNew;
  table->DeleteLocalRef = &Table::deleteLocalRef;
  table->ExceptionCheck = &Table::exceptionCheck;
  table->reserved0 = this;
  env_.functions = table;
  tCurrent = this;
}

FakeVm::~FakeVm() {
  delete const_cast<JNINativeInterface_*>(env_.functions);
  if (tCurrent == this) tCurrent = nullptr;
}

jintArray FakeVm::newIntArray(const std::vector<int32_t>& values, const std::string& name) {
  auto arr = std::make_unique<Array>();
  arr->name = name;
  arr->isInt = true;
  arr->length = values.size();
  arr->storage.assign(arr->byteLength() + kGuardBytes, kGuard);
  if (!values.empty()) std::memcpy(arr->storage.data(), values.data(), arr->byteLength());
  jarray handle = reinterpret_cast<jarray>(arr.get());
  arrays_.push_back(std::move(arr));
  return static_cast<jintArray>(handle);
}

jbyteArray FakeVm::newByteArray(const std::vector<int8_t>& values, const std::string& name) {
  auto arr = std::make_unique<Array>();
  arr->name = name;
  arr->isInt = false;
  arr->length = values.size();
  arr->storage.assign(arr->byteLength() + kGuardBytes, kGuard);
  if (!values.empty()) std::memcpy(arr->storage.data(), values.data(), arr->byteLength());
  jarray handle = reinterpret_cast<jarray>(arr.get());
  arrays_.push_back(std::move(arr));
  return static_cast<jbyteArray>(handle);
}

std::vector<int32_t> FakeVm::ints(jarray a) const {
  const Array* arr = arrayOf(a);
  std::vector<int32_t> out(arr->length);
  if (!out.empty()) std::memcpy(out.data(), arr->storage.data(), arr->byteLength());
  return out;
}

std::vector<int8_t> FakeVm::bytes(jarray a) const {
  const Array* arr = arrayOf(a);
  std::vector<int8_t> out(arr->length);
  if (!out.empty()) std::memcpy(out.data(), arr->storage.data(), arr->byteLength());
  return out;
}

std::string FakeVm::nameOf(jarray a) const { return arrayOf(a)->name; }

int FakeVm::outstandingBuffers() const {
  int n = 0;
  for (const auto& b : buffers_) n += b->released ? 0 : 1;
  return n;
}

std::vector<std::string> FakeVm::logLines() const {
  std::vector<std::string> lines;
  for (const auto& c : calls_)
    if (c.rfind("log ", 0) == 0) lines.push_back(c.substr(4));
  return lines;
}

void FakeVm::recordLog(int priority, const char* tag, const std::string& text) {
  calls_.push_back("log " + std::to_string(priority) + " " + tag + " " + text);
}

}  // namespace fakejni

// Stand-ins for liblog's entry points, so that the library's log lines land in the
// recording of the calling thread's fake VM.
extern "C" int __android_log_vprint(int priority, const char* tag, const char* format, va_list args) {
  char text[1024];
  std::vsnprintf(text, sizeof text, format, args);
  if (fakejni::FakeVm* vm = fakejni::currentVm()) vm->recordLog(priority, tag, text);
  return 1;
}

extern "C" int __android_log_print(int priority, const char* tag, const char* format, ...) {
  va_list args;
  va_start(args, format);
  const int r = __android_log_vprint(priority, tag, format, args);
  va_end(args);
  return r;
}
