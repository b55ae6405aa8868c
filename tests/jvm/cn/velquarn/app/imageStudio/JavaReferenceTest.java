package cn.velquarn.app.imageStudio;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;
import org.junit.jupiter.api.Test;

/**
 * The pure-Java transcriptions against hand-worked results, so that the oracle the native
 * methods are compared with is itself right.
 */
class JavaReferenceTest {
    private static final int W = 0xFFFFFFFF, B = 0xFF000000;

    private static int[] filled(int n, int word) {
        int[] a = new int[n];
        Arrays.fill(a, word);
        return a;
    }

    @Test
    void reliefComparesWithTwoPixelsEarlierInColumnOrder() {
        // 3 columns by 4 rows, black above, white below.
        int[] p = {B, B, B, B, B, B, W, W, W, W, W, W};
        int[] r = JavaReference.convertRelief(p, 3, 4);
        int[] levels = Arrays.stream(r).map(w -> w & 0xFF).toArray();
        assertArrayEquals(new int[] {127, 0, 0, 127, 0, 0, 255, 255, 255, 255, 255, 255}, levels);
        assertArrayEquals(r, p);
        assertEquals(0xFF7F7F7F, JavaReference.convertRelief(new int[] {B}, 1, 1)[0]);
    }

    @Test
    void strokeOfOneWhitePixelAndOfAVerticalBoundary() {
        int[] p = filled(25, B);
        p[12] = W;
        int[] out = filled(25, 0x12345678);
        int[] r = JavaReference.convertStrokeByArr(p, out, 5, 5, true);
        for (int y = 0; y < 5; y++) {
            for (int x = 0; x < 5; x++) {
                boolean ring = Math.abs(x - 2) <= 1 && Math.abs(y - 2) <= 1 && !(x == 2 && y == 2);
                assertEquals(ring ? 0x00FFFFFF : 0, r[y * 5 + x], x + "," + y);
            }
        }
        assertArrayEquals(r, out);
        assertEquals(W, p[12]);

        int[] edge = new int[24];
        for (int i = 0; i < 24; i++) edge[i] = i % 6 < 3 ? B : W;
        int[] dark = JavaReference.convertStrokeByArr(edge, new int[24], 6, 4, false);
        int[] row1 = Arrays.stream(Arrays.copyOfRange(dark, 6, 12)).map(w -> w & 0xFF).toArray();
        assertArrayEquals(new int[] {255, 255, 0, 0, 255, 255}, row1);
    }

    @Test
    void sketchKernelHasTheListedWeightsWhicheverExpIsUsed() {
        float[] k = JavaReference.sketchKernel();
        assertEquals(0.019996781f, k[60], 5e-10f);
        assertEquals(0.00022214428f, k[0], 5e-13f);
        assertEquals(k[0], k[120]);
        float sum = 0f;
        for (float w : k) sum += w;
        assertEquals(0.99999994f, sum);
        // The same kernel with Math.exp: the float weights do not depend on which is used.
        float[] m = new float[121];
        float s = 0f;
        for (int o = -60; o <= 60; o++) {
            float e = ((float) o * -0.00125f) * (float) o;
            m[o + 60] = (float) (Math.exp(e) * (double) 0.01994711346924305f);
            s += m[o + 60];
        }
        assertEquals(0.99751621f, s, 5e-9f);
        for (int i = 0; i < 121; i++) m[i] /= s;
        assertArrayEquals(k, m);
    }

    @Test
    void sketchWorkedPictures() {
        int[] p = {0xFF282828, 0xFF808080, 0xFFFFFFFF};
        int[] out = new int[3];
        assertArrayEquals(new int[] {0xFF464646, 0xFFB9B9B9, 0xFFFFFFFF},
                JavaReference.convertSketch(out, p, 3, 1));
        assertArrayEquals(new int[] {114, 80, 64}, p);

        int[] white = {W};
        assertArrayEquals(new int[] {W}, JavaReference.convertSketch(new int[1], white, 1, 1));
        assertEquals(0, white[0]);

        int[] flat = filled(35, 0xFF646464);
        int[] drawn = JavaReference.convertSketch(new int[35], flat, 7, 5);
        assertTrue(Arrays.stream(drawn).allMatch(w -> (w >>> 24) == 255));
        assertEquals("[250, 252, 255]",
                Arrays.toString(Arrays.stream(drawn).map(w -> w & 0xFF).distinct().sorted().toArray()));
        assertTrue(Arrays.stream(flat).allMatch(v -> v >= 153 && v <= 155));

        int[] mid = filled(36, 0xFF808080);
        assertTrue(Arrays.stream(JavaReference.convertSketch(new int[36], mid, 9, 4)).allMatch(w -> w == W));
        assertTrue(Arrays.stream(mid).allMatch(v -> v == 128));

        int[] black = filled(130 * 130, B);
        int[] dark = JavaReference.convertSketch(new int[130 * 130], black, 130, 130);
        assertTrue(Arrays.stream(black).allMatch(v -> v == 253));
        assertTrue(Arrays.stream(dark).allMatch(w -> w == B));

        int[] one = {B};
        JavaReference.convertSketch(new int[1], one, 1, 1);
        assertEquals(255, one[0]);
    }

