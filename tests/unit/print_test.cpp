// The print chain: dithering, the dot byte map and bit packing on plain buffers (worked
// examples, every vector target against the straightforward form) and through the JNI
// frame of a fake environment.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "fake_jni.h"
#include "print/dither_hwy.h"
#include "print/dot_map_hwy.h"
#include "print/print.h"
#include "print/raster_pack_hwy.h"
#include "print/stucki.h"
#include "simd_targets.h"

extern "C" {
// These are declared by hand with C linkage, so the linker matches them by name alone. A parameter
// list that drifts from the definition would still link and then read wrong arguments.
jintArray Java_cn_velquarn_app_imageStudio_BitmapJniUtil_doDither(JNIEnv*, jclass, jintArray, jint, jint);
jbyteArray Java_cn_velquarn_app_imageStudio_BitmapJniUtil_convertArgbToGrayscale(JNIEnv*, jclass, jintArray, jint,
                                                                                  jint, jint);
jbyteArray Java_cn_velquarn_app_imageStudio_BitmapJniUtil_createRawMonochromeData(JNIEnv*, jclass, jbyteArray, jint);
}

namespace {

using bmp::Argb;
using bmp::simd::Target;
using Bytes = std::vector<uint8_t>;
using Strings = std::vector<std::string>;
using Words = std::vector<Argb>;

// Dithered words carry alpha 0: an opaque white pixel 0xFFFFFFFF comes out as 0x00FFFFFF.
constexpr Argb W = 0x00FFFFFF, B = 0x00000000;

// The multiplication copies v into red, green and blue, so 100 (0x64) gives 0xFF646464. It needs v
// <= 255; a larger value would carry into the next channel.
Argb opaqueGray(uint32_t v) { return 0xFF000000u | v * 0x010101u; }
// Sets green alone and leaves red and blue at 0, so 127 gives 0xFF007F00. The shift binds tighter
// than the OR. As above, g must fit in 8 bits.
Argb greenWord(uint32_t g) { return 0xFF000000u | g << 8; }

// Dithering overwrites its buffer, so the picture is taken by value: the caller's words stay as
// they were and can be fed to another target.
Words ditherReference(Words p, int32_t w, int32_t h) {
  bmp::doDitherReference(bmp::PixelBuffer{p.data(), w, h});
  return p;
}

// The same by-value wrapper with the target chosen by the caller; Target::Reference is accepted as
// well as the vector targets.
Words ditherOn(Target target, Words p, int32_t w, int32_t h) {
  bmp::doDitherOn(target, bmp::PixelBuffer{p.data(), w, h});
  return p;
}

Bytes dotMapReference(const Words& p, int32_t w, int32_t h, int32_t lineWidth) {
  // 0xEE is neither 0 nor 1, so a dot that the conversion fails to write shows up in the
  // comparison. The factors are widened before the multiplication, so the product is not formed in
  // 32 bits.
  Bytes out(size_t(lineWidth) * size_t(h), 0xEE);
  bmp::convertArgbToGrayscaleReference(p.data(), w, h, lineWidth, out.data());
  return out;
}

Bytes packReference(const std::vector<int8_t>& dots) {
  // The output is as long as the input although only size / 8 bytes hold packed dots. The bytes
  // after them must be written as 0, and the 0xEE fill exposes any that are skipped.
  Bytes out(dots.size(), 0xEE);
  bmp::createRawMonochromeDataReference(dots.data(), int32_t(dots.size()), out.data());
  return out;
}

// The whole result of a range function, produced in pieces of random sizes, as the JNI
// methods produce it chunk by chunk.
template <typename Range>
Bytes inPieces(size_t total, std::mt19937& rng, Range range) {
  Bytes out(total, 0xEE);
  size_t first = 0;
  while (first < total) {
    // Pieces are 1 to 97 bytes long, and the last is cut to what remains. The cast gives std::min
    // two arguments of one type.
    const size_t n = std::min(total - first, size_t(rng() % 97 + 1));
    // The range function gets the position in the whole result, but a pointer to where this piece
    // begins. Passing out.data() alone would put every piece at the front. With a total of 0 it is
    // not called.
    range(first, n, out.data() + first);
    first += n;
  }
  return out;
}

// ---- doDither ----------------------------------------------------------------------------

struct DitherCase {
  const char* name;
  // Both word lists hold width * height words, row by row, so a picture with either side 0 has
  // empty lists.
  int32_t width, height;
  Words in, out;
};

std::vector<DitherCase> ditherCases() {
  // A green value of 128 or more turns white, and the error goes on in shares of k / 42. In the
  // gray 100 row, 100 is black and passes on 800 / 42 = 19 and 400 / 42 = 9. The next pixel is
  // 119, black, and passes 22 and 11. The third is 100 + 9 + 22 = 131, white, with error -124. The
  // column case gives the same first four results because the shares straight down are also 8 and
  // 4.
  return {
      {"green 127", 1, 1, {greenWord(127)}, {B}},
      {"green 128", 1, 1, {greenWord(128)}, {W}},
      {"only green counts, alpha 0", 4, 1, {0xFFFF0000, 0xFF0000FF, 0xFF00FF00, 0xFFFFFFFF}, {B, B, W, W}},
      {"gray 100 row", 8, 1, Words(8, opaqueGray(100)), {B, B, W, B, B, W, B, B}},
      {"gray 128", 4, 3, Words(12, opaqueGray(128)), {W, B, W, B, B, W, B, W, W, B, W, B}},
      {"green 250 never spreads", 5, 3, Words(15, greenWord(250)), Words(15, W)},
      {"green 5 never spreads", 5, 3, Words(15, greenWord(5)), Words(15, B)},
      {"127 250 250", 3, 1, {greenWord(127), greenWord(250), greenWord(250)}, {B, W, W}},
      {"gray 100 column", 1, 4, Words(4, opaqueGray(100)), {B, B, W, B}},
      // -55 passes trunc(-440 / 42) = -10 on, so 138 becomes 128 (white); a floor would
      // give -11 and black.
      {"negative shares truncate toward zero", 2, 1, {greenWord(200), greenWord(138)}, {W, W}},
      // Errors of 8 are dropped, of 9 spread (a share of 1 turns 127 white).
      {"error 8 dropped", 2, 1, {greenWord(8), greenWord(127)}, {B, B}},
      {"error 9 spread", 2, 1, {greenWord(9), greenWord(127)}, {B, W}},
      {"error -8 dropped", 2, 1, {greenWord(247), greenWord(128)}, {W, W}},
      {"error -9 spread", 2, 1, {greenWord(246), greenWord(128)}, {W, B}},
      {"width 0", 0, 2, {}, {}},
      {"height 0", 3, 0, {}, {}},
  };
}

// Pins the reference itself to results worked by hand. The random tests below take its output as
// the truth, so an error in it would pass unnoticed there.
TEST(Dither, WorkedPictures) {
  for (const DitherCase& c : ditherCases()) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ditherReference(c.in, c.width, c.height), c.out);
  }
}

