#!/usr/bin/env python3
"""Makes the web page's font: the 8 x 16 VGA glyphs of code page 437 from
Debian's console fonts (the same glyphs tools/bin2png.py draws the PNGs in
docs/ with) as a TrueType font whose outlines are the glyphs' pixels.

The em is 16 pixels tall and every glyph 8 pixels wide, with the ascent and
descent half the em each and no line gap, so at a font size of 16 × N CSS
pixels a cell is exactly 8N × 16N and block, shade and box characters fill
their cells edge to edge. A browser rounds the ascent and the descent to
whole pixels each on its own: halves of the em are whole at every even font
size (a phone's), where a baseline elsewhere would make a row a pixel taller
than its glyphs and leave a line between block characters.

    tools/vgafont.py OUT.ttf [--font PSF]...
"""

import argparse
import os
import sys

from fontTools.fontBuilder import FontBuilder
from fontTools.pens.ttGlyphPen import TTGlyphPen

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from bin2png import (CELL_HEIGHT, CELL_WIDTH, DEFAULT_FONTS, FONT_DIR, cp437_glyph,  # noqa: E402
                     font_for_cp437)

PIXEL = 64  # font units a pixel
ASCENT = 8 * PIXEL  # rows 0-7 above the baseline, 8-15 below
FAMILY = "ZYMBRAL VGA"


def pixel_outline(rows):
    """A glyph whose contours are its rows' runs of set pixels, one rectangle a run."""
    pen = TTGlyphPen(None)
    for y, bits in enumerate(rows):
        top = ASCENT - y * PIXEL
        x = 0
        while x < CELL_WIDTH:
            if not bits & (0x80 >> x):
                x += 1
                continue
            start = x
            while x < CELL_WIDTH and bits & (0x80 >> x):
                x += 1
            left, right, bottom = start * PIXEL, x * PIXEL, top - PIXEL
            pen.moveTo((left, bottom))  # clockwise: a filled TrueType contour
            pen.lineTo((left, top))
            pen.lineTo((right, top))
            pen.lineTo((right, bottom))
            pen.closePath()
    return pen.glyph()


def build(glyph_rows, path):
    names = [".notdef"]
    outlines = {".notdef": pixel_outline(bytes([0xFF] + [0x81] * 14 + [0xFF]))}
    cmap = {}
    for byte, rows in enumerate(glyph_rows):
        code = ord(cp437_glyph(byte))
        if code in cmap:  # byte 0 shows as the blank of byte 32
            continue
        name = "cp%03d" % byte
        names.append(name)
        outlines[name] = pixel_outline(rows)
        cmap[code] = name
    advance = CELL_WIDTH * PIXEL
    descent = ASCENT - CELL_HEIGHT * PIXEL
    builder = FontBuilder(CELL_HEIGHT * PIXEL, isTTF=True)
    builder.setupGlyphOrder(names)
    builder.setupCharacterMap(cmap)
    builder.setupGlyf(outlines)
    # A glyph's left side bearing is where its outline starts: a renderer
    # places the outline by the bearing, so any other value would shift it.
    glyf = builder.font["glyf"]
    builder.setupHorizontalMetrics(
        {name: (advance, getattr(glyf[name], "xMin", 0)) for name in names})
    builder.setupHorizontalHeader(ascent=ASCENT, descent=descent, lineGap=0)
    builder.setupOS2(sTypoAscender=ASCENT, sTypoDescender=descent, sTypoLineGap=0,
                     usWinAscent=ASCENT, usWinDescent=-descent, version=4, fsType=0,
                     fsSelection=0x40 | 0x80)  # regular, typographic metrics
    builder.setupNameTable({"familyName": FAMILY, "styleName": "Regular"})
    builder.setupPost(isFixedPitch=1)
    builder.save(path)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("out", help="the TrueType font to write")
    parser.add_argument("--font", action="append",
                        help="a PSF console font with a Unicode table (may be repeated; "
                        "default: " + ", ".join(DEFAULT_FONTS) + " from " + FONT_DIR + ")")
    options = parser.parse_args()
    fonts = options.font or [os.path.join(FONT_DIR, name) for name in DEFAULT_FONTS]
    build(font_for_cp437(fonts), options.out)


if __name__ == "__main__":
    main()