    @Test
    void wordEnhanceWorkedWindows() {
        int[][] cases = {{200, 0, 22}, {200, 1, 200}, {200, 2, 255}, {128, 2, 241}, {255, 0, 28}};
        for (int[] c : cases) {
            int[] p = filled(16, 0xFF000000 | c[0] * 0x010101);
            int[] r = JavaReference.wordEnhance(p, filled(16, 7), 4, 4, 1, c[1]);
            assertEquals(0xFF000000 | c[2] * 0x010101, r[5], Arrays.toString(c));
            assertEquals(7, r[6]);
        }
        int[] p = filled(25, W);
        p[12] = B;
        int[] r = JavaReference.wordEnhance(p, filled(25, 7), 5, 5, 1, 3);
        int[] expected = filled(25, 7);
        expected[6] = W;
        expected[7] = W;
        expected[11] = W;
        expected[12] = B;
        assertArrayEquals(expected, r);

        int[] ninety = filled(9, 90);
        double mean = JavaReference.getAvgOfWordEnhance(0, 0, 3, 3, 3, ninety);
        assertEquals(10.0, mean);
        assertEquals(57600.0 / 81, JavaReference.getVarianceOfWordEnhance(0, 0, 3, 3, 3, ninety, mean), 1e-12);
        int[] two = {10, 20};
        assertEquals(7.5, JavaReference.getAvgOfWordEnhance(0, 0, 2, 1, 2, two));
        assertEquals(40.625, JavaReference.getVarianceOfWordEnhance(0, 0, 2, 1, 2, two, 7.5));
        assertEquals(12.5, JavaReference.getVarianceOfWordEnhance(0, 0, 2, 1, 2, two, 15));
    }

    @Test
    void imageEnhanceWorkedExampleWithItsLogLines() {
        Object[][] cases = {
            {3, 0xFF250000, "3.000000"},
            {1000, 0xFFFF0000, "186.444171"},
            {0, 0xFF0B0000, "0.000000"},
            {-2, 0xFF000000, "-2.000000"},
        };
        for (Object[] c : cases) {
            int maxGain = (Integer) c[0];
            int[] p = filled(16, 0x000A0000);
            p[5] = 0x00140000;
            List<String> log = new ArrayList<>();
            int[] r = JavaReference.imageEnhance(p, filled(16, 7), 4, 4, 1, maxGain, log);
            int[] expected = filled(16, 7);
            expected[5] = (Integer) c[1];
            assertArrayEquals(expected, r);
            assertEquals(List.of("ImageEnhance  " + maxGain, "ImageEnhance1 " + c[2]), log);
        }
        int[] two = {0xFF0A0000, 0xFF140000};
        assertEquals(15.0, JavaReference.getAvgOfImageEnhance(0, 0, 2, 1, 2, two, 0));
        assertEquals(25.0, JavaReference.getVarianceOfImageEnhance(0, 0, 2, 1, 2, two, 0, 15));
        assertEquals(250.0, JavaReference.getVarianceOfImageEnhance(0, 0, 2, 1, 2, two, 0, 0));
        assertEquals(0.0, JavaReference.getAvgOfImageEnhance(0, 0, 2, 1, 2, two, 3));
    }

    @Test
    void cFixedFormatsTheExactValueLikePrintf() {
        assertEquals("0.000000", JavaReference.cFixed(0.0));
        assertEquals("-0.000000", JavaReference.cFixed(-0.0));
        assertEquals("-0.000000", JavaReference.cFixed(-1e-9));
        assertEquals("0.125000", JavaReference.cFixed(0.125));
        // 5e-7 is stored just below the half: printf rounds the stored value down, where
        // Java's own "%f" rounds the shortest decimal up.
        assertEquals("0.000000", JavaReference.cFixed(0.0000005));
        assertEquals("2.000001", JavaReference.cFixed(2.0000005));
        assertEquals("186.444171", JavaReference.cFixed(186.44417123));
    }

    @Test
    void ditherWorkedPicturesAndLogLine() {
        int o = 0, x = 0x00FFFFFF;
        List<String> log = new ArrayList<>();
        assertArrayEquals(new int[] {o, o, x, o, o, x, o, o},
                JavaReference.doDither(filled(8, 0xFF646464), 8, 1, log));
        assertArrayEquals(new int[] {x, o, x, o, o, x, o, x, x, o, x, o},
                JavaReference.doDither(filled(12, 0xFF808080), 4, 3, log));
        assertArrayEquals(new int[] {o, x, x}, JavaReference.doDither(new int[] {0x7F00, 0xFA00, 0xFA00}, 3, 1, log));
        assertArrayEquals(new int[] {o, o, x, o}, JavaReference.doDither(filled(4, 0xFF646464), 1, 4, log));
        assertEquals(List.of("  doDither 8 1", "  doDither 4 3", "  doDither 3 1", "  doDither 1 4"), log);
    }

    @Test
    void printBytesAndPacking() {
        assertArrayEquals(new byte[] {1, 0, 1, 1, 1},
                JavaReference.convertArgbToGrayscale(new int[] {0xFF000080, 0xFF00007F, 0x000000FF}, 3, 1, 5));
        assertArrayEquals(new byte[] {1, 1, 1, 1, 1, 1}, JavaReference.convertArgbToGrayscale(new int[0], 0, 2, 3));
        byte[] dots = {1, 0, 0, 0, 0, 0, 0, 1, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1};
        byte[] expected = new byte[18];
        expected[0] = (byte) 0x81;
        expected[1] = 0x7F;
        assertArrayEquals(expected, JavaReference.createRawMonochromeData(dots, 18));
        assertArrayEquals(new byte[1], JavaReference.createRawMonochromeData(new byte[] {2, -1}, 1));
    }
}
