package cn.velquarn.app.imageStudio.tool;

/**
 * Keeps the library's Android log lines out of the tool's runs. On Linux, Debian's liblog
 * formats every line and writes it to stderr (ANDROID_LOG_TAGS changes nothing), and
 * ImageEnhance writes up to three lines per pixel: at 20 megapixels that is most of the
 * run even when the lines are thrown away. Raising liblog's minimum priority above INFO,
 * through the tool's own small helper library ({@link ToolNative}), makes liblog drop the
 * lines before it formats them. The library's calls are the same either way; {@code --log}
 * leaves the priority alone.
 */
final class NativeLog {
    /** Android's ANDROID_LOG_WARN: the library logs at INFO only. */
    private static final int WARN = 5;

    private NativeLog() {}

    /** Silences INFO lines for this process; false when the helper library is missing. */
    static boolean quiet() {
        if (!ToolNative.load()) {
            return false;
        }
        ToolNative.setLogMinimumPriority(WARN);
        return true;
    }
}
