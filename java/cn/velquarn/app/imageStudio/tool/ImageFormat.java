package cn.velquarn.app.imageStudio.tool;

import java.awt.Transparency;
import java.awt.color.ColorSpace;
import java.awt.image.BufferedImage;
import java.awt.image.ComponentColorModel;
import java.awt.image.DataBuffer;
import java.awt.image.DataBufferByte;
import java.awt.image.DataBufferInt;
import java.awt.image.Raster;
import java.awt.image.WritableRaster;
import java.io.IOException;
import java.io.OutputStream;
import java.nio.charset.StandardCharsets;
import java.util.Iterator;
import java.util.Locale;
import javax.imageio.IIOImage;
import javax.imageio.ImageIO;
import javax.imageio.ImageWriteParam;
import javax.imageio.ImageWriter;
import javax.imageio.stream.ImageOutputStream;

/**
 * The file formats the tool writes, chosen by the output's extension. PNG keeps what it
 * can exactly: an all-gray result becomes an 8-bit gray PNG, and alpha is stored only
 * when some pixel is not opaque. JPEG and BMP have no alpha: a result with alpha is laid
 * over the background first (white when the background is none). PBM holds one bit per
 * pixel and is for two-level results only.
 */
public enum ImageFormat {
    PNG("png", true),
    JPEG("jpeg", false),
    BMP("bmp", false),
    PBM("pbm", false);

    /** JPEG quality: high enough that line art and text keep clean edges. */
    static final float JPEG_QUALITY = 0.95f;

    final String imageIoName;
    final boolean hasAlpha;

    ImageFormat(String imageIoName, boolean hasAlpha) {
        this.imageIoName = imageIoName;
        this.hasAlpha = hasAlpha;
    }

    static final String EXTENSIONS = ".png, .jpg or .jpeg, .bmp, .pbm";

    /** The format a file name asks for, or null when its extension names none. */
    public static ImageFormat forName(String name) {
        String n = name.toLowerCase(Locale.ROOT);
        if (n.endsWith(".png")) {
            return PNG;
        }
        if (n.endsWith(".jpg") || n.endsWith(".jpeg")) {
            return JPEG;
        }
        if (n.endsWith(".bmp")) {
            return BMP;
        }
        if (n.endsWith(".pbm")) {
            return PBM;
        }
        return null;
    }

    /** The usual extension, with its dot. */
    public String extension() {
        return this == JPEG ? ".jpg" : "." + imageIoName;
    }

    /**
     * The format for {@code name}, checked before any work: a usage error when the extension
     * names no format, or PBM for a result that is not two-level.
     */
    static ImageFormat require(String method, String name, boolean twoLevel) throws UsageException {
        ImageFormat f = forName(name);
        if (f == null) {
            throw new UsageException(method + ": " + name + ": the extension chooses the format: " + EXTENSIONS);
        }
        if (f == PBM && !twoLevel) {
            throw new UsageException(method + ": " + name + ": PBM holds black and white only; it is for single,"
                    + " ink, dither and print (choose .png, .jpg or .bmp)");
        }
        return f;
    }

    /**
     * Writes {@code p}. {@code keepAlpha} false writes every word opaque (for the methods
     * whose alpha means nothing); formats without alpha lay the picture over
     * {@code background}.
     */
    public void write(Picture p, boolean keepAlpha, Background background, OutputStream rawOut,
            ImageOutputStream imageOut) throws IOException {
        int[] words = opaqueOrNot(p, keepAlpha, background);
        if (this == PBM) {
            rawOut.write(pbm(words, p.width, p.height));
            return;
        }
        boolean gray = isGray(words);
        boolean alpha = hasAlpha && !isOpaque(words);
        BufferedImage image = gray ? grayImage(words, p.width, p.height, alpha) : colourImage(words, p.width,
                p.height, alpha);
        write(image, imageOut);
    }

