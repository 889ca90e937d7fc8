#!/usr/bin/env python3
"""Draws the Search dialog's Hebrew keyboard (bitmap 119).

Writes resources/art/keyboard.bmp: 154 x 95 pixels, one bit per pixel, black
on white. Three rows of nine keys fill the top 76 rows: one-pixel grid lines
at x = 0, 17, ..., 153 and y = 0, 25, 50, 75, so each key is a 17 x 25 cell
whose left and top edges are grid lines. Below the grid a rounded bar spans
x 34 to 119 and y 79 to 94: the space bar. The 27 letters run right to left
in alphabetical order, each final form right after its regular form: alef
(rightmost) to tet on the top row, yod to samekh in the middle, ayin to tav
at the bottom.

Each letter is drawn here, two pixels wide per stroke, in a 12 x 20 box
placed 3 pixels from its cell's left edge and 3 from its top: rows 4 to 15
of the box are the letter's body, 0 to 3 lamed's ascender, 16 to 19 the
descenders of final kaf, nun, pe, tsadi and of qof. Run it again after
changing a picture; the .bmp file is committed.

keyboard@2x.bmp and keyboard@3x.bmp (308 x 190 and 462 x 285, 256 greys) are
the same keyboard drawn at two and three times the resolution: the grid
and the space bar's outline in finer lines, each letter from the centre
lines of its strokes below (STROKES), two picture pixels wide as at 1x,
its corners and slants smooth. python3 make_keyboard.py [FOLDER] writes the
files into FOLDER instead (the tests compare).
"""
import os
import sys

# The one-bit BMP writer is shared with the other pictures' scripts.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
from one_bit_bmp import bmp  # noqa: E402
from scaled_drawing import Canvas, hairline, rounded, rounded_rect  # noqa: E402

WIDTH, HEIGHT = 154, 95
CELL_W, CELL_H = 17, 25
COLUMNS, ROWS = 9, 3
GLYPH_W, GLYPH_H = 12, 20
GLYPH_X, GLYPH_Y = 3, 3  # from the cell's grid lines
SPACE_BAR = (34, 79, 119, 94)  # left, top, right, bottom, inclusive
CORNER = 3  # the space bar's corner radius

BLANK = "............"

