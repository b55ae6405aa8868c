package cn.velquarn.app.imageStudio.tool;

import cn.velquarn.app.imageStudio.PrintCommands;
import java.io.IOException;
import java.io.PrintStream;
import java.util.List;
import java.util.Set;

/**
 * {@code print --to DEST}: the printer's job built from the raster with the library's
 * {@link PrintCommands}, and sent with {@link JobSender}.
 */
final class PrintTo {
    /** The flags that belong to --to. */
    static final Set<String> FLAGS = Set.of("--no-cut", "--no-status");

    /** The options with a value that belong to --to, --to itself included. */
    static final Set<String> VALUES = Set.of("--to", "--commands", "--feed", "--timeout", "--band-rows");

    static final String HELP =
            "  --to DEST       send the job to a printer: tcp://HOST[:PORT] (port 9100 when\n"
            + "                  left out), a file or device path (/dev/usb/lp0), or - for\n"
            + "                  standard output. The job: ESC @, the picture, ESC d feed,\n"
            + "                  GS V 66 0 cut. With --to, the other outputs are written only\n"
            + "                  when asked for.\n"
            + "  --commands C    raster (default: GS v 0 bands) or bitimage (ESC * 24-dot\n"
            + "                  double density, for printers without raster commands)\n"
            + "  --band-rows N   rows per GS v 0 command, 1 to 65535 (default "
            + PrintCommands.DEFAULT_BAND_ROWS + "); lower it\n"
            + "                  for a printer that loses large commands\n"
            + "  --feed N        lines fed after the picture, 0 to 255 (default "
            + PrintCommands.DEFAULT_FEED_LINES + ")\n"
            + "  --no-cut        leave out the cut\n"
            + "  --timeout S     seconds for connecting and for each write (default "
            + (long) JobSender.DEFAULT_TIMEOUT_SECONDS + ")\n"
            + "  --no-status     over tcp, do not ask for the paper status first (by default\n"
            + "                  DLE EOT 4 is sent and its answer awaited 1 s: paper end\n"
            + "                  stops the job, no answer is a note)\n";

    final PrintDestination destination;
    private final PrintCommands commands;
    private final double timeoutSeconds;
    private final boolean askPaperStatus;

    private PrintTo(PrintDestination destination, PrintCommands commands, double timeoutSeconds,
            boolean askPaperStatus) {
        this.destination = destination;
        this.commands = commands;
        this.timeoutSeconds = timeoutSeconds;
        this.askPaperStatus = askPaperStatus;
    }

    /** The --to request of a print command line; null when there is none. */
    static PrintTo from(CommandLine cl, int lineWidth) throws UsageException {
        String to = cl.value("--to");
        if (to == null) {
            for (String option : List.of("--commands", "--feed", "--timeout", "--band-rows")) {
                if (cl.value(option) != null) {
                    throw new UsageException("print: " + option + " is for sending a job; give the printer with --to");
                }
            }
            for (String flag : FLAGS) {
                if (cl.flag(flag)) {
                    throw new UsageException("print: " + flag + " is for sending a job; give the printer with --to");
                }
            }
            return null;
        }
        PrintDestination destination = PrintDestination.parse(to);
        PrintCommands commands = new PrintCommands(lineWidth)
                .imageCommands(imageCommands(cl.value("--commands")))
                .feedLines(cl.intValue("print", "--feed", PrintCommands.DEFAULT_FEED_LINES, 0, 255))
                .cut(!cl.flag("--no-cut"));
        if (cl.value("--band-rows") != null) {
            if (commands.imageCommands() == PrintCommands.ImageCommands.BIT_IMAGE) {
                throw new UsageException("print: --band-rows is for raster commands; bit images are always "
                        + PrintCommands.BIT_IMAGE_BAND_ROWS + " rows a band");
            }
            commands.bandRows(cl.intValue("print", "--band-rows", PrintCommands.DEFAULT_BAND_ROWS, 1, 0xFFFF));
        }
        return new PrintTo(destination, commands, JobSender.parseTimeout(cl.value("--timeout")),
                !cl.flag("--no-status"));
    }

    /** True when the job goes to standard output, so that status lines must not. */
    boolean toStandardOutput() {
        return destination.kind == PrintDestination.Kind.STANDARD_OUTPUT;
    }

    /** Builds the job and sends it; {@code status} gets the line saying what was sent. */
    void send(PrintJob.Raster raster, PrintStream standardOutput, PrintStream status, PrintStream notes)
            throws IOException {
        byte[] job = commands.job(raster.packed, raster.height);
        boolean ask = askPaperStatus && destination.kind == PrintDestination.Kind.TCP;
        new JobSender(destination, timeoutSeconds, ask, standardOutput, notes).send(job);
        status.println("sent " + destination.text + " (" + describe(raster.height) + ", " + job.length + " bytes)");
    }

    private String describe(int height) {
        if (commands.imageCommands() == PrintCommands.ImageCommands.BIT_IMAGE) {
            int bands = (height + PrintCommands.BIT_IMAGE_BAND_ROWS - 1) / PrintCommands.BIT_IMAGE_BAND_ROWS;
            return "ESC * bit images, " + bands + " bands of " + PrintCommands.BIT_IMAGE_BAND_ROWS + " rows";
        }
        int bands = (int) (((long) height + commands.bandRows() - 1) / commands.bandRows());
        return "GS v 0 raster, " + bands + " bands";
    }

    private static PrintCommands.ImageCommands imageCommands(String value) throws UsageException {
        if (value == null || value.equals("raster")) {
            return PrintCommands.ImageCommands.RASTER;
        }
        if (value.equals("bitimage")) {
            return PrintCommands.ImageCommands.BIT_IMAGE;
        }
        throw new UsageException("print: --commands must be raster or bitimage, got '" + value + "'");
    }
}
