package cn.velquarn.app.imageStudio;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.io.BufferedReader;
import java.io.File;
import java.io.IOException;
import java.io.InputStreamReader;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Paths;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;
import java.util.concurrent.TimeUnit;
import org.junit.jupiter.api.Test;

/**
 * Calling every native method many thousands of times does not make the process grow.
 * Every call obtains element buffers and makes a result array; a buffer that were not
 * released would cost a picture's worth of native memory per call.
 *
 * The calls run in a JVM of their own whose Java heap is fixed in size and touched in
 * full at start-up, so that its resident size (VmRSS in /proc/self/status) moves only
 * with native memory. After a warm-up that lets the compiled code and the allocator
 * settle, the remaining rounds must add less than a small fraction of what one lost
 * buffer per call would add. That JVM checks JNI calls too and must print no warning.
 */
class NativeMemoryTest {
    private static final int SIDE = 64;  // the largest picture side
    private static final int ROUNDS = 6;  // each calls every method once per seed
    private static final int WARM_UP = 2;
    private static final int SEEDS = 400;

    /** The calls, in the child JVM: prints the resident size in KB after each round. */
    public static final class Child {
        public static void main(String[] args) throws IOException {
            List<EveryMethod.Call> calls = EveryMethod.all(SIDE);
            StringBuilder line = new StringBuilder("resident-kb");
            for (int round = 0; round < ROUNDS; round++) {
                for (int s = 0; s < SEEDS; s++) {
                    for (EveryMethod.Call c : calls) c.run(s);
                }
                System.gc();
                line.append(' ').append(residentKilobytes());
            }
            System.out.println(line);
            System.out.println("calls " + (long) ROUNDS * SEEDS * calls.size());
        }

        private static long residentKilobytes() throws IOException {
            for (String l : Files.readAllLines(Paths.get("/proc/self/status"))) {
                if (l.startsWith("VmRSS:")) return Long.parseLong(l.replaceAll("[^0-9]", ""));
            }
            throw new IOException("no VmRSS line in /proc/self/status");
        }
    }

    private static String locationOf(Class<?> c) throws Exception {
        return new File(c.getProtectionDomain().getCodeSource().getLocation().toURI()).getPath();
    }

    @Test
    void thousandsOfCallsOfEveryMethodLeaveNativeMemoryFlat() throws Exception {
        String java = ProcessHandle.current().info().command()
                .orElse(Paths.get(System.getProperty("java.home"), "bin", "java").toString());
        String classPath = locationOf(NativeMemoryTest.class) + File.pathSeparator + locationOf(BitmapJniUtil.class)
                + File.pathSeparator + System.getProperty("java.class.path");
        Process child = new ProcessBuilder(java, "-Xcheck:jni", "-XX:+UseSerialGC", "-Xms96m", "-Xmx96m",
                "-XX:+AlwaysPreTouch", "-Djava.library.path=" + System.getProperty("java.library.path"),
                "-cp", classPath, Child.class.getName())
                .redirectErrorStream(true).start();
        List<String> output = new ArrayList<>();
        long[] resident = null;
        long calls = 0;
        try (BufferedReader r = new BufferedReader(
                new InputStreamReader(child.getInputStream(), StandardCharsets.UTF_8))) {
            for (String l; (l = r.readLine()) != null;) {
                if (l.startsWith("JNI I ")) continue;  // ImageEnhance's gain lines from liblog
                if (l.startsWith("resident-kb ")) {
                    resident = Arrays.stream(l.substring(12).trim().split(" ")).mapToLong(Long::parseLong).toArray();
                } else if (l.startsWith("calls ")) {
                    calls = Long.parseLong(l.substring(6));
                } else {
                    output.add(l);
                }
            }
        }
        assertTrue(child.waitFor(120, TimeUnit.SECONDS), "the child JVM did not finish");
        String shown = String.join("\n", output);
        assertEquals(0, child.exitValue(), () -> "the child JVM failed:\n" + shown);
        assertFalse(shown.contains("WARNING in native method") || shown.contains("FATAL ERROR"),
                () -> "JNI check warnings:\n" + shown);
        assertTrue(resident != null && resident.length == ROUNDS, () -> "no sizes reported:\n" + shown);
        assertEquals((long) ROUNDS * SEEDS * 12, calls);

        // Both sides are drawn from 1 .. SIDE, so a picture averages about SIDE x SIDE / 4
        // pixels of 4 bytes: one lost buffer per call would cost SIDE x SIDE bytes a call.
        long callsAfterWarmUp = (long) (ROUNDS - WARM_UP) * SEEDS * 12;
        long lossIfLeaking = callsAfterWarmUp * SIDE * SIDE;
        long grown = Math.max(0, resident[ROUNDS - 1] - resident[WARM_UP - 1]) * 1024;
        String history = Arrays.toString(resident);
        System.out.println("native memory: KB after each round " + history);
        assertTrue(grown < lossIfLeaking / 16,
                () -> "resident size grew by " + grown / 1024 + " KB over " + callsAfterWarmUp
                        + " calls after warm-up (KB after each round: " + history + ")");
    }
}
