package cn.velquarn.app.imageStudio;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;
import static org.junit.jupiter.api.Assumptions.assumeTrue;

import java.util.ArrayList;
import java.util.Arrays;
import java.util.Random;
import java.util.function.Consumer;
import org.junit.jupiter.api.Test;

/**
 * Every native method against its plain Java transcription ({@link JavaReference}) on
 * many seeded random pictures: the returned array and every array passed in must hold
 * the same values afterwards. A method that the loaded library does not implement yet is
 * skipped, not failed.
 */
class NativeMatchesJavaTest {
    /** Sizes around the edges: empty, one to three, odd, and a few wider than a vector. */
    private static final int[][] SIZES = {
        {0, 0}, {0, 3}, {3, 0}, {1, 1}, {1, 2}, {2, 1}, {2, 2}, {3, 3}, {1, 7}, {7, 1}, {7, 5},
        {4, 4}, {5, 3}, {5, 5}, {13, 9}, {17, 17}, {31, 7}, {8, 21}, {64, 5},
    };
    private static final int KINDS = 6;

    /** A picture of one of several kinds, so that flat windows, gray and saturated colours all occur. */
    private static int[] picture(Random rnd, int n, int kind, int width) {
        int[] p = new int[n];
        int[] palette = {0xFF000000, 0xFFFFFFFF, rnd.nextInt(), rnd.nextInt()};
        int base = rnd.nextInt();
        for (int i = 0; i < n; i++) {
            int x = width == 0 ? 0 : i % width, y = width == 0 ? 0 : i / width;
            switch (kind) {
                case 0: p[i] = rnd.nextInt(); break;
                case 1: p[i] = rnd.nextInt() & 0xFF000000 | rnd.nextInt(256) * 0x010101; break;
                case 2: p[i] = palette[rnd.nextInt(palette.length)]; break;
                case 3: {
                    int r = Math.min(255, x * 9 + rnd.nextInt(8)), g = Math.min(255, y * 11 + rnd.nextInt(8));
                    int b = (x + y) * 7 & 0xFF;
                    p[i] = 0xFF000000 | r << 16 | g << 8 | b;
                    break;
                }
                case 4: p[i] = base; break;
                default: p[i] = rnd.nextInt(8) == 0 ? rnd.nextInt() : base; break;
            }
        }
        return p;
    }

    private static void requireNative(Runnable probe) {
        try {
            probe.run();
        } catch (UnsatisfiedLinkError e) {
            assumeTrue(false, "not in the loaded library yet: " + e.getMessage());
        }
    }

    /** Runs {@code check} on every size, picture kind and a few seeds; returns the case count. */
    private static int forEachPicture(int seeds, int maxPixels, Consumer<Object[]> check) {
        int cases = 0;
        for (int[] size : SIZES) {
            int n = size[0] * size[1];
            if (n > maxPixels) continue;
            for (int kind = 0; kind < KINDS; kind++) {
                for (int seed = 0; seed < seeds; seed++) {
                    Random rnd = new Random(1_000_003L * seed + 7919L * kind + 31L * size[0] + size[1]);
                    int[] p = picture(rnd, n, kind, size[0]);
                    check.accept(new Object[] {size[0], size[1], p, rnd, size[0] + "x" + size[1] + " kind " + kind
                            + " seed " + seed});
                    cases++;
                }
            }
        }
        return cases;
    }

    interface PictureMethod {
        int[] apply(int[] pixels, int width, int height);
    }

    private static void inPlaceMatches(PictureMethod nativeMethod, PictureMethod javaMethod) {
        requireNative(() -> nativeMethod.apply(new int[0], 0, 0));
        int cases = forEachPicture(4, Integer.MAX_VALUE, c -> {
            int w = (Integer) c[0], h = (Integer) c[1];
            int[] a = ((int[]) c[2]).clone(), b = a.clone();
            assertArrayEquals(javaMethod.apply(b, w, h), nativeMethod.apply(a, w, h), (String) c[4]);
            assertArrayEquals(b, a, "pixels afterwards, " + c[4]);
        });
        assertTrue(cases > 300);
    }

