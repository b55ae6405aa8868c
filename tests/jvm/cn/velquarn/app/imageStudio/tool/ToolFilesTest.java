package cn.velquarn.app.imageStudio.tool;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertTrue;
import static org.junit.jupiter.api.Assumptions.assumeTrue;

import java.awt.image.DataBuffer;
import java.awt.image.Raster;
import java.awt.image.WritableRaster;
import java.io.ByteArrayInputStream;
import java.io.ByteArrayOutputStream;
import java.io.File;
import java.io.IOException;
import java.io.PrintStream;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;
import java.util.Map;
import java.util.TreeMap;
import java.util.concurrent.TimeUnit;
import java.util.stream.Collectors;
import java.util.stream.Stream;
import javax.imageio.IIOImage;
import javax.imageio.ImageIO;
import javax.imageio.ImageWriter;
import javax.imageio.stream.ImageOutputStream;
import org.junit.jupiter.api.DynamicTest;
import org.junit.jupiter.api.TestFactory;
import org.junit.jupiter.api.io.TempDir;

/**
 * The tool with people's files: one case per behaviour, each in a fresh folder of real
 * files. A case gives the files made first, the command line ("@name" is a file in the
 * folder), standard input, and what must hold afterwards: the exit code, a text in the
 * one-line message, and the folder's files with their bytes.
 */
class ToolFilesTest {
    @TempDir
    Path root;

    /** A 6 x 4 colour picture with a transparent column; opaque elsewhere. */
    static final Picture PHOTO = photo();

    private static Picture photo() {
        int[] words = new int[24];
        for (int i = 0; i < words.length; i++) {
            words[i] = i % 6 == 0 ? 0x00000000 : 0xFF000000 | (i * 40 % 256) << 16 | (i * 90 % 256) << 8 | i * 7;
        }
        return new Picture(6, 4, words);
    }

    interface Setup {
        void make(Path dir) throws Exception;
    }

    interface Check {
        void check(Path dir, Result r) throws Exception;
    }

    static final class Result {
        final int code;
        final byte[] out;
        final String err;

        Result(int code, byte[] out, String err) {
            this.code = code;
            this.out = out;
            this.err = err;
        }

        @Override
        public String toString() {
            return "exit " + code + ", " + out.length + " bytes on stdout, stderr:\n" + err;
        }
    }

    static final class Case {
        final String name;
        Setup setup = d -> { };
        String[] args;
        byte[] stdin = new byte[0];
        int exit;
        String message;
        Check check = (d, r) -> { };

        Case(String name) {
            this.name = name;
        }

        Case with(Setup s) {
            setup = s;
            return this;
        }

        Case run(String... a) {
            args = a;
            return this;
        }

        Case stdin(byte[] bytes) {
            stdin = bytes;
            return this;
        }

        Case exits(int code, String text) {
            exit = code;
            message = text;
            return this;
        }

        Case then(Check c) {
            check = c;
            return this;
        }
    }

    /** Opaque noise: a JPEG of it has most of its bytes in the entropy-coded data. */
    static Picture noise(int w, int h) {
        return new Picture(w, h, new java.util.Random(5).ints((long) w * h).map(v -> v | 0xFF000000).toArray());
    }

    static byte[] png(Picture p) throws IOException {
        ByteArrayOutputStream b = new ByteArrayOutputStream();
        ImageIO.write(p.toImage(true), "png", b);
        return b.toByteArray();
    }

    static byte[] jpeg(Picture p) throws IOException {
        ByteArrayOutputStream b = new ByteArrayOutputStream();
        ImageIO.write(p.toImage(false), "jpg", b);
        return b.toByteArray();
    }

    /** A four-component JPEG, which the JDK reads as CMYK. */
    static byte[] cmykJpeg() throws IOException {
        WritableRaster r = Raster.createInterleavedRaster(DataBuffer.TYPE_BYTE, 8, 8, 4, null);
        for (int y = 0; y < 8; y++) {
            for (int x = 0; x < 8; x++) {
                r.setPixel(x, y, new int[] {x * 30, y * 30, 40, 10});
            }
        }
        ImageWriter w = ImageIO.getImageWritersByFormatName("jpeg").next();
        ByteArrayOutputStream b = new ByteArrayOutputStream();
        try (ImageOutputStream out = ImageIO.createImageOutputStream(b)) {
            w.setOutput(out);
            w.write(null, new IIOImage(r, null, null), null);
        } finally {
            w.dispose();
        }
        return b.toByteArray();
    }

