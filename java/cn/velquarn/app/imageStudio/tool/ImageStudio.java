package cn.velquarn.app.imageStudio.tool;

import java.awt.image.BufferedImage;
import java.io.IOException;
import java.io.PrintStream;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.Collections;
import java.util.HashSet;
import java.util.LinkedHashMap;
import java.util.List;
import java.util.Map;
import java.util.Set;

/**
 * The imagestudio command-line tool: runs the native methods of BitmapJniUtil on a PNG or
 * JPEG picture (or on a built-in sample) and writes the results.
 *
 * <p>Exit codes: 0 success, 1 failure while running (I/O, library), 2 usage error.
 */
public final class ImageStudio {
    static final int OK = 0;
    static final int FAILED = 1;
    static final int USAGE = 2;

    /** The smallest --size of a sheet: below it the sample's text is unreadable. */
    static final int MIN_SHEET_SIZE = 64;

    /** Set by the launcher when it removes the native log lines from stderr. */
    static final String FILTERED_ENV = "IMAGESTUDIO_LOG_FILTERED";

    private static final String LOG_NOTE =
            "The library writes Android log lines, which Debian's liblog prints to stderr (and\n"
            + "ANDROID_LOG_TAGS does not silence): doDither one line per call, ImageEnhance one\n"
            + "line per colour channel of every processed pixel (up to three per pixel). The\n"
            + "./imagestudio launcher removes the lines starting with \"JNI I \" from stderr; set\n"
            + "IMAGESTUDIO_NATIVE_LOG=1 to keep them.\n";

    private static final Map<String, String> HELP = new LinkedHashMap<>();

