package cn.velquarn.app.imageStudio.tool;

import static org.junit.jupiter.api.Assertions.assertAll;
import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;
import static org.junit.jupiter.api.Assumptions.assumeTrue;

import cn.velquarn.app.imageStudio.BitmapJniUtil;
import java.io.ByteArrayOutputStream;
import java.io.IOException;
import java.io.PrintStream;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.List;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.io.TempDir;

class ImageStudioTest {
    @TempDir
    Path dir;

    /** One run of the tool: exit code and what it printed. */
    static final class Run {
        final int code;
        final String out;
        final String err;

        Run(int code, String out, String err) {
            this.code = code;
            this.out = out;
            this.err = err;
        }

        @Override
        public String toString() {
            return "exit " + code + "\nstdout: " + out + "\nstderr: " + err;
        }
    }

    static Run run(String... args) {
        ByteArrayOutputStream out = new ByteArrayOutputStream();
        ByteArrayOutputStream err = new ByteArrayOutputStream();
        int code = ImageStudio.run(args, new PrintStream(out, true, StandardCharsets.UTF_8),
                new PrintStream(err, true, StandardCharsets.UTF_8));
        return new Run(code, out.toString(StandardCharsets.UTF_8), err.toString(StandardCharsets.UTF_8));
    }

    private String path(String name) {
        return dir.resolve(name).toString();
    }

    private static boolean libraryHas(Runnable call) {
        try {
            call.run();
            return true;
        } catch (UnsatisfiedLinkError e) {
            return false;
        }
    }

    @Test
    void badCommandLinesAreUsageErrorsWithAClearMessage() throws IOException {
        Path picture = dir.resolve("in.png");
        new Picture(4, 2, new int[8]).writePng(picture, false);
        String in = picture.toString();
        String out = path("out.png");
        String[][] cases = {
            // expected text on stderr, then the arguments
            {"Usage: imagestudio"},
            {"unknown method 'blur'", "blur", out},
            {"unknown option --radius", "gray", "--radius", "2", out},
            {"OUT is missing", "negative"},
            {"too many arguments", "ink", in, out, path("third.png")},
            {"--radius needs a whole number, got 'two'", "word-enhance", "--radius", "two", out},
            {"--radius must be 0 or more, got -1", "image-enhance", "--radius=-1", out},
            {"--max-gain needs a value", "word-enhance", out, "--max-gain"},
            {"--light-edges takes no value", "stroke", "--light-edges=yes", out},
            {"--line-width must be from 1 to 65535, got 0", "print", "--line-width", "0"},
            {"--line-width must be from 1 to 65535, got 99999999999", "print", "--line-width", "99999999999"},
            {"--mode must be dither, single or ink, got 'gray'", "print", "--mode", "gray"},
            {"--pbm given twice", "print", "--pbm", out, "--pbm", out},
            {"no method 'blur'", "help", "blur"},
        };
        for (String[] c : cases) {
            String[] args = java.util.Arrays.copyOfRange(c, 1, c.length);
            Run r = run(args);
            assertAll(String.join(" ", args),
                    () -> assertEquals(ImageStudio.USAGE, r.code, r.toString()),
                    () -> assertTrue(r.err.contains(c[0]), r.toString()));
        }
        assertTrue(Files.notExists(dir.resolve("out.png")));
    }

    @Test
    void filesThatCannotBeReadOrWrittenFailWithExitOne() throws IOException {
        Path text = Files.writeString(dir.resolve("text.jpg"), "hello");
        Path picture = dir.resolve("in.png");
        new Picture(4, 2, new int[8]).writePng(picture, false);
        String[][] cases = {
            {"no such file", "gray", path("missing.png"), path("out.png")},
            {"not a PNG or JPEG", "negative", text.toString(), path("out.png")},
            {"does not exist", "single", picture.toString(), path("no/such/folder/out.png")},
        };
        for (String[] c : cases) {
            Run r = run(java.util.Arrays.copyOfRange(c, 1, c.length));
            assertAll(c[1], () -> assertEquals(ImageStudio.FAILED, r.code, r.toString()),
                    () -> assertTrue(r.err.contains(c[0]), r.toString()));
        }
    }

    @Test
    void helpIsOfferedOverallAndPerMethod() {
        Run overall = run("--help");
        assertEquals(ImageStudio.OK, overall.code);
        assertTrue(overall.out.contains("IMAGESTUDIO_NATIVE_LOG=1"), overall.out);
        for (String[] args : new String[][] {{"help", "print"}, {"print", "--help"}}) {
            Run r = run(args);
            assertEquals(ImageStudio.OK, r.code);
            assertTrue(r.out.contains("dark dot = 1") && r.out.contains("at most 255"), r.out);
        }
        Run word = run("word-enhance", "-h");
        assertTrue(word.out.contains("ONLY THE BLUE CHANNEL") && word.out.contains("--gray"), word.out);
    }

