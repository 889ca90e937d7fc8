"""One-bit BMP files for the program's small pictures (the logo, the Search
keyboard, the section tree glyphs). Black pixels are palette index 0, white
ones index 1; rows are stored bottom-up, each padded to four bytes, as BMP
files are.
"""
import struct

PALETTE = bytes([0, 0, 0, 0, 255, 255, 255, 0])  # index 0 black, 1 white
PIXELS_PER_METRE = 2835  # 72 dots per inch


def ink_of(rows):
    """A picture drawn as strings ('#' is black) as rows of booleans."""
    return [[c == "#" for c in row] for row in rows]


def bmp(ink):
    """The file of a picture given as rows of booleans, True for black."""
    width, height = len(ink[0]), len(ink)
    stride = ((width + 31) // 32) * 4
    pixels = b""
    for row in reversed(ink):
        bits = 0
        for x, black in enumerate(row):
            if not black:
                bits |= 1 << (stride * 8 - 1 - x)
        pixels += bits.to_bytes(stride, "big")
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 1, 0, len(pixels),
                       PIXELS_PER_METRE, PIXELS_PER_METRE, 2, 2)
    offset = 14 + len(info) + len(PALETTE)
    header = b"BM" + struct.pack("<IHHI", offset + len(pixels), 0, 0, offset)
    return header + info + PALETTE + pixels
