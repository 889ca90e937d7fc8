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

buttons@2x.bmp and buttons@3x.bmp (192 x 32 and 288 x 48, 24 bits per
pixel) are the button strip drawn at two and three times the resolution
from the shapes of BUTTON_SHAPES below: the same pictures, their outlines
finer and their slants and curves smooth. python3 make_art.py [FOLDER]
writes every file into FOLDER instead (the tests compare).
"""
import os
import struct
import sys
import zlib

# The shared drawing at a scale lives beside the other pictures' scripts.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
from scaled_drawing import (Canvas, arc, crisp, ellipse_points, hairline,  # noqa: E402
                            inset, rounded)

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


def colour(letter):
    return PALETTE[KEY[letter]]


def outlined_polygon(canvas, points, fill):
    """A polygon filled with fill inside a black outline of a fine line."""
    canvas.polygon(points, colour('k'))
    canvas.polygon(inset(points, hairline(canvas.scale)), colour(fill))


def outlined_ellipse(canvas, cx, cy, rx, ry, fill):
    line = hairline(canvas.scale)
    canvas.ellipse(cx, cy, rx, ry, colour('k'))
    canvas.ellipse(cx, cy, rx - line, ry - line, colour(fill))


def draw_arrow(canvas, left, mirrored):
    """Previous or next article: a blue arrow, its tip at the middle of the
    left (or right) edge, its shaft as the 1x shaft."""
    outline = [(1, 8), (7, 2), (7, 5), (14, 5), (14, 11), (7, 11), (7, 14)]
    if mirrored:
        outline = [(16 - x, y) for x, y in outline]
    outlined_polygon(canvas, [(left + x, y) for x, y in outline], 'B')


def draw_list(canvas, left):
    """Choose article: a white page with an indented list of lines and a
    grey shadow under it."""
    canvas.rect(left + 1, 1, left + 15, 14, colour('w'))
    canvas.rect(left + 1, 14, left + 15, 15, colour('g'))
    line = hairline(canvas.scale)
    for row, start in ((2, 2), (4, 4), (6, 4), (8, 2), (10, 4), (12, 7)):
        y = crisp(row + 0.5, line, canvas.scale)
        canvas.stroke([(left + start, y), (left + 14, y)], line, colour('k'), flat=True)


def draw_letters(canvas, left):
    """Choose font: a capital A with a thin and a thick stroke and serifs,
    and a small a."""
    ink = colour('k')
    thin = hairline(canvas.scale)
    canvas.stroke([(left + 4.6, 2.2), (left + 1.6, 12.5)], thin, ink, flat=True)
    canvas.stroke([(left + 5, 2), (left + 8, 12.5)], 1.8, ink, flat=True)
    bar = crisp(8.5, thin, canvas.scale)
    canvas.stroke([(left + 2.4, bar), (left + 7, bar)], thin, ink, flat=True)
    canvas.rect(left + 0, 12, left + 3.4, 13, ink)
    canvas.rect(left + 5.6, 12, left + 9.8, 13, ink)
    # The small a: its arch and upright, its bowl, its foot.
    canvas.stroke(rounded([(left + 11, 8.6), (left + 14.3, 8.6), (left + 14.3, 12.5)], 1.4), 1.2,
                  ink, flat=True)
    canvas.stroke(ellipse_points(left + 12.4, 11.2, 1.8, 1.2), thin, ink)
    canvas.rect(left + 13.6, 12, left + 16, 13, ink)


def draw_binoculars(canvas, left, again):
    """Search: two barrels, grey above and with blue lenses below, joined by
    a bridge; search again: the right barrel without its eyepiece, under a
    red arrow turning back."""
    for shift in (0, 6):
        x0 = left + shift
        short = again and shift == 6
        if not short:
            outlined_polygon(canvas, [(x0 + 3, 2), (x0 + 6, 2), (x0 + 6, 4.5), (x0 + 3, 4.5)], 'g')
        top = 4 if not short else 4.2
        outlined_polygon(canvas, [(x0 + 2.2, top), (x0 + 6.8, top), (x0 + 7.6, 8.6),
                                  (x0 + 1.2, 8.6)], 'g')
    canvas.rect(left + 6, 5, left + 9, 6, colour('k'))  # the bridge
    for shift in (0, 6):
        x0 = left + shift
        lens = [(x0 + 1, 8)] + [(x0 + x, y) for x, y in arc(4, 11, 3, 0, 180, 12)]
        lens.insert(1, (x0 + 7, 8))
        outlined_polygon(canvas, lens, 'B')
        canvas.ellipse(x0 + 2.9, 9.9, 0.9, 1.2, colour('w'))  # the lens's shine
    canvas.rect(left + 1, 8, left + 14, 8 + hairline(canvas.scale), colour('k'))
    if again:
        red = colour('R')
        canvas.stroke(arc(left + 11.5, 2.6, 2, 180, 360, 12), hairline(canvas.scale) * 1.3, red)
        canvas.polygon([(left + 11.7, 2.2), (left + 15.3, 2.2), (left + 13.5, 4.4)], red)


BUTTON_SHAPES = [
    lambda c, left: draw_arrow(c, left, False),
    draw_list,
    lambda c, left: draw_arrow(c, left, True),
    draw_letters,
    lambda c, left: draw_binoculars(c, left, False),
    lambda c, left: draw_binoculars(c, left, True),
]


def finer_strip(scale):
    """The button strip at scale, on the button-face grey."""
    canvas = Canvas(16 * len(BUTTON_SHAPES), 16, scale, paper=PALETTE[KEY['.']])
    for index, draw in enumerate(BUTTON_SHAPES):
        draw(canvas, 16 * index)
    return canvas


def main():
    here = sys.argv[1] if len(sys.argv) > 1 else HERE
    strip = [[] for _ in range(16)]
    for picture in BUTTONS:
        for y, row in enumerate(rows(picture)):
            strip[y].extend(row)
    write_bmp(os.path.join(here, "buttons.bmp"), strip)
    for scale in (2, 3):
        with open(os.path.join(here, "buttons@%dx.bmp" % scale), "wb") as out:
            out.write(finer_strip(scale).colour_bmp())
    write_ico(os.path.join(here, "lumavel.ico"), [icon_pixels(n) for n in ICO_SIZES])
    for size in PNG_SIZES:
        write_png(os.path.join(here, "lumavel-%d.png" % size), icon_pixels(size))
    write_svg(os.path.join(here, "lumavel.svg"))


if __name__ == "__main__":
    main()
