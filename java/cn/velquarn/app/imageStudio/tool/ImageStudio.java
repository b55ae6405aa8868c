package cn.velquarn.app.imageStudio.tool;

/** The imagestudio command-line tool. */
public final class ImageStudio {
    private ImageStudio() {}

    public static void main(String[] args) {
        System.err.println("imagestudio: not built yet");
        System.exit(1);
    }
}
