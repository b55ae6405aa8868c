package cn.velquarn.app.imageStudio.tool;

import java.awt.image.BufferedImage;
import java.io.FileDescriptor;
import java.io.FileOutputStream;
import java.io.IOException;
import java.io.InputStream;
import java.io.OutputStream;
import java.io.PrintStream;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.HashSet;
import java.util.LinkedHashMap;
import java.util.List;
import java.util.Locale;
import java.util.Map;
import java.util.Set;

/**
 * The imagestudio command-line tool: runs the native methods of BitmapJniUtil on pictures
 * (or on a built-in sample) and writes the results.
 *
 * <p>Exit codes: 0 success, 1 failure while running (files, memory, library), 2 usage error.
 */
public final class ImageStudio {
    static final int OK = 0;
    static final int FAILED = 1;
    static final int USAGE = 2;

    /** The smallest --size of a sheet: below it the sample's text is unreadable. */
    static final int MIN_SHEET_SIZE = 64;

    /** Set to 1 to keep the library's log lines, as --log does. */
    static final String NATIVE_LOG_ENV = "IMAGESTUDIO_NATIVE_LOG";

    /** Options every command takes, anywhere before a lone "--". */
    static final String QUIET = "--quiet";
    static final String LOG = "--log";

    private static final String LOG_NOTE =
            "The library writes Android log lines (doDither one per call, ImageEnhance up to three\n"
            + "per pixel), which Debian's liblog prints to stderr. The tool drops them inside liblog\n"
            + "before they are formatted, which costs nothing; --log (or IMAGESTUDIO_NATIVE_LOG=1)\n"
            + "keeps them on stderr.\n";

    static final String BACKGROUND_TABLE =
            "Transparency (--background C: white, black, #RRGGBB, or none = keep alpha):\n"
            + "  command                                   default  the result\n"
            + "  gray, negative, relief, word-/image-enh.  none     keeps the picture's alpha\n"
            + "  single, ink, stroke, sketch, dither       none     the library sees a transparent\n"
            + "                                                     pixel's colour (mostly black)\n"
            + "  print, sheet                              white    as on paper (none not possible)\n"
            + "Given a colour, the picture is laid over it before the method runs. JPEG, BMP and\n"
            + "PBM have no alpha: a result with alpha is laid over the colour (white for none).\n";

    private static final String IO_TEXT =
            "  IN   a PNG, JPEG, BMP or GIF picture, - for standard input; without it the built-in\n"
            + "       sample picture is used (--sample says so explicitly)\n"
            + "  OUT  the result; the extension chooses the format (.png, .jpg/.jpeg, .bmp, and\n"
            + "       .pbm for single, ink and dither); - for standard output (PNG, or --format)\n";

    private static final String COMMON_TEXT =
            "  --background C  lay the picture over C first (white, black, #RRGGBB; default none)\n"
            + "  --sample        the built-in sample picture (then OUT may be an existing file)\n"
            + "  --out-dir DIR   several inputs: IN... are written to DIR as NAME-METHOD.png\n"
            + "  --format F      png (default), jpg, bmp or pbm, for --out-dir and for -\n"
            + "  --jobs N        with --out-dir, pictures at once (default: every processor)\n"
            + "  --quiet         no status lines (errors still); --log keeps the library's log\n";

    private static final Map<String, String> HELP = new LinkedHashMap<>();

