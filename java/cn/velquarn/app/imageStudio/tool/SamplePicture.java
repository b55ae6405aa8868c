package cn.velquarn.app.imageStudio.tool;

import java.awt.BasicStroke;
import java.awt.Color;
import java.awt.Font;
import java.awt.GradientPaint;
import java.awt.Graphics2D;
import java.awt.RenderingHints;
import java.awt.geom.Ellipse2D;
import java.awt.geom.Path2D;
import java.awt.image.BufferedImage;
import java.util.Random;

/**
 * The built-in picture for runs without an input file: text in several sizes, a gray and a
 * colour gradient, shapes and lines, and a photo-like textured landscape. It is as wide as
 * a 58 mm printer's line (384 dots), so it prints without scaling.
 */
public final class SamplePicture {
    public static final int WIDTH = 384;
    public static final int HEIGHT = 320;

    private SamplePicture() {}

    public static Picture create() {
        BufferedImage image = new BufferedImage(WIDTH, HEIGHT, BufferedImage.TYPE_INT_RGB);
        Graphics2D g = image.createGraphics();
        g.setRenderingHint(RenderingHints.KEY_ANTIALIASING, RenderingHints.VALUE_ANTIALIAS_ON);
        g.setRenderingHint(RenderingHints.KEY_TEXT_ANTIALIASING, RenderingHints.VALUE_TEXT_ANTIALIAS_ON);
        g.setColor(Color.WHITE);
        g.fillRect(0, 0, WIDTH, HEIGHT);

        g.setColor(Color.BLACK);
        g.setFont(new Font(Font.SANS_SERIF, Font.BOLD, 26));
        g.drawString("Image Studio", 8, 30);
        g.setFont(new Font(Font.SERIF, Font.PLAIN, 16));
        g.drawString("Receipt No. 0042  Total 12.50", 8, 52);
        g.setFont(new Font(Font.SANS_SERIF, Font.PLAIN, 11));
        g.drawString("The quick brown fox jumps over the lazy dog 0123456789", 8, 68);
        g.setFont(new Font(Font.MONOSPACED, Font.PLAIN, 8));
        g.drawString("small print: thermal paper fades in sunlight; keep it cool.", 8, 80);

        g.setPaint(new GradientPaint(8, 0, Color.BLACK, WIDTH - 8, 0, Color.WHITE));
        g.fillRect(8, 88, WIDTH - 16, 18);
        for (int x = 8; x < WIDTH - 8; x++) {
            float hue = (x - 8f) / (WIDTH - 16);
            g.setColor(Color.getHSBColor(hue, 0.9f, 0.95f));
            g.fillRect(x, 108, 1, 14);
        }

        g.setColor(new Color(220, 40, 40));
        g.fill(new Ellipse2D.Double(12, 130, 54, 54));
        g.setColor(new Color(30, 110, 220));
        g.fillRect(76, 132, 56, 50);
        Path2D triangle = new Path2D.Double();
        triangle.moveTo(170, 130);
        triangle.lineTo(200, 184);
        triangle.lineTo(140, 184);
        triangle.closePath();
        g.setColor(new Color(40, 170, 60));
        g.fill(triangle);
        g.setColor(Color.BLACK);
        for (int i = 0; i < 5; i++) {
            g.setStroke(new BasicStroke(1 + i));
            g.drawLine(214 + i * 12, 132, 224 + i * 12, 184);
        }
        g.setStroke(new BasicStroke(2));
        g.drawRoundRect(282, 132, 92, 52, 14, 14);
        g.setFont(new Font(Font.SANS_SERIF, Font.BOLD, 14));
        g.drawString("SALE", 308, 163);
        g.dispose();

        drawLandscape(image, 0, 192, WIDTH, HEIGHT - 192);
        return Picture.of(image);
    }

    // Sky, sun, hills and grass with fine noise: smooth areas, soft edges and texture, the
    // things a photograph brings to the filters. Seeded, so every run draws the same.
    private static void drawLandscape(BufferedImage image, int left, int top, int w, int h) {
        Random noise = new Random(20261231L);
        for (int y = 0; y < h; y++) {
            for (int x = 0; x < w; x++) {
                double fx = (double) x / w;
                double fy = (double) y / h;
                double hill = 0.55 + 0.12 * Math.sin(fx * 7.0) + 0.06 * Math.sin(fx * 19.0 + 1.0);
                double r;
                double g;
                double b;
                if (fy < hill) {
                    r = 120 + 90 * fy;
                    g = 170 + 60 * fy;
                    b = 235 - 20 * fy;
                    double dx = fx - 0.78;
                    double dy = fy - 0.25;
                    double sun = Math.sqrt(dx * dx * 4 + dy * dy);
                    if (sun < 0.12) {
                        r = 255;
                        g = 230;
                        b = 120;
                    } else if (sun < 0.2) {
                        double t = (sun - 0.12) / 0.08;
                        r = 255 * (1 - t) + r * t;
                        g = 230 * (1 - t) + g * t;
                        b = 120 * (1 - t) + b * t;
                    }
                } else {
                    double depth = (fy - hill) / (1 - hill + 1e-9);
                    double blades = 18 * Math.sin(x * 1.7 + y * 0.3) * Math.sin(y * 0.9);
                    r = 60 + 40 * depth + blades * 0.5;
                    g = 140 - 50 * depth + blades;
                    b = 50 + 10 * depth;
                }
                double n = noise.nextGaussian() * 6;
                image.setRGB(left + x, top + y, 0xFF000000 | clamp(r + n) << 16 | clamp(g + n) << 8 | clamp(b + n));
            }
        }
    }

    private static int clamp(double v) {
        return (int) Math.max(0, Math.min(255, Math.round(v)));
    }
}
