package cn.velquarn.app.imageStudio.tool;

import cn.velquarn.app.imageStudio.BitmapJniUtil;

/**
 * The picture-to-picture methods of the tool, each one call into the native library on a
 * copy of the input (the caller's picture is never changed).
 */
public enum Effect {
    GRAY("gray", true, false) {
        @Override
        int[] apply(Picture p, Settings s) {
            return BitmapJniUtil.convertGray(p.argb.clone(), p.width, p.height);
        }
    },
    SINGLE("single", false, true) {
        @Override
        int[] apply(Picture p, Settings s) {
            return BitmapJniUtil.convertSingle(p.argb.clone(), p.width, p.height);
        }
    },
    INK("ink", false, true) {
        @Override
        int[] apply(Picture p, Settings s) {
            return BitmapJniUtil.convertInk(p.argb.clone(), p.width, p.height);
        }
    },
    NEGATIVE("negative", true, false) {
        @Override
        int[] apply(Picture p, Settings s) {
            return BitmapJniUtil.convertNegative(p.argb.clone(), p.width, p.height);
        }
    },
    RELIEF("relief", true, false) {
        @Override
        int[] apply(Picture p, Settings s) {
            return BitmapJniUtil.convertRelief(p.argb.clone(), p.width, p.height);
        }
    },
    STROKE("stroke", false, false) {
        @Override
        int[] apply(Picture p, Settings s) {
            return BitmapJniUtil.convertStrokeByArr(p.argb.clone(), new int[p.argb.length], p.width, p.height,
                    s.lightEdges);
        }
    },
    SKETCH("sketch", false, false) {
        @Override
        int[] apply(Picture p, Settings s) {
            return BitmapJniUtil.convertSketch(new int[p.argb.length], p.argb.clone(), p.width, p.height);
        }
    },
    WORD_ENHANCE("word-enhance", true, false) {
        @Override
        int[] apply(Picture p, Settings s) {
            int[] pixels = s.grayFirst ? BitmapJniUtil.convertGray(p.argb.clone(), p.width, p.height)
                    : p.argb.clone();
            // The border the method leaves alone keeps the picture it was given.
            int[] out = pixels.clone();
            return BitmapJniUtil.wordEnhance(pixels, out, p.width, p.height, s.radius, s.maxGain);
        }
    },
    IMAGE_ENHANCE("image-enhance", true, false) {
        @Override
        int[] apply(Picture p, Settings s) {
            int[] pixels = p.argb.clone();
            return BitmapJniUtil.ImageEnhance(pixels, pixels.clone(), p.width, p.height, s.radius, s.maxGain);
        }
    },
    DITHER("dither", false, true) {
        @Override
        int[] apply(Picture p, Settings s) {
            return BitmapJniUtil.doDither(p.argb.clone(), p.width, p.height);
        }
    };

    /** The name on the command line. */
    public final String command;
    /**
     * Whether the result's alpha means something (kept from the input, or the input's
     * border). The others are written opaque: their alpha is 255 anyway, or 0 (stroke and
     * dither return alpha 0 words, which would be invisible in a PNG).
     */
    public final boolean keepsAlpha;

    /** Whether the result is black and white only, so that it can be written as PBM. */
    public final boolean twoLevel;

    Effect(String command, boolean keepsAlpha, boolean twoLevel) {
        this.command = command;
        this.keepsAlpha = keepsAlpha;
        this.twoLevel = twoLevel;
    }

    abstract int[] apply(Picture p, Settings s);

    /** Runs the method on a copy of {@code p}. */
    public Picture run(Picture p, Settings s) {
        return p.withPixels(apply(p, s));
    }

    public static Effect byCommand(String command) {
        for (Effect e : values()) {
            if (e.command.equals(command)) {
                return e;
            }
        }
        return null;
    }

    /** The options of the methods that take any. */
    public static final class Settings {
        public static final int DEFAULT_WORD_RADIUS = 2;
        public static final int DEFAULT_WORD_MAX_GAIN = 3;
        public static final int DEFAULT_IMAGE_RADIUS = 3;
        public static final int DEFAULT_IMAGE_MAX_GAIN = 2;

        public boolean lightEdges;
        public boolean grayFirst;
        public int radius;
        public int maxGain;

        public static Settings defaultsFor(Effect e) {
            Settings s = new Settings();
            if (e == IMAGE_ENHANCE) {
                s.radius = DEFAULT_IMAGE_RADIUS;
                s.maxGain = DEFAULT_IMAGE_MAX_GAIN;
            } else {
                s.radius = DEFAULT_WORD_RADIUS;
                s.maxGain = DEFAULT_WORD_MAX_GAIN;
            }
            return s;
        }
    }
}
