#!/usr/bin/env python3
# SPDX-FileCopyrightText: The lork developers
# SPDX-License-Identifier: GPL-3.0-or-later
"""Draws the two handle pictures and the window icon of the game.

The drawings are ours and are committed; run this again only to change them:
    python3 tools/draw_pictures.py [FOLDER]
It writes pict/kol1.bmp, pict/kol2.bmp, the icon as ui/icons/lork-SIZE.png at every size a
desktop asks for, as ui/icons/lork.svg for any other size, and as ui/icons/lork.ico, the
icon of the Windows executable; into FOLDER in place of the source tree when it is given.
"""
import pathlib
import struct
import sys
import zlib

ROOT = pathlib.Path(__file__).resolve().parent.parent

GROUND = (192, 192, 192)
OUTLINE = (32, 32, 40)
BAR = (150, 110, 40)
HUB = (90, 90, 100)
SHINE = (230, 200, 120)

WIDTH, HEIGHT = 29, 23


def handle(standing):
    """Returns rows of RGB tuples, top row first, for one handle picture."""
    px = [[GROUND] * WIDTH for _ in range(HEIGHT)]
    cx, cy = WIDTH // 2, HEIGHT // 2
    if standing:
        x0, x1, y0, y1 = cx - 2, cx + 2, 1, HEIGHT - 2
    else:
        x0, x1, y0, y1 = 2, WIDTH - 3, cy - 2, cy + 2
    for y in range(y0, y1 + 1):
        for x in range(x0, x1 + 1):
            edge = x in (x0, x1) or y in (y0, y1)
            px[y][x] = OUTLINE if edge else BAR
    # A lighter stripe along the bar makes it read as metal.
    if standing:
        for y in range(y0 + 1, y1):
            px[y][x0 + 1] = SHINE
    else:
        for x in range(x0 + 1, x1):
            px[y0 + 1][x] = SHINE
    for y in range(HEIGHT):
        for x in range(WIDTH):
            d2 = (x - cx) ** 2 + (y - cy) ** 2
            if d2 <= 9:
                px[y][x] = HUB
            elif d2 <= 18:
                px[y][x] = OUTLINE
    return px


def write_bmp(path, px):
    h, w = len(px), len(px[0])
    stride = (w * 3 + 3) & ~3
    pixels = bytearray()
    for row in reversed(px):  # BMP rows run bottom up
        line = bytearray()
        for r, g, b in row:
            line += bytes((b, g, r))
        line += b"\0" * (stride - len(line))
        pixels += line
    header = struct.pack("<2sIHHI", b"BM", 54 + len(pixels), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, w, h, 1, 24, 0, len(pixels), 3780, 3780, 0, 0)
    path.write_bytes(header + info + pixels)


# The icon: a grey panel framed in black on white, with the sixteen handles as short
# black bars in the opening pattern of the lock.
PALETTE = [(255, 255, 255), (0, 0, 0), (192, 192, 192), (128, 128, 128)]
OPENING = ["1221", "1121", "2112", "2221"]  # rows top to bottom, "1" standing

# The drawing is laid out in whole pixels for each size, as a pixel icon is drawn by hand:
# the frame's margin, the frame and its shadow, the bars' thickness and length, the step
# from one bar to the next, and the panel between the frame and the bars before the first
# bar and after the last (the shadow counted in). At 32 px (and at any multiple of it)
# these are the lengths of the drawing itself. Below 32 a plain scale would give bars of a
# pixel and a half that blur or come out of unequal widths, so each of those sizes has
# lengths of its own that keep the bars apart, the standing ones taller than wide, and the
# panel around them.
LAYOUT_32 = dict(margin=2, frame=1, thickness=2, length=4, step=6, before=2, after=2)
HINTED = {
    16: dict(margin=0, frame=1, thickness=1, length=2, step=3, before=1, after=2),
    22: dict(margin=1, frame=1, thickness=1, length=3, step=4, before=1, after=2),
    24: dict(margin=1, frame=1, thickness=1, length=3, step=4, before=2, after=3),
    48: dict(margin=2, frame=2, thickness=3, length=6, step=9, before=3, after=4),
}
PNG_SIZES = (16, 22, 24, 32, 48, 64, 96, 128, 256, 512)
# Explorer and the taskbar take 16, 24, 32 and 48 px, and 256 px for large icons.
ICO_SIZES = (16, 24, 32, 48, 64, 128, 256)


