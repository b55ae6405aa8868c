package cn.velquarn.app.imageStudio.tool;

import java.awt.image.BufferedImage;
import java.io.ByteArrayOutputStream;
import java.io.IOException;
import java.io.OutputStream;
import java.io.PrintStream;
import java.io.RandomAccessFile;
import java.nio.file.Files;
import java.nio.file.LinkOption;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.nio.file.StandardCopyOption;
import java.nio.file.StandardOpenOption;
import java.nio.file.attribute.PosixFilePermission;
import java.util.ArrayList;
import java.util.LinkedHashSet;
import java.util.List;
import java.util.Set;
import java.util.concurrent.ThreadLocalRandom;
import javax.imageio.stream.FileImageOutputStream;
import javax.imageio.stream.ImageOutputStream;
import javax.imageio.stream.MemoryCacheImageOutputStream;

/**
 * The files one command writes, written so that nothing half-done is ever left under a
 * final name: every output goes to a hidden temporary file in its own folder, and only when
 * all of them are complete are they renamed into place, one after the other. Until then an
 * existing file of that name keeps its old bytes. A failure, or SIGINT or SIGTERM, removes
 * the temporary files. "-" is standard output, held in memory and written at the commit;
 * at most one output may be "-".
 *
 * <p>Use: {@link #add} every output, {@link #check} them all before the work (this creates
 * the temporary files, so a read-only folder or a missing one fails at once), write each,
 * {@link #commit}, and close (which removes whatever was not committed).
 */
public final class OutputSet implements AutoCloseable {
    private static final String TEMP_SUFFIX = ".imagestudio-partial";

    /** Temporary files not yet renamed, removed by the shutdown hook on SIGINT or SIGTERM. */
    private static final Set<Path> IN_FLIGHT = new LinkedHashSet<>();
    private static boolean shuttingDown;
    private static boolean hookInstalled;

    private final OutputStream stdout;
    private final List<Output> outputs = new ArrayList<>();

    /** One output: a file, or standard output. */
    public final class Output {
        /** As the user gave it; "-" for standard output. */
        public final String name;
        private Path target;
        private Path temp;
        private ByteArrayOutputStream buffer;

        private Output(String name) {
            this.name = name;
        }

        public boolean isStream() {
            return PictureReader.STREAM.equals(name);
        }

        /** How it appears in messages. */
        public String shown() {
            return isStream() ? "standard output" : name;
        }

        /** Raw bytes. */
        public void writeBytes(byte[] bytes) throws Failure {
            try (OutputStream out = open()) {
                out.write(bytes);
            } catch (IOException e) {
                throw Failure.of(shown(), e);
            }
        }

        public void writePicture(ImageFormat format, Picture p, boolean keepAlpha, Background background)
                throws Failure {
            if (format == ImageFormat.PBM) {
                try (OutputStream out = open()) {
                    format.write(p, keepAlpha, background, out, null);
                } catch (IOException e) {
                    throw Failure.of(shown(), e);
                }
                return;
            }
            try (ImageOutputStream out = openImage()) {
                format.write(p, keepAlpha, background, null, out);
            } catch (IOException e) {
                throw Failure.of(shown(), e);
            }
        }

        public void writeImage(ImageFormat format, BufferedImage image) throws Failure {
            try (ImageOutputStream out = openImage()) {
                format.write(image, out);
            } catch (IOException e) {
                throw Failure.of(shown(), e);
            }
        }

        private OutputStream open() throws IOException {
            if (isStream()) {
                buffer = new ByteArrayOutputStream();
                return buffer;
            }
            requireChecked();
            return Files.newOutputStream(temp, StandardOpenOption.WRITE, StandardOpenOption.TRUNCATE_EXISTING);
        }

        private ImageOutputStream openImage() throws IOException {
            if (isStream()) {
                buffer = new ByteArrayOutputStream();
                return new MemoryCacheImageOutputStream(buffer);
            }
            requireChecked();
            RandomAccessFile file = new RandomAccessFile(temp.toFile(), "rw");
            file.setLength(0);
            return new FileImageOutputStream(file);
        }

        private void requireChecked() {
            if (temp == null) {
                throw new IllegalStateException(name + " written before OutputSet.check()");
            }
        }
    }

    public OutputSet(OutputStream stdout) {
        this.stdout = stdout;
    }

    /** Adds an output; a usage error when "-" or the same file is given twice. */
    public Output add(String name) throws UsageException {
        for (Output o : outputs) {
            if (o.name.equals(name) || (!o.isStream() && !PictureReader.STREAM.equals(name)
                    && Paths.get(o.name).toAbsolutePath().normalize()
                            .equals(Paths.get(name).toAbsolutePath().normalize()))) {
                throw new UsageException(PictureReader.STREAM.equals(name)
                        ? "only one output can go to standard output (-)"
                        : name + " is given as two outputs");
            }
        }
        Output o = new Output(name);
        outputs.add(o);
        return o;
    }

