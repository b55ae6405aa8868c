package cn.velquarn.app.imageStudio.tool;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertTrue;

import cn.velquarn.app.imageStudio.PrintCommands;
import java.io.ByteArrayOutputStream;
import java.io.FileInputStream;
import java.io.IOException;
import java.io.InputStream;
import java.io.PrintStream;
import java.net.ServerSocket;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;
import java.util.concurrent.atomic.AtomicReference;
import java.util.regex.Matcher;
import java.util.regex.Pattern;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.io.TempDir;

/** print --to: jobs sent to the loopback printer, to files, devices and standard output; faults. */
class PrintToTest {
    private static final byte[] STATUS_REQUEST = {0x10, 0x04, 0x04};

    @TempDir
    Path dir;

    /** One run of the tool with what it wrote as raw bytes, and how long it took. */
    static final class Run {
        final int code;
        final byte[] out;
        final String err;
        final double seconds;

        Run(int code, byte[] out, String err, double seconds) {
            this.code = code;
            this.out = out;
            this.err = err;
            this.seconds = seconds;
        }

        String outText() {
            return new String(out, StandardCharsets.UTF_8);
        }

        @Override
        public String toString() {
            return "exit " + code + " after " + seconds + " s\nstdout: " + (out.length > 2000 ? out.length + " bytes"
                    : outText()) + "\nstderr: " + err;
        }
    }

    static Run run(List<String> args) {
        ByteArrayOutputStream out = new ByteArrayOutputStream();
        ByteArrayOutputStream err = new ByteArrayOutputStream();
        long start = System.nanoTime();
        int code = ImageStudio.run(args.toArray(new String[0]), new PrintStream(out, true),
                new PrintStream(err, true, StandardCharsets.UTF_8));
        double seconds = (System.nanoTime() - start) / 1e9;
        return new Run(code, out.toByteArray(), err.toString(StandardCharsets.UTF_8), seconds);
    }

    static Run run(String... args) {
        return run(Arrays.asList(args));
    }

    private String path(String name) {
        return dir.resolve(name).toString();
    }

    /** A photo-like picture: smooth colour gradients, a bright disc and fine texture. */
    private Path photo() throws IOException {
        int w = 640;
        int h = 480;
        int[] argb = new int[w * h];
        for (int y = 0; y < h; y++) {
            for (int x = 0; x < w; x++) {
                double d = Math.hypot(x - 420, y - 160) / 120;
                int r = (int) (255 * x / (double) (w - 1));
                int g = (int) (127.5 + 127.5 * Math.sin(x / 37.0 + y / 53.0));
                int b = d < 1 ? 250 : (int) (255 * y / (double) (h - 1)) ^ ((x * 7 + y * 13) & 31);
                argb[y * w + x] = 0xFF000000 | r << 16 | g << 8 | (b & 0xFF);
            }
        }
        Path p = dir.resolve("photo.png");
        new Picture(w, h, argb).writePng(p, false);
        return p;
    }

    /** The dots of a PBM (P4) file, without its header. */
    private static byte[] pbmDots(Path pbm, int width, int height) throws IOException {
        byte[] all = Files.readAllBytes(pbm);
        byte[] header = ("P4\n" + width + " " + height + "\n").getBytes(StandardCharsets.US_ASCII);
        assertArrayEquals(header, Arrays.copyOf(all, header.length), "PBM header");
        return Arrays.copyOfRange(all, header.length, all.length);
    }

    private static int pbmHeight(Path pbm) throws IOException {
        String[] header = new String(Files.readAllBytes(pbm), 0, 32, StandardCharsets.US_ASCII).split("\\s+");
        return Integer.parseInt(header[2]);
    }

