package cn.velquarn.app.imageStudio.tool;

import cn.velquarn.app.imageStudio.PrintCommands;
import java.io.IOException;
import java.io.PrintStream;
import java.net.ConnectException;
import java.net.InetAddress;
import java.net.InetSocketAddress;
import java.net.NoRouteToHostException;
import java.net.StandardSocketOptions;
import java.net.UnknownHostException;
import java.nio.ByteBuffer;
import java.nio.channels.FileChannel;
import java.nio.channels.SelectionKey;
import java.nio.channels.Selector;
import java.nio.channels.SocketChannel;
import java.nio.file.AccessDeniedException;
import java.nio.file.AtomicMoveNotSupportedException;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.StandardCopyOption;
import java.nio.file.StandardOpenOption;
import java.util.concurrent.ExecutionException;
import java.util.concurrent.FutureTask;
import java.util.concurrent.TimeUnit;
import java.util.concurrent.TimeoutException;
import java.util.concurrent.atomic.AtomicLong;

/**
 * Sends a print job to its destination with every wait bounded: connecting and each write
 * give up after the timeout without progress, the paper status answer is awaited for one
 * second. A failure is an {@link IOException} whose message is one line: the destination,
 * the cause and how many of the job's bytes were sent.
 *
 * <p>Over tcp the socket is non-blocking and every wait is a selector's, because a blocking
 * socket write has no timeout: a printer that stops reading would hang the tool. Bytes
 * count as sent once the connection has taken them; after the last one the tool half-closes
 * and waits for the printer to close its side, which is when a printer that dropped the
 * connection part-way shows itself.
 */
final class JobSender {
    /** Seconds for connecting and for each write, when --timeout is not given. */
    static final double DEFAULT_TIMEOUT_SECONDS = 10;

    /** The longest --timeout: a day. */
    static final double MAX_TIMEOUT_SECONDS = 86_400;

    /** How long the printer has to answer the paper status request. */
    static final long STATUS_WAIT_MILLIS = 1000;

    /**
     * The socket's send buffer. Kept small so that "bytes sent" stays close to what the
     * printer has taken and a printer that stops reading is noticed after a short backlog,
     * not megabytes later; a receipt printer takes data far slower than this drains.
     */
    static final int SEND_BUFFER_BYTES = 64 * 1024;

    /** Chunk of a write to a device, so that progress (and the timeout) is seen per chunk. */
    private static final int DEVICE_CHUNK_BYTES = 4096;

    private final PrintDestination destination;
    private final long timeoutNanos;
    private final String timeoutText;
    private final boolean askPaperStatus;
    private final PrintStream standardOutput;
    private final PrintStream notes;

    private long jobBytes;
    private final AtomicLong sent = new AtomicLong();

    JobSender(PrintDestination destination, double timeoutSeconds, boolean askPaperStatus,
            PrintStream standardOutput, PrintStream notes) {
        this.destination = destination;
        this.timeoutNanos = (long) (timeoutSeconds * 1e9);
        this.timeoutText = seconds(timeoutSeconds);
        this.askPaperStatus = askPaperStatus;
        this.standardOutput = standardOutput;
        this.notes = notes;
    }

    /** The value of --timeout: seconds, more than 0, fractions allowed. */
    static double parseTimeout(String value) throws UsageException {
        if (value == null) {
            return DEFAULT_TIMEOUT_SECONDS;
        }
        double s;
        try {
            s = Double.parseDouble(value.trim());
        } catch (NumberFormatException e) {
            throw new UsageException("print: --timeout needs a number of seconds, got '" + value + "'");
        }
        if (!(s >= 0.001 && s <= MAX_TIMEOUT_SECONDS)) {
            throw new UsageException("print: --timeout must be from 0.001 to " + (long) MAX_TIMEOUT_SECONDS
                    + " seconds, got " + value);
        }
        return s;
    }

    /** Sends the whole job; returns once the destination has it. */
    void send(byte[] job) throws IOException {
        jobBytes = job.length;
        sent.set(0);
        switch (destination.kind) {
            case STANDARD_OUTPUT:
                sendToStandardOutput(job);
                break;
            case TCP:
                sendOverTcp(job);
                break;
            default:
                if (Files.exists(destination.path) && !Files.isRegularFile(destination.path)) {
                    sendToDevice(job);
                } else {
                    writeFile(job);
                }
        }
    }

