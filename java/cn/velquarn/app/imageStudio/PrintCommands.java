package cn.velquarn.app.imageStudio;

import java.io.ByteArrayOutputStream;

/**
 * The bytes of a receipt-printer job: initialise, the picture, feed and cut, built from the
 * packed raster of {@link BitmapJniUtil#createRawMonochromeData} (or straight from ARGB
 * pixels through the whole print chain). Plain Java with no desktop classes, so it runs on
 * Android as it is; it loads the native library only when a method that runs the chain is
 * called ({@link #rasterFromPixels}, {@link #jobFromPixels}).
 *
 * <h2>The job</h2>
 *
 * <p>With {@link ImageCommands#RASTER} (the default, for printers with raster support):
 *
 * <pre>
 * 1B 40                                   initialise (ESC @)
 * 1D 76 30 00 xL xH yL yH  data           one GS v 0 command per band of at most bandRows rows
 *   ...                                   (x = bytes per row, y = rows of the band, little-endian)
 * 1B 64 n                                 feed n lines (ESC d), left out when n is 0
 * 1D 56 42 00                             feed to the cutter and cut partially (GS V 66 0), optional
 * </pre>
 *
 * <p>With {@link ImageCommands#BIT_IMAGE} (for printers that only take column bit images):
 *
 * <pre>
 * 1B 40                                   initialise
 * 1B 33 18                                line spacing 24 dots (ESC 3 24), so bands meet exactly
 * 1B 2A 21 nL nH  data  0A                one ESC * (24-dot double density) per band of 24 rows,
 *   ...                                   n = line width in dots, 3 bytes per column, then a line feed
 * 1B 32                                   default line spacing again (ESC 2)
 * 1B 64 n                                 feed
 * 1D 56 42 00                             cut
 * </pre>
 *
 * <p>In the printer's data a dark (printed) dot is a 1 bit, the opposite of the library's
 * raster, where 1 is light (paper): the builder inverts. Raster rows are sent in whole bytes:
 * a line width that is not a multiple of 8 gets up to 7 unprinted dots on the right of every
 * row. A bit-image column holds 24 dots, top dot in the most significant bit of its first
 * byte; the last band is filled up with unprinted rows, so a picture whose height is not a
 * multiple of 24 feeds up to 23 dot rows of extra paper.
 *
 * <p>The library packs whole bytes only: when {@code lineWidth × height} is not a multiple
 * of 8, the last few dots are not in the raster and print as paper.
 *
 * <h2>From an Android app</h2>
 *
 * <p>A complete example for a 58 mm Bluetooth printer (384 dots per line) paired with the
 * phone; it runs off the UI thread and needs the {@code BLUETOOTH_CONNECT} permission on
 * Android 12 and later:
 *
 * <pre>{@code
 * import android.bluetooth.BluetoothAdapter;
 * import android.bluetooth.BluetoothDevice;
 * import android.bluetooth.BluetoothSocket;
 * import android.graphics.Bitmap;
 * import cn.velquarn.app.imageStudio.PrintCommands;
 * import java.io.IOException;
 * import java.io.OutputStream;
 * import java.util.UUID;
 *
 * final class ReceiptPrinter {
 *     // The serial port profile, which Bluetooth receipt printers offer.
 *     private static final UUID SERIAL_PORT = UUID.fromString("00001101-0000-1000-8000-00805F9B34FB");
 *     private static final int LINE_WIDTH = 384;   // 576 on 80 mm paper
 *
 *     static void print(Bitmap picture, String printerAddress) throws IOException {
 *         // Scale to the line (the chain pads a narrower picture with paper, and refuses a wider one).
 *         int w = LINE_WIDTH;
 *         int h = Math.max(1, Math.round(picture.getHeight() * (float) w / picture.getWidth()));
 *         Bitmap scaled = Bitmap.createScaledBitmap(picture, w, h, true);
 *         int[] pixels = new int[w * h];
 *         scaled.getPixels(pixels, 0, w, 0, 0, w, h);
 *
 *         // Over white, dithered, one byte per dot, packed, then framed as printer commands.
 *         byte[] job = new PrintCommands(LINE_WIDTH)
 *                 .feedLines(3)
 *                 .jobFromPixels(pixels, w, h);
 *
 *         BluetoothDevice printer = BluetoothAdapter.getDefaultAdapter().getRemoteDevice(printerAddress);
 *         try (BluetoothSocket socket = printer.createRfcommSocketToServiceRecord(SERIAL_PORT)) {
 *             socket.connect();
 *             OutputStream out = socket.getOutputStream();
 *             // Chunks keep a slow link from holding the whole job in one call.
 *             for (int i = 0; i < job.length; i += 4096) {
 *                 out.write(job, i, Math.min(4096, job.length - i));
 *             }
 *             out.flush();
 *         }
 *     }
 * }
 * }</pre>
 *
 * <p>Over USB ({@code android.hardware.usb}) send the same bytes to the printer's bulk OUT
 * endpoint in chunks: {@code connection.bulkTransfer(endpoint, job, offset, n, timeoutMs)},
 * checking that each call returns {@code n}. Printers that only take column bit images:
 * {@code .imageCommands(PrintCommands.ImageCommands.BIT_IMAGE)}. Printers whose receive
 * buffer overflows on large raster commands: a smaller {@link #bandRows}. To run a
 * different two-level method ({@code convertInk} for sharp text), call the chain yourself and
 * pass its raster to {@link #job}:
 *
 * <pre>{@code
 * int[] ink = BitmapJniUtil.convertInk(pixels, w, h);
 * byte[] map = BitmapJniUtil.convertArgbToGrayscale(ink, w, h, 384);
 * byte[] raster = BitmapJniUtil.createRawMonochromeData(map, map.length);
 * byte[] job = new PrintCommands(384).job(raster, h);
 * }</pre>
 *
 * <p>A builder is a small mutable set of choices; configure it on one thread, after which
 * {@link #job} and {@link #image} only read it and may run on several threads at once.
 */