// The target is the test parameter, so each TEST_P of this fixture runs once for every target the
// suite is instantiated with.
class DitherKernel : public bmp::test::EveryTarget {};

TEST_P(DitherKernel, WorkedPictures) {
  for (const DitherCase& c : ditherCases()) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ditherOn(GetParam(), c.in, c.width, c.height), c.out);
  }
}

// Every k * err the diffusion can form (|k * err| <= 8 * 127) and more, for each weight.
template <int k>
void expectExactShares() {
  // The error is multiplied by the reciprocal before the weight is applied, and the result must
  // equal C++ division, which truncates toward zero: for k = 8 and e = -55, -440 / 42 is -10. For
  // k = 8 the loop covers -250 to 250, well past the largest error of 127.
  for (int32_t e = -2000 / k; e <= 2000 / k; ++e)
    ASSERT_EQ(bmp::stucki::shareOf<k>(e * bmp::stucki::kRecip42), k * e / 42) << k << " * " << e;
}

TEST(Dither, DivisionBy42IsExactOverTheWholeRange) {
  for (int32_t n = -2000; n <= 2000; ++n) ASSERT_EQ(bmp::stucki::truncDiv42(n), n / 42) << n;
  expectExactShares<1>();
  expectExactShares<2>();
  expectExactShares<4>();
  expectExactShares<8>();
}