    static void file(Path dir, String name, byte[] bytes) throws IOException {
        Files.write(dir.resolve(name), bytes);
    }

    /** The folder's files (not folders) and their bytes, by name, temporary files included. */
    static Map<String, byte[]> files(Path dir) throws IOException {
        Map<String, byte[]> m = new TreeMap<>();
        try (Stream<Path> s = Files.walk(dir)) {
            for (Path p : s.filter(Files::isRegularFile).collect(Collectors.toList())) {
                m.put(dir.relativize(p).toString(), Files.readAllBytes(p));
            }
        }
        return m;
    }

    static void onlyFiles(Path dir, String... names) throws IOException {
        assertEquals(new java.util.TreeSet<>(Arrays.asList(names)), files(dir).keySet());
    }

    static int[] words(byte[] picture) throws IOException {
        Path tmp = Files.createTempFile("decoded", ".bin");
        try {
            Files.write(tmp, picture);
            return Picture.read(tmp).argb;
        } finally {
            Files.delete(tmp);
        }
    }

    static int[] expected(Effect e, Picture p) {
        int[] r = e.run(p, Effect.Settings.defaultsFor(e)).argb;
        return e.keepsAlpha ? r : Arrays.stream(r).map(v -> v | 0xFF000000).toArray();
    }

    /** Runs {@code chattr} as the test's user; false where it cannot (not root, other file system). */
    static boolean chattr(String flag, Path p) throws Exception {
        try {
            Process c = new ProcessBuilder("chattr", flag, p.toString()).redirectErrorStream(true).start();
            return c.waitFor(10, TimeUnit.SECONDS) && c.exitValue() == 0;
        } catch (IOException e) {
            return false;
        }
    }

    /** Makes {@code dir} refuse new files, also for root (which permission bits do not stop). */
    static void readOnly(Path dir) throws Exception {
        dir.toFile().setWritable(false, false);
        if (Files.isWritable(dir) && !chattr("+i", dir)) {
            assumeTrue(false, "cannot make a folder read-only here");
        }
    }

    static void writable(Path dir) throws Exception {
        chattr("-i", dir);
        dir.toFile().setWritable(true, false);
    }

