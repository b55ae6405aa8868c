package cn.velquarn.app.imageStudio.tool;

import java.io.IOException;
import java.io.OutputStream;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.util.ArrayList;
import java.util.HashMap;
import java.util.List;
import java.util.Map;
import java.util.concurrent.ExecutorService;
import java.util.concurrent.Executors;
import java.util.concurrent.Semaphore;
import java.util.concurrent.TimeUnit;
import java.util.concurrent.atomic.AtomicInteger;

/**
 * One method over many inputs, into one folder: DIR/NAME-METHOD.EXT for each input NAME.EXT.
 * The pictures are processed on several threads at once (the library keeps no state), as
 * many as the processors and as the Java heap holds: each picture reserves an estimate of
 * the memory it needs before it starts. A picture that fails is reported and the others
 * go on; the exit code is 1 when any failed.
 */
final class Batch {
    /** Java heap a picture needs per pixel: the decoded image, the words, the method's copies, the encoder's. */
    static final int BYTES_PER_PIXEL = 32;

    static final class Item {
        final String in;
        final String out;

        Item(String in, String out) {
            this.in = in;
            this.out = out;
        }
    }

    private final ImageStudio.Job job;
    private final List<Item> items;
    private final Path dir;
    private final ImageFormat format;

    private Batch(ImageStudio.Job job, List<Item> items, Path dir, ImageFormat format) {
        this.job = job;
        this.items = items;
        this.dir = dir;
        this.format = format;
    }

    /** The batch's outputs, checked before any work: no two alike, none an input. */
    static Batch plan(ImageStudio.Job job, List<String> inputs, Path dir, ImageFormat format) throws UsageException {
        String method = job.effect.command;
        if (inputs.isEmpty()) {
            throw new UsageException(method + ": --out-dir needs at least one input");
        }
        if (Files.exists(dir) && !Files.isDirectory(dir)) {
            throw new UsageException(method + ": --out-dir " + dir + " is not a folder");
        }
        Map<String, String> byOutput = new HashMap<>();
        List<Item> items = new ArrayList<>();
        for (String in : inputs) {
            if (PictureReader.STREAM.equals(in)) {
                throw new UsageException(method + ": - (standard input) cannot be part of a batch");
            }
            String out = dir.resolve(outputName(in, method, format)).toString();
            String key = Paths.get(out).toAbsolutePath().normalize().toString();
            String other = byOutput.put(key, in);
            if (other != null) {
                throw new UsageException(method + ": " + other + " and " + in + " would both be written to " + out);
            }
            items.add(new Item(in, out));
        }
        for (Item i : items) {
            for (String in : inputs) {
                if (ImageStudio.sameFile(Paths.get(in), Paths.get(i.out))) {
                    throw new UsageException(method + ": the output " + i.out + " is the input " + in);
                }
            }
        }
        return new Batch(job, items, dir, format);
    }

    /** NAME-METHOD.EXT for NAME.ANY. */
    static String outputName(String in, String method, ImageFormat format) {
        Path p = Paths.get(in).getFileName();
        String name = p == null ? "picture" : p.toString();
        int dot = name.lastIndexOf('.');
        String stem = dot > 0 ? name.substring(0, dot) : name;
        return stem + "-" + method + format.extension();
    }

    int run(int threads, Status status) throws Failure {
        try {
            Files.createDirectories(dir);
        } catch (IOException e) {
            throw Failure.of(dir.toString(), e);
        }
        if (!Files.isWritable(dir)) {
            throw new Failure(dir.toString(), "permission denied (cannot write into the folder)");
        }
        int n = items.size();
        long heapMb = Math.max(1, (Runtime.getRuntime().maxMemory() >> 20) - 64);
        int budget = (int) Math.min(Integer.MAX_VALUE, heapMb);
        Semaphore memory = new Semaphore(budget, true);
        AtomicInteger finished = new AtomicInteger();
        AtomicInteger failed = new AtomicInteger();
        List<String> failures = new ArrayList<>();
        Status quiet = status.silent();
        long start = System.nanoTime();
        ExecutorService pool = Executors.newFixedThreadPool(Math.min(threads, n), r -> {
            Thread t = new Thread(r, "imagestudio-batch");
            t.setDaemon(true);
            return t;
        });
        for (Item item : items) {
            pool.execute(() -> {
                int need = (int) Math.min(budget, Math.max(1, PictureReader.pixelCount(item.in) * BYTES_PER_PIXEL >> 20));
                long t0 = System.nanoTime();
                String problem = null;
                boolean acquired = false;
                try {
                    memory.acquire(need);
                    acquired = true;
                    one(item, quiet);
                } catch (Failure f) {
                    problem = f.getMessage();
                } catch (OutOfMemoryError e) {
                    problem = PictureReader.shown(item.in) + ": " + Failure.outOfMemory();
                } catch (InterruptedException e) {
                    problem = item.in + ": interrupted";
                    Thread.currentThread().interrupt();
                } catch (RuntimeException | LinkageError e) {
                    problem = item.in + ": " + (e instanceof LinkageError ? ImageStudio.linkProblem((LinkageError) e)
                            : Failure.describe(e));
                } finally {
                    if (acquired) {
                        memory.release(need);
                    }
                }
                // Counting and showing under one lock keeps the lines in the order of their numbers.
                synchronized (failures) {
                    int k = finished.incrementAndGet();
                    String progress = "[" + k + "/" + n + "] " + item.in + " "
                            + Status.seconds(System.nanoTime() - t0);
                    if (problem != null) {
                        failed.incrementAndGet();
                        failures.add(item.in);
                        status.error(problem, null);
                        status.progress(progress + " FAILED");
                    } else {
                        status.progress(progress);
                    }
                }
            });
        }
        pool.shutdown();
        try {
            while (!pool.awaitTermination(1, TimeUnit.HOURS)) {
                // a very long batch: keep waiting
            }
        } catch (InterruptedException e) {
            pool.shutdownNow();
            Thread.currentThread().interrupt();
            throw new Failure(dir.toString(), "interrupted");
        }
        int bad = failed.get();
        status.line(job.effect.command + ": " + (n - bad) + " of " + n + " written to " + dir + " in "
                + Status.seconds(System.nanoTime() - start) + " on " + Math.min(threads, n) + " threads"
                + (bad == 0 ? "" : "; " + bad + " failed: " + String.join(", ", failures)));
        return bad == 0 ? ImageStudio.OK : ImageStudio.FAILED;
    }

    private void one(Item item, Status quiet) throws Failure {
        ImageStudio.Context cx = new ImageStudio.Context(job.effect.command, java.io.InputStream.nullInputStream(),
                OutputStream.nullOutputStream(), quiet);
        try (OutputSet outputs = new OutputSet(OutputStream.nullOutputStream())) {
            OutputSet.Output target;
            try {
                target = outputs.add(item.out);
            } catch (UsageException e) {
                throw new Failure(item.out, e.getMessage());
            }
            outputs.check();
            Picture result = job.run(item.in, cx, false);
            target.writePicture(format, result, job.effect.keepsAlpha, job.background);
            outputs.commit();
        }
    }
}