    @Test
    void convertGray() { inPlaceMatches(BitmapJniUtil::convertGray, JavaReference::convertGray); }

    @Test
    void convertSingle() { inPlaceMatches(BitmapJniUtil::convertSingle, JavaReference::convertSingle); }

    @Test
    void convertInk() { inPlaceMatches(BitmapJniUtil::convertInk, JavaReference::convertInk); }

    @Test
    void convertNegative() { inPlaceMatches(BitmapJniUtil::convertNegative, JavaReference::convertNegative); }

    @Test
    void convertRelief() { inPlaceMatches(BitmapJniUtil::convertRelief, JavaReference::convertRelief); }

    @Test
    void doDither() {
        inPlaceMatches(BitmapJniUtil::doDither,
                (p, w, h) -> JavaReference.doDither(p, w, h, new ArrayList<>()));
    }

    @Test
    void convertStrokeByArr() {
        requireNative(() -> BitmapJniUtil.convertStrokeByArr(new int[0], new int[0], 0, 0, true));
        forEachPicture(3, Integer.MAX_VALUE, c -> {
            int w = (Integer) c[0], h = (Integer) c[1];
            Random rnd = (Random) c[3];
            for (boolean light : new boolean[] {true, false}) {
                int[] a = ((int[]) c[2]).clone(), b = a.clone();
                int[] outA = picture(rnd, w * h, 0, w), outB = outA.clone();
                assertArrayEquals(JavaReference.convertStrokeByArr(b, outB, w, h, light),
                        BitmapJniUtil.convertStrokeByArr(a, outA, w, h, light), (String) c[4]);
                assertArrayEquals(b, a, "pixels afterwards, " + c[4]);
                assertArrayEquals(outB, outA, "outPixels afterwards, " + c[4]);
            }
        });
    }

    @Test
    void convertSketch() {
        requireNative(() -> BitmapJniUtil.convertSketch(new int[0], new int[0], 0, 0));
        int[] dodgeWithoutValue = {0};
        int[] black = new int[35];
        Arrays.fill(black, 0xFF000000);
        forEachPicture(2, 2000, c -> {
            int w = (Integer) c[0], h = (Integer) c[1];
            // Black pictures of 1 x 1 and 7 x 5 are where the blurred level reaches 255.
            boolean allBlack = (w == 1 && h == 1) || (w == 7 && h == 5);
            int[] a = allBlack ? Arrays.copyOf(black, w * h) : ((int[]) c[2]).clone(), b = a.clone();
            int[] outA = picture((Random) c[3], w * h, 0, w), outB = outA.clone();
            int[] resultA = BitmapJniUtil.convertSketch(outA, a, w, h);
            int[] resultB = JavaReference.convertSketch(outB, b, w, h);
            assertArrayEquals(b, a, "blurred levels in pixels, " + c[4]);
            // A blurred level of 255 leaves the dodge without a value; the library may give
            // any opaque gray there. Everywhere else the drawing is defined to the bit.
            for (int i = 0; i < w * h; i++) {
                if (b[i] == 255) {
                    dodgeWithoutValue[0]++;
                    assertEquals(0xFF000000 | (resultA[i] & 0xFF) * 0x010101, resultA[i], c[4] + " at " + i);
                    resultA[i] = resultB[i];
                    outA[i] = outB[i];
                }
            }
            assertArrayEquals(resultB, resultA, (String) c[4]);
            assertArrayEquals(outB, outA, "outPixels afterwards, " + c[4]);
        });
        assertTrue(dodgeWithoutValue[0] > 0, "some pictures reach a blurred level of 255");
    }

    interface EnhanceMethod {
        int[] apply(int[] pixels, int[] outPixels, int width, int height, int radius, int maxGain);
    }

