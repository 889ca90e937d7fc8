#!/usr/bin/env python3
"""Writes the About box's logo (bitmap 113): 29 x 33 pixels, one bit each,
an open book with the Hebrew word "ספר" (book) above it.

Run by hand when the picture changes; logo.bmp is committed. Black pixels
are palette index 0, white ones index 1; rows are stored bottom-up, each
padded to four bytes, as BMP files are.
"""
import os
import struct

WIDTH, HEIGHT = 29, 33

# The word, as it is seen: resh, pe, samekh from left to right (the word
# reads right to left).
WORD = [
    "######...#######...#######...",
    "######...#######...#######...",
    ".....##..##....##..##....##..",
    ".....##..###...##..##....##..",
    ".....##........##..##....##..",
    ".....##........##..##....##..",
    ".....##..########...##..##...",
    ".....##..########....####....",
]

# The book, open: two pages with lines of text, bending down to the spine.
BOOK = [
    "..#######...........#######..",
    ".#.......###.....###.......#.",
    ".#..........##.##..........#.",
    ".#.#####......#......#####.#.",
    ".#............#............#.",
    ".#.######.....#.....######.#.",
    ".#............#............#.",
    ".#.#####......#......#####.#.",
    ".#............#............#.",
    ".#.######.....#.....######.#.",
    ".#............#............#.",
    ".#.####.......#.......####.#.",
    ".#............#............#.",
    ".#######......#......#######.",
    "........######.######........",
    "...........#######...........",
    ".............................",
]

BLANK = "." * WIDTH
ROWS = [BLANK, BLANK] + WORD + [BLANK] * 5 + BOOK + [BLANK] * (HEIGHT - 2 - len(WORD) - 5 - len(BOOK))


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
    assert len(ROWS) == HEIGHT and all(len(r) == WIDTH for r in ROWS), "29 x 33"
    here = os.path.dirname(os.path.abspath(__file__))
    with open(os.path.join(here, "logo.bmp"), "wb") as out:
        out.write(bmp(ROWS))


if __name__ == "__main__":
    main()
