#!/usr/bin/env python3
"""Draw the application icon, a green leaf with dark-green veins on a
transparent background, as two XPM pictures (32x32 and 16x16).

Usage:
    python3 tools/make_leaf_icon.py res/leaf_icon_32.xpm res/leaf_icon_16.xpm
    python3 tools/make_leaf_icon.py --png SIZE OUTPUT.png

The second form draws the same leaf as a PNG of SIZE pixels, for the
desktop's icon theme.

The leaf lies on the diagonal from the lower left (stalk) to the upper right
(tip).  A point belongs to the blade when its distance across the midrib is
below the blade's half-width at that point along it, a sine arch that is
widest a little before the middle.  Veins are the midrib and pairs of side
veins leaving it at an angle towards the tip; the rim is drawn in the vein
colour as well so that the outline reads at 16 pixels.
"""

import math
import struct
import sys
import zlib

PALETTE = [
    (" ", "None"),      # transparent
    (".", "#1E5A14"),   # dark green: veins and rim
    ("+", "#3C9A28"),   # leaf green
    ("@", "#5FC03C"),   # light green: the lit half of the blade
    ("#", "#6B4A1E"),   # brown: the stalk
]


def half_width(t):
    """Half-width of the blade at t in 0..1 along the midrib, in midrib lengths."""
    if t <= 0 or t >= 1:
        return 0.0
    return 0.27 * math.sin(math.pi * t ** 0.75) ** 0.9


def pixel(size, px, py):
    # Leaf coordinates: u along the midrib (0 at the base, 1 at the tip), v across it.
    margin = 0.06 * size
    base = (margin + 0.12 * size, size - margin - 0.12 * size)
    tip = (size - margin, margin)
    length = math.dist(base, tip)
    ax, ay = (tip[0] - base[0]) / length, (tip[1] - base[1]) / length
    x, y = px + 0.5 - base[0], py + 0.5 - base[1]
    u = (x * ax + y * ay) / length
    v = (-x * ay + y * ax) / length
    pixel_size = 1.0 / length

    # The stalk: a short straight piece below the base.
    if -0.20 <= u <= 0.02 and abs(v) <= 0.8 * pixel_size:
        return "#"
    w = half_width(u)
    if abs(v) > w:
        return " "
    if abs(v) > w - 1.0 * pixel_size:
        return "."
    if abs(v) <= 0.55 * pixel_size:
        return "."
    veins = 3 if size >= 32 else 1
    for k in range(1, veins + 1):
        start = 0.12 + k / (veins + 1) * 0.62
        # A side vein leaves the midrib at start and bends towards the tip.
        along = start + abs(v) * 1.1
        if abs(u - along) <= 0.5 * pixel_size and abs(v) < w - 1.5 * pixel_size:
            return "."
    return "@" if v < 0 else "+"


def xpm(size, name):
    rows = ["".join(pixel(size, x, y) for x in range(size)) for y in range(size)]
    lines = ["/* XPM */", f"static const char* const {name}[] = {{",
             f'"{size} {size} {len(PALETTE)} 1",']
    lines += [f'"{c} c {colour}",' for c, colour in PALETTE]
    lines += [f'"{row}",' for row in rows[:-1]] + [f'"{rows[-1]}"', "};", ""]
    return "\n".join(lines)


def png(size):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    colours = {c: (0, 0, 0, 0) if colour == "None" else
               (int(colour[1:3], 16), int(colour[3:5], 16), int(colour[5:7], 16), 255)
               for c, colour in PALETTE}
    rows = b"".join(b"\0" + bytes(v for x in range(size) for v in colours[pixel(size, x, y)])
                    for y in range(size))
    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)  # 8-bit RGBA
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
            chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b""))


def main(argv):
    if len(argv) == 4 and argv[1] == "--png":
        with open(argv[3], "wb") as out:
            out.write(png(int(argv[2])))
        return 0
    if len(argv) != 3:
        sys.stderr.write(__doc__)
        return 2
    for path, size in ((argv[1], 32), (argv[2], 16)):
        with open(path, "w", encoding="ascii") as out:
            out.write(xpm(size, f"leaf_icon_{size}"))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
