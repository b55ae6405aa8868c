package cn.velquarn.app.imageStudio;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertNotSame;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.util.Arrays;
import java.util.Random;
import org.junit.jupiter.api.Test;

class EnhanceTest {
    private static final int MARKER = 0x12345678;

    private static int[] filled(int n, int value) {
        int[] a = new int[n];
        Arrays.fill(a, value);
        return a;
    }

    @Test
    void wordEnhanceWhitePictureWithOneBlackPixel() {
        int[] pixels = filled(25, 0xFFFFFFFF);
        pixels[12] = 0xFFFFFF00;
        int[] before = pixels.clone();
        int[] out = filled(25, MARKER);
        int[] result = BitmapJniUtil.wordEnhance(pixels, out, 5, 5, 1, 3);
        int[] expected = filled(25, MARKER);
        expected[6] = expected[7] = expected[11] = 0xFFFFFFFF;
        expected[12] = 0xFF000000;
        assertArrayEquals(expected, result);
        assertArrayEquals(expected, out);
        assertArrayEquals(before, pixels);
        assertNotSame(out, result);
    }

    @Test
    void wordEnhanceConstantWindows() {
        int[][] cases = {{200, 0, 22}, {200, 1, 200}, {200, 2, 255}, {128, 2, 241}, {255, 0, 28}};
        for (int[] c : cases) {
            int[] out = filled(16, MARKER);
            int[] result = BitmapJniUtil.wordEnhance(filled(16, c[0]), out, 4, 4, 1, c[1]);
            int[] expected = filled(16, MARKER);
            expected[5] = 0xFF000000 + c[2] * 0x010101;
            assertArrayEquals(expected, result, "value " + c[0] + " maxGain " + c[1]);
        }
    }

    @Test
    void imageEnhanceWorkedExample() {
        int[][] cases = {{3, 0xFF250000}, {1000, 0xFFFF0000}, {0, 0xFF0B0000}, {-2, 0xFF000000}};
        for (int[] c : cases) {
            int[] pixels = filled(16, 0x000A0000);
            pixels[5] = 0x00140000;
            int[] before = pixels.clone();
            int[] out = filled(16, MARKER);
            int[] result = BitmapJniUtil.ImageEnhance(pixels, out, 4, 4, 1, c[0]);
            int[] expected = filled(16, MARKER);
            expected[5] = c[1];
            assertArrayEquals(expected, result, "maxGain " + c[0]);
            assertArrayEquals(expected, out);
            assertArrayEquals(before, pixels);
        }
    }

    // A photo large enough for the vector paths: only the region is written, opaque, and
    // the result is what outPixels holds afterwards.
    @Test
    void bothMethodsOnAPhotoWriteOnlyTheRegion() {
        int w = 61, h = 17, radius = 3;
        Random rng = new Random(5);
        int[] pixels = new int[w * h];
        for (int i = 0; i < pixels.length; i++) pixels[i] = rng.nextInt() | 0x01010101;
        int[] before = pixels.clone();
        for (boolean photo : new boolean[] {false, true}) {
            int[] out = filled(w * h, MARKER);
            int[] result = photo ? BitmapJniUtil.ImageEnhance(pixels, out, w, h, radius, 4)
                                 : BitmapJniUtil.wordEnhance(pixels, out, w, h, radius, 4);
            assertArrayEquals(out, result);
            assertArrayEquals(before, pixels);
            for (int y = 0; y < h; y++) {
                for (int x = 0; x < w; x++) {
                    boolean inside = y >= radius && y < h - radius - 1 && x >= radius && x < w - radius - 1;
                    int o = result[y * w + x];
                    if (inside) {
                        assertEquals(0xFF, o >>> 24, x + "," + y);
                    } else {
                        assertEquals(MARKER, o, x + "," + y);
                    }
                }
            }
        }
    }

    @Test
    void emptyRegionsReturnACopyOfOutPixels() {
        int[][] cases = {{3, 3, 1}, {4, 4, -1}, {4, 4, 1073741824}, {0, 4, 1}};
        for (int[] c : cases) {
            int n = c[0] * c[1];
            int[] out = filled(n, MARKER);
            assertArrayEquals(filled(n, MARKER), BitmapJniUtil.wordEnhance(filled(n, 7), out, c[0], c[1], c[2], 2));
            assertArrayEquals(filled(n, MARKER), BitmapJniUtil.ImageEnhance(filled(n, 7), out, c[0], c[1], c[2], 2));
        }
    }

    @Test
    void badInputThrows() {
        int[] ok = new int[16];
        int[] shortArray = new int[15];
        for (boolean photo : new boolean[] {false, true}) {
            Enhance m = photo ? BitmapJniUtil::ImageEnhance : BitmapJniUtil::wordEnhance;
            NullPointerException npe = assertThrows(NullPointerException.class, () -> m.apply(null, ok, 4, 4));
            assertTrue(npe.getMessage().contains("pixels"));
            npe = assertThrows(NullPointerException.class, () -> m.apply(ok, null, 4, 4));
            assertTrue(npe.getMessage().contains("outPixels"));
            assertThrows(IllegalArgumentException.class, () -> m.apply(ok, ok, -1, 4));
            assertThrows(IllegalArgumentException.class, () -> m.apply(ok, shortArray, 4, 4));
            IllegalArgumentException iae =
                    assertThrows(IllegalArgumentException.class, () -> m.apply(shortArray, ok, 4, 4));
            assertTrue(iae.getMessage().contains("pixels holds 15"));
        }
    }

    private interface Enhance {
        int[] apply(int[] pixels, int[] out, int width, int height, int radius, int maxGain);

        default int[] apply(int[] pixels, int[] out, int width, int height) {
            return apply(pixels, out, width, height, 1, 2);
        }
    }
}
