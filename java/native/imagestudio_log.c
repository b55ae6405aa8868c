/*
 * The imagestudio tool's one native helper: sets liblog's minimum priority for the whole
 * process. The image library logs at INFO, up to three lines per pixel for ImageEnhance;
 * raising the minimum makes liblog drop those lines before it formats them, which costs
 * far less than formatting them and throwing the text away. The library itself is not
 * changed: with the tool's --log option the helper is never called.
 */
#include <android/log.h>
#include <jni.h>

JNIEXPORT jint JNICALL Java_cn_velquarn_app_imageStudio_tool_NativeLog_setMinimumPriority(
    JNIEnv* env, jclass cls, jint priority) {
  (void)env;
  (void)cls;
  return __android_log_set_minimum_priority(priority);
}
