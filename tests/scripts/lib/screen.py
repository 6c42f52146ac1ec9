"""Screenshots of the viewer's window and the overlay texts in them.

Used by the script tests that run the desktop viewer on a virtual X server:
reads the PPM files that tools/xgrab writes, the glyph widths of the overlay
fonts, and finds where a text of the overlay must lie in the window, so that
a test can compare the pixels of a given colour with the expected lines.

The overlay is a 640 x 480 space stretched over the window's client area;
an item's position is its top-left corner measured from the top-left of the
window, and a line of text fills the 16 units (times the item's scale)
below the pen, in the centred w units of each 16-unit glyph cell.
"""

import struct

OVERLAY_WIDTH = 640.0
OVERLAY_HEIGHT = 480.0
CELL = 16.0


class Image:
    """An RGB picture read from a binary PPM (P6, 8 bits a channel)."""

    def __init__(self, path):
        data = open(path, "rb").read()
        fields, at = [], 0
        while len(fields) < 4:
            while at < len(data) and data[at:at + 1].isspace():
                at += 1
            end = at
            while end < len(data) and not data[end:end + 1].isspace():
                end += 1
            fields.append(data[at:end])
            at = end
        if fields[0] != b"P6" or fields[3] != b"255":
            raise ValueError("%s: not an 8-bit binary PPM" % path)
        self.width, self.height = int(fields[1]), int(fields[2])
        self.pixels = data[at + 1:at + 1 + self.width * self.height * 3]
        if len(self.pixels) != self.width * self.height * 3:
            raise ValueError("%s: truncated" % path)

    def rgb(self, x, y):
        i = (y * self.width + x) * 3
        return self.pixels[i], self.pixels[i + 1], self.pixels[i + 2]

    def points(self, test, box=None):
        """Every (x, y) whose colour passes test(r, g, b), inside box
        (x0, y0, x1, y1, ends excluded) or the whole picture."""
        x0, y0, x1, y1 = box or (0, 0, self.width, self.height)
        x0, y0 = max(0, x0), max(0, y0)
        x1, y1 = min(self.width, x1), min(self.height, y1)
        px, w, found = self.pixels, self.width, []
        for y in range(y0, y1):
            row = y * w * 3
            for x in range(x0, x1):
                i = row + 3 * x
                if test(px[i], px[i + 1], px[i + 2]):
                    found.append((x, y))
        return found

    def dominant(self, step=7):
        """The most frequent colour (sampled every step pixels)."""
        counts = {}
        for i in range(0, len(self.pixels), 3 * step):
            c = self.pixels[i:i + 3]
            counts[c] = counts.get(c, 0) + 1
        return tuple(max(counts, key=counts.get))

    def colours(self, box, step=5):
        """How many distinct colours a box holds (sampled every step pixels)."""
        x0, y0, x1, y1 = box
        seen = set()
        for y in range(y0, y1, step):
            for x in range(x0, x1, step):
                seen.add(self.rgb(x, y))
        return len(seen)


class Font:
    """The glyph widths of an overlay font file, in overlay units at scale 1."""

    def __init__(self, path):
        data = open(path, "rb").read()
        components = data[16] // 8
        at = 18 + 65536 * components
        if len(data) < at + 1024:
            raise ValueError("%s: no width table" % path)
        self.widths = [w * CELL for w in struct.unpack("<256f", data[at:at + 1024])]

    def advance(self, line, half=0):
        """Width of one line of text (no line feed in it) at scale 1."""
        base = 128 if half else 0
        total = 0.0
        for b in line.encode("latin-1"):
            if b == 9:
                total += 4 * self.widths[base]
            elif b == 32:
                total += self.widths[base]
            else:
                cell = (b - 32) % 256 if b <= 126 else (b + 127) % 256
                total += self.widths[(base + cell) % 256]
        return total


class Overlay:
    """Where overlay texts land in a window of the given client size."""

    def __init__(self, width, height):
        self.sx = width / OVERLAY_WIDTH
        self.sy = height / OVERLAY_HEIGHT

    def lines(self, font, text, x, y, scale):
        """One (x0, y0, x1, y1) pixel box per line of text: the pen's path
        from the left of the first glyph to the end of the last, and the
        glyph cell's height."""
        boxes = []
        for n, line in enumerate(text.split("\n")):
            top = (y + n * CELL * scale) * self.sy
            left = x * self.sx
            boxes.append((left, top, left + font.advance(line) * scale * self.sx,
                          top + CELL * scale * self.sy))
        return boxes


def extent(points):
    """The bounding box (x0, y0, x1, y1, ends included) of some points."""
    xs = [p[0] for p in points]
    ys = [p[1] for p in points]
    return min(xs), min(ys), max(xs), max(ys)


def check_line(points, box, texel_x, texel_y, what, right_max=None):
    """Compares the ink of one line (points of the text's colour inside its
    cell row) with the box where the line must lie. texel_x and texel_y are
    the window pixels per font texel. Returns a list of problems, empty when
    the ink starts at the pen, ends within the last glyph's side bearing of
    the pen's end (or anywhere up to right_max when the text's length is
    only known to lie in a range), and is as tall as a glyph of that size."""
    if not points:
        return ["%s: no pixels of the text's colour" % what]
    x0, y0, x1, y1 = extent(points)
    left, top, right, bottom = box
    problems = []
    if not (left - 1 <= x0 <= left + 3 * texel_x + 1):
        problems.append("%s: ink starts at x %d, the pen at %.1f" % (what, x0, left))
    if not (right - 2.5 * texel_x - 1 <= x1 <= max(right, right_max or right) + 1):
        problems.append("%s: ink ends at x %d, the text at %.1f" % (what, x1, right))
    if y0 < top - 1 or y1 > bottom + 1:
        problems.append("%s: ink in rows %d..%d, outside the line %.1f..%.1f" % (what, y0, y1, top, bottom))
    tall = (y1 - y0 + 1) / texel_y
    if not 8 <= tall <= CELL:
        problems.append("%s: ink %.1f texels tall, a glyph is 8 to 16" % (what, tall))
    return problems