    List<Case> cases() throws IOException {
        byte[] photoPng = png(PHOTO);
        byte[] photoJpeg = jpeg(noise(64, 48));
        Setup photo = d -> file(d, "photo.png", photoPng);
        List<Case> c = new ArrayList<>();
        c.add(new Case("a lone existing picture is not taken as OUT").with(photo)
                .run("gray", "@photo.png").exits(ImageStudio.USAGE, "did you mean `gray ")
                .then((d, r) -> {
                    onlyFiles(d, "photo.png");
                    assertArrayEquals(photoPng, Files.readAllBytes(d.resolve("photo.png")));
                }));
        c.add(new Case("OUT may be IN when the same name is given twice").with(photo)
                .run("negative", "@photo.png", "@photo.png").exits(ImageStudio.OK, "wrote")
                .then((d, r) -> {
                    onlyFiles(d, "photo.png");
                    assertArrayEquals(expected(Effect.NEGATIVE, PHOTO), words(Files.readAllBytes(d.resolve("photo.png"))));
                }));
        c.add(new Case("IN under another spelling is refused as OUT").with(photo)
                .run("negative", "@photo.png", "@./photo.png").exits(ImageStudio.USAGE, "is the input")
                .then((d, r) -> assertArrayEquals(photoPng, Files.readAllBytes(d.resolve("photo.png")))));
        c.add(new Case("the extension chooses the format: JPEG").with(photo)
                .run("sketch", "@photo.png", "@out.jpg").exits(ImageStudio.OK, "JPEG")
                .then((d, r) -> {
                    byte[] b = Files.readAllBytes(d.resolve("out.jpg"));
                    assertEquals(0xFF, b[0] & 0xFF);
                    assertEquals(0xD8, b[1] & 0xFF);
                }));
        c.add(new Case("an all-gray result is an 8-bit gray PNG, alpha only where needed").with(photo)
                .run("gray", "--background", "white", "@photo.png", "@gray.png").exits(ImageStudio.OK, "wrote")
                .then((d, r) -> {
                    byte[] b = Files.readAllBytes(d.resolve("gray.png"));
                    assertEquals(8, b[24], "bit depth");
                    assertEquals(0, b[25], "colour type 0: gray without alpha");
                    assertArrayEquals(expected(Effect.GRAY, PHOTO.overWhite()), words(b));
                }));
        c.add(new Case("an unknown extension is a usage error before any work").with(photo)
                .run("gray", "@photo.png", "@out.gif").exits(ImageStudio.USAGE, "the extension chooses the format")
                .then((d, r) -> onlyFiles(d, "photo.png")));
        c.add(new Case("PBM holds two-level results").with(photo)
                .run("dither", "--background", "white", "@photo.png", "@dots.pbm").exits(ImageStudio.OK, "PBM")
                .then((d, r) -> {
                    int[] levels = expected(Effect.DITHER, PHOTO.overWhite());
                    assertArrayEquals(ImageFormat.pbm(levels, 6, 4), Files.readAllBytes(d.resolve("dots.pbm")));
                }));
        c.add(new Case("transparent areas over --background").with(photo)
                .run("single", "--background", "#FFFFFF", "@photo.png", "@bw.png").exits(ImageStudio.OK, "wrote")
                .then((d, r) -> {
                    int[] w = words(Files.readAllBytes(d.resolve("bw.png")));
                    assertEquals(0xFFFFFFFF, w[0], "the transparent pixel is white paper, not black");
                    assertArrayEquals(expected(Effect.SINGLE, PHOTO.overWhite()), w);
                }));
        c.add(new Case("a read-only folder: one line, nothing written").with(d -> {
            photo.make(d);
            readOnly(Files.createDirectory(d.resolve("ro")));
        }).run("gray", "@photo.png", "@ro/gray.png").exits(ImageStudio.FAILED, "ro/gray.png: permission denied")
                .then((d, r) -> {
                    writable(d.resolve("ro"));
                    onlyFiles(d, "photo.png");
                }));
        c.add(new Case("a folder as OUT").with(d -> {
            photo.make(d);
            Files.createDirectory(d.resolve("out.png"));
        }).run("gray", "@photo.png", "@out.png").exits(ImageStudio.FAILED, "out.png: is a folder")
                .then((d, r) -> onlyFiles(d, "photo.png")));
        c.add(new Case("a truncated JPEG is an error, not a gray picture").with(d ->
                file(d, "cut.jpg", Arrays.copyOf(photoJpeg, photoJpeg.length * 8 / 10)))
                .run("print", "@cut.jpg", "--pbm", "@cut.pbm").exits(ImageStudio.FAILED, "cut.jpg: damaged or truncated JPEG")
                .then((d, r) -> onlyFiles(d, "cut.jpg")));
        c.add(new Case("a CMYK JPEG is refused").with(d -> file(d, "cmyk.jpg", cmykJpeg()))
                .run("gray", "@cmyk.jpg", "@gray.png").exits(ImageStudio.FAILED, "cmyk.jpg: a CMYK")
                .then((d, r) -> onlyFiles(d, "cmyk.jpg")));
        c.add(new Case("- is standard input and standard output; status on stderr").stdin(photoPng)
                .run("negative", "-", "-").exits(ImageStudio.OK, "wrote standard output")
                .then((d, r) -> {
                    onlyFiles(d);
                    assertArrayEquals(expected(Effect.NEGATIVE, PHOTO), words(r.out));
                }));
        c.add(new Case("--quiet leaves stderr empty").with(photo)
                .run("--quiet", "ink", "@photo.png", "@ink.png").exits(ImageStudio.OK, null)
                .then((d, r) -> {
                    assertEquals("", r.err);
                    assertArrayEquals(expected(Effect.INK, PHOTO), words(Files.readAllBytes(d.resolve("ink.png"))));
                }));
        c.add(new Case("print: a failing output leaves none of the others").with(photo)
                .run("print", "@photo.png", "--raster", "@a.bin", "--pbm", "@b.pbm", "--preview", "@no/c.png")
                .exits(ImageStudio.FAILED, "does not exist")
                .then((d, r) -> onlyFiles(d, "photo.png")));
        c.add(new Case("print --align center puts the dots in the middle").with(d ->
                file(d, "bar.png", png(new Picture(4, 1, new int[] {0xFF000000, 0xFF000000, 0xFF000000, 0xFF000000}))))
                .run("print", "@bar.png", "--line-width", "16", "--mode", "single", "--align", "center",
                        "--raster", "-")
                .exits(ImageStudio.OK, "centred")
                .then((d, r) -> assertArrayEquals(new byte[] {(byte) 0xFC, 0x3F, 0, 0, 0, 0, 0, 0, 0, 0,
                        0, 0, 0, 0, 0, 0}, r.out, "dark dots 6 to 9 of 16")));
        c.add(new Case("a batch with one bad file goes on and fails at the end").with(d -> {
            photo.make(d);
            file(d, "bad.jpg", Arrays.copyOf(photoJpeg, photoJpeg.length / 2));
            file(d, "other.png", png(PHOTO.overWhite()));
        }).run("relief", "--out-dir", "@out", "@photo.png", "@bad.jpg", "@other.png")
                .exits(ImageStudio.FAILED, "bad.jpg: damaged or truncated")
                .then((d, r) -> {
                    onlyFiles(d, "photo.png", "bad.jpg", "other.png", "out/photo-relief.png", "out/other-relief.png");
                    assertArrayEquals(expected(Effect.RELIEF, PHOTO),
                            words(Files.readAllBytes(d.resolve("out/photo-relief.png"))));
                    assertTrue(r.err.contains("[3/3] ") && r.err.contains("2 of 3 written"), r.err);
                }));
        return c;
    }

