#!/usr/bin/env python3
"""Writes the program icon, resources/Pellu.ico: a teal disc with a white
card on it, at 16, 32 and 48 pixels, each a 32-bit image with its AND mask.
Run from the repository root: python3 tools/icon/make-icon.py"""
import struct
import sys

TEAL = (0x1F, 0x8A, 0x84)
WHITE = (0xFF, 0xFF, 0xFF)


def pixel(size, x, y):
    """(r, g, b, a) of the pixel at x, y (top row 0)."""
    c = (size - 1) / 2
    dx, dy = x - c, y - c
    if dx * dx + dy * dy > (size / 2) ** 2:
        return (0, 0, 0, 0)
    # The card: a white rectangle, a little taller than wide.
    if abs(dx) <= size * 0.2 and abs(dy) <= size * 0.26:
        return WHITE + (0xFF,)
    return TEAL + (0xFF,)


def image(size):
    """The BITMAPINFOHEADER, the bottom-up BGRA rows and the AND mask."""
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    rows = bytearray()
    mask = bytearray()
    mask_stride = ((size + 31) // 32) * 4
    for y in reversed(range(size)):
        bits = bytearray(mask_stride)
        for x in range(size):
            r, g, b, a = pixel(size, x, y)
            rows += bytes((b, g, r, a))
            if a == 0:
                bits[x // 8] |= 0x80 >> (x % 8)
        mask += bits
    return header + bytes(rows) + bytes(mask)


def main(path):
    sizes = (16, 32, 48)
    images = [image(s) for s in sizes]
    out = bytearray(struct.pack("<HHH", 0, 1, len(sizes)))
    offset = 6 + 16 * len(sizes)
    for size, data in zip(sizes, images):
        out += struct.pack("<BBBBHHII", size, size, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    for data in images:
        out += data
    with open(path, "wb") as f:
        f.write(out)


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "resources/Pellu.ico")
