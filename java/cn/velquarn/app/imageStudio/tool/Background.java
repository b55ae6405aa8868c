package cn.velquarn.app.imageStudio.tool;

import java.util.Locale;

/**
 * What transparent and half-transparent pixels are laid over: a colour, or none (the
 * picture keeps its alpha). Given with {@code --background white|black|#RRGGBB|none}.
 */
public final class Background {
    public static final Background NONE = new Background(-1);
    public static final Background WHITE = new Background(0xFFFFFF);
    public static final Background BLACK = new Background(0x000000);

    /** The colour as 0xRRGGBB, or -1 for none. */
    private final int rgb;

    private Background(int rgb) {
        this.rgb = rgb;
    }

    public boolean isNone() {
        return rgb < 0;
    }

    /** The colour as 0xRRGGBB; white for none, the paper a picture without alpha needs. */
    public int rgbOrWhite() {
        return rgb < 0 ? 0xFFFFFF : rgb;
    }

    /** The picture laid over this colour, or {@code p} itself for none. */
    public Picture apply(Picture p) {
        return isNone() ? p : p.over(rgb);
    }

    public static Background parse(String method, String value) throws UsageException {
        String v = value.trim().toLowerCase(Locale.ROOT);
        switch (v) {
            case "none":
                return NONE;
            case "white":
                return WHITE;
            case "black":
                return BLACK;
            default:
                if (v.matches("#[0-9a-f]{6}")) {
                    return new Background(Integer.parseInt(v.substring(1), 16));
                }
                throw new UsageException(method + ": --background must be white, black, #RRGGBB or none, got '"
                        + value + "'");
        }
    }

    @Override
    public String toString() {
        switch (rgb) {
            case -1:
                return "none";
            case 0xFFFFFF:
                return "white";
            case 0:
                return "black";
            default:
                return String.format(Locale.ROOT, "#%06X", rgb);
        }
    }
}
