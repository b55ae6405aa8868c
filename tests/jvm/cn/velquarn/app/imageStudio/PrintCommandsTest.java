package cn.velquarn.app.imageStudio;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.api.Assertions.assertTrue;

import cn.velquarn.app.imageStudio.PrintCommands.ImageCommands;
import cn.velquarn.app.imageStudio.tool.JobDecoder;
import java.io.ByteArrayOutputStream;
import java.util.Arrays;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.function.Executable;

class PrintCommandsTest {
    private static final int K = 0xFF000000;  // opaque black
    private static final int W = 0xFFFFFFFF;  // opaque white
    private static final int CLEAR = 0x00000000;  // transparent black: paper once laid over white

    // A 4 x 2 picture on a line of 8 dots:
    //   row 0: K CLEAR W K   -> dot bytes 0 1 1 0 | padding 1 1 1 1 -> packed 0110 1111 = 0x6F
    //   row 1: W K K W       -> dot bytes 1 0 0 1 | 1 1 1 1        -> packed 1001 1111 = 0x9F
    // Dark = 1 for the printer: rows 0x90 and 0x60.
    private static final int[] PICTURE = {K, CLEAR, W, K, W, K, K, W};

    private static byte[] bytes(int... values) {
        byte[] b = new byte[values.length];
        for (int i = 0; i < values.length; i++) {
            b[i] = (byte) values[i];
        }
        return b;
    }

    private static byte[] concat(byte[]... parts) {
        ByteArrayOutputStream out = new ByteArrayOutputStream();
        for (byte[] p : parts) {
            out.writeBytes(p);
        }
        return out.toByteArray();
    }

    private static final byte[] INIT = bytes(0x1B, 0x40);
    private static final byte[] FEED_3 = bytes(0x1B, 0x64, 3);
    private static final byte[] CUT = bytes(0x1D, 0x56, 66, 0);

    @Test
    void rasterJobOfASmallPictureIsTheHandWorkedBytes() {
        byte[] expected = concat(INIT, bytes(0x1D, 0x76, 0x30, 0x00, 1, 0, 2, 0, 0x90, 0x60), FEED_3, CUT);
        assertArrayEquals(expected, new PrintCommands(8).jobFromPixels(PICTURE.clone(), 4, 2));
    }