public final class PrintCommands {
    /** How the picture is sent. */
    public enum ImageCommands {
        /** Raster commands GS v 0, mode 0, in bands of {@link #bandRows} rows. */
        RASTER,
        /** Column bit images ESC * 24-dot double density, bands of 24 rows. */
        BIT_IMAGE
    }

    /** The widest line both command sets can describe. */
    public static final int MAX_LINE_WIDTH = 0xFFFF;

    /** Rows per GS v 0 command by default: small enough for the receive buffer of cheap printers. */
    public static final int DEFAULT_BAND_ROWS = 255;

    /** Lines fed after the picture by default, so that its end clears the cutter. */
    public static final int DEFAULT_FEED_LINES = 3;

    /** Rows of one ESC * band (24-dot mode). */
    public static final int BIT_IMAGE_BAND_ROWS = 24;

    private static final int ESC = 0x1B;
    private static final int GS = 0x1D;
    private static final int DLE = 0x10;
    private static final int EOT = 0x04;
    private static final int LF = 0x0A;

    /** ESC * mode: 24-dot double density. */
    private static final int BIT_IMAGE_MODE_24_DOUBLE = 33;

    /** DLE EOT n: the roll paper sensor. */
    private static final int PAPER_SENSOR = 4;

    /** Status bits of the paper sensor: paper end (both bits set). */
    private static final int PAPER_END_BITS = 0x60;

    /** Status bits of the paper sensor: paper near its end (both bits set). */
    private static final int PAPER_NEAR_END_BITS = 0x0C;

    private final int lineWidth;
    private ImageCommands imageCommands = ImageCommands.RASTER;
    private int bandRows = DEFAULT_BAND_ROWS;
    private int feedLines = DEFAULT_FEED_LINES;
    private boolean cut = true;

    /**
     * A builder for a printer of {@code lineWidth} dots per line (384 on 58 mm paper, 576 on
     * 80 mm), with raster commands, bands of 255 rows, 3 lines of feed and the cut.
     *
     * @param lineWidth dots per line, 1 to 65535; a multiple of 8 lets every row of the
     *     library's raster start on a byte, and is what printers have
     * @throws IllegalArgumentException for a line width outside 1 to 65535
     */
    public PrintCommands(int lineWidth) {
        if (lineWidth < 1 || lineWidth > MAX_LINE_WIDTH) {
            throw new IllegalArgumentException("lineWidth must be 1 to " + MAX_LINE_WIDTH + " dots, got " + lineWidth);
        }
        this.lineWidth = lineWidth;
    }

    /** Dots per line. */
    public int lineWidth() {
        return lineWidth;
    }

    /** How the picture is sent. */
    public ImageCommands imageCommands() {
        return imageCommands;
    }

    /** Rows per raster command. */
    public int bandRows() {
        return bandRows;
    }

    /** Lines fed after the picture. */
    public int feedLines() {
        return feedLines;
    }

    /** Whether the job ends with the cut. */
    public boolean cut() {
        return cut;
    }

    /**
     * Chooses raster commands (the default) or column bit images.
     *
     * @throws NullPointerException if {@code commands} is null
     * @return this builder
     */
    public PrintCommands imageCommands(ImageCommands commands) {
        if (commands == null) {
            throw new NullPointerException("commands");
        }
        this.imageCommands = commands;
        return this;
    }

