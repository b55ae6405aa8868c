#include "call_pictures.h"

#include <cstring>
#include <map>
#include <utility>

#include "entry_points.h"

namespace bench {
namespace {

// Made once per size: Google Benchmark builds a row's pictures at each of its runs, and
// a 12-megapixel photo takes longer to make than most calls take to run.
const std::vector<int32_t>& photoWords(Size size) {
  static std::map<std::pair<int, int>, std::vector<int32_t>> made;
  std::vector<int32_t>& words = made[{size.width, size.height}];
  if (words.empty()) {
    const std::vector<uint32_t> p = photo(size.width, size.height);
    words.resize(p.size());
    std::memcpy(words.data(), p.data(), p.size() * sizeof(uint32_t));
  }
  return words;
}

// The words of a result array the call just filled (the VM's result buffer).
std::vector<int32_t> intsOf(JNIEnv* env, jintArray result, size_t count) {
  std::vector<int32_t> words(count);
  if (count > 0) std::memcpy(words.data(), env->GetIntArrayElements(result, nullptr), count * sizeof(int32_t));
  return words;
}

}  // namespace

CallPictures::CallPictures(Input input, Size size)
    : width(size.width), height(size.height), lineWidth(lineWidthFor(size.width)) {
  const size_t count = size_t(width) * size_t(height);
  pixelStore_ = photoWords(size);
  pixels = vm.intArray(pixelStore_);
  JNIEnv* env = vm.env();
  if (input == Input::Gray) {
    pixelStore_ = intsOf(env, BMP_BENCH_JNI(convertGray)(env, nullptr, pixels, width, height), count);
  } else if (input == Input::Dithered || input == Input::DotMap) {
    pixelStore_ = intsOf(env, BMP_BENCH_JNI(doDither)(env, nullptr, pixels, width, height), count);
  }
  pixels = vm.intArray(pixelStore_);  // the store may have moved
  if (input == Input::DotMap) {
    const jint n = jint(size_t(lineWidth) * size_t(height));
    jbyteArray map = BMP_BENCH_JNI(convertArgbToGrayscale)(env, nullptr, pixels, width, height, lineWidth);
    dotStore_.resize(size_t(n));
    std::memcpy(dotStore_.data(), env->GetByteArrayElements(map, nullptr), size_t(n));
  }
  dots = vm.byteArray(dotStore_);
  original_ = pixelStore_;
  outStore_ = pixelStore_;
  outPixels = vm.intArray(outStore_);
}

void CallPictures::restore() {
  std::memcpy(pixelStore_.data(), original_.data(), original_.size() * sizeof(int32_t));
}

}  // namespace bench
