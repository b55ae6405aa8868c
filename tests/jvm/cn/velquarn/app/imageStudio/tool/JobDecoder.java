package cn.velquarn.app.imageStudio.tool;

import java.io.ByteArrayOutputStream;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;
import java.util.function.IntFunction;

/**
 * Reads a receipt-printer job back into the dots it prints, the way a printer would: bytes
 * arrive in pieces and every command is taken as soon as it is whole. It knows the commands
 * the tool sends (ESC @, GS v 0, ESC *, ESC 3, ESC 2, ESC d, LF, GS V, DLE EOT) and refuses
 * anything else, or a command it knows used in a way that would print something other than
 * the picture (a bit-image band on a line spacing other than 24 dots, lines of different
 * widths, a band never printed), so that a wrong job fails loudly.
 *
 * <p>The dots are kept as byte-aligned rows, dark dot = 1, most significant bit first: the
 * row format of a PBM picture.
 */
public final class JobDecoder {
    /** The commands in the order they came, e.g. "ESC @", "GS v 0 48 x 255", "GS V 66 0". */
    public final List<String> commands = new ArrayList<>();

    private final IntFunction<byte[]> statusAnswer;
    private final ByteArrayOutputStream dots = new ByteArrayOutputStream();
    private byte[] pending = new byte[0];
    private int widthDots = -1;
    private int rows;
    private int lineSpacing = -1;  // -1: the printer's default
    private byte[] bandColumns;    // an ESC * band waiting for its line feed
    private int fedLines;
    private int cuts;

    /** A decoder that answers status requests with {@code statusAnswer.apply(n)} (null: silence). */
    public JobDecoder(IntFunction<byte[]> statusAnswer) {
        this.statusAnswer = statusAnswer;
    }

    public JobDecoder() {
        this(n -> null);
    }

    /** Decodes a whole job. */
    public static JobDecoder decode(byte[] job) {
        JobDecoder d = new JobDecoder();
        d.accept(job, 0, job.length, b -> { });
        d.finish();
        return d;
    }

    /** Takes more bytes; answers to status requests go to {@code reply}. */
    public void accept(byte[] b, int off, int len, java.util.function.Consumer<byte[]> reply) {
        byte[] all = Arrays.copyOf(pending, pending.length + len);
        System.arraycopy(b, off, all, pending.length, len);
        int pos = 0;
        while (pos < all.length) {
            int used = command(all, pos, reply);
            if (used == 0) {
                break;
            }
            pos += used;
        }
        pending = Arrays.copyOfRange(all, pos, all.length);
    }

    /** The end of the job: nothing may be left half-sent or unprinted. */
    public void finish() {
        if (pending.length > 0) {
            throw new IllegalStateException("the job ends inside a command: " + hex(pending, 0, Math.min(16, pending.length)));
        }
        if (bandColumns != null) {
            throw new IllegalStateException("a bit-image band was never printed (no line feed after it)");
        }
    }

    /** Dots per row (8 × bytes per row for raster commands), -1 before any picture. */
    public int widthDots() {
        return widthDots;
    }

    public int rows() {
        return rows;
    }

    /** The printed rows, ⌈width ÷ 8⌉ bytes each, dark = 1. */
    public byte[] dots() {
        return dots.toByteArray();
    }

    public int fedLines() {
        return fedLines;
    }

    public int cuts() {
        return cuts;
    }

    /** True when any command put dots on paper. */
    public boolean printedAnyPicture() {
        return commands.stream().anyMatch(c -> c.startsWith("GS v 0") || c.startsWith("ESC *"));
    }

    /** Length of the whole command at {@code p}, 0 when more bytes are needed. */
    private int command(byte[] b, int p, java.util.function.Consumer<byte[]> reply) {
        int left = b.length - p;
        int c = b[p] & 0xFF;
        switch (c) {
            case 0x0A:
                lineFeed();
                return 1;
            case 0x1B:
                return left < 2 ? 0 : escape(b, p, left);
            case 0x1D:
                return left < 2 ? 0 : groupSeparator(b, p, left);
            case 0x10:
                if (left < 3) {
                    return 0;
                }
                if ((b[p + 1] & 0xFF) != 0x04) {
                    throw unknown(b, p);
                }
                int n = b[p + 2] & 0xFF;
                commands.add("DLE EOT " + n);
                byte[] answer = statusAnswer.apply(n);
                if (answer != null) {
                    reply.accept(answer);
                }
                return 3;
            default:
                throw unknown(b, p);
        }
    }

