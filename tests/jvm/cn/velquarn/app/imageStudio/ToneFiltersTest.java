package cn.velquarn.app.imageStudio;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.util.Random;
import java.util.function.IntUnaryOperator;
import org.junit.jupiter.api.Test;

/** The tone filters end to end in a real JVM: results, arrays afterwards, bad input. */
class ToneFiltersTest {
    private static final int WHITE = 0xFFFFFFFF;
    private static final int BLACK = 0xFF000000;

    interface ToneMethod {
        int[] apply(int[] pixels, int width, int height);
    }

    /** A native method with a straightforward Java form of its per-word rule. */
    private static final class Filter {
        final String name;
        final ToneMethod method;
        final IntUnaryOperator perWord;

        Filter(String name, ToneMethod method, IntUnaryOperator perWord) {
            this.name = name;
            this.method = method;
            this.perWord = perWord;
        }
    }

    private static int gray(int w) {
        int r = (w >>> 16) & 0xFF, g = (w >>> 8) & 0xFF, b = w & 0xFF;
        int v = (int) ((r * 0.3 + g * 0.59) + b * 0.11);
        return (w & 0xFF000000) | v * 0x010101;
    }

    private static final Filter[] FILTERS = {
        new Filter("convertGray", BitmapJniUtil::convertGray, ToneFiltersTest::gray),
        new Filter("convertSingle", BitmapJniUtil::convertSingle,
                w -> ((w >>> 16) & 0xFF) + ((w >>> 8) & 0xFF) + (w & 0xFF) > 380 ? WHITE : BLACK),
        new Filter("convertInk", BitmapJniUtil::convertInk,
                w -> 6966 * ((w >>> 16) & 0xFF) + 23436 * ((w >>> 8) & 0xFF) + 2366 * (w & 0xFF)
                        >= 127 * 32768 ? WHITE : BLACK),
        new Filter("convertNegative", BitmapJniUtil::convertNegative, w -> w ^ 0x00FFFFFF),
    };

    @Test
    void workedWords() {
        int[] in = {0x80FF0000, 0xFF00FF00, 0xFFFF00FF, 0xFF7F7F7F, 0xFF7E7E7E, 0x00FFFFFF};
        int[][] expected = {
            {0x804C4C4C, 0xFF969696, 0xFF686868, 0xFF7F7F7F, 0xFF7D7D7D, 0x00FFFFFF},
            {BLACK, BLACK, WHITE, WHITE, BLACK, WHITE},
            {BLACK, WHITE, BLACK, WHITE, BLACK, WHITE},
            {0x8000FFFF, 0xFFFF00FF, 0xFF00FF00, 0xFF808080, 0xFF818181, 0x00000000},
        };
        for (int i = 0; i < FILTERS.length; i++) {
            int[] pixels = in.clone();
            int[] result = FILTERS[i].method.apply(pixels, 3, 2);
            assertArrayEquals(expected[i], result, FILTERS[i].name);
            assertArrayEquals(expected[i], pixels, FILTERS[i].name + " leaves its result in pixels");
        }
    }

    @Test
    void wholeRandomPicturesMatchTheJavaForms() {
        Random random = new Random(42);
        int[][] sizes = {{1, 1}, {7, 3}, {64, 48}, {333, 101}};
        for (Filter f : FILTERS) {
            for (int[] size : sizes) {
                int[] pixels = random.ints(size[0] * size[1]).toArray();
                int[] expected = pixels.clone();
                for (int i = 0; i < expected.length; i++) expected[i] = f.perWord.applyAsInt(expected[i]);
                int[] result = f.method.apply(pixels, size[0], size[1]);
                assertArrayEquals(expected, result, f.name);
                assertArrayEquals(expected, pixels, f.name);
            }
        }
    }

    @Test
    void emptyPicturesGiveEmptyResultsAndLeaveTheArrayAlone() {
        for (Filter f : FILTERS) {
            int[] pixels = {1, 2, 3};
            assertEquals(0, f.method.apply(pixels, 0, 3).length, f.name);
            assertEquals(0, f.method.apply(pixels, 3, 0).length, f.name);
            assertArrayEquals(new int[] {1, 2, 3}, pixels, f.name);
        }
    }

    @Test
    void badArgumentsThrowAndTouchNothing() {
        for (Filter f : FILTERS) {
            NullPointerException npe = assertThrows(NullPointerException.class, () -> f.method.apply(null, 1, 1));
            assertTrue(npe.getMessage().contains("pixels"), npe.getMessage());

            int[] pixels = {5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
            int[] before = pixels.clone();
            IllegalArgumentException shortArray =
                    assertThrows(IllegalArgumentException.class, () -> f.method.apply(pixels, 4, 4));
            assertEquals("pixels holds 12 elements, width 4 \u00d7 height 4 needs 16", shortArray.getMessage());
            assertThrows(IllegalArgumentException.class, () -> f.method.apply(pixels, -1, 4));
            assertThrows(IllegalArgumentException.class, () -> f.method.apply(pixels, 4, -1));
            assertThrows(IllegalArgumentException.class, () -> f.method.apply(pixels, 65536, 65536));
            assertThrows(IllegalArgumentException.class, () -> f.method.apply(pixels, Integer.MAX_VALUE, 2));
            assertArrayEquals(before, pixels, f.name);
        }
    }
}
