package cn.velquarn.app.imageStudio;

/**
 * Native image filters and thermal-print raster preparation, implemented in
 * {@code libBmpJniUtilDither.so}.
 *
 * <p>Pictures are {@code int[]} arrays of packed ARGB words (alpha in bits 24-31, red
 * 16-23, green 8-15, blue 0-7), row by row, as {@code Bitmap.getPixels} and
 * {@code BufferedImage.getRGB} give them; {@code width} is also the row stride. Results are
 * defined to the last bit and are the same on every device.
 *
 * <p>Every method returns a new array and may also leave its result in the arrays it was
 * given, as each method says. Arguments that break a method's size rules are rejected
 * before any array is touched: a null array throws {@link NullPointerException}; a
 * negative size, a product of sizes beyond {@code Integer.MAX_VALUE}, an array shorter
 * than the sizes need, a {@code lineWidth} smaller than {@code width} or a negative
 * {@code length} throws {@link IllegalArgumentException} whose message names the parameter
 * and the numbers (for example "pixels holds 12 elements, width 4 × height 4 needs 16").
 * Nothing is returned then and no array has changed. When the VM cannot hand out an
 * array's elements or create the result, its pending error (normally
 * {@link OutOfMemoryError}) reaches the caller. A width or height of 0 is not an
 * error: the result is empty and no array changes. Methods keep no state and may be called
 * from any thread; calls that share an array at the same time race on it.
 *
 * <p>Log: {@link #doDither} and {@link #ImageEnhance} write Android log lines (priority
 * INFO, tag "JNI"), as they say; no other method logs. On Linux hosts Debian's liblog
 * prints them to stderr.
 *
 * <p>Printing a picture on a thermal printer of {@code lineWidth} dots per line:
 *
 * <pre>{@code
 * int[] pixels = new int[width * height];
 * bitmap.getPixels(pixels, 0, width, 0, 0, width, height);  // lay it over white first
 * int[] twoLevel = BitmapJniUtil.doDither(pixels, width, height);
 * byte[] map = BitmapJniUtil.convertArgbToGrayscale(twoLevel, width, height, lineWidth);
 * byte[] raster = BitmapJniUtil.createRawMonochromeData(map, map.length);
 * // raster: the first lineWidth * height / 8 bytes hold the dots, 1 = light (paper)
 * }</pre>
 */
public final class BitmapJniUtil {
    static {
        System.loadLibrary("BmpJniUtilDither");
    }

    private BitmapJniUtil() {}

    /**
     * Gray picture: every pixel's red, green and blue become its gray level
     * {@code (int) ((R * 0.3 + G * 0.59) + B * 0.11)} in double precision (truncated, so some
     * gray levels come out one lower: 128 gives 127); alpha is kept.
     *
     * @param pixels at least width × height words; holds the gray picture afterwards
     * @param width pixels per row, also the row stride; 0 or more
     * @param height number of rows; 0 or more
     * @return the gray picture, width × height words
     * @throws NullPointerException if {@code pixels} is null
     * @throws IllegalArgumentException for a negative size, width × height beyond
     *     {@code Integer.MAX_VALUE}, or a {@code pixels} shorter than width × height
     */
    public static native int[] convertGray(int[] pixels, int width, int height);

    /**
     * Outline drawing: the picture is made gray (as {@link #convertGray}) in place, then each
     * pixel gets the Sobel edge strength s = min(|vertical| + |horizontal|, 255) of the gray
     * levels around it; border pixels (first and last row and column) get 0. With
     * {@code lightEdges} the output level is s (light lines on black), otherwise 255 − s (dark
     * lines on white). The output words have ALPHA 0: level × 0x010101.
     *
     * @param pixels at least width × height words; holds its gray picture afterwards, alpha kept
     * @param outPixels at least width × height words, never read; holds the drawing afterwards
     * @param width pixels per row, also the row stride; 0 or more
     * @param height number of rows; 0 or more
     * @param lightEdges true: light lines on black; false: dark lines on white
     * @return the drawing, width × height words of alpha 0
     * @throws NullPointerException if an array is null
     * @throws IllegalArgumentException for a negative size, width × height beyond
     *     {@code Integer.MAX_VALUE}, or an array shorter than width × height
     */
    public static native int[] convertStrokeByArr(int[] pixels, int[] outPixels, int width, int height,
            boolean lightEdges);

    /**
     * Relief: each pixel, taken column by column, is compared with the pixel two places
     * earlier in that order (the first with 0, the second with the first); the channel
     * differences + 128 are weighted like the gray level and clamped to 0-255, so equal
     * pixels give 127. Red, green and blue get that level; alpha is kept.
     *
     * @param pixels at least width × height words; holds the relief afterwards
     * @param width pixels per row, also the row stride; 0 or more
     * @param height number of rows; 0 or more
     * @return the relief, width × height words
     * @throws NullPointerException if {@code pixels} is null
     * @throws IllegalArgumentException for a negative size, width × height beyond
     *     {@code Integer.MAX_VALUE}, or a {@code pixels} shorter than width × height
     */
    public static native int[] convertRelief(int[] pixels, int width, int height);

