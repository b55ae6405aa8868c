package cn.velquarn.app.imageStudio.tool;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.api.Assertions.assertTrue;

import org.junit.jupiter.api.Test;

class PrintJobTest {
    @Test
    void pictureWiderThanTheLineIsRefusedUnlessFitted() throws UsageException {
        Picture wide = new Picture(20, 4, new int[80]);
        UsageException e = assertThrows(UsageException.class,
                () -> new PrintJob(12, PrintJob.Mode.DITHER, false).prepare(wide));
        assertTrue(e.getMessage().contains("20 pixels wide") && e.getMessage().contains("--fit"), e.getMessage());

        Picture fitted = new PrintJob(12, PrintJob.Mode.DITHER, true).prepare(wide);
        assertEquals(12, fitted.width);
        assertEquals(2, fitted.height);
    }

    @Test
    void narrowerPictureIsLeftForThePaddingAndLaidOverWhite() throws UsageException {
        Picture p = new Picture(2, 1, new int[] {0x00000000, 0xFF000000});
        Picture prepared = new PrintJob(12, PrintJob.Mode.INK, false).prepare(p);
        assertArrayEquals(new int[] {0xFFFFFFFF, 0xFF000000}, prepared.argb);

        Picture up = new PrintJob(12, PrintJob.Mode.INK, true).prepare(new Picture(3, 2, new int[6]));
        assertEquals(12, up.width);
        assertEquals(8, up.height);
    }
}