    @Test
    void jobsSentOverTcpDecodeToTheDotsOfThePbmAndMatchTheFileJob() throws Exception {
        Path photo = photo();
        String[][] pictures = {{"sample"}, {"photo", photo.toString(), "--fit"}};
        for (String[] picture : pictures) {
            for (int lineWidth : new int[] {384, 576}) {
                for (String commands : new String[] {"raster", "bitimage"}) {
                    String name = picture[0] + "-" + lineWidth + "-" + commands;
                    List<String> args = new ArrayList<>(List.of("print"));
                    args.addAll(Arrays.asList(picture).subList(1, picture.length));
                    args.addAll(List.of("--line-width", Integer.toString(lineWidth), "--commands", commands,
                            "--pbm", path(name + ".pbm"), "--raster", path(name + ".raster")));

                    byte[] received;
                    JobDecoder decoded;
                    try (LoopbackPrinter printer = LoopbackPrinter.start(LoopbackPrinter.Mode.NORMAL)) {
                        List<String> tcp = new ArrayList<>(args);
                        tcp.addAll(List.of("--to", printer.url()));
                        Run r = run(tcp);
                        assertEquals(ImageStudio.OK, r.code, name + ": " + r);
                        assertTrue(r.err.contains("sent " + printer.url()), name + ": " + r);
                        received = printer.received();
                        decoded = printer.decoded();
                    }
                    Path pbm = dir.resolve(name + ".pbm");
                    int height = pbmHeight(pbm);
                    byte[] dots = pbmDots(pbm, lineWidth, height);
                    assertEquals("DLE EOT 4", decoded.commands.get(0), name);
                    assertEquals("ESC @", decoded.commands.get(1), name);
                    assertEquals("GS V 66 0", decoded.commands.get(decoded.commands.size() - 1), name);
                    assertEquals(3, decoded.fedLines(), name);
                    assertEquals(lineWidth, decoded.widthDots(), name);
                    int bandRows = commands.equals("raster") ? 1 : PrintCommands.BIT_IMAGE_BAND_ROWS;
                    assertEquals((height + bandRows - 1) / bandRows * bandRows, decoded.rows(), name);
                    byte[] printed = decoded.dots();
                    assertArrayEquals(dots, Arrays.copyOf(printed, dots.length), name + ": the printed dots");
                    assertTrue(Arrays.equals(new byte[printed.length - dots.length],
                            Arrays.copyOfRange(printed, dots.length, printed.length)), name + ": filler rows are paper");

                    List<String> file = new ArrayList<>(args);
                    file.addAll(List.of("--to", path(name + ".job")));
                    Run f = run(file);
                    assertEquals(ImageStudio.OK, f.code, name + ": " + f);
                    byte[] job = Files.readAllBytes(dir.resolve(name + ".job"));
                    assertArrayEquals(received, concat(STATUS_REQUEST, job), name + ": tcp and file jobs");
                    byte[] raster = Files.readAllBytes(dir.resolve(name + ".raster"));
                    PrintCommands builder = new PrintCommands(lineWidth).imageCommands(commands.equals("raster")
                            ? PrintCommands.ImageCommands.RASTER : PrintCommands.ImageCommands.BIT_IMAGE);
                    assertArrayEquals(builder.job(raster, height), job, name + ": the library's builder");
                }
            }
        }
    }

    @Test
    void feedCutAndBandOptionsShapeTheJob() throws Exception {
        Run r = run("print", "--to", path("a.job"), "--feed", "0", "--no-cut", "--band-rows", "100");
        assertEquals(ImageStudio.OK, r.code, r.toString());
        assertEquals(List.of("ESC @", "GS v 0 48 x 100", "GS v 0 48 x 100", "GS v 0 48 x 100", "GS v 0 48 x 20"),
                JobDecoder.decode(Files.readAllBytes(dir.resolve("a.job"))).commands);
        assertEquals(List.of("imagestudio: sent " + path("a.job") + " (GS v 0 raster, 4 bands, 15394 bytes)",
                "imagestudio: printed 384 x 320 pixels on 384 dots per line, 320 rows, mode dither"),
                List.of(r.err.split("\n")));
        assertEquals(0, r.out.length, "status lines are on standard error");
        assertTrue(Files.notExists(dir.resolve("sample.pbm")), "no default outputs when sending");
        try (var files = Files.list(dir)) {
            assertEquals(List.of(dir.resolve("a.job")), files.toList(), "nothing else left behind");
        }

        Run b = run("print", "--to", path("b.job"), "--commands", "bitimage", "--feed", "7");
        assertEquals(ImageStudio.OK, b.code, b.toString());
        List<String> c = JobDecoder.decode(Files.readAllBytes(dir.resolve("b.job"))).commands;
        assertEquals(List.of("ESC @", "ESC 3 24", "ESC * 33 384", "LF"), c.subList(0, 4));
        assertEquals(List.of("ESC * 33 384", "LF", "ESC 2", "ESC d 7", "GS V 66 0"), c.subList(c.size() - 5, c.size()));
        assertEquals(2 + 14 * 2 + 3, c.size(), "14 bands of 24 rows for 320 rows");
    }

