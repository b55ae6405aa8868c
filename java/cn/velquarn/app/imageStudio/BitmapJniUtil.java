package cn.velquarn.app.imageStudio;

/**
 * Native image filters and thermal-print raster preparation, implemented in
 * {@code libBmpJniUtilDither.so}.
 *
 * <p>Pictures are {@code int[]} arrays of packed ARGB words (alpha in bits 24-31, red
 * 16-23, green 8-15, blue 0-7), row by row, as {@code Bitmap.getPixels} and
 * {@code BufferedImage.getRGB} give them; {@code width} is also the row stride.
 *
 * <p>Every method returns a new array and may also leave its result in the arrays it was
 * given, as each method says. Arguments that break a method's size rules are rejected
 * before any array is touched: a null array throws {@link NullPointerException}, a
 * negative size, a product of sizes beyond {@code Integer.MAX_VALUE} or an array too short
 * for the sizes throws {@link IllegalArgumentException}. Methods keep no state and may be
 * called from any thread; calls that share an array at the same time race on it.
 */
public final class BitmapJniUtil {
    static {
        System.loadLibrary("BmpJniUtilDither");
    }

    private BitmapJniUtil() {}

    public static native int[] convertGray(int[] pixels, int width, int height);

    public static native int[] convertStrokeByArr(int[] pixels, int[] outPixels, int width, int height,
            boolean lightEdges);

    public static native int[] convertRelief(int[] pixels, int width, int height);

    public static native int[] convertSingle(int[] pixels, int width, int height);

    public static native int[] convertSketch(int[] outPixels, int[] pixels, int width, int height);

    public static native int[] convertInk(int[] pixels, int width, int height);

    public static native int[] convertNegative(int[] pixels, int width, int height);

    public static native int[] wordEnhance(int[] pixels, int[] outPixels, int width, int height, int radius,
            int maxGain);

    public static native int[] ImageEnhance(int[] pixels, int[] outPixels, int width, int height, int radius,
            int maxGain);

    public static native int[] doDither(int[] pixels, int width, int height);

    public static native byte[] convertArgbToGrayscale(int[] pixels, int width, int height, int lineWidth);

    public static native byte[] createRawMonochromeData(byte[] dots, int length);
}
