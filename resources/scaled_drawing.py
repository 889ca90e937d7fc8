"""Pictures drawn from shapes at a scale: the 2x and 3x drawings of the
program's small pictures (NAME@2x.bmp, NAME@3x.bmp beside NAME.bmp).

A Canvas is measured in the picture's own (1x) pixels, x to the right and y
down, a pixel (i, j) covering [i, i + 1) x [j, j + 1); it holds scale x scale
window pixels for each of them. Shapes are painted with their edges where
they fall on the finer grid: each window pixel takes the share of its
SAMPLES x SAMPLES sample points that the shape covers, so an edge on a whole
picture pixel stays sharp and a curve or a slant is smooth. Strokes are
centre lines with a width, their joins and ends round.

Pictures that are black ink on white paper at 1x become 8-bit grey
pictures (grey 0 is all ink, 255 all paper); coloured ones become 24-bit.
"""
import math
import struct

SAMPLES = 4  # sample points per window pixel, in each direction
PIXELS_PER_METRE = 2835  # 72 dots per inch, as the 1x files


class Canvas:
    def __init__(self, width, height, scale, paper=(255, 255, 255)):
        self.width = width
        self.height = height
        self.scale = scale
        self.pixels = [[paper] * (width * scale) for _ in range(height * scale)]

    # ----- shapes: a test of a point, and the box it lies in

    def rect(self, left, top, right, bottom, colour):
        """A filled rectangle; on whole picture pixels it needs no sampling."""
        self._paint(lambda x, y: left <= x < right and top <= y < bottom,
                    (left, top, right, bottom), colour)

    def polygon(self, points, colour):
        """A filled polygon (even-odd rule)."""
        xs = [p[0] for p in points]
        ys = [p[1] for p in points]
        self._paint(lambda x, y: inside_polygon(points, x, y),
                    (min(xs), min(ys), max(xs), max(ys)), colour)

    def stroke(self, points, width, colour, flat=False):
        """A line through points, width wide, round at its joins; its ends
        round too, or cut square across the line with flat."""
        self.strokes([points], width, colour, flat)

    def strokes(self, lines, width, colour, flat=False):
        """Several lines painted as one shape (no darker overlaps)."""
        half = width / 2.0
        segments = []  # (a, b, cut before a, cut after b)
        for points in lines:
            if len(points) == 1:
                segments.append((points[0], points[0], False, False))
            last = len(points) - 2
            for i, (a, b) in enumerate(zip(points, points[1:])):
                segments.append((a, b, flat and i == 0, flat and i == last))
        xs = [p[0] for s in segments for p in s[:2]]
        ys = [p[1] for s in segments for p in s[:2]]
        box = (min(xs) - half, min(ys) - half, max(xs) + half, max(ys) + half)

        def covered(x, y):
            return any(distance_to_segment(x, y, a, b, cut_a, cut_b) <= half
                       for a, b, cut_a, cut_b in segments)

        def reach(x, y):  # as far as the lines with round ends, never farther
            return min(distance_to_segment(x, y, a, b) for a, b, _, _ in segments)
        self._paint(covered, box, colour, (reach, half))

    def ellipse(self, cx, cy, rx, ry, colour):
        self._paint(lambda x, y: ((x - cx) / rx) ** 2 + ((y - cy) / ry) ** 2 <= 1.0,
                    (cx - rx, cy - ry, cx + rx, cy + ry), colour)

    def _paint(self, covered, box, colour, near=None):
        """Paints the share of each window pixel that covered says; with
        near (a distance no farther than the shape's, and the distance
        within which points may be covered), a pixel whose middle lies
        clearly beyond it is left without sampling."""
        s = self.scale
        left = max(0, int(math.floor(box[0] * s)))
        top = max(0, int(math.floor(box[1] * s)))
        right = min(self.width * s, int(math.ceil(box[2] * s)) + 1)
        bottom = min(self.height * s, int(math.ceil(box[3] * s)) + 1)
        offsets = [(k + 0.5) / SAMPLES for k in range(SAMPLES)]
        total = SAMPLES * SAMPLES
        corner = 0.75 / s  # beyond half a pixel's diagonal
        for py in range(top, bottom):
            row = self.pixels[py]
            for px in range(left, right):
                if near is not None and near[0]((px + 0.5) / s, (py + 0.5) / s) > near[1] + corner:
                    continue
                hits = 0
                for oy in offsets:
                    y = (py + oy) / s
                    for ox in offsets:
                        if covered((px + ox) / s, y):
                            hits += 1
                if hits:
                    row[px] = blend(row[px], colour, hits / total)

    # ----- files

    def grey_bmp(self):
        """An 8-bit picture of 256 greys, by each pixel's lightness."""
        width, height = len(self.pixels[0]), len(self.pixels)
        stride = (width + 3) // 4 * 4
        bits = b""
        for row in reversed(self.pixels):
            line = bytes(grey_of(p) for p in row)
            bits += line + bytes(stride - width)
        palette = b"".join(bytes((g, g, g, 0)) for g in range(256))
        return bmp_file(width, height, 8, palette, bits, 256)

    def colour_bmp(self):
        """A 24-bit picture."""
        width, height = len(self.pixels[0]), len(self.pixels)
        stride = (width * 3 + 3) // 4 * 4
        bits = b""
        for row in reversed(self.pixels):
            line = b"".join(bytes((b, g, r)) for r, g, b in row)
            bits += line + bytes(stride - width * 3)
        return bmp_file(width, height, 24, b"", bits, 0)