// Narrow pictures reach every edge condition of the kernel; the larger ones run the
// steady state. Random words give every error from -127 to 127; the ramp gives long
// stretches of small, dropped errors.
TEST_P(DitherKernel, MatchesTheReference) {
  // Comparing with the reference proves something only if a separate kernel exists, so an empty
  // table slot fails here and is not mistaken for a match.
  ASSERT_NE(bmp::kDitherKernels.fn[int(GetParam())], nullptr) << "no kernel compiled for this target";
  // A fixed seed makes each run build the same pictures, so a reported size fails again when the
  // test is repeated.
  std::mt19937 rng(7);
  std::vector<std::pair<int32_t, int32_t>> sizes;
  for (int32_t w = 0; w <= 3 * 8 + 5; ++w)
    for (int32_t h : {1, 2, 3, 5, 7}) sizes.push_back({w, h});
  // Strips of 32, 16 and 8 rows (as many as the target's vectors have 16-bit lanes,
  // then narrower ones for the rows left), each row three pixels behind the one above:
  // widths on both sides of the narrowest picture that takes strips (narrower ones go
  // in pairs of rows) and of the widest strip's skew (93 columns for 32 rows), whole
  // strips with none, one and two rows below them, and every mix of strip sizes.
  for (int32_t w = 0; w <= 3 * 32 + 5; ++w)
    for (int32_t h : {8, 9, 16, 17, 18, 24, 33, 34, 49, 56, 63, 65}) sizes.push_back({w, h});
  // These sizes leave rows over after the strips: 131 rows are four strips of 32 and 3 more, and
  // 31 rows split into 16, 8 and 7.
  sizes.insert(sizes.end(), {{97, 31}, {384, 9}, {641, 4}, {130, 70}, {1000, 35}, {300, 131}});
  for (auto [w, h] : sizes) {
    const size_t n = size_t(w) * size_t(h);
    Words noise(n), ramp(n);
    for (size_t i = 0; i < n; ++i) {
      noise[i] = rng();
      // Green climbs from 0 at the first pixel to 255 at the last. The guard avoids dividing by 0
      // for a picture of one pixel. The XOR touches only red and blue, so the ramp stays intact
      // while a kernel that reads either of those channels gives a different picture.
      ramp[i] = greenWord(uint32_t(i * 255 / (n > 1 ? n - 1 : 1))) ^ (rng() & 0xFF00FFu);
    }
    for (const Words* p : {&noise, &ramp}) {
      // ASSERT ends the test at the first size that differs; later sizes would mostly repeat the
      // same failure.
      ASSERT_EQ(ditherOn(GetParam(), *p, w, h), ditherReference(*p, w, h))
          << w << "x" << h << (p == &noise ? " noise" : " ramp");
    }
  }
}

// GoogleTest runs a TEST_P only for parameters supplied by an instantiation, so a new kernel
// fixture needs a line like this one.
BMP_INSTANTIATE_FOR_EVERY_TARGET(DitherKernel);

// ---- convertArgbToGrayscale -------------------------------------------------------------

struct DotMapCase {
  const char* name;
  // lineWidth is at least width. Each row of the map has lineWidth dots: width taken from the
  // pixels, then padding dots of value 1.
  int32_t width, height, lineWidth;
  Words in;
  Bytes out;
};

class DotMapKernel : public bmp::test::EveryTarget {};

TEST_P(DotMapKernel, WorkedPictures) {
  // A dot is 1 when blue is at least 128. In the first case 0x80, 0x7F and 0xFF give 1, 0, 1, and
  // two padding dots fill the line of 5. With width 0 every dot is padding, so the map is all ones
  // although there are no pixels.
  const DotMapCase cases[] = {
      {"blue 128 127 255, padded to 5", 3, 1, 5, {0xFF000080, 0xFF00007F, 0x000000FF}, {1, 0, 1, 1, 1}},
      {"only blue counts", 2, 1, 2, {0xFF00FF7F, 0x00FF0080}, {0, 1}},
      {"no padding", 2, 2, 2, {0xFFFFFFFF, 0xFF000000, 0xFF000000, 0xFFFFFFFF}, {1, 0, 0, 1}},
      {"dithered words", 3, 2, 4, {W, B, W, B, B, W}, {1, 0, 1, 1, 0, 0, 1, 1}},
      {"width 0", 0, 2, 3, {}, {1, 1, 1, 1, 1, 1}},
      {"height 0", 3, 0, 5, {}, {}},
  };
  std::mt19937 rng(3);
  for (const DotMapCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The reference is checked against the worked map in this test as well, before the target's
    // kernel.
    EXPECT_EQ(dotMapReference(c.in, c.width, c.height, c.lineWidth), c.out);
    EXPECT_EQ(inPieces(c.out.size(), rng,
                       [&](size_t first, size_t n, uint8_t* out) {
                         // No height is passed: the range is given as a first dot and a count in
                         // the whole map. With a line width of 5, dot 7 is column 2 of row 1, so a
                         // piece may begin or end inside a row or its padding.
                         bmp::convertArgbToGrayscaleRange(GetParam(), c.in.data(), c.width, c.lineWidth,
                                                          first, n, out);
                       }),
              c.out);
  }
}

