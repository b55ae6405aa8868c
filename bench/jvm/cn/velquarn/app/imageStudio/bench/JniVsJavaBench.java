package cn.velquarn.app.imageStudio.bench;

import cn.velquarn.app.imageStudio.BitmapJniUtil;
import cn.velquarn.app.imageStudio.JavaReference;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;
import java.util.Locale;
import java.util.Random;

/**
 * The whole JNI call of every native method against its plain Java transcription, in the
 * same JVM, after warm-up: median wall time of several runs, and how many times faster the
 * native call is. Fresh input arrays are made before each timed run, outside the timing.
 *
 * <p>Usage: {@code JniVsJavaBench [runs] [warmup] [method ...]}. ImageEnhance writes about a
 * million log lines through liblog to stderr: run with {@code 2>/dev/null}
 * (scripts/bench-jvm.sh does). The Java side formats the same log lines but keeps them.
 *
 * <p>With {@code -Dbench.nativeOnly=true} only the native calls run (the Java column shows
 * "-"): scripts/bench.sh times them so once per vector target, setting BMPJNI_TARGET.
 */
public final class JniVsJavaBench {
    private JniVsJavaBench() {}

    interface Call {
        Object run(int[][] arrays);
    }

    private static final class Case {
        final String name;
        final int width;
        final int height;
        final String note;
        final int[][] inputs;
        final Call nativeCall;
        final Call javaCall;

        Case(String name, int width, int height, String note, int[][] inputs, Call nativeCall, Call javaCall) {
            this.name = name;
            this.width = width;
            this.height = height;
            this.note = note;
            this.inputs = inputs;
            this.nativeCall = nativeCall;
            this.javaCall = javaCall;
        }
    }

    /** A photo-like picture: gradients plus noise. */
    static int[] photo(int width, int height, long seed) {
        Random rnd = new Random(seed);
        int[] p = new int[width * height];
        for (int y = 0; y < height; y++) {
            for (int x = 0; x < width; x++) {
                int r = clamp(x * 255 / Math.max(1, width - 1) + rnd.nextInt(49) - 24);
                int g = clamp(y * 255 / Math.max(1, height - 1) + rnd.nextInt(49) - 24);
                int b = clamp(((x + y) * 7 & 255) + rnd.nextInt(49) - 24);
                p[y * width + x] = 0xFF000000 | r << 16 | g << 8 | b;
            }
        }
        return p;
    }

    private static int clamp(int v) { return v < 0 ? 0 : Math.min(v, 255); }

    static List<Case> cases() {
        final int w = 1920, h = 1080, ew = 640, eh = 480, radius = 5, maxGain = 3;
        int[] big = photo(w, h, 1);
        int[] small = photo(ew, eh, 2);
        int[] blank = new int[w * h];
        int[] blankSmall = new int[ew * eh];
        int[] dithered = JavaReference.doDither(big.clone(), w, h, new ArrayList<>());
        final int lineWidth = 1920 + 64;
        byte[] map = JavaReference.convertArgbToGrayscale(dithered, w, h, lineWidth);
        int[] mapAsInts = new int[(map.length + 3) / 4];  // carried as an int[] input, unpacked below
        for (int i = 0; i < map.length; i++) mapAsInts[i / 4] |= (map[i] & 0xFF) << (8 * (i % 4));
        final int mapLength = map.length;

        List<Case> c = new ArrayList<>();
        c.add(new Case("convertGray", w, h, "", new int[][] {big},
                a -> BitmapJniUtil.convertGray(a[0], w, h), a -> JavaReference.convertGray(a[0], w, h)));
        c.add(new Case("convertSingle", w, h, "", new int[][] {big},
                a -> BitmapJniUtil.convertSingle(a[0], w, h), a -> JavaReference.convertSingle(a[0], w, h)));
        c.add(new Case("convertInk", w, h, "", new int[][] {big},
                a -> BitmapJniUtil.convertInk(a[0], w, h), a -> JavaReference.convertInk(a[0], w, h)));
        c.add(new Case("convertNegative", w, h, "", new int[][] {big},
                a -> BitmapJniUtil.convertNegative(a[0], w, h), a -> JavaReference.convertNegative(a[0], w, h)));
        c.add(new Case("convertRelief", w, h, "", new int[][] {big},
                a -> BitmapJniUtil.convertRelief(a[0], w, h), a -> JavaReference.convertRelief(a[0], w, h)));
        c.add(new Case("convertStrokeByArr", w, h, "lightEdges false", new int[][] {big, blank},
                a -> BitmapJniUtil.convertStrokeByArr(a[0], a[1], w, h, false),
                a -> JavaReference.convertStrokeByArr(a[0], a[1], w, h, false)));
        c.add(new Case("convertSketch", w, h, "", new int[][] {blank, big},
                a -> BitmapJniUtil.convertSketch(a[0], a[1], w, h),
                a -> JavaReference.convertSketch(a[0], a[1], w, h)));
        c.add(new Case("wordEnhance", ew, eh, "radius 5", new int[][] {small, blankSmall},
                a -> BitmapJniUtil.wordEnhance(a[0], a[1], ew, eh, radius, maxGain),
                a -> JavaReference.wordEnhance(a[0], a[1], ew, eh, radius, maxGain)));
        c.add(new Case("ImageEnhance", ew, eh, "radius 5, logs", new int[][] {small, blankSmall},
                a -> BitmapJniUtil.ImageEnhance(a[0], a[1], ew, eh, radius, maxGain),
                a -> JavaReference.imageEnhance(a[0], a[1], ew, eh, radius, maxGain, new ArrayList<>())));
        c.add(new Case("doDither", w, h, "", new int[][] {big},
                a -> BitmapJniUtil.doDither(a[0], w, h),
                a -> JavaReference.doDither(a[0], w, h, new ArrayList<>())));
        c.add(new Case("convertArgbToGrayscale", w, h, "lineWidth " + lineWidth, new int[][] {dithered},
                a -> BitmapJniUtil.convertArgbToGrayscale(a[0], w, h, lineWidth),
                a -> JavaReference.convertArgbToGrayscale(a[0], w, h, lineWidth)));
        c.add(new Case("createRawMonochromeData", w, h, mapLength + " dots", new int[][] {mapAsInts},
                a -> BitmapJniUtil.createRawMonochromeData(dots(a[0], mapLength), mapLength),
                a -> JavaReference.createRawMonochromeData(dots(a[0], mapLength), mapLength)));
        return c;
    }

