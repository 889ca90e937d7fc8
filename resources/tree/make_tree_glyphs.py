#!/usr/bin/env python3
"""Writes the three 9 x 9 one-bit section tree glyphs (bitmaps 201 to 203).

Run by hand when a picture changes; the .bmp files are committed. Black
pixels are palette index 0, white ones index 1; rows are stored bottom-up,
each padded to four bytes, as BMP files are.
"""
import os
import struct

GLYPHS = {
    # A closed section: a square outline with a plus sign.
    "plus.bmp": [
        "#########",
        "#.......#",
        "#...#...#",
        "#...#...#",
        "#.#####.#",
        "#...#...#",
        "#...#...#",
        "#.......#",
        "#########",
    ],
    # An open section: a square outline with a minus sign.
    "minus.bmp": [
        "#########",
        "#.......#",
        "#.......#",
        "#.......#",
        "#.#####.#",
        "#.......#",
        "#.......#",
        "#.......#",
        "#########",
    ],
    # Any other entry: a page with a folded top-right corner and text lines.
    "leaf.bmp": [
        ".######..",
        ".#....##.",
        ".#.##.#.#",
        ".#....###",
        ".#.####.#",
        ".#......#",
        ".#.####.#",
        ".#......#",
        ".########",
    ],
}


def bmp(rows):
    width, height = len(rows[0]), len(rows)
    stride = ((width + 31) // 32) * 4
    pixels = b""
    for row in reversed(rows):
        bits = 0
        for x, c in enumerate(row):
            if c != "#":
                bits |= 1 << (stride * 8 - 1 - x)
        pixels += bits.to_bytes(stride, "big")
    palette = bytes([0, 0, 0, 0, 255, 255, 255, 0])
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 1, 0, len(pixels), 2835, 2835, 2, 2)
    offset = 14 + len(info) + len(palette)
    header = b"BM" + struct.pack("<IHHI", offset + len(pixels), 0, 0, offset)
    return header + info + palette + pixels


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    for name, rows in GLYPHS.items():
        assert len(rows) == 9 and all(len(r) == 9 for r in rows), name
        with open(os.path.join(here, name), "wb") as out:
            out.write(bmp(rows))


if __name__ == "__main__":
    main()