// Widths to three times the kernel's step (four vectors of words: 64 on AVX-512) and
// beyond, so that every mix of whole steps, single vectors and the last words occurs.
TEST_P(DotMapKernel, MatchesTheReference) {
  ASSERT_NE(bmp::kDotBytes.fn[int(GetParam())], nullptr) << "no kernel compiled for this target";
  std::mt19937 rng(11);
  for (int32_t w = 0; w <= 3 * 64 + 5; ++w) {
    for (int32_t pad : {0, 1, 7, 16}) {
      // Heights are 1, 3, 5 or 7. With pad 0 the rows touch, so a write past the end of one row
      // would land in the next row's first dots.
      const int32_t h = int32_t(rng() % 4) * 2 + 1, lineWidth = w + pad;
      Words p(size_t(w) * size_t(h));
      for (Argb& v : p) v = rng();
      const Bytes expected = dotMapReference(p, w, h, lineWidth);
      // Whole rows at once (vector loops over a full row) and random pieces.
      Bytes whole(expected.size(), 0xEE);
      bmp::convertArgbToGrayscaleRange(GetParam(), p.data(), w, lineWidth, 0, whole.size(), whole.data());
      ASSERT_EQ(whole, expected) << w << "+" << pad << "x" << h;
      // Pieces of at most 97 dots cut rows at arbitrary columns, which the single call above does
      // not.
      ASSERT_EQ(inPieces(expected.size(), rng,
                         [&](size_t first, size_t n, uint8_t* out) {
                           bmp::convertArgbToGrayscaleRange(GetParam(), p.data(), w, lineWidth, first, n, out);
                         }),
                expected)
          << w << "+" << pad << "x" << h;
    }
  }
}

BMP_INSTANTIATE_FOR_EVERY_TARGET(DotMapKernel);

// BMPJNI_TARGET=reference: the range form dot by dot, and the dithering's own reference.
TEST(PrintReferenceTarget, RangesAndDitherAgreeWithTheStraightforwardForms) {
  std::mt19937 rng(19);
  // With 3 padding dots on each line, width 0 still gives a map of 15 ones, so the packing below
  // gets input even when there are no pixels.
  for (int32_t w : {0, 1, 7, 8, 9, 33, 100}) {
    const int32_t h = 5, lineWidth = w + 3;
    Words p(size_t(w) * size_t(h));
    for (Argb& v : p) v = rng();
    const Bytes map = dotMapReference(p, w, h, lineWidth);
    Bytes out(map.size(), 0xEE);
    bmp::convertArgbToGrayscaleRange(Target::Reference, p.data(), w, lineWidth, 0, out.size(), out.data());
    EXPECT_EQ(out, map) << w;
    // The map's bytes are all 0 or 1, so the change to signed bytes keeps their values, and the
    // map can go straight into the packing as its dots.
    const std::vector<int8_t> dots(map.begin(), map.end());
    Bytes packed(dots.size(), 0xEE);
    bmp::createRawMonochromeDataRange(Target::Reference, dots.data(), dots.size(), 0, dots.size(), packed.data());
    EXPECT_EQ(packed, packReference(dots)) << w;
    EXPECT_EQ(ditherOn(Target::Reference, p, w, h), ditherReference(p, w, h)) << w;
  }
}

// ---- createRawMonochromeData ------------------------------------------------------------

struct PackCase {
  const char* name;
  // Dots are signed bytes, as in a Java byte array. out has as many bytes as in, with the packed
  // ones at the front.
  std::vector<int8_t> in;
  Bytes out;
};

std::vector<PackCase> packCases() {
  // The first dot of a group lands in the top bit, so 1,0,0,0,0,0,0,1 packs to 0x81. Only the
  // value 1 sets a bit: 1,2,-1,1,0,1,127,1 gives 10010101, which is 0x95. 18 dots make two whole
  // groups; the other two dots are dropped and the remaining 16 output bytes are 0.
  std::vector<PackCase> cases = {
      {"18 dots, last two dropped",
       {1, 0, 0, 0, 0, 0, 0, 1, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1},
       {0x81, 0x7F, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"only 1 is set", {1, 2, -1, 1, 0, 1, 127, 1}, {0x95, 0, 0, 0, 0, 0, 0, 0}},
      {"seven dots, no group", {1, 1, 1, 1, 1, 1, 1}, Bytes(7, 0)},
      {"empty", {}, {}},
  };
  // A map of line width 384 and height 2: row 0 light, row 1 alternating.
  PackCase map{"384 x 2 map", std::vector<int8_t>(768), Bytes(768, 0)};
  // Index 384 is even, so row 1 starts with a 1 and each of its groups reads 10101010, or 0xAA.
  for (size_t i = 0; i < 768; ++i) map.in[i] = int8_t(i < 384 ? 1 : (i + 1) % 2);
  // 768 dots pack into 96 bytes, 48 for each row; the other 672 bytes stay 0.
  for (size_t j = 0; j < 96; ++j) map.out[j] = j < 48 ? 0xFF : 0xAA;
  cases.push_back(map);
  return cases;
}

TEST(Pack, WorkedDots) {
  for (const PackCase& c : packCases()) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(packReference(c.in), c.out);
  }
}

class PackKernel : public bmp::test::EveryTarget {};

