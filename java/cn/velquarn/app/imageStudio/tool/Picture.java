package cn.velquarn.app.imageStudio.tool;

import java.awt.Graphics2D;
import java.awt.Image;
import java.awt.RenderingHints;
import java.awt.color.ColorSpace;
import java.awt.image.BufferedImage;
import java.awt.image.ColorModel;
import java.awt.image.ComponentColorModel;
import java.awt.image.Raster;
import java.io.InputStream;
import java.io.OutputStream;
import java.io.IOException;
import java.nio.file.Path;
import java.util.Arrays;

/**
 * A picture as packed ARGB words, row by row, the layout of {@code BufferedImage.getRGB}
 * and Android's {@code Bitmap.getPixels}.
 */
public final class Picture {
    public final int width;
    public final int height;
    public final int[] argb;

    public Picture(int width, int height, int[] argb) {
        if (width < 1 || height < 1 || argb.length != (long) width * height) {
            throw new IllegalArgumentException(
                    "a " + width + " x " + height + " picture needs " + (long) width * height + " words");
        }
        this.width = width;
        this.height = height;
        this.argb = argb;
    }

    public Picture copy() {
        return new Picture(width, height, argb.clone());
    }

    public Picture withPixels(int[] pixels) {
        return new Picture(width, height, pixels);
    }

    public static Picture of(BufferedImage image) {
        int w = image.getWidth();
        int h = image.getHeight();
        ColorModel cm = image.getColorModel();
        if (cm instanceof ComponentColorModel && cm.getColorSpace().getType() == ColorSpace.TYPE_GRAY) {
            return ofGray(image.getRaster(), cm.hasAlpha(), w, h);
        }
        return new Picture(w, h, image.getRGB(0, 0, w, h, null, 0, w));
    }

    // getRGB converts gray images through a linear gray colour space and brightens every
    // level (128 comes back as 188); a gray PNG's samples are meant as sRGB levels, so they
    // are taken from the raster as they stand.
    private static Picture ofGray(Raster raster, boolean hasAlpha, int w, int h) {
        int[] out = new int[Math.multiplyExact(w, h)];
        int grayMax = (1 << raster.getSampleModel().getSampleSize(0)) - 1;
        int alphaMax = hasAlpha ? (1 << raster.getSampleModel().getSampleSize(1)) - 1 : 1;
        for (int y = 0; y < h; y++) {
            for (int x = 0; x < w; x++) {
                int v = scale(raster.getSample(x, y, 0), grayMax);
                int a = hasAlpha ? scale(raster.getSample(x, y, 1), alphaMax) : 255;
                out[y * w + x] = a << 24 | v * 0x010101;
            }
        }
        return new Picture(w, h, out);
    }

    private static int scale(int sample, int max) {
        return max == 255 ? sample : (int) ((sample * 255L * 2 + max) / (2L * max));
    }

    /** Reads a picture file strictly (see {@link PictureReader}). */
    public static Picture read(Path file) throws IOException {
        return PictureReader.read(file.toString(), InputStream.nullInputStream());
    }

    /** The picture as a BufferedImage, keeping alpha or forcing every word opaque. */
    public BufferedImage toImage(boolean keepAlpha) {
        BufferedImage image = new BufferedImage(width, height,
                keepAlpha ? BufferedImage.TYPE_INT_ARGB : BufferedImage.TYPE_INT_RGB);
        int[] words = keepAlpha ? argb : Arrays.stream(argb).map(w -> w | 0xFF000000).toArray();
        image.setRGB(0, 0, width, height, words, 0, width);
        return image;
    }

    /** Writes a PNG, with an alpha channel only when {@code keepAlpha} and some pixel needs it. */
    public void writePng(Path file, boolean keepAlpha) throws IOException {
        try (OutputSet outputs = new OutputSet(OutputStream.nullOutputStream())) {
            OutputSet.Output o;
            try {
                o = outputs.add(file.toString());
            } catch (UsageException e) {
                throw new IOException(e.getMessage(), e);
            }
            outputs.check();
            o.writePicture(ImageFormat.PNG, this, keepAlpha, Background.WHITE);
            outputs.commit();
        }
    }

    /**
     * The picture laid over white paper: every word opaque, colour c × a/255 + 255 × (1 − a/255)
     * rounded to the nearest level, so transparent pixels become white.
     */
    public Picture overWhite() {
        return over(0xFFFFFF);
    }

    /**
     * The picture laid over the colour {@code rgb} (0xRRGGBB): every word opaque, each channel
     * c × a/255 + background × (1 − a/255) rounded to the nearest level.
     */
    public Picture over(int rgb) {
        int br = rgb >>> 16 & 0xFF;
        int bg = rgb >>> 8 & 0xFF;
        int bb = rgb & 0xFF;
        int[] out = new int[argb.length];
        for (int i = 0; i < argb.length; i++) {
            int w = argb[i];
            int a = w >>> 24;
            if (a == 255) {
                out[i] = w;
                continue;
            }
            int r = blend(w >>> 16 & 0xFF, br, a);
            int g = blend(w >>> 8 & 0xFF, bg, a);
            int b = blend(w & 0xFF, bb, a);
            out[i] = 0xFF000000 | r << 16 | g << 8 | b;
        }
        return withPixels(out);
    }

    private static int blend(int c, int background, int a) {
        return (c * a + background * (255 - a) + 127) / 255;
    }

    /**
     * The picture scaled to {@code targetWidth} columns, keeping the aspect ratio (the
     * height rounded, at least 1). Alpha is dropped: call it on an opaque picture.
     */
    public Picture scaledToWidth(int targetWidth) {
        if (targetWidth == width) {
            return copy();
        }
        int targetHeight = (int) Math.max(1, Math.round((double) height * targetWidth / width));
        BufferedImage source = toImage(false);
        BufferedImage target = new BufferedImage(targetWidth, targetHeight, BufferedImage.TYPE_INT_RGB);
        Graphics2D g = target.createGraphics();
        if (targetWidth < width) {
            // Averaging every source pixel keeps fine detail from aliasing when shrinking.
            Image scaled = source.getScaledInstance(targetWidth, targetHeight, Image.SCALE_AREA_AVERAGING);
            g.drawImage(scaled, 0, 0, null);
        } else {
            g.setRenderingHint(RenderingHints.KEY_INTERPOLATION, RenderingHints.VALUE_INTERPOLATION_BICUBIC);
            g.drawImage(source, 0, 0, targetWidth, targetHeight, null);
        }
        g.dispose();
        return of(target);
    }
}
