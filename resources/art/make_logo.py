#!/usr/bin/env python3
"""Writes the About box's logo (bitmap 113): 29 x 33 pixels, one bit each,
an open book with the Hebrew word "ספר" (book) above it; and the same
drawn again at two and three times the resolution (logo@2x.bmp 58 x 66,
logo@3x.bmp 87 x 99, 256 greys) from the shapes below: the letters' round
corners and the pages' curves smooth, the book's lines finer.

Run by hand when the picture changes; the .bmp files are committed. Black
pixels are palette index 0, white ones index 1; rows are stored bottom-up,
each padded to four bytes, as BMP files are. python3 make_logo.py [FOLDER]
writes them into FOLDER instead (the tests compare).
"""
import os
import sys

# The one-bit BMP writer is shared with the other pictures' scripts.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
from one_bit_bmp import bmp, ink_of  # noqa: E402
from scaled_drawing import Canvas, crisp, hairline, rounded  # noqa: E402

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


INK = (0, 0, 0)
STROKE = 2  # the letters' strokes, as at 1x
WORD_TOP = 2  # the word's first row
BOOK_TOP = 15  # the book's first row


def draw_word(canvas):
    """Resh, pe and samekh from left to right, on the 1x letters' centre
    lines (a 1x stroke of columns 5 and 6 has its centre at x = 6)."""
    top, bottom = WORD_TOP + 1, WORD_TOP + 7
    # Resh: a bar and its right leg, the corner turned.
    canvas.stroke(rounded([(0, top), (6, top), (6, bottom + 1)], 1.5), STROKE, INK, flat=True)
    # Pe: the bar, the right side and the foot, and the inner hook at the
    # left that comes down from the bar.
    canvas.stroke(rounded([(10, top), (16, top), (16, bottom), (9, bottom)], 1.5), STROKE, INK,
                  flat=True)
    canvas.stroke(rounded([(10, top), (10, top + 3), (11.5, top + 3)], 1), STROKE, INK, flat=True)
    # Samekh: the bar, then a bowl closed under it.
    canvas.stroke([(20, top), (27, top)], STROKE, INK, flat=True)
    canvas.stroke(rounded([(21, top), (21, top + 3.5), (22.5, bottom), (24.5, bottom),
                           (26, top + 3.5), (26, top)], 1.5), STROKE, INK)


def draw_book(canvas):
    """The open book: each page's top curving down to the spine, the spine,
    the pages' lines of text, and the cover's bottom dipping to the spine."""
    line = hairline(canvas.scale)
    half = line / 2
    spine = crisp(14.5, line, canvas.scale)
    top = BOOK_TOP
    for side in (-1, 1):  # the left page, then its mirror image

        def x(at):
            return spine + side * (spine - at)
        outer = crisp(1.5, line, canvas.scale) if side < 0 else x(crisp(1.5, line, canvas.scale))
        page = [(x(spine), top + 3.5)]
        page += curve((x(spine), top + 3.5), (x(9.5), top + half), (x(3), top + half))
        page += [(outer, top + 1.5), (outer, top + 13.5)]
        page += [(x(7.5), top + 13.5)]
        page += curve((x(7.5), top + 13.5), (x(11), top + 14.5), (x(spine), top + 15.5))
        canvas.stroke(rounded(page, 1.2), line, INK)
        for row, length in ((3, 5), (5, 6), (7, 5), (9, 6), (11, 4)):
            y = crisp(top + row + 0.5, line, canvas.scale)
            start, end = x(3), x(3 + length)
            canvas.stroke([(min(start, end), y), (max(start, end), y)], line, INK, flat=True)
    canvas.stroke([(spine, top + 3.5), (spine, top + 15.5)], line, INK)


def curve(start, control, end, steps=10):
    """Points along a quadratic curve, its start left out."""
    return [((1 - t) ** 2 * start[0] + 2 * t * (1 - t) * control[0] + t * t * end[0],
             (1 - t) ** 2 * start[1] + 2 * t * (1 - t) * control[1] + t * t * end[1])
            for t in (k / steps for k in range(1, steps + 1))]


def main():
    assert len(ROWS) == HEIGHT and all(len(r) == WIDTH for r in ROWS), "29 x 33"
    here = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.abspath(__file__))
    with open(os.path.join(here, "logo.bmp"), "wb") as out:
        out.write(bmp(ink_of(ROWS)))
    for scale in (2, 3):
        canvas = Canvas(WIDTH, HEIGHT, scale)
        draw_word(canvas)
        draw_book(canvas)
        with open(os.path.join(here, "logo@%dx.bmp" % scale), "wb") as out:
            out.write(canvas.grey_bmp())


if __name__ == "__main__":
    main()