TEST_P(PackKernel, WorkedDots) {
  std::mt19937 rng(5);
  for (const PackCase& c : packCases()) {
    SCOPED_TRACE(c.name);
    // Output byte j comes from dots 8j to 8j + 7 as long as j is below length / 8, and is 0 after
    // that. Random pieces can begin on either side of that border or run across it.
    EXPECT_EQ(inPieces(c.in.size(), rng,
                       [&](size_t first, size_t n, uint8_t* out) {
                         bmp::createRawMonochromeDataRange(GetParam(), c.in.data(), c.in.size(), first, n, out);
                       }),
              c.out);
  }
}

// Every length to three times the kernel's step (two vectors of dots: 128 on AVX-512)
// and beyond, then random ones; dots 0/1 and every kind of byte that is not 1.
TEST_P(PackKernel, MatchesTheReference) {
  ASSERT_NE(bmp::kPackGroups.fn[int(GetParam())], nullptr) << "no kernel compiled for this target";
  std::mt19937 rng(13);
  const int8_t kValues[] = {0, 1, 1, 1, 2, -1, 127, -128};
  for (int trial = 0; trial < 700; ++trial) {
    // The first 400 trials take each length from 0 to 399 in turn, which passes three steps of
    // 128; the rest are random, up to 2999.
    const size_t length = trial < 400 ? size_t(trial) : rng() % 3000;
    std::vector<int8_t> dots(length);
    // Odd trials draw from the table, where three of the eight entries are 1, so a test for
    // nonzero or for the lowest bit alone would give different bytes. Even trials use plain 0 and
    // 1.
    for (int8_t& d : dots) d = trial % 2 ? kValues[rng() % 8] : int8_t(rng() % 2);
    const Bytes expected = packReference(dots);
    Bytes whole(length, 0xEE);
    bmp::createRawMonochromeDataRange(GetParam(), dots.data(), length, 0, length, whole.data());
    ASSERT_EQ(whole, expected) << length;
    ASSERT_EQ(inPieces(length, rng,
                       [&](size_t first, size_t n, uint8_t* out) {
                         bmp::createRawMonochromeDataRange(GetParam(), dots.data(), length, first, n, out);
                       }),
              expected)
        << length;
  }
}

BMP_INSTANTIATE_FOR_EVERY_TARGET(PackKernel);

// ---- the JNI frame ----------------------------------------------------------------------

using fakejni::FakeVm;
using fakejni::Storage;

// Java ints are signed, so words with a high alpha become negative: 0xFFFFFFFF is compared as -1.
std::vector<int32_t> asInts(const Words& w) { return std::vector<int32_t>(w.begin(), w.end()); }
std::vector<int8_t> asJbytes(const Bytes& b) { return std::vector<int8_t>(b.begin(), b.end()); }

bool obtainedOrCreatedAny(const FakeVm& vm) {
  // "Elements" matches both obtaining and releasing a buffer, and a leading "New" matches creating
  // an array. GetArrayLength and log lines match neither, so a method may still read a length
  // before it rejects a call. Arrays that the test itself makes through the fake are not in this
  // list.
  for (const std::string& c : vm.calls())
    if (c.find("Elements") != std::string::npos || c.rfind("New", 0) == 0) return true;
  return false;
}

// JNI lets a VM hand out either a copy of an array or its own storage, so the frame tests run
// under both and expect the same contents and calls.
class PrintFrame : public testing::TestWithParam<Storage> {};

TEST_P(PrintFrame, DitherLogsFirstAndLeavesTheResultInPixels) {
  FakeVm vm(GetParam());
  const Words in = {greenWord(127), greenWord(250), greenWord(250), opaqueGray(100), opaqueGray(100),
                    opaqueGray(100)};
  const Words expected = ditherReference(in, 3, 2);
  jintArray pixels = vm.newIntArray(asInts(in), "pixels");
  jintArray result = Java_cn_velquarn_app_imageStudio_BitmapJniUtil_doDither(vm.env(), nullptr, pixels, 3, 2);
  ASSERT_NE(result, nullptr);
  EXPECT_EQ(vm.ints(result), asInts(expected));
  // The dithered words must also reach the caller's array. Where the VM handed out a copy, that
  // happens only because the release uses mode 0, which copies the buffer back.
  EXPECT_EQ(vm.ints(pixels), asInts(expected));
  // The full list pins the order: the result array is filled from the buffer before the buffer is
  // released. result1 is the fake's name for the first array the method creates.
  EXPECT_EQ(vm.calls(), (Strings{"log 4 JNI   doDither 3 2", "GetArrayLength pixels", "GetIntArrayElements pixels",
                                 "NewIntArray 6", "SetIntArrayRegion result1 0 6",
                                 "ReleaseIntArrayElements pixels 0"}));
  EXPECT_FALSE(vm.exceptionPending());
  EXPECT_EQ(vm.outstandingBuffers(), 0);
  // The streamed message is evaluated only when the check fails, so front() is never called on an
  // empty list.
  EXPECT_TRUE(vm.faults().empty()) << vm.faults().front();
}

