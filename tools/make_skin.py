#!/usr/bin/env python3
"""Draws the installer's skin: every PNG image the toolkit and the windows load, at
the sizes and cell counts their layouts are built on, plus the two small tray icons.

Usage: make_skin.py OUTPUT_FOLDER [--sets]
Writes <id>.png for every image, 509.ico and 510.ico, and skin.rc listing them all
(absolute paths) for programs that link the skin as resources. With --sets it also
draws every image at 125, 150 and 200 % into scaled-<dpi>/ and lists them in
sets.rc under their own ids (set_resource_id), for Installer.exe.

Everything is computed from the parameters below (one accent colour, greys, radii),
with anti-aliased edges from signed distances, so the look can be changed here.
The geometry is written at 100 %; px() turns a length into whole pixels at the
scale being drawn, rounded as the program rounds its own layout (halves up), so
frame lines and the split columns of the stretched images fall on whole pixels
and nothing is resampled.
"""
import math
import os
import struct
import sys
import zlib

# The scale being drawn (1.0 for the 96-DPI set); set by draw_set.
SCALE = 1.0


def px(length):
    """A 100 % length in whole pixels at SCALE: MulDiv(length, dpi, 96)."""
    return int(math.floor(length * SCALE + 0.5))


def sc(length):
    """A 100 % coordinate or width at SCALE, for anti-aliased shapes."""
    return length * SCALE


def line():
    """The width of a frame line: one pixel at 100 %, rounded as px() does."""
    return max(1, px(1))

# Deep enough that white text on it reads at 4.5:1 or more in every state a
# person can act in (the disabled face is exempt, as nothing can be done there).
ACCENT = (0x15, 0x65, 0xC0)        # calm blue; hover is lighter, pressed darker
ACCENT_HOVER = (0x1A, 0x6F, 0xD0)
ACCENT_PRESSED = (0x0F, 0x4F, 0x9C)
DISABLED_FILL = (0xC9, 0xCE, 0xD4)
# The outline that shows where a box or an outlined button is: 3:1 or more
# against the white and the light grey panels it stands on (3.8:1 and 3.5:1).
BORDER = (0x7A, 0x84, 0x8E)
TEXT_GREY = (0x70, 0x70, 0x70)
WHITE = (0xFF, 0xFF, 0xFF)
PANEL = (0xF4, 0xF6, 0xF8)
CLOSE_RED = (0xE8, 0x11, 0x23)
FRAME = (0xC4, 0xCC, 0xD4)
# The title band the white language name, close button and globe sit on.
BAND_TOP = (0x0F, 0x4F, 0x9C)
BAND_BOTTOM = ACCENT


class Image:
    """Straight (not premultiplied) RGBA pixels, rows top to bottom."""

    def __init__(self, width, height, fill=(0, 0, 0, 0)):
        self.width, self.height = width, height
        self.px = [list(fill) for _ in range(width * height)]

    def blend(self, x, y, rgb, alpha):
        """Source-over of colour rgb with coverage alpha (0..1) onto pixel (x, y)."""
        if alpha <= 0 or not (0 <= x < self.width and 0 <= y < self.height):
            return
        alpha = min(alpha, 1.0)
        dst = self.px[y * self.width + x]
        da = dst[3] / 255.0
        out_a = alpha + da * (1 - alpha)
        for i in range(3):
            dst[i] = int(round((rgb[i] * alpha + dst[i] * da * (1 - alpha)) / out_a))
        dst[3] = int(round(out_a * 255))

    def png(self, optimise=False):
        """The PNG file. optimise picks each row's filter by the smallest sum of
        its bytes (as signed values), which compresses gradients far better;
        the 100 % set keeps its plain rows so its bytes never change."""
        # Candidate streams: the per-row choice, then each filter for every row;
        # the one deflate packs smallest is kept.
        candidates = [bytearray() for _ in range(6 if optimise else 1)]
        previous = bytes(self.width * 4)
        for y in range(self.height):
            row = bytearray()
            for x in range(self.width):
                row.extend(self.px[y * self.width + x])
            if optimise:
                rows = filtered_rows(bytes(row), previous)
                kind, data = min(rows, key=lambda f: sum(b if b < 128 else 256 - b for b in f[1]))
                candidates[0].append(kind)
                candidates[0].extend(data)
                for kind, data in rows:
                    candidates[1 + kind].append(kind)
                    candidates[1 + kind].extend(data)
            else:
                candidates[0].append(0)
                candidates[0].extend(row)
            previous = bytes(row)

        def chunk(kind, data):
            return (struct.pack('>I', len(data)) + kind + data +
                    struct.pack('>I', zlib.crc32(kind + data) & 0xFFFFFFFF))

        if optimise:
            deflated = min((deflate(bytes(raw), strategy) for raw in candidates
                            for strategy in (zlib.Z_DEFAULT_STRATEGY, zlib.Z_FILTERED)), key=len)
        else:
            deflated = zlib.compress(bytes(candidates[0]), 9)
        head = struct.pack('>IIBBBBB', self.width, self.height, 8, 6, 0, 0, 0)
        return (b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', head) +
                chunk(b'IDAT', deflated) + chunk(b'IEND', b''))


def paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    if pa <= pb and pa <= pc:
        return a
    return b if pb <= pc else c


def deflate(data, strategy):
    """data as a zlib stream at the strongest level and memory use."""
    packer = zlib.compressobj(9, zlib.DEFLATED, 15, 9, strategy)
    return packer.compress(data) + packer.flush()


def filtered_rows(row, prev):
    """The row under each of PNG's five filters, as (filter type, bytes)."""
    n = len(row)
    left = lambda i: row[i - 4] if i >= 4 else 0
    upleft = lambda i: prev[i - 4] if i >= 4 else 0
    return [
        (0, row),
        (1, bytes((row[i] - left(i)) & 0xFF for i in range(n))),
        (2, bytes((row[i] - prev[i]) & 0xFF for i in range(n))),
        (3, bytes((row[i] - (left(i) + prev[i]) // 2) & 0xFF for i in range(n))),
        (4, bytes((row[i] - paeth(left(i), prev[i], upleft(i))) & 0xFF for i in range(n))),
    ]


def coverage(distance):
    """Pixel coverage from the signed distance of its centre to a shape's edge."""
    return max(0.0, min(1.0, 0.5 - distance))


def rounded_rect_distance(px, py, x0, y0, x1, y1, r):
    """Signed distance to the rounded rectangle's edge: negative inside, also
    for square corners (r 0), where a clamp to the inner rectangle would give 0
    everywhere inside and an outline would flood the whole shape."""
    hx, hy = (x1 - x0) / 2.0, (y1 - y0) / 2.0
    qx = abs(px - (x0 + hx)) - (hx - r)
    qy = abs(py - (y0 + hy)) - (hy - r)
    return math.hypot(max(qx, 0.0), max(qy, 0.0)) + min(max(qx, qy), 0.0) - r


def fill_rounded(img, x0, y0, x1, y1, r, rgb, alpha=1.0, ox=0):
    """Fills the rounded rectangle [x0, x1) x [y0, y1) of the cell at column ox."""
    for y in range(max(0, int(y0) - 1), min(img.height, int(y1) + 1)):
        for x in range(max(0, int(x0) - 1), min(img.width - ox, int(x1) + 1)):
            c = coverage(rounded_rect_distance(x + 0.5, y + 0.5, x0, y0, x1, y1, r))
            img.blend(ox + x, y, rgb, c * alpha)


def frame_rounded(img, x0, y0, x1, y1, r, rgb, ox=0):
    """An outline of the rounded rectangle, line() pixels wide."""
    h = line() / 2.0
    for y in range(max(0, int(y0) - 1), min(img.height, int(y1) + 1)):
        for x in range(max(0, int(x0) - 1), min(img.width - ox, int(x1) + 1)):
            d = rounded_rect_distance(x + 0.5, y + 0.5, x0 + h, y0 + h, x1 - h, y1 - h, r)
            img.blend(ox + x, y, rgb, coverage(abs(d) - h))


def stroke_line(img, ax, ay, bx, by, width, rgb, ox=0, oy=0):
    """An anti-aliased line segment with round ends."""
    lo_x, hi_x = int(min(ax, bx) - width) - 1, int(max(ax, bx) + width) + 2
    lo_y, hi_y = int(min(ay, by) - width) - 1, int(max(ay, by) + width) + 2
    dx, dy = bx - ax, by - ay
    length2 = dx * dx + dy * dy or 1e-9
    for y in range(lo_y, hi_y):
        for x in range(lo_x, hi_x):
            px, py = x + 0.5, y + 0.5
            t = max(0.0, min(1.0, ((px - ax) * dx + (py - ay) * dy) / length2))
            d = math.hypot(px - (ax + t * dx), py - (ay + t * dy)) - width / 2
            img.blend(ox + x, oy + y, rgb, coverage(d))


def disc(img, cx, cy, r, rgb, alpha=1.0):
    for y in range(int(cy - r) - 1, int(cy + r) + 2):
        for x in range(int(cx - r) - 1, int(cx + r) + 2):
            img.blend(x, y, rgb, coverage(math.hypot(x + 0.5 - cx, y + 0.5 - cy) - r) * alpha)


def ring(img, cx, cy, r, width, rgb):
    for y in range(int(cy - r - width) - 1, int(cy + r + width) + 2):
        for x in range(int(cx - r - width) - 1, int(cx + r + width) + 2):
            d = abs(math.hypot(x + 0.5 - cx, y + 0.5 - cy) - r) - width / 2
            img.blend(x, y, rgb, coverage(d))


def mix(a, b, t):
    return tuple(int(round(a[i] + (b[i] - a[i]) * t)) for i in range(3))


def shield(img, cx, top, size, rgb, alpha=1.0):
    """The product mark: a shield whose sides curve into a point."""
    for y in range(int(top), int(top + size * 1.15) + 1):
        for x in range(int(cx - size / 2) - 1, int(cx + size / 2) + 2):
            v = (y + 0.5 - top) / size
            half = size * (0.45 if v < 0.5 else 0.45 * max(0.0, 1 - ((v - 0.5) / 0.62) ** 1.6))
            d = max(abs(x + 0.5 - cx) - half, top - (y + 0.5))
            if v > 1.12:
                d = max(d, 0.6)
            img.blend(x, y, rgb, coverage(d) * alpha)


# --- the images -------------------------------------------------------------

def strip(cell_width, height, cells, draw):
    """cells faces side by side, each cell_width by height at 100 %."""
    cw = px(cell_width)
    img = Image(cw * cells, px(height))
    for n in range(cells):
        draw(img, n, n * cw, cw, img.height)
    return img


FACE_FILLS = [ACCENT, ACCENT_HOVER, ACCENT_PRESSED, DISABLED_FILL]


def accent_button(img, state, ox, cw, ch):
    fill_rounded(img, 0, 0, cw, ch, sc(4), FACE_FILLS[state], ox=ox)


def outline_button(img, state, ox, cw, ch):
    fill = [WHITE, (0xEA, 0xF4, 0xFD), (0xD3, 0xE7, 0xFA), PANEL][state]
    edge = [BORDER, ACCENT, ACCENT_PRESSED, (0xD6, 0xDA, 0xDF)][state]
    fill_rounded(img, 0, 0, cw, ch, sc(4), fill, ox=ox)
    frame_rounded(img, 0, 0, cw, ch, sc(4), edge, ox=ox)


def path_box(img, state, ox, cw, ch):
    edge = [BORDER, ACCENT, ACCENT_PRESSED, (0xD6, 0xDA, 0xDF)][state]
    fill_rounded(img, 0, 0, cw, ch, sc(3), WHITE if state != 3 else PANEL, ox=ox)
    frame_rounded(img, 0, 0, cw, ch, sc(3), edge, ox=ox)
    # The folder button in the right 30 pixels, which the path text never covers.
    for y in range(px(3), ch - px(3)):
        for k in range(line()):
            img.blend(ox + cw - px(31) + k, y, edge, 1.0)
    dots = [TEXT_GREY, ACCENT, ACCENT_PRESSED, DISABLED_FILL][state]
    for k in range(3):
        disc(img, ox + cw - sc(22) + k * sc(6.5), ch / 2, sc(1.4), dots)


def flat_icon_face(img, state, ox, cw, ch):
    if state in (1, 2):
        fill_rounded(img, 0, 0, cw, ch, sc(3), (0xE6, 0xEB, 0xF0) if state == 1 else (0xD5, 0xDC, 0xE3), ox=ox)


def glyph_colour(state):
    return [TEXT_GREY, ACCENT, ACCENT_PRESSED, DISABLED_FILL][state]


def chevron(up):
    def draw(img, state, ox, cw, ch):
        flat_icon_face(img, state, ox, cw, ch)
        c, mid = glyph_colour(state), ch / 2
        dy = sc(-2.5 if up else 2.5)
        stroke_line(img, cw / 2 - sc(4.5), mid - dy, cw / 2, mid + dy, sc(1.6), c, ox=ox)
        stroke_line(img, cw / 2, mid + dy, cw / 2 + sc(4.5), mid - dy, sc(1.6), c, ox=ox)
    return draw


def close_button(img, state, ox, cw, ch):
    if state in (1, 2):
        fill_rounded(img, 0, 0, cw, ch, sc(3), CLOSE_RED if state == 1 else (0xB8, 0x0D, 0x1C), ox=ox)
    # Normally on the main window's blue title band.
    c = WHITE if state in (0, 1, 2) else glyph_colour(3)
    a = sc(4)
    stroke_line(img, cw / 2 - a, ch / 2 - a, cw / 2 + a, ch / 2 + a, sc(1.5), c, ox=ox)
    stroke_line(img, cw / 2 + a, ch / 2 - a, cw / 2 - a, ch / 2 + a, sc(1.5), c, ox=ox)


def language_button(img, state, ox, cw, ch):
    flat_icon_face(img, state, ox, cw, ch)
    c = WHITE if state == 0 else glyph_colour(state)  # on the blue title band
    stroke_line(img, cw / 2 - sc(4), ch / 2 - sc(1.5), cw / 2, ch / 2 + sc(2.5), sc(1.5), c, ox=ox)
    stroke_line(img, cw / 2, ch / 2 + sc(2.5), cw / 2 + sc(4), ch / 2 - sc(1.5), sc(1.5), c, ox=ox)


def check_box(img, n, ox, cw, ch):
    group, state = divmod(n, 4)  # 0 unchecked, 1 checked, 2 indeterminate
    x0, y0, x1, y1 = px(1), px(1), px(16), px(16)
    if group == 1:
        fill = FACE_FILLS[state]
        fill_rounded(img, x0, y0, x1, y1, sc(3), fill, ox=ox)
        stroke_line(img, sc(4.5), sc(8.5), sc(7.5), sc(11.5), sc(1.8), WHITE, ox=ox)
        stroke_line(img, sc(7.5), sc(11.5), sc(12.5), sc(5.5), sc(1.8), WHITE, ox=ox)
        return
    fill = [WHITE, WHITE, (0xD3, 0xE7, 0xFA), PANEL][state]
    edge = [BORDER, ACCENT, ACCENT_PRESSED, (0xD6, 0xDA, 0xDF)][state]
    fill_rounded(img, x0, y0, x1, y1, sc(3), fill, ox=ox)
    frame_rounded(img, x0, y0, x1, y1, sc(3), edge, ox=ox)
    if group == 2:
        fill_rounded(img, px(5), px(5), px(12), px(12), sc(1), FACE_FILLS[state], ox=ox)


HEADER_HEIGHT = 44
# The message box's header band, which holds the logo (drawn at its top-left).
LOGO_BAND = 34


def main_background():
    # Columns: a 4-pixel left edge (x1 4) and the stretched body (x2 5, no right edge);
    # rows: header to y 290, the stretched band to 360, footer below.
    width, height, w = px(5), px(434), line()
    header, band, footer = px(HEADER_HEIGHT), px(290), px(360)
    img = Image(width, height)
    for y in range(height):
        if y < header:
            # The title band the white language name and the light glyphs sit on.
            rgb = mix(BAND_TOP, BAND_BOTTOM, y / float(header))
        elif y < band:
            rgb = mix((0xEA, 0xF3, 0xFC), WHITE, min(1.0, (y - header) / sc(160.0)))
        elif y < footer:
            rgb = WHITE
        else:
            rgb = PANEL
        for x in range(width):
            img.blend(x, y, rgb, 1.0)
        for k in range(w):
            img.blend(k, y, FRAME, 1.0)
    for x in range(width):
        for k in range(w):
            img.blend(x, footer + k, (0xE1, 0xE5, 0xEA), 1.0)
            img.blend(x, k, FRAME, 1.0)
            img.blend(x, height - 1 - k, FRAME, 1.0)
    return img


def framed_panel(width, height, header, radius=0, header_rgb=PANEL):
    """A white panel with a header band and a one-pixel frame. Square panels
    are opaque to their corners: the windows they fill are plain rectangles."""
    img = Image(width, height)
    fill_rounded(img, 0, 0, width, height, radius, WHITE)
    for y in range(min(header, height)):
        for x in range(width):
            c = coverage(rounded_rect_distance(x + 0.5, y + 0.5, 0, 0, width, height, radius))
            img.blend(x, y, header_rgb, c)
    if header:
        for x in range(width):
            for k in range(line()):
                img.blend(x, header - 1 - k, (0xE1, 0xE5, 0xEA), 1.0)
    frame_rounded(img, 0, 0, width, height, radius, FRAME)
    return img


def options_panel():
    # It unfolds under the main window's grey footer: a white body with the
    # footer's frame on its sides and bottom, so the grey labels on it read.
    width, height, w = px(5), px(98), line()
    img = Image(width, height, (0xFF, 0xFF, 0xFF, 0xFF))
    for y in range(height):
        for k in range(w):
            img.blend(k, y, FRAME, 1.0)
            img.blend(width - 1 - k, y, FRAME, 1.0)
    for x in range(width):
        for k in range(w):
            img.blend(x, height - 1 - k, FRAME, 1.0)
    return img


def shadow():
    # 20 pixels of soft shadow around a window, a little heavier below; inside
    # the window's place it is fully transparent so the window shows whatever it is.
    # The clear area is exactly the window's square frame (the shadow sits
    # above the window it is owned by, so any alpha there would shade it).
    img = Image(px(210), px(143))
    x0, y0, x1, y1 = px(20), px(20), px(190), px(123)
    for y in range(img.height):
        for x in range(img.width):
            if x0 <= x < x1 and y0 <= y < y1:
                continue
            d = max(0.0, rounded_rect_distance(x + 0.5, y + 0.5, x0, y0 + sc(2), x1, y1 + sc(2), sc(6)))
            a = 0.22 * math.exp(-(d / sc(7.0)) ** 2 * 1.6)
            img.blend(x, y, (0x10, 0x20, 0x30), a)
    return img


def banner(variant):
    width, height = px(234), px(146)
    img = Image(width, height)
    top = [(0x1E, 0x88, 0xE5), (0x1B, 0x7C, 0xD0), (0x22, 0x90, 0xD8), (0x1A, 0x70, 0xC8)][variant]
    fill_rounded(img, 0, 0, width, height, sc(8), WHITE)
    for y in range(height):
        rgb = mix(top, (0x7C, 0xC3, 0xF5), y / float(height - 1))
        for x in range(width):
            c = coverage(rounded_rect_distance(x + 0.5, y + 0.5, 0, 0, width, height, sc(8)))
            img.blend(x, y, rgb, c)
    for r in (70, 52):
        ring(img, sc(117), sc(73), sc(r), sc(1.2), mix(top, WHITE, 0.35))
    shield(img, sc(117), sc(38), sc(54), WHITE)
    shield(img, sc(117), sc(46), sc(38), top)
    stroke_line(img, sc(106), sc(74), sc(114), sc(82), sc(3.2), WHITE)
    stroke_line(img, sc(114), sc(82), sc(129), sc(64), sc(3.2), WHITE)
    return img


def arc(img, cx, cy, r, width, rgb, start, end):
    """An anti-aliased circular arc with round ends, from angle start to end
    (degrees, counter-clockwise from three o'clock, y pointing down)."""
    a0, a1 = math.radians(start), math.radians(end)
    ends = [(cx + r * math.cos(a), cy - r * math.sin(a)) for a in (a0, a1)]
    for y in range(int(cy - r - width) - 1, int(cy + r + width) + 2):
        for x in range(int(cx - r - width) - 1, int(cx + r + width) + 2):
            px, py = x + 0.5, y + 0.5
            angle = math.atan2(cy - py, px - cx) % (2 * math.pi)
            inside = (angle - a0) % (2 * math.pi) <= (a1 - a0) % (2 * math.pi) or end - start >= 360
            if inside:
                d = abs(math.hypot(px - cx, py - cy) - r) - width / 2
            else:
                d = min(math.hypot(px - ex, py - ey) for ex, ey in ends) - width / 2
            img.blend(x, y, rgb, coverage(d))


# The wordmark's letters, drawn with one pen on a baseline: a geometric sans
# in the proportions of the skin's face (x-height 0.7 of the capitals).
def wordmark(img, x, baseline, cap, rgb, pen=2.0):
    xh = cap * 0.7
    r = xh / 2 - pen / 2
    mid = baseline - xh / 2

    def letter_n_cap(x):
        stroke_line(img, x, baseline, x, baseline - cap, pen, rgb)
        stroke_line(img, x, baseline - cap, x + cap * 0.72, baseline, pen, rgb)
        stroke_line(img, x + cap * 0.72, baseline, x + cap * 0.72, baseline - cap, pen, rgb)
        return cap * 0.72

    def letter_o(x):
        ring(img, x + r, mid, r, pen, rgb)
        return 2 * r

    def letter_r(x):
        stroke_line(img, x, baseline, x, baseline - xh + pen / 2, pen, rgb)
        arc(img, x + r * 0.9, mid + r * 0.15, r * 0.9, pen, rgb, 60, 180)
        return r * 1.45

    def letter_v(x):
        w = xh * 0.9
        stroke_line(img, x, baseline - xh + pen / 2, x + w / 2, baseline - pen / 2, pen, rgb)
        stroke_line(img, x + w / 2, baseline - pen / 2, x + w, baseline - xh + pen / 2, pen, rgb)
        return w

    def letter_a(x):
        ring(img, x + r, mid, r, pen, rgb)
        stroke_line(img, x + 2 * r, baseline - xh + pen / 2, x + 2 * r, baseline - pen / 2, pen, rgb)
        return 2 * r

    def letter_l(x):
        stroke_line(img, x, baseline - cap - sc(0.5), x, baseline - pen / 2, pen, rgb)
        return 0

    def letter_e(x):
        arc(img, x + r, mid, r, pen, rgb, 0, 320)
        stroke_line(img, x + pen / 2, mid, x + 2 * r, mid, pen * 0.9, rgb)
        return 2 * r

    gap = cap * 0.26
    for draw in (letter_n_cap, letter_o, letter_r, letter_v, letter_a, letter_l, letter_e):
        x += draw(x) + gap + pen / 2
    return x


def logo(variant):
    # The mark and the name, drawn to sit inside the message box's header band.
    img = Image(px(188), px(32))
    tint = ACCENT if variant == 0 else ACCENT_PRESSED
    shield(img, sc(18), sc(5), sc(20), tint)
    stroke_line(img, sc(13.8), sc(15), sc(16.8), sc(18), sc(2.0), WHITE)
    stroke_line(img, sc(16.8), sc(18), sc(22.3), sc(11), sc(2.0), WHITE)
    wordmark(img, sc(36), sc(23), sc(14), (0x22, 0x2A, 0x33), pen=sc(2.0))
    return img


def globe():
    img = Image(px(18), px(18))
    c = WHITE  # on the blue title band
    ring(img, sc(9), sc(9), sc(7), sc(1.2), c)
    for y in range(img.height):
        for x in range(img.width):
            d = abs(math.hypot((x + 0.5 - sc(9)) * 2.2, y + 0.5 - sc(9)) - sc(7)) - sc(0.6) * 2.2
            img.blend(x, y, c, coverage(d / 2.2) * 0.9)
    stroke_line(img, sc(2.5), sc(9), sc(15.5), sc(9), sc(1.1), c)
    return img


def fill_triangle(img, points, rgb, ox=0):
    """A filled triangle (points clockwise on the screen), anti-aliased by the
    distance to its nearest edge."""
    edges = []
    for i in range(3):
        (ax, ay), (bx, by) = points[i], points[(i + 1) % 3]
        length = math.hypot(bx - ax, by - ay)
        edges.append((ax, ay, (by - ay) / length, -(bx - ax) / length))
    xs = [p[0] for p in points]
    ys = [p[1] for p in points]
    for y in range(int(min(ys)) - 1, int(max(ys)) + 2):
        for x in range(int(min(xs)) - 1, int(max(xs)) + 2):
            d = max((x + 0.5 - ax) * nx + (y + 0.5 - ay) * ny for ax, ay, nx, ny in edges)
            img.blend(ox + x, y, rgb, coverage(d))


# The kinds of message, each in a colour of its own that its white or dark
# mark reads on at 4.5:1 or more.
WARNING_AMBER = (0xF2, 0xB1, 0x1B)
WARNING_MARK = (0x22, 0x2A, 0x33)
ERROR_RED = (0xC4, 0x2B, 0x1C)


def message_icon_face(img, kind, ox, cw, ch):
    """0 information (an i on the accent), 1 warning (an ! on amber), 2 error
    (a cross on red)."""
    if kind == 0:
        disc(img, ox + sc(25), sc(25), sc(22), ACCENT)
        disc(img, ox + sc(25), sc(14.5), sc(3), WHITE)
        fill_rounded(img, sc(22), sc(20.5), sc(28), sc(37), sc(2), WHITE, ox=ox)
    elif kind == 1:
        fill_triangle(img, [(ox + sc(25), sc(4)), (ox + sc(48), sc(45)), (ox + sc(2), sc(45))],
                      WARNING_AMBER)
        fill_rounded(img, sc(22.5), sc(16), sc(27.5), sc(33), sc(2), WARNING_MARK, ox=ox)
        disc(img, ox + sc(25), sc(38.5), sc(2.8), WARNING_MARK)
    else:
        disc(img, ox + sc(25), sc(25), sc(22), ERROR_RED)
        stroke_line(img, sc(17), sc(17), sc(33), sc(33), sc(5), WHITE, ox=ox)
        stroke_line(img, sc(33), sc(17), sc(17), sc(33), sc(5), WHITE, ox=ox)


def message_icon():
    return strip(50, 50, 3, message_icon_face)


def progress(fill):
    img = Image(px(552), px(6))
    for y in range(img.height):
        for x in range(img.width):
            rgb = mix(ACCENT, ACCENT_HOVER, x / float(img.width - 1)) if fill else (0xE1, 0xE6, 0xEB)
            img.blend(x, y, rgb, 1.0)
    return img


def icon_file(gray):
    """A .ico of the mark (the tray icon and its blink) at the small icon's size
    for 100, 125, 150 and 200 % (16, 20, 24, 32), so the tray shows it unscaled."""
    entries = []
    for size in (16, 20, 24, 32):
        img = Image(size, size)
        shield(img, size / 2, size * 0.06, size * 0.8, DISABLED_FILL if gray else ACCENT)
        rows = b''.join(bytes(c for p in img.px[y * size:(y + 1) * size] for c in (p[2], p[1], p[0], p[3]))
                        for y in reversed(range(size)))
        mask = bytes(((size + 31) // 32) * 4 * size)
        head = struct.pack('<IiiHHIIiiII', 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
        entries.append((size, head + rows + mask))
    out = struct.pack('<HHH', 0, 1, len(entries))
    offset = 6 + 16 * len(entries)
    for size, data in entries:
        out += struct.pack('<BBBBHHII', size, size, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    return out + b''.join(data for _, data in entries)


IMAGES = {
    10022: main_background,
    10023: options_panel,
    10015: lambda: framed_panel(px(100), px(50), px(LOGO_BAND)),
    10005: shadow,
    10003: lambda: strip(20, 17, 12, check_box),
    10025: lambda: strip(206, 36, 4, accent_button),
    10026: lambda: strip(22, 16, 4, chevron(False)),
    10032: lambda: strip(22, 16, 4, chevron(True)),
    10019: lambda: strip(22, 22, 4, close_button),
    10031: lambda: strip(400, 22, 4, path_box),
    10027: lambda: strip(22, 22, 4, language_button),
    10016: lambda: strip(45, 30, 4, outline_button),
    10020: globe,
    10018: message_icon,
    10021: lambda: framed_panel(px(234), px(146), 0, radius=sc(8)),
    10101: lambda: banner(0),
    10102: lambda: banner(1),
    10103: lambda: banner(2),
    10104: lambda: banner(3),
    10105: lambda: logo(0),
    10106: lambda: logo(1),
    507: lambda: progress(True),
    508: lambda: progress(False),
}


# The sets beyond 100 %: (dpi, folder name). Their ids are set_resource_id's.
SETS = [(120, 'scaled-120'), (144, 'scaled-144'), (192, 'scaled-192')]
SET_OFFSETS = {96: 0, 120: 30000, 144: 40000, 192: 50000}


def set_resource_id(rid, dpi):
    """The id of image rid in the set for dpi, as the program computes it
    (SkinSetResourceId): 507 and 508 move up to 10507 and 10508 first, then
    every set lies at its own offset (40001-40508, 50001-50508, 60001-60508)."""
    offset = SET_OFFSETS[dpi]
    if offset == 0:
        return rid
    return (rid + 10000 if rid < 10000 else rid) + offset


def draw_set(folder, dpi):
    """Draws every image at dpi into folder; returns the resource script lines."""
    global SCALE
    SCALE = dpi / 96.0
    os.makedirs(folder, exist_ok=True)
    lines = []
    for rid, make in sorted(IMAGES.items()):
        path = os.path.join(folder, '%d.png' % rid)
        with open(path, 'wb') as f:
            f.write(make().png(optimise=dpi != 96))
        lines.append('%d PNG "%s"' % (set_resource_id(rid, dpi), path))
    SCALE = 1.0
    return lines


def main(folder, sets=False):
    os.makedirs(folder, exist_ok=True)
    folder = os.path.abspath(folder)
    lines = draw_set(folder, 96)
    if sets:
        scaled = []
        for dpi, name in SETS:
            scaled += draw_set(os.path.join(folder, name), dpi)
        with open(os.path.join(folder, 'sets.rc'), 'w') as f:
            f.write('\n'.join(scaled) + '\n')
    for rid, gray in ((509, False), (510, True)):
        path = os.path.join(folder, '%d.ico' % rid)
        with open(path, 'wb') as f:
            f.write(icon_file(gray))
        lines.append('%d ICON "%s"' % (rid, path))
    with open(os.path.join(folder, 'skin.rc'), 'w') as f:
        f.write('\n'.join(lines) + '\n')


if __name__ == '__main__':
    main(sys.argv[1], '--sets' in sys.argv[2:])