    /** The library's own result for a picture, computed on copies. */
    interface Direct {
        int[] apply(int[] pixels, int width, int height);
    }

    @Test
    void everyMethodOnTheSampleMatchesTheLibrary() throws IOException {
        Picture sample = SamplePicture.create();
        Object[][] cases = {
            // tool arguments before OUT, the same call made directly, whether alpha is kept
            {new String[] {"gray"}, (Direct) BitmapJniUtil::convertGray, true},
            {new String[] {"single"}, (Direct) BitmapJniUtil::convertSingle, false},
            {new String[] {"ink"}, (Direct) BitmapJniUtil::convertInk, false},
            {new String[] {"negative"}, (Direct) BitmapJniUtil::convertNegative, true},
            {new String[] {"relief"}, (Direct) BitmapJniUtil::convertRelief, true},
            {new String[] {"stroke"},
                (Direct) (p, w, h) -> BitmapJniUtil.convertStrokeByArr(p, new int[p.length], w, h, false), false},
            {new String[] {"stroke", "--light-edges"},
                (Direct) (p, w, h) -> BitmapJniUtil.convertStrokeByArr(p, new int[p.length], w, h, true), false},
            {new String[] {"sketch"}, (Direct) (p, w, h) -> BitmapJniUtil.convertSketch(new int[p.length], p, w, h),
                false},
            {new String[] {"word-enhance", "--gray", "--radius", "1", "--max-gain", "4"},
                (Direct) (p, w, h) -> {
                    int[] gray = BitmapJniUtil.convertGray(p, w, h);
                    return BitmapJniUtil.wordEnhance(gray, gray.clone(), w, h, 1, 4);
                }, true},
            {new String[] {"image-enhance", "--radius=1", "--max-gain=-2"},
                (Direct) (p, w, h) -> BitmapJniUtil.ImageEnhance(p, p.clone(), w, h, 1, -2), true},
            {new String[] {"dither"}, (Direct) BitmapJniUtil::doDither, false},
        };
        List<String> skipped = new ArrayList<>();
        for (Object[] c : cases) {
            String[] args = (String[]) c[0];
            int[] expected;
            try {
                expected = ((Direct) c[1]).apply(sample.argb.clone(), sample.width, sample.height);
            } catch (UnsatisfiedLinkError e) {
                skipped.add(args[0]);
                continue;
            }
            if (!(Boolean) c[2]) {
                expected = java.util.Arrays.stream(expected).map(v -> v | 0xFF000000).toArray();
            }
            Path out = dir.resolve(String.join("_", args) + ".png");
            List<String> words = new ArrayList<>(List.of(args));
            words.add(out.toString());
            Run r = run(words.toArray(new String[0]));
            assertEquals(ImageStudio.OK, r.code, r.toString());
            assertArrayEquals(expected, Picture.read(out).argb, String.join(" ", args));
        }
        assertTrue(java.util.Collections.disjoint(skipped, List.of("gray", "single", "ink", "negative")),
                "the tone filters are always there; skipped " + skipped);
    }

    @Test
    void negativeOfAFileKeepsItsAlpha() throws IOException {
        int[] words = {0x00000000, 0x80FF0000, 0xFF00FF00, 0x400A0B0C, 0xFFFFFFFF, 0x12345678};
        Path in = dir.resolve("alpha.png");
        new Picture(3, 2, words).writePng(in, true);
        Path out = dir.resolve("negative.png");
        assertEquals(ImageStudio.OK, run("negative", in.toString(), out.toString()).code);
        int[] expected = {0x00FFFFFF, 0x8000FFFF, 0xFFFF00FF, 0x40F5F4F3, 0xFF000000, 0x12CBA987};
        assertArrayEquals(expected, Picture.read(out).argb);
    }

