#!/usr/bin/env python3
"""Fixture images for the toolkit tests, with pixel values the tests can predict.

Usage: make_fixtures.py SKIN_RC OUTPUT_FOLDER
Writes the images and som_fixtures.rc (the skin's resources plus these).
"""
import os
import struct
import sys
import zlib

sys.dont_write_bytecode = True  # nothing written into the source tree
sys.path.insert(0, os.path.join(os.path.dirname(__file__), '..', '..', 'tools'))
from make_skin import Image  # noqa: E402

# Nine-part strip: 2 cells of 30 x 20, split at x 8 / 20 and y 5 / 14.
NINE = dict(cw=30, ch=20, cells=2, x1=8, x2=20, y1=5, y2=14)


def nine_part():
    n = NINE
    img = Image(n['cw'] * n['cells'], n['ch'])
    for cell in range(n['cells']):
        for y in range(n['ch']):
            for x in range(n['cw']):
                col = 0 if x < n['x1'] else (1 if x < n['x2'] else 2)
                row = 0 if y < n['y1'] else (1 if y < n['y2'] else 2)
                if col != 1 and row != 1:
                    # Corners: every pixel different, so a stretched corner shows.
                    rgb = (x * 8, y * 12, 100 + cell * 100)
                else:
                    # Edges and middle: one colour per region, so stretching is exact.
                    rgb = (40 + col * 60, 40 + row * 60, 10 + cell * 100)
                img.px[y * img.width + cell * n['cw'] + x] = [rgb[0], rgb[1], rgb[2], 255]
    return img


ALPHA_PIXELS = [(200, 100, 50, 128), (255, 255, 255, 0), (10, 20, 30, 255), (255, 0, 0, 64)]


def alpha_png():
    img = Image(len(ALPHA_PIXELS), 1)
    img.px = [list(p) for p in ALPHA_PIXELS]
    return img


def alpha_bmp():
    """A 32-bit BI_RGB bitmap (bottom-up, one row) with straight alpha."""
    width = len(ALPHA_PIXELS)
    pixels = b''.join(bytes((b, g, r, a)) for r, g, b, a in ALPHA_PIXELS)
    info = struct.pack('<IiiHHIIiiII', 40, width, 1, 1, 32, 0, len(pixels), 2835, 2835, 0, 0)
    head = struct.pack('<2sIHHI', b'BM', 14 + len(info) + len(pixels), 0, 0, 14 + len(info))
    return head + info + pixels


def main(skin_rc, folder):
    os.makedirs(folder, exist_ok=True)
    folder = os.path.abspath(folder)
    files = {
        'nine.png': nine_part().png(),
        'alpha.png': alpha_png().png(),
        'alpha.bmp': alpha_bmp(),
    }
    for name, data in files.items():
        with open(os.path.join(folder, name), 'wb') as f:
            f.write(data)
    with open(skin_rc) as f:
        lines = f.read().splitlines()
    # The 125, 150 and 200 % sets, when the skin was drawn with them.
    sets_rc = os.path.join(os.path.dirname(skin_rc), 'sets.rc')
    if os.path.exists(sets_rc):
        with open(sets_rc) as f:
            lines += f.read().splitlines()
    lines += ['20001 PNG "%s/nine.png"' % folder, '20002 PNG "%s/alpha.png"' % folder,
              '20003 BITMAP "%s/alpha.bmp"' % folder,
              # Resources for a missing image: not an image at all.
              '20004 PNG "%s"' % skin_rc]
    with open(os.path.join(folder, 'som_fixtures.rc'), 'w') as f:
        f.write('\n'.join(lines) + '\n')


if __name__ == '__main__':
    main(sys.argv[1], sys.argv[2])
