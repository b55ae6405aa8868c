// Every JNI method through the fake JNI environment, with sizes, parameters and arrays
// drawn from the input: in contract and out of it (negative and huge sizes, products
// beyond 31 bits, short, long, empty and null arrays, huge and negative radii, lineWidth
// below width, failing VM calls). Whatever the arguments, a call must either return its
// result or return null with an exception pending, never touch memory outside the Java
// arrays, release every buffer it obtained, and leave read-only arrays as they were.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>

#include "entry_points.h"
#include "fuzz_input.h"

namespace {

using robust::FuzzInput;
using robust::JniCall;
using robust::Shape;

constexpr int64_t kMaxElements = 1 << 14;  // keeps one call well under a second

int32_t drawSize(FuzzInput& in) {
  static const int32_t kSpecial[] = {0, 1, 2, -1, std::numeric_limits<int32_t>::max(),
                                     std::numeric_limits<int32_t>::min(), 65536, 46341, 1 << 30, 32768};
  switch (in.u8() % 4) {
    case 0: return in.u8() % 25;
    case 1: return in.u8();
    case 2: return in.i32();
    default: return kSpecial[in.u8() % std::size(kSpecial)];
  }
}

int32_t drawRadius(FuzzInput& in) {
  static const int32_t kSpecial[] = {-1, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max(),
                                     1 << 30, (1 << 30) - 1, 46340, 65535};
  switch (in.u8() % 4) {
    case 0:
    case 1: return in.u8() % 8;
    case 2: return in.i32();
    default: return kSpecial[in.u8() % std::size(kSpecial)];
  }
}

// Length of an array for a picture of `needed` elements (-1 when the sizes break the
// contract): exact most of the time, sometimes short, long, empty or absent.
int64_t drawLength(FuzzInput& in, int64_t needed, bool* isNull) {
  *isNull = false;
  const uint8_t sel = in.u8() % 8;
  if (needed < 0 || needed > kMaxElements) return in.u16() % 64;
  switch (sel) {
    case 5: return needed > 0 ? needed - 1 - in.u8() % needed : 0;
    case 6: return needed + in.u8() % 5;
    case 7:
      *isNull = (in.u8() & 1) != 0;
      return 0;
    default: return needed;
  }
}

std::vector<int32_t> drawWords(FuzzInput& in, int64_t n) {
  std::vector<int32_t> v(static_cast<size_t>(n));
  // The first words come from the input; the rest repeat them with a twist, so that
  // short inputs still give varied pictures.
  const uint32_t salt = in.u32();
  for (size_t i = 0; i < v.size(); ++i)
    v[i] = in.remaining() >= 4 ? in.i32()
                               : int32_t((uint32_t(i) * 2654435761u) ^ salt ^ (i >= 61 ? uint32_t(v[i - 61]) : 0u));
  return v;
}

[[noreturn]] void fail(const char* method, const std::string& what, const JniCall& c) {
  std::fprintf(stderr, "FINDING in %s: %s (width %d, height %d, extra %d, maxGain %d, arrays %zu/%zu/%zu)\n",
               method, what.c_str(), c.width, c.height, c.extra, c.maxGain, c.pixels.size(), c.outPixels.size(),
               c.dots.size());
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzInput in(data, size);
  const auto& methods = robust::jniMethods();
  const robust::JniMethod& m = methods[in.u8() % methods.size()];
  if (m.fn == nullptr) return -1;  // not in this build: keep such inputs out of the corpus

  JniCall c;
  const uint8_t flags = in.u8();
  const auto storage = (flags & 1) ? fakejni::Storage::Direct : fakejni::Storage::Copies;
  switch ((flags >> 1) % 16) {
    case 0: c.failElements = in.u8() % 2; break;
    case 1: c.failNewArray = 0; break;
    default: break;
  }
  const bool injected = c.failElements >= 0 || c.failNewArray >= 0;

  int64_t expectedLength = -1;  // of the result, when the call is in contract
  if (m.shape == Shape::Pack) {
    const int32_t length = (in.u8() % 4 == 0) ? in.i32() : int32_t(in.u16() % 2048);
    const bool inContract = length >= 0;
    bool isNull = false;
    const int64_t n = drawLength(in, inContract ? length : -1, &isNull);
    c.nullDots = isNull;
    for (int64_t i = 0; i < n; ++i) c.dots.push_back(int8_t(in.remaining() ? in.u8() % 3 : uint8_t(i * 7 % 3)));
    c.extra = length;
    if (inContract && !isNull && int64_t(c.dots.size()) >= length) expectedLength = length;
  } else {
    c.width = drawSize(in);
    c.height = drawSize(in);
    const int64_t product = int64_t(c.width) * int64_t(c.height);
    const bool sizesOk = c.width >= 0 && c.height >= 0 && product <= kMaxElements;
    bool nullPixels = false, nullOut = false;
    const int64_t n = drawLength(in, sizesOk ? product : -1, &nullPixels);
    const int64_t nOut = drawLength(in, sizesOk ? product : -1, &nullOut);
    c.nullPixels = nullPixels;
    c.pixels = drawWords(in, n);
    const bool usesOut = m.shape == Shape::Stroke || m.shape == Shape::Sketch || m.shape == Shape::Enhance;
    if (usesOut) {
      c.nullOutPixels = nullOut;
      c.outPixels = drawWords(in, nOut);
    }
    bool arraysOk = !nullPixels && n >= product && (!usesOut || (!nullOut && nOut >= product));
    switch (m.shape) {
      case Shape::Stroke: c.lightEdges = in.u8(); break;
      case Shape::Enhance: {
        c.extra = drawRadius(in);
        c.maxGain = (in.u8() & 1) ? in.i32() : int32_t(in.u8() % 64) - 8;
        // Bound the work of an in-contract call: the window statistics cost pixels x
        // window area. A radius of 64 or more leaves no region in a picture of at most
        // kMaxElements pixels (both sides would need 130 or more).
        if (sizesOk && c.extra > 0 && c.extra < 64) {
          const int64_t side = 2 * int64_t(c.extra) + 1;
          if (side * side * product > 4000000) c.extra %= 3;
        }
        // wordEnhance processes nothing for a negative radius; ImageEnhance requires 0 or more.
        if (c.extra < 0 && std::string(m.name) == "ImageEnhance") arraysOk = false;
        break;
      }
      case Shape::DotBytes: {
        const uint8_t sel = in.u8() % 4;
        // Near width, wrapping around at the ends of the int range as a Java caller's would.
        c.extra = sel == 0 ? in.i32()
                  : sel == 1 ? int32_t(uint32_t(c.width) - 1u)
                             : int32_t(uint32_t(c.width) + uint32_t(in.u8() % 9));
        // An in-contract lineWidth makes a result of lineWidth x height bytes: keep it small
        // (products beyond 31 bits still come with sizes outside the contract).
        if (sizesOk && c.extra >= c.width && int64_t(c.extra) * int64_t(c.height) > kMaxElements * 4)
          c.extra = c.height > kMaxElements * 4 ? c.width : c.width + int32_t(uint32_t(c.extra) % 64u);
        const int64_t bytes = int64_t(c.extra) * int64_t(c.height);
        if (c.extra < c.width || bytes > kMaxElements * 4) arraysOk = false;
        else if (sizesOk && arraysOk) expectedLength = bytes;
        break;
      }
      default: break;
    }
    if (sizesOk && arraysOk && m.shape != Shape::DotBytes) expectedLength = product;
  }

  const robust::JniOutcome o = robust::invoke(m, c, storage);

  if (!o.faults.empty()) fail(m.name, "fake VM fault: " + o.faults.front(), c);
  const bool pending = !o.exceptionClass.empty();
  if (o.returnedNull && !pending) fail(m.name, "returned null without an exception", c);
  if (!o.returnedNull && pending) fail(m.name, "returned a result with " + o.exceptionClass + " pending", c);
  if (!o.returnedNull && expectedLength >= 0 && int64_t(o.resultLength()) != expectedLength)
    fail(m.name, "result of " + std::to_string(o.resultLength()) + " elements, expected " +
                     std::to_string(expectedLength), c);
  if (pending && !injected && expectedLength >= 0)
    fail(m.name, "in-contract call threw " + o.exceptionClass + ": " + o.exceptionMessage, c);
  // An argument check fails before any array is obtained, so nothing changes.
  if (pending && !injected) {
    if (!c.nullPixels && m.shape != Shape::Pack && o.pixelsAfter != c.pixels) fail(m.name, "rejected call changed pixels", c);
    if (!c.nullOutPixels && !o.outPixelsAfter.empty() && o.outPixelsAfter != c.outPixels)
      fail(m.name, "rejected call changed outPixels", c);
  }
  // Arrays that a method only reads stay as they were.
  if (!pending) {
    const bool readsPixelsOnly = m.shape == Shape::Enhance || m.shape == Shape::DotBytes;
    if (readsPixelsOnly && o.pixelsAfter != c.pixels) fail(m.name, "changed its read-only pixels", c);
    if (m.shape == Shape::Pack && o.dotsAfter != c.dots) fail(m.name, "changed its read-only dots", c);
  }
  // The array that holds the result has the returned elements; elements past
  // width x height are never touched.
  if (!pending && expectedLength >= 0 && m.shape != Shape::Pack && m.shape != Shape::DotBytes) {
    const size_t count = size_t(expectedLength);
    const bool inOut = m.shape != Shape::Picture;
    const std::vector<int32_t>& holder = inOut ? o.outPixelsAfter : o.pixelsAfter;
    if (holder.size() < count || !std::equal(o.intValues.begin(), o.intValues.end(), holder.begin()))
      fail(m.name, "the array that holds the result differs from the returned one", c);
    const auto tailKept = [count](const std::vector<int32_t>& before, const std::vector<int32_t>& after) {
      return before.size() == after.size() && std::equal(before.begin() + std::ptrdiff_t(std::min(count, before.size())),
                                                         before.end(), after.begin() + std::ptrdiff_t(std::min(count, after.size())));
    };
    if (!tailKept(c.pixels, o.pixelsAfter)) fail(m.name, "wrote pixels past width x height", c);
    if (inOut && !tailKept(c.outPixels, o.outPixelsAfter)) fail(m.name, "wrote outPixels past width x height", c);
  }
  // A call in contract gives the same everywhere whether the VM hands out copies or the
  // arrays' own storage.
  if (!pending && !injected && expectedLength >= 0) {
    const auto other = storage == fakejni::Storage::Direct ? fakejni::Storage::Copies : fakejni::Storage::Direct;
    robust::Transcript first, second;
    o.record(first);
    robust::invoke(m, c, other).record(second);
    if (first.data() != second.data()) fail(m.name, "copies and direct storage give different results", c);
  }
  return 0;
}
