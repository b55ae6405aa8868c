package cn.velquarn.app.imageStudio;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertThrows;

import java.util.Arrays;
import java.util.Random;
import org.junit.jupiter.api.Test;

/** Relief, edge stroke and pencil sketch end to end in a real JVM. */
class EffectsTest {
    private static final int WHITE = 0xFFFFFFFF;
    private static final int BLACK = 0xFF000000;

    private static int gray(int v) {
        return 0xFF000000 | v * 0x010101;
    }

    private static int level(int v) {
        return v * 0x010101;
    }

    @Test
    void reliefComparesWithTheBottomOfThePreviousColumn() {
        int[] pixels = {BLACK, BLACK, BLACK, BLACK, BLACK, BLACK, WHITE, WHITE, WHITE, WHITE, WHITE, WHITE};
        int[] result = BitmapJniUtil.convertRelief(pixels, 3, 4);
        int[] expected = {gray(127), gray(0), gray(0), gray(127), gray(0), gray(0),
                          WHITE, WHITE, WHITE, WHITE, WHITE, WHITE};
        assertArrayEquals(expected, result);
        assertArrayEquals(expected, pixels);
    }

    @Test
    void reliefOfALargePictureMatchesTheColumnOrderDefinition() {
        int width = 517, height = 301;
        int[] pixels = new Random(7).ints(width * height).toArray();
        int[] expected = new int[pixels.length];
        int older = 0, newer = pixels[0];
        for (int x = 0; x < width; x++) {
            for (int y = 0; y < height; y++) {
                int cur = pixels[y * width + x];
                int dr = ((cur >>> 16) & 0xFF) - ((older >>> 16) & 0xFF) + 128;
                int dg = ((cur >>> 8) & 0xFF) - ((older >>> 8) & 0xFF) + 128;
                int db = (cur & 0xFF) - (older & 0xFF) + 128;
                int v = (int) ((dr * 0.3 + dg * 0.59) + db * 0.11);
                v = Math.max(0, Math.min(255, v));
                expected[y * width + x] = (cur & 0xFF000000) | v * 0x010101;
                older = newer;
                newer = cur;
            }
        }
        assertArrayEquals(expected, BitmapJniUtil.convertRelief(pixels, width, height));
    }

    @Test
    void strokeOfAWhiteDotInBothDirections() {
        int[] dot = new int[25];
        Arrays.fill(dot, BLACK);
        dot[12] = WHITE;
        int[] light = new int[25];
        for (int i : new int[] {6, 7, 8, 11, 13, 16, 17, 18}) light[i] = level(255);
        for (boolean lightEdges : new boolean[] {true, false}) {
            int[] pixels = dot.clone();
            int[] out = new int[25];
            Arrays.fill(out, 0x5A5A5A5A);
            int[] result = BitmapJniUtil.convertStrokeByArr(pixels, out, 5, 5, lightEdges);
            int[] expected = light.clone();
            if (!lightEdges) {
                for (int i = 0; i < 25; i++) expected[i] ^= 0x00FFFFFF;
            }
            assertArrayEquals(expected, result);
            assertArrayEquals(expected, out);
            assertArrayEquals(dot, pixels, "the dot picture is its own gray picture");
        }
    }

    @Test
    void strokeLeavesTheGrayPictureWithItsAlpha() {
        int[] pixels = {0x80FF0000, 0x1200FF00, 0xFF0000FF};
        int[] out = new int[3];
        assertArrayEquals(new int[] {0, 0, 0}, BitmapJniUtil.convertStrokeByArr(pixels, out, 3, 1, true));
        assertArrayEquals(new int[] {0x804C4C4C, 0x12969696, 0xFF1C1C1C}, pixels);
    }

    @Test
    void sketchTakesTheOutputFirstAndLeavesTheBlurInPixels() {
        int[] out = {7, 7, 7};
        int[] pixels = {0xFF282828, 0xFF808080, WHITE};
        int[] result = BitmapJniUtil.convertSketch(out, pixels, 3, 1);
        assertArrayEquals(new int[] {0xFF464646, 0xFFB9B9B9, WHITE}, result);
        assertArrayEquals(result, out);
        assertArrayEquals(new int[] {114, 80, 64}, pixels);
    }

    @Test
    void sketchOfBlackPictures() {
        for (int size : new int[] {1, 130}) {
            int[] pixels = new int[size * size];
            Arrays.fill(pixels, BLACK);
            int[] result = BitmapJniUtil.convertSketch(new int[size * size], pixels, size, size);
            int[] black = new int[size * size];
            Arrays.fill(black, BLACK);
            assertArrayEquals(black, result);
            assertEquals(size == 1 ? 255 : 253, pixels[0]);
        }
    }

    @Test
    void emptyPicturesGiveEmptyResults() {
        int[] a = {1, 2, 3}, b = {4, 5, 6};
        assertEquals(0, BitmapJniUtil.convertRelief(a, 0, 3).length);
        assertEquals(0, BitmapJniUtil.convertStrokeByArr(a, b, 3, 0, true).length);
        assertEquals(0, BitmapJniUtil.convertSketch(a, b, 0, 0).length);
        assertArrayEquals(new int[] {1, 2, 3}, a);
        assertArrayEquals(new int[] {4, 5, 6}, b);
    }

    @Test
    void badArgumentsThrowAndTouchNothing() {
        int[] four = {1, 2, 3, 4}, three = {5, 6, 7};
        assertEquals("pixels must not be null",
                assertThrows(NullPointerException.class, () -> BitmapJniUtil.convertRelief(null, 1, 1)).getMessage());
        assertEquals("outPixels must not be null", assertThrows(NullPointerException.class,
                () -> BitmapJniUtil.convertStrokeByArr(four, null, 2, 2, true)).getMessage());
        assertEquals("pixels must not be null", assertThrows(NullPointerException.class,
                () -> BitmapJniUtil.convertSketch(four, null, 2, 2)).getMessage());
        assertEquals("outPixels holds 3 elements, width 2 \u00d7 height 2 needs 4",
                assertThrows(IllegalArgumentException.class,
                        () -> BitmapJniUtil.convertStrokeByArr(four, three, 2, 2, false)).getMessage());
        assertEquals("outPixels holds 3 elements, width 2 \u00d7 height 2 needs 4",
                assertThrows(IllegalArgumentException.class,
                        () -> BitmapJniUtil.convertSketch(three, four, 2, 2)).getMessage());
        assertThrows(IllegalArgumentException.class, () -> BitmapJniUtil.convertRelief(four, -2, -2));
        assertThrows(IllegalArgumentException.class, () -> BitmapJniUtil.convertSketch(four, four, 65536, 65536));
        assertArrayEquals(new int[] {1, 2, 3, 4}, four);
        assertArrayEquals(new int[] {5, 6, 7}, three);
    }
}
