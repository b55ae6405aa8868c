package cn.velquarn.app.imageStudio.tool;

import java.io.PrintStream;
import java.util.Locale;

/**
 * The tool's status lines, always on standard error (standard output carries only results
 * and help). With {@code --quiet} only errors are shown. On a terminal a long step shows a
 * live line with its running time; elsewhere each step is one plain line when it ends.
 */
final class Status {
    /** Set by the launcher when its standard error is a terminal. */
    static final String TERMINAL_ENV = "IMAGESTUDIO_STDERR_TTY";

    private final PrintStream err;
    private final boolean quiet;
    private final boolean terminal;
    /** Length of the live line now shown, 0 when none. */
    private int liveLength;

    Status(PrintStream err, boolean quiet, boolean terminal) {
        this.err = err;
        this.quiet = quiet;
        this.terminal = terminal;
    }

    static boolean stderrIsTerminal() {
        return "1".equals(System.getenv(TERMINAL_ENV));
    }

    boolean isTerminal() {
        return terminal;
    }

    /** A status line (nothing with --quiet). */
    synchronized void line(String text) {
        if (quiet) {
            return;
        }
        clearLive();
        err.println("imagestudio: " + text);
    }

    /** An error line, shown even with --quiet. */
    synchronized void error(String text, Throwable cause) {
        clearLive();
        Failure.report(err, text, cause);
    }

    /** A stream for code that prints its own status lines: each line becomes {@link #line}. */
    PrintStream lines() {
        java.io.ByteArrayOutputStream pending = new java.io.ByteArrayOutputStream();
        return new PrintStream(new java.io.OutputStream() {
            @Override
            public void write(int b) {
                if (b == '\n') {
                    line(new String(pending.toByteArray(), java.nio.charset.StandardCharsets.UTF_8));
                    pending.reset();
                } else {
                    pending.write(b);
                }
            }
        }, true, java.nio.charset.StandardCharsets.UTF_8);
    }

    /** Warnings that are shown even with --quiet, written as their code words them. */
    PrintStream notes() {
        return err;
    }

    /** The same stream with status lines off, for work that reports through its caller. */
    Status silent() {
        return new Status(err, true, false);
    }

    /** A progress line: the live line on a terminal, a plain line elsewhere. */
    void progress(String text) {
        if (terminal) {
            live(text);
        } else {
            line(text);
        }
    }

    /** Ends the live line so that what follows starts on a line of its own. */
    synchronized void endLive() {
        if (liveLength > 0) {
            err.println();
            liveLength = 0;
        }
    }

    /** Replaces the live line (terminal only). */
    synchronized void live(String text) {
        if (quiet || !terminal) {
            return;
        }
        String shown = "imagestudio: " + text;
        StringBuilder sb = new StringBuilder("\r").append(shown);
        for (int i = shown.length(); i < liveLength; i++) {
            sb.append(' ');
        }
        err.print(sb);
        err.flush();
        liveLength = shown.length();
    }

    private void clearLive() {
        if (liveLength > 0) {
            StringBuilder sb = new StringBuilder("\r");
            for (int i = 0; i < liveLength; i++) {
                sb.append(' ');
            }
            err.print(sb.append('\r'));
            liveLength = 0;
        }
    }

    static String seconds(long nanos) {
        return String.format(Locale.ROOT, "%.1f s", nanos / 1e9);
    }

    /** One step of a long command: a live running time on a terminal, a line when it ends. */
    Step step(String what) {
        return new Step(what);
    }

    final class Step implements AutoCloseable {
        private final String what;
        private final long start = System.nanoTime();
        private final Thread ticker;
        private volatile boolean done;

        private Step(String what) {
            this.what = what;
            if (terminal && !quiet) {
                live(what + " ...");
                ticker = new Thread(this::tick, "imagestudio-status");
                ticker.setDaemon(true);
                ticker.start();
            } else {
                ticker = null;
            }
        }

        private void tick() {
            while (!done) {
                try {
                    Thread.sleep(1000);
                } catch (InterruptedException e) {
                    return;
                }
                synchronized (Status.this) {
                    if (!done) {
                        live(what + " ... " + seconds(System.nanoTime() - start));
                    }
                }
            }
        }

        /** Ends the step with its time, adding {@code result} to the line. */
        void done(String result) {
            synchronized (Status.this) {
                done = true;
            }
            if (ticker != null) {
                ticker.interrupt();
            }
            line(what + (result.isEmpty() ? "" : ": " + result) + " (" + seconds(System.nanoTime() - start) + ")");
        }

        @Override
        public void close() {
            synchronized (Status.this) {
                if (done) {
                    return;
                }
                done = true;
                clearLive();
            }
            if (ticker != null) {
                ticker.interrupt();
            }
        }
    }
}
