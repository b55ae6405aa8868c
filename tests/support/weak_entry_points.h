// Every entry point of the library, declared weak: an entry point that this build does
// not contain resolves to null instead of failing the link, so that the harnesses
// (golden hashes, fuzzers, concurrency tests) cover whatever the library holds and say
// what they skipped.
#pragma once

#include <jni.h>

#include <cstdint>

#include "BmpJniUtilDither.h"

// An undefined weak symbol has address zero, so a caller must compare a function's address with
// null before each use; calling an absent one would jump to address zero. With a static library, a
// weak reference alone does not make an ELF linker pull in the archive member that defines it.
#define ROBUST_WEAK __attribute__((weak))

extern "C" {

// The symbol spells out the Java package, class and method, as JNI's lookup expects. Being weak, a
// misspelt name still links and merely resolves to null, so it looks just like an entry point that
// the build lacks. C linkage also leaves the parameter types out of the symbol, so the linker
// cannot notice a wrong list.
ROBUST_WEAK jintArray Java_cn_velquarn_app_imageStudio_BitmapJniUtil_convertGray(JNIEnv*, jclass, jintArray,
                                                                                 jint, jint);
ROBUST_WEAK jintArray Java_cn_velquarn_app_imageStudio_BitmapJniUtil_convertStrokeByArr(JNIEnv*, jclass,
                                                                                        jintArray, jintArray,
                                                                                        jint, jint, jboolean);
ROBUST_WEAK jintArray Java_cn_velquarn_app_imageStudio_BitmapJniUtil_convertRelief(JNIEnv*, jclass, jintArray,
                                                                                   jint, jint);
ROBUST_WEAK jintArray Java_cn_velquarn_app_imageStudio_BitmapJniUtil_convertSingle(JNIEnv*, jclass, jintArray,
                                                                                   jint, jint);
ROBUST_WEAK jintArray Java_cn_velquarn_app_imageStudio_BitmapJniUtil_convertSketch(JNIEnv*, jclass, jintArray,
                                                                                   jintArray, jint, jint);
ROBUST_WEAK jintArray Java_cn_velquarn_app_imageStudio_BitmapJniUtil_convertInk(JNIEnv*, jclass, jintArray,
                                                                                jint, jint);
ROBUST_WEAK jintArray Java_cn_velquarn_app_imageStudio_BitmapJniUtil_convertNegative(JNIEnv*, jclass,
                                                                                     jintArray, jint, jint);
ROBUST_WEAK jintArray Java_cn_velquarn_app_imageStudio_BitmapJniUtil_wordEnhance(JNIEnv*, jclass, jintArray,
                                                                                 jintArray, jint, jint, jint,
                                                                                 jint);
ROBUST_WEAK jintArray Java_cn_velquarn_app_imageStudio_BitmapJniUtil_ImageEnhance(JNIEnv*, jclass, jintArray,
                                                                                  jintArray, jint, jint, jint,
                                                                                  jint);
ROBUST_WEAK jintArray Java_cn_velquarn_app_imageStudio_BitmapJniUtil_doDither(JNIEnv*, jclass, jintArray, jint,
                                                                              jint);
ROBUST_WEAK jbyteArray Java_cn_velquarn_app_imageStudio_BitmapJniUtil_convertArgbToGrayscale(JNIEnv*, jclass,
                                                                                             jintArray, jint,
                                                                                             jint, jint);
// The input is a byte array, the type convertArgbToGrayscale returns, and one jint follows it
// where the others take at least two.
ROBUST_WEAK jbyteArray Java_cn_velquarn_app_imageStudio_BitmapJniUtil_createRawMonochromeData(JNIEnv*, jclass,
                                                                                              jbyteArray, jint);

ROBUST_WEAK int min(int a, int b);
ROBUST_WEAK int max(int a, int b);
// The word is a signed int: opaque black, 0xFF000000, arrives as -16777216, so a caller holding
// uint32_t words converts them on the way in.
ROBUST_WEAK int alpha(int argb);
ROBUST_WEAK int red(int argb);
ROBUST_WEAK int green(int argb);
ROBUST_WEAK int blue(int argb);
ROBUST_WEAK int ARGB(int a, int r, int g, int b);
ROBUST_WEAK double GetAvgOfWordEnhance(const WindowRect* rect, int32_t width, const uint32_t* pixels);
// The mean is an input here, so the caller needs it before this call. Presence is tested per
// function: a non-null average says nothing about this one.
ROBUST_WEAK double GetVarianceOfWordEnhance(const WindowRect* rect, int32_t width, const uint32_t* pixels,
                                            double mean);
// Pixels are addressed as bytes here, not as the words GetAvgOfWordEnhance takes. On a
// little-endian machine the word 0xFF102030 lies in memory as 30 20 10 FF.
ROBUST_WEAK double GetAvgOfImageEnhance(const WindowRect* rect, int32_t width, const uint8_t* pixels,
                                        int32_t channel);
ROBUST_WEAK double GetVarianceOfImageEnhance(const WindowRect* rect, int32_t width, const uint8_t* pixels,
                                             int32_t channel, double mean);

}  // extern "C"

namespace bmp {
// The pencil sketch's 121 blur weights, offsets -60 .. 60.
ROBUST_WEAK void buildSketchKernel(float kernel[121]);
}  // namespace bmp