    static {
        String io = IO_TEXT + COMMON_TEXT;
        String usage = " [options] [IN] OUT\n       imagestudio %s [options] --out-dir DIR IN...\n";
        HELP.put("gray", "imagestudio gray" + String.format(usage, "gray")
                + "Gray picture (convertGray): each pixel's gray level (R*0.3 + G*0.59 + B*0.11,\n"
                + "truncated) in red, green and blue; alpha kept. Written as an 8-bit gray PNG.\n" + io);
        HELP.put("single", "imagestudio single" + String.format(usage, "single")
                + "Black and white (convertSingle): white where R+G+B > 380, else black; opaque.\n" + io);
        HELP.put("ink", "imagestudio ink" + String.format(usage, "ink")
                + "Black and white (convertInk): white where the BT.709 luma is 127 or more, else\n"
                + "black; opaque.\n" + io);
        HELP.put("negative", "imagestudio negative" + String.format(usage, "negative")
                + "Negative (convertNegative): red, green and blue inverted, alpha kept.\n" + io);
        HELP.put("relief", "imagestudio relief" + String.format(usage, "relief")
                + "Relief (convertRelief): gray embossing; each pixel against the pixel two places\n"
                + "earlier in column order, equal pixels middle gray; alpha kept.\n" + io);
        HELP.put("stroke", "imagestudio stroke [--light-edges]" + String.format(usage, "stroke")
                + "Outline drawing (convertStrokeByArr): Sobel edge strength of the gray picture;\n"
                + "dark lines on white, or with --light-edges light lines on black. The library\n"
                + "returns alpha 0 words; the result is written opaque so that it is visible.\n" + io);
        HELP.put("sketch", "imagestudio sketch" + String.format(usage, "sketch")
                + "Pencil sketch (convertSketch): gray picture dodged by its blurred negative\n"
                + "(Gaussian, sigma 20); opaque.\n" + io);
        HELP.put("word-enhance", "imagestudio word-enhance [--radius R] [--max-gain G] [--gray]"
                + String.format(usage, "word-enhance")
                + "Local contrast for gray pictures of text (wordEnhance), window 2R+1 square,\n"
                + "gain at most G. It reads ONLY THE BLUE CHANNEL of the picture: for a colour\n"
                + "picture pass --gray, which runs convertGray first. Pixels near the border (R\n"
                + "rows and columns, R+1 at the bottom and right) and flat black windows are not\n"
                + "processed and show the picture as given; processed pixels are opaque gray.\n"
                + "Its window mean is divided by the pixel count twice, so light areas go white\n"
                + "and dark strokes keep their shades. --radius 0 changes nothing.\n"
                + "  --radius R     0 or more (default " + Effect.Settings.DEFAULT_WORD_RADIUS + ")\n"
                + "  --max-gain G   any whole number (default " + Effect.Settings.DEFAULT_WORD_MAX_GAIN + ")\n"
                + "  --gray         make the picture gray first\n" + io);
        HELP.put("image-enhance", "imagestudio image-enhance [--radius R] [--max-gain G]"
                + String.format(usage, "image-enhance")
                + "Local contrast for colour photographs (ImageEnhance), each channel on its own,\n"
                + "window 2R+1 square, gain at most G. The border (R rows and columns, R+1 at the\n"
                + "bottom and right) is not processed and shows the picture as given; processed\n"
                + "pixels are opaque. Each step (reading, enhancing, writing) is reported.\n"
                + "  --radius R     0 or more (default " + Effect.Settings.DEFAULT_IMAGE_RADIUS + ")\n"
                + "  --max-gain G   any whole number (default " + Effect.Settings.DEFAULT_IMAGE_MAX_GAIN + ")\n"
                + io
                + "ImageEnhance logs every gain it uses, up to three lines per pixel; the tool drops\n"
                + "them inside liblog unless --log is given.\n");
        HELP.put("dither", "imagestudio dither" + String.format(usage, "dither")
                + "Error-diffusion dithering of the green channel (doDither, Stucki kernel) to\n"
                + "black and white. The library returns alpha 0 words; the result is written opaque.\n"
                + io);
        HELP.put("print", "imagestudio print [IN] [--line-width N] [--mode dither|single|ink] [--fit]\n"
                + "                  [--align left|center] [--background C] [--out-dir DIR]\n"
                + "                  [--raster F] [--pbm F] [--preview F] [--escpos F] [--out STEM]\n"
                + "                  [--to DEST [--commands raster|bitimage] [--band-rows N]\n"
                + "                  [--feed N] [--no-cut] [--timeout S] [--no-status]]\n"
                + "Prepares IN (or the sample; - for standard input) for a thermal printer through\n"
                + "the library's chain: doDither (or convertSingle / convertInk with --mode),\n"
                + "convertArgbToGrayscale with the line width, createRawMonochromeData.\n"
                + "Transparent pixels are laid over white first (--background), so they print as\n"
                + "paper.\n"
                + "  --line-width N  dots per printer line, 1 to 65535 (default 384, 58 mm printers;\n"
                + "                  80 mm printers have 576). A narrower picture is padded with\n"
                + "                  paper; a wider one is an error unless --fit.\n"
                + "  --mode M        dither (default; photographs), single or ink (sharp text)\n"
                + "  --fit           scale the picture to the line width (down or up), keeping its\n"
                + "                  aspect ratio\n"
                + "  --align A       left (default) or center: where a narrower picture sits on the\n"
                + "                  line; the dots around it are paper\n"
                + "  --raster F      the packed raster exactly as createRawMonochromeData returns\n"
                + "                  it: line width x rows bytes, the first 1/8 of them holding the\n"
                + "                  dots straight across the rows, MSB first, 1 = light (paper)\n"
                + "  --pbm F         a PBM (P4) picture of the printed dots (1 = black)\n"
                + "  --preview F     a picture decoded back from the raster: what the printer\n"
                + "                  prints (.png, .jpg, .bmp or .pbm)\n"
                + "  --escpos F      the raster as printer commands GS v 0 (1D 76 30 00 xL xH yL yH\n"
                + "                  data): dark dot = 1, rows padded to whole bytes, at most "
                + PrintRaster.ESCPOS_BAND_ROWS + "\n"
                + "                  rows per command; only raster commands (no init, feed or cut)\n"
                + "  --out STEM      all four outputs: STEM.raster.bin, STEM.pbm, STEM.preview.png,\n"
                + "                  STEM.escpos.bin\n"
                + "  --out-dir DIR   relative output names are in DIR\n"
                + PrintTo.HELP
                + "Any one output (or --to) may be - (standard output). With no output option and\n"
                + "no --to all four are written as with --out, STEM being IN's name without its\n"
                + "extension (sample for the built-in picture, stdin for -), in the current folder\n"
                + "or --out-dir. A failed send exits 1 with one line: DEST, the cause and how many\n"
                + "of the job's bytes were sent.\n"
                + "When the line width times the rows is not a multiple of 8, the last dots are not\n"
                + "in the raster (the library packs whole bytes only); they are shown as paper.\n");
        HELP.put("sheet", "imagestudio sheet [--size N] [--background C] [IN] OUT\n"
                + "One picture with IN (or the sample) and the result of every method, each\n"
                + "labelled with its name, and the dithered print preview. The picture is laid\n"
                + "over white (--background) and reduced to N pixels on its longer side first\n"
                + "(never enlarged); the methods run on that picture, so every tile is a method's\n"
                + "exact output. Each method's step is reported. Methods the library lacks are\n"
                + "shown as a note. OUT: .png, .jpg or .bmp, or - for standard output (PNG).\n"
                + "  --size N   " + MIN_SHEET_SIZE + " or more (default " + SamplePicture.WIDTH
                + "); a smaller N gives a smaller file\n");
        HELP.put("demo", "imagestudio demo [DIR]\n"
                + "Runs every method on the built-in sample and writes one PNG per method into DIR\n"
                + "(default out/demo), the print outputs (print.raster.bin, print.pbm,\n"
                + "print.preview.png, print.escpos.bin) and sheet.png. Methods the library lacks\n"
                + "are skipped with a note.\n");
    }

