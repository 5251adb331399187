#!/usr/bin/env python3
"""Turns a .BIN text screen into a PNG picture and an .ANS file.

A .BIN screen is rows of 80 character and attribute byte pairs (160 bytes a
row), as tools/zym_screen writes them. The PNG draws every cell 8 x 16 pixels
in the 16 VGA colours with an 8 x 16 console font from Debian's console fonts;
the .ANS file is code page 437 text with SGR colours, CR LF line ends and a
SAUCE record, for ANSI viewers and editors.

    tools/bin2png.py SCREEN.bin --png SCREEN.png --ans SCREEN.ans
"""

import argparse
import gzip
import os
import struct
import sys
import time
import zlib

COLUMNS = 80
CELL_WIDTH, CELL_HEIGHT = 8, 16

PALETTE = [
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
]

# PC colour order to ANSI SGR colour order (the same table maps back).
PC_TO_ANSI = [0, 4, 2, 6, 1, 5, 3, 7]

# The glyphs a PC shows for the bytes 1-31; byte 0 shows as a blank.
LOW_GLYPHS = " ☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼"

# Fonts searched in order for each glyph: a Latin VGA font first, then one
# that has the symbols it lacks.
FONT_DIR = "/usr/share/consolefonts"
DEFAULT_FONTS = ["Uni2-VGA16.psf.gz", "FullCyrSlav-VGA16.psf.gz"]

# Bytes that ANSI viewers act on instead of drawing (bell, backspace, tab,
# line feed, carriage return, end of file, escape): an .ANS file cannot hold
# their glyphs, so it shows a blank there.
ACTED_ON = {7, 8, 9, 10, 13, 26, 27}

# Glyphs no Debian console font carries, drawn with their nearest relative.
STAND_INS = {"►": "▶", "◄": "◀"}


def cp437_glyph(byte):
    if byte < 32:
        return LOW_GLYPHS[byte]
    if byte == 127:
        return "⌂"
    return bytes([byte]).decode("cp437")


def load_psf(path):
    """Returns {code point: glyph rows} from a PSF 1 or 2 font with a Unicode table."""
    data = gzip.open(path).read() if path.endswith(".gz") else open(path, "rb").read()
    if data[:2] == b"\x36\x04":
        mode, height = data[2], data[3]
        count, width, offset = (512 if mode & 1 else 256), 8, 4
        if not mode & 2:
            sys.exit(f"{path}: the font has no Unicode table")
        table = offset + count * height
        glyphs = [data[offset + i * height: offset + (i + 1) * height] for i in range(count)]
        mapping = {}
        for index in range(count):
            sequence = False
            while True:
                (code,) = struct.unpack_from("<H", data, table)
                table += 2
                if code == 0xFFFF:
                    break
                if code == 0xFFFE:
                    sequence = True
                elif not sequence:
                    mapping.setdefault(code, glyphs[index])
    elif data[:4] == b"\x72\xb5\x4a\x86":
        offset, flags, count, size, height, width = struct.unpack_from("<6I", data, 8)
        if not flags & 1:
            sys.exit(f"{path}: the font has no Unicode table")
        glyphs = [data[offset + i * size: offset + (i + 1) * size] for i in range(count)]
        table = offset + count * size
        mapping = {}
        for index in range(count):
            end = data.index(b"\xff", table)
            entry = data[table:end].split(b"\xfe")[0].decode("utf-8")
            for character in entry:
                mapping.setdefault(ord(character), glyphs[index])
            table = end + 1
    else:
        sys.exit(f"{path}: not a PSF font")
    if (width, height) != (CELL_WIDTH, CELL_HEIGHT):
        sys.exit(f"{path}: the font is {width} x {height}, not 8 x 16")
    return mapping


def font_for_cp437(paths):
    """The 256 glyphs of code page 437, each 16 rows of 8 pixels."""
    fonts = [load_psf(path) for path in paths]
    glyphs = []
    for byte in range(256):
        glyph = cp437_glyph(byte)
        found = None
        for candidate in (glyph, STAND_INS.get(glyph)):
            for font in fonts:
                if candidate and ord(candidate) in font:
                    found = font[ord(candidate)]
                    break
            if found:
                break
        if found is None:
            print(f"bin2png: no glyph for byte {byte} ({glyph}); drawn as a box", file=sys.stderr)
            found = bytes([0xFF] + [0x81] * 14 + [0xFF])
        glyphs.append(found)
    return glyphs


def read_screen(path):
    data = open(path, "rb").read()
    if not data or len(data) % (2 * COLUMNS):
        sys.exit(f"{path}: {len(data)} bytes is not whole rows of {2 * COLUMNS} bytes")
    return [(data[i], data[i + 1]) for i in range(0, len(data), 2)]