    /**
     * Rows per GS v 0 command (raster commands only; bit images always have 24).
     *
     * @param rows 1 to 65535 (default 255); lower it for a printer that loses data on large
     *     commands
     * @throws IllegalArgumentException for rows outside 1 to 65535
     * @return this builder
     */
    public PrintCommands bandRows(int rows) {
        if (rows < 1 || rows > 0xFFFF) {
            throw new IllegalArgumentException("bandRows must be 1 to 65535, got " + rows);
        }
        this.bandRows = rows;
        return this;
    }

    /**
     * Lines fed after the picture (ESC d n); 0 sends no feed command.
     *
     * @param lines 0 to 255 (default 3)
     * @throws IllegalArgumentException for lines outside 0 to 255
     * @return this builder
     */
    public PrintCommands feedLines(int lines) {
        if (lines < 0 || lines > 0xFF) {
            throw new IllegalArgumentException("feedLines must be 0 to 255, got " + lines);
        }
        this.feedLines = lines;
        return this;
    }

    /**
     * Whether the job ends with GS V 66 0 (feed to the cutter, partial cut); default true.
     * Printers without a cutter ignore it or tear-feed.
     *
     * @return this builder
     */
    public PrintCommands cut(boolean cut) {
        this.cut = cut;
        return this;
    }

    /**
     * The whole job for a packed raster: initialise, the picture, feed, cut.
     *
     * @param raster the packed raster of {@code lineWidth × height} dots as
     *     {@link BitmapJniUtil#createRawMonochromeData} returns it (1 = light); it needs at
     *     least its ⌊lineWidth × height ÷ 8⌋ packed bytes, more are ignored
     * @param height rows of the picture, 0 or more (0 gives a job without a picture)
     * @return the job's bytes
     * @throws NullPointerException if {@code raster} is null
     * @throws IllegalArgumentException for a negative height, a raster too short for
     *     the dots, or a job beyond the size of one Java array
     */
    public byte[] job(byte[] raster, int height) {
        byte[] picture = image(raster, height);
        ByteArrayOutputStream out = new ByteArrayOutputStream(picture.length + 16);
        out.write(initialize(), 0, 2);
        out.write(picture, 0, picture.length);
        if (feedLines > 0) {
            out.write(feed(feedLines), 0, 3);
        }
        if (cut) {
            out.write(cutCommand(), 0, 4);
        }
        return out.toByteArray();
    }

    /**
     * The whole job for an ARGB picture, running the print chain first (see
     * {@link #rasterFromPixels}). {@code pixels} is not changed.
     *
     * @param pixels at least width × height ARGB words, row by row
     * @param width pixels per row, 0 to {@code lineWidth}; a narrower picture is padded
     *     with paper on the right
     * @param height rows, 0 or more
     * @return the job's bytes
     * @throws NullPointerException if {@code pixels} is null
     * @throws IllegalArgumentException for sizes the chain does not take
     */
    public byte[] jobFromPixels(int[] pixels, int width, int height) {
        return job(rasterFromPixels(pixels, width, height, lineWidth), height);
    }

    /**
     * Only the picture's commands: the GS v 0 bands, or ESC 3 24, the ESC * bands each with
     * its line feed, and ESC 2. Without initialise, feed and cut.
     *
     * @see #job
     */
    public byte[] image(byte[] raster, int height) {
        checkRaster(raster, lineWidth, height);
        byte[] rows = darkRows(raster, lineWidth, height);
        return imageCommands == ImageCommands.RASTER ? rasterBands(rows, height) : bitImageBands(rows, height);
    }