# The letters in key order: alef, bet, ... each final form after its
# regular form. Every picture has 20 rows of 12 columns ('#' is black); the
# rows not given are blank (the helper below pads the body to 20 rows).
LETTERS = [
    ("alef", [
        "##.......##.",
        "###......##.",
        ".###.....##.",
        "..###...##..",
        "...###.##...",
        "....#####...",
        "....######..",
        "...##..###..",
        "..##....###.",
        ".##......###",
        ".##.......##",
        "####......##",
    ]),
    ("bet", [
        "#########...",
        "##########..",
        "........##..",
        "........##..",
        "........##..",
        "........##..",
        "........##..",
        "........##..",
        "........##..",
        "........##..",
        "############",
        "############",
    ]),
    ("gimel", [
        "..#####.....",
        "..######....",
        "......##....",
        "......##....",
        "......##....",
        "......##....",
        "......###...",
        ".....####...",
        "....##.##...",
        "...##..##...",
        "..##...###..",
        ".##....###..",
    ]),
    ("dalet", [
        "############",
        "############",
        "........##..",
        "........##..",
        "........##..",
        "........##..",
        "........##..",
        "........##..",
        "........##..",
        "........##..",
        "........##..",
        "........##..",
    ]),
    ("he", [
        "##########..",
        "##########..",
        "........##..",
        "........##..",
        "##......##..",
        "##......##..",
        "##......##..",
        "##......##..",
        "##......##..",
        "##......##..",
        "##......##..",
        "##......##..",
    ]),
    ("vav", [
        "..#####.....",
        "..#####.....",
        ".....##.....",
        ".....##.....",
        ".....##.....",
        ".....##.....",
        ".....##.....",
        ".....##.....",
        ".....##.....",
        ".....##.....",
        ".....##.....",
        ".....##.....",
    ]),
    ("zayin", [
        "..########..",
        "..########..",
        ".....##.....",
        ".....##.....",
        ".....##.....",
        ".....##.....",
        ".....##.....",
        ".....##.....",
        ".....##.....",
        ".....##.....",
        ".....##.....",
        ".....##.....",
    ]),
    ("het", [
        "##########..",
        "##########..",
        "##......##..",
        "##......##..",
        "##......##..",
        "##......##..",
        "##......##..",
        "##......##..",
        "##......##..",
        "##......##..",
        "##......##..",
        "##......##..",
    ]),
    ("tet", [
        "##...##...##",
        "##..##....##",
        "##.##.....##",
        "####......##",
        "###.......##",
        "##........##",
        "##........##",
        "##........##",
        "##........##",
        "##........##",
        ".##########.",
        "..########..",
    ]),
    ("yod", [
        "...#####....",
        "...#####....",
        "......##....",
        "......##....",
        ".....##.....",
        "....##......",
        BLANK, BLANK, BLANK, BLANK, BLANK, BLANK,
    ]),
    ("kaf", [
        "#########...",
        "##########..",
        "........###.",
        ".........##.",
        ".........##.",
        ".........##.",
        ".........##.",
        ".........##.",
        ".........##.",
        "........###.",
        "##########..",
        "#########...",
    ]),
    ("final kaf", [
        "#########...",
        "##########..",
        "........###.",
        ".........##.",
        ".........##.",
        ".........##.",
        ".........##.",
        ".........##.",
        ".........##.",
        ".........##.",
        ".........##.",
        ".........##.",
        ".........##.",
        ".........##.",
        ".........##.",
        ".........##.",
    ]),
    ("lamed", [
        "##..........",
        "##..........",
        "##..........",
        "##..........",
        "##..........",
        "##..........",
        "##########..",
        "###########.",
        ".........##.",
        ".........##.",
        "........##..",
        ".......##...",
        "......##....",
        ".....##.....",
        "....##......",
        "...##.......",
    ], 0),
    ("mem", [
        "##..######..",
        "##.#######..",
        ".###.....##.",
        ".##......##.",
        "##.......##.",
        "##.......##.",
        "##.......##.",
        "##.......##.",
        "##.......##.",
        ".........##.",
        "...########.",
        "...#######..",
    ]),
    ("final mem", [
        "###########.",
        "###########.",
        "##.......##.",
        "##.......##.",
        "##.......##.",
        "##.......##.",
        "##.......##.",
        "##.......##.",
        "##.......##.",
        "##.......##.",
        "###########.",
        "###########.",
    ]),
    ("nun", [
        "...#####....",
        "...######...",
        ".......##...",
        ".......##...",
        ".......##...",
        ".......##...",
        ".......##...",
        ".......##...",
        ".......##...",
        ".......##...",
        ".#########..",
        ".#########..",
    ]),
    ("final nun", [
        "...#####....",
        "...######...",
        ".......##...",
        ".......##...",
        ".......##...",
        ".......##...",
        ".......##...",
        ".......##...",
        ".......##...",
        ".......##...",
        ".......##...",
        ".......##...",
        ".......##...",
        ".......##...",
        ".......##...",
        ".......##...",
    ]),
    ("samekh", [
        "##########..",
        "###########.",
        ".##......##.",
        "##........##",
        "##........##",
        "##........##",
        "##........##",
        "##........##",
        "##........##",
        ".##......##.",
        "..########..",
        "...######...",
    ]),
    ("ayin", [
        "##.......##.",
        "##.......##.",
        "##.......##.",
        ".##......##.",
        ".##.....##..",
        "..##....##..",
        "..##...##...",
        "...##.##....",
        "...####.....",
        "..####......",
        "####........",
        "###.........",
    ]),
    ("pe", [
        "#########...",
        "##########..",
        "##......###.",
        "##.......##.",
        "###......##.",
        "####.....##.",
        ".........##.",
        ".........##.",
        ".........##.",
        "........###.",
        "##########..",
        "#########...",
    ]),
    ("final pe", [
        "#########...",
        "##########..",
        "##......###.",
        "##.......##.",
        "###......##.",
        "####.....##.",
        ".........##.",
        ".........##.",
        ".........##.",
        ".........##.",
        ".........##.",
        ".........##.",
        ".........##.",
        ".........##.",
        ".........##.",
        ".........##.",
    ]),
    ("tsadi", [
        "##......##..",
        "##......##..",
        ".##.....##..",
        "..##...##...",
        "...##.##....",
        "....###.....",
        ".....###....",
        "......###...",
        ".......###..",
        "........##..",
        "##########..",
        "##########..",
    ]),
    ("final tsadi", [
        "##......##..",
        "##......##..",
        ".##.....##..",
        "..##....##..",
        "...##...##..",
        "....##..##..",
        ".....#####..",
        "......####..",
        ".......###..",
        "........##..",
        "........##..",
        "........##..",
        "........##..",
        "........##..",
        "........##..",
        "........##..",
    ]),
    ("qof", [
        "##########..",
        "##########..",
        "........##..",
        "........##..",
        "##......##..",
        "##......##..",
        "##......##..",
        "##.....##...",
        "##....##....",
        "##..........",
        "##..........",
        "##..........",
        "##..........",
        "##..........",
        "##..........",
        "##..........",
    ]),
    ("resh", [
        "#########...",
        "##########..",
        "........###.",
        ".........##.",
        ".........##.",
        ".........##.",
        ".........##.",
        ".........##.",
        ".........##.",
        ".........##.",
        ".........##.",
        ".........##.",
    ]),
    ("shin", [
        "##...##...##",
        "##...##...##",
        "##...##...##",
        "##...##...##",
        "##...##...##",
        "##...##...##",
        "##..##....##",
        "##.##.....##",
        "####......##",
        "###......##.",
        "##########..",
        "#########...",
    ]),
    ("tav", [
        "##########..",
        "##########..",
        "..##....##..",
        "..##....##..",
        "..##....##..",
        "..##....##..",
        "..##....##..",
        "..##....##..",
        "..##....##..",
        "..##....##..",
        "..##....##..",
        "####....##..",
    ]),
]