    private ImageStudio() {}

    public static void main(String[] args) {
        if (!wantsLog(args) && !NativeLog.quiet()) {
            System.err.println("imagestudio: note: the helper libimagestudio_helper is not on java.library.path;"
                    + " the library's log lines will be printed (run the tool through ./imagestudio)");
        }
        int code;
        try {
            // Results go to the descriptor itself: System.out would hide a failed write.
            code = run(args, System.in, System.out, new FileOutputStream(FileDescriptor.out), System.err);
        } catch (Throwable t) {
            Failure.report(System.err, Failure.describe(t), t);
            code = FAILED;
        }
        System.out.flush();
        System.exit(code);
    }

    /** Whether the library's log lines are wanted: --log, or IMAGESTUDIO_NATIVE_LOG=1. */
    static boolean wantsLog(String[] args) {
        return "1".equals(System.getenv(NATIVE_LOG_ENV)) || globalFlags(Arrays.asList(args)).contains(LOG);
    }

    /** --quiet and --log wherever they stand before a lone "--". */
    private static Set<String> globalFlags(List<String> args) {
        Set<String> found = new HashSet<>();
        for (String a : args) {
            if (a.equals("--")) {
                break;
            }
            if (a.equals(QUIET) || a.equals(LOG)) {
                found.add(a);
            }
        }
        return found;
    }

    private static List<String> withoutGlobalFlags(List<String> args) {
        List<String> rest = new ArrayList<>();
        boolean ended = false;
        for (String a : args) {
            if (!ended && (a.equals(QUIET) || a.equals(LOG))) {
                continue;
            }
            ended |= a.equals("--");
            rest.add(a);
        }
        return rest;
    }

    static String overallHelp() {
        StringBuilder sb = new StringBuilder();
        sb.append("Usage: imagestudio METHOD [options] [IN] OUT\n")
                .append("       imagestudio METHOD [options] --out-dir DIR IN...\n")
                .append("       imagestudio print [IN] [options]\n")
                .append("       imagestudio sheet [--size N] [IN] OUT\n")
                .append("       imagestudio demo [DIR]\n")
                .append("       imagestudio help [METHOD]     (or METHOD --help)\n")
                .append("       imagestudio --version\n\n")
                .append("Runs the native image methods of libBmpJniUtilDither on PNG, JPEG, BMP or GIF\n")
                .append("pictures, or on a built-in sample picture when IN is left out. OUT's extension\n")
                .append("chooses the format: .png, .jpg/.jpeg, .bmp, .pbm (two-level results). - is\n")
                .append("standard input as IN and standard output as OUT; status lines go to standard\n")
                .append("error (--quiet silences them). Results are written to a temporary file and\n")
                .append("renamed into place, so a failed or interrupted run leaves no partial file.\n\n")
                .append("Methods:\n")
                .append("  gray           gray levels, alpha kept\n")
                .append("  single         black and white by channel sum\n")
                .append("  ink            black and white by luma\n")
                .append("  negative       colours inverted, alpha kept\n")
                .append("  relief         gray embossing, alpha kept\n")
                .append("  stroke         outline drawing [--light-edges]\n")
                .append("  sketch         pencil drawing\n")
                .append("  word-enhance   text contrast [--radius R] [--max-gain G] [--gray]; blue channel only\n")
                .append("  image-enhance  photo contrast [--radius R] [--max-gain G]\n")
                .append("  dither         error-diffusion black and white\n")
                .append("  print          thermal-printer raster, PBM, preview, GS v 0 commands; --to a printer\n")
                .append("  sheet          every method side by side in one picture\n")
                .append("  demo           every method on the sample, one PNG each\n\n")
                .append("Options of the one-method commands:\n").append(COMMON_TEXT).append('\n')
                .append(BACKGROUND_TABLE).append('\n')
                .append("stroke and dither return alpha 0 words; their results are written opaque so that\n")
                .append("they are visible.\n\n")
                .append(LOG_NOTE).append('\n')
                .append("Exit codes: 0 success, 1 failure while running (files, memory, library; in a\n")
                .append("batch, any picture that failed), 2 usage error. Errors are one line each;\n")
                .append(Failure.DEBUG_ENV).append("=1 adds the stack trace. For large pictures give Java more\n")
                .append("memory with ").append(Failure.JAVA_OPTS_ENV).append("=-Xmx8g.\n");
        return sb.toString();
    }

    /** Runs with no standard input (tests and callers that give none). */
    public static int run(String[] args, PrintStream out, PrintStream err) {
        return run(args, InputStream.nullInputStream(), out, err);
    }

    public static int run(String[] argv, InputStream in, PrintStream out, PrintStream err) {
        return run(argv, in, out, out, err);
    }

