// The native methods the benchmarks call, as Java calls them. They are hidden in the
// objects the benchmarks link (only the shared object exports them), which a static link
// does not mind.
#pragma once

#include <jni.h>

#define BMP_BENCH_JNI(name) Java_cn_velquarn_app_imageStudio_BitmapJniUtil_##name

extern "C" {
jintArray BMP_BENCH_JNI(convertGray)(JNIEnv*, jclass, jintArray, jint, jint);
jintArray BMP_BENCH_JNI(convertSingle)(JNIEnv*, jclass, jintArray, jint, jint);
jintArray BMP_BENCH_JNI(convertInk)(JNIEnv*, jclass, jintArray, jint, jint);
jintArray BMP_BENCH_JNI(convertNegative)(JNIEnv*, jclass, jintArray, jint, jint);
jintArray BMP_BENCH_JNI(convertRelief)(JNIEnv*, jclass, jintArray, jint, jint);
jintArray BMP_BENCH_JNI(convertStrokeByArr)(JNIEnv*, jclass, jintArray, jintArray, jint, jint, jboolean);
jintArray BMP_BENCH_JNI(convertSketch)(JNIEnv*, jclass, jintArray, jintArray, jint, jint);
jintArray BMP_BENCH_JNI(wordEnhance)(JNIEnv*, jclass, jintArray, jintArray, jint, jint, jint, jint);
jintArray BMP_BENCH_JNI(ImageEnhance)(JNIEnv*, jclass, jintArray, jintArray, jint, jint, jint, jint);
jintArray BMP_BENCH_JNI(doDither)(JNIEnv*, jclass, jintArray, jint, jint);
jbyteArray BMP_BENCH_JNI(convertArgbToGrayscale)(JNIEnv*, jclass, jintArray, jint, jint, jint);
jbyteArray BMP_BENCH_JNI(createRawMonochromeData)(JNIEnv*, jclass, jbyteArray, jint);
}