    @Test
    void standardOutputGetsTheJobAndTheStatusLinesGoToStandardError() throws IOException {
        Run file = run("print", "--to", path("job.bin"), "--commands", "bitimage");
        Run sample = run("print", "--to", "-", "--commands", "bitimage", "--pbm", path("s.pbm"));
        assertEquals(ImageStudio.OK, sample.code, sample.toString());
        assertArrayEquals(Files.readAllBytes(dir.resolve("job.bin")), sample.out);
        assertTrue(sample.err.contains("wrote " + path("s.pbm")) && sample.err.contains("sent - ("), sample.err);
        assertEquals(ImageStudio.OK, file.code, file.toString());
    }

    /** One fault: what the printer does, the tool's extra arguments, and what must come out. */
    private static final class Fault {
        final String name;
        final LoopbackPrinter.Mode mode;
        final List<String> args;
        final int exit;
        final String message;  // a regular expression; {DEST}, {PORT} and {M} are filled in
        final double minSeconds;
        final double maxSeconds;

        Fault(String name, LoopbackPrinter.Mode mode, List<String> args, int exit, String message,
                double minSeconds, double maxSeconds) {
            this.name = name;
            this.mode = mode;
            this.args = args;
            this.exit = exit;
            this.message = message;
            this.minSeconds = minSeconds;
            this.maxSeconds = maxSeconds;
        }
    }

    @Test
    void faultsEndWithinTheTimeoutNamingTheDestinationAndTheBytesSent() throws Exception {
        // A tall white picture: a job of 72 bytes x 6000 rows, far more than the socket
        // buffers of a printer that never reads.
        Path tall = dir.resolve("tall.png");
        new Picture(576, 6000, filled(576 * 6000, 0xFFFFFFFF)).writePng(tall, false);
        // Slack for a loaded machine: the bound that matters is "never hangs".
        double slack = 4;
        Fault[] faults = {
            new Fault("connection refused", null, List.of(), 1,
                "{DEST}: connection refused \\(0 of {M} bytes sent\\)", 0, slack),
            new Fault("connect timeout", LoopbackPrinter.Mode.NEVER_ACCEPT, List.of("--timeout", "1"), 1,
                "{DEST}: no connection within 1 s \\(0 of {M} bytes sent\\)", 1, 1 + slack),
            new Fault("paper end", LoopbackPrinter.Mode.PAPER_END, List.of(), 1,
                "{DEST}: 127\\.0\\.0\\.1:{PORT} reports paper end \\(0 of {M} bytes sent\\)", 0, slack),
            new Fault("printer closes after 1000 bytes", LoopbackPrinter.Mode.CLOSE_AFTER,
                List.of("--no-status"), 1,
                "{DEST}: the printer (closed|dropped) the connection.* \\(\\d+ of {M} bytes sent\\)", 0, slack),
            new Fault("printer never reads", LoopbackPrinter.Mode.NEVER_READ,
                List.of(tall.toString(), "--line-width", "576", "--timeout", "1", "--no-status"), 1,
                "{DEST}: the printer stopped taking data: nothing could be written for 1 s"
                    + " \\((\\d+) of {M} bytes sent\\)", 1, 1 + slack),
            new Fault("silent printer: a note, then the job", LoopbackPrinter.Mode.SILENT, List.of(), 0,
                "note: {DEST}: no answer to the paper status request within 1 s; printing anyway", 1, 1 + slack),
        };
        for (Fault f : faults) {
            LoopbackPrinter printer = f.mode == null ? null
                    : f.mode == LoopbackPrinter.Mode.CLOSE_AFTER ? LoopbackPrinter.closingAfter(1000)
                    : LoopbackPrinter.start(f.mode);
            try {
                String url = printer != null ? printer.url() : "tcp://127.0.0.1:" + closedPort();
                List<String> args = new ArrayList<>(List.of("print"));
                args.addAll(f.args);
                args.addAll(List.of("--to", url));
                Run r = run(args);
                String port = url.substring(url.lastIndexOf(':') + 1);
                long jobBytes = jobBytes(args);
                String expected = f.message.replace("{DEST}", Pattern.quote(url)).replace("{PORT}", port)
                        .replace("{M}", Long.toString(jobBytes));
                String report = f.name + ": " + r;
                assertEquals(f.exit, r.code, report);
                Matcher m = Pattern.compile(expected).matcher(r.err);
                assertTrue(m.find(), report + "\nexpected: " + expected);
                assertTrue(r.seconds >= f.minSeconds && r.seconds <= f.maxSeconds, report);
                if (f.exit != 0) {
                    String[] lines = r.err.trim().split("\n");
                    assertEquals(1, lines.length, "one line: " + report);
                    assertTrue(lines[0].startsWith("imagestudio: " + url + ": "), report);
                }
                if (f.mode == LoopbackPrinter.Mode.NEVER_READ) {
                    long sent = Long.parseLong(m.group(m.groupCount()));
                    assertTrue(sent > 0 && sent < jobBytes, "part of the job went out: " + report);
                }
                if (f.mode == LoopbackPrinter.Mode.PAPER_END) {
                    JobDecoder d = printer.decoded();
                    assertEquals(List.of("DLE EOT 4"), d.commands, "nothing after the status request");
                    assertFalse(d.printedAnyPicture());
                }
                if (f.mode == LoopbackPrinter.Mode.SILENT) {
                    assertEquals("GS V 66 0", printer.decoded().commands.get(printer.decoded().commands.size() - 1));
                }
                System.out.printf("fault %-40s exit %d  %.2f s  %s%n", f.name, r.code, r.seconds, r.err.trim());
            } finally {
                if (printer != null) {
                    printer.close();
                }
            }
        }
    }