    /** {@code out} takes help and version text, {@code data} the results written to "-". */
    static int run(String[] argv, InputStream in, PrintStream out, OutputStream data, PrintStream err) {
        List<String> all = Arrays.asList(argv);
        Set<String> global = globalFlags(all);
        List<String> args = withoutGlobalFlags(all);
        Status status = new Status(err, global.contains(QUIET), Status.stderrIsTerminal());
        if (args.isEmpty()) {
            err.print(overallHelp());
            return USAGE;
        }
        String method = args.get(0);
        List<String> rest = args.subList(1, args.size());
        if (method.equals("--help") || method.equals("-h") || method.equals("help")) {
            if (rest.isEmpty()) {
                out.print(overallHelp());
                return OK;
            }
            String topic = HELP.get(rest.get(0));
            if (topic == null) {
                err.println("imagestudio: no method '" + rest.get(0) + "'; methods: " + String.join(", ", HELP.keySet()));
                return USAGE;
            }
            out.print(topic);
            return OK;
        }
        if (method.equals("--version") || method.equals("version")) {
            out.print(Version.describe());
            return OK;
        }
        if (!HELP.containsKey(method)) {
            err.println("imagestudio: unknown method '" + method + "'; methods: " + String.join(", ", HELP.keySet()));
            err.println("Try 'imagestudio --help'.");
            return USAGE;
        }
        if (rest.contains("--help") || rest.contains("-h")) {
            out.print(HELP.get(method));
            return OK;
        }
        Context cx = new Context(method, in, data, status);
        try {
            switch (method) {
                case "print":
                    return print(rest, cx);
                case "sheet":
                    return sheet(rest, cx);
                case "demo":
                    return demo(rest, cx);
                default:
                    return effect(Effect.byCommand(method), rest, cx);
            }
        } catch (UsageException e) {
            err.println("imagestudio: " + e.getMessage());
            err.println("Try 'imagestudio help " + method + "'.");
            return USAGE;
        } catch (Failure e) {
            status.error(e.getMessage(), e);
            return FAILED;
        } catch (UnsatisfiedLinkError | NoClassDefFoundError e) {
            status.error(linkProblem(e), e);
            return FAILED;
        } catch (OutOfMemoryError e) {
            status.error((cx.current == null ? "" : cx.current + ": ") + Failure.outOfMemory(), e);
            return FAILED;
        } catch (IOException | RuntimeException e) {
            status.error((cx.current == null ? method : cx.current) + ": " + Failure.describe(e), e);
            return FAILED;
        }
    }

    /** What every command needs: its name, the standard streams, where status goes. */
    static final class Context {
        final String method;
        final InputStream in;
        final OutputStream out;
        final Status status;
        /** The file being worked on, for messages about failures that do not name one. */
        volatile String current;

        Context(String method, InputStream in, OutputStream out, Status status) {
            this.method = method;
            this.in = in;
            this.out = out;
            this.status = status;
        }

        Picture read(String name) throws Failure {
            current = PictureReader.shown(name);
            return PictureReader.read(name, in);
        }
    }

    static String linkProblem(LinkageError e) {
        String m = String.valueOf(e.getMessage());
        if (e instanceof NoClassDefFoundError || m.contains("java.library.path")) {
            return "cannot load the native library libBmpJniUtilDither (" + m + "); build it with"
                    + " scripts/build.sh and run the tool through ./imagestudio";
        }
        return "the native library lacks this method (" + m + ")";
    }

    private static boolean isMissingMethod(LinkageError e) {
        return e instanceof UnsatisfiedLinkError && !String.valueOf(e.getMessage()).contains("java.library.path");
    }

    // ---- single methods and batches ----------------------------------------------------

    /** The options every one-method command takes, besides its own. */
    static final Set<String> COMMON_FLAGS = Set.of("--sample");
    static final Set<String> COMMON_VALUES = Set.of("--background", "--out-dir", "--format", "--jobs");

    private static int effect(Effect e, List<String> words, Context cx) throws UsageException, IOException {
        Set<String> flags = new HashSet<>(COMMON_FLAGS);
        Set<String> valued = new HashSet<>(COMMON_VALUES);
        switch (e) {
            case STROKE:
                flags.add("--light-edges");
                break;
            case WORD_ENHANCE:
                flags.add("--gray");
                valued.addAll(Set.of("--radius", "--max-gain"));
                break;
            case IMAGE_ENHANCE:
                valued.addAll(Set.of("--radius", "--max-gain"));
                break;
            default:
                break;
        }
        CommandLine cl = CommandLine.parse(e.command, words, flags, valued);
        Effect.Settings s = Effect.Settings.defaultsFor(e);
        s.lightEdges = cl.flag("--light-edges");
        s.grayFirst = cl.flag("--gray");
        s.radius = cl.intValue(e.command, "--radius", s.radius, 0, Integer.MAX_VALUE);
        s.maxGain = cl.intValue(e.command, "--max-gain", s.maxGain, Integer.MIN_VALUE, Integer.MAX_VALUE);
        Background background = cl.value("--background") == null ? Background.NONE
                : Background.parse(e.command, cl.value("--background"));
        ImageFormat format = formatOption(e.command, cl.value("--format"), e.twoLevel);
        Job job = new Job(e, s, background);
        if (cl.value("--out-dir") != null) {
            if (cl.flag("--sample")) {
                throw new UsageException(e.command + ": --sample and --out-dir do not go together (--out-dir"
                        + " takes input files)");
            }
            int jobs = cl.intValue(e.command, "--jobs", Runtime.getRuntime().availableProcessors(), 1, 4096);
            Batch batch = Batch.plan(job, cl.positional, Paths.get(cl.value("--out-dir")),
                    format == null ? ImageFormat.PNG : format);
            return batch.run(jobs, cx.status);
        }
        if (cl.value("--jobs") != null) {
            throw new UsageException(e.command + ": --jobs is for batches (--out-dir DIR IN...)");
        }
        String[] inOut = inAndOut(e.command, cl.positional, "OUT", cl.flag("--sample"));
        ImageFormat outFormat = outputFormat(e.command, inOut[1], format, e.twoLevel);
        try (OutputSet outputs = new OutputSet(cx.out)) {
            OutputSet.Output target = outputs.add(inOut[1]);
            outputs.check();
            boolean steps = e == Effect.IMAGE_ENHANCE;
            Picture result = job.run(inOut[0], cx, steps);
            Status.Step writing = cx.status.step("writing " + target.shown());
            try (writing) {
                target.writePicture(outFormat, result, e.keepsAlpha, background);
                outputs.commit();
                if (steps) {
                    writing.done(outFormat.name());
                }
            }
            cx.status.line("wrote " + target.shown() + " (" + e.command + ", " + result.width + " x " + result.height
                    + ", " + outFormat.name() + ")");
        }
        return OK;
    }

