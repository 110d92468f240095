#!/usr/bin/env python3
"""Writes the flat UI pictures that are drawn, not rendered: the rate prompt's star.

    python3 tools/generate_pictures.py

  assets/pictures/star.png      a golden five-pointed star; the prompt tints it black (unlit)
                                or white (lit, so it shows its own gold)
  assets/pictures/star-rim.png  a pale outline of the same star, drawn over it untinted so
                                an unlit star still shows its shape on a dark card

Plain Python (zlib), 4x4 supersampling; the same run writes the same bytes.
"""
import math
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
PICTURES = os.path.normpath(os.path.join(HERE, "..", "assets", "pictures"))

SIZE = 256
SAMPLES = 4
GOLD = (255, 200, 46)
RIM = (255, 236, 170)


def star_points(cx, cy, outer, inner):
    points = []
    for k in range(10):
        r = outer if k % 2 == 0 else inner
        a = math.radians(90 + 36 * k)
        points.append((cx + r * math.cos(a), cy - r * math.sin(a)))
    return points


def inside(points, x, y):
    hit = False
    j = len(points) - 1
    for i, (xi, yi) in enumerate(points):
        xj, yj = points[j]
        if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
            hit = not hit
        j = i
    return hit


def coverage(shape, x, y):
    n = 0
    for sy in range(SAMPLES):
        for sx in range(SAMPLES):
            if shape(x + (sx + 0.5) / SAMPLES, y + (sy + 0.5) / SAMPLES):
                n += 1
    return n / (SAMPLES * SAMPLES)


def write_png(path, rows):
    raw = b"".join(b"\x00" + bytes(row) for row in rows)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0)
    data = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(data)


def picture(shape, colour):
    rows = []
    for y in range(SIZE):
        row = []
        for x in range(SIZE):
            a = coverage(shape, x, y)
            row += [colour[0], colour[1], colour[2], int(round(a * 255))]
        rows.append(row)
    return rows


def main():
    c = SIZE / 2
    # Centred on its own middle: a star's points reach higher than its valleys go low.
    outer, inner = SIZE * 0.47, SIZE * 0.47 * 0.45
    cy = c + outer * (1 - math.cos(math.radians(36))) / 2
    fill = star_points(c, cy, outer * 0.92, inner * 0.92)
    rim_out = star_points(c, cy, outer, inner)
    rim_in = star_points(c, cy, outer * 0.80, inner * 0.80)
    write_png(os.path.join(PICTURES, "star.png"), picture(lambda x, y: inside(fill, x, y), GOLD))
    write_png(os.path.join(PICTURES, "star-rim.png"),
              picture(lambda x, y: inside(rim_out, x, y) and not inside(rim_in, x, y), RIM))


if __name__ == "__main__":
    main()