BODY_TOP = 4  # the box row where a letter's body begins


def glyph_rows(entry):
    """The 20 rows of a letter's box."""
    rows = entry[1]
    top = entry[2] if len(entry) > 2 else BODY_TOP
    box = [BLANK] * top + list(rows)
    box += [BLANK] * (GLYPH_H - len(box))
    assert len(box) == GLYPH_H and all(len(r) == GLYPH_W for r in box), entry[0]
    return box


def draw_keyboard():
    """The picture as rows of booleans, True for black."""
    ink = [[False] * WIDTH for _ in range(HEIGHT)]
    for row in range(ROWS + 1):
        for x in range(WIDTH):
            ink[row * CELL_H][x] = True
    for col in range(COLUMNS + 1):
        for y in range(ROWS * CELL_H + 1):
            ink[y][col * CELL_W] = True
    for key, entry in enumerate(LETTERS):
        row, place = divmod(key, COLUMNS)
        col = COLUMNS - 1 - place  # the first key of a row is the rightmost
        left, top = col * CELL_W + GLYPH_X, row * CELL_H + GLYPH_Y
        for gy, line in enumerate(glyph_rows(entry)):
            for gx, c in enumerate(line):
                if c == "#":
                    ink[top + gy][left + gx] = True
    draw_space_bar(ink)
    return ink


def draw_space_bar(ink):
    left, top, right, bottom = SPACE_BAR
    for x in range(left + CORNER, right - CORNER + 1):
        ink[top][x] = ink[bottom][x] = True
    for y in range(top + CORNER, bottom - CORNER + 1):
        ink[y][left] = ink[y][right] = True
    # Quarter circles of radius CORNER around each corner's inner point.
    for (cx, cy, sx, sy) in ((left + CORNER, top + CORNER, -1, -1),
                             (right - CORNER, top + CORNER, 1, -1),
                             (left + CORNER, bottom - CORNER, -1, 1),
                             (right - CORNER, bottom - CORNER, 1, 1)):
        for dx, dy in ((3, 0), (3, 1), (2, 2), (1, 3), (0, 3)):
            ink[cy + sy * dy][cx + sx * dx] = True


