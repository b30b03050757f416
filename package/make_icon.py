#!/usr/bin/env python3
"""Draws the Settings entry's icon, icon.png (29x29) and icon@2x.png (58x58), into the pane bundle.

Only the standard library is used (zlib and struct write the PNG), so that the icon can be
redrawn on any machine. The PNGs are committed; run this again only to change the drawing:

    python3 package/make_icon.py

The drawing: a rounded square in the product's teal holding white fingerprint ridges, a few
open rings around a centre, so that it reads as "the sensor" at 29 points.
"""

import math
import os
import struct
import zlib

BUNDLE = os.path.join(
    os.path.dirname(os.path.abspath(__file__)),
    "layout", "Library", "PreferenceBundles", "Tactora.bundle")

BACKGROUND = (22, 138, 132)
RIDGE = (255, 255, 255)
SUPERSAMPLE = 4  # samples per pixel side, for smooth edges


def inside_rounded_square(x, y):
    """Whether (x, y), in units of the icon's side, lies inside the rounded square."""
    r = 0.225  # the corner radius Settings icons use, as a share of the side
    cx = min(max(x, r), 1 - r)
    cy = min(max(y, r), 1 - r)
    return (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def on_ridge(x, y):
    """Whether (x, y) lies on a ridge: upright oval rings around the centre, each open below, the
    openings staggered left and right as a fingertip's whorl is."""
    dx, dy = (x - 0.5) * 1.15, y - 0.5
    d = math.hypot(dx, dy)
    if d < 0.035:
        return True
    angle = math.degrees(math.atan2(dy, dx))  # 90 points straight down
    for i, radius in enumerate((0.11, 0.2, 0.29, 0.38)):
        opening = 90 + (25 if i % 2 else -25)
        if abs(d - radius) <= 0.035 and abs(angle - opening) > 28:
            return True
    return False


def pixels(size):
    """The icon's rows of RGBA pixels at the given side, in pixels."""
    rows = []
    n = SUPERSAMPLE
    for py in range(size):
        row = bytearray()
        for px in range(size):
            cover = ridge = 0
            for sy in range(n):
                for sx in range(n):
                    x = (px + (sx + 0.5) / n) / size
                    y = (py + (sy + 0.5) / n) / size
                    if inside_rounded_square(x, y):
                        cover += 1
                        if on_ridge(x, y):
                            ridge += 1
            if cover == 0:
                row += bytes(4)
                continue
            t = ridge / cover
            rgb = [round(b + (r - b) * t) for b, r in zip(BACKGROUND, RIDGE)]
            row += bytes(rgb + [round(255 * cover / (n * n))])
        rows.append(bytes(row))
    return rows


def png(size):
    """A PNG file of the icon: 8-bit RGBA, no interlacing, every row unfiltered."""
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    raw = b"".join(b"\x00" + row for row in pixels(size))
    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def main():
    for name, size in (("icon.png", 29), ("icon@2x.png", 58)):
        path = os.path.join(BUNDLE, name)
        with open(path, "wb") as f:
            f.write(png(size))
        print(path)


if __name__ == "__main__":
    main()
