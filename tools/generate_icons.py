#!/usr/bin/env python3
"""Writes the small UI icons: assets/pictures/ui/*.png.

    python3 tools/generate_icons.py

Each icon is a union of simple shapes (discs, capsules, boxes, rings) measured as signed
distances and sampled 4 x 4 times per pixel, white on transparent (the UI tints them), with
an optional dark outline so they read on any background. Pure Python: a rerun writes the
same bytes. Run it after changing an icon, and commit what it writes.
"""
import math
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.normpath(os.path.join(HERE, "..", "assets", "pictures", "ui"))
SAMPLES = 4


# ---------------------------------------------------------------- signed distances (units: icon = 1 x 1, y down)


def disc(cx, cy, r):
    return lambda x, y: math.hypot(x - cx, y - cy) - r


def capsule(ax, ay, bx, by, r):
    def d(x, y):
        px, py, vx, vy = x - ax, y - ay, bx - ax, by - ay
        t = max(0.0, min(1.0, (px * vx + py * vy) / (vx * vx + vy * vy)))
        return math.hypot(px - vx * t, py - vy * t) - r
    return d


def box(cx, cy, hw, hh, r=0.0):
    def d(x, y):
        qx, qy = abs(x - cx) - hw + r, abs(y - cy) - hh + r
        return math.hypot(max(qx, 0), max(qy, 0)) + min(max(qx, qy), 0) - r
    return d


def polygon(points):
    """A convex polygon, points clockwise on screen (y down)."""
    edges = []
    for i, (ax, ay) in enumerate(points):
        bx, by = points[(i + 1) % len(points)]
        nx, ny = by - ay, -(bx - ax)
        n = math.hypot(nx, ny)
        edges.append((ax, ay, nx / n, ny / n))
    return lambda x, y: max((x - ax) * nx + (y - ay) * ny for ax, ay, nx, ny in edges)


def arc(cx, cy, r, width, half_angle):
    """A ring of radius r opening to the right, within +-half_angle degrees, round ends."""
    h = math.radians(half_angle)
    ends = [(cx + r * math.cos(a), cy + r * math.sin(a)) for a in (-h, h)]

    def d(x, y):
        a = math.atan2(y - cy, x - cx)
        if abs(a) <= h:
            return abs(math.hypot(x - cx, y - cy) - r) - width
        return min(math.hypot(x - ex, y - ey) for ex, ey in ends) - width
    return d


def union(*shapes):
    return lambda x, y: min(s(x, y) for s in shapes)


def subtract(a, b):
    return lambda x, y: max(a(x, y), -b(x, y))


# ---------------------------------------------------------------- icons


def speaker():
    return union(box(0.27, 0.5, 0.09, 0.12, 0.02), polygon([(0.26, 0.38), (0.48, 0.2), (0.48, 0.8), (0.26, 0.62)]))


def sound_on():
    return union(speaker(), arc(0.5, 0.5, 0.14, 0.035, 50), arc(0.5, 0.5, 0.27, 0.035, 52))


def sound_off():
    return union(speaker(), capsule(0.6, 0.38, 0.82, 0.62, 0.035), capsule(0.6, 0.62, 0.82, 0.38, 0.035))


def hand():
    # A hand seen from the back, index finger pointing up at the spot it presses.
    index = capsule(0.42, 0.14, 0.42, 0.5, 0.075)
    middle = capsule(0.56, 0.44, 0.56, 0.56, 0.07)
    ring = capsule(0.68, 0.48, 0.68, 0.6, 0.065)
    little = capsule(0.79, 0.54, 0.79, 0.64, 0.058)
    thumb = capsule(0.26, 0.56, 0.36, 0.7, 0.07)
    palm = box(0.58, 0.72, 0.23, 0.17, 0.12)
    return union(index, middle, ring, little, thumb, palm)


ICONS = [("sound-on", sound_on, 0.0), ("sound-off", sound_off, 0.0), ("hand", hand, 0.028)]


def render(shape, size, outline):
    """RGBA rows: white where the shape is, a dark rim `outline` wide around it."""
    rows = []
    for py in range(size):
        row = bytearray()
        for px in range(size):
            fill = rim = 0
            for sy in range(SAMPLES):
                for sx in range(SAMPLES):
                    x = (px + (sx + 0.5) / SAMPLES) / size
                    y = (py + (sy + 0.5) / SAMPLES) / size
                    d = shape(x, y)
                    if d <= 0:
                        fill += 1
                    elif d <= outline:
                        rim += 1
            n = SAMPLES * SAMPLES
            a = (fill + rim) / n
            if a == 0:
                row += bytes(4)
                continue
            # The rim is a dark blue-grey; inside is white.
            w = fill / (fill + rim)
            c = [round(255 * w + (1 - w) * v) for v in (38, 46, 66)]
            row += bytes(c + [round(255 * a)])
        rows.append(bytes(row))
    return rows


def write_png(path, size, rows):
    raw = b"".join(b"\x00" + r for r in rows)

    def chunk(kind, data):
        c = struct.pack(">I", len(data)) + kind + data
        return c + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


def main():
    os.makedirs(OUT, exist_ok=True)
    size = 128
    for name, make, outline in ICONS:
        path = os.path.join(OUT, name + ".png")
        write_png(path, size, render(make(), size, outline))
        print(path)


if __name__ == "__main__":
    main()
