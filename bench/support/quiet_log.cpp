// A logger that drops every line, linked in place of liblog.
#include <cstdarg>

extern "C" int __android_log_vprint(int, const char*, const char*, va_list) { return 1; }
extern "C" int __android_log_print(int, const char*, const char*, ...) { return 1; }
extern "C" int __android_log_write(int, const char*, const char*) { return 1; }
