// Relief and edge stroke on plain buffers: hand-worked pictures against the reference
// forms, and every vector target against the reference on random pictures; the three
// effects' native methods through a fake JNI environment (the sketch's algorithm in
// sketch_test.cpp).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "effects/effects.h"
#include "effects/effects_hwy.h"
#include "simd_targets.h"
#include "test_pictures.h"
#include "tone/tone.h"

namespace {

using bmp::Argb;
using bmp::PixelBuffer;
using namespace bmp::test;  // the test pictures

// ---- Relief ----------------------------------------------------------------------

Words relief(Words p, int width, int height) {
  // The picture arrives by value, so the in-place pass changes only this copy; callers can pass
  // the same input again to another form and compare.
  bmp::convertReliefReference(PixelBuffer{p.data(), width, height});
  return p;
}

TEST(ReliefLevel, ChannelDifferencesThroughTheGrayWeights) {
  struct Case {
    Argb cur, ref;
    uint32_t level;
  };
  // The expected levels fit a per-channel sum of difference plus 128, weighted 0.3, 0.59 and 0.11
  // and then cut to an integer. Clamping comes after weighting the excess away on either side, so
  // gray differences of 127 or more all give 255 or 0.
  const Case cases[] = {
      {gray(50), gray(50), 127},   // equal: three differences of 128 sum to just under 128
      {gray(51), gray(50), 129},   // one brighter
      {gray(49), gray(50), 127},   // one darker
      {gray(227), gray(100), 255}, {gray(255), gray(0), 255},  // 127 or more brighter
      {gray(73), gray(200), 0},    {gray(0), gray(255), 0},    // 127 or more darker
      {gray(100), gray(200), 28},  // 100 darker
      {0x00FF0000, 0, 204},        // 383 * 0.3 + 128 * 0.59 + 128 * 0.11 = 204.5
      {0x0000FF00, 0x000000FF, 250},  // 38.4 + 225.97 - 13.97
      {0x12345678, 0x99345678, 127},  // the alphas never take part
  };
  for (const Case& c : cases) {
    EXPECT_EQ(bmp::reliefLevel(c.cur, c.ref), c.level) << std::hex << c.cur << " " << c.ref;
  }
}

TEST(Relief, WorkedPictures) {
  struct Case {
    const char* name;
    int width, height;
    Words in, out;
  };
  const Argb g127 = gray(127), w = kWhite, b = kBlack;
  // Pictures are written row by row but compared column by column. In the height 2 case the
  // columns read 0, 1, then 127, 1, then 0, 255; the third value 127 meets the first value 0 and
  // gives white, the fifth value 0 meets 127 and gives black.
  const Case cases[] = {
      {"flat black, first pixel against 0", 3, 2, Words(6, b), Words(6, gray(127))},
      {"flat white: the first pixel is 255", 2, 3, Words(6, w), {w, g127, g127, g127, g127, g127}},
      {"alpha of each pixel's own word", 2, 1, {0x40FFFFFF, 0x80FFFFFF}, {0x40FFFFFF, 0x807F7F7F}},
      // Black over white: the tops of columns 1 and 2 meet the white bottom of the column
      // before them.
      {"3 x 4 black over white", 3, 4, {b, b, b, b, b, b, w, w, w, w, w, w},
       {g127, gray(0), gray(0), g127, gray(0), gray(0), w, w, w, w, w, w}},
      // One row: against 0, then the first pixel, then two columns to the left.
      {"height 1", 6, 1, {gray(0), gray(1), gray(127), gray(0), gray(27), gray(255)},
       {g127, gray(129), w, g127, gray(28), w}},
      {"width 1", 1, 6, {gray(0), gray(1), gray(127), gray(0), gray(27), gray(255)},
       {g127, gray(129), w, g127, gray(28), w}},
      // Two rows: each pixel of column x >= 1 against the same row of column x - 1.
      {"height 2", 3, 2, {gray(0), gray(127), gray(0), gray(1), gray(1), gray(255)},
       {g127, w, gray(0), gray(129), g127, w}},
      // Three rows: row 0 against row 1 of the previous column, row 1 against row 2.
      {"height 3", 2, 3, {gray(0), gray(2), gray(1), gray(100), gray(200), gray(129)},
       {g127, gray(129), gray(129), gray(28), w, w}},
      {"empty", 0, 4, {}, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(relief(c.in, c.width, c.height), c.out) << c.name;
  }
}

// The column-major sequence and its reference two places back, read from an untouched
// copy: what the in-place pass with its two carried words must equal.
Words reliefFromCopy(const Words& in, int width, int height) {
  Words out(in.size());
  // Maps the k-th pixel in column order to its row-major index: k % height is the row, k / height
  // the column. In a 3 x 2 picture k = 3 is row 1, column 1, index 4, and its reference k = 1 is
  // row 1, column 0, index 3. With height 0 the loop below runs no turn, so the division by zero
  // is not reached.
  auto seq = [&](int64_t k) { return size_t((k % height) * width + k / height); };
  const int64_t n = int64_t(width) * height;
  for (int64_t k = 0; k < n; ++k) {
    // The first pixel has nothing before it and is compared with the word 0; the second has only
    // one predecessor and is compared with that. From the third on the distance is two, and it
    // runs over column ends.
    const Argb ref = k >= 2 ? in[seq(k - 2)] : k == 1 ? in[seq(0)] : 0;
    // The reference is read from the input and not from the output, because a pixel already turned
    // into its relief level would give a different difference.
    out[seq(k)] = bmp::grayWord(bmp::alphaOf(in[seq(k)]), bmp::reliefLevel(in[seq(k)], ref));
  }
  return out;
}

TEST(Relief, InPlacePassEqualsReadingAnUntouchedCopy) {
  uint32_t seed = 1;
  // The sizes include single rows and columns and heights 1 and 2, where two places back lies in
  // an earlier column even for pixels that are not at the top.
  for (auto [w, h] : {std::pair{1, 1}, {1, 2}, {2, 1}, {5, 1}, {1, 9}, {2, 2}, {7, 3}, {4, 11}}) {
    const Words in = mixedPicture(w, h, seed++, Blacks::No);
    EXPECT_EQ(relief(in, w, h), reliefFromCopy(in, w, h)) << w << "x" << h;
  }
}

// Runs each test once per vector target. Both lookups pass the reference form to kernelFor, and
// the first test requires something else to come back; without that check the comparisons below
// could pass by setting the reference against itself.
class ReliefKernels : public bmp::test::EveryTarget {
 protected:
  bmp::ReliefPictureFn picture() const {
    return bmp::simd::kernelFor(bmp::kReliefPicture, &bmp::convertReliefReference, GetParam());
  }
  bmp::ReliefRowFn row() const { return bmp::simd::kernelFor(bmp::kReliefRow, &reliefRowReference, GetParam()); }
  // The expected result of the row loop, one pixel at a time. Each cur word is read before dst is
  // written at the same index, so dst may be the same row as cur; alpha comes from cur alone.
  static void reliefRowReference(const Argb* cur, const Argb* ref, Argb* dst, size_t n) {
    for (size_t i = 0; i < n; ++i) dst[i] = bmp::grayWord(bmp::alphaOf(cur[i]), bmp::reliefLevel(cur[i], ref[i]));
  }
};

TEST_P(ReliefKernels, ThisTargetHasItsKernels) {
  EXPECT_NE(picture(), &bmp::convertReliefReference);
  EXPECT_NE(row(), &reliefRowReference);
}

// Widths from 0 to a few AVX-512 vectors, around the deferral chunks (1024 words) and the
// 2048-column strips; heights 1 (the row done from the right), 2, 3 and more.
TEST_P(ReliefKernels, RandomPicturesMatchTheReference) {
  std::vector<std::pair<int, int>> sizes;
  // Height 0 and width 0 are included, so the kernels are also called with an empty picture and
  // must leave it empty.
  for (int w = 0; w <= 70; ++w) {
    for (int h : {0, 1, 2, 3, 4, 7}) sizes.push_back({w, h});
  }
  for (int w : {121, 122, 200, 511, 512, 513, 1023, 1024, 1025, 1100, 2047, 2048, 2049, 4095, 4096, 4097, 8193}) {
    for (int h : {1, 2, 3, 5}) sizes.push_back({w, h});
  }
  uint32_t seed = 100;
  // Each size gets its own seed, so a failure at one size can be repeated from its place in the
  // list; ASSERT stops at the first size that differs.
  for (auto [w, h] : sizes) {
    const Words in = mixedPicture(w, h, seed++, Blacks::No);
    const Words expected = relief(in, w, h);
    Words fast = in;
    picture()(PixelBuffer{fast.data(), w, h});
    ASSERT_EQ(fast, expected) << w << "x" << h;
  }
}

// Every triple of channel differences (-255 .. 255 each) through the row loop, in
// place, in rows of all 511 x 511 green and blue differences for one red difference
// (longer than the loop's chunks, with a tail); alpha varies along the row.
TEST_P(ReliefKernels, RowLoopOnEveryDifferenceTriple) {
  // 511 is the number of differences from -255 to 255, so a row has 261121 words: 255 runs of 1024
  // and one word more. Over all red differences that makes 133432831 triples.
  constexpr size_t kRow = 511 * 511;
  // Splits a difference into a current and a reference byte, one of which is 0: 30 becomes (30, 0)
  // and -30 becomes (0, 30). Both stay within 0 to 255 and their difference is exactly d.
  const auto bytesOf = [](int d) { return std::pair<Argb, Argb>{Argb(d > 0 ? d : 0), Argb(d < 0 ? -d : 0)}; };
  Words cur(kRow), ref(kRow), expected(kRow);
  for (int dr = -255; dr <= 255; ++dr) {
    const auto [rc, rr] = bytesOf(dr);
    for (int dg = -255; dg <= 255; ++dg) {
      const auto [gc, gr] = bytesOf(dg);
      for (int db = -255; db <= 255; ++db) {
        const auto [bc, br] = bytesOf(db);
        // Each green and blue pair has its own place: (-255, -255) is word 0 and (255, 255) is
        // word 510 * 511 + 510 = 261120, the last one.
        const size_t i = size_t(dg + 255) * 511 + size_t(db + 255);
        // Shifting by 24 keeps the low eight bits of the product as alpha. The factors differ for
        // cur and ref (word 1 gets 37 and 11), so a kernel that took alpha from the reference row
        // would be caught.
        cur[i] = (Argb(i * 37u) << 24) | rc << 16 | gc << 8 | bc;
        ref[i] = (Argb(i * 11u) << 24) | rr << 16 | gr << 8 | br;
        // Has to be computed before the kernel runs, because the call below overwrites cur. For
        // the same reason cur is filled again for every red difference.
        expected[i] = bmp::grayWord(bmp::alphaOf(cur[i]), bmp::reliefLevel(cur[i], ref[i]));
      }
    }
    row()(cur.data(), ref.data(), cur.data(), kRow);
    ASSERT_EQ(cur, expected) << "red difference " << dr;
  }
}

BMP_INSTANTIATE_FOR_EVERY_TARGET(ReliefKernels);

// ---- Edge stroke -----------------------------------------------------------------

struct StrokeRun {
  // gray is what the input buffer holds after the pass, which is no longer the colour picture; out
  // is the edge picture.
  Words gray, out;
};

using StrokeFn = void (*)(PixelBuffer, Argb*, bool);

// Runs a stroke form on copies and returns both buffers. outFill is what out holds beforehand; the
// default has a non-zero alpha, so a word left unwritten does not look like a valid output word.
StrokeRun stroke(Words p, int width, int height, bool lightEdges, StrokeFn run = &bmp::convertStrokeReference,
                 Argb outFill = 0x5A5A5A5Au) {
  Words out(p.size(), outFill);
  run(PixelBuffer{p.data(), width, height}, out.data(), lightEdges);
  return {p, out};
}

// Output words hold the level in red, green and blue, alpha 0.
Words levels(std::initializer_list<uint32_t> values) {
  Words w;
  // The multiplication copies the level into three bytes: 80 becomes 0x505050. A level above 255
  // would carry into the next byte.
  for (uint32_t v : values) w.push_back(v * 0x010101u);
  return w;
}

Words inverted(const Words& words) {
  Words w = words;
  // Flipping the 24 colour bits turns each level v into 255 - v, so 80 becomes 175, and leaves
  // alpha as it was.
  for (Argb& v : w) v ^= 0x00FFFFFFu;
  return w;
}

TEST(Stroke, WorkedPictures) {
  struct Case {
    const char* name;
    int width, height;
    Words in, light;
  };
  const Argb b = kBlack, w = kWhite;
  Words dot(25, b);
  // Index 12 is 2 * 5 + 2, the centre of the 5 x 5 picture.
  dot[12] = w;
  const Argb c0 = gray(170), c1 = gray(180), c2 = gray(190), c3 = gray(200);
  // Only the pictures for light edges are written out. The outermost rows and columns have no full
  // 3 x 3 neighbourhood and get level 0, so a picture less than three pixels wide or high is 0
  // throughout.
  const Case cases[] = {
      // Each neighbour of the dot sees |V| + |H| = 510.
      {"white dot on black", 5, 5, dot,
       levels({0, 0, 0, 0, 0, 0, 255, 255, 255, 0, 0, 255, 0, 255, 0, 0, 255, 255, 255, 0, 0, 0, 0, 0, 0})},
      // |H| = 1020 on either side of the boundary, clamped.
      {"vertical boundary", 6, 4, {b, b, b, w, w, w, b, b, b, w, w, w, b, b, b, w, w, w, b, b, b, w, w, w},
       levels({0, 0, 0, 0, 0, 0, 0, 0, 255, 255, 0, 0, 0, 0, 255, 255, 0, 0, 0, 0, 0, 0, 0, 0})},
      // Gray levels rising by 10 a column (all four are their own gray level): 4 * 2 * 10.
      {"gradient", 4, 4, {c0, c1, c2, c3, c0, c1, c2, c3, c0, c1, c2, c3, c0, c1, c2, c3},
       levels({0, 0, 0, 0, 0, 80, 80, 0, 0, 80, 80, 0, 0, 0, 0, 0})},
      {"flat colour", 4, 3, Words(12, 0xFF3377AA), Words(12, 0)},
      {"2 wide: border only", 2, 4, randomPicture(8, 1), Words(8, 0)},
      {"2 high: border only", 5, 2, randomPicture(10, 2), Words(10, 0)},
      {"1 x 1", 1, 1, {w}, Words(1, 0)},
      {"empty", 3, 0, {}, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(stroke(c.in, c.width, c.height, true).out, c.light) << c.name;
    // Dark edges are the same levels inverted, which also turns the border and the flat areas from
    // 0 to 255.
    EXPECT_EQ(stroke(c.in, c.width, c.height, false).out, inverted(c.light)) << c.name;
  }
}

TEST(Stroke, LeavesTheGrayPictureAndIgnoresWhatOutHeld) {
  const int w = 9, h = 7;
  const Words in = randomPicture(size_t(w) * h, 5);
  Words expectedGray(in.size());
  // The gray picture is worked out by the plain gray conversion, separately from the stroke pass
  // that must leave the same words in its input buffer.
  bmp::convertGrayPixels(in.data(), expectedGray.data(), in.size());
  for (bool light : {true, false}) {
    // With one run starting from all zero bits and the other from all one bits, a bit that the
    // pass fails to write would differ between the two results.
    const StrokeRun zeros = stroke(in, w, h, light, &bmp::convertStrokeReference, 0);
    const StrokeRun ones = stroke(in, w, h, light, &bmp::convertStrokeReference, 0xFFFFFFFFu);
    EXPECT_EQ(zeros.gray, expectedGray);
    EXPECT_EQ(zeros.out, ones.out);
    for (Argb v : zeros.out) EXPECT_EQ(v >> 24, 0u);
  }
}

class StrokeKernels : public bmp::test::EveryTarget {
 protected:
  StrokeFn kernel() const {
    return bmp::simd::kernelFor(bmp::kStrokePicture, &bmp::convertStrokeReference, GetParam());
  }
};

// Widths from 0 to a few AVX-512 vectors plus the 3 x 3 reach, odd heights, and rows
// longer than the gray loop's 2048-word chunks and around the edge pass's 4096-column
// strips (one strip, one and a column, three).
TEST_P(StrokeKernels, RandomPicturesMatchTheReference) {
  // Stops here if the lookup gives back the reference, since every comparison below would then
  // hold trivially.
  ASSERT_NE(kernel(), &bmp::convertStrokeReference) << "no kernel compiled for this target";
  std::vector<std::pair<int, int>> sizes;
  for (int w = 0; w <= 70; ++w) {
    for (int h : {0, 1, 2, 3, 4, 5, 8}) sizes.push_back({w, h});
  }
  for (int w : {121, 122, 200}) {
    for (int h : {3, 9, 30}) sizes.push_back({w, h});
  }
  sizes.push_back({2061, 4});
  // Two columns of each row are border, so 4098 leaves 4096 inner columns, one full strip, 4099
  // leaves one column more, and 8195 leaves 8193, which takes a third strip for a single column.
  // Height 3 leaves one inner row.
  for (int w : {4097, 4098, 4099, 8195}) sizes.push_back({w, 3});
  sizes.push_back({4099, 5});
  uint32_t seed = 300;
  for (auto [w, h] : sizes) {
    const Words in = mixedPicture(w, h, seed++, Blacks::No);
    for (bool light : {true, false}) {
      const StrokeRun expected = stroke(in, w, h, light);
      // The output starts from a different fill than the reference run had, so a word that both
      // forms skipped would still show up as a difference.
      const StrokeRun fast = stroke(in, w, h, light, kernel(), 0xA5A5A5A5u);
      ASSERT_EQ(fast.out, expected.out) << w << "x" << h << " " << light;
      ASSERT_EQ(fast.gray, expected.gray) << w << "x" << h;
    }
  }
}

BMP_INSTANTIATE_FOR_EVERY_TARGET(StrokeKernels);

}  // namespace

// ---- The three native methods through a fake JNI environment ----------------------

#include "fake_jni.h"

extern "C" {
// These declarations are written by hand and have C linkage, so the symbols carry no parameter
// types: a signature that drifts from the definition still links and then passes wrong arguments.
// Keep them in step with the native methods.
jintArray Java_cn_velquarn_app_imageStudio_BitmapJniUtil_convertRelief(JNIEnv*, jclass, jintArray, jint, jint);
jintArray Java_cn_velquarn_app_imageStudio_BitmapJniUtil_convertStrokeByArr(JNIEnv*, jclass, jintArray, jintArray,
                                                                            jint, jint, jboolean);
// The output array comes before the source here, the reverse of convertStrokeByArr. Both are
// jintArray, so the compiler accepts swapped arguments.
jintArray Java_cn_velquarn_app_imageStudio_BitmapJniUtil_convertSketch(JNIEnv*, jclass, jintArray, jintArray, jint,
                                                                       jint);
}

namespace {

using fakejni::FakeVm;
using fakejni::Storage;
using Strings = std::vector<std::string>;
using Ints = std::vector<int32_t>;

// Java ints hold the same 32 bits as signed numbers, so white, 0xFFFFFFFF, becomes -1.
Ints ints(const Words& w) { return Ints(w.begin(), w.end()); }

// The three methods behind one shape: `first` and `second` are the two arrays in Java
// parameter order (convertRelief has only the first).
struct EffectCall {
  const char* name;
  // The names label the fake arrays and are also put into the expected exception messages, so they
  // must match the parameter names that the native methods report.
  const char* firstName;
  const char* secondName;  // null: one array
  jintArray (*call)(JNIEnv*, jintArray first, jintArray second, jint width, jint height);
};

// The lambdas capture nothing and so convert to plain function pointers. Each one puts the arrays
// into the order its method expects, and the tests below can treat all three alike.
const EffectCall kEffects[] = {
    {"convertRelief", "pixels", nullptr,
     [](JNIEnv* env, jintArray first, jintArray, jint w, jint h) {
       return Java_cn_velquarn_app_imageStudio_BitmapJniUtil_convertRelief(env, nullptr, first, w, h);
     }},
    {"convertStrokeByArr", "pixels", "outPixels",
     [](JNIEnv* env, jintArray first, jintArray second, jint w, jint h) {
       // The edge flag is fixed because the tests that use this table look at arguments,
       // exceptions and releases; the flag's values have a test of their own.
       return Java_cn_velquarn_app_imageStudio_BitmapJniUtil_convertStrokeByArr(env, nullptr, first, second, w, h,
                                                                                JNI_TRUE);
     }},
    {"convertSketch", "outPixels", "pixels",
     [](JNIEnv* env, jintArray first, jintArray second, jint w, jint h) {
       return Java_cn_velquarn_app_imageStudio_BitmapJniUtil_convertSketch(env, nullptr, first, second, w, h);
     }},
};

class EffectsFrame : public testing::TestWithParam<Storage> {};

TEST_P(EffectsFrame, ReliefWorksInPlaceAndReturnsACopy) {
  FakeVm vm(GetParam());
  const Words in = {kBlack, kBlack, kBlack, kWhite, kWhite, kWhite};
  jintArray pixels = vm.newIntArray(ints(in), "pixels");
  jintArray result = Java_cn_velquarn_app_imageStudio_BitmapJniUtil_convertRelief(vm.env(), nullptr, pixels, 3, 2);
  ASSERT_NE(result, nullptr);
  const Ints expected = ints(relief(in, 3, 2));
  EXPECT_EQ(vm.ints(result), expected);
  // Where the VM hands out a copy, the Java array changes only when the buffer is released with
  // mode 0, so this also checks the write-back.
  EXPECT_EQ(vm.ints(pixels), expected);
  EXPECT_EQ(vm.outstandingBuffers(), 0);
  EXPECT_TRUE(vm.faults().empty());
  // The whole sequence is compared, since order matters: the length is checked before elements are
  // obtained, and the result is filled from the buffer while it is still held.
  EXPECT_EQ(vm.calls(), (Strings{"GetArrayLength pixels", "GetIntArrayElements pixels", "NewIntArray 6",
                                 "SetIntArrayRegion result1 0 6", "ReleaseIntArrayElements pixels 0"}));
}

TEST_P(EffectsFrame, StrokeObtainsOutPixelsFirstAndLeavesTheGrayPicture) {
  const int w = 5, h = 4;
  const Words in = randomPicture(size_t(w) * h, 21);
  Words gray(in.size());
  bmp::convertGrayPixels(in.data(), gray.data(), in.size());
  // Any non-zero jboolean byte means light edges.
  for (jboolean light : {jboolean(0), jboolean(1), jboolean(2), jboolean(0x80)}) {
    SCOPED_TRACE(int(light));
    FakeVm vm(GetParam());
    jintArray pixels = vm.newIntArray(ints(in), "pixels");
    jintArray out = vm.newIntArray(Ints(in.size(), 0x77777777), "outPixels");
    jintArray result = Java_cn_velquarn_app_imageStudio_BitmapJniUtil_convertStrokeByArr(vm.env(), nullptr, pixels,
                                                                                         out, w, h, light);
    ASSERT_NE(result, nullptr);
    // The bytes 2 and 0x80 have their lowest bit clear, so a method that looked only at that bit
    // would draw dark edges and fail here.
    const Ints expected = ints(stroke(in, w, h, light != 0).out);
    EXPECT_EQ(vm.ints(result), expected);
    EXPECT_EQ(vm.ints(out), expected);
    EXPECT_EQ(vm.ints(pixels), ints(gray));
    EXPECT_EQ(vm.outstandingBuffers(), 0);
    EXPECT_TRUE(vm.faults().empty());
    // Lengths are read in parameter order, but elements are obtained and released with outPixels
    // first. 20 is 5 * 4, the size of the result.
    EXPECT_EQ(vm.calls(),
              (Strings{"GetArrayLength pixels", "GetArrayLength outPixels", "GetIntArrayElements outPixels",
                       "GetIntArrayElements pixels", "NewIntArray 20", "SetIntArrayRegion result1 0 20",
                       "ReleaseIntArrayElements outPixels 0", "ReleaseIntArrayElements pixels 0"}));
  }
}

TEST_P(EffectsFrame, SketchTakesTheOutputArrayFirstAndObtainsPixelsFirst) {
  FakeVm vm(GetParam());
  jintArray out = vm.newIntArray(Ints(3, 0x13572468), "outPixels");
  jintArray pixels = vm.newIntArray({int32_t(0xFF282828), int32_t(0xFF808080), -1}, "pixels");
  jintArray result = Java_cn_velquarn_app_imageStudio_BitmapJniUtil_convertSketch(vm.env(), nullptr, out, pixels, 3, 1);
  ASSERT_NE(result, nullptr);
  // Gray 40 comes out as 70 (0x46), 128 as 185 (0xB9), and white stays white.
  const Ints drawing = {int32_t(0xFF464646), int32_t(0xFFB9B9B9), -1};
  EXPECT_EQ(vm.ints(result), drawing);
  EXPECT_EQ(vm.ints(out), drawing);
  // The source array is overwritten too: after the call it holds these small numbers and no longer
  // the picture, so a caller that still needs the colours must keep a copy.
  EXPECT_EQ(vm.ints(pixels), (Ints{114, 80, 64}));
  EXPECT_EQ(vm.outstandingBuffers(), 0);
  EXPECT_TRUE(vm.faults().empty());
  // Here the order of obtaining is the reverse of the parameter order: lengths go outPixels,
  // pixels, while elements are obtained and released pixels first.
  EXPECT_EQ(vm.calls(), (Strings{"GetArrayLength outPixels", "GetArrayLength pixels", "GetIntArrayElements pixels",
                                 "GetIntArrayElements outPixels", "NewIntArray 3", "SetIntArrayRegion result1 0 3",
                                 "ReleaseIntArrayElements pixels 0", "ReleaseIntArrayElements outPixels 0"}));
}

INSTANTIATE_TEST_SUITE_P(CopiesAndOwnStorage, EffectsFrame, testing::Values(Storage::Copies, Storage::Direct));

TEST(EffectsFrameAll, EmptyPicturesGiveEmptyResultsAndTouchNoElement) {
  for (const EffectCall& m : kEffects) {
    for (auto [w, h] : {std::pair{0, 3}, std::pair{3, 0}, std::pair{0, 0}}) {
      SCOPED_TRACE(testing::Message() << m.name << " " << w << "x" << h);
      FakeVm vm;
      // Three elements where none are needed: an array longer than width times height is accepted,
      // and its contents must come through unchanged.
      const Ints content = {1, 2, 3};
      jintArray first = vm.newIntArray(content, m.firstName);
      jintArray second = m.secondName ? vm.newIntArray(content, m.secondName) : nullptr;
      jintArray result = m.call(vm.env(), first, second, w, h);
      // An empty picture is no error, so the caller gets an array of length 0 and not null.
      ASSERT_NE(result, nullptr);
      EXPECT_TRUE(vm.ints(result).empty());
      EXPECT_EQ(vm.ints(first), content);
      if (second) {
        EXPECT_EQ(vm.ints(second), content);
      }
      EXPECT_EQ(vm.outstandingBuffers(), 0);
    }
  }
}

TEST(EffectsFrameAll, BadArgumentsThrowBeforeAnyArrayIsTouched) {
  struct Case {
    int firstLength, secondLength;  // -1: a null array
    jint width, height;
    const char* exception;
    const char* message;  // %1 and %2 stand for the first and the second array's names
  };
  // 65536 * 65536 is 2^32, which a 32-bit product would wrap to 0 and let pass the length check,
  // so the message must show the full value. The bytes C3 97 are the multiplication sign in UTF-8;
  // the space after them ends the hex escape, which would otherwise take in following hex digits.
  const Case cases[] = {
      {-1, 4, 2, 2, "java/lang/NullPointerException", "%1 must not be null"},
      {4, -1, 2, 2, "java/lang/NullPointerException", "%2 must not be null"},
      {4, 4, -1, 2, "java/lang/IllegalArgumentException", "width must not be negative, got -1"},
      {4, 4, 2, -3, "java/lang/IllegalArgumentException", "height must not be negative, got -3"},
      {4, 4, 65536, 65536, "java/lang/IllegalArgumentException",
       "width 65536 \xC3\x97 height 65536 is 4294967296 elements, more than a Java array holds"},
      {3, 4, 2, 2, "java/lang/IllegalArgumentException", "%1 holds 3 elements, width 2 \xC3\x97 height 2 needs 4"},
      {4, 3, 2, 2, "java/lang/IllegalArgumentException", "%2 holds 3 elements, width 2 \xC3\x97 height 2 needs 4"},
  };
  for (const EffectCall& m : kEffects) {
    for (const Case& c : cases) {
      // convertRelief has no second array, so the cases where that array is null or too short do
      // not apply to it.
      if (m.secondName == nullptr && c.secondLength != 4) continue;
      std::string message = c.message;
      // A message holds at most one mark. For convertRelief the second name is null, but it is
      // never inserted, because both messages with %2 were skipped above.
      for (auto [mark, name] : {std::pair{"%1", m.firstName}, std::pair{"%2", m.secondName}}) {
        const size_t at = message.find(mark);
        if (at != std::string::npos) message.replace(at, 2, name);
      }
      SCOPED_TRACE(testing::Message() << m.name << ": " << message);
      FakeVm vm;
      const Ints firstContent(size_t(c.firstLength < 0 ? 0 : c.firstLength), 0x12345678);
      const Ints secondContent(size_t(c.secondLength < 0 ? 0 : c.secondLength), 0x0BADF00D);
      jintArray first = c.firstLength < 0 ? nullptr : vm.newIntArray(firstContent, m.firstName);
      jintArray second =
          m.secondName == nullptr || c.secondLength < 0 ? nullptr : vm.newIntArray(secondContent, m.secondName);
      EXPECT_EQ(m.call(vm.env(), first, second, c.width, c.height), nullptr);
      EXPECT_EQ(vm.pendingClass(), c.exception);
      EXPECT_EQ(vm.pendingMessage(), message);
      for (const std::string& call : vm.calls()) {
        // Reading lengths is allowed, as the checks need them. The word Elements matches both
        // obtaining and releasing, so neither may occur once an argument is bad.
        EXPECT_EQ(call.find("Elements"), std::string::npos) << call;
        EXPECT_EQ(call.find("NewIntArray"), std::string::npos) << call;
      }
      if (first) {
        EXPECT_EQ(vm.ints(first), firstContent);
      }
      if (second) {
        EXPECT_EQ(vm.ints(second), secondContent);
      }
    }
  }
}

// A VM that cannot hand out a buffer or create the result has an exception pending:
// the method returns null at once, having released whatever it held.
TEST(EffectsFrameAll, VmFailuresReachTheCallerWithNothingHeld) {
  for (const EffectCall& m : kEffects) {
    const int arrays = m.secondName ? 2 : 1;
    struct Case {
      int failElements, failNewArray, releases;
    };
    // The first two numbers are the zero-based call that fails, with -1 for none; the third is how
    // many buffers must be released. If the first request for elements fails nothing is held; if
    // creating the result fails, every array's buffer is already held and must be given back.
    std::vector<Case> cases = {{0, -1, 0}, {-1, 0, arrays}};
    // Failing the second request leaves one buffer to release. With a single array there is no
    // second request, so nothing would fail and the method would return a result.
    if (arrays == 2) cases.push_back({1, -1, 1});
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << m.name << " " << c.failElements << " " << c.failNewArray);
      FakeVm vm;
      jintArray first = vm.newIntArray(Ints(4, -1), m.firstName);
      jintArray second = m.secondName ? vm.newIntArray(Ints(4, -1), m.secondName) : nullptr;
      vm.failElementsCall(c.failElements);
      vm.failNewArrayCall(c.failNewArray);
      // Four elements for 2 x 2 pass all argument checks, so the null result can only come from
      // the failure set up above.
      EXPECT_EQ(m.call(vm.env(), first, second, 2, 2), nullptr);
      EXPECT_EQ(vm.pendingClass(), "java/lang/OutOfMemoryError");
      EXPECT_EQ(vm.outstandingBuffers(), 0);
      int releases = 0;
      // rfind with position 0 matches only at the start of the string, and the comparison adds 1
      // for each release call.
      for (const std::string& call : vm.calls()) releases += call.rfind("Release", 0) == 0;
      EXPECT_EQ(releases, c.releases);
      EXPECT_TRUE(vm.faults().empty());
    }
  }
}

}  // namespace
