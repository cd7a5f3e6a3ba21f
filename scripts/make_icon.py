#!/usr/bin/env python3
"""Draws the program's icon (a settings folder with an arrow that carries it away) and
writes it as a Windows .ico with 16, 32 and 48 pixel images in 32-bit colour.

Usage: make_icon.py OUTPUT.ico
"""
import struct
import sys

SAMPLES = 4  # supersampling per axis, for smooth edges


def inside_rounded_rect(x, y, left, top, right, bottom, radius):
    if not (left <= x <= right and top <= y <= bottom):
        return False
    cx = min(max(x, left + radius), right - radius)
    cy = min(max(y, top + radius), bottom - radius)
    return (x - cx) ** 2 + (y - cy) ** 2 <= radius ** 2


def inside_polygon(x, y, points):
    result = False
    j = len(points) - 1
    for i, (xi, yi) in enumerate(points):
        xj, yj = points[j]
        if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
            result = not result
        j = i
    return result


def colour_at(u, v):
    """Colour (r, g, b, a) of the design at u, v in 0..1 (v downwards), or None."""
    outline = (96, 72, 0, 255)
    # Arrow in the lower right, over everything else.
    arrow = [(0.52, 0.66), (0.74, 0.66), (0.74, 0.56), (0.97, 0.78), (0.74, 1.0), (0.74, 0.90), (0.52, 0.90)]
    if inside_polygon(u, v, arrow):
        return (20, 90, 200, 255)
    # Folder front flap.
    if inside_rounded_rect(u, v, 0.04, 0.30, 0.88, 0.86, 0.05):
        if not inside_rounded_rect(u, v, 0.075, 0.335, 0.845, 0.825, 0.03):
            return outline
        shade = int(230 - 60 * (v - 0.3))
        return (255, shade, 40, 255)
    # Folder tab and back.
    if inside_rounded_rect(u, v, 0.04, 0.14, 0.42, 0.34, 0.04) or inside_rounded_rect(u, v, 0.04, 0.22, 0.88, 0.40, 0.04):
        return (214, 160, 20, 255)
    return None


def render(size):
    pixels = []
    for y in range(size):
        row = []
        for x in range(size):
            acc = [0, 0, 0, 0]
            for sy in range(SAMPLES):
                for sx in range(SAMPLES):
                    c = colour_at((x + (sx + 0.5) / SAMPLES) / size, (y + (sy + 0.5) / SAMPLES) / size)
                    if c:
                        acc[0] += c[0] * c[3]
                        acc[1] += c[1] * c[3]
                        acc[2] += c[2] * c[3]
                        acc[3] += c[3]
            n = SAMPLES * SAMPLES
            alpha = acc[3] // n
            if acc[3]:
                r, g, b = (acc[i] // acc[3] for i in range(3))
            else:
                r = g = b = 0
            row.append((r, g, b, alpha))
        pixels.append(row)
    return pixels


def bitmap_entry(size):
    pixels = render(size)
    header = struct.pack('<IiiHHIIiiII', 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    xor = bytearray()
    for row in reversed(pixels):  # bottom-up rows
        for r, g, b, a in row:
            xor += bytes((b, g, r, a))
    mask_stride = ((size + 31) // 32) * 4
    mask = bytearray()
    for row in reversed(pixels):
        bits = bytearray(mask_stride)
        for x, (_, _, _, a) in enumerate(row):
            if a == 0:
                bits[x // 8] |= 0x80 >> (x % 8)
        mask += bits
    return header + bytes(xor) + bytes(mask)


def main():
    sizes = [16, 32, 48]
    images = [bitmap_entry(s) for s in sizes]
    out = bytearray(struct.pack('<HHH', 0, 1, len(sizes)))
    offset = 6 + 16 * len(sizes)
    for size, data in zip(sizes, images):
        out += struct.pack('<BBBBHHII', size % 256, size % 256, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    for data in images:
        out += data
    with open(sys.argv[1], 'wb') as f:
        f.write(out)


if __name__ == '__main__':
    main()
