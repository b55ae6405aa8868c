// The fake environment's means for the limit run, on small arrays: digests in place of
// result arrays and log lines, and arrays that repeat one period of storage. The limit
// run compares 2^31 elements through them, so they must see every element.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

#include "fake_jni.h"

extern "C" {
jintArray Java_cn_velquarn_app_imageStudio_BitmapJniUtil_convertNegative(JNIEnv*, jclass, jintArray, jint, jint);
jbyteArray Java_cn_velquarn_app_imageStudio_BitmapJniUtil_createRawMonochromeData(JNIEnv*, jclass, jbyteArray,
                                                                                jint);
int __android_log_print(int priority, const char* tag, const char* format, ...);
int __android_log_write(int priority, const char* tag, const char* text);
}

namespace {

using fakejni::ElementDigest;
using fakejni::FakeVm;

std::vector<int32_t> counting(size_t n) {
  std::vector<int32_t> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = int32_t(i * 2654435761u);
  return v;
}

TEST(ElementDigest, SameForAnySplitAndLocatesAChange) {
  const size_t n = ElementDigest::kChunk + 1000;  // two chunks, the second short
  std::vector<int32_t> v = counting(n);
  const std::vector<uint64_t> whole = ElementDigest::of(v.data(), n, 4);
  ASSERT_EQ(whole.size(), 3u);
  EXPECT_EQ(whole.back(), n);
  ElementDigest pieces(4);
  for (size_t at = 0, step = 1; at < n; at += step, step = step * 3 % 8191 + 1) {
    pieces.add(v.data() + at, std::min(step, n - at));
  }
  EXPECT_EQ(pieces.finish(), whole);
  for (size_t changed : {size_t(0), size_t(5), ElementDigest::kChunk - 1, ElementDigest::kChunk, n - 1}) {
    SCOPED_TRACE(changed);
    std::vector<int32_t> w = v;
    w[changed] ^= 1 << 20;
    const std::vector<uint64_t> other = ElementDigest::of(w.data(), n, 4);
    const size_t chunk = changed / ElementDigest::kChunk;
    for (size_t c = 0; c < 2; ++c) EXPECT_EQ(other[c] == whole[c], c != chunk) << "chunk " << c;
  }
}

TEST(DigestOnly, ResultsKeepTheDigestOfWhatTheFrameCopies) {
  const std::vector<int32_t> picture = counting(15);
  std::vector<int32_t> negative = picture;
  for (int32_t& w : negative) w ^= 0x00FFFFFF;
  FakeVm vm(fakejni::Storage::Direct);
  vm.digestOnly(true);
  jintArray pixels = vm.newLargeIntArray(picture.size(), "pixels");
  std::memcpy(vm.storage(pixels), picture.data(), picture.size() * 4);
  jintArray result = Java_cn_velquarn_app_imageStudio_BitmapJniUtil_convertNegative(vm.env(), nullptr, pixels, 5, 3);
  ASSERT_NE(result, nullptr);
  EXPECT_TRUE(vm.faults().empty());
  EXPECT_EQ(vm.resultDigest(result), ElementDigest::of(negative.data(), negative.size(), 4));
  EXPECT_EQ(vm.resultDigest(pixels), ElementDigest::of(negative.data(), negative.size(), 4));

  // A byte result filled in chunks of 8192, its zero tail never copied: the digest holds
  // the whole array, the tail as the zeros a new array starts with.
  const size_t length = 20000;
  jbyteArray dots = vm.newLargeByteArray(length, "dots");
  std::memset(vm.storage(dots), 1, length);
  jbyteArray packed = Java_cn_velquarn_app_imageStudio_BitmapJniUtil_createRawMonochromeData(vm.env(), nullptr, dots,
                                                                                             jint(length));
  ASSERT_NE(packed, nullptr);
  EXPECT_TRUE(vm.faults().empty());
  std::vector<uint8_t> expected(length, 0);
  std::fill(expected.begin(), expected.begin() + length / 8, uint8_t(0xFF));
  EXPECT_EQ(vm.resultDigest(packed), ElementDigest::of(expected.data(), expected.size(), 1));
}

// The library hands liblog finished text, so a line is digested by its text, however it
// was written.
TEST(DigestOnly, LogLinesByTheirText) {
  FakeVm vm;
  vm.digestOnly(true);
  const auto digestOf = [&](double gain, bool formatted) {
    vm.resetLogDigest();
    __android_log_print(4, "JNI", "ImageEnhance  %d", 3);
    if (formatted) {
      char text[64];
      std::snprintf(text, sizeof text, "ImageEnhance1 %f", gain);
      __android_log_write(4, "JNI", text);
    } else {
      __android_log_print(4, "JNI", "ImageEnhance1 %f", gain);
    }
    return vm.logDigest();
  };
  const uint64_t first = digestOf(2.5, false);
  EXPECT_EQ(vm.logCount(), 2u);
  EXPECT_EQ(digestOf(2.5, false), first);
  EXPECT_EQ(digestOf(2.5, true), first);
  EXPECT_EQ(digestOf(2.5000000000000004, false), first);  // the same "%f" text
  EXPECT_NE(digestOf(2.500001, true), first);
  EXPECT_NE(digestOf(-2.5, false), first);
  EXPECT_TRUE(vm.logLines().empty());
  EXPECT_TRUE(vm.faults().empty());
}

TEST(RepeatingArray, ElementsOnePeriodApartShareStorage) {
  FakeVm vm(fakejni::Storage::Direct);
  const size_t period = 1024, length = 3 * period + 5;
  jintArray a = vm.newRepeatingIntArray(length, period, "pixels");
  int32_t* e = static_cast<int32_t*>(vm.storage(a));
  for (size_t i = 0; i < period; ++i) e[i] = int32_t(i);
  for (size_t i = 0; i < length; ++i) ASSERT_EQ(e[i], int32_t(i % period)) << i;
  e[2 * period + 7] = -1;
  EXPECT_EQ(e[7], -1);
  EXPECT_EQ(vm.lengthOf(a), length);
}

}  // namespace