    /**
     * The print chain of the library on a copy of {@code pixels}: laid over white (so that
     * transparent pixels print as paper, since {@code doDither} reads only green and
     * {@code convertArgbToGrayscale} only blue), {@link BitmapJniUtil#doDither},
     * {@link BitmapJniUtil#convertArgbToGrayscale} with {@code lineWidth},
     * {@link BitmapJniUtil#createRawMonochromeData}.
     *
     * @param pixels at least width × height ARGB words, row by row; not changed
     * @param width 0 to {@code lineWidth}
     * @param height 0 or more
     * @param lineWidth 1 to 65535
     * @return the packed raster, lineWidth × height bytes, 1 = light
     * @throws NullPointerException if {@code pixels} is null
     * @throws IllegalArgumentException for a negative size, a picture wider than the
     *     line, too few pixels, or more dots than one Java array holds
     */
    public static byte[] rasterFromPixels(int[] pixels, int width, int height, int lineWidth) {
        if (pixels == null) {
            throw new NullPointerException("pixels");
        }
        if (lineWidth < 1 || lineWidth > MAX_LINE_WIDTH) {
            throw new IllegalArgumentException("lineWidth must be 1 to " + MAX_LINE_WIDTH + " dots, got " + lineWidth);
        }
        if (width < 0 || height < 0) {
            throw new IllegalArgumentException("width and height must not be negative, got " + width + " x " + height);
        }
        if (width > lineWidth) {
            throw new IllegalArgumentException("the picture is " + width + " pixels wide, wider than the line of "
                    + lineWidth + " dots; scale it to the line first");
        }
        if ((long) lineWidth * height > Integer.MAX_VALUE) {
            throw new IllegalArgumentException("lineWidth " + lineWidth + " × height " + height
                    + " dots do not fit in one Java array");
        }
        int count = width * height;
        if (pixels.length < count) {
            throw new IllegalArgumentException("pixels holds " + pixels.length + " elements, width " + width
                    + " × height " + height + " needs " + count);
        }
        int[] opaque = overWhite(pixels, count);
        int[] twoLevel = BitmapJniUtil.doDither(opaque, width, height);
        byte[] map = BitmapJniUtil.convertArgbToGrayscale(twoLevel, width, height, lineWidth);
        return BitmapJniUtil.createRawMonochromeData(map, map.length);
    }

    /**
     * The dots as byte-aligned rows, dark dot = 1, most significant bit first, each row padded
     * with 0 (unprinted) bits to whole bytes: the row format of GS v 0 and of PBM pictures.
     *
     * @param raster the library's packed raster (1 = light), at least ⌊lineWidth × height ÷ 8⌋
     *     bytes; dots beyond the packed bytes are paper
     * @return ⌈lineWidth ÷ 8⌉ × height bytes
     */
    public static byte[] darkRows(byte[] raster, int lineWidth, int height) {
        checkRaster(raster, lineWidth, height);
        int stride = bytesPerRow(lineWidth);
        byte[] rows = new byte[Math.multiplyExact(stride, height)];
        if (lineWidth % 8 == 0) {
            // Every row starts on a byte of the raster: the rows are the raster inverted.
            for (int i = 0; i < rows.length; i++) {
                rows[i] = (byte) ~raster[i];
            }
            return rows;
        }
        long packedDots = (long) lineWidth * height / 8 * 8;
        for (int r = 0; r < height; r++) {
            long first = (long) r * lineWidth;
            for (int c = 0; c < lineWidth; c++) {
                long bit = first + c;
                if (bit >= packedDots) {
                    break;
                }
                boolean light = (raster[(int) (bit >>> 3)] & (0x80 >>> (int) (bit & 7))) != 0;
                if (!light) {
                    rows[r * stride + (c >>> 3)] |= (byte) (0x80 >>> (c & 7));
                }
            }
        }
        return rows;
    }

    /** Bytes per raster row of {@code lineWidth} dots. */
    public static int bytesPerRow(int lineWidth) {
        return (lineWidth + 7) / 8;
    }

    /** ESC @: clears the printer's settings and buffer. */
    public static byte[] initialize() {
        return new byte[] {ESC, '@'};
    }

    /**
     * ESC d n: prints what is buffered and feeds {@code lines} lines.
     *
     * @param lines 0 to 255
     */
    public static byte[] feed(int lines) {
        if (lines < 0 || lines > 0xFF) {
            throw new IllegalArgumentException("feed lines must be 0 to 255, got " + lines);
        }
        return new byte[] {ESC, 'd', (byte) lines};
    }

    /** GS V 66 0: feeds the paper to the cutter and cuts it partially. */
    public static byte[] cutCommand() {
        return new byte[] {GS, 'V', 66, 0};
    }

    /**
     * DLE EOT 4: asks for the paper sensor's status byte, which the printer sends back at
     * once, even while it is busy. Printers without a return channel, or with it switched
     * off, do not answer.
     */
    public static byte[] paperStatusRequest() {
        return new byte[] {DLE, EOT, PAPER_SENSOR};
    }

    /** True when a status byte answering {@link #paperStatusRequest} reports paper end (bits 5 and 6). */
    public static boolean isPaperEnd(int status) {
        return (status & PAPER_END_BITS) == PAPER_END_BITS;
    }

    /** True when a status byte answering {@link #paperStatusRequest} reports paper near its end (bits 2 and 3). */
    public static boolean isPaperNearEnd(int status) {
        return (status & PAPER_NEAR_END_BITS) == PAPER_NEAR_END_BITS;
    }