    /**
     * Two levels by channel sum: opaque white 0xFFFFFFFF where R + G + B > 380, opaque black
     * 0xFF000000 otherwise; alpha is not read.
     *
     * @param pixels at least width × height words; holds the result afterwards
     * @param width pixels per row, also the row stride; 0 or more
     * @param height number of rows; 0 or more
     * @return the two-level picture, width × height words
     * @throws NullPointerException if {@code pixels} is null
     * @throws IllegalArgumentException for a negative size, width × height beyond
     *     {@code Integer.MAX_VALUE}, or a {@code pixels} shorter than width × height
     */
    public static native int[] convertSingle(int[] pixels, int width, int height);

    /**
     * Pencil sketch: the gray level g of each pixel, dodged by its inverted gray level blurred
     * with a Gaussian of sigma 20 over 60 pixels to each side (b, single precision, weights
     * renormalised near the edges): min(255, g + g × b / (255 − b)) in integer arithmetic. Where
     * b is 255, which happens only at black pixels in black surroundings, the pixel is black.
     * Output words are opaque gray, 0xFF000000 + level × 0x010101. Note the order of the
     * arrays: the output comes first.
     *
     * @param outPixels at least width × height words, its content never used; holds the
     *     sketch afterwards
     * @param pixels the picture, at least width × height words; holds the blurred inverted
     *     gray levels afterwards (plain values 0-255, alpha 0), so the picture is lost
     * @param width pixels per row, also the row stride; 0 or more
     * @param height number of rows; 0 or more
     * @return the sketch, width × height words
     * @throws NullPointerException if an array is null
     * @throws IllegalArgumentException for a negative size, width × height beyond
     *     {@code Integer.MAX_VALUE}, or an array shorter than width × height
     */
    public static native int[] convertSketch(int[] outPixels, int[] pixels, int width, int height);

    /**
     * Two levels by luma: opaque white where 6966 R + 23436 G + 2366 B (BT.709 × 32768) is at
     * least 127 × 32768, opaque black otherwise; alpha is not read.
     *
     * @param pixels at least width × height words; holds the result afterwards
     * @param width pixels per row, also the row stride; 0 or more
     * @param height number of rows; 0 or more
     * @return the two-level picture, width × height words
     * @throws NullPointerException if {@code pixels} is null
     * @throws IllegalArgumentException for a negative size, width × height beyond
     *     {@code Integer.MAX_VALUE}, or a {@code pixels} shorter than width × height
     */
    public static native int[] convertInk(int[] pixels, int width, int height);

    /**
     * Negative: red, green and blue inverted (the word XOR 0x00FFFFFF); alpha kept.
     *
     * @param pixels at least width × height words; holds the negative afterwards
     * @param width pixels per row, also the row stride; 0 or more
     * @param height number of rows; 0 or more
     * @return the negative, width × height words
     * @throws NullPointerException if {@code pixels} is null
     * @throws IllegalArgumentException for a negative size, width × height beyond
     *     {@code Integer.MAX_VALUE}, or a {@code pixels} shorter than width × height
     */
    public static native int[] convertNegative(int[] pixels, int width, int height);

    /**
     * Local contrast for gray pictures of text. Reads ONLY THE BLUE CHANNEL of
     * {@code pixels} as the gray level b (make a colour picture gray first). For each pixel
     * at column {@code radius} … width − radius − 2 and row {@code radius} … height − radius − 2,
     * over its window of n = (2 radius + 1)² pixels: M = sum / n / n and V = sum of (b − M)² / n / n
     * (both divided by n twice); if V is 0 (with a radius of 1 or more, only where every blue
     * value of the window is 0) the pixel is skipped, otherwise
     * G = min(maxGain, 150 / √V) and the output is opaque gray (b − M) × G + M, truncated and
     * clamped to 0-255. A radius of 0 or less, or a picture narrower or lower than
     * 2 radius + 2, processes nothing.
     *
     * @param pixels at least width × height words; unchanged
     * @param outPixels at least width × height words; receives the processed pixels, every
     *     other element keeps what the caller put there (pass a copy of the picture to see it
     *     at the border)
     * @param width pixels per row, also the row stride; 0 or more
     * @param height number of rows; 0 or more
     * @param radius half the window side; 0 or less processes nothing
     * @param maxGain upper bound of the gain, any value: 0 gives the window mean, a negative
     *     value reverses the contrast
     * @return a copy of {@code outPixels} afterwards, width × height words
     * @throws NullPointerException if an array is null
     * @throws IllegalArgumentException for a negative size, width × height beyond
     *     {@code Integer.MAX_VALUE}, or an array shorter than width × height
     */
    public static native int[] wordEnhance(int[] pixels, int[] outPixels, int width, int height, int radius,
            int maxGain);