    @Test
    void aDeviceIsWrittenWhileItReadsAndAbandonedWhenItCannotBeOpened() throws Exception {
        Path fifo = dir.resolve("lp0");
        Process mk = new ProcessBuilder("mkfifo", fifo.toString()).inheritIO().start();
        assertEquals(0, mk.waitFor());
        Run expected = run("print", "--to", path("job.bin"));
        byte[] job = Files.readAllBytes(dir.resolve("job.bin"));

        AtomicReference<byte[]> read = new AtomicReference<>();
        Thread reader = new Thread(() -> {
            try (InputStream in = new FileInputStream(fifo.toFile())) {
                read.set(readAll(in));
            } catch (IOException e) {
                read.set(new byte[0]);
            }
        });
        reader.setDaemon(true);
        reader.start();
        Run r = run("print", "--to", fifo.toString(), "--timeout", "5");
        reader.join(10_000);
        assertEquals(ImageStudio.OK, r.code, r.toString());
        assertArrayEquals(job, read.get(), "the device got the same job as the file");

        // No reader: opening the pipe never returns; the tool gives up after the timeout.
        Run stuck = run("print", "--to", fifo.toString(), "--timeout", "0.5");
        assertEquals(ImageStudio.FAILED, stuck.code, stuck.toString());
        assertEquals("imagestudio: " + fifo + ": could not open it within 0.5 s (0 of " + job.length + " bytes sent)",
                stuck.err.trim());
        assertTrue(stuck.seconds >= 0.5 && stuck.seconds < 4.5, stuck.toString());
        System.out.printf("fault %-40s exit %d  %.2f s  %s%n", "device never opens", stuck.code, stuck.seconds,
                stuck.err.trim());
        // Let the abandoned writer's open return; it then closes without writing.
        Thread release = new Thread(() -> {
            try (InputStream in = new FileInputStream(fifo.toFile())) {
                read.set(readAll(in));
            } catch (IOException e) {
                read.set(null);
            }
        });
        release.setDaemon(true);
        release.start();
        release.join(5_000);
        assertArrayEquals(new byte[0], read.get(), "nothing written after giving up");
        assertEquals(ImageStudio.OK, expected.code, expected.toString());
    }