def write_png(cells, glyphs, path):
    rows = len(cells) // COLUMNS
    width = COLUMNS * CELL_WIDTH
    lines = []
    for row in range(rows):
        for scan in range(CELL_HEIGHT):
            line = bytearray(b"\x00")  # filter type 0
            for column in range(COLUMNS):
                character, attribute = cells[row * COLUMNS + column]
                fore = PALETTE[attribute & 0x0F].to_bytes(3, "big")
                back = PALETTE[(attribute >> 4) & 0x07].to_bytes(3, "big")
                bits = glyphs[character][scan]
                for pixel in range(CELL_WIDTH):
                    line += fore if bits & (0x80 >> pixel) else back
            lines.append(bytes(line))

    def chunk(kind, body):
        crc = zlib.crc32(kind + body) & 0xFFFFFFFF
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", crc)

    header = struct.pack(">IIBBBBB", width, rows * CELL_HEIGHT, 8, 2, 0, 0, 0)
    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n")
        out.write(chunk(b"IHDR", header))
        out.write(chunk(b"IDAT", zlib.compress(b"".join(lines), 9)))
        out.write(chunk(b"IEND", b""))


def sgr(attribute):
    codes = ["0"]
    if attribute & 0x08:
        codes.append("1")
    if attribute & 0x80:
        codes.append("5")
    codes.append(str(30 + PC_TO_ANSI[attribute & 0x07]))
    codes.append(str(40 + PC_TO_ANSI[(attribute >> 4) & 0x07]))
    return b"\x1b[" + ";".join(codes).encode() + b"m"


def sauce(title, author, group, size, rows):
    def field(text, length):
        return text.encode("cp437", "replace")[:length].ljust(length, b" ")

    record = b"SAUCE00" + field(title, 35) + field(author, 20) + field(group, 20)
    record += time.strftime("%Y%m%d").encode()
    record += struct.pack("<IBBHHHHBB", size, 1, 1, COLUMNS, rows, 0, 0, 0, 0x02)
    record += b"IBM VGA".ljust(22, b"\x00")
    return b"\x1a" + record


def write_ans(cells, path, title, author, group):
    rows = len(cells) // COLUMNS
    out = bytearray(b"\x1b[0m")
    current = 0x07
    for row in range(rows):
        line = cells[row * COLUMNS:(row + 1) * COLUMNS]
        # Blanks on black at the end of a row look the same as nothing.
        while line and line[-1][0] in (0, 32, 255) and line[-1][1] & 0xF0 == 0:
            line.pop()
        for column, (character, attribute) in enumerate(line):
            if attribute != current:
                out += sgr(attribute)
                current = attribute
            if character in ACTED_ON:
                print(f"bin2png: byte {character} at ({column + 1}, {row + 1}) "
                      "is written as a blank in the .ANS file", file=sys.stderr)
                character = 32
            out.append(character)
        # A full row already leaves the cursor on the next one, both in viewers
        # that wrap at once and in terminals that wrap at the next character.
        if len(line) < COLUMNS:
            if current & 0xF0:
                out += sgr(0x07)
                current = 0x07
            out += b"\r\n"
    out += b"\x1b[0m"
    size = len(out)
    out += sauce(title, author, group, size, rows)
    with open(path, "wb") as file:
        file.write(out)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("screen", help="the .BIN screen (160 bytes a row)")
    parser.add_argument("--png", help="the PNG picture to write")
    parser.add_argument("--ans", help="the .ANS file to write")
    parser.add_argument("--font", action="append",
                        help="a PSF console font with a Unicode table (may be repeated; "
                        "default: " + ", ".join(DEFAULT_FONTS) + " from " + FONT_DIR + ")")
    parser.add_argument("--title", default="", help="the SAUCE title of the .ANS file")
    parser.add_argument("--author", default="", help="the SAUCE author")
    parser.add_argument("--group", default="ZYMBRAL", help="the SAUCE group")
    options = parser.parse_args()
    if not options.png and not options.ans:
        parser.error("nothing to write: give --png, --ans or both")
    cells = read_screen(options.screen)
    if options.png:
        fonts = options.font or [os.path.join(FONT_DIR, name) for name in DEFAULT_FONTS]
        write_png(cells, font_for_cp437(fonts), options.png)
    if options.ans:
        title = options.title or os.path.splitext(os.path.basename(options.screen))[0]
        write_ans(cells, options.ans, title, options.author, options.group)


if __name__ == "__main__":
    main()
