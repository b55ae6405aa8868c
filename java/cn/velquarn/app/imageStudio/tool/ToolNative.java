package cn.velquarn.app.imageStudio.tool;

/**
 * The tool's own small native helper, {@code libimagestudio_helper.so}, built beside the
 * image library: liblog's minimum priority, and the vector targets of the build.
 */
final class ToolNative {
    private static Boolean loaded;

    private ToolNative() {}

    static native int setLogMinimumPriority(int priority);

    /** Highway's names of the targets the library's kernels are compiled for, best first. */
    static native String compiledVectorTargets();

    /** Loads the helper once; false when it is not on java.library.path. */
    static synchronized boolean load() {
        if (loaded == null) {
            try {
                System.loadLibrary("imagestudio_helper");
                loaded = true;
            } catch (UnsatisfiedLinkError e) {
                loaded = false;
            }
        }
        return loaded;
    }
}