    static {
        String io = "  IN   a PNG or JPEG picture; without it the built-in sample picture is used\n"
                + "  OUT  the result, written as PNG\n";
        HELP.put("gray", "imagestudio gray [IN] OUT\n"
                + "Gray picture (convertGray): each pixel's gray level (R*0.3 + G*0.59 + B*0.11,\n"
                + "truncated) in red, green and blue; alpha kept, so the PNG has alpha.\n" + io);
        HELP.put("single", "imagestudio single [IN] OUT\n"
                + "Black and white (convertSingle): white where R+G+B > 380, else black; opaque.\n" + io);
        HELP.put("ink", "imagestudio ink [IN] OUT\n"
                + "Black and white (convertInk): white where the BT.709 luma is 127 or more, else\n"
                + "black; opaque.\n" + io);
        HELP.put("negative", "imagestudio negative [IN] OUT\n"
                + "Negative (convertNegative): red, green and blue inverted, alpha kept.\n" + io);
        HELP.put("relief", "imagestudio relief [IN] OUT\n"
                + "Relief (convertRelief): gray embossing; each pixel against the pixel two places\n"
                + "earlier in column order, equal pixels middle gray; alpha kept.\n" + io);
        HELP.put("stroke", "imagestudio stroke [--light-edges] [IN] OUT\n"
                + "Outline drawing (convertStrokeByArr): Sobel edge strength of the gray picture;\n"
                + "dark lines on white, or with --light-edges light lines on black. The library\n"
                + "returns alpha 0 words; the PNG is written opaque so that it is visible.\n" + io);
        HELP.put("sketch", "imagestudio sketch [IN] OUT\n"
                + "Pencil sketch (convertSketch): gray picture dodged by its blurred negative\n"
                + "(Gaussian, sigma 20); opaque.\n" + io);
        HELP.put("word-enhance", "imagestudio word-enhance [--radius R] [--max-gain G] [--gray] [IN] OUT\n"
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
        HELP.put("image-enhance", "imagestudio image-enhance [--radius R] [--max-gain G] [IN] OUT\n"
                + "Local contrast for colour photographs (ImageEnhance), each channel on its own,\n"
                + "window 2R+1 square, gain at most G. The border (R rows and columns, R+1 at the\n"
                + "bottom and right) is not processed and shows the picture as given; processed\n"
                + "pixels are opaque.\n"
                + "  --radius R     0 or more (default " + Effect.Settings.DEFAULT_IMAGE_RADIUS + ")\n"
                + "  --max-gain G   any whole number (default " + Effect.Settings.DEFAULT_IMAGE_MAX_GAIN + ")\n"
                + io
                + "ImageEnhance logs every gain it uses, up to three lines per pixel; the launcher\n"
                + "hides them (IMAGESTUDIO_NATIVE_LOG=1 keeps them).\n");
        HELP.put("dither", "imagestudio dither [IN] OUT\n"
                + "Error-diffusion dithering of the green channel (doDither, Stucki kernel) to\n"
                + "black and white. The library returns alpha 0 words; the PNG is written opaque.\n"
                + io);
        HELP.put("print", "imagestudio print [IN] [--line-width N] [--mode dither|single|ink] [--fit]\n"
                + "                  [--raster OUT.bin] [--pbm OUT.pbm] [--preview OUT.png]\n"
                + "                  [--escpos OUT.bin] [--out STEM]\n"
                + "                  [--to DEST [--commands raster|bitimage] [--band-rows N]\n"
                + "                  [--feed N] [--no-cut] [--timeout S] [--no-status]]\n"
                + "Prepares IN (or the sample) for a thermal printer through the library's chain:\n"
                + "doDither (or convertSingle / convertInk with --mode), convertArgbToGrayscale with\n"
                + "the line width, createRawMonochromeData. Transparent pixels are laid over white\n"
                + "first, so they print as paper.\n"
                + "  --line-width N  dots per printer line, 1 to 65535 (default 384, 58 mm printers;\n"
                + "                  80 mm printers have 576). A narrower picture is padded with\n"
                + "                  paper on the right; a wider one is an error unless --fit.\n"
                + "  --mode M        dither (default; photographs), single or ink (sharp text)\n"
                + "  --fit           scale the picture to the line width (down or up), keeping its\n"
                + "                  aspect ratio\n"
                + "  --raster F      the packed raster exactly as createRawMonochromeData returns\n"
                + "                  it: line width x rows bytes, the first 1/8 of them holding the\n"
                + "                  dots straight across the rows, MSB first, 1 = light (paper)\n"
                + "  --pbm F         a PBM (P4) picture of the printed dots (1 = black)\n"
                + "  --preview F     a PNG decoded back from the raster: what the printer prints\n"
                + "  --escpos F      the raster as printer commands GS v 0 (1D 76 30 00 xL xH yL yH\n"
                + "                  data): dark dot = 1, rows padded to whole bytes, at most "
                + PrintRaster.ESCPOS_BAND_ROWS + "\n"
                + "                  rows per command; only raster commands (no init, feed or cut)\n"
                + "  --out STEM      all four outputs: STEM.raster.bin, STEM.pbm, STEM.preview.png,\n"
                + "                  STEM.escpos.bin\n"
                + PrintTo.HELP
                + "With no output option and no --to all four are written as with --out, STEM being\n"
                + "IN without its extension (next to IN), or ./sample for the built-in picture.\n"
                + "A failed send exits 1 with one line: DEST, the cause and how many of the job's\n"
                + "bytes were sent.\n"
                + "When the line width times the rows is not a multiple of 8, the last dots are not\n"
                + "in the raster (the library packs whole bytes only); they are shown as paper.\n");
        HELP.put("sheet", "imagestudio sheet [--size N] [IN] OUT.png\n"
                + "One picture with IN (or the sample) and the result of every method, each\n"
                + "labelled with its name, and the dithered print preview. The picture is laid\n"
                + "over white and reduced to N pixels on its longer side first (never enlarged);\n"
                + "the methods run on that picture, so every tile is a method's exact output.\n"
                + "Methods the library lacks are shown as a note.\n"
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
        System.exit(run(args, System.out, System.err));
    }

    static String overallHelp() {
        StringBuilder sb = new StringBuilder();
        sb.append("Usage: imagestudio METHOD [options] [IN] OUT\n")
                .append("       imagestudio print [IN] [options]\n")
                .append("       imagestudio sheet [--size N] [IN] OUT.png\n")
                .append("       imagestudio demo [DIR]\n")
                .append("       imagestudio help [METHOD]     (or METHOD --help)\n\n")
                .append("Runs the native image methods of libBmpJniUtilDither on a PNG or JPEG picture,\n")
                .append("or on a built-in sample picture when IN is left out, and writes PNG.\n\n")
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
                .append("stroke and dither return alpha 0 words; their PNGs are written opaque so that\n")
                .append("they are visible. Methods that keep the input's alpha write PNG with alpha.\n\n")
                .append(LOG_NOTE).append('\n')
                .append("Exit codes: 0 success, 1 failure while running (files, library), 2 usage error.\n");
        return sb.toString();
    }

    public static int run(String[] args, PrintStream out, PrintStream err) {
        if (args.length == 0) {
            err.print(overallHelp());
            return USAGE;
        }
        String method = args[0];
        List<String> rest = Arrays.asList(args).subList(1, args.length);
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
        if (!HELP.containsKey(method)) {
            err.println("imagestudio: unknown method '" + method + "'; methods: " + String.join(", ", HELP.keySet()));
            err.println("Try 'imagestudio --help'.");
            return USAGE;
        }
        if (rest.contains("--help") || rest.contains("-h")) {
            out.print(HELP.get(method));
            return OK;
        }
        try {
            switch (method) {
                case "print":
                    return print(rest, out, err);
                case "sheet":
                    return sheet(rest, out, err);
                case "demo":
                    return demo(rest, out, err);
                default:
                    return effect(Effect.byCommand(method), rest, out, err);
            }
        } catch (UsageException e) {
            err.println("imagestudio: " + e.getMessage());
            err.println("Try 'imagestudio help " + method + "'.");
            return USAGE;
        } catch (IOException e) {
            err.println("imagestudio: " + e.getMessage());
            return FAILED;
        } catch (UnsatisfiedLinkError | NoClassDefFoundError e) {
            err.println("imagestudio: " + linkProblem(e));
            return FAILED;
        } catch (RuntimeException e) {
            err.println("imagestudio: " + method + " failed: " + e);
            return FAILED;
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

    // ---- single methods --------------------------------------------------------------

    private static int effect(Effect e, List<String> words, PrintStream out, PrintStream err)
            throws UsageException, IOException {
        Set<String> flags;
        Set<String> valued = Collections.emptySet();
        switch (e) {
            case STROKE:
                flags = Set.of("--light-edges");
                break;
            case WORD_ENHANCE:
                flags = Set.of("--gray");
                valued = Set.of("--radius", "--max-gain");
                break;
            case IMAGE_ENHANCE:
                flags = Collections.emptySet();
                valued = Set.of("--radius", "--max-gain");
                break;
            default:
                flags = Collections.emptySet();
        }
        CommandLine cl = CommandLine.parse(e.command, words, flags, valued);
        Effect.Settings s = Effect.Settings.defaultsFor(e);
        s.lightEdges = cl.flag("--light-edges");
        s.grayFirst = cl.flag("--gray");
        s.radius = cl.intValue(e.command, "--radius", s.radius, 0, Integer.MAX_VALUE);
        s.maxGain = cl.intValue(e.command, "--max-gain", s.maxGain, Integer.MIN_VALUE, Integer.MAX_VALUE);
        Path[] inOut = inAndOut(e.command, cl.positional, "OUT");
        Picture input = inOut[0] == null ? SamplePicture.create() : Picture.read(inOut[0]);
        if (e == Effect.IMAGE_ENHANCE) {
            logNote(err);
        }
        Picture result = e.run(input, s);
        result.writePng(inOut[1], e.keepsAlpha);
        out.println("wrote " + inOut[1] + " (" + e.command + ", " + result.width + " x " + result.height + ")");
        return OK;
    }

    /** Tells the user about ImageEnhance's log lines and how to see or hide them. */
    private static void logNote(PrintStream err) {
        err.println(filtered()
                ? "imagestudio: note: ImageEnhance's log lines (up to three per pixel) are hidden;"
                        + " set IMAGESTUDIO_NATIVE_LOG=1 to see them"
                : "imagestudio: note: ImageEnhance logs up to three lines per pixel to stderr; run"
                        + " through ./imagestudio to hide them, or redirect stderr");
    }

    private static boolean filtered() {
        return "1".equals(System.getenv(FILTERED_ENV));
    }

    /** [IN] OUT: one word is OUT, two are IN OUT. */
    private static Path[] inAndOut(String method, List<String> positional, String outName) throws UsageException {
        if (positional.isEmpty()) {
            throw new UsageException(method + ": " + outName + " is missing");
        }
        if (positional.size() > 2) {
            throw new UsageException(method + ": too many arguments: " + String.join(" ", positional));
        }
        Path in = positional.size() == 2 ? Paths.get(positional.get(0)) : null;
        return new Path[] {in, Paths.get(positional.get(positional.size() - 1))};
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

    private static int print(List<String> words, PrintStream out, PrintStream err)
            throws UsageException, IOException {
        Set<String> flags = new HashSet<>(PrintTo.FLAGS);
        flags.add("--fit");
        Set<String> valued = new HashSet<>(PrintTo.VALUES);
        valued.addAll(List.of("--line-width", "--mode", "--raster", "--pbm", "--preview", "--escpos", "--out"));
        CommandLine cl = CommandLine.parse("print", words, flags, valued);
        int lineWidth = cl.intValue("print", "--line-width", PrintJob.DEFAULT_LINE_WIDTH, 1, 0xFFFF);
        PrintJob job = new PrintJob(lineWidth, parseMode(cl.value("--mode")), cl.flag("--fit"));
        PrintTo to = PrintTo.from(cl, lineWidth);
        if (cl.positional.size() > 1) {
            throw new UsageException("print: too many arguments: " + String.join(" ", cl.positional)
                    + " (outputs are given with --raster, --pbm, --preview, --escpos, --out or --to)");
        }
        Path in = cl.positional.isEmpty() ? null : Paths.get(cl.positional.get(0));
        PrintOutputs outputs = PrintOutputs.from(cl, in, to != null);
        Picture input = in == null ? SamplePicture.create() : Picture.read(in);
        Picture prepared = job.prepare(input);
        PrintJob.Raster raster = job.raster(prepared);
        // A job on standard output must not be mixed with status lines.
        PrintStream status = to != null && to.toStandardOutput() ? err : out;
        writePrintOutputs(raster, outputs, status);
        if (to != null) {
            to.send(raster, out, status, err);
        }
        status.println("printed " + prepared.width + " x " + prepared.height + " pixels on " + lineWidth
                + " dots per line, " + raster.height + " rows, mode " + job.mode.command());
        return OK;
    }

    /** Where print writes; a null path is not written. */
    static final class PrintOutputs {
        Path raster;
        Path pbm;
        Path preview;
        Path escpos;

        static PrintOutputs stem(String stem) {
            PrintOutputs o = new PrintOutputs();
            o.raster = Paths.get(stem + ".raster.bin");
            o.pbm = Paths.get(stem + ".pbm");
            o.preview = Paths.get(stem + ".preview.png");
            o.escpos = Paths.get(stem + ".escpos.bin");
            return o;
        }

        /** The outputs asked for; all four by default, none by default when the job is sent. */
        static PrintOutputs from(CommandLine cl, Path in, boolean sending) {
            String stem = cl.value("--out");
            boolean any = stem != null || cl.value("--raster") != null || cl.value("--pbm") != null
                    || cl.value("--preview") != null || cl.value("--escpos") != null;
            if (!any && !sending) {
                stem = in == null ? "sample" : withoutExtension(in.toString());
            }
            PrintOutputs o = stem != null ? stem(stem) : new PrintOutputs();
            if (cl.value("--raster") != null) {
                o.raster = Paths.get(cl.value("--raster"));
            }
            if (cl.value("--pbm") != null) {
                o.pbm = Paths.get(cl.value("--pbm"));
            }
            if (cl.value("--preview") != null) {
                o.preview = Paths.get(cl.value("--preview"));
            }
            if (cl.value("--escpos") != null) {
                o.escpos = Paths.get(cl.value("--escpos"));
            }
            return o;
        }

        private static String withoutExtension(String path) {
            int dot = path.lastIndexOf('.');
            int slash = Math.max(path.lastIndexOf('/'), path.lastIndexOf('\\'));
            return dot > slash + 1 ? path.substring(0, dot) : path;
        }
    }

    private static void writePrintOutputs(PrintJob.Raster r, PrintOutputs o, PrintStream out) throws IOException {
        if (o.raster != null) {
            writeBytes(o.raster, r.packed);
            out.println("wrote " + o.raster + " (packed raster, " + r.packed.length + " bytes)");
        }
        if (o.pbm != null) {
            writeBytes(o.pbm, PrintRaster.pbm(r.packed, r.lineWidth, r.height));
            out.println("wrote " + o.pbm + " (PBM, " + r.lineWidth + " x " + r.height + ")");
        }
        if (o.preview != null) {
            PrintJob.preview(r).writePng(o.preview, false);
            out.println("wrote " + o.preview + " (preview of the printed dots)");
        }
        if (o.escpos != null) {
            byte[] commands = PrintRaster.escpos(r.packed, r.lineWidth, r.height, PrintRaster.ESCPOS_BAND_ROWS);
            writeBytes(o.escpos, commands);
            out.println("wrote " + o.escpos + " (GS v 0 commands, "
                    + (r.height + PrintRaster.ESCPOS_BAND_ROWS - 1) / PrintRaster.ESCPOS_BAND_ROWS + " bands, "
                    + commands.length + " bytes)");
        }
    }

    private static void writeBytes(Path file, byte[] bytes) throws IOException {
        try {
            Files.write(file, bytes);
        } catch (IOException e) {
            throw new IOException(file + ": cannot write (" + e + ")", e);
        }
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

    /** Runs a variant; null (after a note on {@code err}) when the library lacks the method. */
    private static Picture tryRun(Variant v, Picture input, PrintStream err) {
        try {
            return v.effect.run(input, v.settings);
        } catch (UnsatisfiedLinkError e) {
            if (!isMissingMethod(e)) {
                throw e;
            }
            err.println("imagestudio: skipped " + v.label + ": " + linkProblem(e));
            return null;
        }
    }

    private static PrintJob.Raster tryPrint(PrintJob job, Picture prepared, PrintStream err) {
        try {
            return job.raster(prepared);
        } catch (UnsatisfiedLinkError e) {
            if (!isMissingMethod(e)) {
                throw e;
            }
            err.println("imagestudio: skipped print: " + linkProblem(e));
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

        Gallery(Picture input, PrintStream err) throws UsageException {
            this.input = input;
            logNote(err);
            for (Variant v : variants) {
                results.add(tryRun(v, input, err));
            }
            job = new PrintJob(Math.max(PrintJob.DEFAULT_LINE_WIDTH, input.width), PrintJob.Mode.DITHER, false);
            raster = tryPrint(job, job.prepare(input), err);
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
     * The picture a sheet shows: over white, and reduced to {@code size} pixels on its longer
     * side, so that a sheet of a large photograph stays a sensible size.
     */
    static Picture sheetInput(Picture input, int size) {
        Picture p = input.overWhite();
        int longer = Math.max(p.width, p.height);
        if (longer > size) {
            p = p.scaledToWidth(Math.max(1, (int) ((long) p.width * size / longer)));
        }
        return p;
    }

    private static int sheet(List<String> words, PrintStream out, PrintStream err) throws UsageException, IOException {
        CommandLine cl = CommandLine.parse("sheet", words, Collections.emptySet(), Set.of("--size"));
        int size = cl.intValue("sheet", "--size", SamplePicture.WIDTH, MIN_SHEET_SIZE, Integer.MAX_VALUE);
        Path[] inOut = inAndOut("sheet", cl.positional, "OUT.png");
        Picture input = inOut[0] == null ? SamplePicture.create() : Picture.read(inOut[0]);
        ContactSheet sheet = new Gallery(sheetInput(input, size), err).sheet();
        Picture.writePng(sheet.render(), inOut[1]);
        out.println("wrote " + inOut[1] + " (" + sheet.size() + " pictures)");
        return OK;
    }

    private static int demo(List<String> words, PrintStream out, PrintStream err) throws UsageException, IOException {
        CommandLine cl = CommandLine.parse("demo", words, Collections.emptySet(), Collections.emptySet());
        if (cl.positional.size() > 1) {
            throw new UsageException("demo: too many arguments: " + String.join(" ", cl.positional));
        }
        Path dir = Paths.get(cl.positional.isEmpty() ? "out/demo" : cl.positional.get(0));
        try {
            Files.createDirectories(dir);
        } catch (IOException e) {
            throw new IOException(dir + ": cannot create the folder (" + e + ")", e);
        }
        Picture sample = SamplePicture.create();
        List<String> written = new ArrayList<>();
        sample.writePng(dir.resolve("sample.png"), false);
        written.add("sample.png");
        Gallery gallery = new Gallery(sample, err);
        int skipped = 0;
        for (int i = 0; i < gallery.variants.size(); i++) {
            Variant v = gallery.variants.get(i);
            Picture r = gallery.results.get(i);
            if (r == null) {
                skipped++;
                continue;
            }
            r.writePng(dir.resolve(v.file), v.effect.keepsAlpha);
            written.add(v.file);
        }
        if (gallery.raster == null) {
            skipped++;
        } else {
            PrintOutputs o = PrintOutputs.stem(dir.resolve("print").toString());
            writePrintOutputs(gallery.raster, o, new PrintStream(java.io.OutputStream.nullOutputStream()));
            written.addAll(List.of("print.raster.bin", "print.pbm", "print.preview.png", "print.escpos.bin"));
        }
        Picture.writePng(gallery.sheet().render(), dir.resolve("sheet.png"));
        written.add("sheet.png");
        out.println("wrote " + written.size() + " files to " + dir + ":");
        for (String f : written) {
            out.println("  " + dir.resolve(f));
        }
        if (skipped > 0) {
            out.println(skipped + " method(s) skipped: the library lacks them (notes above on stderr)");
        }
        return OK;
    }
}
