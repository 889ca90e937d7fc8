#!/usr/bin/env python3
"""Writes the three 9 x 9 one-bit section tree glyphs (bitmaps 201 to 203),
and each drawn again at two and three times the resolution (NAME@2x.bmp,
NAME@3x.bmp: 18 x 18 and 27 x 27, 256 greys) from the shapes below: the box
with rounded corners and finer lines, the page's folded corner a true slant.

Run by hand when a picture changes; the .bmp files are committed. Black
pixels are palette index 0, white ones index 1; rows are stored bottom-up,
each padded to four bytes, as BMP files are. python3 make_tree_glyphs.py
[FOLDER] writes them into FOLDER instead (the tests compare).
"""
import os
import sys

# The one-bit BMP writer is shared with the other pictures' scripts.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
from one_bit_bmp import bmp, ink_of  # noqa: E402
from scaled_drawing import Canvas, crisp, hairline, rounded_rect  # noqa: E402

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


SIZE = 9
INK = (0, 0, 0)


def draw_box(canvas, open_section):
    """A square outline with round corners, a minus, and for a closed
    section the plus's upright, as long as the 1x arms (pixels 2 to 6)."""
    line = hairline(canvas.scale)
    half = line / 2
    canvas.stroke(rounded_rect(half, half, SIZE - half, SIZE - half, 1.5), line, INK)
    middle = crisp(SIZE / 2, line, canvas.scale)
    canvas.stroke([(2, middle), (7, middle)], line, INK, flat=True)
    if not open_section:
        canvas.stroke([(middle, 2), (middle, 7)], line, INK, flat=True)


def draw_leaf(canvas):
    """A page with its top right corner folded over, and three lines of
    text, as the 1x page."""
    line = hairline(canvas.scale)
    half = line / 2
    left, right, top, bottom = 1 + half, SIZE - half, half, SIZE - half
    fold = 2.6
    canvas.stroke([(right - fold, top), (left, top), (left, bottom), (right, bottom),
                   (right, top + fold), (right - fold, top)], line, INK)
    canvas.stroke([(right - fold, top), (right - fold, top + fold), (right, top + fold)], line,
                  INK)
    for y, length in ((2.5, 2), (4.5, 4), (6.5, 4)):
        y = crisp(y, line, canvas.scale)
        canvas.stroke([(3, y), (3 + length, y)], line, INK, flat=True)


FINER = {"plus": lambda c: draw_box(c, False), "minus": lambda c: draw_box(c, True),
         "leaf": draw_leaf}


def main():
    here = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.abspath(__file__))
    for name, rows in GLYPHS.items():
        assert len(rows) == 9 and all(len(r) == 9 for r in rows), name
        with open(os.path.join(here, name), "wb") as out:
            out.write(bmp(ink_of(rows)))
        stem = name[:-len(".bmp")]
        for scale in (2, 3):
            canvas = Canvas(SIZE, SIZE, scale)
            FINER[stem](canvas)
            with open(os.path.join(here, "%s@%dx.bmp" % (stem, scale)), "wb") as out:
                out.write(canvas.grey_bmp())


if __name__ == "__main__":
    main()