    /** One method with its settings, run on one input. */
    static final class Job {
        final Effect effect;
        final Effect.Settings settings;
        final Background background;

        Job(Effect effect, Effect.Settings settings, Background background) {
            this.effect = effect;
            this.settings = settings;
            this.background = background;
        }

        /** Reads {@code in} (null: the sample), lays it over the background and runs the method. */
        Picture run(String in, Context cx, boolean steps) throws Failure {
            Picture input;
            try (Status.Step reading = cx.status.step("reading " + (in == null ? "the sample" : PictureReader.shown(in)))) {
                input = in == null ? SamplePicture.create() : cx.read(in);
                if (steps) {
                    reading.done(input.width + " x " + input.height);
                }
            }
            Picture laid = background.apply(input);
            try (Status.Step running = cx.status.step(effect.command + " on " + laid.width + " x " + laid.height)) {
                Picture result = effect.run(laid, settings);
                if (steps) {
                    running.done("done");
                }
                return result;
            }
        }
    }

    /** --format F, or null when not given; checked against what the method makes. */
    private static ImageFormat formatOption(String method, String value, boolean twoLevel) throws UsageException {
        if (value == null) {
            return null;
        }
        String v = value.toLowerCase(Locale.ROOT);
        return ImageFormat.require(method, "." + (v.startsWith(".") ? v.substring(1) : v), twoLevel);
    }

    /** The format of OUT: its extension, or --format (PNG by default) for standard output. */
    static ImageFormat outputFormat(String method, String out, ImageFormat option, boolean twoLevel)
            throws UsageException, Failure {
        if (PictureReader.STREAM.equals(out)) {
            return option == null ? ImageFormat.PNG : option;
        }
        if (Files.isDirectory(Paths.get(out))) {
            throw new Failure(out, "is a folder; give a file name for the result, for example " + Paths.get(out,
                    "NAME" + (option == null ? ".png" : option.extension())));
        }
        ImageFormat f = ImageFormat.require(method, out, twoLevel);
        if (option != null && option != f) {
            throw new UsageException(method + ": --format " + option.name().toLowerCase(Locale.ROOT)
                    + " does not match " + out + "; the extension chooses the format");
        }
        return f;
    }

    /**
     * [IN] OUT: one word is OUT, two are IN OUT. A lone word naming an existing file is a
     * usage error unless --sample says the sample is meant: it is far more likely a
     * forgotten OUT than a wish to overwrite that file with the sample's result. OUT may
     * be IN only when the very same name is written twice.
     */
    static String[] inAndOut(String method, List<String> positional, String outName, boolean sample)
            throws UsageException {
        if (positional.isEmpty()) {
            throw new UsageException(method + ": " + outName + " is missing");
        }
        int most = sample ? 1 : 2;
        if (positional.size() > most) {
            throw new UsageException(method + ": too many arguments: " + String.join(" ", positional)
                    + (sample ? " (--sample takes no IN)" : " (several inputs need --out-dir DIR)"));
        }
        if (positional.size() == 1) {
            String only = positional.get(0);
            if (!sample && !PictureReader.STREAM.equals(only) && Files.isRegularFile(Paths.get(only))) {
                throw new UsageException(method + ": " + only + " exists and would be overwritten with the"
                        + " sample's result; did you mean `" + method + " " + only + " OUT`? (add --sample to"
                        + " overwrite it)");
            }
            return new String[] {null, only};
        }
        String in = positional.get(0);
        String out = positional.get(1);
        requireNotInput(method, in, out);
        return new String[] {in, out};
    }

    /** An output that is the input file under another spelling is refused. */
    static void requireNotInput(String method, String in, String out) throws UsageException {
        if (in == null || in.equals(out) || PictureReader.STREAM.equals(in) || PictureReader.STREAM.equals(out)) {
            return;
        }
        if (sameFile(Paths.get(in), Paths.get(out))) {
            throw new UsageException(method + ": " + out + " is the input " + in + "; to replace the input, give"
                    + " the same name twice");
        }
    }

    static boolean sameFile(Path a, Path b) {
        try {
            if (Files.exists(a) && Files.exists(b)) {
                return Files.isSameFile(a, b);
            }
        } catch (IOException e) {
            // fall through to comparing the names
        }
        return a.toAbsolutePath().normalize().equals(b.toAbsolutePath().normalize());
    }

    // ---- print -----------------------------------------------------------------------

    static PrintJob.Mode parseMode(String value) throws UsageException {
        if (value == null) {
            return PrintJob.Mode.DITHER;
        }
        for (PrintJob.Mode m : PrintJob.Mode.values()) {
            if (m.command().equals(value)) {
                return m;
            }
        }
        throw new UsageException("print: --mode must be dither, single or ink, got '" + value + "'");
    }

    static boolean parseCenter(String value) throws UsageException {
        if (value == null || value.equals("left")) {
            return false;
        }
        if (value.equals("center") || value.equals("centre")) {
            return true;
        }
        throw new UsageException("print: --align must be left or center, got '" + value + "'");
    }

