// The library's Android log lines, formatted here and handed to liblog as finished text,
// so that a line costs the write and not a printf-style parse of its format. The text is
// byte for byte what "%d" and "%f" (six decimals, rounded to nearest, ties to even on the
// exact binary value) print in the C locale.
#pragma once

#include <cstdint>

namespace bmp::log {

// A line under construction on the stack; long enough for the longest line the library
// writes (a label, a blank and one "%f" of any double).
class Line {
 public:
  Line() { clear(); }
  void clear() {
    size_ = 0;
    buffer_[0] = 0;
  }
  Line& text(const char* s);
  Line& integer(int32_t v);
  Line& fixed6(double v);  // as "%f"
  const char* c_str() const { return buffer_; }
  int32_t size() const { return size_; }

 private:
  static constexpr int32_t kCapacity = 400;  // "%f" of -DBL_MAX is 317 characters
  // Kept terminated after every append; not zeroed ahead, as lines are made per pixel.
  char buffer_[kCapacity];
  int32_t size_ = 0;
};

// One line to the Android log, priority INFO, tag "JNI"; liblog's result is ignored.
void info(const Line& line);

// "%f" of v into out (at least 320 characters), without the terminating zero; returns the
// number of characters written.
int32_t formatFixed6(double v, char* out);

}  // namespace bmp::log
