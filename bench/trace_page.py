#!/usr/bin/env python3
"""Turns the reader's --trace of its first screen into an HTML page that
shows the same text where the reader drew it, for a browser to render.

usage: trace_page.py TRACE FACE_FILE FACE_NAME WIDTH HEIGHT > page.html

Every "text" event is one cluster the reader drew: a letter, or a point
drawn on its own at its letter's position. Events at the same place are
joined into one cluster (letter first, then its points, as Unicode stores
them) and each cluster becomes an absolutely placed span with the event's
colour, in the reader's face. The reader's sizes are cell heights (ascent
plus descent from the face's Windows metrics); FACE_FILE gives the ratio
that turns one into the em size a browser takes. Only lines that carry
Hebrew are kept: the article's text, not the window's title and menu.
"""
import html
import json
import struct
import sys
import unicodedata


def table_offsets(data):
    count = struct.unpack_from(">H", data, 4)[0]
    tables = {}
    for i in range(count):
        tag, _, offset, _ = struct.unpack_from(">4sIII", data, 12 + 16 * i)
        tables[tag] = offset
    return tables


def em_per_cell(face_file):
    """The em size of a face for a cell height of 1, as the reader sizes it."""
    with open(face_file, "rb") as f:
        data = f.read()
    tables = table_offsets(data)
    upem = struct.unpack_from(">H", data, tables[b"head"] + 18)[0]
    cell = 0
    if b"OS/2" in tables:
        ascent, descent = struct.unpack_from(">HH", data, tables[b"OS/2"] + 74)
        cell = ascent + descent
    if cell <= 0 and b"hhea" in tables:
        ascent, descent = struct.unpack_from(">hh", data, tables[b"hhea"] + 4)
        cell = ascent - descent
    return upem / cell if cell > 0 else 1.0


def is_hebrew(text):
    return any("\u0590" <= c <= "\u05ff" or "\ufb1d" <= c <= "\ufb4f" for c in text)


def is_mark(c):
    return unicodedata.category(c) == "Mn"


def clusters(events):
    """Joins events drawn at the same place; keeps the order of first sight."""
    joined = {}
    for e in events:
        key = (e["x"], e["y"])
        if key not in joined:
            joined[key] = dict(e, s="", w=0)
        c = joined[key]
        c["s"] += e["s"]
        c["w"] = max(c["w"], e["w"])
    for c in joined.values():
        s = c["s"]
        c["s"] = "".join(ch for ch in s if not is_mark(ch)) + "".join(ch for ch in s if is_mark(ch))
    return list(joined.values())


def main():
    trace, face_file, face_name, width, height = sys.argv[1:6]
    events = []
    with open(trace, encoding="utf-8") as f:
        for line in f:
            e = json.loads(line)
            if e.get("ev") == "text":
                events.append(e)
    hebrew_lines = {e["y"] for e in events if is_hebrew(e["s"])}
    shown = clusters(e for e in events if e["y"] in hebrew_lines)
    ratio = em_per_cell(face_file)
    out = [
        "<!DOCTYPE html>",
        '<html lang="he" dir="rtl"><head><meta charset="utf-8">',
        "<style>",
        "html,body{margin:0;padding:0;background:#FFFFFF;overflow:hidden}",
        "body{position:relative;width:%spx;height:%spx;font-family:'%s'}" % (width, height, face_name),
        "span{position:absolute;white-space:pre;text-align:center}",
        "</style></head><body>",
    ]
    for c in shown:
        out.append(
            '<span style="left:%dpx;top:%dpx;width:%dpx;height:%dpx;line-height:%dpx;'
            'font-size:%.2fpx;color:%s">%s</span>'
            % (c["x"], c["y"], c["w"], c["h"], c["h"], c["h"] * ratio, c["fg"], html.escape(c["s"]))
        )
    out.append("</body></html>")
    sys.stdout.write("\n".join(out) + "\n")
    return 0 if shown else 1


if __name__ == "__main__":
    sys.exit(main())