TEST_P(PrintFrame, DotMapLeavesPixelsUnchanged) {
  FakeVm vm(GetParam());
  const Words in = {0xFF000080, 0xFF00007F, 0x000000FF};
  jintArray pixels = vm.newIntArray(asInts(in), "pixels");
  jbyteArray result =
      Java_cn_velquarn_app_imageStudio_BitmapJniUtil_convertArgbToGrayscale(vm.env(), nullptr, pixels, 3, 1, 5);
  ASSERT_NE(result, nullptr);
  EXPECT_EQ(vm.bytes(result), (std::vector<int8_t>{1, 0, 1, 1, 1}));
  // The release copies the buffer back here too, so unchanged pixels show that the conversion only
  // read from it.
  EXPECT_EQ(vm.ints(pixels), asInts(in));
  EXPECT_EQ(vm.calls(), (Strings{"GetArrayLength pixels", "GetIntArrayElements pixels", "NewByteArray 5",
                                 "SetByteArrayRegion result1 0 5", "ReleaseIntArrayElements pixels 0"}));
  EXPECT_EQ(vm.outstandingBuffers(), 0);
  EXPECT_TRUE(vm.faults().empty()) << vm.faults().front();
}

TEST_P(PrintFrame, PackLeavesDotsUnchanged) {
  FakeVm vm(GetParam());
  // Uses the 18-dot case by position, so that case has to stay first in packCases().
  const std::vector<int8_t> in = packCases()[0].in;
  jbyteArray dots = vm.newByteArray(in, "dots");
  jbyteArray result = Java_cn_velquarn_app_imageStudio_BitmapJniUtil_createRawMonochromeData(vm.env(), nullptr, dots, 18);
  ASSERT_NE(result, nullptr);
  EXPECT_EQ(vm.bytes(result), asJbytes(packCases()[0].out));
  EXPECT_EQ(vm.bytes(dots), in);
  // The region covers just the two packed bytes. A new Java byte array starts out zeroed, so the
  // other 16 need no copy.
  EXPECT_EQ(vm.calls(), (Strings{"GetArrayLength dots", "GetByteArrayElements dots", "NewByteArray 18",
                                 "SetByteArrayRegion result1 0 2", "ReleaseByteArrayElements dots 0"}));
  EXPECT_EQ(vm.outstandingBuffers(), 0);
  EXPECT_TRUE(vm.faults().empty()) << vm.faults().front();
}

// Results longer than the stack chunk arrive in several regions; together they are the
// whole map and the whole packed raster.
TEST_P(PrintFrame, LongResultsArriveWhole) {
  FakeVm vm(GetParam());
  std::mt19937 rng(17);
  // The map has 384 * 61 = 23424 dots, and 83 dots of each line are padding.
  const int32_t w = 301, h = 61, lineWidth = 384;
  Words in(size_t(w) * h);
  for (Argb& v : in) v = rng();
  const Bytes map = dotMapReference(in, w, h, lineWidth);
  jintArray pixels = vm.newIntArray(asInts(in), "pixels");
  jbyteArray mapArray =
      Java_cn_velquarn_app_imageStudio_BitmapJniUtil_convertArgbToGrayscale(vm.env(), nullptr, pixels, w, h, lineWidth);
  ASSERT_NE(mapArray, nullptr);
  EXPECT_EQ(vm.bytes(mapArray), asJbytes(map));
  EXPECT_EQ(vm.ints(pixels), asInts(in));

  // 23419 dots are 2927 whole groups and 3 dots over, so this covers a dropped tail and an array
  // that is longer than the length passed in.
  const int32_t length = int32_t(map.size()) - 5;
  // The map array just produced is the input here, so the two methods run one after the other on
  // the same Java array, as in the print chain.
  jbyteArray packed = Java_cn_velquarn_app_imageStudio_BitmapJniUtil_createRawMonochromeData(vm.env(), nullptr,
                                                                                             mapArray, length);
  ASSERT_NE(packed, nullptr);
  std::vector<int8_t> dots = vm.bytes(mapArray);
  // The reference packs whatever it is given, so the dots beyond length are cut off first.
  dots.resize(size_t(length));
  EXPECT_EQ(vm.bytes(packed), asJbytes(packReference(dots)));
  EXPECT_EQ(vm.outstandingBuffers(), 0);
  EXPECT_TRUE(vm.faults().empty()) << vm.faults().front();
}

INSTANTIATE_TEST_SUITE_P(CopiesAndOwnStorage, PrintFrame, testing::Values(Storage::Copies, Storage::Direct));