    public List<Output> outputs() {
        return outputs;
    }

    /**
     * Checks every output before anything is written: its folder exists and takes a new
     * file, and the name is not a folder. The temporary files are created here.
     */
    public void check() throws Failure {
        for (Output o : outputs) {
            if (o.isStream() || o.temp != null) {
                continue;
            }
            Path target = finalTarget(Paths.get(o.name));
            if (Files.isDirectory(target)) {
                throw new Failure(o.name, "is a folder; give a file name for the result");
            }
            Path parent = target.toAbsolutePath().getParent();
            if (parent != null && !Files.isDirectory(parent)) {
                throw new Failure(o.name, "cannot write, the folder " + parent
                        + (Files.exists(parent) ? " is not a folder" : " does not exist"));
            }
            o.target = target;
            o.temp = createTemp(o, target);
        }
    }

    /** Writing through a symbolic link replaces the file it points to, as a shell redirect would. */
    private static Path finalTarget(Path p) {
        if (Files.isSymbolicLink(p)) {
            try {
                return p.toRealPath();
            } catch (IOException e) {
                return p;  // a dangling link is replaced by the file
            }
        }
        return p;
    }

    private static Path createTemp(Output o, Path target) throws Failure {
        Path dir = target.toAbsolutePath().getParent();
        String base = "." + target.getFileName() + "." + Long.toHexString(ThreadLocalRandom.current().nextLong() >>> 16);
        Path temp = dir.resolve(base + TEMP_SUFFIX);
        synchronized (IN_FLIGHT) {
            installHook();
            if (shuttingDown) {
                throw new Failure(o.name, "interrupted");
            }
            try {
                Files.newOutputStream(temp, StandardOpenOption.CREATE_NEW, StandardOpenOption.WRITE).close();
            } catch (IOException e) {
                throw Failure.of(o.name, e);
            }
            IN_FLIGHT.add(temp);
        }
        return temp;
    }

    /**
     * Puts every output in place. Files are renamed over their targets (keeping an existing
     * file's permissions); standard output gets its bytes last.
     */
    public void commit() throws Failure {
        for (Output o : outputs) {
            if (o.isStream()) {
                continue;
            }
            keepPermissions(o.target, o.temp);
            synchronized (IN_FLIGHT) {
                if (shuttingDown) {
                    throw new Failure(o.name, "interrupted");
                }
                try {
                    Files.move(o.temp, o.target, StandardCopyOption.ATOMIC_MOVE, StandardCopyOption.REPLACE_EXISTING);
                } catch (IOException e) {
                    throw Failure.of(o.name, e);
                }
                IN_FLIGHT.remove(o.temp);
                o.temp = null;
            }
        }
        for (Output o : outputs) {
            if (o.isStream() && o.buffer != null) {
                try {
                    o.buffer.writeTo(stdout);
                    stdout.flush();
                } catch (IOException e) {
                    throw Failure.of(o.shown(), e);
                }
                if (stdout instanceof PrintStream && ((PrintStream) stdout).checkError()) {
                    throw new Failure(o.shown(), "cannot write (closed or full)");
                }
            }
        }
    }

    private static void keepPermissions(Path target, Path temp) {
        try {
            if (Files.exists(target, LinkOption.NOFOLLOW_LINKS)) {
                Set<PosixFilePermission> p = Files.getPosixFilePermissions(target);
                Files.setPosixFilePermissions(temp, p);
            }
        } catch (IOException | UnsupportedOperationException e) {
            // The new file keeps the permissions the folder gives it.
        }
    }

    /** Removes the temporary files of whatever was not committed. */
    @Override
    public void close() {
        for (Output o : outputs) {
            if (o.temp != null) {
                synchronized (IN_FLIGHT) {
                    deleteQuietly(o.temp);
                    IN_FLIGHT.remove(o.temp);
                }
                o.temp = null;
            }
        }
    }

    private static void installHook() {
        if (hookInstalled) {
            return;
        }
        hookInstalled = true;
        Runtime.getRuntime().addShutdownHook(new Thread(() -> {
            synchronized (IN_FLIGHT) {
                shuttingDown = true;
                for (Path p : IN_FLIGHT) {
                    deleteQuietly(p);
                }
                IN_FLIGHT.clear();
            }
        }, "imagestudio-remove-partial-files"));
    }

    private static void deleteQuietly(Path p) {
        try {
            Files.deleteIfExists(p);
        } catch (IOException e) {
            // Nothing more can be done for a file that cannot be removed.
        }
    }

    /** Whether a name is one of the tool's temporary files (for tests and clean-ups). */
    static boolean isTemporary(Path p) {
        String n = p.getFileName().toString();
        return n.startsWith(".") && n.endsWith(TEMP_SUFFIX);
    }
}
