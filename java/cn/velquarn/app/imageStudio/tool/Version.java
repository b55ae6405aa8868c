package cn.velquarn.app.imageStudio.tool;

import cn.velquarn.app.imageStudio.BitmapJniUtil;
import java.io.IOException;
import java.nio.file.Files;
import java.nio.file.Paths;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.HashSet;
import java.util.List;
import java.util.Locale;
import java.util.Set;

/**
 * What --version prints: the versions, the vector targets the library's kernels are built
 * for, which of them this processor runs, and the one the library picks.
 */
final class Version {
    /** Set to a target name to make the library run that one (the library reads it). */
    static final String TARGET_ENV = "BMPJNI_TARGET";

    private Version() {}

    static String describe() {
        StringBuilder sb = new StringBuilder();
        sb.append("imagestudio ").append(BuildInfo.VERSION).append('\n');
        sb.append("libBmpJniUtilDither ").append(BuildInfo.VERSION).append(" (")
                .append(BuildInfo.BUILD_TYPE.isEmpty() ? "default" : BuildInfo.BUILD_TYPE).append(" build for ")
                .append(BuildInfo.PROCESSOR).append("): ").append(libraryState()).append('\n');
        List<String> built = compiledTargets();
        if (built == null) {
            sb.append("vector targets built: unknown (libimagestudio_helper is not on java.library.path)\n");
        } else {
            Set<String> cpu = processorFlags();
            List<String> runs = new ArrayList<>();
            for (String t : built) {
                if (cpu == null || runsHere(t, cpu)) {
                    runs.add(t);
                }
            }
            sb.append("vector targets built (Highway): ").append(String.join(", ", built)).append('\n');
            sb.append("this processor runs: ").append(cpu == null ? "unknown (no /proc/cpuinfo)"
                    : String.join(", ", runs)).append('\n');
            String forced = System.getenv(TARGET_ENV);
            sb.append("the library uses: ").append(forced != null && !forced.isBlank()
                    ? forced + " if it runs here (" + TARGET_ENV + "), else the best of those"
                    : (runs.isEmpty() ? "its reference paths" : runs.get(0))
                            + " (the best that runs here; " + TARGET_ENV + "=NAME picks another)").append('\n');
        }
        sb.append("Java ").append(System.getProperty("java.version")).append(" (")
                .append(System.getProperty("java.vm.name")).append(")\n");
        return sb.toString();
    }

    private static String libraryState() {
        try {
            BitmapJniUtil.convertGray(new int[0], 0, 0);
            return "loaded";
        } catch (UnsatisfiedLinkError | NoClassDefFoundError e) {
            return "NOT LOADED (" + e.getMessage() + ")";
        }
    }

    private static List<String> compiledTargets() {
        if (!ToolNative.load()) {
            return null;
        }
        return Arrays.asList(ToolNative.compiledVectorTargets().trim().split(" +"));
    }

    /** The processor's feature flags as the kernel reports them; null when it does not. */
    static Set<String> processorFlags() {
        try {
            Set<String> flags = new HashSet<>();
            for (String line : Files.readAllLines(Paths.get("/proc/cpuinfo"))) {
                String l = line.toLowerCase(Locale.ROOT);
                if (l.startsWith("flags") || l.startsWith("features")) {
                    flags.addAll(Arrays.asList(l.substring(l.indexOf(':') + 1).trim().split("\\s+")));
                }
            }
            return flags;
        } catch (IOException | RuntimeException e) {
            return null;
        }
    }

    /** Whether a Highway target's instructions are all among the processor's flags. */
    static boolean runsHere(String target, Set<String> f) {
        switch (target) {
            case "SSSE3":
                return f.contains("ssse3");
            case "SSE4":
                return f.containsAll(List.of("ssse3", "sse4_1", "sse4_2", "popcnt"));
            case "AVX2":
                return f.containsAll(List.of("avx2", "bmi1", "bmi2", "fma", "f16c"));
            case "AVX3":
                return f.containsAll(List.of("avx512f", "avx512vl", "avx512dq", "avx512bw"));
            case "NEON":
                return f.contains("asimd") || f.contains("neon");
            case "SVE":
                return f.contains("sve");
            case "SVE2":
                return f.contains("sve2");
            default:
                return true;  // EMU128 and SCALAR are plain code
        }
    }
}
