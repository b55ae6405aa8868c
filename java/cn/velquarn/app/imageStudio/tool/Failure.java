package cn.velquarn.app.imageStudio.tool;

import java.io.IOException;
import java.io.PrintStream;
import java.nio.file.AccessDeniedException;
import java.nio.file.DirectoryNotEmptyException;
import java.nio.file.FileAlreadyExistsException;
import java.nio.file.FileSystemException;
import java.nio.file.NoSuchFileException;
import java.nio.file.NotDirectoryException;
import java.util.Locale;

/**
 * A failure while running that the user can act on, said in one line:
 * {@code imagestudio: PATH: what went wrong}. The operating system's and the JDK's
 * exceptions are turned into plain words here, so that no class name or stack trace
 * reaches the user (unless {@value #DEBUG_ENV}=1 asks for the trace).
 */
public final class Failure extends IOException {
    private static final long serialVersionUID = 1L;

    /** Set to 1 to see the stack trace under each error line. */
    static final String DEBUG_ENV = "IMAGESTUDIO_DEBUG";

    /** How the launcher passes options to the JVM, named in the out-of-memory hint. */
    static final String JAVA_OPTS_ENV = "IMAGESTUDIO_JAVA_OPTS";

    /** The file or stream the failure is about ("-" for standard input or output), or null. */
    public final String where;
    /** What went wrong, in lower case words. */
    public final String what;

    public Failure(String where, String what) {
        this(where, what, null);
    }

    public Failure(String where, String what, Throwable cause) {
        super(where == null ? what : where + ": " + what, cause);
        this.where = where;
        this.what = what;
    }

    /** The failure of {@code where} caused by {@code e}, in words. */
    public static Failure of(String where, Throwable e) {
        if (e instanceof Failure) {
            return (Failure) e;
        }
        return new Failure(where, describe(e), e);
    }

    /** What {@code e} means for the user: permission denied, no space left, out of memory. */
    public static String describe(Throwable e) {
        if (e instanceof OutOfMemoryError) {
            return outOfMemory();
        }
        Throwable t = e;
        for (int depth = 0; t != null && depth < 10; depth++, t = t.getCause()) {
            if (t instanceof OutOfMemoryError) {
                return outOfMemory();
            }
            String os = operatingSystemReason(t);
            if (os != null) {
                return os;
            }
        }
        String m = e instanceof FileSystemException && ((FileSystemException) e).getReason() != null
                ? ((FileSystemException) e).getReason() : e.getMessage();
        if (m == null || m.isBlank()) {
            Throwable cause = e.getCause();
            m = cause != null && cause.getMessage() != null ? cause.getMessage() : e.getClass().getSimpleName();
        }
        return oneLine(m);
    }

    private static String operatingSystemReason(Throwable t) {
        String reason = t instanceof FileSystemException ? ((FileSystemException) t).getReason() : t.getMessage();
        String r = reason == null ? "" : reason.toLowerCase(Locale.ROOT);
        if (t instanceof AccessDeniedException || r.contains("permission denied")) {
            return "permission denied";
        }
        if (r.contains("operation not permitted")) {
            return "permission denied (operation not permitted)";
        }
        if (r.contains("no space left")) {
            return "no space left on the device";
        }
        if (r.contains("read-only file system")) {
            return "read-only file system";
        }
        if (r.contains("disk quota")) {
            return "disk quota exceeded";
        }
        if (r.contains("is a directory")) {
            return "is a folder";
        }
        if (r.contains("file too large")) {
            return "file too large for the file system";
        }
        if (r.contains("broken pipe")) {
            return "the reader closed the pipe";
        }
        if (t instanceof NoSuchFileException) {
            return "no such file or folder";
        }
        if (t instanceof NotDirectoryException) {
            return "not a folder";
        }
        if (t instanceof DirectoryNotEmptyException) {
            return "is a folder";
        }
        if (t instanceof FileAlreadyExistsException) {
            return "already exists";
        }
        return null;
    }

    static String outOfMemory() {
        long mb = Runtime.getRuntime().maxMemory() >> 20;
        return "out of memory (Java may use " + mb + " MB here; give it more, for example "
                + JAVA_OPTS_ENV + "=-Xmx8g ./imagestudio ..., or -Xmx8g on the java command line)";
    }

    private static String oneLine(String s) {
        return s.replaceAll("\\s*[\\r\\n]+\\s*", "; ").trim();
    }

    /** Writes the error line, and the trace when {@value #DEBUG_ENV}=1. */
    static void report(PrintStream err, String line, Throwable e) {
        err.println("imagestudio: " + line);
        if (e != null && "1".equals(System.getenv(DEBUG_ENV))) {
            e.printStackTrace(err);
        }
    }
}