    /**
     * Local contrast for colour photographs, each of red, green and blue on its own. With the
     * channel's variance over the whole picture σ² and, for the window of (2 radius + 1)²
     * pixels around a pixel, its mean m and variance q (plain population statistics): if q is
     * 0 the channel keeps its value v, otherwise g = min(maxGain, 100 σ² / √q) and the value
     * becomes (v − m) × g + m, truncated and clamped to 0-255. Processed pixels (column
     * {@code radius} … width − radius − 2, row {@code radius} … height − radius − 2) become
     * opaque. A picture narrower or lower than 2 radius + 2, a negative {@code radius} or a
     * radius of 1073741824 or more processes nothing.
     *
     * <p>Log: first "ImageEnhance  %d" with {@code maxGain} (written before the arguments are
     * checked), then for every processed pixel and every channel whose window is not flat
     * "ImageEnhance1 %f" (red), "ImageEnhance2 %f" (green) or "ImageEnhance3 %f" (blue)
     * with g: up to three lines per pixel, about three million for a 1000 × 1000 photograph.
     *
     * @param pixels at least width × height words; unchanged
     * @param outPixels at least width × height words, never read; receives the processed
     *     pixels, every other element keeps what the caller put there
     * @param width pixels per row, also the row stride; 0 or more
     * @param height number of rows; 0 or more
     * @param radius half the window side; a negative radius processes nothing
     * @param maxGain upper bound of the gain, any value: 0 gives the window mean, a negative
     *     value reverses the contrast
     * @return a copy of {@code outPixels} afterwards, width × height words
     * @throws NullPointerException if an array is null
     * @throws IllegalArgumentException for a negative size, width × height beyond
     *     {@code Integer.MAX_VALUE}, or an array shorter than width × height
     */
    public static native int[] ImageEnhance(int[] pixels, int[] outPixels, int width, int height, int radius,
            int maxGain);

    /**
     * Error-diffusion dithering of the GREEN channel to two levels (Stucki kernel, divisor
     * 42; 128 and above is white; errors of magnitude 8 or less are dropped). The output words
     * have ALPHA 0: black 0x00000000, white 0x00FFFFFF. Feed them to
     * {@link #convertArgbToGrayscale}.
     *
     * <p>Log: one line "  doDither %d %d" with width and height, written first, before the
     * arguments are checked.
     *
     * @param pixels at least width × height words; holds the result afterwards
     * @param width pixels per row, also the row stride; 0 or more
     * @param height number of rows; 0 or more
     * @return the dithered picture, width × height words
     * @throws NullPointerException if {@code pixels} is null
     * @throws IllegalArgumentException for a negative size, width × height beyond
     *     {@code Integer.MAX_VALUE}, or a {@code pixels} shorter than width × height
     */
    public static native int[] doDither(int[] pixels, int width, int height);

    /**
     * One byte per printer dot, despite its name two levels: rows of {@code lineWidth} bytes,
     * byte 1 (light) where the BLUE channel of the pixel is 128 or more, 0 (dark) where it is
     * less, and 1 in the padding to the right of the picture (columns width … lineWidth − 1).
     * Red, green and alpha are ignored, so lay a transparent picture over white before
     * making it two-level.
     *
     * @param pixels at least width × height words; unchanged
     * @param width pixels per row, also the row stride; 0 or more
     * @param height number of rows; 0 or more
     * @param lineWidth dots per printer line, at least {@code width}
     * @return lineWidth × height bytes, 0 or 1
     * @throws NullPointerException if {@code pixels} is null
     * @throws IllegalArgumentException for a negative size, {@code lineWidth} smaller than
     *     {@code width}, width × height or lineWidth × height beyond {@code Integer.MAX_VALUE},
     *     or a {@code pixels} shorter than width × height
     */
    public static native byte[] convertArgbToGrayscale(int[] pixels, int width, int height, int lineWidth);

    /**
     * Packs dot bytes into bits, straight across rows (it knows nothing of them): byte j of
     * the result, for j below ⌊length / 8⌋, holds dots 8j … 8j + 7 most significant bit first,
     * a bit set where the dot byte equals exactly 1. The result is {@code length} bytes long,
     * NOT length / 8: the bytes after the packed ones are 0, and the last length mod 8 dots
     * are not represented. Each packed row starts on a byte only when the line width is a
     * multiple of 8.
     *
     * @param dots at least {@code length} bytes; unchanged
     * @param length number of dot bytes to pack, 0 or more
     * @return {@code length} bytes
     * @throws NullPointerException if {@code dots} is null
     * @throws IllegalArgumentException for a negative {@code length} or a {@code dots}
     *     shorter than it
     */
    public static native byte[] createRawMonochromeData(byte[] dots, int length);
}