    /** Bytes of the job sent so far (or, after a failure, before it). */
    long sentBytes() {
        return sent.get();
    }

    private IOException failure(String cause) {
        return new IOException(destination.text + ": " + cause + " (" + sent.get() + " of " + jobBytes + " bytes sent)");
    }

    private void note(String text) {
        notes.println("imagestudio: note: " + destination.text + ": " + text);
    }

    // ---- tcp ----------------------------------------------------------------------------

    private void sendOverTcp(byte[] job) throws IOException {
        InetSocketAddress address = new InetSocketAddress(resolve(destination.host), destination.port);
        try (SocketChannel channel = SocketChannel.open(); Selector selector = Selector.open()) {
            channel.configureBlocking(false);
            channel.setOption(StandardSocketOptions.TCP_NODELAY, true);
            channel.setOption(StandardSocketOptions.SO_SNDBUF, SEND_BUFFER_BYTES);
            SelectionKey key = channel.register(selector, 0);
            connect(channel, key, address);
            if (askPaperStatus) {
                checkPaper(channel, key);
            }
            write(channel, key, ByteBuffer.wrap(job), true);
            awaitPrinterClose(channel, key);
        }
    }

    /** The host's address, looked up within the timeout (a name server may never answer). */
    private InetAddress resolve(String host) throws IOException {
        FutureTask<InetAddress> lookup = new FutureTask<>(() -> InetAddress.getByName(host));
        Thread t = new Thread(lookup, "imagestudio-lookup");
        t.setDaemon(true);
        t.start();
        try {
            return lookup.get(timeoutNanos, TimeUnit.NANOSECONDS);
        } catch (TimeoutException e) {
            throw failure("no address for " + host + " within " + timeoutText);
        } catch (ExecutionException e) {
            if (e.getCause() instanceof UnknownHostException) {
                throw failure("unknown host " + host);
            }
            throw failure("cannot look up " + host + " (" + e.getCause() + ")");
        } catch (InterruptedException e) {
            Thread.currentThread().interrupt();
            throw failure("interrupted while looking up " + host);
        }
    }

    private void connect(SocketChannel channel, SelectionKey key, InetSocketAddress address) throws IOException {
        long deadline = System.nanoTime() + timeoutNanos;
        try {
            if (channel.connect(address)) {
                return;
            }
        } catch (IOException e) {
            throw connectFailure(e);
        }
        key.interestOps(SelectionKey.OP_CONNECT);
        while (true) {
            try {
                if (channel.finishConnect()) {
                    return;
                }
            } catch (IOException e) {
                throw connectFailure(e);
            }
            if (!waitFor(key, deadline)) {
                throw failure("no connection within " + timeoutText);
            }
        }
    }

    private IOException connectFailure(IOException e) {
        if (e instanceof ConnectException && String.valueOf(e.getMessage()).contains("refused")) {
            return failure("connection refused");
        }
        if (e instanceof NoRouteToHostException) {
            return failure("no route to host");
        }
        return failure("cannot connect (" + describe(e) + ")");
    }

    /**
     * Asks for the paper sensor's status: paper end stops the job before any of it is sent;
     * no answer (many printers have none) is a note, and the job goes on.
     */
    private void checkPaper(SocketChannel channel, SelectionKey key) throws IOException {
        write(channel, key, ByteBuffer.wrap(PrintCommands.paperStatusRequest()), false);
        ByteBuffer answer = ByteBuffer.allocate(1);
        long deadline = System.nanoTime() + TimeUnit.MILLISECONDS.toNanos(STATUS_WAIT_MILLIS);
        key.interestOps(SelectionKey.OP_READ);
        while (true) {
            int n;
            try {
                n = channel.read(answer);
            } catch (IOException e) {
                throw failure("the printer closed the connection after the paper status request (" + describe(e) + ")");
            }
            if (n < 0) {
                throw failure("the printer closed the connection after the paper status request");
            }
            if (n > 0) {
                break;
            }
            if (!waitFor(key, deadline)) {
                note("no answer to the paper status request within " + seconds(STATUS_WAIT_MILLIS / 1000.0)
                        + "; printing anyway (--no-status skips the request)");
                return;
            }
        }
        int status = answer.get(0) & 0xFF;
        if (PrintCommands.isPaperEnd(status)) {
            throw failure(destination.hostAndPort() + " reports paper end");
        }
        if (PrintCommands.isPaperNearEnd(status)) {
            note(destination.hostAndPort() + " reports paper near its end");
        }
    }

