package cn.velquarn.app.imageStudio;

import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;
import java.util.Random;

/**
 * One seeded call of each of the twelve native methods on arrays of its own, and what the
 * call left behind: the returned array and every array passed in, afterwards. Two runs of
 * the same call with the same seed must show the same.
 */
final class EveryMethod {
    private EveryMethod() {}

    /** A call of one method whose arrays are made from a seed. */
    interface Call {
        String name();

        Outcome run(long seed);
    }

    /** The returned array and the arguments' arrays after the call. */
    static final class Outcome {
        final Object result;
        final Object[] arguments;

        Outcome(Object result, Object... arguments) {
            this.result = result;
            this.arguments = arguments;
        }

        boolean sameAs(Outcome o) {
            return Arrays.deepEquals(new Object[] {result, arguments}, new Object[] {o.result, o.arguments});
        }
    }

    private interface Body {
        Outcome run(Random rnd, int width, int height);
    }

    private static Call call(String name, int maxSide, Body body) {
        return new Call() {
            @Override
            public String name() {
                return name;
            }

            @Override
            public Outcome run(long seed) {
                Random rnd = new Random(seed * 0x9E3779B97F4A7C15L + name.hashCode());
                int width = 1 + rnd.nextInt(maxSide), height = 1 + rnd.nextInt(maxSide);
                return body.run(rnd, width, height);
            }
        };
    }

    /** Random colours with runs of one colour, so that flat and busy areas both occur. */
    static int[] picture(Random rnd, int n) {
        int[] p = new int[n];
        int run = rnd.nextInt();
        for (int i = 0; i < n; i++) {
            if (rnd.nextInt(4) == 0) run = rnd.nextInt();
            p[i] = rnd.nextBoolean() ? run : rnd.nextInt();
        }
        return p;
    }

    /**
     * All twelve methods, each on pictures of up to {@code maxSide} pixels a side
     * (ImageEnhance, which logs a line per channel of every pixel it processes, on an eighth
     * of that).
     */
    static List<Call> all(int maxSide) {
        List<Call> calls = new ArrayList<>();
        calls.add(call("convertGray", maxSide, (rnd, w, h) -> {
            int[] p = picture(rnd, w * h);
            return new Outcome(BitmapJniUtil.convertGray(p, w, h), p);
        }));
        calls.add(call("convertStrokeByArr", maxSide, (rnd, w, h) -> {
            int[] p = picture(rnd, w * h), out = picture(rnd, w * h);
            return new Outcome(BitmapJniUtil.convertStrokeByArr(p, out, w, h, rnd.nextBoolean()), p, out);
        }));
        calls.add(call("convertRelief", maxSide, (rnd, w, h) -> {
            int[] p = picture(rnd, w * h);
            return new Outcome(BitmapJniUtil.convertRelief(p, w, h), p);
        }));
        calls.add(call("convertSingle", maxSide, (rnd, w, h) -> {
            int[] p = picture(rnd, w * h);
            return new Outcome(BitmapJniUtil.convertSingle(p, w, h), p);
        }));
        calls.add(call("convertSketch", maxSide, (rnd, w, h) -> {
            int[] out = picture(rnd, w * h), p = picture(rnd, w * h);
            return new Outcome(BitmapJniUtil.convertSketch(out, p, w, h), out, p);
        }));
        calls.add(call("convertInk", maxSide, (rnd, w, h) -> {
            int[] p = picture(rnd, w * h);
            return new Outcome(BitmapJniUtil.convertInk(p, w, h), p);
        }));
        calls.add(call("convertNegative", maxSide, (rnd, w, h) -> {
            int[] p = picture(rnd, w * h);
            return new Outcome(BitmapJniUtil.convertNegative(p, w, h), p);
        }));
        calls.add(call("wordEnhance", maxSide, (rnd, w, h) -> {
            int[] p = picture(rnd, w * h), out = picture(rnd, w * h);
            int radius = rnd.nextInt(4), maxGain = rnd.nextInt(6);
            return new Outcome(BitmapJniUtil.wordEnhance(p, out, w, h, radius, maxGain), p, out);
        }));
        calls.add(call("ImageEnhance", Math.max(1, maxSide / 8), (rnd, w, h) -> {
            int[] p = picture(rnd, w * h), out = picture(rnd, w * h);
            int radius = rnd.nextInt(3), maxGain = rnd.nextInt(6);
            return new Outcome(BitmapJniUtil.ImageEnhance(p, out, w, h, radius, maxGain), p, out);
        }));
        calls.add(call("doDither", maxSide, (rnd, w, h) -> {
            int[] p = picture(rnd, w * h);
            return new Outcome(BitmapJniUtil.doDither(p, w, h), p);
        }));
        calls.add(call("convertArgbToGrayscale", maxSide, (rnd, w, h) -> {
            int[] p = picture(rnd, w * h);
            int lineWidth = w + rnd.nextInt(9);
            return new Outcome(BitmapJniUtil.convertArgbToGrayscale(p, w, h, lineWidth), p);
        }));
        calls.add(call("createRawMonochromeData", maxSide, (rnd, w, h) -> {
            int length = w * h;
            byte[] dots = new byte[length];
            for (int i = 0; i < length; i++) dots[i] = (byte) (rnd.nextInt(3) == 0 ? 1 : 0);
            return new Outcome(BitmapJniUtil.createRawMonochromeData(dots, length), (Object) dots);
        }));
        return calls;
    }
}