    @Test
    void wordEnhanceShowsThePictureWhereItWritesNothing() throws IOException {
        assumeTrue(libraryHas(() -> BitmapJniUtil.wordEnhance(new int[1], new int[1], 1, 1, 0, 0)),
                "the library has no wordEnhance yet");
        // Half-transparent white 5 x 5 with a black pixel at (2, 2), radius 1, gain 3: the
        // method writes opaque white at (1, 1), (2, 1), (1, 2) and opaque black at (2, 2);
        // everything else shows the picture as it was.
        int[] words = new int[25];
        java.util.Arrays.fill(words, 0x80FFFFFF);
        words[12] = 0x80000000;
        int[] expected = words.clone();
        expected[6] = 0xFFFFFFFF;
        expected[7] = 0xFFFFFFFF;
        expected[11] = 0xFFFFFFFF;
        expected[12] = 0xFF000000;
        Path in = dir.resolve("text.png");
        new Picture(5, 5, words).writePng(in, true);
        Path out = dir.resolve("enhanced.png");
        Run r = run("word-enhance", "--radius", "1", "--max-gain", "3", in.toString(), out.toString());
        assertEquals(ImageStudio.OK, r.code, r.toString());
        assertArrayEquals(expected, Picture.read(out).argb);
    }

    @Test
    void printWritesEveryOutputOfTheChain() throws IOException {
        assumeTrue(libraryHas(() -> BitmapJniUtil.createRawMonochromeData(new byte[0], 0))
                && libraryHas(() -> BitmapJniUtil.convertArgbToGrayscale(new int[0], 0, 0, 0)),
                "the library has no print chain yet");
        // 10 x 2 in mode single on a 12-dot line. Row 0: black at 0, 2, 8; row 1: black at 0
        // and a transparent black pixel at 5, which must print as paper.
        int k = 0xFF000000;
        int w = 0xFFFFFFFF;
        int[] words = {
            k, w, k, w, w, w, w, w, k, w,
            k, w, w, w, w, 0x00000000, w, w, w, w,
        };
        Path in = dir.resolve("receipt.png");
        new Picture(10, 2, words).writePng(in, true);
        Run r = run("print", in.toString(), "--line-width", "12", "--mode", "single",
                "--raster", path("r.bin"), "--pbm", path("r.pbm"), "--preview", path("r.png"),
                "--escpos", path("r.escpos"));
        assertEquals(ImageStudio.OK, r.code, r.toString());

        byte[] raster = new byte[24];
        raster[0] = 0x5F;
        raster[1] = 0x77;
        raster[2] = (byte) 0xFF;
        assertArrayEquals(raster, Files.readAllBytes(dir.resolve("r.bin")));
        byte[] dark = {(byte) 0xA0, (byte) 0x80, (byte) 0x80, 0x00};
        ByteArrayOutputStream pbm = new ByteArrayOutputStream();
        pbm.writeBytes("P4\n12 2\n".getBytes(StandardCharsets.US_ASCII));
        pbm.writeBytes(dark);
        assertArrayEquals(pbm.toByteArray(), Files.readAllBytes(dir.resolve("r.pbm")));
        ByteArrayOutputStream escpos = new ByteArrayOutputStream();
        escpos.writeBytes(new byte[] {0x1D, 0x76, 0x30, 0, 2, 0, 2, 0});
        escpos.writeBytes(dark);
        assertArrayEquals(escpos.toByteArray(), Files.readAllBytes(dir.resolve("r.escpos")));
        int[] preview = {
            k, w, k, w, w, w, w, w, k, w, w, w,
            k, w, w, w, w, w, w, w, w, w, w, w,
        };
        assertArrayEquals(preview, Picture.read(dir.resolve("r.png")).argb);
    }

    @Test
    void printRefusesAPictureWiderThanTheLineUnlessFitted() throws IOException {
        Path in = dir.resolve("wide.png");
        new Picture(20, 4, new int[80]).writePng(in, false);
        Run refused = run("print", in.toString(), "--line-width", "12", "--pbm", path("wide.pbm"));
        assertEquals(ImageStudio.USAGE, refused.code, refused.toString());
        assertTrue(refused.err.contains("wider than the line width 12") && refused.err.contains("--fit"),
                refused.toString());
        assertTrue(Files.notExists(dir.resolve("wide.pbm")));

        assumeTrue(libraryHas(() -> BitmapJniUtil.doDither(new int[0], 0, 0))
                && libraryHas(() -> BitmapJniUtil.createRawMonochromeData(new byte[0], 0))
                && libraryHas(() -> BitmapJniUtil.convertArgbToGrayscale(new int[0], 0, 0, 0)),
                "the library has no print chain yet");
        Run fitted = run("print", in.toString(), "--line-width", "12", "--fit", "--pbm", path("wide.pbm"));
        assertEquals(ImageStudio.OK, fitted.code, fitted.toString());
        byte[] pbm = Files.readAllBytes(dir.resolve("wide.pbm"));
        // black picture, 12 x 2 after fitting: every dot printed
        byte[] expected = {'P', '4', '\n', '1', '2', ' ', '2', '\n', -1, (byte) 0xF0, -1, (byte) 0xF0};
        assertArrayEquals(expected, pbm);
    }

