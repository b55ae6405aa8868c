// A stand-in for the JVM's JNI environment, for unit tests only. It reaches what a real
// VM never shows on demand: handing out copies or the array's own storage, failing an
// allocation, recording every call in order (log lines included), spotting writes past
// an array's end and buffers that were never released. The real-JVM tests cover the
// real thing.
#pragma once

#include <jni.h>

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace fakejni {

enum class Storage {
  Copies,  // every Get*ArrayElements returns a fresh copy, written back on release
  Direct,  // every Get*ArrayElements returns the array's own storage
};

class FakeVm {
 public:
  explicit FakeVm(Storage storage = Storage::Copies);
  ~FakeVm();
  FakeVm(const FakeVm&) = delete;
  FakeVm& operator=(const FakeVm&) = delete;

  JNIEnv* env() { return &env_; }

  jintArray newIntArray(const std::vector<int32_t>& values, const std::string& name);
  jbyteArray newByteArray(const std::vector<int8_t>& values, const std::string& name);
  // Arrays of up to 2^31 - 1 elements, zeroed, filled in place through storage(): no
  // second copy of a picture that may take 8 GiB.
  jintArray newLargeIntArray(size_t length, const std::string& name);
  jbyteArray newLargeByteArray(size_t length, const std::string& name);
  // An int[] whose elements i and i + period share their storage (period a multiple of
  // 1024 elements), so that a picture the library only reads (or rewrites with the same
  // values) takes the memory of one period. Past its end the address space is
  // inaccessible from the next page on.
  jintArray newRepeatingIntArray(size_t length, size_t period, const std::string& name);
  // The array's own elements.
  void* storage(jarray array) const;
  size_t lengthOf(jarray array) const;

  // Limit runs: result arrays keep no elements, only the digest (ElementDigest) of what
  // Set*ArrayRegion copies into them, which must arrive in order; log lines are not
  // kept but their text is folded into logDigest().
  void digestOnly(bool on) { digestOnly_ = on; }
  std::vector<uint64_t> resultDigest(jarray result);
  uint64_t logDigest() const { return logDigest_; }
  uint64_t logCount() const { return logCount_; }
  void resetLogDigest();
  bool digestsLogs() const { return digestOnly_; }
  void digestLog(int priority, const char* tag, const char* text);
  std::vector<int32_t> ints(jarray array) const;
  std::vector<int8_t> bytes(jarray array) const;
  std::string nameOf(jarray array) const;

  // Failure injection: the n-th (0-based) call of that kind from now on returns null
  // with an OutOfMemoryError pending. -1 turns it off.
  void failElementsCall(int n) { failElementsAt_ = n; elementsCalls_ = 0; }
  void failNewArrayCall(int n) { failNewArrayAt_ = n; newArrayCalls_ = 0; }

  // Every JNI call and log line, in order, for example
  //   "GetIntArrayElements pixels", "NewIntArray 16", "SetIntArrayRegion result1 0 16",
  //   "ReleaseIntArrayElements pixels 0", "log 4 JNI   doDither 3 2".
  const std::vector<std::string>& calls() const { return calls_; }
  void clearCalls() { calls_.clear(); }
  std::vector<std::string> logLines() const;  // only the "log ..." entries, without "log "

  bool exceptionPending() const { return !pendingClass_.empty(); }
  const std::string& pendingClass() const { return pendingClass_; }
  const std::string& pendingMessage() const { return pendingMessage_; }
  void clearException() { pendingClass_.clear(); pendingMessage_.clear(); }

  // Element buffers handed out and not yet released.
  int outstandingBuffers() const;
  // Problems seen so far: writes past a buffer's end, a non-null isCopy, a release of an
  // unknown buffer, a call made with an exception pending that JNI forbids.
  const std::vector<std::string>& faults() const { return faults_; }

  // Used by the log stand-in.
  void recordLog(int priority, const char* tag, const std::string& text);

  struct Array;
  struct Buffer;

 private:
  friend struct Table;
  Array* arrayOf(jarray a) const;

  JNIEnv env_;
  Storage storage_;
  std::vector<std::unique_ptr<Array>> arrays_;
  std::vector<std::unique_ptr<Buffer>> buffers_;
  std::vector<std::string> calls_;
  std::vector<std::string> faults_;
  std::string pendingClass_, pendingMessage_;
  int failElementsAt_ = -1, elementsCalls_ = 0;
  int failNewArrayAt_ = -1, newArrayCalls_ = 0;
  int resultCount_ = 0;
  bool digestOnly_ = false;
  uint64_t logDigest_ = 0xcbf29ce484222325ull, logCount_ = 0;
};

// Hashes of consecutive chunks of kChunk elements (the last chunk may be shorter), so
// that two outputs of 2^31 elements compare element for element without a second copy,
// and a difference is located to its chunk.
class ElementDigest {
 public:
  static constexpr size_t kChunk = size_t(1) << 22;
  explicit ElementDigest(size_t elementSize) : elementSize_(elementSize) {}
  void add(const void* elements, size_t count);
  std::vector<uint64_t> finish();  // every chunk's hash, then the element count
  static std::vector<uint64_t> of(const void* elements, size_t count, size_t elementSize);

 private:
  uint64_t folded() const;
  size_t elementSize_;
  size_t inChunk_ = 0, total_ = 0;
  uint64_t lanes_[4] = {};
  std::vector<uint64_t> chunks_;
};

// The VM of the calling thread whose log lines are recorded; the log stand-in writes
// there (lines logged with no FakeVm alive go nowhere).
FakeVm* currentVm();

}  // namespace fakejni
