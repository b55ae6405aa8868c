package cn.velquarn.app.imageStudio;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertThrows;

import java.util.Random;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.function.Executable;

/** Dithering, the dot byte map and bit packing end to end in a real JVM. */
class PrintChainTest {
    private static final int W = 0x00FFFFFF;
    private static final int B = 0x00000000;

    /** Stucki diffusion of the green channel, written out pixel by pixel. */
    private static int[] dither(int[] in, int width, int height) {
        int[] e = new int[in.length];
        for (int i = 0; i < width * height; i++) e[i] = (in[i] >>> 8) & 0xFF;
        int[][] taps = {{1, 0, 8}, {2, 0, 4}, {-2, 1, 2}, {-1, 1, 4}, {0, 1, 8}, {1, 1, 4}, {2, 1, 2},
                        {-2, 2, 1}, {-1, 2, 2}, {0, 2, 4}, {1, 2, 2}, {2, 2, 1}};
        for (int y = 0; y < height; y++) {
            for (int x = 0; x < width; x++) {
                int old = e[y * width + x];
                int now = old < 128 ? 0 : 255;
                e[y * width + x] = now;
                int err = old - now;
                if (Math.abs(err) <= 8) continue;
                for (int[] t : taps) {
                    int nx = x + t[0], ny = y + t[1];
                    if (nx >= 0 && nx < width && ny < height) e[ny * width + nx] += t[2] * err / 42;
                }
            }
        }
        for (int i = 0; i < width * height; i++) e[i] *= 0x010101;
        return e;
    }

    private static byte[] dotMap(int[] pixels, int width, int height, int lineWidth) {
        byte[] out = new byte[lineWidth * height];
        java.util.Arrays.fill(out, (byte) 1);
        for (int y = 0; y < height; y++)
            for (int x = 0; x < width; x++) out[y * lineWidth + x] = (byte) ((pixels[y * width + x] & 0xFF) >>> 7);
        return out;
    }

    private static byte[] pack(byte[] dots, int length) {
        byte[] out = new byte[length];
        for (int i = 0; i + 8 <= length; i += 8) {
            int a = 0;
            for (int b = 0; b < 8; b++) if (dots[i + b] == 1) a |= 0x80 >>> b;
            out[i / 8] = (byte) a;
        }
        return out;
    }

    @Test
    void workedChain() {
        int[] pixels = new int[8];
        java.util.Arrays.fill(pixels, 0xFF646464);  // opaque gray 100
        int[] dithered = BitmapJniUtil.doDither(pixels, 8, 1);
        assertArrayEquals(new int[] {B, B, W, B, B, W, B, B}, dithered);
        assertArrayEquals(dithered, pixels);

        byte[] map = BitmapJniUtil.convertArgbToGrayscale(pixels, 8, 1, 12);
        assertArrayEquals(new byte[] {0, 0, 1, 0, 0, 1, 0, 0, 1, 1, 1, 1}, map);
        assertArrayEquals(dithered, pixels);

        byte[] packed = BitmapJniUtil.createRawMonochromeData(map, 12);
        assertArrayEquals(new byte[] {0x24, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, packed);
        assertArrayEquals(new byte[] {0, 0, 1, 0, 0, 1, 0, 0, 1, 1, 1, 1}, map);
    }

    @Test
    void randomPicturesMatchAStraightforwardForm() {
        Random rng = new Random(42);
        int[][] sizes = {{1, 1}, {3, 7}, {37, 23}, {384, 50}, {101, 3}};
        for (int[] s : sizes) {
            int width = s[0], height = s[1], lineWidth = (width + 7) / 8 * 8 + 8;
            int[] pixels = new int[width * height];
            for (int i = 0; i < pixels.length; i++) pixels[i] = rng.nextInt();
            int[] expected = dither(pixels, width, height);
            int[] dithered = BitmapJniUtil.doDither(pixels, width, height);
            assertArrayEquals(expected, dithered, width + "x" + height);
            assertArrayEquals(expected, pixels);

            byte[] map = BitmapJniUtil.convertArgbToGrayscale(pixels, width, height, lineWidth);
            assertArrayEquals(dotMap(expected, width, height, lineWidth), map);
            assertArrayEquals(expected, pixels);

            byte[] mapBefore = map.clone();
            int length = map.length - 3;
            assertArrayEquals(pack(mapBefore, length), BitmapJniUtil.createRawMonochromeData(map, length));
            assertArrayEquals(mapBefore, map);
        }
    }

    @Test
    void emptySizesGiveEmptyResults() {
        assertEquals(0, BitmapJniUtil.doDither(new int[0], 0, 2).length);
        assertArrayEquals(new byte[] {1, 1, 1, 1, 1, 1}, BitmapJniUtil.convertArgbToGrayscale(new int[0], 0, 2, 3));
        assertEquals(0, BitmapJniUtil.convertArgbToGrayscale(new int[4], 3, 0, 5).length);
        assertArrayEquals(new byte[5], BitmapJniUtil.createRawMonochromeData(new byte[] {1, 1, 1, 1, 1}, 5));
    }

    private static <T extends Throwable> void rejects(Class<T> type, String message, Executable call) {
        assertEquals(message, assertThrows(type, call).getMessage());
    }

    @Test
    void badInputThrowsAndLeavesTheArraysAlone() {
        int[] pixels = {0xFF808080, 0xFF808080, 0xFF808080, 0xFF808080, 0xFF808080};
        int[] before = pixels.clone();
        byte[] dots = {1, 1, 1};
        byte[] dotsBefore = dots.clone();
        rejects(NullPointerException.class, "pixels must not be null", () -> BitmapJniUtil.doDither(null, 1, 1));
        rejects(IllegalArgumentException.class, "width must not be negative, got -1",
                () -> BitmapJniUtil.doDither(pixels, -1, 1));
        rejects(IllegalArgumentException.class, "pixels holds 5 elements, width 3 \u00d7 height 2 needs 6",
                () -> BitmapJniUtil.doDither(pixels, 3, 2));
        rejects(IllegalArgumentException.class,
                "width 65536 \u00d7 height 65536 is 4294967296 elements, more than a Java array holds",
                () -> BitmapJniUtil.doDither(pixels, 65536, 65536));
        rejects(NullPointerException.class, "pixels must not be null",
                () -> BitmapJniUtil.convertArgbToGrayscale(null, 1, 1, 1));
        rejects(IllegalArgumentException.class, "lineWidth 4 is less than width 5",
                () -> BitmapJniUtil.convertArgbToGrayscale(pixels, 5, 1, 4));
        rejects(IllegalArgumentException.class, "lineWidth must not be negative, got -8",
                () -> BitmapJniUtil.convertArgbToGrayscale(pixels, 5, 1, -8));
        rejects(IllegalArgumentException.class, "pixels holds 5 elements, width 3 \u00d7 height 2 needs 6",
                () -> BitmapJniUtil.convertArgbToGrayscale(pixels, 3, 2, 3));
        rejects(NullPointerException.class, "dots must not be null",
                () -> BitmapJniUtil.createRawMonochromeData(null, 0));
        rejects(IllegalArgumentException.class, "length must not be negative, got -1",
                () -> BitmapJniUtil.createRawMonochromeData(dots, -1));
        rejects(IllegalArgumentException.class, "dots holds 3 elements, length 9 needs 9",
                () -> BitmapJniUtil.createRawMonochromeData(dots, 9));
        assertArrayEquals(before, pixels);
        assertArrayEquals(dotsBefore, dots);
    }
}