    // Unpacking the dot bytes is part of both timed calls alike; it is a plain copy.
    private static byte[] dots(int[] packed, int length) {
        byte[] d = new byte[length];
        for (int i = 0; i < length; i++) d[i] = (byte) (packed[i / 4] >>> (8 * (i % 4)));
        return d;
    }

    private static int[][] fresh(int[][] inputs) {
        int[][] a = new int[inputs.length][];
        for (int i = 0; i < inputs.length; i++) a[i] = inputs[i].clone();
        return a;
    }

    private static double timeOnce(Call call, int[][] inputs, Object[] sink) {
        int[][] a = fresh(inputs);
        long t0 = System.nanoTime();
        sink[0] = call.run(a);
        return (System.nanoTime() - t0) / 1e6;
    }

    private static double median(double[] v) {
        double[] s = v.clone();
        Arrays.sort(s);
        return s.length % 2 == 1 ? s[s.length / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
    }

    public static void main(String[] args) {
        int runs = args.length > 0 ? Integer.parseInt(args[0]) : 7;
        int warmup = args.length > 1 ? Integer.parseInt(args[1]) : 3;
        List<String> only = args.length > 2 ? Arrays.asList(args).subList(2, args.length) : List.of();
        Object[] sink = new Object[1];
        boolean nativeOnly = Boolean.getBoolean("bench.nativeOnly");
        String target = System.getenv("BMPJNI_TARGET");
        System.out.printf(Locale.ROOT, "%s, median of %d runs after %d warm-up runs (%s %s), BMPJNI_TARGET %s%n",
                nativeOnly ? "JNI calls" : "JNI call vs pure Java", runs, warmup, System.getProperty("java.vm.name"),
                System.getProperty("java.version"), target == null ? "unset" : "\"" + target + "\"");
        System.out.printf(Locale.ROOT, "%-24s %-10s %-18s %11s %11s %9s%n", "method", "size", "", "native ms",
                "java ms", "java/jni");
        for (Case c : cases()) {
            if (!only.isEmpty() && !only.contains(c.name)) continue;
            boolean linked = true;
            try {
                timeOnce(c.nativeCall, c.inputs, sink);
            } catch (UnsatisfiedLinkError e) {
                linked = false;
            }
            double[] nat = new double[runs], java = new double[runs];
            for (int i = 0; i < warmup; i++) {
                if (linked) timeOnce(c.nativeCall, c.inputs, sink);
                if (!nativeOnly) timeOnce(c.javaCall, c.inputs, sink);
            }
            for (int i = 0; i < runs; i++) {
                if (linked) nat[i] = timeOnce(c.nativeCall, c.inputs, sink);
                if (!nativeOnly) java[i] = timeOnce(c.javaCall, c.inputs, sink);
            }
            String size = c.width + "x" + c.height;
            double j = median(java);
            if (linked && nativeOnly) {
                System.out.printf(Locale.ROOT, "%-24s %-10s %-18s %11.3f %11s %9s%n", c.name, size, c.note, median(nat),
                        "-", "-");
            } else if (linked) {
                double n = median(nat);
                System.out.printf(Locale.ROOT, "%-24s %-10s %-18s %11.3f %11.3f %8.2fx%n", c.name, size, c.note, n, j,
                        j / n);
            } else {
                System.out.printf(Locale.ROOT, "%-24s %-10s %-18s %11s %11.3f %9s%n", c.name, size, c.note,
                        "(missing)", j, "-");
            }
        }
    }
}
