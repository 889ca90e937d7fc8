#!/usr/bin/env python3
"""Makes the placeholder content containers from the UTF-8 sources in src/.

    resources/content/make_content.py BOOKC

Each article source line is STYLE INDENT TEXT (style and indent in hex, text
in pointed Hebrew); the index source line is ID FLAGS LEVEL TITLE. Letters
become codes 97..123 (U+05D0..U+05EA in order), the vowel points codes 21..31,
space and ASCII punctuation themselves. Right-to-left records (style bit 0x10)
and index titles are stored in display order: the codes of the reading order
reversed, so each point stands before its letter. The placeholder text has no
dagesh or shin dots; they are dropped. The packed bytes are written with
`bookc pack` next to this script as 1001.bin..1004.bin and 32767.bin.
"""
import os
import subprocess
import sys
import tempfile

POINTS = {0x05B0 + i: 21 + i for i in range(9)}  # sheva .. qamats: 21..29
POINTS[0x05BB] = 30  # qubuts
POINTS[0x05B9] = 31  # holam
POINTS[0x05BA] = 31  # holam for vav
DROPPED = {0x05BC, 0x05C1, 0x05C2}  # dagesh, shin dot, sin dot


def encode(text):
    codes = []
    for ch in text:
        u = ord(ch)
        if 0x05D0 <= u <= 0x05EA:
            codes.append(97 + u - 0x05D0)
        elif u in POINTS:
            codes.append(POINTS[u])
        elif u in DROPPED:
            continue
        elif 32 <= u < 97:
            codes.append(u)
        else:
            raise ValueError(f"cannot encode {ch!r} (U+{u:04X})")
    return codes


def lines(path):
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            line = line.rstrip("\n")
            if line and not line.startswith("#"):
                yield number, line


def article_bytes(path):
    out = bytearray()
    for number, line in lines(path):
        style, indent, text = line.split(" ", 2)
        style, indent = int(style, 16), int(indent, 16)
        if style == 0:
            raise ValueError(f"{path}:{number}: style 0 would end the article")
        codes = encode(text)
        if style & 0x10:
            codes.reverse()
        out += bytes([style, indent] + codes + [0])
    out.append(0)
    return bytes(out)


def index_bytes(path):
    out = bytearray()
    for number, line in lines(path):
        ident, flags, level, title = line.split(" ", 3)
        codes = encode(title)
        codes.reverse()
        if len(codes) != 14:
            raise ValueError(f"{path}:{number}: title has {len(codes)} codes, not 14")
        ident = int(ident, 16)
        out += bytes([ident & 0xFF, ident >> 8, int(flags, 16), int(level)] + codes + [0])
    out += bytes(5)
    return bytes(out)


def pack(bookc, data, out, labels):
    with tempfile.NamedTemporaryFile(delete=False) as f:
        f.write(data)
        raw = f.name
    try:
        subprocess.run([bookc, "pack", raw, out, "--labels", str(labels[0]), str(labels[1])],
                       check=True)
    finally:
        os.unlink(raw)


def main():
    bookc = sys.argv[1] if len(sys.argv) > 1 else "build/bookc"
    here = os.path.dirname(os.path.abspath(__file__))
    for n in range(1, 5):
        data = article_bytes(os.path.join(here, "src", f"article{n}.txt"))
        pack(bookc, data, os.path.join(here, f"{1000 + n}.bin"), (n, n))
    data = index_bytes(os.path.join(here, "src", "index.txt"))
    assert len(data) == 81, len(data)
    pack(bookc, data, os.path.join(here, "32767.bin"), (1, 255))


if __name__ == "__main__":
    main()
