package cn.velquarn.app.imageStudio.tool;

import java.io.ByteArrayOutputStream;
import java.io.IOException;
import java.io.InputStream;
import java.io.OutputStream;
import java.net.InetAddress;
import java.net.InetSocketAddress;
import java.net.ServerSocket;
import java.net.Socket;
import java.net.SocketTimeoutException;
import java.util.ArrayList;
import java.util.List;
import java.util.concurrent.TimeUnit;

/**
 * A receipt printer on 127.0.0.1 for the tests: it listens on an ephemeral port, takes one
 * connection, decodes the job as it arrives (answering status requests) and stops by itself,
 * at the latest {@link #LIFETIME_MILLIS} after it was started; {@link #close} stops it at
 * once. Its modes are the faults of real printers.
 */
public final class LoopbackPrinter implements AutoCloseable {
    /** The longest a printer lives, whatever happens: no test can hang on it. */
    static final long LIFETIME_MILLIS = 30_000;

    /** The paper sensor's answer with paper (fixed bits 1 and 4 set). */
    static final int STATUS_PAPER = 0x12;

    /** The paper sensor's answer at paper end (bits 5 and 6 set as well). */
    static final int STATUS_PAPER_END = 0x72;

    /** Small, so that a printer that stops reading backs the sender up soon. */
    private static final int RECEIVE_BUFFER_BYTES = 4096;

    public enum Mode {
        /** Reads the whole job, answers status requests with paper present. */
        NORMAL,
        /** Answers status requests with paper end, and reads on. */
        PAPER_END,
        /** Reads the whole job and never answers a status request. */
        SILENT,
        /** Reads {@code closeAfter} bytes, then closes the connection. */
        CLOSE_AFTER,
        /** Takes the connection and never reads from it. */
        NEVER_READ,
        /** Never takes a connection, and its queue of pending ones is full: connecting times out. */
        NEVER_ACCEPT
    }

    private final Mode mode;
    private final int closeAfter;
    private final ServerSocket server;
    private final long deadline;
    private final Thread thread;
    private final List<Socket> queueFillers = new ArrayList<>();
    private final ByteArrayOutputStream received = new ByteArrayOutputStream();
    private final JobDecoder decoder;
    private volatile Socket connection;
    private volatile Throwable failure;

    private LoopbackPrinter(Mode mode, int closeAfter) throws IOException {
        this.mode = mode;
        this.closeAfter = closeAfter;
        this.deadline = System.nanoTime() + TimeUnit.MILLISECONDS.toNanos(LIFETIME_MILLIS);
        this.decoder = new JobDecoder(n -> n != 4 || mode == Mode.SILENT ? null
                : new byte[] {(byte) (mode == Mode.PAPER_END ? STATUS_PAPER_END : STATUS_PAPER)});
        server = new ServerSocket();
        server.setReceiveBufferSize(RECEIVE_BUFFER_BYTES);
        server.bind(new InetSocketAddress(InetAddress.getLoopbackAddress(), 0), 1);
        if (mode == Mode.NEVER_ACCEPT) {
            fillQueue();
            thread = null;
            return;
        }
        thread = new Thread(this::serve, "loopback-printer-" + mode);
        thread.setDaemon(true);
        thread.start();
    }

    public static LoopbackPrinter start(Mode mode) throws IOException {
        return new LoopbackPrinter(mode, 0);
    }

    /** A printer that closes the connection after {@code bytes} bytes. */
    public static LoopbackPrinter closingAfter(int bytes) throws IOException {
        return new LoopbackPrinter(Mode.CLOSE_AFTER, bytes);
    }

    public int port() {
        return server.getLocalPort();
    }

    /** The destination for the tool's --to. */
    public String url() {
        return "tcp://127.0.0.1:" + port();
    }

    /** Waits for the connection to end (bounded) and returns every byte the printer read. */
    public byte[] received() throws Exception {
        awaitEnd();
        synchronized (received) {
            return received.toByteArray();
        }
    }

    /** Waits for the connection to end (bounded) and returns the decoded job. */
    public JobDecoder decoded() throws Exception {
        awaitEnd();
        return decoder;
    }

    private void awaitEnd() throws Exception {
        if (thread != null) {
            thread.join(Math.max(1, TimeUnit.NANOSECONDS.toMillis(deadline - System.nanoTime())));
            if (thread.isAlive()) {
                throw new IllegalStateException("the loopback printer did not finish within its lifetime");
            }
        }
        if (failure instanceof Exception) {
            throw (Exception) failure;
        }
        if (failure != null) {
            throw new IllegalStateException(failure);
        }
    }

    @Override
    public void close() throws IOException {
        closeQuietly(server);
        Socket c = connection;
        if (c != null) {
            closeQuietly(c);
        }
        for (Socket s : queueFillers) {
            closeQuietly(s);
        }
        if (thread != null) {
            try {
                thread.join(5_000);
            } catch (InterruptedException e) {
                Thread.currentThread().interrupt();
            }
        }
    }

    private int millisLeft() {
        return (int) Math.max(1, TimeUnit.NANOSECONDS.toMillis(deadline - System.nanoTime()));
    }

    private void serve() {
        try {
            server.setSoTimeout(millisLeft());
            try (Socket c = server.accept()) {
                connection = c;
                c.setSoTimeout(millisLeft());
                if (mode == Mode.NEVER_READ) {
                    holdUntilClosed(c);
                    return;
                }
                read(c);
            }
        } catch (SocketTimeoutException e) {
            // Nobody came, or the job did not end, within the lifetime: stop.
        } catch (IOException e) {
            if (!server.isClosed()) {
                failure = e;
            }
        } catch (RuntimeException e) {
            failure = e;  // the job did not decode
        } finally {
            closeQuietly(server);
        }
    }

    private void read(Socket c) throws IOException {
        InputStream in = c.getInputStream();
        OutputStream out = c.getOutputStream();
        byte[] buffer = new byte[8192];
        int total = 0;
        while (true) {
            int want = buffer.length;
            if (mode == Mode.CLOSE_AFTER) {
                want = Math.min(want, closeAfter - total);
                if (want == 0) {
                    // Closed with the rest of the job unread, which resets the connection
                    // (Java's own close would half-close first).
                    c.setSoLinger(true, 0);
                    return;
                }
            }
            int n = in.read(buffer, 0, want);
            if (n < 0) {
                decoder.finish();
                return;
            }
            total += n;
            synchronized (received) {
                received.write(buffer, 0, n);
            }
            decoder.accept(buffer, 0, n, answer -> {
                try {
                    out.write(answer);
                    out.flush();
                } catch (IOException e) {
                    throw new java.io.UncheckedIOException(e);
                }
            });
        }
    }

    private void holdUntilClosed(Socket c) throws IOException {
        while (!c.isClosed() && deadline - System.nanoTime() > 0) {
            try {
                Thread.sleep(20);
            } catch (InterruptedException e) {
                return;
            }
        }
    }

    /** Fills the listen queue, so that the kernel drops further connection requests. */
    private void fillQueue() throws IOException {
        for (int i = 0; i < 16; i++) {
            Socket s = new Socket();
            queueFillers.add(s);
            try {
                s.connect(server.getLocalSocketAddress(), 300);
            } catch (SocketTimeoutException e) {
                return;
            }
        }
        throw new IllegalStateException("the listen queue never filled up");
    }

    private static void closeQuietly(AutoCloseable c) {
        try {
            c.close();
        } catch (Exception e) {
            // Stopping anyway.
        }
    }
}
