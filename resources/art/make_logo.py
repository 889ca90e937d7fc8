#!/usr/bin/env python3
"""Writes the About box's logo (bitmap 113): 29 x 33 pixels, one bit each,
an open book with the Hebrew word "ספר" (book) above it.

Run by hand when the picture changes; logo.bmp is committed. Black pixels
are palette index 0, white ones index 1; rows are stored bottom-up, each
padded to four bytes, as BMP files are.
"""
import os
import sys

# The one-bit BMP writer is shared with the other pictures' scripts.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
from one_bit_bmp import bmp, ink_of  # noqa: E402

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


def main():
    assert len(ROWS) == HEIGHT and all(len(r) == WIDTH for r in ROWS), "29 x 33"
    here = os.path.dirname(os.path.abspath(__file__))
    with open(os.path.join(here, "logo.bmp"), "wb") as out:
        out.write(bmp(ink_of(ROWS)))


if __name__ == "__main__":
    main()
