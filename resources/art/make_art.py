#!/usr/bin/env python3
"""Draws the reader's button strip (bitmap 114) and its icon (icon group 101).

Writes resources/art/buttons.bmp (96 x 16, 4 bits per pixel, the six 16 x 16
button pictures side by side on the button-face grey), resources/art/lumavel.ico
(three images, 16, 32 and 48 px square, 4 bits per pixel with a transparency
mask), resources/art/lumavel-N.png (the icon at 16, 32, 48, 64, 128 and 256
px, for the desktop) and resources/art/lumavel.svg (the icon as a scalable
picture). The icon is an open book with right-aligned lines of pointed text:
drawn by hand at 16 px, from shapes at the larger sizes. Run it again after
changing a picture.
"""
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))

# The 16-colour palette of the handheld, as (r, g, b).
PALETTE = [
    (0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0),
    (0, 0, 128), (128, 0, 128), (0, 128, 128), (192, 192, 192),
    (128, 128, 128), (255, 0, 0), (0, 255, 0), (255, 255, 0),
    (0, 0, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255),
]
# Letters used in the pictures below, as palette indexes; 't' is a
# transparent pixel of the icon.
KEY = {'.': 7, 'k': 0, 'g': 8, 'b': 4, 'B': 12, 'w': 15, 'r': 1, 'R': 9, 'y': 11, 'n': 6}
TRANSPARENT = -1
ICON_KEY = dict(KEY, t=TRANSPARENT)
PNG_SIZES = [16, 32, 48, 64, 128, 256]
ICO_SIZES = [16, 32, 48]

BUTTONS = [
    # 0: previous article, an arrow pointing left
    """
    ................
    ................
    ......k.........
    .....kk.........
    ....kBk.........
    ...kBBkkkkkkkk..
    ..kBBBBBBBBBBk..
    .kBBBBBBBBBBBk..
    .kBBBBBBBBBBBk..
    ..kBBBBBBBBBBk..
    ...kBBkkkkkkkk..
    ....kBk.........
    .....kk.........
    ......k.........
    ................
    ................""",
    # 1: choose article, an indented list of lines
    """
    ................
    .wwwwwwwwwwwwww.
    .wkkkkkkkkkkkkw.
    .wwwwwwwwwwwwww.
    .wwwkkkkkkkkkkw.
    .wwwwwwwwwwwwww.
    .wwwkkkkkkkkkkw.
    .wwwwwwwwwwwwww.
    .wkkkkkkkkkkkkw.
    .wwwwwwwwwwwwww.
    .wwwkkkkkkkkkkw.
    .wwwwwwwwwwwwww.
    .wwwwwwkkkkkkkw.
    .wwwwwwwwwwwwww.
    .gggggggggggggg.
    ................""",
    # 2: next article, an arrow pointing right
    """
    ................
    ................
    .........k......
    .........kk.....
    .........kBk....
    ..kkkkkkkkBBk...
    ..kBBBBBBBBBBk..
    ..kBBBBBBBBBBBk.
    ..kBBBBBBBBBBBk.
    ..kBBBBBBBBBBk..
    ..kkkkkkkkBBk...
    .........kBk....
    .........kk.....
    .........k......
    ................
    ................""",
    # 3: choose font, a capital and a small letter: "Aa"
    """
    ................
    ................
    ....kk..........
    ....kk..........
    ...k.kk.........
    ...k.kk.........
    ..k...kk........
    ..k...kk........
    ..kkkkkk...kkk..
    .k.....kk.....k.
    .k.....kk..kkkk.
    .k.....kk.k...k.
    kkk...kkkk.kkkkk
    ................
    ................
    ................""",
    # 4: search, binoculars
    """
    ................
    ................
    ...kkk...kkk....
    ...kgk...kgk....
    ..kkgkk.kkgkk...
    ..kgggkkkgggk...
    .kkgggk.kgggkk..
    .kgggggkgggggk..
    .kkkkkkkkkkkkk..
    .kBwBBkkkBwBBk..
    .kwBBBk.kwBBBk..
    .kBBBBk.kBBBBk..
    ..kBBk...kBBk...
    ...kk.....kk....
    ................
    ................""",
    # 5: search again, binoculars with a curved arrow
    """
    ..........RRR...
    .........R...R..
    ...kkk...R..RRR.
    ...kgk.......R..
    ..kkgkk.kkk.....
    ..kgggkkkgk.....
    .kkgggk.kggkk...
    .kgggggkgggggk..
    .kkkkkkkkkkkkk..
    .kBwBBkkkBwBBk..
    .kwBBBk.kwBBBk..
    .kBBBBk.kBBBBk..
    ..kBBk...kBBk...
    ...kk.....kk....
    ................
    ................""",
]

# The icon at 16 px, drawn by hand: an open book on its blue cover, lines
# of text on both pages, a red ribbon below.
ICON16 = """
tttttttttttttttt
tttttttttttttttt
tkkkkkkttkkkkkkt
kwwwwwwkkwwwwwwk
kwwBBBwkkwwBBBwk
kwwwwwwkkwwwwwwk
kwBBBBwkkwBBBBwk
kwwwwwwkkwwwwwwk
kwwwBBwkkwwBBBwk
kwwwwwwkkwwwwwwk
kwBBBBwkkwBBBBwk
kwwwwwwkkwwwwwwk
kkkkkkkkkkkkkkkk
tbbbbbbbbbbRbbbt
ttttttttttRRtttt
tttttttttttttttt"""