    /** A colour to lay the picture over; none is refused where the result is paper. */
    static Background paperBackground(String method, String value) throws UsageException {
        Background b = value == null ? Background.WHITE : Background.parse(method, value);
        if (b.isNone()) {
            throw new UsageException(method + ": --background none is not possible here: the result has no"
                    + " transparency; choose a colour (default white)");
        }
        return b;
    }

    private static int print(List<String> words, Context cx) throws UsageException, IOException {
        Set<String> flags = new HashSet<>(PrintTo.FLAGS);
        flags.add("--fit");
        Set<String> valued = new HashSet<>(PrintTo.VALUES);
        valued.addAll(List.of("--line-width", "--mode", "--raster", "--pbm", "--preview", "--escpos", "--out",
                "--out-dir", "--background", "--align"));
        CommandLine cl = CommandLine.parse("print", words, flags, valued);
        int lineWidth = cl.intValue("print", "--line-width", PrintJob.DEFAULT_LINE_WIDTH, 1, 0xFFFF);
        PrintJob job = new PrintJob(lineWidth, parseMode(cl.value("--mode")), cl.flag("--fit"),
                parseCenter(cl.value("--align")));
        Background background = paperBackground("print", cl.value("--background"));
        PrintTo to = PrintTo.from(cl, lineWidth);
        if (cl.positional.size() > 1) {
            throw new UsageException("print: too many arguments: " + String.join(" ", cl.positional)
                    + " (outputs are given with --raster, --pbm, --preview, --escpos, --out or --to)");
        }
        String in = cl.positional.isEmpty() ? null : cl.positional.get(0);
        PrintOutputs outputs = PrintOutputs.from(cl, in, to != null);
        for (String o : outputs.names()) {
            requireNotInput("print", in, o);
            if (to != null && to.toStandardOutput() && PictureReader.STREAM.equals(o)) {
                throw new UsageException("print: --to - and another output - would share standard output");
            }
        }
        ImageFormat previewFormat = outputs.preview == null ? null
                : outputFormat("print", outputs.preview, null, true);
        try (OutputSet set = new OutputSet(cx.out)) {
            Map<String, OutputSet.Output> targets = new LinkedHashMap<>();
            for (String o : outputs.names()) {
                targets.put(o, set.add(o));
            }
            set.check();
            Picture input = in == null ? SamplePicture.create() : cx.read(in);
            Picture prepared = job.prepare(background.apply(input));
            PrintJob.Raster raster = job.raster(prepared);
            List<String> lines = writePrintOutputs(raster, outputs, previewFormat, targets);
            set.commit();
            for (String l : lines) {
                cx.status.line(l);
            }
            if (to != null) {
                send(to, raster, cx);
            }
            cx.status.line("printed " + prepared.width + " x " + prepared.height + " pixels on " + lineWidth
                    + " dots per line, " + raster.height + " rows, mode " + job.mode.command()
                    + (job.center ? ", centred" : ""));
        }
        return OK;
    }

    /**
     * Sends the job with --to. Its standard output is the results' stream, and its status
     * line joins the tool's own on standard error; a failed send is one line naming DEST.
     */
    private static void send(PrintTo to, PrintJob.Raster raster, Context cx) throws Failure {
        PrintStream jobOut = new PrintStream(cx.out, false);
        try {
            to.send(raster, jobOut, cx.status.lines(), cx.status.notes());
        } catch (IOException e) {
            throw new Failure(null, e.getMessage(), e);
        } finally {
            jobOut.flush();
        }
    }

    /** Where print writes; a null name is not written. */
    static final class PrintOutputs {
        String raster;
        String pbm;
        String preview;
        String escpos;

        static PrintOutputs stem(String stem) {
            PrintOutputs o = new PrintOutputs();
            o.raster = stem + ".raster.bin";
            o.pbm = stem + ".pbm";
            o.preview = stem + ".preview.png";
            o.escpos = stem + ".escpos.bin";
            return o;
        }

        List<String> names() {
            List<String> n = new ArrayList<>();
            for (String s : new String[] {raster, pbm, preview, escpos}) {
                if (s != null) {
                    n.add(s);
                }
            }
            return n;
        }

        /** The outputs asked for; all four by default, none by default when the job is sent. */
        static PrintOutputs from(CommandLine cl, String in, boolean sending) throws UsageException {
            String dir = cl.value("--out-dir");
            String stem = cl.value("--out");
            if (PictureReader.STREAM.equals(stem)) {
                throw new UsageException("print: --out takes a STEM for four files; give one output as - instead");
            }
            boolean any = stem != null || cl.value("--raster") != null || cl.value("--pbm") != null
                    || cl.value("--preview") != null || cl.value("--escpos") != null;
            if (!any && !sending) {
                stem = defaultStem(in);
            }
            PrintOutputs o = stem != null ? stem(stem) : new PrintOutputs();
            if (cl.value("--raster") != null) {
                o.raster = cl.value("--raster");
            }
            if (cl.value("--pbm") != null) {
                o.pbm = cl.value("--pbm");
            }
            if (cl.value("--preview") != null) {
                o.preview = cl.value("--preview");
            }
            if (cl.value("--escpos") != null) {
                o.escpos = cl.value("--escpos");
            }
            if (dir != null) {
                if (!Files.isDirectory(Paths.get(dir))) {
                    throw new UsageException("print: --out-dir " + dir + " is not a folder");
                }
                o.raster = inDir(dir, o.raster);
                o.pbm = inDir(dir, o.pbm);
                o.preview = inDir(dir, o.preview);
                o.escpos = inDir(dir, o.escpos);
            }
            return o;
        }