// Each method on a small valid call, so that the failure tests can run all three.
struct Call {
  const char* name;
  // The call expected to be last in the list when obtaining the elements fails.
  const char* obtainCall;
  // A lambda without captures converts to this pointer. Each one names jarray as its return type
  // because the methods return different array types.
  jarray (*run)(FakeVm& vm);
};

const Call kCalls[] = {
    {"doDither", "GetIntArrayElements pixels",
     [](FakeVm& vm) -> jarray {
       jintArray p = vm.newIntArray({1, 2, 3, 4}, "pixels");
       return Java_cn_velquarn_app_imageStudio_BitmapJniUtil_doDither(vm.env(), nullptr, p, 2, 2);
     }},
    {"convertArgbToGrayscale", "GetIntArrayElements pixels",
     [](FakeVm& vm) -> jarray {
       jintArray p = vm.newIntArray({1, 2, 3, 4}, "pixels");
       return Java_cn_velquarn_app_imageStudio_BitmapJniUtil_convertArgbToGrayscale(vm.env(), nullptr, p, 2, 2, 3);
     }},
    {"createRawMonochromeData", "GetByteArrayElements dots",
     [](FakeVm& vm) -> jarray {
       jbyteArray d = vm.newByteArray({1, 0, 1, 0, 1, 0, 1, 0, 1}, "dots");
       return Java_cn_velquarn_app_imageStudio_BitmapJniUtil_createRawMonochromeData(vm.env(), nullptr, d, 9);
     }},
};

TEST(PrintFrameFailure, VmFailuresReturnNullWithTheVmsExceptionAndReleaseWhatWasObtained) {
  for (const Call& c : kCalls) {
    for (bool failElements : {true, false}) {
      SCOPED_TRACE(testing::Message() << c.name << (failElements ? " elements" : " new array"));
      // A new VM for each round, so that failing call 0 means this method's first such call and
      // the list holds nothing from earlier rounds.
      FakeVm vm;
      if (failElements) {
        vm.failElementsCall(0);
      } else {
        vm.failNewArrayCall(0);
      }
      EXPECT_EQ(c.run(vm), nullptr);
      // The exception raised by the VM has to remain pending; the method returns null and does not
      // put its own in place.
      EXPECT_EQ(vm.pendingClass(), "java/lang/OutOfMemoryError");
      EXPECT_EQ(vm.outstandingBuffers(), 0);
      EXPECT_TRUE(vm.faults().empty()) << vm.faults().front();
      const Strings& calls = vm.calls();
      bool created = false, released = false;
      for (const std::string& s : calls) {
        // An attempt to create the array is listed even when it fails, so this is true in the
        // rounds where the new array is refused.
        created |= s.rfind("New", 0) == 0;
        released |= s.find("Release") != std::string::npos;
      }
      EXPECT_EQ(created, !failElements);  // nothing is created once obtaining failed
      // A buffer that was obtained must be released even though an exception is already pending,
      // which JNI allows for the release calls.
      EXPECT_EQ(released, !failElements);
      if (failElements) {
        EXPECT_EQ(calls.back(), c.obtainCall);
      }
    }
  }
}