def hairline(scale):
    """The width of a picture's one-pixel line when drawn at scale: whole
    window pixels, three quarters of a picture pixel rounded (one picture
    pixel at 2x, two thirds at 3x), so that it stays sharp and fine."""
    return max(1, int(round(scale * 0.75))) / scale


def crisp(centre, width, scale):
    """The centre nearest to centre of an upright or level line width wide
    whose both edges fall on window pixels at scale."""
    low = round((centre - width / 2) * scale) / scale
    return low + width / 2


def bmp_file(width, height, depth, palette, bits, colours):
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, depth, 0, len(bits),
                       PIXELS_PER_METRE, PIXELS_PER_METRE, colours, 0)
    offset = 14 + len(info) + len(palette)
    return b"BM" + struct.pack("<IHHI", offset + len(bits), 0, 0, offset) + info + palette + bits


def blend(under, over, share):
    return tuple(int(round(u + (o - u) * share)) for u, o in zip(under, over))


def grey_of(pixel):
    r, g, b = pixel
    return int(round((r * 299 + g * 587 + b * 114) / 1000))


def distance_to_segment(x, y, a, b, cut_a=False, cut_b=False):
    """How far (x, y) is from the segment a-b; beyond a cut end, infinitely."""
    ax, ay = a
    dx, dy = b[0] - ax, b[1] - ay
    length2 = dx * dx + dy * dy
    t = 0.0 if length2 == 0 else ((x - ax) * dx + (y - ay) * dy) / length2
    if (cut_a and t < 0.0) or (cut_b and t > 1.0):
        return math.inf
    t = max(0.0, min(1.0, t))
    return math.hypot(x - ax - t * dx, y - ay - t * dy)


def inside_polygon(points, x, y):
    inside = False
    n = len(points)
    for i in range(n):
        x1, y1 = points[i]
        x2, y2 = points[(i + 1) % n]
        if (y1 > y) != (y2 > y) and x < x1 + (y - y1) * (x2 - x1) / (y2 - y1):
            inside = not inside
    return inside


def rounded_rect(left, top, right, bottom, corner):
    """A rectangle's outline with its corners turned on arcs of corner; it
    starts and ends within the top side, so that every corner is turned."""
    middle = (left + right) / 2
    return rounded([(middle, top), (right, top), (right, bottom), (left, bottom), (left, top),
                    (middle, top)], corner)


def inset(points, distance):
    """A polygon's outline moved inward by distance on every side (for a
    filled shape inside its outline); the polygon must be simple and
    distance small beside its sides."""
    n = len(points)
    (x1, y1), (x2, y2) = points[0], points[1]
    length = math.hypot(x2 - x1, y2 - y1)
    probe = ((x1 + x2) / 2 - (y2 - y1) / length * 1e-3, (y1 + y2) / 2 + (x2 - x1) / length * 1e-3)
    side = 1.0 if inside_polygon(points, *probe) else -1.0
    lines = []
    for i in range(n):
        (ax, ay), (bx, by) = points[i], points[(i + 1) % n]
        length = math.hypot(bx - ax, by - ay)
        nx, ny = -(by - ay) / length * side * distance, (bx - ax) / length * side * distance
        lines.append(((ax + nx, ay + ny), (bx - ax, by - ay)))
    out = []
    for i in range(n):
        (px, py), (dx, dy) = lines[i - 1]
        (qx, qy), (ex, ey) = lines[i]
        cross = dx * ey - dy * ex
        if abs(cross) < 1e-9:
            out.append((qx, qy))
            continue
        t = ((qx - px) * ey - (qy - py) * ex) / cross
        out.append((px + t * dx, py + t * dy))
    return out


def ellipse_points(cx, cy, rx, ry, steps=48):
    """A closed line around an ellipse."""
    return [(cx + rx * math.cos(2 * math.pi * k / steps), cy + ry * math.sin(2 * math.pi * k / steps))
            for k in range(steps + 1)]


def arc(cx, cy, radius, start, end, steps=12):
    """Points along a circle's arc, angles in degrees (0 to the right, 90
    down, as y grows downward)."""
    return [(cx + radius * math.cos(math.radians(start + (end - start) * k / steps)),
             cy + radius * math.sin(math.radians(start + (end - start) * k / steps)))
            for k in range(steps + 1)]


def rounded(points, radius, steps=6):
    """A polyline whose inner corners are turned on arcs of radius (less
    where a leg is short): the round corners of hand-drawn letters."""
    if len(points) < 3 or radius <= 0:
        return list(points)
    out = [points[0]]
    for prev, corner, nxt in zip(points, points[1:], points[2:]):
        ax, ay = prev[0] - corner[0], prev[1] - corner[1]
        bx, by = nxt[0] - corner[0], nxt[1] - corner[1]
        la, lb = math.hypot(ax, ay), math.hypot(bx, by)
        if la == 0 or lb == 0:
            out.append(corner)
            continue
        r = min(radius, la / 2, lb / 2)
        p = (corner[0] + ax / la * r, corner[1] + ay / la * r)
        q = (corner[0] + bx / lb * r, corner[1] + by / lb * r)
        # A quadratic curve from p to q with the corner as its control point.
        for k in range(steps + 1):
            t = k / steps
            out.append(((1 - t) ** 2 * p[0] + 2 * t * (1 - t) * corner[0] + t * t * q[0],
                        (1 - t) ** 2 * p[1] + 2 * t * (1 - t) * corner[1] + t * t * q[1]))
    out.append(points[-1])
    return out