    private int escape(byte[] b, int p, int left) {
        int c = b[p + 1] & 0xFF;
        switch (c) {
            case '@':
                commands.add("ESC @");
                lineSpacing = -1;
                return 2;
            case '2':
                commands.add("ESC 2");
                lineSpacing = -1;
                return 2;
            case '3':
                if (left < 3) {
                    return 0;
                }
                lineSpacing = b[p + 2] & 0xFF;
                commands.add("ESC 3 " + lineSpacing);
                return 3;
            case 'd':
                if (left < 3) {
                    return 0;
                }
                requireNoBand("ESC d");
                int lines = b[p + 2] & 0xFF;
                fedLines += lines;
                commands.add("ESC d " + lines);
                return 3;
            case '*':
                return bitImage(b, p, left);
            default:
                throw unknown(b, p);
        }
    }

    private int groupSeparator(byte[] b, int p, int left) {
        int c = b[p + 1] & 0xFF;
        if (c == 'V') {
            if (left < 3) {
                return 0;
            }
            int m = b[p + 2] & 0xFF;
            if (m == 65 || m == 66) {
                if (left < 4) {
                    return 0;
                }
                requireNoBand("GS V");
                cuts++;
                commands.add("GS V " + m + " " + (b[p + 3] & 0xFF));
                return 4;
            }
            throw unknown(b, p);
        }
        if (c == 'v') {
            return raster(b, p, left);
        }
        throw unknown(b, p);
    }

    /** GS v 0 m xL xH yL yH and x × y bytes of rows. */
    private int raster(byte[] b, int p, int left) {
        if (left < 8) {
            return 0;
        }
        if ((b[p + 2] & 0xFF) != '0') {
            throw unknown(b, p);
        }
        int mode = b[p + 3] & 0xFF;
        if (mode != 0 && mode != '0') {
            throw new IllegalStateException("GS v 0 with mode " + mode + " (double width or height): not the picture's size");
        }
        int x = (b[p + 4] & 0xFF) | (b[p + 5] & 0xFF) << 8;
        int y = (b[p + 6] & 0xFF) | (b[p + 7] & 0xFF) << 8;
        long size = 8 + (long) x * y;
        if (left < size) {
            return 0;
        }
        requireNoBand("GS v 0");
        setWidth(8 * x);
        dots.write(b, p + 8, x * y);
        rows += y;
        commands.add("GS v 0 " + x + " x " + y);
        return (int) size;
    }

    /** ESC * m nL nH and the columns; printed at the next line feed. */
    private int bitImage(byte[] b, int p, int left) {
        if (left < 5) {
            return 0;
        }
        int m = b[p + 2] & 0xFF;
        if (m != 33) {
            throw new IllegalStateException("ESC * mode " + m + ": only 24-dot double density (33) is decoded");
        }
        int n = (b[p + 3] & 0xFF) | (b[p + 4] & 0xFF) << 8;
        int size = 5 + 3 * n;
        if (left < size) {
            return 0;
        }
        requireNoBand("ESC *");
        bandColumns = Arrays.copyOfRange(b, p + 5, p + size);
        commands.add("ESC * 33 " + n);
        return size;
    }

    private void lineFeed() {
        commands.add("LF");
        if (bandColumns == null) {
            fedLines++;
            return;
        }
        if (lineSpacing != 24) {
            throw new IllegalStateException("a 24-dot band printed with line spacing "
                    + (lineSpacing < 0 ? "default" : lineSpacing) + ": its rows would not meet the next band's");
        }
        int n = bandColumns.length / 3;
        setWidth(n);
        int stride = (n + 7) / 8;
        byte[] band = new byte[24 * stride];
        for (int col = 0; col < n; col++) {
            for (int k = 0; k < 24; k++) {
                if ((bandColumns[3 * col + k / 8] & (0x80 >>> (k % 8))) != 0) {
                    band[k * stride + col / 8] |= (byte) (0x80 >>> (col % 8));
                }
            }
        }
        dots.write(band, 0, band.length);
        rows += 24;
        bandColumns = null;
    }

    private void setWidth(int dotsPerRow) {
        if (widthDots >= 0 && widthDots != dotsPerRow) {
            throw new IllegalStateException("lines of " + widthDots + " and " + dotsPerRow + " dots in one job");
        }
        widthDots = dotsPerRow;
    }

    private void requireNoBand(String next) {
        if (bandColumns != null) {
            throw new IllegalStateException(next + " after a bit-image band that was never printed");
        }
    }

    private IllegalStateException unknown(byte[] b, int p) {
        return new IllegalStateException("unknown command " + hex(b, p, Math.min(b.length, p + 4))
                + " after " + commands.size() + " commands");
    }

    private static String hex(byte[] b, int from, int to) {
        StringBuilder sb = new StringBuilder();
        for (int i = from; i < to; i++) {
            sb.append(String.format("%02X ", b[i] & 0xFF));
        }
        return sb.toString().trim();
    }
}
