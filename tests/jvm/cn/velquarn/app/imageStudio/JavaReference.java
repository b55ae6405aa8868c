package cn.velquarn.app.imageStudio;

import java.math.BigDecimal;
import java.math.RoundingMode;
import java.util.Arrays;
import java.util.List;
import java.util.Locale;

/**
 * Every method of {@link BitmapJniUtil} written out plainly in Java, step by step as the
 * library defines it: the same visiting orders, the same double and float operations in
 * the same order (Java's arithmetic is strict IEEE 754, so it gives the same bits), the
 * same changes to the arrays passed in. It is the independent oracle that the native
 * methods are compared with, and the pure-Java side of the JNI benchmark.
 *
 * <p>Arguments are assumed valid (sizes not negative, arrays long enough). The two methods
 * that log add their lines' text to a list instead of printing them.
 */
public final class JavaReference {
    private JavaReference() {}

    private static final int OPAQUE_WHITE = 0xFFFFFFFF;
    private static final int OPAQUE_BLACK = 0xFF000000;

    static int red(int w) { return (w >>> 16) & 0xFF; }
    static int green(int w) { return (w >>> 8) & 0xFF; }
    static int blue(int w) { return w & 0xFF; }

    /** (R × 0.3 + G × 0.59) + B × 0.11 in double, truncated toward zero. */
    static int grayLevel(int r, int g, int b) {
        double redPart = r * 0.3;
        double greenPart = g * 0.59;
        double bluePart = b * 0.11;
        return (int) ((redPart + greenPart) + bluePart);
    }

    static int grayLevelOf(int w) { return grayLevel(red(w), green(w), blue(w)); }

    private static int clampByte(int v) { return v < 0 ? 0 : v > 255 ? 255 : v; }

    /** t truncated toward zero and limited to 0-255, for any double. */
    private static int truncateToByte(double t) {
        if (t >= 256.0) return 255;
        if (t < 0.0) return 0;
        return (int) t;
    }

    /** What C's printf "%f" prints: the exact binary value rounded half-even to six places. */
    static String cFixed(double v) {
        if (Double.isNaN(v)) return Double.doubleToRawLongBits(v) < 0 ? "-nan" : "nan";
        if (Double.isInfinite(v)) return v > 0 ? "inf" : "-inf";
        String s = new BigDecimal(v).setScale(6, RoundingMode.HALF_EVEN).toPlainString();
        if (Double.doubleToRawLongBits(v) < 0 && !s.startsWith("-")) s = "-" + s;
        return s;
    }

    private static int[] copyOf(int[] a, int n) { return Arrays.copyOf(a, n); }

    // ---- tone filters -------------------------------------------------------------

    public static int[] convertGray(int[] pixels, int width, int height) {
        for (int x = 0; x < width; x++) {
            for (int y = 0; y < height; y++) {
                int i = y * width + x;
                int w = pixels[i];
                pixels[i] = (w & 0xFF000000) | grayLevelOf(w) * 0x010101;
            }
        }
        return copyOf(pixels, width * height);
    }

    public static int[] convertSingle(int[] pixels, int width, int height) {
        for (int x = 0; x < width; x++) {
            for (int y = 0; y < height; y++) {
                int i = y * width + x;
                int w = pixels[i];
                pixels[i] = red(w) + green(w) + blue(w) > 380 ? OPAQUE_WHITE : OPAQUE_BLACK;
            }
        }
        return copyOf(pixels, width * height);
    }

    public static int[] convertInk(int[] pixels, int width, int height) {
        for (int x = 0; x < width; x++) {
            for (int y = 0; y < height; y++) {
                int i = y * width + x;
                int w = pixels[i];
                int luma = 6966 * red(w) + 23436 * green(w) + 2366 * blue(w);
                pixels[i] = luma >= 4161536 ? OPAQUE_WHITE : OPAQUE_BLACK;
            }
        }
        return copyOf(pixels, width * height);
    }

    public static int[] convertNegative(int[] pixels, int width, int height) {
        for (int x = 0; x < width; x++) {
            for (int y = 0; y < height; y++) pixels[y * width + x] ^= 0x00FFFFFF;
        }
        return copyOf(pixels, width * height);
    }