    @TestFactory
    Stream<DynamicTest> eachBehaviour() throws IOException {
        return cases().stream().map(c -> DynamicTest.dynamicTest(c.name, () -> {
            Path dir = Files.createDirectory(root.resolve(c.name.replaceAll("[^A-Za-z0-9]+", "-")));
            c.setup.make(dir);
            String[] args = Arrays.stream(c.args).map(a -> a.startsWith("@") ? dir.resolve(a.substring(1)).toString() : a)
                    .toArray(String[]::new);
            ByteArrayOutputStream out = new ByteArrayOutputStream();
            ByteArrayOutputStream err = new ByteArrayOutputStream();
            int code = ImageStudio.run(args, new ByteArrayInputStream(c.stdin), new PrintStream(out, true),
                    new PrintStream(err, true, StandardCharsets.UTF_8));
            Result r = new Result(code, out.toByteArray(), err.toString(StandardCharsets.UTF_8));
            try {
                assertEquals(c.exit, r.code, r.toString());
                if (c.message != null) {
                    assertTrue(r.err.contains(c.message), r.toString());
                }
                if (c.exit == ImageStudio.FAILED) {
                    List<String> errors = r.err.lines().filter(l -> !l.startsWith("imagestudio: [")
                            && !l.contains(" written to ")).collect(Collectors.toList());
                    assertEquals(1, errors.size(), "one error line:\n" + r.err);
                    assertFalse(r.err.contains("\tat ") || r.err.contains("Exception"), r.err);
                }
                c.check.check(dir, r);
            } finally {
                writable(dir);
            }
        }));
    }

    // ---- cases that need a JVM of their own ------------------------------------------

    private static String locationOf(Class<?> c) throws Exception {
        return new File(c.getProtectionDomain().getCodeSource().getLocation().toURI()).getPath();
    }

    static ProcessBuilder tool(Path dir, String... args) throws Exception {
        String java = ProcessHandle.current().info().command()
                .orElse(Paths.get(System.getProperty("java.home"), "bin", "java").toString());
        List<String> cmd = new ArrayList<>(List.of(java, "-Xcheck:jni", "-Djava.library.path=" + System.getProperty("java.library.path"),
                "-cp", locationOf(ImageStudio.class), ImageStudio.class.getName()));
        cmd.addAll(Arrays.asList(args));
        ProcessBuilder pb = new ProcessBuilder(cmd).directory(dir.toFile());
        pb.environment().remove(ImageStudio.NATIVE_LOG_ENV);
        return pb;
    }

    static String stderrOf(Process p) throws Exception {
        byte[] err = p.getErrorStream().readAllBytes();
        assertTrue(p.waitFor(120, TimeUnit.SECONDS));
        return new String(err, StandardCharsets.UTF_8);
    }

