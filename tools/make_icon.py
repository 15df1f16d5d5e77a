#!/usr/bin/env python3
"""Draws the installer's program icon (a shield, 32x32 and 16x16, 32-bit) as an .ico file."""
import struct
import sys


def shield_pixels(size):
    rows = []
    for y in range(size):
        row = []
        for x in range(size):
            u = (x + 0.5) / size - 0.5
            v = (y + 0.5) / size
            half = 0.40 if v < 0.55 else 0.40 * max(0.0, (1.0 - v) / 0.45)
            inside = 0.08 <= v <= 0.96 and abs(u) <= half
            if inside:
                edge = abs(u) > half - 1.5 / size or v < 0.08 + 1.5 / size
                b, g, r = (0x40, 0x30, 0x10) if edge else (0xE0, 0x9A, 0x1E)
                row.append((b, g, r, 0xFF))
            else:
                row.append((0, 0, 0, 0))
        rows.append(row)
    return rows


def image(size):
    rows = shield_pixels(size)
    header = struct.pack('<IiiHHIIiiII', 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    xor = b''.join(bytes(c for px in row for c in px) for row in reversed(rows))
    mask_row = ((size + 31) // 32) * 4
    and_mask = bytes(mask_row * size)
    return header + xor + and_mask


def main(out):
    sizes = [32, 16]
    images = [image(s) for s in sizes]
    data = struct.pack('<HHH', 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for s, img in zip(sizes, images):
        data += struct.pack('<BBBBHHII', s, s, 0, 0, 1, 32, len(img), offset)
        offset += len(img)
    data += b''.join(images)
    with open(out, 'wb') as f:
        f.write(data)


if __name__ == '__main__':
    main(sys.argv[1])
