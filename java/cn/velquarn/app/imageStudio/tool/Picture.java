package cn.velquarn.app.imageStudio.tool;

import java.awt.Graphics2D;
import java.awt.Image;
import java.awt.RenderingHints;
import java.awt.color.ColorSpace;
import java.awt.image.BufferedImage;
import java.awt.image.ColorModel;
import java.awt.image.ComponentColorModel;
import java.awt.image.Raster;
import java.io.File;
import java.io.IOException;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.Arrays;
import javax.imageio.ImageIO;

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

    /** Reads a PNG or JPEG file. */
    public static Picture read(Path file) throws IOException {
        if (!Files.exists(file)) {
            throw new IOException(file + ": no such file");
        }
        if (Files.isDirectory(file)) {
            throw new IOException(file + ": is a directory, not a picture");
        }
        BufferedImage image;
        try {
            image = ImageIO.read(file.toFile());
        } catch (IOException | RuntimeException e) {
            throw new IOException(file + ": cannot read the picture (" + e.getMessage() + ")", e);
        }
        if (image == null) {
            throw new IOException(file + ": not a PNG or JPEG picture that can be read");
        }
        if ((long) image.getWidth() * image.getHeight() > Integer.MAX_VALUE) {
            throw new IOException(file + ": the picture is too large");
        }
        return of(image);
    }

    /** The picture as a BufferedImage, keeping alpha or forcing every word opaque. */
    public BufferedImage toImage(boolean keepAlpha) {
        BufferedImage image = new BufferedImage(width, height,
                keepAlpha ? BufferedImage.TYPE_INT_ARGB : BufferedImage.TYPE_INT_RGB);
        int[] words = keepAlpha ? argb : Arrays.stream(argb).map(w -> w | 0xFF000000).toArray();
        image.setRGB(0, 0, width, height, words, 0, width);
        return image;
    }

    /** Writes a PNG, with an alpha channel only when {@code keepAlpha}. */
    public void writePng(Path file, boolean keepAlpha) throws IOException {
        writePng(toImage(keepAlpha), file);
    }

    public static void writePng(BufferedImage image, Path file) throws IOException {
        Path parent = file.toAbsolutePath().getParent();
        if (parent != null && !Files.isDirectory(parent)) {
            throw new IOException(file + ": cannot write, the folder " + parent + " does not exist");
        }
        File target = file.toFile();
        try {
            if (!ImageIO.write(image, "png", target)) {
                throw new IOException(file + ": no PNG writer available");
            }
        } catch (IOException e) {
            throw new IOException(file + ": cannot write (" + e.getMessage() + ")", e);
        }
    }

    /**
     * The picture laid over white paper: every word opaque, colour c × a/255 + 255 × (1 − a/255)
     * rounded to the nearest level, so transparent pixels become white.
     */
    public Picture overWhite() {
        int[] out = new int[argb.length];
        for (int i = 0; i < argb.length; i++) {
            int w = argb[i];
            int a = w >>> 24;
            int r = blend(w >>> 16 & 0xFF, a);
            int g = blend(w >>> 8 & 0xFF, a);
            int b = blend(w & 0xFF, a);
            out[i] = 0xFF000000 | r << 16 | g << 8 | b;
        }
        return withPixels(out);
    }

    private static int blend(int c, int a) {
        return (c * a + 255 * (255 - a) + 127) / 255;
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
