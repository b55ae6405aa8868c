// The JNI frame through a fake environment: buffers obtained and released in the fixed
// order with mode 0, results created before the release, bad arguments rejected before
// any array is touched, and VM failures passed on to the caller.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fake_jni.h"

extern "C" {
// These prototypes are kept in step with the library by hand: a C name carries no parameter types,
// so the linker would accept a declaration whose arguments differ from the definition.
jintArray Java_cn_velquarn_app_imageStudio_BitmapJniUtil_convertGray(JNIEnv*, jclass, jintArray, jint, jint);
jintArray Java_cn_velquarn_app_imageStudio_BitmapJniUtil_convertSingle(JNIEnv*, jclass, jintArray, jint, jint);
jintArray Java_cn_velquarn_app_imageStudio_BitmapJniUtil_convertInk(JNIEnv*, jclass, jintArray, jint, jint);
jintArray Java_cn_velquarn_app_imageStudio_BitmapJniUtil_convertNegative(JNIEnv*, jclass, jintArray, jint, jint);
}

namespace {

using fakejni::FakeVm;
using fakejni::Storage;
using Strings = std::vector<std::string>;
using ToneMethod = jintArray (*)(JNIEnv*, jclass, jintArray, jint, jint);

// Words are 0xAARRGGBB, and -1 is opaque white, 0xFFFFFFFF. The first colour has alpha 0x80 so
// that a method which keeps alpha can be told from one which forces it to 0xFF.
const std::vector<int32_t> kFourColours = {int32_t(0x80FF0000), int32_t(0xFF00FF00), -1,
                                           int32_t(0xFF808080)};
// Gray is (30 R + 59 G + 11 B) / 100 with the fraction dropped and alpha kept: red gives 7650 /
// 100 = 76.5, so 0x4C, and green 150.45, so 0x96. The last entry is 0x7F although its exact
// quotient is 128, because the level is computed in floating point and lands just below 128 before
// truncation.
const std::vector<int32_t> kFourGrays = {int32_t(0x804C4C4C), int32_t(0xFF969696), -1,
                                         int32_t(0xFF7F7F7F)};

class GrayFrame : public testing::TestWithParam<Storage> {};

TEST_P(GrayFrame, LeavesTheGrayPictureInPixelsAndReturnsIt) {
  FakeVm vm(GetParam());
  jintArray pixels = vm.newIntArray(kFourColours, "pixels");
  jintArray result = Java_cn_velquarn_app_imageStudio_BitmapJniUtil_convertGray(vm.env(), nullptr, pixels, 2, 2);
  // An ASSERT, because the lines below read the result's elements.
  ASSERT_NE(result, nullptr);
  EXPECT_EQ(vm.ints(result), kFourGrays);
  // This check tells the two releases apart, since their log entries are the same text. If buffers
  // are copies and the read view went back last, its old colours would overwrite the grays.
  EXPECT_EQ(vm.ints(pixels), kFourGrays);
  EXPECT_FALSE(vm.exceptionPending());
  EXPECT_EQ(vm.outstandingBuffers(), 0);
  EXPECT_TRUE(vm.faults().empty());
  // Read view, then write view; the result is filled before either is released, and the
  // write view is released last so that its content is what stays in the array.
  EXPECT_EQ(vm.calls(), (Strings{"GetArrayLength pixels", "GetIntArrayElements pixels",
                                 "GetIntArrayElements pixels", "NewIntArray 4",
                                 "SetIntArrayRegion result1 0 4", "ReleaseIntArrayElements pixels 0",
                                 "ReleaseIntArrayElements pixels 0"}));
}

// JNI lets a VM hand out either a copy of an array or a pointer to its own storage, so the frame
// has to give the same outcome and the same calls under both.
INSTANTIATE_TEST_SUITE_P(CopiesAndOwnStorage, GrayFrame, testing::Values(Storage::Copies, Storage::Direct));

struct NamedMethod {
  const char* name;
  ToneMethod method;
};

// The order matters: InPlaceMethodsReturnWhatTheyLeaveInPixels pairs entry i with expected[i].
const NamedMethod kToneMethods[] = {
    {"convertGray", Java_cn_velquarn_app_imageStudio_BitmapJniUtil_convertGray},
    {"convertSingle", Java_cn_velquarn_app_imageStudio_BitmapJniUtil_convertSingle},
    {"convertInk", Java_cn_velquarn_app_imageStudio_BitmapJniUtil_convertInk},
    {"convertNegative", Java_cn_velquarn_app_imageStudio_BitmapJniUtil_convertNegative},
};

TEST(ToneFrame, InPlaceMethodsReturnWhatTheyLeaveInPixels) {
  // One row per entry of kToneMethods, one word per colour of kFourColours. Gray and negative keep
  // the first pixel's alpha of 0x80, while the two black-and-white rows are fully opaque. Negative
  // flips only the colour bits: 0x80FF0000 becomes 0x8000FFFF.
  const std::vector<int32_t> expected[] = {
      kFourGrays,
      {int32_t(0xFF000000), int32_t(0xFF000000), -1, -1},
      {int32_t(0xFF000000), -1, -1, -1},
      {int32_t(0x8000FFFF), int32_t(0xFFFF00FF), int32_t(0xFF000000), int32_t(0xFF7F7F7F)},
  };
  for (size_t i = 0; i < std::size(kToneMethods); ++i) {
    for (Storage storage : {Storage::Copies, Storage::Direct}) {
      SCOPED_TRACE(kToneMethods[i].name);
      FakeVm vm(storage);
      jintArray pixels = vm.newIntArray(kFourColours, "pixels");
      jintArray result = kToneMethods[i].method(vm.env(), nullptr, pixels, 4, 1);
      ASSERT_NE(result, nullptr);
      EXPECT_EQ(vm.ints(result), expected[i]);
      EXPECT_EQ(vm.ints(pixels), expected[i]);
      EXPECT_EQ(vm.outstandingBuffers(), 0);
      EXPECT_TRUE(vm.faults().empty());
    }
  }
}

TEST(ToneFrame, EmptyPicturesGiveEmptyResultsAndLeaveTheArrayAlone) {
  for (const NamedMethod& m : kToneMethods) {
    // The array holds four elements while the picture needs none, so a surplus is accepted and
    // must come back unchanged.
    for (auto [w, h] : {std::pair{0, 3}, std::pair{3, 0}, std::pair{0, 0}}) {
      SCOPED_TRACE(testing::Message() << m.name << " " << w << "x" << h);
      FakeVm vm;
      jintArray pixels = vm.newIntArray(kFourColours, "pixels");
      jintArray result = m.method(vm.env(), nullptr, pixels, w, h);
      ASSERT_NE(result, nullptr);
      EXPECT_TRUE(vm.ints(result).empty());
      EXPECT_EQ(vm.ints(pixels), kFourColours);
      EXPECT_EQ(vm.outstandingBuffers(), 0);
    }
  }
}

TEST(ToneFrame, BadArgumentsThrowBeforeAnyArrayIsTouched) {
  struct Case {
    int length;  // -1: a null array
    jint width, height;
    const char* exception;
    const char* message;
  };
  // 65536 x 65536 is 2^32, which wraps to 0 in 32 bits and would then fit an array of 4; the
  // expected message shows that the product is formed in a wider type. The bytes C3 97 are the
  // multiplication sign in UTF-8.
  const Case cases[] = {
      {-1, 2, 2, "java/lang/NullPointerException", "pixels must not be null"},
      {4, -1, 2, "java/lang/IllegalArgumentException", "width must not be negative, got -1"},
      {4, 2, -7, "java/lang/IllegalArgumentException", "height must not be negative, got -7"},
      {4, 65536, 65536, "java/lang/IllegalArgumentException",
       "width 65536 \xC3\x97 height 65536 is 4294967296 elements, more than a Java array holds"},
      {12, 4, 4, "java/lang/IllegalArgumentException",
       "pixels holds 12 elements, width 4 \xC3\x97 height 4 needs 16"},
      {0, 1, 1, "java/lang/IllegalArgumentException",
       "pixels holds 0 elements, width 1 \xC3\x97 height 1 needs 1"},
  };
  for (const NamedMethod& m : kToneMethods) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << m.name << ": " << c.message);
      FakeVm vm;
      const std::vector<int32_t> content(size_t(c.length < 0 ? 0 : c.length), 0x12345678);
      jintArray pixels = c.length < 0 ? nullptr : vm.newIntArray(content, "pixels");
      EXPECT_EQ(m.method(vm.env(), nullptr, pixels, c.width, c.height), nullptr);
      EXPECT_EQ(vm.pendingClass(), c.exception);
      EXPECT_EQ(vm.pendingMessage(), c.message);
      for (const std::string& call : vm.calls()) {
        // "Elements" matches both the Get and the Release calls. GetArrayLength stays allowed, as
        // the messages that quote the array's length depend on it.
        EXPECT_EQ(call.find("Elements"), std::string::npos) << call;
        EXPECT_EQ(call.find("NewIntArray"), std::string::npos) << call;
      }
      if (pixels != nullptr) {
        EXPECT_EQ(vm.ints(pixels), content);
      }
    }
  }
}

