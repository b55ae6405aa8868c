package cn.velquarn.app.imageStudio.tool;

import java.awt.color.ColorSpace;
import java.awt.image.BufferedImage;
import java.io.ByteArrayInputStream;
import java.io.IOException;
import java.io.InputStream;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.util.ArrayList;
import java.util.Iterator;
import java.util.List;
import javax.imageio.ImageIO;
import javax.imageio.ImageReader;
import javax.imageio.stream.ImageInputStream;

/**
 * Reads a picture strictly: a file, or standard input for "-". Whatever the image reader
 * warns about (a truncated or damaged JPEG, which it would otherwise fill with gray) is an
 * error, and so is a CMYK or YCCK JPEG, whose colours the JDK's reader does not convert
 * the way the programs that wrote it meant.
 */
public final class PictureReader {
    /** The name that stands for standard input and standard output. */
    public static final String STREAM = "-";

    private PictureReader() {}

    /** How a file name or "-" appears in messages. */
    static String shown(String name) {
        return STREAM.equals(name) ? "standard input" : name;
    }

    public static Picture read(String name, InputStream stdin) throws Failure {
        if (STREAM.equals(name)) {
            byte[] bytes;
            try {
                bytes = stdin.readAllBytes();
            } catch (IOException e) {
                throw Failure.of(shown(name), e);
            }
            if (bytes.length == 0) {
                throw new Failure(shown(name), "empty, no picture was given");
            }
            return decode(shown(name), () -> ImageIO.createImageInputStream(new ByteArrayInputStream(bytes)));
        }
        Path file = Paths.get(name);
        if (!Files.exists(file)) {
            throw new Failure(name, "no such file");
        }
        if (Files.isDirectory(file)) {
            throw new Failure(name, "is a folder, not a picture");
        }
        if (!Files.isReadable(file)) {
            throw new Failure(name, "permission denied");
        }
        return decode(name, () -> ImageIO.createImageInputStream(file.toFile()));
    }

    /** Width × height from the file's header, without decoding it; 0 when it cannot be read. */
    static long pixelCount(String name) {
        try (ImageInputStream in = ImageIO.createImageInputStream(Paths.get(name).toFile())) {
            Iterator<ImageReader> readers = in == null ? null : ImageIO.getImageReaders(in);
            if (readers == null || !readers.hasNext()) {
                return 0;
            }
            ImageReader reader = readers.next();
            try {
                reader.setInput(in, true, true);
                return (long) reader.getWidth(0) * reader.getHeight(0);
            } finally {
                reader.dispose();
            }
        } catch (IOException | RuntimeException e) {
            return 0;
        }
    }

    private interface Source {
        ImageInputStream open() throws IOException;
    }

    private static Picture decode(String name, Source source) throws Failure {
        BufferedImage image;
        String format = "picture";
        List<String> warnings = new ArrayList<>();
        try (ImageInputStream in = source.open()) {
            if (in == null) {
                throw new Failure(name, "cannot be opened");
            }
            Iterator<ImageReader> readers = ImageIO.getImageReaders(in);
            if (!readers.hasNext()) {
                throw new Failure(name, "not a PNG or JPEG picture that can be read (BMP and GIF are read too)");
            }
            ImageReader reader = readers.next();
            format = reader.getFormatName().toUpperCase(java.util.Locale.ROOT);
            try {
                reader.setInput(in, true, true);
                reader.addIIOReadWarningListener((r, warning) -> warnings.add(warning));
                long pixels = (long) reader.getWidth(0) * reader.getHeight(0);
                if (pixels > Integer.MAX_VALUE) {
                    throw new Failure(name, "the picture is too large (" + reader.getWidth(0) + " x "
                            + reader.getHeight(0) + " pixels; at most " + Integer.MAX_VALUE + " in all)");
                }
                image = reader.read(0);
            } finally {
                reader.dispose();
            }
        } catch (Failure f) {
            throw f;
        } catch (IOException | RuntimeException e) {
            throw new Failure(name, "damaged or truncated " + format + " data (" + Failure.describe(e) + ")", e);
        }
        if (!warnings.isEmpty()) {
            throw new Failure(name, "damaged or truncated " + format + " data (" + String.join("; ", warnings) + ")");
        }
        int space = image.getColorModel().getColorSpace().getType();
        if (space == ColorSpace.TYPE_CMYK || space == ColorSpace.TYPE_4CLR
                || image.getColorModel().getNumColorComponents() == 4) {
            throw new Failure(name, "a CMYK (or YCCK) " + format + ", which the tool does not convert exactly;"
                    + " save it as RGB first");
        }
        return Picture.of(image);
    }
}