    @TestFactory
    Stream<DynamicTest> inAJvmOfItsOwn() {
        return Stream.of(
                DynamicTest.dynamicTest("SIGTERM during a write leaves the old OUT and no partial file", () -> {
                    Path dir = Files.createDirectory(root.resolve("interrupted"));
                    int w = 3000;
                    int[] noise = new java.util.Random(7).ints((long) w * w).toArray();
                    new Picture(w, w, noise).writePng(dir.resolve("big.png"), true);
                    byte[] old = "the old result".getBytes(StandardCharsets.US_ASCII);
                    file(dir, "out.png", old);
                    Process p = tool(dir, "negative", "big.png", "out.png").redirectError(ProcessBuilder.Redirect.DISCARD)
                            .start();
                    boolean sawPartial = false;
                    for (long end = System.nanoTime() + TimeUnit.SECONDS.toNanos(60); System.nanoTime() < end
                            && p.isAlive() && !sawPartial;) {
                        try (Stream<Path> s = Files.list(dir)) {
                            sawPartial = s.anyMatch(f -> OutputSet.isTemporary(f) && f.toFile().length() > 0);
                        }
                        Thread.sleep(2);
                    }
                    assumeTrue(sawPartial, "the write ended before it could be interrupted");
                    p.destroy();  // SIGTERM
                    assertTrue(p.waitFor(60, TimeUnit.SECONDS));
                    assertEquals(143, p.exitValue());
                    assertEquals(new java.util.TreeSet<>(List.of("big.png", "out.png")), files(dir).keySet());
                    assertArrayEquals(old, Files.readAllBytes(dir.resolve("out.png")));
                }),
                DynamicTest.dynamicTest("out of memory is one line with the -Xmx hint", () -> {
                    Path dir = Files.createDirectory(root.resolve("memory"));
                    new Picture(3000, 3000, new int[9_000_000]).writePng(dir.resolve("big.png"), false);
                    List<String> cmd = new ArrayList<>(tool(dir, "sketch", "big.png", "out.png").command());
                    cmd.add(1, "-Xmx24m");
                    Process p = new ProcessBuilder(cmd).directory(dir.toFile()).start();
                    String err = stderrOf(p);
                    assertEquals(1, p.exitValue(), err);
                    assertEquals(1, err.lines().count(), err);
                    assertTrue(err.startsWith("imagestudio: big.png: out of memory") && err.contains("-Xmx"), err);
                    assertEquals(new java.util.TreeSet<>(List.of("big.png")), files(dir).keySet());
                }),
                DynamicTest.dynamicTest("a full standard output is one line, exit 1", () -> {
                    Path dir = Files.createDirectory(root.resolve("full"));
                    noise(40, 30).writePng(dir.resolve("in.png"), false);
                    Process p = tool(dir, "negative", "in.png", "-").redirectOutput(new File("/dev/full")).start();
                    String err = stderrOf(p);
                    assertEquals(1, p.exitValue(), err);
                    assertEquals("imagestudio: standard output: no space left on the device\n", err);
                }),
                DynamicTest.dynamicTest("print without an output option writes into the current folder", () -> {
                    Path dir = Files.createDirectory(root.resolve("print-here"));
                    Path sub = Files.createDirectory(dir.resolve("photos"));
                    new Picture(4, 3, new int[12]).writePng(sub.resolve("receipt.png"), false);
                    Process p = tool(dir, "print", "photos/receipt.png").start();
                    String err = stderrOf(p);
                    assertEquals(0, p.exitValue(), err);
                    assertEquals(new java.util.TreeSet<>(List.of("photos/receipt.png", "receipt.escpos.bin",
                            "receipt.pbm", "receipt.preview.png", "receipt.raster.bin")), files(dir).keySet());
                }),
                DynamicTest.dynamicTest("the library's log lines only with --log", () -> {
                    Path dir = Files.createDirectory(root.resolve("log"));
                    noise(9, 9).writePng(dir.resolve("in.png"), false);
                    String quiet = stderrOf(tool(dir, "image-enhance", "--radius", "1", "in.png", "a.png").start());
                    assertFalse(quiet.contains("JNI I "), quiet);
                    String kept = stderrOf(tool(dir, "image-enhance", "--radius", "1", "--log", "in.png", "b.png").start());
                    assertTrue(kept.contains("JNI I ") && kept.contains("ImageEnhance1 "), kept);
                    assertArrayEquals(Files.readAllBytes(dir.resolve("a.png")), Files.readAllBytes(dir.resolve("b.png")));
                }));
    }
}
