package cn.velquarn.app.imageStudio.tool;

import java.awt.Color;
import java.awt.Font;
import java.awt.FontMetrics;
import java.awt.Graphics2D;
import java.awt.RenderingHints;
import java.awt.image.BufferedImage;
import java.util.ArrayList;
import java.util.List;

/** One picture holding many labelled tiles in a grid, on white. */
public final class ContactSheet {
    private static final int COLUMNS = 4;
    private static final int GAP = 10;
    private static final int LABEL_HEIGHT = 20;

    private static final class Tile {
        final String label;
        final BufferedImage image;
        final String note;

        Tile(String label, BufferedImage image, String note) {
            this.label = label;
            this.image = image;
            this.note = note;
        }
    }

    private final List<Tile> tiles = new ArrayList<>();

    public void add(String label, BufferedImage image) {
        tiles.add(new Tile(label, image, null));
    }

    /** A tile with no picture, only a note (for a method the library lacks). */
    public void addNote(String label, String note) {
        tiles.add(new Tile(label, null, note));
    }

    public int size() {
        return tiles.size();
    }

    public BufferedImage render() {
        int cellW = 1;
        int cellH = 1;
        for (Tile t : tiles) {
            if (t.image != null) {
                cellW = Math.max(cellW, t.image.getWidth());
                cellH = Math.max(cellH, t.image.getHeight());
            }
        }
        cellW = Math.max(cellW, 160);
        cellH = Math.max(cellH, 60);
        int columns = Math.max(1, Math.min(COLUMNS, tiles.size()));
        int rows = (tiles.size() + columns - 1) / columns;
        int sheetW = GAP + columns * (cellW + GAP);
        int sheetH = GAP + rows * (cellH + LABEL_HEIGHT + GAP);
        BufferedImage sheet = new BufferedImage(sheetW, Math.max(sheetH, 1), BufferedImage.TYPE_INT_RGB);
        Graphics2D g = sheet.createGraphics();
        g.setRenderingHint(RenderingHints.KEY_TEXT_ANTIALIASING, RenderingHints.VALUE_TEXT_ANTIALIAS_ON);
        g.setColor(Color.WHITE);
        g.fillRect(0, 0, sheetW, sheetH);
        Font labelFont = new Font(Font.SANS_SERIF, Font.BOLD, 13);
        Font noteFont = new Font(Font.SANS_SERIF, Font.PLAIN, 12);
        for (int i = 0; i < tiles.size(); i++) {
            Tile t = tiles.get(i);
            int x = GAP + (i % columns) * (cellW + GAP);
            int y = GAP + (i / columns) * (cellH + LABEL_HEIGHT + GAP);
            if (t.image != null) {
                g.drawImage(t.image, x, y, null);
                g.setColor(new Color(200, 200, 200));
                g.drawRect(x - 1, y - 1, t.image.getWidth() + 1, t.image.getHeight() + 1);
            } else {
                g.setColor(new Color(235, 235, 235));
                g.fillRect(x, y, cellW, cellH);
                g.setColor(new Color(90, 90, 90));
                g.setFont(noteFont);
                g.drawString(t.note, x + 8, y + cellH / 2);
            }
            g.setColor(Color.BLACK);
            g.setFont(labelFont);
            FontMetrics fm = g.getFontMetrics();
            g.drawString(t.label, x, y + cellH + fm.getAscent() + 2);
        }
        g.dispose();
        return sheet;
    }
}