    // ---- artistic effects ---------------------------------------------------------

    public static int[] convertRelief(int[] pixels, int width, int height) {
        if (width > 0 && height > 0) {
            int older = 0;
            int newer = pixels[0];
            for (int x = 0; x < width; x++) {
                for (int y = 0; y < height; y++) {
                    int i = y * width + x;
                    int cur = pixels[i];
                    int ref = older;
                    int dR = red(cur) - red(ref) + 128;
                    int dG = green(cur) - green(ref) + 128;
                    int dB = blue(cur) - blue(ref) + 128;
                    int v = clampByte(grayLevel(dR, dG, dB));
                    pixels[i] = (cur & 0xFF000000) | v * 0x010101;
                    older = newer;
                    newer = cur;
                }
            }
        }
        return copyOf(pixels, width * height);
    }

    public static int[] convertStrokeByArr(int[] pixels, int[] outPixels, int width, int height,
            boolean lightEdges) {
        for (int y = 0; y < height; y++) {
            for (int x = 0; x < width; x++) {
                int i = y * width + x;
                int w = pixels[i];
                pixels[i] = (w & 0xFF000000) | grayLevelOf(w) * 0x010101;
            }
        }
        for (int y = 0; y < height; y++) {
            for (int x = 0; x < width; x++) {
                int s = 0;
                if (y != 0 && y != height - 1 && x != 0 && x != width - 1) {
                    int tl = g(pixels, width, x - 1, y - 1), t = g(pixels, width, x, y - 1),
                            tr = g(pixels, width, x + 1, y - 1);
                    int l = g(pixels, width, x - 1, y), r = g(pixels, width, x + 1, y);
                    int bl = g(pixels, width, x - 1, y + 1), b = g(pixels, width, x, y + 1),
                            br = g(pixels, width, x + 1, y + 1);
                    int vertical = (bl + 2 * b + br) - (tl + 2 * t + tr);
                    int horizontal = (tl + 2 * l + bl) - (tr + 2 * r + br);
                    s = Math.abs(vertical) + Math.abs(horizontal);
                    if (s >= 256) s = 255;
                }
                outPixels[y * width + x] = lightEdges ? s : 255 - s;
            }
        }
        for (int i = 0; i < width * height; i++) outPixels[i] = outPixels[i] * 0x10101;
        return copyOf(outPixels, width * height);
    }

    private static int g(int[] gray, int width, int x, int y) { return gray[y * width + x] & 0xFF; }

    /** The 121 normalised weights of the sketch blur, offsets -60 to 60. */
    public static float[] sketchKernel() {
        float[] k = new float[121];
        final float m = -0.00125f;
        final double scale = (double) 0.01994711346924305f;
        float sum = 0f;
        for (int o = -60; o <= 60; o++) {
            float of = (float) o;
            float e = (of * m) * of;
            float w = (float) (StrictMath.exp((double) e) * scale);
            k[o + 60] = w;
            sum = sum + w;
        }
        for (int i = 0; i < 121; i++) k[i] = k[i] / sum;
        return k;
    }