    /** Writes all of {@code data}; the timeout starts again whenever some bytes go out. */
    private void write(SocketChannel channel, SelectionKey key, ByteBuffer data, boolean partOfJob)
            throws IOException {
        key.interestOps(SelectionKey.OP_WRITE);
        long deadline = System.nanoTime() + timeoutNanos;
        while (data.hasRemaining()) {
            int n;
            try {
                n = channel.write(data);
            } catch (IOException e) {
                throw failure("the printer closed the connection (" + describe(e) + ")");
            }
            if (n > 0) {
                if (partOfJob) {
                    sent.addAndGet(n);
                }
                deadline = System.nanoTime() + timeoutNanos;
            } else if (!waitFor(key, deadline)) {
                throw failure("the printer stopped taking data: nothing could be written for " + timeoutText);
            }
        }
    }

    /**
     * Half-closes and waits for the printer to close its side: a printer that read the
     * whole job closes normally, one that dropped the connection part-way resets it. A
     * printer that keeps the connection open is given the timeout, then left.
     */
    private void awaitPrinterClose(SocketChannel channel, SelectionKey key) throws IOException {
        ByteBuffer discard = ByteBuffer.allocate(256);
        boolean closedEarly;
        try {
            // A printer that has closed its side before the end of the job has stopped
            // listening; once the job has been closed as well, that looks like success.
            closedEarly = channel.read(discard) < 0;
            if (!closedEarly) {
                channel.shutdownOutput();
            }
        } catch (IOException e) {
            throw failure("the printer dropped the connection (" + describe(e) + ")");
        }
        if (closedEarly) {
            throw failure("the printer closed the connection before the end of the job");
        }
        key.interestOps(SelectionKey.OP_READ);
        long deadline = System.nanoTime() + timeoutNanos;
        while (true) {
            discard.clear();
            int n;
            try {
                n = channel.read(discard);
            } catch (IOException e) {
                throw failure("the printer dropped the connection before taking the whole job (" + describe(e) + ")");
            }
            if (n < 0) {
                return;
            }
            if (n == 0 && !waitFor(key, deadline)) {
                note("the printer kept the connection open " + timeoutText + " after the job; closing it");
                return;
            }
        }
    }

    /** Waits for the key's operation until the deadline; false when the deadline has passed. */
    private static boolean waitFor(SelectionKey key, long deadline) throws IOException {
        long left = deadline - System.nanoTime();
        if (left <= 0) {
            return false;
        }
        Selector selector = key.selector();
        selector.select(Math.max(1, TimeUnit.NANOSECONDS.toMillis(left)));
        selector.selectedKeys().clear();
        return true;
    }

    // ---- files, devices and standard output ---------------------------------------------

    private void sendToStandardOutput(byte[] job) throws IOException {
        for (int i = 0; i < job.length; i += DEVICE_CHUNK_BYTES) {
            int n = Math.min(DEVICE_CHUNK_BYTES, job.length - i);
            standardOutput.write(job, i, n);
            standardOutput.flush();
            if (standardOutput.checkError()) {
                throw failure("cannot write to standard output");
            }
            sent.addAndGet(n);
        }
    }

    /** A regular file is written whole or not at all: a temporary file beside it, then renamed. */
    private void writeFile(byte[] job) throws IOException {
        Path target = destination.path.toAbsolutePath();
        Path folder = target.getParent();
        if (!Files.isDirectory(folder)) {
            throw failure("no such folder " + folder);
        }
        // Created like any new file (not with a temporary file's private permissions).
        Path temporary = folder.resolve("." + target.getFileName() + "." + Long.toHexString(System.nanoTime()) + ".part");
        try {
            Files.write(temporary, job, StandardOpenOption.CREATE_NEW, StandardOpenOption.WRITE);
            try {
                Files.move(temporary, target, StandardCopyOption.REPLACE_EXISTING, StandardCopyOption.ATOMIC_MOVE);
            } catch (AtomicMoveNotSupportedException e) {
                Files.move(temporary, target, StandardCopyOption.REPLACE_EXISTING);
            }
            sent.set(job.length);
        } catch (AccessDeniedException e) {
            throw failure("cannot write in " + folder + " (permission denied)");
        } catch (IOException e) {
            throw failure("cannot write (" + describe(e) + ")");
        } finally {
            Files.deleteIfExists(temporary);
        }
    }

