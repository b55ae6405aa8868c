/*
 * Emulates enough of a Java VM for native methods to run against a JNIEnv that logs and checks
 * what they do. The FakeVm constructor fills a JNI function table whose entries find their VM
 * through a reserved slot, note the call and record misuse as a fault while the run goes on; a JNI
 * function without an entry aborts. The VM owns the arrays and element buffers, and array handles
 * are plain pointers to them, so they die with the VM. A result is kept in full with guard bytes
 * behind it, or reduced to an ElementDigest. The Android log functions at the end feed the current
 * VM of the calling thread.
 */
#include "fake_jni.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <sys/mman.h>
#include <unistd.h>

namespace fakejni {

namespace {
// One current VM per thread, so tests running in parallel do not receive each other's log lines.
thread_local FakeVm* tCurrent = nullptr;
constexpr size_t kGuardBytes = 64;
constexpr unsigned char kGuard = 0xA5;
}  // namespace

// A fake Java array in one of three forms: ordinary storage with a guard zone, a repeating
// mapping, or a digest without elements. length leaves out the guard zone.
struct FakeVm::Array {
  std::string name;
  bool isInt;
  std::vector<unsigned char> storage;  // element bytes followed by a guard zone
  size_t length;                       // elements
  unsigned char* mapped = nullptr;     // a repeating array's mapping, instead of storage
  size_t mappedBytes = 0;
  std::unique_ptr<ElementDigest> digest;  // a result that keeps only its digest
  // Also the start index that setRegion expects next, since a digest cannot take elements out of
  // order.
  size_t digested = 0;  // elements the digest has seen
  // Keeps the finished digest, because ElementDigest::finish appends to its list and would give a
  // longer one the second time.
  std::vector<uint64_t> finished;
  ~Array() {
    if (mapped != nullptr) munmap(mapped, mappedBytes);
  }
  size_t elementSize() const { return isInt ? 4 : 1; }
  size_t byteLength() const { return length * elementSize(); }
  unsigned char* data() { return mapped != nullptr ? mapped : storage.data(); }
  // Only ordinary storage has guard bytes behind its elements. A mapping ends in an inaccessible
  // page, and a digest has no memory to guard.
  bool guarded() const { return mapped == nullptr && digest == nullptr; }
};

// One hand-out of an array's elements. data points into copy, or into the array itself for a
// direct buffer. The entry stays listed after its release, which lets release report a second
// attempt.
struct FakeVm::Buffer {
  Array* array;
  std::vector<unsigned char> copy;  // empty for direct buffers
  void* data;
  bool released = false;
};

FakeVm* currentVm() { return tCurrent; }

FakeVm::Array* FakeVm::arrayOf(jarray a) const { return reinterpret_cast<Array*>(a); }

// Works only because the constructor puts the VM's address into reserved0.
static FakeVm* vmOf(JNIEnv* env) { return static_cast<FakeVm*>(env->functions->reserved0); }

// p must have kGuardBytes readable bytes, so release calls this only for memory that was given a
// guard zone.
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
  // The call is logged before anything can fail, so failed attempts appear in the log too. A
  // non-null isCopy and a pending exception are recorded as faults, but the call still goes on.
  static void* get(JNIEnv* env, jarray a, jboolean* isCopy, const char* what) {
    FakeVm* vm = vmOf(env);
    Array* arr = vm->arrayOf(a);
    vm->calls_.push_back(std::string(what) + " " + arr->name);
    if (isCopy != nullptr) vm->faults_.push_back(std::string(what) + " with a non-null isCopy");
    if (vm->exceptionPending()) vm->faults_.push_back(std::string(what) + " with an exception pending");
    // The index counts from 0 and a single call fails: with 1, the first request succeeds, the
    // second returns null and later ones succeed again. The counter moves only while a failure is
    // set.
    if (vm->failElementsAt_ >= 0 && vm->elementsCalls_++ == vm->failElementsAt_) {
      vm->pendingClass_ = "java/lang/OutOfMemoryError";
      vm->pendingMessage_ = "injected";
      return nullptr;
    }
    auto buf = std::make_unique<Buffer>();
    buf->array = arr;
    if (vm->storage_ == Storage::Copies) {
      // The copy is filled with guard bytes and then overlaid with the elements, which leaves the
      // last 64 bytes as the guard. It is non-empty even for an array of length 0, so an empty
      // copy can stand for a direct buffer.
      buf->copy.assign(arr->byteLength() + kGuardBytes, kGuard);
      std::memcpy(buf->copy.data(), arr->data(), arr->byteLength());
      buf->data = buf->copy.data();
    } else {
      buf->data = arr->data();
    }
    // Saved here because buf is null once it has been moved into the list.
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
      // Direct buffers of one array share the same address, so the first unreleased entry is taken
      // and each release closes one hand-out.
      if (b->data != elems || b->released || b->array != arr) continue;
      b->released = true;
      const unsigned char* end = static_cast<unsigned char*>(b->data) + arr->byteLength();
      // A copy has its own guard, even when the array is a mapping; a direct buffer has one only
      // if the array is guarded.
      if ((!b->copy.empty() || arr->guarded()) && !guardIntact(end)) {
        vm->faults_.push_back(std::string("write past the end of ") + arr->name);
      }
      // With JNI_ABORT the changes in a copy are dropped, while those in a direct buffer are
      // already in the array. The write-back must come before copy is cleared, because data points
      // into it.
      if (!b->copy.empty() && mode != JNI_ABORT) std::memcpy(arr->data(), b->data, arr->byteLength());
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
  // Creates the arrays that the library asks for. They are named result1, result2 and so on in
  // order of creation, so log and fault texts are the same from run to run.
  static jarray newArray(JNIEnv* env, jsize n, bool isInt, const char* what) {
    FakeVm* vm = vmOf(env);
    vm->calls_.push_back(std::string(what) + " " + std::to_string(n));
    if (vm->exceptionPending()) vm->faults_.push_back(std::string(what) + " with an exception pending");
    if (n < 0) vm->faults_.push_back(std::string(what) + " of a negative length");
    // A negative length is tested first, so it does not use up an index of the injected failure.
    if (n < 0 || (vm->failNewArrayAt_ >= 0 && vm->newArrayCalls_++ == vm->failNewArrayAt_)) {
      vm->pendingClass_ = n < 0 ? "java/lang/NegativeArraySizeException" : "java/lang/OutOfMemoryError";
      vm->pendingMessage_ = "injected";
      return nullptr;
    }
    auto arr = std::make_unique<Array>();
    arr->name = "result" + std::to_string(++vm->resultCount_);
    arr->isInt = isInt;
    arr->length = size_t(n);
    // In digest mode no element memory is allocated, so the size of a result costs nothing.
    // Otherwise the elements are zeroed, as in a new Java array, and the guard bytes stay behind
    // them.
    if (vm->digestOnly_) {
      arr->digest = std::make_unique<ElementDigest>(arr->elementSize());
    } else {
      arr->storage.assign(arr->byteLength() + kGuardBytes, kGuard);
      std::memset(arr->storage.data(), 0, arr->byteLength());
    }
    // The handle is the address of the heap object, which stays the same when its owner moves into
    // arrays_.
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
    // The sum is taken in size_t, where two non-negative jints cannot overflow. For length 10,
    // start 8 with len 2 passes, while len 3 makes 11 and is refused without copying anything.
    if (start < 0 || len < 0 || size_t(start) + size_t(len) > arr->length) {
      vm->pendingClass_ = "java/lang/ArrayIndexOutOfBoundsException";
      vm->faults_.push_back(std::string(what) + " out of bounds on " + arr->name);
      return;
    }
    if (arr->digest != nullptr) {
      // A digest sees the elements once, in order: the frame fills its result from index 0.
      ElementDigest& d = *arr->digest;
      if (size_t(start) != arr->digested) {
        vm->faults_.push_back(std::string(what) + " out of order on " + arr->name);
      }
      d.add(src, size_t(len));
      arr->digested = size_t(start) + size_t(len);
      return;
    }
    std::memcpy(arr->data() + size_t(start) * arr->elementSize(), src, size_t(len) * arr->elementSize());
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
    // The strings sit behind pointers, so growing the list leaves earlier handles valid; they last
    // until the thread ends.
    names.push_back(std::make_unique<std::string>(name));
    return reinterpret_cast<jclass>(names.back().get());
  }
  // Only notes the exception. Control returns to the native code as with a real JNI, and a later
  // request for elements or a new array is recorded as a fault while the exception is pending.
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
  // Every slot first gets the aborting function and the supported ones are then replaced. The
  // order matters: run later, this loop would wipe out the real entries.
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
  // The newest VM on a thread becomes its current one and receives the log lines.
  tCurrent = this;
}

FakeVm::~FakeVm() {
  delete const_cast<JNINativeInterface_*>(env_.functions);
  // Cleared only if this VM is still the current one, so destroying an older VM does not cut off a
  // newer one. An earlier VM is not restored.
  if (tCurrent == this) tCurrent = nullptr;
}

// Bypasses the JNI table: the call log and the failure counters do not see arrays that a test
// creates.
jintArray FakeVm::newIntArray(const std::vector<int32_t>& values, const std::string& name) {
  auto arr = std::make_unique<Array>();
  arr->name = name;
  arr->isInt = true;
  arr->length = values.size();
  arr->storage.assign(arr->byteLength() + kGuardBytes, kGuard);
  // An empty vector may have a null data(), which memcpy must not be given even for zero bytes.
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

// Takes no values: resize leaves the elements at zero, and only the tail gets guard bytes. The
// elements can be reached through storage().
jintArray FakeVm::newLargeIntArray(size_t length, const std::string& name) {
  auto arr = std::make_unique<Array>();
  arr->name = name;
  arr->isInt = true;
  arr->length = length;
  arr->storage.resize(arr->byteLength() + kGuardBytes);
  std::memset(arr->storage.data() + arr->byteLength(), kGuard, kGuardBytes);
  jarray handle = reinterpret_cast<jarray>(arr.get());
  arrays_.push_back(std::move(arr));
  return static_cast<jintArray>(handle);
}

jbyteArray FakeVm::newLargeByteArray(size_t length, const std::string& name) {
  auto arr = std::make_unique<Array>();
  arr->name = name;
  arr->isInt = false;
  arr->length = length;
  arr->storage.resize(arr->byteLength() + kGuardBytes);
  std::memset(arr->storage.data() + arr->byteLength(), kGuard, kGuardBytes);
  jarray handle = reinterpret_cast<jarray>(arr.get());
  arrays_.push_back(std::move(arr));
  return static_cast<jbyteArray>(handle);
}

// Maps the same memory over and over, so a huge array needs only one period of real memory. A
// write to element i therefore also shows at i + period. With 4096-byte pages, a period of 1024
// and a length of 2500, the 10000 bytes round up to 12288 and take three mappings.
jintArray FakeVm::newRepeatingIntArray(size_t length, size_t period, const std::string& name) {
  const size_t page = size_t(sysconf(_SC_PAGESIZE));
  const size_t periodBytes = period * 4;
  // mmap places mappings at page boundaries only, so a period must fill whole pages for the copies
  // to join without a gap.
  if (period == 0 || periodBytes % page != 0) {
    std::fprintf(stderr, "fake JNI: a repeating period of %zu elements is not whole pages\n", period);
    std::abort();
  }
  const size_t used = (length * 4 + page - 1) / page * page;
  const size_t total = used + page;  // and one inaccessible page after the end
  // Reserves the whole range without access first. The fixed mappings below then replace pages of
  // this range alone, and the last page stays inaccessible, so touching it crashes at once.
  void* base = mmap(nullptr, total, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  const int fd = memfd_create(name.c_str(), 0);
  if (base == MAP_FAILED || fd < 0 || ftruncate(fd, off_t(periodBytes)) != 0) {
    std::fprintf(stderr, "fake JNI: no mapping for a repeating array of %zu elements\n", length);
    std::abort();
  }
  unsigned char* bytes = static_cast<unsigned char*>(base);
  for (size_t at = 0; at < used; at += periodBytes) {
    // The last mapping is cut to what remains, or it would cover the inaccessible page.
    const size_t n = used - at < periodBytes ? used - at : periodBytes;
    if (mmap(bytes + at, n, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_FIXED, fd, 0) == MAP_FAILED) {
      std::fprintf(stderr, "fake JNI: mapping a period of a repeating array failed\n");
      std::abort();
    }
  }
  // The mappings keep the memory alive without the descriptor; ~Array unmaps them.
  close(fd);
  auto arr = std::make_unique<Array>();
  arr->name = name;
  arr->isInt = true;
  arr->length = length;
  arr->mapped = bytes;
  arr->mappedBytes = total;
  jarray handle = reinterpret_cast<jarray>(arr.get());
  arrays_.push_back(std::move(arr));
  return static_cast<jintArray>(handle);
}

void* FakeVm::storage(jarray a) const { return arrayOf(a)->data(); }
size_t FakeVm::lengthOf(jarray a) const { return arrayOf(a)->length; }

// Gives the same list for the same elements whether the array was stored or only digested, so both
// kinds of run can be compared. A stored array is hashed afresh at each call, a digested one is
// finished once.
std::vector<uint64_t> FakeVm::resultDigest(jarray a) {
  Array* arr = arrayOf(a);
  if (arr->digest == nullptr) return ElementDigest::of(arr->data(), arr->length, arr->elementSize());
  if (arr->finished.empty()) {
    // What was never copied is what a new Java array holds: zeros.
    static const unsigned char kZeros[65536] = {};
    for (size_t rest = arr->length - arr->digested; rest > 0;) {
      // Counted in elements: the zero block covers 65536 bytes or 16384 ints per round.
      const size_t n = rest < sizeof kZeros / arr->elementSize() ? rest : sizeof kZeros / arr->elementSize();
      arr->digest->add(kZeros, n);
      rest -= n;
    }
    arr->digested = arr->length;
    arr->finished = arr->digest->finish();
  }
  return arr->finished;
}

namespace {
constexpr uint64_t kFnvBasis = 0xcbf29ce484222325ull;
constexpr uint64_t kFnvPrime = 0x100000001b3ull;
// Takes a whole value per step, not single bytes, so its results differ from a bytewise FNV-1a.
// Multiplying by an odd number is reversible modulo 2^64, so different h stay different for the
// same v.
uint64_t mixed(uint64_t h, uint64_t v) { return (h ^ v) * kFnvPrime; }
uint64_t mixedText(uint64_t h, const char* s) {
  for (; *s != 0; ++s) h = mixed(h, uint8_t(*s));
  // The closing step marks the end of the string, so tag "ab" with text "c" differs from "a" with
  // "bc".
  return mixed(h, 0);
}
}  // namespace

void FakeVm::resetLogDigest() {
  logDigest_ = kFnvBasis;
  logCount_ = 0;
}

// Chains the line onto the digest of the earlier ones, so their order counts too, and nothing is
// stored per line.
void FakeVm::digestLog(int priority, const char* tag, const char* text) {
  const uint64_t h = mixed(logDigest_, uint32_t(priority));
  logDigest_ = mixedText(mixedText(h, tag), text);
  ++logCount_;
}

// Four independent chains, element i of a chunk in chain i % 4, folded at the chunk's
// end: a quarter of the latency of one chain, and still every step a bijection, so that
// two chunks that differ in one element never hash alike.
void ElementDigest::add(const void* elements, size_t count) {
  const unsigned char* p = static_cast<const unsigned char*>(elements);
  const auto value = [&](size_t i) -> uint64_t {
    if (elementSize_ == 1) return p[i];
    uint32_t v;
    // memcpy, because the source need not be aligned for a 32-bit read.
    std::memcpy(&v, p + 4 * i, 4);
    return v;
  };
  while (count > 0) {
    // Stops at the end of the chunk, so chunk boundaries depend on the element's index and not on
    // how the input was split between calls.
    const size_t take = count < kChunk - inChunk_ ? count : kChunk - inChunk_;
    if (inChunk_ == 0) {
      for (int l = 0; l < 4; ++l) lanes_[l] = kFnvBasis + uint64_t(l);
    }
    size_t i = 0;
    // Steps singly until the index is a multiple of four, so that the fast loop starts at chain 0.
    // With 6 elements already in the chunk, the next two go to chains 2 and 3.
    for (; i < take && ((inChunk_ + i) & 3) != 0; ++i) {
      uint64_t& h = lanes_[(inChunk_ + i) & 3];
      h = mixed(h, value(i));
    }
    uint64_t h0 = lanes_[0], h1 = lanes_[1], h2 = lanes_[2], h3 = lanes_[3];
    for (; take - i >= 4; i += 4) {
      h0 = mixed(h0, value(i));
      h1 = mixed(h1, value(i + 1));
      h2 = mixed(h2, value(i + 2));
      h3 = mixed(h3, value(i + 3));
    }
    lanes_[0] = h0, lanes_[1] = h1, lanes_[2] = h2, lanes_[3] = h3;
    for (; i < take; ++i) {
      uint64_t& h = lanes_[(inChunk_ + i) & 3];
      h = mixed(h, value(i));
    }
    p += take * elementSize_;
    count -= take;
    total_ += take;
    inChunk_ += take;
    if (inChunk_ == kChunk) {
      chunks_.push_back(folded());
      inChunk_ = 0;
    }
  }
}

// Folds the chains in a fixed order and leaves them unchanged.
uint64_t ElementDigest::folded() const {
  uint64_t h = kFnvBasis;
  for (uint64_t lane : lanes_) h = mixed(h, lane);
  return h;
}

// A chunk that is exactly full was already added, so only a partial one is folded here. The
// element count comes last, so the list is non-empty even for no input, which resultDigest relies
// on. Call it once per digest.
std::vector<uint64_t> ElementDigest::finish() {
  if (inChunk_ > 0) chunks_.push_back(folded());
  inChunk_ = 0;
  chunks_.push_back(uint64_t(total_));
  return chunks_;
}

std::vector<uint64_t> ElementDigest::of(const void* elements, size_t count, size_t elementSize) {
  ElementDigest d(elementSize);
  d.add(elements, count);
  return d.finish();
}

// Returns a copy, empty for an array that kept only its digest. The memory is chosen by hand
// because data() is not const.
std::vector<int32_t> FakeVm::ints(jarray a) const {
  const Array* arr = arrayOf(a);
  std::vector<int32_t> out(arr->digest != nullptr ? 0 : arr->length);
  if (!out.empty()) std::memcpy(out.data(), arr->mapped != nullptr ? arr->mapped : arr->storage.data(), arr->byteLength());
  return out;
}

// Reads storage without looking for a mapping, since repeating arrays are created for ints only.
std::vector<int8_t> FakeVm::bytes(jarray a) const {
  const Array* arr = arrayOf(a);
  std::vector<int8_t> out(arr->digest != nullptr ? 0 : arr->length);
  if (!out.empty()) std::memcpy(out.data(), arr->storage.data(), arr->byteLength());
  return out;
}

std::string FakeVm::nameOf(jarray a) const { return arrayOf(a)->name; }

int FakeVm::outstandingBuffers() const {
  int n = 0;
  for (const auto& b : buffers_) n += b->released ? 0 : 1;
  return n;
}

// Log lines share calls_ with the JNI calls and are recognised by their prefix: "log 4 tag text"
// comes back as "4 tag text". Lines that were digested are not in the list.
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
extern "C" int __android_log_write(int priority, const char* tag, const char* text) {
  // On a thread without a current VM the line is dropped, and the return value is still 1.
  if (fakejni::FakeVm* vm = fakejni::currentVm()) {
    if (vm->digestsLogs()) {
      vm->digestLog(priority, tag, text);
    } else {
      vm->recordLog(priority, tag, text);
    }
  }
  return 1;
}

extern "C" int __android_log_vprint(int priority, const char* tag, const char* format, va_list args) {
  // vsnprintf cuts a longer message to 1023 characters and a terminating zero.
  char text[1024];
  std::vsnprintf(text, sizeof text, format, args);
  return __android_log_write(priority, tag, text);
}

extern "C" int __android_log_print(int priority, const char* tag, const char* format, ...) {
  va_list args;
  va_start(args, format);
  // The result is held in r so that va_end runs before the return, as va_start requires.
  const int r = __android_log_vprint(priority, tag, format, args);
  va_end(args);
  return r;
}
