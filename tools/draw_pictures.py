#!/usr/bin/env python3
# SPDX-FileCopyrightText: The lork developers
# SPDX-License-Identifier: GPL-3.0-or-later
"""Draws the two handle pictures and the window icon of the game.

The drawings are ours and are committed; run this again only to change them:
    python3 tools/draw_pictures.py
It writes pict/kol1.bmp, pict/kol2.bmp, ui/icons/lork-{32,64,128}.png and the same three
sizes as ui/icons/lork.ico, the icon of the Windows executable.
"""
import pathlib
import struct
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


def icon32():
    px = [[0] * 32 for _ in range(32)]
    for y in range(2, 30):
        for x in range(2, 30):
            edge = x in (2, 29) or y in (2, 29)
            px[y][x] = 1 if edge else 2
    for y in range(3, 29):
        px[y][28] = 3  # a shadow inside the frame on the right and bottom
    for x in range(3, 29):
        px[28][x] = 3
    for row, states in enumerate(OPENING):
        for col, state in enumerate(states):
            cx, cy = 7 + col * 6, 7 + row * 6
            if state == "1":
                cells = [(cx + dx, cy + dy) for dx in (-1, 0) for dy in range(-2, 2)]
            else:
                cells = [(cx + dx, cy + dy) for dx in range(-2, 2) for dy in (-1, 0)]
            for x, y in cells:
                px[y][x] = 1
    return px


def write_png(path, px, scale):
    size = len(px) * scale
    raw = bytearray()
    for row in px:
        line = bytearray([0])
        for index in row:
            line += bytes([index]) * scale
        raw += bytes(line) * scale

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    palette = PALETTE + [(0, 0, 0)] * (16 - len(PALETTE))
    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 3, 0, 0, 0))
    png += chunk(b"PLTE", b"".join(bytes(c) for c in palette))
    png += chunk(b"IDAT", zlib.compress(bytes(raw), 9))
    png += chunk(b"IEND", b"")
    path.write_bytes(png)


def write_ico(path, px, scales):
    """An .ico of the icon at each scale, as uncompressed 32-bit pictures, which every
    Windows reads: BITMAPINFOHEADER, BGRA rows bottom up, and an AND mask (all clear, the
    icon being opaque)."""
    pictures = []
    for scale in scales:
        size = len(px) * scale
        rows = bytearray()
        for row in reversed(px):
            line = bytearray()
            for index in row:
                r, g, b = PALETTE[index]
                line += bytes((b, g, r, 255)) * scale
            rows += bytes(line) * scale
        mask_stride = ((size + 31) // 32) * 4
        mask = bytes(mask_stride * size)
        # The height counts the colour rows and the mask rows together.
        header = struct.pack("<IiiHHIIiiII", 40, size, 2 * size, 1, 32, 0, len(rows) + len(mask),
                             0, 0, 0, 0)
        pictures.append((size, header + rows + mask))
    out = struct.pack("<HHH", 0, 1, len(pictures))
    offset = 6 + 16 * len(pictures)
    for size, data in pictures:
        out += struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    for _, data in pictures:
        out += data
    path.write_bytes(out)


def main():
    write_bmp(ROOT / "pict" / "kol1.bmp", handle(standing=True))
    write_bmp(ROOT / "pict" / "kol2.bmp", handle(standing=False))
    icons = ROOT / "ui" / "icons"
    icons.mkdir(parents=True, exist_ok=True)
    for scale in (1, 2, 4):
        write_png(icons / f"lork-{32 * scale}.png", icon32(), scale)
    write_ico(icons / "lork.ico", icon32(), (1, 2, 4))


if __name__ == "__main__":
    main()
