package cn.velquarn.app.imageStudio.tool;

import cn.velquarn.app.imageStudio.BitmapJniUtil;
import java.io.IOException;
import java.nio.file.Files;
import java.nio.file.Paths;
import java.util.Locale;

/** What --version prints: the versions, the library's vector targets, this processor. */
final class Version {
    private Version() {}

    static String describe() {
        StringBuilder sb = new StringBuilder();
        sb.append("imagestudio ").append(BuildInfo.VERSION).append('\n');
        sb.append("libBmpJniUtilDither ").append(BuildInfo.VERSION).append(" (")
                .append(BuildInfo.BUILD_TYPE.isEmpty() ? "default" : BuildInfo.BUILD_TYPE).append(" build for ")
                .append(BuildInfo.PROCESSOR).append("): ").append(libraryState()).append('\n');
        sb.append("vector targets built: ").append(BuildInfo.VECTOR_TARGETS).append('\n');
        sb.append("this processor has: ").append(processorUnits()).append('\n');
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

    /** The vector units among those the library uses that the kernel reports for this processor. */
    static String processorUnits() {
        String flags;
        try {
            flags = " " + Files.readString(Paths.get("/proc/cpuinfo")).toLowerCase(Locale.ROOT).replace('\n', ' ')
                    + " ";
        } catch (IOException | RuntimeException e) {
            return "unknown (no /proc/cpuinfo)";
        }
        StringBuilder sb = new StringBuilder();
        if (flags.contains(" sse2 ")) {
            sb.append("SSE2");
        }
        if (flags.contains(" avx2 ")) {
            sb.append(sb.length() > 0 ? ", " : "").append("AVX2");
        }
        if (flags.contains(" asimd ") || flags.contains(" neon ")) {
            sb.append(sb.length() > 0 ? ", " : "").append("NEON");
        }
        return sb.length() == 0 ? "none of SSE2, AVX2, NEON" : sb.toString();
    }
}