# The icon from 32 px on, as rectangles in a 32 x 32 design: (left, top,
# right, bottom, colour letter), each drawn over the ones before.
ICON_SHAPES = [
    (2, 7, 30, 27, 'b'),   # the cover, wider than the pages
    (3, 5, 16, 25, 'k'),   # the left page's outline
    (16, 5, 29, 25, 'k'),  # the right page's outline
    (4, 6, 15, 24, 'w'),   # the left page
    (17, 6, 28, 24, 'w'),  # the right page
    (21, 26, 24, 31, 'R'),  # the ribbon
]
# Lines of text on each page, right-aligned as Hebrew is, each with a
# vowel point below it: (page right edge, top, length).
for right in (14, 27):
    for top, length in ((8, 7), (12, 9), (16, 6), (20, 8)):
        ICON_SHAPES.append((right - length, top, right, top + 2, 'B'))
        ICON_SHAPES.append((right - length + 2, top + 3, right - length + 3, top + 4, 'k'))


def icon_pixels(size):
    """The icon at size px: the hand drawing at 16, the shapes scaled above."""
    if size == 16:
        return rows(ICON16, ICON_KEY)
    scale = size / 32.0
    pixels = [[TRANSPARENT] * size for _ in range(size)]
    for left, top, right, bottom, colour in ICON_SHAPES:
        x0, y0 = int(round(left * scale)), int(round(top * scale))
        x1 = max(x0 + 1, int(round(right * scale)))
        y1 = max(y0 + 1, int(round(bottom * scale)))
        for y in range(y0, min(y1, size)):
            for x in range(x0, min(x1, size)):
                pixels[y][x] = KEY[colour]
    return pixels


def write_svg(path):
    """The icon as a scalable picture: the same shapes in a 32 x 32 view."""
    out = ['<svg xmlns="http://www.w3.org/2000/svg" width="256" height="256" '
           'viewBox="0 0 32 32" shape-rendering="crispEdges">']
    for left, top, right, bottom, colour in ICON_SHAPES:
        r, g, b = PALETTE[KEY[colour]]
        out.append('  <rect x="%d" y="%d" width="%d" height="%d" fill="#%02x%02x%02x"/>'
                   % (left, top, right - left, bottom - top, r, g, b))
    out.append('</svg>')
    with open(path, "w") as f:
        f.write("\n".join(out) + "\n")


def rows(picture, key=KEY):
    lines = [line.strip() for line in picture.strip().splitlines()]
    assert all(len(line) == 16 for line in lines) and len(lines) == 16, picture
    return [[key[c] for c in line] for line in lines]


def dib4(pixels, with_mask):
    """A 4-bit DIB (header, palette, bits bottom-up) and, for icons, the AND mask."""
    height = len(pixels)
    width = len(pixels[0])
    stride = ((width * 4 + 31) // 32) * 4
    bits = b""
    for row in reversed(pixels):
        line = bytearray(stride)
        for x, p in enumerate(row):
            line[x // 2] |= max(p, 0) << (4 if x % 2 == 0 else 0)
        bits += bytes(line)
    mask = b""
    if with_mask:
        # A set bit is a transparent pixel (its colour bits are 0, black).
        mask_stride = ((width + 31) // 32) * 4
        for row in reversed(pixels):
            line = bytearray(mask_stride)
            for x, p in enumerate(row):
                if p == TRANSPARENT:
                    line[x // 8] |= 0x80 >> (x % 8)
            mask += bytes(line)
    header = struct.pack("<IiiHHIIiiII", 40, width, height * (2 if with_mask else 1), 1, 4, 0,
                         len(bits) + len(mask), 2835, 2835, 16, 0)
    palette = b"".join(struct.pack("<BBBB", b, g, r, 0) for r, g, b in PALETTE)
    return header + palette + bits + mask


def write_bmp(path, pixels):
    dib = dib4(pixels, False)
    offset = 14 + 40 + 16 * 4
    with open(path, "wb") as f:
        f.write(b"BM" + struct.pack("<IHHI", 14 + len(dib), 0, 0, offset) + dib)


def write_ico(path, images):
    dibs = [dib4(img, True) for img in images]
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for img, dib in zip(images, dibs):
        size = len(img)
        out += struct.pack("<BBBBHHII", size % 256, size % 256, 16, 0, 1, 4, len(dib), offset)
        offset += len(dib)
    with open(path, "wb") as f:
        f.write(out + b"".join(dibs))


def write_png(path, pixels):
    """An RGBA PNG; transparent pixels have alpha 0."""
    raw = b""
    for row in pixels:
        raw += b"\x00" + b"".join(bytes((0, 0, 0, 0)) if p == TRANSPARENT
                                   else bytes(PALETTE[p] + (255,)) for p in row)
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    ihdr = struct.pack(">IIBBBBB", len(pixels[0]), len(pixels), 8, 6, 0, 0, 0)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr) + chunk(b"IDAT", zlib.compress(raw))
                + chunk(b"IEND", b""))


def main():
    strip = [[] for _ in range(16)]
    for picture in BUTTONS:
        for y, row in enumerate(rows(picture)):
            strip[y].extend(row)
    write_bmp(os.path.join(HERE, "buttons.bmp"), strip)
    write_ico(os.path.join(HERE, "lumavel.ico"), [icon_pixels(n) for n in ICO_SIZES])
    for size in PNG_SIZES:
        write_png(os.path.join(HERE, "lumavel-%d.png" % size), icon_pixels(size))
    write_svg(os.path.join(HERE, "lumavel.svg"))


if __name__ == "__main__":
    main()
