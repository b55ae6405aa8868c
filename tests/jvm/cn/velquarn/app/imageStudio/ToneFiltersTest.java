package cn.velquarn.app.imageStudio;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;

import org.junit.jupiter.api.Test;

class ToneFiltersTest {
    @Test
    void negativeInvertsColourAndKeepsAlpha() {
        int[] pixels = {0xFFFFFFFF, 0x800AC8FF};
        int[] result = BitmapJniUtil.convertNegative(pixels, 2, 1);
        assertArrayEquals(new int[] {0xFF000000, 0x80F53700}, result);
        assertArrayEquals(result, pixels);
    }
}