def icon_rects(size):
    """The icon at SIZE px as rectangles (x, y, width, height, palette index) in pixels,
    painted in this order over the white ground."""
    if size in HINTED:
        lay = HINTED[size]
    elif size % 32 == 0:
        lay = {key: value * (size // 32) for key, value in LAYOUT_32.items()}
    else:
        raise ValueError(f"no layout for a {size} px icon")
    m, f, t, n = lay["margin"], lay["frame"], lay["thickness"], lay["length"]
    step, before, after = lay["step"], lay["before"], lay["after"]
    inner = before + 3 * step + n + after  # the panel inside the frame, its shadow in it
    outer = inner + 2 * f
    if 2 * m + outer > size:
        raise ValueError(f"the {size} px icon does not fit")
    rects = [(m, m, outer, outer, 1), (m + f, m + f, inner, inner, 2)]
    # A shadow inside the frame on the right and bottom.
    rects.append((m + f + inner - f, m + f, f, inner, 3))
    rects.append((m + f, m + f + inner - f, inner, f, 3))
    first = m + f + before
    for row, states in enumerate(OPENING):
        for col, state in enumerate(states):
            x, y = first + col * step, first + row * step
            across = (n - t) // 2  # the thin side centred in the cell
            if state == "1":
                rects.append((x + across, y, t, n, 1))
            else:
                rects.append((x, y + across, n, t, 1))
    return rects


def icon(size):
    """Rows of palette indices, top row first, of the icon at SIZE px."""
    px = [[0] * size for _ in range(size)]
    for x0, y0, w, h, index in icon_rects(size):
        for y in range(y0, y0 + h):
            for x in range(x0, x0 + w):
                px[y][x] = index
    return px


def write_svg(path):
    """The scalable icon: the 32 px drawing as rectangles, drawn with crisp edges so that
    at 64, 128 or 256 px it is the same picture as the PNG of that size."""
    def colour(index):
        return "#%02x%02x%02x" % PALETTE[index]

    lines = [
        '<?xml version="1.0" encoding="UTF-8"?>',
        "<!-- SPDX-FileCopyrightText: The lork developers -->",
        "<!-- SPDX-License-Identifier: GPL-3.0-or-later -->",
        "<!-- Drawn by tools/draw_pictures.py. -->",
        '<svg xmlns="http://www.w3.org/2000/svg" width="32" height="32" viewBox="0 0 32 32"'
        ' shape-rendering="crispEdges">',
        f'  <rect width="32" height="32" fill="{colour(0)}"/>',
    ]
    for x, y, w, h, index in icon_rects(32):
        lines.append(f'  <rect x="{x}" y="{y}" width="{w}" height="{h}" fill="{colour(index)}"/>')
    lines.append("</svg>")
    path.write_text("\n".join(lines) + "\n", encoding="utf-8")


def png(px, rgba=False):
    """A PNG of rows of palette indices: indexed, as the icons are installed, or with RGBA
    pixels, as Windows wants the large picture inside an .ico."""
    size = len(px)
    raw = bytearray()
    for row in px:
        raw.append(0)
        if rgba:
            for index in row:
                raw += bytes(PALETTE[index]) + b"\xff"
        else:
            raw += bytes(row)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    out = b"\x89PNG\r\n\x1a\n"
    if rgba:
        out += chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0))
    else:
        palette = PALETTE + [(0, 0, 0)] * (16 - len(PALETTE))
        out += chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 3, 0, 0, 0))
        out += chunk(b"PLTE", b"".join(bytes(c) for c in palette))
    out += chunk(b"IDAT", zlib.compress(bytes(raw), 9))
    out += chunk(b"IEND", b"")
    return out


def write_ico(path, sizes):
    """An .ico of the icon at each size. Up to 128 px as uncompressed 32-bit pictures,
    which every Windows reads: BITMAPINFOHEADER, BGRA rows bottom up, and an AND mask (all
    clear, the icon being opaque). At 256 px as a PNG, as Windows does since Vista: the
    same picture uncompressed would take a quarter of a megabyte."""
    pictures = []
    for size in sizes:
        px = icon(size)
        if size >= 256:
            pictures.append((size, png(px, rgba=True)))
            continue
        rows = bytearray()
        for row in reversed(px):
            for index in row:
                r, g, b = PALETTE[index]
                rows += bytes((b, g, r, 255))
        mask_stride = ((size + 31) // 32) * 4
        mask = bytes(mask_stride * size)
        # The height counts the colour rows and the mask rows together.
        header = struct.pack("<IiiHHIIiiII", 40, size, 2 * size, 1, 32, 0, len(rows) + len(mask),
                             0, 0, 0, 0)
        pictures.append((size, header + rows + mask))
    out = struct.pack("<HHH", 0, 1, len(pictures))
    offset = 6 + 16 * len(pictures)
    for size, data in pictures:
        # A width and height of 0 stand for 256.
        out += struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    for _, data in pictures:
        out += data
    path.write_bytes(out)


def main(root):
    (root / "pict").mkdir(parents=True, exist_ok=True)
    write_bmp(root / "pict" / "kol1.bmp", handle(standing=True))
    write_bmp(root / "pict" / "kol2.bmp", handle(standing=False))
    icons = root / "ui" / "icons"
    icons.mkdir(parents=True, exist_ok=True)
    for size in PNG_SIZES:
        (icons / f"lork-{size}.png").write_bytes(png(icon(size)))
    write_svg(icons / "lork.svg")
    write_ico(icons / "lork.ico", ICO_SIZES)


if __name__ == "__main__":
    # Another folder than the source tree, for a test to compare what it draws.
    main(pathlib.Path(sys.argv[1]) if len(sys.argv) > 1 else ROOT)
