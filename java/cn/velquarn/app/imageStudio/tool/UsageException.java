package cn.velquarn.app.imageStudio.tool;

/** A command line the tool cannot run: unknown method or option, bad value, wrong sizes. */
public final class UsageException extends Exception {
    private static final long serialVersionUID = 1L;

    public UsageException(String message) {
        super(message);
    }
}