        /** IN's name without folder and extension, so the outputs land in the current folder. */
        static String defaultStem(String in) {
            if (in == null) {
                return "sample";
            }
            if (PictureReader.STREAM.equals(in)) {
                return "stdin";
            }
            Path name = Paths.get(in).getFileName();
            return name == null ? "print" : withoutExtension(name.toString());
        }

        private static String inDir(String dir, String name) {
            if (name == null || PictureReader.STREAM.equals(name) || Paths.get(name).isAbsolute()) {
                return name;
            }
            return Paths.get(dir).resolve(name).toString();
        }

        private static String withoutExtension(String name) {
            int dot = name.lastIndexOf('.');
            return dot > 0 ? name.substring(0, dot) : name;
        }
    }

    /** Writes every output the set holds; returns the status lines to show once all are in place. */
    private static List<String> writePrintOutputs(PrintJob.Raster r, PrintOutputs o, ImageFormat previewFormat,
            Map<String, OutputSet.Output> targets) throws Failure {
        List<String> lines = new ArrayList<>();
        if (o.raster != null) {
            OutputSet.Output t = targets.get(o.raster);
            t.writeBytes(r.packed);
            lines.add("wrote " + t.shown() + " (packed raster, " + r.packed.length + " bytes)");
        }
        if (o.pbm != null) {
            OutputSet.Output t = targets.get(o.pbm);
            t.writeBytes(PrintRaster.pbm(r.packed, r.lineWidth, r.height));
            lines.add("wrote " + t.shown() + " (PBM, " + r.lineWidth + " x " + r.height + ")");
        }
        if (o.preview != null) {
            OutputSet.Output t = targets.get(o.preview);
            t.writePicture(previewFormat, PrintJob.preview(r), false, Background.WHITE);
            lines.add("wrote " + t.shown() + " (preview of the printed dots)");
        }
        if (o.escpos != null) {
            OutputSet.Output t = targets.get(o.escpos);
            byte[] commands = PrintRaster.escpos(r.packed, r.lineWidth, r.height, PrintRaster.ESCPOS_BAND_ROWS);
            t.writeBytes(commands);
            lines.add("wrote " + t.shown() + " (GS v 0 commands, "
                    + (r.height + PrintRaster.ESCPOS_BAND_ROWS - 1) / PrintRaster.ESCPOS_BAND_ROWS + " bands, "
                    + commands.length + " bytes)");
        }
        return lines;
    }

    // ---- sheet and demo --------------------------------------------------------------

    /** A labelled run of one method, as the sheet and the demo show it. */
    private static final class Variant {
        final String label;
        final String file;
        final Effect effect;
        final Effect.Settings settings;

        Variant(String label, String file, Effect effect, Effect.Settings settings) {
            this.label = label;
            this.file = file;
            this.effect = effect;
            this.settings = settings;
        }
    }

    private static List<Variant> variants() {
        List<Variant> list = new ArrayList<>();
        for (Effect e : Effect.values()) {
            Effect.Settings s = Effect.Settings.defaultsFor(e);
            if (e == Effect.WORD_ENHANCE) {
                s.grayFirst = true;
                list.add(new Variant("word-enhance --gray", "word-enhance.png", e, s));
            } else {
                list.add(new Variant(e.command, e.command + ".png", e, s));
            }
            if (e == Effect.STROKE) {
                Effect.Settings light = Effect.Settings.defaultsFor(e);
                light.lightEdges = true;
                list.add(new Variant("stroke --light-edges", "stroke-light-edges.png", e, light));
            }
        }
        return list;
    }

    /** Runs a variant; null (after a note) when the library lacks the method. */
    private static Picture tryRun(Variant v, Picture input, Status status) {
        try (Status.Step step = status.step(v.label)) {
            Picture p = v.effect.run(input, v.settings);
            step.done("");
            return p;
        } catch (UnsatisfiedLinkError e) {
            if (!isMissingMethod(e)) {
                throw e;
            }
            status.error("skipped " + v.label + ": " + linkProblem(e), null);
            return null;
        }
    }

    private static PrintJob.Raster tryPrint(PrintJob job, Picture prepared, Status status) {
        try (Status.Step step = status.step("print preview")) {
            PrintJob.Raster r = job.raster(prepared);
            step.done("");
            return r;
        } catch (UnsatisfiedLinkError e) {
            if (!isMissingMethod(e)) {
                throw e;
            }
            status.error("skipped print: " + linkProblem(e), null);
            return null;
        }
    }

    /** Every variant's result on one picture (null where the library lacks the method). */
    private static final class Gallery {
        final Picture input;
        final List<Variant> variants = variants();
        final List<Picture> results = new ArrayList<>();
        final PrintJob job;
        final PrintJob.Raster raster;

        Gallery(Picture input, Status status) throws UsageException {
            this.input = input;
            for (Variant v : variants) {
                results.add(tryRun(v, input, status));
            }
            job = new PrintJob(Math.max(PrintJob.DEFAULT_LINE_WIDTH, input.width), PrintJob.Mode.DITHER, false);
            raster = tryPrint(job, job.prepare(input), status);
        }