// A VM that cannot hand out a buffer or create the result has an exception pending:
// the method returns null at once and releases whatever it already holds.
TEST(ToneFrame, VmFailuresReachTheCallerWithNothingHeld) {
  struct Case {
    int failElements, failNewArray;
    int obtainedBeforeFailure;
  };
  // The failing call is given by its index from 0, with -1 for none. convertGray obtains two views
  // and then creates the result, so failing the second view leaves one to release, and failing the
  // result leaves two.
  const Case cases[] = {{0, -1, 0}, {1, -1, 1}, {-1, 0, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.failElements << " " << c.failNewArray);
    FakeVm vm;
    jintArray pixels = vm.newIntArray(kFourColours, "pixels");
    vm.failElementsCall(c.failElements);
    vm.failNewArrayCall(c.failNewArray);
    EXPECT_EQ(Java_cn_velquarn_app_imageStudio_BitmapJniUtil_convertGray(vm.env(), nullptr, pixels, 2, 2), nullptr);
    EXPECT_EQ(vm.pendingClass(), "java/lang/OutOfMemoryError");
    EXPECT_EQ(vm.outstandingBuffers(), 0);
    int releases = 0;
    // rfind with position 0 can match only at the start of the string, so this counts the calls
    // that begin with "Release".
    for (const std::string& call : vm.calls()) releases += call.rfind("Release", 0) == 0;
    EXPECT_EQ(releases, c.obtainedBeforeFailure);
    // The streamed part is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(vm.faults().empty()) << vm.faults().front();
  }
}

}  // namespace