    /**
     * A device or pipe: opened and written on a thread of its own, watched from here, since
     * neither the open nor a write of a device that stopped taking data returns by itself.
     * Closing the channel ends a blocked write; a blocked open is abandoned.
     */
    private void sendToDevice(byte[] job) throws IOException {
        DeviceWriter writer = new DeviceWriter(destination.path, job, sent);
        Thread t = new Thread(writer, "imagestudio-device-writer");
        t.setDaemon(true);
        t.start();
        long deadline = System.nanoTime() + timeoutNanos;
        long seen = 0;
        try {
            while (true) {
                long left = deadline - System.nanoTime();
                if (left > 0) {
                    TimeUnit.NANOSECONDS.timedJoin(t, Math.min(left, TimeUnit.MILLISECONDS.toNanos(50)));
                }
                if (!t.isAlive()) {
                    break;
                }
                long now = sent.get();
                if (now != seen) {
                    seen = now;
                    deadline = System.nanoTime() + timeoutNanos;
                } else if (System.nanoTime() - deadline >= 0) {
                    boolean opened = writer.abandon();
                    throw failure(opened ? "the device stopped taking data: nothing could be written for " + timeoutText
                            : "could not open it within " + timeoutText);
                }
            }
        } catch (InterruptedException e) {
            writer.abandon();
            Thread.currentThread().interrupt();
            throw failure("interrupted");
        }
        if (writer.error != null) {
            throw failure(writer.error);
        }
    }

    private static final class DeviceWriter implements Runnable {
        private final Path path;
        private final byte[] job;
        private final AtomicLong sent;
        private FileChannel channel;
        private boolean abandoned;
        volatile String error;

        DeviceWriter(Path path, byte[] job, AtomicLong sent) {
            this.path = path;
            this.job = job;
            this.sent = sent;
        }

        @Override
        public void run() {
            FileChannel opened;
            try {
                opened = FileChannel.open(path, StandardOpenOption.WRITE);
            } catch (AccessDeniedException e) {
                error = "cannot open it (permission denied)";
                return;
            } catch (IOException e) {
                error = "cannot open it (" + describe(e) + ")";
                return;
            }
            synchronized (this) {
                if (abandoned) {
                    closeQuietly(opened);
                    return;
                }
                channel = opened;
            }
            try (FileChannel c = opened) {
                ByteBuffer data = ByteBuffer.wrap(job);
                while (data.hasRemaining()) {
                    data.limit(Math.min(job.length, data.position() + DEVICE_CHUNK_BYTES));
                    int n = c.write(data);
                    sent.addAndGet(n);
                    data.limit(job.length);
                }
            } catch (IOException e) {
                synchronized (this) {
                    if (!abandoned) {
                        error = "cannot write (" + describe(e) + ")";
                    }
                }
            }
        }

        /** Stops the writer; true when the device had been opened. */
        synchronized boolean abandon() {
            abandoned = true;
            if (channel != null) {
                closeQuietly(channel);
                return true;
            }
            return false;
        }

        private static void closeQuietly(FileChannel c) {
            try {
                c.close();
            } catch (IOException e) {
                // Abandoned anyway; the failure being reported is the timeout.
            }
        }
    }

    // ---- messages -----------------------------------------------------------------------

    static String describe(IOException e) {
        String m = e.getMessage();
        if (m == null || m.isEmpty()) {
            return e.getClass().getSimpleName();
        }
        return Character.toLowerCase(m.charAt(0)) + m.substring(1);
    }

    static String seconds(double s) {
        return (s == Math.rint(s) ? Long.toString((long) s) : Double.toString(s)) + " s";
    }
}
