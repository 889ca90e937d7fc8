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
"""
import os
import struct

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


def bmp(ink):
    width, height = len(ink[0]), len(ink)
    stride = ((width + 31) // 32) * 4
    pixels = b""
    for row in reversed(ink):
        bits = 0
        for x, black in enumerate(row):
            if not black:
                bits |= 1 << (stride * 8 - 1 - x)
        pixels += bits.to_bytes(stride, "big")
    palette = bytes([0, 0, 0, 0, 255, 255, 255, 0])  # index 0 black, 1 white
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 1, 0, len(pixels), 2835, 2835, 2, 2)
    offset = 14 + len(info) + len(palette)
    header = b"BM" + struct.pack("<IHHI", offset + len(pixels), 0, 0, offset)
    return header + info + palette + pixels


def main():
    assert len(LETTERS) == ROWS * COLUMNS
    pictures = [tuple(glyph_rows(e)) for e in LETTERS]
    assert len(set(pictures)) == len(pictures), "two letters look the same"
    here = os.path.dirname(os.path.abspath(__file__))
    with open(os.path.join(here, "keyboard.bmp"), "wb") as out:
        out.write(bmp(draw_keyboard()))


if __name__ == "__main__":
    main()
