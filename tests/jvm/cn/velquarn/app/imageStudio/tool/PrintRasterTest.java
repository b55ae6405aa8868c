package cn.velquarn.app.imageStudio.tool;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;

import java.io.ByteArrayOutputStream;
import java.nio.charset.StandardCharsets;
import java.util.Arrays;
import org.junit.jupiter.api.Test;

class PrintRasterTest {
    // 10 dots per line, 2 rows: 20 dots, of which only 16 are packed (2 whole bytes); the
    // raster is 20 bytes long, as the library returns it. Set bit = light.
    //   row 0: L D L L D L L L D L   (bits 0-9)
    //   row 1: L L L L D D | . . . .  (bits 10-15, then dots 16-19 not in the raster)
    private static final byte[] RASTER = raster(20, 0b1011_0111, 0b0111_1100);
    // Dark dots, byte-aligned rows of 2 bytes: row 0 dark at 1, 4, 8; row 1 at 4, 5.
    private static final int[] DARK_ROWS = {0x48, 0x80, 0x0C, 0x00};

    private static byte[] raster(int length, int... packed) {
        byte[] r = new byte[length];
        for (int i = 0; i < packed.length; i++) {
            r[i] = (byte) packed[i];
        }
        return r;
    }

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
            out.write(p, 0, p.length);
        }
        return out.toByteArray();
    }

    @Test
    void pbmInvertsPolarityPadsRowsAndTreatsUnpackedDotsAsPaper() {
        byte[] expected = concat("P4\n10 2\n".getBytes(StandardCharsets.US_ASCII), bytes(DARK_ROWS));
        assertArrayEquals(expected, PrintRaster.pbm(RASTER, 10, 2));
    }

    @Test
    void escposWrapsTheSameRowsInOneGsV0Command() {
        byte[] expected = concat(bytes(0x1D, 0x76, 0x30, 0x00, 2, 0, 2, 0), bytes(DARK_ROWS));
        assertArrayEquals(expected, PrintRaster.escpos(RASTER, 10, 2, PrintRaster.ESCPOS_BAND_ROWS));
    }

    @Test
    void escposSplitsIntoBandsOfTheLimit() {
        byte[] expected = concat(bytes(0x1D, 0x76, 0x30, 0x00, 2, 0, 1, 0, 0x48, 0x80),
                bytes(0x1D, 0x76, 0x30, 0x00, 2, 0, 1, 0, 0x0C, 0x00));
        assertArrayEquals(expected, PrintRaster.escpos(RASTER, 10, 2, 1));
    }

    @Test
    void escposBandsAt255RowsWithRowsInLittleEndian() {
        // 8 dots per line, so each row is one packed byte; all paper except a dark row 254
        // (last of the first band) and a dark row 255 (first of the second).
        int height = 256 + 255 + 3;
        byte[] raster = new byte[8 * height];
        Arrays.fill(raster, 0, height, (byte) 0xFF);
        raster[254] = 0;
        raster[255] = 0x0F;
        byte[] commands = PrintRaster.escpos(raster, 8, height, PrintRaster.ESCPOS_BAND_ROWS);

        byte[] band = new byte[255];
        byte[] first = band.clone();
        first[254] = (byte) 0xFF;
        byte[] second = band.clone();
        second[0] = (byte) 0xF0;
        byte[] third = new byte[4];
        byte[] header255 = bytes(0x1D, 0x76, 0x30, 0x00, 1, 0, 255, 0);
        byte[] expected = concat(header255, first, header255, second, bytes(0x1D, 0x76, 0x30, 0x00, 1, 0, 4, 0), third);
        assertArrayEquals(expected, commands);
    }

    @Test
    void escposWritesBytesPerRowAndLargeBandsInTwoBytes() {
        // 2000 dots per line: 250 bytes per row; a band limit of 300 rows needs yH.
        byte[] raster = new byte[2000 * 300];
        byte[] commands = PrintRaster.escpos(raster, 2000, 300, 300);
        assertArrayEquals(bytes(0x1D, 0x76, 0x30, 0x00, 250, 0, 0x2C, 0x01), Arrays.copyOf(commands, 8));
        assertEquals(8 + 250 * 300, commands.length);
        assertEquals(-1, commands[8]);  // the library's 0 bits are dark: all printed
    }

    @Test
    void previewDecodesDotsAsBlackOnWhite() {
        int w = 0xFFFFFFFF;
        int k = 0xFF000000;
        int[] expected = {
            w, k, w, w, k, w, w, w, k, w,
            w, w, w, w, k, k, w, w, w, w,
        };
        assertArrayEquals(expected, PrintRaster.preview(RASTER, 10, 2));
    }
}