TEST(PrintFrameFailure, BadArgumentsThrowBeforeAnyArrayIsTouched) {
  struct Case {
    // Names of doDither cases must start with "dither": the log checks at the end of the loop go
    // by that prefix.
    const char* what;
    jarray (*run)(FakeVm& vm);
    const char* exception;
    const char* message;
  };
  const char* npe = "java/lang/NullPointerException";
  const char* iae = "java/lang/IllegalArgumentException";
  // \xC3\x97 is the multiplication sign in UTF-8. The space after it matters, since a hex digit
  // there would be read as part of the escape.
  const Case cases[] = {
      {"dither null", [](FakeVm& vm) -> jarray {
         return Java_cn_velquarn_app_imageStudio_BitmapJniUtil_doDither(vm.env(), nullptr, nullptr, 2, 2);
       }, npe, "pixels must not be null"},
      {"dither negative height", [](FakeVm& vm) -> jarray {
         return Java_cn_velquarn_app_imageStudio_BitmapJniUtil_doDither(vm.env(), nullptr,
                                                                        vm.newIntArray({1}, "pixels"), 1, -1);
       }, iae, "height must not be negative, got -1"},
      {"dither too many pixels", [](FakeVm& vm) -> jarray {
         // 65536 * 32768 is 2^31, one more than the largest Java array length, so the product
         // needs more than 32 bits. The array here is too short as well, which shows that the
         // product is checked before the array's length.
         return Java_cn_velquarn_app_imageStudio_BitmapJniUtil_doDither(vm.env(), nullptr,
                                                                        vm.newIntArray({1}, "pixels"), 65536, 32768);
       }, iae, "width 65536 \xC3\x97 height 32768 is 2147483648 elements, more than a Java array holds"},
      {"dither short array", [](FakeVm& vm) -> jarray {
         return Java_cn_velquarn_app_imageStudio_BitmapJniUtil_doDither(vm.env(), nullptr,
                                                                        vm.newIntArray({1, 2, 3, 4, 5}, "pixels"), 3, 2);
       }, iae, "pixels holds 5 elements, width 3 \xC3\x97 height 2 needs 6"},
      {"dot map null", [](FakeVm& vm) -> jarray {
         return Java_cn_velquarn_app_imageStudio_BitmapJniUtil_convertArgbToGrayscale(vm.env(), nullptr, nullptr, 1, 1, 1);
       }, npe, "pixels must not be null"},
      {"dot map negative width", [](FakeVm& vm) -> jarray {
         return Java_cn_velquarn_app_imageStudio_BitmapJniUtil_convertArgbToGrayscale(
             vm.env(), nullptr, vm.newIntArray({1}, "pixels"), -1, 1, 1);
       }, iae, "width must not be negative, got -1"},
      {"dot map short array", [](FakeVm& vm) -> jarray {
         return Java_cn_velquarn_app_imageStudio_BitmapJniUtil_convertArgbToGrayscale(
             vm.env(), nullptr, vm.newIntArray({1, 2, 3}, "pixels"), 2, 2, 2);
       }, iae, "pixels holds 3 elements, width 2 \xC3\x97 height 2 needs 4"},
      {"dot map negative line width", [](FakeVm& vm) -> jarray {
         // Width 0 needs no pixels, so the empty array is accepted. A line width of -1 is also
         // less than the width, and the message for a negative value has to win.
         return Java_cn_velquarn_app_imageStudio_BitmapJniUtil_convertArgbToGrayscale(
             vm.env(), nullptr, vm.newIntArray({}, "pixels"), 0, 1, -1);
       }, iae, "lineWidth must not be negative, got -1"},
      {"dot map line width below width", [](FakeVm& vm) -> jarray {
         return Java_cn_velquarn_app_imageStudio_BitmapJniUtil_convertArgbToGrayscale(
             vm.env(), nullptr, vm.newIntArray({1, 2, 3}, "pixels"), 3, 1, 2);
       }, iae, "lineWidth 2 is less than width 3"},
      {"dot map too many dots", [](FakeVm& vm) -> jarray {
         // The array holds exactly the 65536 pixels that 1 by 65536 needs, so the pixel checks
         // pass and only the size of the map is at fault.
         return Java_cn_velquarn_app_imageStudio_BitmapJniUtil_convertArgbToGrayscale(
             vm.env(), nullptr, vm.newIntArray(std::vector<int32_t>(65536), "pixels"), 1, 65536, 32768);
       }, iae, "lineWidth 32768 \xC3\x97 height 65536 is 2147483648 elements, more than a Java array holds"},
      {"pack null", [](FakeVm& vm) -> jarray {
         // A null array is rejected even with length 0, where no dot would be read.
         return Java_cn_velquarn_app_imageStudio_BitmapJniUtil_createRawMonochromeData(vm.env(), nullptr, nullptr, 0);
       }, npe, "dots must not be null"},
      {"pack negative length", [](FakeVm& vm) -> jarray {
         return Java_cn_velquarn_app_imageStudio_BitmapJniUtil_createRawMonochromeData(
             vm.env(), nullptr, vm.newByteArray({1}, "dots"), -1);
       }, iae, "length must not be negative, got -1"},
      {"pack short array", [](FakeVm& vm) -> jarray {
         return Java_cn_velquarn_app_imageStudio_BitmapJniUtil_createRawMonochromeData(
             vm.env(), nullptr, vm.newByteArray({1, 0, 1}, "dots"), 4);
       }, iae, "dots holds 3 elements, length 4 needs 4"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeVm vm;
    EXPECT_EQ(c.run(vm), nullptr);
    EXPECT_EQ(vm.pendingClass(), c.exception);
    EXPECT_EQ(vm.pendingMessage(), c.message);
    // Rejection has to come before any buffer is obtained or any result array is created, so there
    // is nothing to release on this path.
    EXPECT_FALSE(obtainedOrCreatedAny(vm));
    EXPECT_TRUE(vm.faults().empty()) << vm.faults().front();
    // The dithering log line comes first even when the call is then rejected.
    const bool dither = std::string(c.what).rfind("dither", 0) == 0;
    // The other two methods log nothing, so their rejected calls must leave the log empty.
    EXPECT_EQ(vm.logLines().size(), dither ? 1u : 0u);
    if (dither) {
      EXPECT_EQ(vm.calls().front().rfind("log 4 JNI   doDither ", 0), 0u) << vm.calls().front();
    }
  }
}

}  // namespace
