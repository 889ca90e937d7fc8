#!/usr/bin/env python3
"""Draws the reader's button strip (bitmap 114) and its icon (icon group 101).

Writes resources/art/buttons.bmp (96 x 16, 4 bits per pixel, the six 16 x 16
button pictures side by side on the button-face grey), resources/art/lumavel.ico
(two images, 16 x 16 and 32 x 32, 4 bits per pixel) and resources/art/lumavel.png
(the 32 x 32 image, for the desktop entry). Run it again after changing a picture.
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
# Letters used in the pictures below, as palette indexes.
KEY = {'.': 7, 'k': 0, 'g': 8, 'b': 4, 'B': 12, 'w': 15, 'r': 1, 'R': 9, 'y': 11, 'n': 6}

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
    # 3: choose font, the letter alef
    """
    ................
    ................
    ..kk........kk..
    ..kkk.......kk..
    ...kkk......kk..
    ....kkk....kk...
    .....kkk..kk....
    ......kkkkk.....
    .....kk.kkk.....
    ....kk...kkk....
    ...kk.....kkk...
    ...kk......kkk..
    ..kkkk......kk..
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

ICON16 = """
................
..bbbbbbbbbbbb..
.bwwwwwwwwwwwwb.
.bwwwwwwwwwwwwb.
.bwwkkwwwwkkwwb.
.bwwwkkwwkkwwwb.
.bwwwwkkkkwwwwb.
.bwwwkkwkkkwwwb.
.bwwkkwwwkkkwwb.
.bwwwwwwwwwwwwb.
.bwwBwwBwwBwwwb.
.bwwwwwwwwwwwwb.
.bwwwwwwwwwwwwb.
..bbbbbbbbbbbb..
....yy....yy....
................"""


def rows(picture):
    lines = [line.strip() for line in picture.strip().splitlines()]
    assert all(len(line) == 16 for line in lines) and len(lines) == 16, picture
    return [[KEY[c] for c in line] for line in lines]


def scale2(pixels):
    out = []
    for row in pixels:
        doubled = [p for p in row for _ in (0, 1)]
        out.append(doubled)
        out.append(list(doubled))
    return out


def dib4(pixels, with_mask):
    """A 4-bit DIB (header, palette, bits bottom-up) and, for icons, the AND mask."""
    height = len(pixels)
    width = len(pixels[0])
    stride = ((width * 4 + 31) // 32) * 4
    bits = b""
    for row in reversed(pixels):
        line = bytearray(stride)
        for x, p in enumerate(row):
            line[x // 2] |= p << (4 if x % 2 == 0 else 0)
        bits += bytes(line)
    mask = b""
    if with_mask:
        mask_stride = ((width + 31) // 32) * 4
        mask = bytes(mask_stride * height)  # every pixel opaque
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
    raw = b""
    for row in pixels:
        raw += b"\x00" + b"".join(bytes(PALETTE[p]) for p in row)
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    ihdr = struct.pack(">IIBBBBB", len(pixels[0]), len(pixels), 8, 2, 0, 0, 0)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr) + chunk(b"IDAT", zlib.compress(raw))
                + chunk(b"IEND", b""))


def main():
    strip = [[] for _ in range(16)]
    for picture in BUTTONS:
        for y, row in enumerate(rows(picture)):
            strip[y].extend(row)
    write_bmp(os.path.join(HERE, "buttons.bmp"), strip)
    icon16 = rows(ICON16)
    icon32 = scale2(icon16)
    write_ico(os.path.join(HERE, "lumavel.ico"), [icon16, icon32])
    write_png(os.path.join(HERE, "lumavel.png"), icon32)


if __name__ == "__main__":
    main()