    @Test
    void bitImageJobOfASmallPictureIsTheHandWorkedBytes() {
        // One band of 24 rows, 8 columns of 3 bytes, top dot in bit 7 of the first byte:
        // column 0 dark in row 0, columns 1 and 2 in row 1, column 3 in row 0.
        byte[] columns = bytes(0x80, 0, 0, 0x40, 0, 0, 0x40, 0, 0, 0x80, 0, 0,
                0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
        byte[] expected = concat(INIT, bytes(0x1B, 0x33, 24), bytes(0x1B, 0x2A, 33, 8, 0), columns, bytes(0x0A),
                bytes(0x1B, 0x32), FEED_3, CUT);
        assertArrayEquals(expected,
                new PrintCommands(8).imageCommands(ImageCommands.BIT_IMAGE).jobFromPixels(PICTURE.clone(), 4, 2));
    }

    @Test
    void jobFromPixelsIsTheChainThenTheJobAndLeavesThePixels() {
        int[] pixels = PICTURE.clone();
        byte[] raster = PrintCommands.rasterFromPixels(pixels, 4, 2, 8);
        assertArrayEquals(bytes(0x6F, 0x9F, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0), raster);
        assertArrayEquals(PICTURE, pixels);
        assertArrayEquals(new PrintCommands(8).job(raster, 2), new PrintCommands(8).jobFromPixels(pixels, 4, 2));
    }

    // 10 dots per line, 2 rows; only the first 16 of the 20 dots are packed (set bit = light):
    //   row 0: L D L L D L L L D L    row 1: L L L L D D | the 4 unpacked dots are paper
    private static final byte[] RASTER_10x2 = bytes(0b1011_0111, 0b0111_1100, 0, 0, 0, 0, 0, 0, 0, 0,
            0, 0, 0, 0, 0, 0, 0, 0, 0, 0);

    @Test
    void aLineWidthThatIsNoMultipleOf8PadsRasterRowsAndKeepsBitImageColumnsExact() {
        byte[] raster = new PrintCommands(10).cut(false).feedLines(0).job(RASTER_10x2, 2);
        assertArrayEquals(concat(INIT, bytes(0x1D, 0x76, 0x30, 0x00, 2, 0, 2, 0, 0x48, 0x80, 0x0C, 0x00)), raster);

        byte[] columns = new byte[30];
        columns[3] = (byte) 0x80;       // column 1: row 0
        columns[12] = (byte) 0xC0;      // column 4: rows 0 and 1
        columns[15] = (byte) 0x40;      // column 5: row 1
        columns[24] = (byte) 0x80;      // column 8: row 0
        byte[] bitImage = new PrintCommands(10).imageCommands(ImageCommands.BIT_IMAGE).cut(false).feedLines(0)
                .job(RASTER_10x2, 2);
        assertArrayEquals(concat(INIT, bytes(0x1B, 0x33, 24, 0x1B, 0x2A, 33, 10, 0), columns, bytes(0x0A, 0x1B, 0x32)),
                bitImage);
    }

    @Test
    void tallPicturesBecomeBandsThatDecodeToTheSameDots() {
        // 48 dots per line, 61 rows of a diagonal pattern: 3 raster bands of 25 rows or less,
        // 3 bit-image bands (the last filled up with 11 unprinted rows).
        int lineWidth = 48;
        int height = 61;
        byte[] raster = new byte[lineWidth * height];
        Arrays.fill(raster, 0, lineWidth * height / 8, (byte) 0xFF);
        for (int r = 0; r < height; r++) {
            int bit = r * lineWidth + (r * 7) % lineWidth;
            raster[bit / 8] &= (byte) ~(0x80 >>> (bit % 8));
        }
        byte[] darkRows = PrintCommands.darkRows(raster, lineWidth, height);

        JobDecoder bands = JobDecoder.decode(new PrintCommands(lineWidth).bandRows(25).job(raster, height));
        assertEquals(Arrays.asList("ESC @", "GS v 0 6 x 25", "GS v 0 6 x 25", "GS v 0 6 x 11", "ESC d 3", "GS V 66 0"),
                bands.commands);
        assertArrayEquals(darkRows, bands.dots());

        JobDecoder columns = JobDecoder.decode(
                new PrintCommands(lineWidth).imageCommands(ImageCommands.BIT_IMAGE).job(raster, height));
        assertEquals(72, columns.rows());
        assertArrayEquals(darkRows, Arrays.copyOf(columns.dots(), darkRows.length));
        assertTrue(allZero(Arrays.copyOfRange(columns.dots(), darkRows.length, 72 * 6)), "filler rows are printed");
    }

    @Test
    void anEmptyPictureGivesInitialiseFeedAndCutOnly() {
        assertArrayEquals(concat(INIT, FEED_3, CUT), new PrintCommands(384).job(new byte[0], 0));
        assertArrayEquals(concat(INIT, CUT),
                new PrintCommands(384).imageCommands(ImageCommands.BIT_IMAGE).feedLines(0).job(new byte[0], 0));
    }

    @Test
    void statusHelpersReadTheTwoPaperBits() {
        assertArrayEquals(bytes(0x10, 0x04, 0x04), PrintCommands.paperStatusRequest());
        int[][] cases = {{0x12, 0, 0}, {0x72, 1, 0}, {0x32, 0, 0}, {0x52, 0, 0}, {0x1E, 0, 1}, {0x7E, 1, 1}};
        for (int[] c : cases) {
            assertEquals(c[1] == 1, PrintCommands.isPaperEnd(c[0]), "paper end of " + Integer.toHexString(c[0]));
            assertEquals(c[2] == 1, PrintCommands.isPaperNearEnd(c[0]), "near end of " + Integer.toHexString(c[0]));
        }
    }

    @Test
    void badArgumentsAreRefusedWithTheNumbers() {
        PrintCommands p = new PrintCommands(16);
        Object[][] cases = {
            {IllegalArgumentException.class, "lineWidth must be 1 to 65535 dots, got 0", call(() -> new PrintCommands(0))},
            {IllegalArgumentException.class, "got 65536", call(() -> new PrintCommands(65536))},
            {IllegalArgumentException.class, "bandRows must be 1 to 65535, got 0", call(() -> p.bandRows(0))},
            {IllegalArgumentException.class, "feedLines must be 0 to 255, got 256", call(() -> p.feedLines(256))},
            {IllegalArgumentException.class, "feedLines must be 0 to 255, got -1", call(() -> p.feedLines(-1))},
            {NullPointerException.class, "commands", call(() -> p.imageCommands(null))},
            {NullPointerException.class, "raster", call(() -> p.job(null, 1))},
            {IllegalArgumentException.class, "height must not be negative, got -1", call(() -> p.job(new byte[4], -1))},
            {IllegalArgumentException.class, "raster holds 3 bytes, lineWidth 16 × height 2 dots need 4",
                call(() -> p.job(new byte[3], 2))},
            {IllegalArgumentException.class, "the picture is 17 pixels wide, wider than the line of 16 dots",
                call(() -> p.jobFromPixels(new int[17], 17, 1))},
            {IllegalArgumentException.class, "pixels holds 5 elements, width 3 × height 2 needs 6",
                call(() -> p.jobFromPixels(new int[5], 3, 2))},
            {NullPointerException.class, "pixels", call(() -> p.jobFromPixels(null, 1, 1))},
            {IllegalArgumentException.class, "do not fit in one Java array",
                call(() -> PrintCommands.rasterFromPixels(new int[0], 0, 40_000, 65535))},
        };
        for (Object[] c : cases) {
            @SuppressWarnings("unchecked")
            Class<? extends Throwable> type = (Class<? extends Throwable>) c[0];
            Throwable t = assertThrows(type, (Executable) c[2]);
            assertTrue(t.getMessage().contains((String) c[1]), t.getMessage());
        }
    }

    @Test
    void theBuilderNeedsNoDesktopClassesSoAndroidCanUseItAsItIs() throws java.io.IOException {
        byte[] classFile;
        try (java.io.InputStream in = PrintCommands.class.getResourceAsStream("PrintCommands.class")) {
            classFile = in.readAllBytes();
        }
        String constants = new String(classFile, java.nio.charset.StandardCharsets.ISO_8859_1);
        for (String desktop : new String[] {"java/awt", "javax/imageio", "javax/swing", "imageStudio/tool"}) {
            assertTrue(!constants.contains(desktop), "PrintCommands refers to " + desktop);
        }
    }

    private static Executable call(Executable e) {
        return e;
    }

    private static boolean allZero(byte[] b) {
        for (byte x : b) {
            if (x != 0) {
                return false;
            }
        }
        return true;
    }
}