    @Test
    void printWithoutOutputOptionsWritesAllIntoTheOutDir() throws IOException {
        assumeTrue(libraryHas(() -> BitmapJniUtil.doDither(new int[0], 0, 0))
                && libraryHas(() -> BitmapJniUtil.createRawMonochromeData(new byte[0], 0))
                && libraryHas(() -> BitmapJniUtil.convertArgbToGrayscale(new int[0], 0, 0, 0)),
                "the library has no print chain yet");
        Path in = dir.resolve("photo.jpg.png");
        new Picture(4, 3, new int[12]).writePng(in, false);
        Path outDir = Files.createDirectory(dir.resolve("printed"));
        Run r = run("print", in.toString(), "--out-dir", outDir.toString());
        assertEquals(ImageStudio.OK, r.code, r.toString());
        for (String f : new String[] {"photo.jpg.raster.bin", "photo.jpg.pbm", "photo.jpg.preview.png",
                "photo.jpg.escpos.bin"}) {
            assertTrue(Files.exists(outDir.resolve(f)), f + "\n" + r);
        }
        assertEquals(384 * 3, Files.size(outDir.resolve("photo.jpg.raster.bin")));
    }

    @Test
    void demoWritesAPictureForEveryMethodTheLibraryHas() throws IOException {
        Path demo = dir.resolve("demo");
        Run r = run("demo", demo.toString());
        assertEquals(ImageStudio.OK, r.code, r.toString());
        for (String f : new String[] {"sample.png", "gray.png", "single.png", "ink.png", "negative.png", "sheet.png"}) {
            assertTrue(Files.exists(demo.resolve(f)), f + "\n" + r);
        }
        String[][] others = {
            {"relief.png", "relief"}, {"stroke.png", "stroke"}, {"stroke-light-edges.png", "stroke --light-edges"},
            {"sketch.png", "sketch"}, {"word-enhance.png", "word-enhance --gray"},
            {"image-enhance.png", "image-enhance"}, {"dither.png", "dither"}, {"print.pbm", "print"},
        };
        for (String[] o : others) {
            assertTrue(Files.exists(demo.resolve(o[0])) != r.err.contains("skipped " + o[1] + ":"),
                    o[0] + " is either written or skipped with a note\n" + r);
        }
        assertTrue(r.err.contains(demo.resolve("sheet.png").toString()), r.toString());
    }

    @Test
    void sheetShowsTheInputAndEveryMethod() throws IOException {
        Path in = dir.resolve("in.png");
        new Picture(40, 30, new int[1200]).writePng(in, false);
        Path out = dir.resolve("sheet.png");
        Run r = run("sheet", in.toString(), out.toString());
        assertEquals(ImageStudio.OK, r.code, r.toString());
        assertTrue(r.err.contains("(13 pictures)"), r.toString());
        assertTrue(Files.size(out) > 0);
    }

    @Test
    void sheetSizeReducesTheSampleBeforeTheMethodsRun() throws IOException {
        // The sample is 384 x 320. Cells are as large as the largest tile, four to a row
        // (13 tiles: 4 rows), 10 pixels apart, with a 20-pixel label under each; the print
        // preview tile is cut to the picture's width, so it is no wider than the others.
        String[][] cases = {
            {null, "1586", "1410"},   // default: 10 + 4 × (384 + 10), 10 + 4 × (320 + 20 + 10)
            {"192", "818", "770"},    // 192 x 160: 10 + 4 × (192 + 10), 10 + 4 × (160 + 30)
            {"1000", "1586", "1410"}, // never enlarged
        };
        for (String[] c : cases) {
            Path out = dir.resolve("sheet-" + c[0] + ".png");
            Run r = c[0] == null ? run("sheet", out.toString()) : run("sheet", "--size", c[0], out.toString());
            assertEquals(ImageStudio.OK, r.code, r.toString());
            java.awt.image.BufferedImage sheet = javax.imageio.ImageIO.read(out.toFile());
            assertEquals(Integer.parseInt(c[1]), sheet.getWidth(), "--size " + c[0]);
            assertEquals(Integer.parseInt(c[2]), sheet.getHeight(), "--size " + c[0]);
        }
        Run tooSmall = run("sheet", "--size", String.valueOf(ImageStudio.MIN_SHEET_SIZE - 1), path("x.png"));
        assertEquals(ImageStudio.USAGE, tooSmall.code, tooSmall.toString());
        assertTrue(tooSmall.err.contains("--size"), tooSmall.toString());
    }
}
