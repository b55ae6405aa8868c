package cn.velquarn.app.imageStudio.tool;

import cn.velquarn.app.imageStudio.PrintCommands;
import java.io.ByteArrayOutputStream;
import java.nio.charset.StandardCharsets;

/**
 * Reads the packed raster that {@code createRawMonochromeData} returns for a dot byte map
 * of {@code lineWidth} × {@code height} dots, and writes it in the forms a user or a
 * printer wants.
 *
 * <p>The raster is one bit per dot, most significant bit first, packed straight across the
 * rows: dot (row, column) is bit {@code row × lineWidth + column} of the stream. A set bit
 * is a light dot (paper), a clear bit a dark dot. Only whole groups of eight dots are
 * packed, so when {@code lineWidth × height} is not a multiple of 8 the last few dots are
 * missing from the raster; they are read as paper.
 */
public final class PrintRaster {
    /** Rows per GS v 0 command: small enough for the receive buffer of cheap printers. */
    public static final int ESCPOS_BAND_ROWS = PrintCommands.DEFAULT_BAND_ROWS;

    private PrintRaster() {}

    /** True when the dot at (row, column) is printed (dark). */
    public static boolean isDark(byte[] raster, int lineWidth, int row, int column) {
        long bit = (long) row * lineWidth + column;
        long packedDots = (long) (raster.length / 8) * 8;
        if (bit >= packedDots) {
            return false;
        }
        int b = raster[(int) (bit >>> 3)] & 0xFF;
        return (b & (0x80 >>> (int) (bit & 7))) == 0;
    }

    /** Bytes per row of a byte-aligned dark-dot row of {@code lineWidth} dots. */
    public static int bytesPerRow(int lineWidth) {
        return PrintCommands.bytesPerRow(lineWidth);
    }

    /**
     * The dots as byte-aligned rows, dark dot = 1, most significant bit first, each row
     * padded with 0 bits to whole bytes: the row format of both PBM and GS v 0.
     */
    public static byte[] darkRows(byte[] raster, int lineWidth, int height) {
        return PrintCommands.darkRows(raster, lineWidth, height);
    }

    /** A binary PBM (P4) of the printed dots; PBM's 1 is black. */
    public static byte[] pbm(byte[] raster, int lineWidth, int height) {
        ByteArrayOutputStream out = new ByteArrayOutputStream();
        byte[] header = ("P4\n" + lineWidth + " " + height + "\n").getBytes(StandardCharsets.US_ASCII);
        out.write(header, 0, header.length);
        byte[] rows = darkRows(raster, lineWidth, height);
        out.write(rows, 0, rows.length);
        return out.toByteArray();
    }

    /**
     * The dots as thermal-printer raster commands GS v 0 (1D 76 30 00 xL xH yL yH data),
     * one command per band of at most {@code bandRows} rows; x is the bytes per row and y
     * the rows of the band, both little-endian; in the data a dark dot is 1. Only the
     * picture: no initialise, feed or cut.
     */
    public static byte[] escpos(byte[] raster, int lineWidth, int height, int bandRows) {
        return new PrintCommands(lineWidth).bandRows(bandRows).image(raster, height);
    }

    /** The printed picture as opaque ARGB words, lineWidth × height: black dots on white. */
    public static int[] preview(byte[] raster, int lineWidth, int height) {
        int[] argb = new int[Math.multiplyExact(lineWidth, height)];
        for (int r = 0; r < height; r++) {
            for (int c = 0; c < lineWidth; c++) {
                argb[r * lineWidth + c] = isDark(raster, lineWidth, r, c) ? 0xFF000000 : 0xFFFFFFFF;
            }
        }
        return argb;
    }
}
