#!/usr/bin/env python3
"""Writes the three 9 x 9 one-bit section tree glyphs (bitmaps 201 to 203).

Run by hand when a picture changes; the .bmp files are committed. Black
pixels are palette index 0, white ones index 1; rows are stored bottom-up,
each padded to four bytes, as BMP files are.
"""
import os
import sys

# The one-bit BMP writer is shared with the other pictures' scripts.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
from one_bit_bmp import bmp, ink_of  # noqa: E402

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


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    for name, rows in GLYPHS.items():
        assert len(rows) == 9 and all(len(r) == 9 for r in rows), name
        with open(os.path.join(here, name), "wb") as out:
            out.write(bmp(ink_of(rows)))


if __name__ == "__main__":
    main()