    @Test
    void badDestinationsAndOptionsAreUsageErrors() {
        String[][] cases = {
            // expected text on stderr, then the arguments after "print"
            {"print: --feed is for sending a job; give the printer with --to", "--feed", "3"},
            {"print: --no-status is for sending a job", "--no-status"},
            {"only tcp://HOST[:PORT], a file or device path, or - can be printed to", "--to", "ftp://host/q"},
            {"the port must be a number from 1 to 65535, got 0", "--to", "tcp://printer:0"},
            {"the port must be a number from 1 to 65535, got 99999", "--to", "tcp://printer:99999"},
            {"the port must be a number from 1 to 65535, got 'lp'", "--to", "tcp://printer:lp"},
            {"expected tcp://HOST[:PORT]", "--to", "tcp://:9100"},
            {"write an IPv6 address in brackets", "--to", "tcp://::1"},
            {"--to needs a destination", "--to", ""},
            {"--commands must be raster or bitimage, got 'dots'", "--to", "-", "--commands", "dots"},
            {"--feed must be from 0 to 255, got 256", "--to", "-", "--feed", "256"},
            {"--timeout needs a number of seconds, got 'soon'", "--to", "-", "--timeout", "soon"},
            {"--timeout must be from 0.001 to 86400 seconds, got 0", "--to", "-", "--timeout", "0"},
            {"--band-rows is for raster commands", "--to", "-", "--commands", "bitimage", "--band-rows", "24"},
            {"--band-rows must be from 1 to 65535, got 0", "--to", "-", "--band-rows", "0"},
        };
        for (String[] c : cases) {
            List<String> args = new ArrayList<>(List.of("print"));
            args.addAll(Arrays.asList(c).subList(1, c.length));
            Run r = run(args);
            assertEquals(ImageStudio.USAGE, r.code, r.toString());
            assertTrue(r.err.contains(c[0]), "expected '" + c[0] + "' in " + r);
            assertEquals(0, r.out.length, "nothing on stdout: " + r);
        }
    }

    @Test
    void destinationsParse() throws UsageException {
        Object[][] cases = {
            {"tcp://192.168.1.50", PrintDestination.Kind.TCP, "192.168.1.50:9100"},
            {"tcp://printer.local:6001", PrintDestination.Kind.TCP, "printer.local:6001"},
            {"TCP://[fe80::1]:9101/", PrintDestination.Kind.TCP, "[fe80::1]:9101"},
            {"tcp://[::1]", PrintDestination.Kind.TCP, "[::1]:9100"},
        };
        for (Object[] c : cases) {
            PrintDestination d = PrintDestination.parse((String) c[0]);
            assertEquals(c[1], d.kind);
            assertEquals(c[2], d.hostAndPort());
        }
        assertEquals(PrintDestination.Kind.STANDARD_OUTPUT, PrintDestination.parse("-").kind);
        assertEquals(Path.of("/dev/usb/lp0"), PrintDestination.parse("/dev/usb/lp0").path);
    }

    /** The job's size as the tool builds it for these arguments, read back from a file job. */
    private long jobBytes(List<String> args) throws IOException {
        List<String> file = new ArrayList<>(args.subList(0, args.size() - 1));
        Path job = dir.resolve("size.job");
        file.add(job.toString());
        file.removeIf(a -> a.equals("--no-status"));
        int t = file.indexOf("--timeout");
        if (t >= 0) {
            file.remove(t);
            file.remove(t);
        }
        Run r = run(file);
        assertEquals(ImageStudio.OK, r.code, r.toString());
        return Files.size(job);
    }

    /** Everything up to the end of a pipe (readAllBytes seeks, which a pipe cannot). */
    private static byte[] readAll(InputStream in) throws IOException {
        ByteArrayOutputStream out = new ByteArrayOutputStream();
        byte[] buffer = new byte[8192];
        for (int n; (n = in.read(buffer)) >= 0; ) {
            out.write(buffer, 0, n);
        }
        return out.toByteArray();
    }

    private static int closedPort() throws IOException {
        try (ServerSocket s = new ServerSocket(0, 1, java.net.InetAddress.getLoopbackAddress())) {
            return s.getLocalPort();
        }
    }

    private static int[] filled(int n, int value) {
        int[] a = new int[n];
        Arrays.fill(a, value);
        return a;
    }

    private static byte[] concat(byte[]... parts) {
        ByteArrayOutputStream out = new ByteArrayOutputStream();
        for (byte[] p : parts) {
            out.writeBytes(p);
        }
        return out.toByteArray();
    }
}