        ContactSheet sheet() {
            ContactSheet sheet = new ContactSheet();
            sheet.add("input", input.toImage(false));
            for (int i = 0; i < variants.size(); i++) {
                Variant v = variants.get(i);
                Picture r = results.get(i);
                if (r == null) {
                    sheet.addNote(v.label, "not in this library yet");
                } else {
                    sheet.add(v.label, r.toImage(v.effect.keepsAlpha));
                }
            }
            if (raster == null) {
                sheet.addNote("print preview", "not in this library yet");
            } else {
                // The dots right of the picture are padding (paper); the tile leaves them out.
                BufferedImage preview = PrintJob.preview(raster).toImage(false);
                String label = "print preview (" + job.lineWidth + " dots)";
                if (input.width < preview.getWidth()) {
                    preview = preview.getSubimage(0, 0, input.width, preview.getHeight());
                    label = "print preview (first " + input.width + " of " + job.lineWidth + " dots)";
                }
                sheet.add(label, preview);
            }
            return sheet;
        }
    }

    /**
     * The picture a sheet shows: over the background, and reduced to {@code size} pixels on
     * its longer side, so that a sheet of a large photograph stays a sensible size.
     */
    static Picture sheetInput(Picture input, int size) {
        return sheetInput(input, size, Background.WHITE);
    }

    static Picture sheetInput(Picture input, int size, Background background) {
        Picture p = input.over(background.rgbOrWhite());
        int longer = Math.max(p.width, p.height);
        if (longer > size) {
            p = p.scaledToWidth(Math.max(1, (int) ((long) p.width * size / longer)));
        }
        return p;
    }

    private static int sheet(List<String> words, Context cx) throws UsageException, IOException {
        CommandLine cl = CommandLine.parse("sheet", words, Set.of("--sample"), Set.of("--size", "--background"));
        int size = cl.intValue("sheet", "--size", SamplePicture.WIDTH, MIN_SHEET_SIZE, Integer.MAX_VALUE);
        Background background = paperBackground("sheet", cl.value("--background"));
        String[] inOut = inAndOut("sheet", cl.positional, "OUT", cl.flag("--sample"));
        ImageFormat format = outputFormat("sheet", inOut[1], null, false);
        try (OutputSet outputs = new OutputSet(cx.out)) {
            OutputSet.Output target = outputs.add(inOut[1]);
            outputs.check();
            Picture input;
            try (Status.Step reading = cx.status.step("reading " + (inOut[0] == null ? "the sample"
                    : PictureReader.shown(inOut[0])))) {
                input = inOut[0] == null ? SamplePicture.create() : cx.read(inOut[0]);
                reading.done(input.width + " x " + input.height);
            }
            Picture shown = sheetInput(input, size, background);
            ContactSheet sheet = new Gallery(shown, cx.status).sheet();
            try (Status.Step writing = cx.status.step("writing " + target.shown())) {
                target.writeImage(format, sheet.render());
                outputs.commit();
                writing.done(format.name());
            }
            cx.status.line("wrote " + target.shown() + " (" + sheet.size() + " pictures)");
        }
        return OK;
    }

    private static int demo(List<String> words, Context cx) throws UsageException, IOException {
        CommandLine cl = CommandLine.parse("demo", words, Set.of(), Set.of());
        if (cl.positional.size() > 1) {
            throw new UsageException("demo: too many arguments: " + String.join(" ", cl.positional));
        }
        Path dir = Paths.get(cl.positional.isEmpty() ? "out/demo" : cl.positional.get(0));
        try {
            Files.createDirectories(dir);
        } catch (IOException e) {
            throw Failure.of(dir.toString(), e);
        }
        Picture sample = SamplePicture.create();
        Gallery gallery = new Gallery(sample, cx.status);
        List<String> written = new ArrayList<>();
        try (OutputSet outputs = new OutputSet(cx.out)) {
            Map<String, OutputSet.Output> files = new LinkedHashMap<>();
            files.put("sample.png", outputs.add(dir.resolve("sample.png").toString()));
            int skipped = 0;
            for (int i = 0; i < gallery.variants.size(); i++) {
                Variant v = gallery.variants.get(i);
                if (gallery.results.get(i) == null) {
                    skipped++;
                } else {
                    files.put(v.file, outputs.add(dir.resolve(v.file).toString()));
                }
            }
            PrintOutputs print = null;
            Map<String, OutputSet.Output> printTargets = new LinkedHashMap<>();
            if (gallery.raster == null) {
                skipped++;
            } else {
                print = PrintOutputs.stem(dir.resolve("print").toString());
                for (String o : print.names()) {
                    printTargets.put(o, outputs.add(o));
                }
            }
            files.put("sheet.png", outputs.add(dir.resolve("sheet.png").toString()));
            outputs.check();
            files.get("sample.png").writePicture(ImageFormat.PNG, sample, false, Background.WHITE);
            for (int i = 0; i < gallery.variants.size(); i++) {
                Variant v = gallery.variants.get(i);
                Picture r = gallery.results.get(i);
                if (r != null) {
                    files.get(v.file).writePicture(ImageFormat.PNG, r, v.effect.keepsAlpha, Background.NONE);
                }
            }
            if (print != null) {
                writePrintOutputs(gallery.raster, print, ImageFormat.PNG, printTargets);
            }
            files.get("sheet.png").writeImage(ImageFormat.PNG, gallery.sheet().render());
            outputs.commit();
            written.addAll(files.keySet());
            written.addAll(printTargets.keySet().stream().map(p -> Paths.get(p).getFileName().toString())
                    .collect(java.util.stream.Collectors.toList()));
            cx.status.line("wrote " + written.size() + " files to " + dir + ":");
            for (String f : written) {
                cx.status.line("  " + dir.resolve(f));
            }
            if (skipped > 0) {
                cx.status.line(skipped + " method(s) skipped: the library lacks them (notes above)");
            }
        }
        return OK;
    }
}