    // ---- the picture's commands ---------------------------------------------------------

    private static void checkRaster(byte[] raster, int lineWidth, int height) {
        if (raster == null) {
            throw new NullPointerException("raster");
        }
        if (lineWidth < 1 || lineWidth > MAX_LINE_WIDTH) {
            throw new IllegalArgumentException("lineWidth must be 1 to " + MAX_LINE_WIDTH + " dots, got " + lineWidth);
        }
        if (height < 0) {
            throw new IllegalArgumentException("height must not be negative, got " + height);
        }
        long packedBytes = (long) lineWidth * height / 8;
        if (raster.length < packedBytes) {
            throw new IllegalArgumentException("raster holds " + raster.length + " bytes, lineWidth " + lineWidth
                    + " × height " + height + " dots need " + packedBytes);
        }
    }

    private byte[] rasterBands(byte[] rows, int height) {
        int stride = bytesPerRow(lineWidth);
        int bands = (int) (((long) height + bandRows - 1) / bandRows);
        ByteArrayOutputStream out = new ByteArrayOutputStream(jobArraySize((long) bands * 8 + rows.length));
        for (long start = 0; start < height; start += bandRows) {
            int first = (int) start;
            int n = Math.min(bandRows, height - first);
            out.write(GS);
            out.write('v');
            out.write('0');
            out.write(0);  // mode 0: normal density
            out.write(stride & 0xFF);
            out.write(stride >>> 8);
            out.write(n & 0xFF);
            out.write(n >>> 8);
            out.write(rows, first * stride, n * stride);
        }
        return out.toByteArray();
    }

    private byte[] bitImageBands(byte[] rows, int height) {
        int stride = bytesPerRow(lineWidth);
        int bands = (int) (((long) height + BIT_IMAGE_BAND_ROWS - 1) / BIT_IMAGE_BAND_ROWS);
        long bandBytes = 5 + 3L * lineWidth + 1;
        ByteArrayOutputStream out = new ByteArrayOutputStream(jobArraySize(3 + bands * bandBytes + 2));
        if (bands > 0) {
            out.write(ESC);
            out.write('3');
            out.write(BIT_IMAGE_BAND_ROWS);
        }
        byte[] columns = new byte[3 * lineWidth];
        for (int band = 0; band < bands; band++) {
            bandColumns(rows, stride, height, band * BIT_IMAGE_BAND_ROWS, columns);
            out.write(ESC);
            out.write('*');
            out.write(BIT_IMAGE_MODE_24_DOUBLE);
            out.write(lineWidth & 0xFF);
            out.write(lineWidth >>> 8);
            out.write(columns, 0, columns.length);
            out.write(LF);
        }
        if (bands > 0) {
            out.write(ESC);
            out.write('2');
        }
        return out.toByteArray();
    }

    /**
     * The 24-row band starting at {@code top} as columns of three bytes, the top dot of each
     * byte in its most significant bit; rows below the picture are left unprinted.
     */
    private void bandColumns(byte[] rows, int stride, int height, int top, byte[] columns) {
        java.util.Arrays.fill(columns, (byte) 0);
        int last = (int) Math.min(height, (long) top + BIT_IMAGE_BAND_ROWS);
        for (int r = top; r < last; r++) {
            int k = r - top;
            int slot = k >>> 3;
            int bit = 0x80 >>> (k & 7);
            int rowStart = r * stride;
            for (int c = 0; c < lineWidth; c++) {
                if ((rows[rowStart + (c >>> 3)] & (0x80 >>> (c & 7))) != 0) {
                    columns[3 * c + slot] |= (byte) bit;
                }
            }
        }
    }

    private static int jobArraySize(long size) {
        if (size > Integer.MAX_VALUE - 16) {
            throw new IllegalArgumentException("the job would be " + size + " bytes, more than one Java array holds");
        }
        return (int) size;
    }

    private static int[] overWhite(int[] pixels, int count) {
        int[] out = new int[count];
        for (int i = 0; i < count; i++) {
            int w = pixels[i];
            int a = w >>> 24;
            int r = blendOverWhite(w >>> 16 & 0xFF, a);
            int g = blendOverWhite(w >>> 8 & 0xFF, a);
            int b = blendOverWhite(w & 0xFF, a);
            out[i] = 0xFF000000 | r << 16 | g << 8 | b;
        }
        return out;
    }

    private static int blendOverWhite(int channel, int alpha) {
        return (channel * alpha + 255 * (255 - alpha) + 127) / 255;
    }
}
