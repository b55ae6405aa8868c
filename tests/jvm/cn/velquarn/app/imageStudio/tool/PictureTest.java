package cn.velquarn.app.imageStudio.tool;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.awt.image.BufferedImage;
import java.io.IOException;
import java.nio.file.Files;
import java.nio.file.Path;
import javax.imageio.ImageIO;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.io.TempDir;

class PictureTest {
    @TempDir
    Path dir;

    @Test
    void overWhiteMakesTransparentPaperAndBlendsTheRest() {
        int[] words = {0x00000000, 0x00123456, 0xFF123456, 0x80000000, 0x80FF0000, 0x01000000};
        int[] expected = {0xFFFFFFFF, 0xFFFFFFFF, 0xFF123456, 0xFF7F7F7F, 0xFFFF7F7F, 0xFFFEFEFE};
        assertArrayEquals(expected, new Picture(6, 1, words).overWhite().argb);
    }

    @Test
    void scalingToTheLineKeepsTheAspectRatio() {
        int[][] cases = {
            // width, height, target width, expected height
            {800, 200, 384, 96},
            {100, 3, 384, 12},
            {1000, 1, 384, 1},
            {384, 50, 384, 50},
        };
        for (int[] c : cases) {
            Picture p = new Picture(c[0], c[1], new int[c[0] * c[1]]).scaledToWidth(c[2]);
            assertEquals(c[2], p.width);
            assertEquals(c[3], p.height, c[0] + " x " + c[1]);
        }
    }

    @Test
    void grayPngKeepsItsLevels() throws IOException {
        // getRGB would brighten them (128 to 188) through a linear gray colour space.
        BufferedImage gray = new BufferedImage(3, 1, BufferedImage.TYPE_BYTE_GRAY);
        gray.getRaster().setSamples(0, 0, 3, 1, 0, new int[] {0, 128, 255});
        Path file = dir.resolve("gray.png");
        ImageIO.write(gray, "png", file.toFile());
        assertArrayEquals(new int[] {0xFF000000, 0xFF808080, 0xFFFFFFFF}, Picture.read(file).argb);
    }

    @Test
    void pngWithAlphaRoundTripsExactly() throws IOException {
        int[] words = {0x00123456, 0x80FEDCBA, 0xFF000000, 0x7F010203};
        Path file = dir.resolve("alpha.png");
        new Picture(2, 2, words).writePng(file, true);
        assertArrayEquals(words, Picture.read(file).argb);
        new Picture(2, 2, words).writePng(file, false);
        assertArrayEquals(new int[] {0xFF123456, 0xFFFEDCBA, 0xFF000000, 0xFF010203}, Picture.read(file).argb);
    }

    @Test
    void unreadableInputsSayWhy() throws IOException {
        Path text = Files.writeString(dir.resolve("notes.png"), "not a picture");
        String[][] cases = {
            {dir.resolve("missing.png").toString(), "no such file"},
            {text.toString(), "not a PNG or JPEG"},
            {dir.toString(), "is a folder"},
        };
        for (String[] c : cases) {
            IOException e = assertThrows(IOException.class, () -> Picture.read(Path.of(c[0])));
            assertTrue(e.getMessage().contains(c[1]), e.getMessage());
        }
    }

    @Test
    void samplePictureIsDrawnTheSameEveryTimeAndFitsTheLine() {
        Picture a = SamplePicture.create();
        assertEquals(PrintJob.DEFAULT_LINE_WIDTH, a.width);
        assertArrayEquals(a.argb, SamplePicture.create().argb);
        long distinct = java.util.Arrays.stream(a.argb).distinct().count();
        assertTrue(distinct > 1000, "a varied picture, got " + distinct + " colours");
    }
}