    /**
     * The dodge where the blurred inverted level is 255 has no value of its own (the divisor
     * is 0); it happens only at pixels of gray 0, and 0 is what every other blurred level
     * gives them, so this gives 0 there too.
     */
    public static int[] convertSketch(int[] outPixels, int[] pixels, int width, int height) {
        if (width <= 0 || height <= 0) return new int[0];
        int n = width * height;
        for (int i = 0; i < n; i++) {
            int g = grayLevelOf(pixels[i]);
            pixels[i] = 255 - g;
            outPixels[i] = g;
        }
        float[] k = sketchKernel();
        for (int y = 0; y < height; y++) {
            for (int x = 0; x < width; x++) {
                float a = 0f, z = 0f;
                for (int o = -60; o <= 60; o++) {
                    int xx = x + o;
                    if (xx >= 0 && xx < width) {
                        float v = (float) pixels[y * width + xx];
                        a = a + v * k[o + 60];
                        z = z + k[o + 60];
                    }
                }
                pixels[y * width + x] = (int) (a / z);
            }
        }
        for (int x = 0; x < width; x++) {
            for (int y = 0; y < height; y++) {
                float a = 0f, z = 0f;
                for (int o = -60; o <= 60; o++) {
                    int yy = y + o;
                    if (yy >= 0 && yy < height) {
                        float v = (float) pixels[yy * width + x];
                        a = a + v * k[o + 60];
                        z = z + k[o + 60];
                    }
                }
                pixels[y * width + x] = (int) (a / z);
            }
        }
        for (int i = 0; i < n; i++) {
            int g = outPixels[i] & 0xFF;
            int b = pixels[i] & 0xFF;
            int r;
            if (b == 255) {
                r = 0;
            } else {
                r = g + (b * g) / (255 - b);
                if (r >= 256) r = 255;
            }
            outPixels[i] = 0xFF000000 + r * 0x010101;
        }
        return copyOf(outPixels, n);
    }

    // ---- local contrast enhancement -----------------------------------------------

    /** Mean of the blue values over the rectangle, divided by its pixel count twice. */
    public static double getAvgOfWordEnhance(int rx, int ry, int rw, int rh, int stride, int[] pixels) {
        double n = rw * rh;
        double s = 0;
        for (int r = 0; r < rh; r++) {
            for (int k = 0; k < rw; k++) s = s + blue(pixels[(ry + r) * stride + rx + k]);
        }
        return s / n / n;
    }

    public static double getVarianceOfWordEnhance(int rx, int ry, int rw, int rh, int stride, int[] pixels,
            double mean) {
        double n = rw * rh;
        double d = 0;
        for (int r = 0; r < rh; r++) {
            for (int k = 0; k < rw; k++) {
                double diff = blue(pixels[(ry + r) * stride + rx + k]) - mean;
                d = d + diff * diff;
            }
        }
        return d / n / n;
    }

    public static int[] wordEnhance(int[] pixels, int[] outPixels, int width, int height, int radius,
            int maxGain) {
        if (radius >= 0) {
            int side = 2 * radius + 1;
            for (int i = radius; i < height - radius - 1; i++) {
                for (int j = radius; j < width - radius - 1; j++) {
                    double mean = getAvgOfWordEnhance(j - radius, i - radius, side, side, width, pixels);
                    double variance = getVarianceOfWordEnhance(j - radius, i - radius, side, side, width,
                            pixels, mean);
                    if (variance == 0) continue;
                    double sigma = Math.sqrt(variance);
                    double gain = maxGain < 150 / sigma ? (double) maxGain : 150 / sigma;
                    double x = (blue(pixels[i * width + j]) - mean) * gain + mean;
                    outPixels[i * width + j] = 0xFF000000 + truncateToByte(x) * 0x010101;
                }
            }
        }
        return copyOf(outPixels, width * height);
    }

    private static int channel(int w, int c) {
        switch (c) {
            case 0: return red(w);
            case 1: return green(w);
            case 2: return blue(w);
            default: return 0;
        }
    }

    /** Mean of one channel (0 red, 1 green, 2 blue, else none) over the rectangle. */
    public static double getAvgOfImageEnhance(int rx, int ry, int rw, int rh, int stride, int[] pixels,
            int c) {
        double n = rw * rh;
        double s = 0.0;
        for (int r = 0; r < rh; r++) {
            for (int k = 0; k < rw; k++) {
                if (c >= 0 && c <= 2) s = s + channel(pixels[(ry + r) * stride + rx + k], c);
            }
        }
        return s / n;
    }

    public static double getVarianceOfImageEnhance(int rx, int ry, int rw, int rh, int stride, int[] pixels,
            int c, double mean) {
        double n = rw * rh;
        double d = 0.0;
        for (int r = 0; r < rh; r++) {
            for (int k = 0; k < rw; k++) {
                if (c >= 0 && c <= 2) {
                    double diff = channel(pixels[(ry + r) * stride + rx + k], c) - mean;
                    d = d + diff * diff;
                }
            }
        }
        return d / n;
    }