# The letters for the finer drawings, in the same order: the centre lines
# of their strokes in the 12 x 20 box (x right, y down, a 1x stroke of
# pixels 8 and 9 has its centre at x = 9), each a list of points and the
# radius its corners are turned on; a "box" is a filled rectangle. The
# strokes are cut square at their ends.
STROKES = {
    "alef": [([(1, 4.6), (10.4, 13.4), (11, 16)], 1.5), ([(10, 4), (10, 6.5), (6.8, 9.6)], 1),
             ([(5.3, 10.4), (2, 13.6), (2, 16)], 1), ("box", 0, 15, 4, 16)],
    "bet": [([(0, 5), (9, 5), (9, 15)], 1.5), ([(0, 15), (12, 15)], 0)],
    "gimel": [([(2, 5), (7, 5), (7, 12), (8.4, 16)], 1.5), ([(6.6, 11.6), (2, 16)], 0)],
    "dalet": [([(0, 5), (12, 5)], 0), ([(9, 5), (9, 16)], 0)],
    "he": [([(0, 5), (9, 5), (9, 16)], 1), ([(1, 8), (1, 16)], 0)],
    "vav": [([(2, 5), (6, 5), (6, 16)], 1.5)],
    "zayin": [([(2, 5), (10, 5)], 0), ([(6, 5), (6, 16)], 0)],
    "het": [([(1, 16), (1, 5), (9, 5), (9, 16)], 1)],
    "tet": [([(1, 4), (1, 15), (11, 15), (11, 4)], 3), ([(6, 4), (1.6, 8.4)], 0)],
    "yod": [([(3, 5), (7, 5), (7, 8), (4.4, 10)], 1)],
    "kaf": [([(0, 5), (10, 5), (10, 15), (0, 15)], 2.5)],
    "final kaf": [([(0, 5), (10, 5), (10, 20)], 2.5)],
    "lamed": [([(1, 0), (1, 7), (10, 7), (10, 10), (3.6, 16)], 1.5)],
    "mem": [([(1, 4), (1, 13)], 0), ([(2, 7.2), (4, 5), (10, 5), (10, 15), (3, 15)], 2)],
    "final mem": [([(5, 5), (10, 5), (10, 15), (1, 15), (1, 5), (5.01, 5)], 1)],
    "nun": [([(3, 5), (8, 5), (8, 15)], 1.5), ([(1, 15), (10, 15)], 0)],
    "final nun": [([(3, 5), (8, 5), (8, 20)], 1.5)],
    "samekh": [([(0, 5), (6, 5)], 0),
               ([(5, 5), (11, 5), (11, 12), (8.5, 15), (3.5, 15), (1, 12), (1, 5),
                 (5.01, 5)], 2)],
    "ayin": [([(1, 4), (1, 6.5), (4.6, 12.6)], 1),
             ([(10, 4), (10, 7.5), (6, 12.5), (3, 14.5), (0, 15.4)], 1.5)],
    "pe": [([(0, 5), (10, 5), (10, 15), (0, 15)], 2.5), ([(1, 5), (1, 8.6), (4, 9.3)], 1)],
    "final pe": [([(0, 5), (10, 5), (10, 20)], 2.5), ([(1, 5), (1, 8.6), (4, 9.3)], 1)],
    "tsadi": [([(9, 4), (9, 6.5), (5.6, 9.4)], 1),
              ([(1, 4), (1, 5.5), (9, 12.5), (9, 15), (0, 15)], 1.5)],
    "final tsadi": [([(9, 4), (9, 20)], 0), ([(1, 4), (1, 5.5), (8.6, 12.4)], 1)],
    "qof": [([(0, 5), (9, 5), (9, 11), (6.4, 13)], 1.5), ([(1, 8), (1, 20)], 0)],
    "resh": [([(0, 5), (10, 5), (10, 16)], 2.5)],
    "shin": [([(1, 4), (1, 15), (9, 15), (11, 13), (11, 4)], 2),
             ([(6, 4), (6, 9.6), (1.6, 13)], 1)],
    "tav": [([(0, 5), (9, 5), (9, 16)], 1), ([(3, 5), (3, 16)], 0), ("box", 0, 15, 2, 16)],
}
STROKE = 2  # picture pixels, as the 1x letters
INK = (0, 0, 0)


def draw_finer_keyboard(scale):
    """The keyboard drawn at scale (2 or 3) on a Canvas."""
    canvas = Canvas(WIDTH, HEIGHT, scale)
    line = hairline(scale)
    # Each grid line starts where the 1x line is: the cells' left and top.
    for row in range(ROWS + 1):
        canvas.rect(0, row * CELL_H, WIDTH, row * CELL_H + line, INK)
    for col in range(COLUMNS + 1):
        canvas.rect(col * CELL_W, 0, col * CELL_W + line, ROWS * CELL_H + line, INK)
    for key, entry in enumerate(LETTERS):
        row, place = divmod(key, COLUMNS)
        col = COLUMNS - 1 - place
        draw_letter(canvas, STROKES[entry[0]], col * CELL_W + GLYPH_X, row * CELL_H + GLYPH_Y)
    left, top, right, bottom = SPACE_BAR
    half = line / 2
    canvas.stroke(rounded_rect(left + half, top + half, right + 1 - half, bottom + 1 - half,
                               CORNER + 0.5), line, INK)
    return canvas


def draw_letter(canvas, strokes, left, top):
    for part in strokes:
        if part[0] == "box":
            x0, y0, x1, y1 = part[1:]
            canvas.rect(left + x0, top + y0, left + x1, top + y1, INK)
            continue
        points, radius = part
        placed = [(left + x, top + y) for x, y in points]
        canvas.stroke(rounded(placed, radius), STROKE, INK, flat=True)


def main():
    assert len(LETTERS) == ROWS * COLUMNS
    assert [e[0] for e in LETTERS] == list(STROKES), "STROKES follows LETTERS"
    pictures = [tuple(glyph_rows(e)) for e in LETTERS]
    assert len(set(pictures)) == len(pictures), "two letters look the same"
    here = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.abspath(__file__))
    with open(os.path.join(here, "keyboard.bmp"), "wb") as out:
        out.write(bmp(draw_keyboard()))
    for scale in (2, 3):
        with open(os.path.join(here, "keyboard@%dx.bmp" % scale), "wb") as out:
            out.write(draw_finer_keyboard(scale).grey_bmp())


if __name__ == "__main__":
    main()