    /** Writes an image made elsewhere (a contact sheet). */
    public void write(BufferedImage image, ImageOutputStream imageOut) throws IOException {
        Iterator<ImageWriter> writers = ImageIO.getImageWritersByFormatName(imageIoName);
        if (!writers.hasNext()) {
            throw new IOException("no " + imageIoName + " writer in this Java");
        }
        ImageWriter writer = writers.next();
        try {
            writer.setOutput(imageOut);
            ImageWriteParam param = writer.getDefaultWriteParam();
            if (this == JPEG) {
                param.setCompressionMode(ImageWriteParam.MODE_EXPLICIT);
                param.setCompressionQuality(JPEG_QUALITY);
            }
            writer.write(null, new IIOImage(image, null, null), param);
            imageOut.flush();
        } finally {
            writer.dispose();
        }
    }

    private int[] opaqueOrNot(Picture p, boolean keepAlpha, Background background) {
        if (!keepAlpha) {
            int[] words = new int[p.argb.length];
            for (int i = 0; i < words.length; i++) {
                words[i] = p.argb[i] | 0xFF000000;
            }
            return words;
        }
        return hasAlpha ? p.argb : p.over(background.rgbOrWhite()).argb;
    }

    static boolean isGray(int[] words) {
        for (int w : words) {
            int r = w >>> 16 & 0xFF;
            if (r != (w >>> 8 & 0xFF) || r != (w & 0xFF)) {
                return false;
            }
        }
        return true;
    }

    static boolean isOpaque(int[] words) {
        for (int w : words) {
            if (w >>> 24 != 0xFF) {
                return false;
            }
        }
        return true;
    }

    private static BufferedImage grayImage(int[] words, int w, int h, boolean alpha) {
        if (!alpha) {
            BufferedImage image = new BufferedImage(w, h, BufferedImage.TYPE_BYTE_GRAY);
            byte[] data = ((DataBufferByte) image.getRaster().getDataBuffer()).getData();
            for (int i = 0; i < words.length; i++) {
                data[i] = (byte) words[i];
            }
            return image;
        }
        ComponentColorModel cm = new ComponentColorModel(ColorSpace.getInstance(ColorSpace.CS_GRAY), true, false,
                Transparency.TRANSLUCENT, DataBuffer.TYPE_BYTE);
        WritableRaster raster = Raster.createInterleavedRaster(DataBuffer.TYPE_BYTE, w, h, 2, null);
        byte[] data = ((DataBufferByte) raster.getDataBuffer()).getData();
        for (int i = 0; i < words.length; i++) {
            data[2 * i] = (byte) words[i];
            data[2 * i + 1] = (byte) (words[i] >>> 24);
        }
        return new BufferedImage(cm, raster, false, null);
    }

    private static BufferedImage colourImage(int[] words, int w, int h, boolean alpha) {
        BufferedImage image = new BufferedImage(w, h, alpha ? BufferedImage.TYPE_INT_ARGB : BufferedImage.TYPE_INT_RGB);
        int[] data = ((DataBufferInt) image.getRaster().getDataBuffer()).getData();
        System.arraycopy(words, 0, data, 0, words.length);
        return image;
    }

    /**
     * A binary PBM (P4): 1 is black. Each pixel is dark where its blue channel is below 128,
     * the rule by which the print chain makes dots, so the two-level results read the same.
     */
    static byte[] pbm(int[] words, int w, int h) {
        byte[] header = ("P4\n" + w + " " + h + "\n").getBytes(StandardCharsets.US_ASCII);
        int stride = (w + 7) / 8;
        byte[] out = new byte[Math.addExact(header.length, Math.multiplyExact(stride, h))];
        System.arraycopy(header, 0, out, 0, header.length);
        for (int y = 0; y < h; y++) {
            int row = header.length + y * stride;
            for (int x = 0; x < w; x++) {
                if ((words[y * w + x] & 0xFF) < 128) {
                    out[row + (x >>> 3)] |= (byte) (0x80 >>> (x & 7));
                }
            }
        }
        return out;
    }
}