    /** Adds its log lines' text to {@code log}, in the order the native method writes them. */
    public static int[] imageEnhance(int[] pixels, int[] outPixels, int width, int height, int radius,
            int maxGain, List<String> log) {
        log.add(String.format(Locale.ROOT, "ImageEnhance  %d", maxGain));
        double[] weight = new double[3];
        for (int c = 0; c < 3; c++) {
            double mean = getAvgOfImageEnhance(0, 0, width, height, width, pixels, c);
            weight[c] = getVarianceOfImageEnhance(0, 0, width, height, width, pixels, c, mean) * 100.0;
        }
        int side = 2 * radius + 1;
        for (int y = radius; y < height - radius - 1; y++) {
            for (int x = radius; x < width - radius - 1; x++) {
                int p = pixels[y * width + x];
                int[] out = new int[3];
                for (int c = 0; c < 3; c++) {
                    int v = channel(p, c);
                    double m = getAvgOfImageEnhance(x - radius, y - radius, side, side, width, pixels, c);
                    double q = getVarianceOfImageEnhance(x - radius, y - radius, side, side, width, pixels,
                            c, m);
                    if (q == 0.0) {
                        out[c] = v;
                        continue;
                    }
                    double g = weight[c] / Math.sqrt(q);
                    if ((double) maxGain < g) g = maxGain;
                    out[c] = truncateToByte(((v - m) * g) + m);
                    log.add("ImageEnhance" + (c + 1) + " " + cFixed(g));
                }
                outPixels[y * width + x] = 0xFF000000 | out[0] << 16 | out[1] << 8 | out[2];
            }
        }
        return copyOf(outPixels, width * height);
    }

    // ---- print raster preparation -------------------------------------------------

    private static final int[][] STUCKI = {
        {1, 0, 8}, {2, 0, 4},
        {-2, 1, 2}, {-1, 1, 4}, {0, 1, 8}, {1, 1, 4}, {2, 1, 2},
        {-2, 2, 1}, {-1, 2, 2}, {0, 2, 4}, {1, 2, 2}, {2, 2, 1},
    };

    /** Adds its log line's text to {@code log}. */
    public static int[] doDither(int[] pixels, int width, int height, List<String> log) {
        log.add(String.format(Locale.ROOT, "  doDither %d %d", width, height));
        for (int y = 0; y < height; y++) {
            for (int x = 0; x < width; x++) pixels[y * width + x] = green(pixels[y * width + x]);
        }
        for (int y = 0; y < height; y++) {
            for (int x = 0; x < width; x++) {
                int old = pixels[y * width + x];
                int now = old < 128 ? 0 : 255;
                pixels[y * width + x] = now;
                int err = old - now;
                if (err >= -8 && err <= 8) continue;
                for (int[] s : STUCKI) {
                    int nx = x + s[0], ny = y + s[1];
                    if (nx < 0 || nx >= width || ny >= height) continue;
                    pixels[ny * width + nx] += s[2] * err / 42;
                }
            }
        }
        for (int i = 0; i < width * height; i++) {
            int v = pixels[i];
            pixels[i] = v + v * 256 + v * 65536;
        }
        return copyOf(pixels, width * height);
    }

    public static byte[] convertArgbToGrayscale(int[] pixels, int width, int height, int lineWidth) {
        byte[] map = new byte[lineWidth * height];
        int k = 0;
        for (int y = 0; y < height; y++) {
            for (int x = 0; x < width; x++) map[k++] = (byte) (blue(pixels[y * width + x]) >>> 7);
            for (int c = width; c < lineWidth; c++) map[k++] = 1;
        }
        return map;
    }

    public static byte[] createRawMonochromeData(byte[] dots, int length) {
        byte[] out = new byte[length];
        int a = 0;
        for (int i = 0; i < length; i++) {
            if (dots[i] == 1) a |= 1 << (7 - (i % 8));
            if (i % 8 == 7) {
                out[i / 8] = (byte) a;
                a = 0;
            }
        }
        return out;
    }
}