    private static void enhancementMatches(EnhanceMethod nativeMethod, EnhanceMethod javaMethod) {
        requireNative(() -> nativeMethod.apply(new int[0], new int[0], 0, 0, 1, 1));
        int[] radii = {0, 1, 2, 3};
        int[] gains = {-2, 0, 1, 3, 50, 1000};
        forEachPicture(1, 400, c -> {
            int w = (Integer) c[0], h = (Integer) c[1];
            Random rnd = (Random) c[3];
            for (int radius : radii) {
                int maxGain = gains[rnd.nextInt(gains.length)];
                int[] a = ((int[]) c[2]).clone(), b = a.clone();
                int[] outA = picture(rnd, w * h, 0, w), outB = outA.clone();
                String what = c[4] + " radius " + radius + " maxGain " + maxGain;
                assertArrayEquals(javaMethod.apply(b, outB, w, h, radius, maxGain),
                        nativeMethod.apply(a, outA, w, h, radius, maxGain), what);
                assertArrayEquals(b, a, "pixels afterwards, " + what);
                assertArrayEquals(outB, outA, "outPixels afterwards, " + what);
            }
        });
    }

    @Test
    void wordEnhance() { enhancementMatches(BitmapJniUtil::wordEnhance, JavaReference::wordEnhance); }

    @Test
    void imageEnhance() {
        enhancementMatches(BitmapJniUtil::ImageEnhance,
                (p, o, w, h, r, g) -> JavaReference.imageEnhance(p, o, w, h, r, g, new ArrayList<>()));
    }

    @Test
    void convertArgbToGrayscale() {
        requireNative(() -> BitmapJniUtil.convertArgbToGrayscale(new int[0], 0, 0, 0));
        forEachPicture(2, Integer.MAX_VALUE, c -> {
            int w = (Integer) c[0], h = (Integer) c[1];
            for (int pad : new int[] {0, 1, 5, 8}) {
                int[] a = ((int[]) c[2]).clone();
                byte[] expected = JavaReference.convertArgbToGrayscale(a.clone(), w, h, w + pad);
                assertArrayEquals(expected, BitmapJniUtil.convertArgbToGrayscale(a, w, h, w + pad),
                        c[4] + " lineWidth " + (w + pad));
                assertArrayEquals((int[]) c[2], a, "pixels unchanged, " + c[4]);
            }
        });
    }

    @Test
    void createRawMonochromeData() {
        requireNative(() -> BitmapJniUtil.createRawMonochromeData(new byte[0], 0));
        Random rnd = new Random(42);
        byte[] values = {0, 1, 1, 1, 2, -1, 127};
        for (int length = 0; length <= 70; length++) {
            for (int seed = 0; seed < 4; seed++) {
                byte[] dots = new byte[length + rnd.nextInt(3)];
                for (int i = 0; i < dots.length; i++) dots[i] = values[rnd.nextInt(values.length)];
                byte[] copy = dots.clone();
                assertArrayEquals(JavaReference.createRawMonochromeData(dots, length),
                        BitmapJniUtil.createRawMonochromeData(dots, length), "length " + length);
                assertArrayEquals(copy, dots, "dots unchanged");
            }
        }
        // A whole print chain, picture to packed raster, as the host runs it.
        requireNative(() -> BitmapJniUtil.doDither(new int[0], 0, 0));
        requireNative(() -> BitmapJniUtil.convertArgbToGrayscale(new int[0], 0, 0, 0));
        int[] photo = picture(rnd, 37 * 11, 3, 37);
        byte[] map = BitmapJniUtil.convertArgbToGrayscale(BitmapJniUtil.doDither(photo.clone(), 37, 11), 37, 11, 48);
        byte[] mapJava = JavaReference.convertArgbToGrayscale(
                JavaReference.doDither(photo.clone(), 37, 11, new ArrayList<>()), 37, 11, 48);
        assertArrayEquals(mapJava, map);
        assertArrayEquals(JavaReference.createRawMonochromeData(mapJava, mapJava.length),
                BitmapJniUtil.createRawMonochromeData(map, map.length));
        assertEquals(48 * 11, Arrays.copyOf(map, map.length).length);
    }
}
