package cn.velquarn.app.imageStudio.tool;

import cn.velquarn.app.imageStudio.BitmapJniUtil;

/**
 * The print chain: a picture laid over white and fitted to the printer's line, made
 * two-level, turned into one byte per dot padded to the line width, and packed to one bit
 * per dot.
 */
public final class PrintJob {
    /** Dots per line of a 58 mm thermal printer. */
    public static final int DEFAULT_LINE_WIDTH = 384;

    /** How the picture is made two-level before it becomes dots. */
    public enum Mode {
        /** Error diffusion of the green channel: photographs and gradients. */
        DITHER,
        /** Channel sum over 380: sharp text. */
        SINGLE,
        /** Luma threshold at 127: sharp text, saturated colours by brightness. */
        INK;

        public String command() {
            return name().toLowerCase(java.util.Locale.ROOT);
        }
    }

    /** The packed raster and its geometry. */
    public static final class Raster {
        public final byte[] packed;
        public final int lineWidth;
        public final int height;

        Raster(byte[] packed, int lineWidth, int height) {
            this.packed = packed;
            this.lineWidth = lineWidth;
            this.height = height;
        }
    }

    public final int lineWidth;
    public final Mode mode;
    public final boolean fit;
    /** A narrower picture in the middle of the line rather than at its left end. */
    public final boolean center;

    public PrintJob(int lineWidth, Mode mode, boolean fit) {
        this(lineWidth, mode, fit, false);
    }

    public PrintJob(int lineWidth, Mode mode, boolean fit, boolean center) {
        this.lineWidth = lineWidth;
        this.mode = mode;
        this.fit = fit;
        this.center = center;
    }

    /**
     * The picture as the printer gets it: over white (transparent pixels print as paper),
     * and with {@code fit} scaled to the line width. Without {@code fit} a picture wider
     * than the line is refused; a narrower one is left for the library to pad.
     */
    public Picture prepare(Picture p) throws UsageException {
        Picture opaque = p.overWhite();
        if (fit) {
            opaque = opaque.scaledToWidth(lineWidth);
        } else if (p.width > lineWidth) {
            throw new UsageException("the picture is " + p.width + " pixels wide, wider than the line width "
                    + lineWidth + "; pass --fit to scale it to the line, or a larger --line-width");
        }
        if ((long) lineWidth * opaque.height > Integer.MAX_VALUE) {
            throw new UsageException("line width " + lineWidth + " x " + opaque.height
                    + " rows is more dots than one raster can hold");
        }
        return opaque;
    }

    /** The two-level picture the chain prints (alpha 0 words for dither, opaque otherwise). */
    public int[] twoLevel(Picture prepared) {
        int[] pixels = prepared.argb.clone();
        switch (mode) {
            case SINGLE:
                return BitmapJniUtil.convertSingle(pixels, prepared.width, prepared.height);
            case INK:
                return BitmapJniUtil.convertInk(pixels, prepared.width, prepared.height);
            default:
                return BitmapJniUtil.doDither(pixels, prepared.width, prepared.height);
        }
    }

    /** Runs the whole chain on a prepared picture. */
    public Raster raster(Picture prepared) {
        int[] levels = twoLevel(prepared);
        int width = prepared.width;
        int margin = center ? (lineWidth - width) / 2 : 0;
        if (margin > 0) {
            levels = withPaperOnTheLeft(levels, width, prepared.height, margin);
            width += margin;
        }
        byte[] map = BitmapJniUtil.convertArgbToGrayscale(levels, width, prepared.height, lineWidth);
        byte[] packed = BitmapJniUtil.createRawMonochromeData(map, map.length);
        return new Raster(packed, lineWidth, prepared.height);
    }

    /**
     * The two-level rows moved {@code margin} dots to the right, white words before them.
     * The shift comes after the two-level step, so a centred picture has exactly the dots of
     * the left-aligned one; the library pads the rest of each line with paper.
     */
    static int[] withPaperOnTheLeft(int[] levels, int width, int height, int margin) {
        int wide = width + margin;
        int[] out = new int[Math.multiplyExact(wide, height)];
        for (int y = 0; y < height; y++) {
            java.util.Arrays.fill(out, y * wide, y * wide + margin, 0xFFFFFFFF);
            System.arraycopy(levels, y * width, out, y * wide + margin, width);
        }
        return out;
    }

    /** The printed dots as a picture, decoded back from the packed raster. */
    public static Picture preview(Raster r) {
        return new Picture(r.lineWidth, r.height, PrintRaster.preview(r.packed, r.lineWidth, r.height));
    }
}
