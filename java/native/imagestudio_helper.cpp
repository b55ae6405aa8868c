// The imagestudio tool's native helper, a library of its own beside libBmpJniUtilDither:
//
// - setLogMinimumPriority sets liblog's minimum priority for the whole process. The image
//   library logs at INFO, up to three lines per pixel for ImageEnhance; raising the
//   minimum makes liblog drop those lines before it formats them, which costs far less
//   than formatting them and throwing the text away. The library itself is not changed:
//   with the tool's --log option this is never called.
// - compiledVectorTargets names the Highway targets that this build compiles the
//   library's vector kernels for. The helper is compiled with the library's own Highway
//   headers and definitions, so it sees the same target list.
#include <android/log.h>
#include <hwy/targets.h>
#include <jni.h>

#include <string>

extern "C" {

JNIEXPORT jint JNICALL Java_cn_velquarn_app_imageStudio_tool_ToolNative_setLogMinimumPriority(
    JNIEnv*, jclass, jint priority) {
  return __android_log_set_minimum_priority(priority);
}

JNIEXPORT jstring JNICALL Java_cn_velquarn_app_imageStudio_tool_ToolNative_compiledVectorTargets(
    JNIEnv* env, jclass) {
  std::string names;
  // Best first: Highway numbers better targets with lower bits.
  for (int bit = 0; bit < 63; ++bit) {
    const int64_t target = int64_t{1} << bit;
    if ((HWY_TARGETS & target) == 0) continue;
    if (!names.empty()) names += ' ';
    names += hwy::TargetName(target);
  }
  return env->NewStringUTF(names.c_str());
}

}  // extern "C"
