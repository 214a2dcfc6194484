#!/usr/bin/python3
# SPDX-FileCopyrightText: The lork developers
# SPDX-License-Identifier: GPL-3.0-or-later
"""The committed pictures and icons are what tools/draw_pictures.py draws, and each form of
the icon is the same picture: every PNG size a desktop asks for, the SVG painted at every
multiple of 32 px that is drawn, and every picture in lork.ico, which must hold 16, 24, 32, 48 and 256 px
(256 as a PNG, as Windows reads it since Vista).
Usage: icons_test.py SOURCE_DIR
"""
import struct
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET
import zlib
from pathlib import Path

source = Path(sys.argv[1])
icons = source / "ui" / "icons"
failures = []
PNG_SIZES = (16, 22, 24, 32, 48, 64, 96, 128, 256, 512)
ICO_SIZES = {16, 24, 32, 48, 256}


def png_pixels(data):
    """Rows of (r, g, b) of a PNG as the drawing script writes them: 8 bits, indexed or
    RGBA, no interlace, rows unfiltered. Anything else is reported, not guessed at."""
    assert data[:8] == b"\x89PNG\r\n\x1a\n", "not a PNG"
    pos, chunks = 8, {}
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        crc = struct.unpack(">I", data[pos + 8 + length:pos + 12 + length])[0]
        assert zlib.crc32(kind + body) == crc, f"bad CRC in {kind}"
        chunks[kind] = chunks.get(kind, b"") + body
        pos += 12 + length
    width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", chunks[b"IHDR"])
    assert depth == 8 and interlace == 0 and colour in (3, 6), f"PNG kind {depth}/{colour}"
    raw = zlib.decompress(chunks[b"IDAT"])
    step = width if colour == 3 else width * 4
    rows = []
    for y in range(height):
        line = raw[y * (step + 1):(y + 1) * (step + 1)]
        assert line[0] == 0, "filtered row"
        if colour == 3:
            palette = chunks[b"PLTE"]
            rows.append([tuple(palette[3 * i:3 * i + 3]) for i in line[1:]])
        else:
            rows.append([tuple(line[1 + 4 * x:5 + 4 * x]) for x in range(width)])
    return rows


def svg_pixels(path, size):
    """The SVG painted at size px: it is made of rectangles on whole units of a 32-unit
    view, so at a multiple of 32 every pixel is one colour."""
    root = ET.parse(path).getroot()
    ns = "{http://www.w3.org/2000/svg}"
    assert root.tag == ns + "svg", root.tag
    assert root.get("viewBox") == "0 0 32 32", root.get("viewBox")
    scale = size // 32
    px = [[None] * size for _ in range(size)]
    for element in root:
        assert element.tag == ns + "rect", f"{element.tag} in the SVG"
        x, y = int(element.get("x", 0)), int(element.get("y", 0))
        w, h = int(element.get("width")), int(element.get("height"))
        fill = element.get("fill")
        colour = tuple(int(fill[i:i + 2], 16) for i in (1, 3, 5))
        for row in range(y * scale, (y + h) * scale):
            for col in range(x * scale, (x + w) * scale):
                px[row][col] = colour
    return px


# 1. What the script draws now is what is committed.
with tempfile.TemporaryDirectory() as scratch:
    subprocess.run([sys.executable, str(source / "tools" / "draw_pictures.py"), scratch],
                   check=True)
    drawn = sorted(p.relative_to(scratch) for p in Path(scratch).rglob("*") if p.is_file())
    for name in drawn:
        if (Path(scratch) / name).read_bytes() != (source / name).read_bytes():
            failures.append(f"{name} is not what tools/draw_pictures.py draws")
    for size in PNG_SIZES:
        if Path(f"ui/icons/lork-{size}.png") not in drawn:
            failures.append(f"tools/draw_pictures.py draws no {size} px icon")

# 2. Each PNG is its size, and the SVG is the same picture wherever it can be exactly.
pngs = {}
for size in PNG_SIZES:
    pixels = png_pixels((icons / f"lork-{size}.png").read_bytes())
    pngs[size] = pixels
    if (len(pixels), len(pixels[0])) != (size, size):
        failures.append(f"lork-{size}.png is {len(pixels[0])} x {len(pixels)}")
for size in (32, 64, 96, 128, 256, 512):
    if svg_pixels(icons / "lork.svg", size) != pngs[size]:
        failures.append(f"lork.svg at {size} px is not lork-{size}.png")

# 3. The Windows icon: its directory, and each picture the same as the PNG of its size.
ico = (icons / "lork.ico").read_bytes()
reserved, kind, count = struct.unpack("<HHH", ico[:6])
if (reserved, kind) != (0, 1):
    failures.append("lork.ico is not an icon file")
sizes = set()
compressed = set()
for entry in range(count):
    w, h, _, _, planes, bits, length, offset = struct.unpack(
        "<BBBBHHII", ico[6 + 16 * entry:22 + 16 * entry])
    size = w or 256
    sizes.add(size)
    if (w, h) != (size % 256, size % 256) or size not in pngs:
        failures.append(f"lork.ico holds a {w} x {h} picture")
        continue
    data = ico[offset:offset + length]
    if data[:8] == b"\x89PNG\r\n\x1a\n":
        compressed.add(size)
        pixels = png_pixels(data)
        picture = [[p[:3] for p in row] for row in pixels]
        opaque = all(p[3] == 255 for row in pixels for p in row)
    else:
        header = struct.unpack("<IiiHHIIiiII", data[:40])
        if header[:5] != (40, size, 2 * size, 1, 32):
            failures.append(f"lork.ico's {size} px picture has the header {header[:5]}")
            continue
        rows = data[40:40 + 4 * size * size]
        picture = [[(rows[i + 2], rows[i + 1], rows[i])
                    for i in range(4 * size * y, 4 * size * (y + 1), 4)]
                   for y in reversed(range(size))]
        opaque = all(rows[i + 3] == 255 for i in range(0, len(rows), 4))
    if picture != pngs[size] or not opaque:
        failures.append(f"lork.ico's {size} px picture is not lork-{size}.png")
if ICO_SIZES - sizes:
    failures.append(f"lork.ico lacks {sorted(ICO_SIZES - sizes)} px")
# Uncompressed, the 256 px picture alone would take a quarter of a megabyte.
if 256 in sizes and 256 not in compressed:
    failures.append("lork.ico's 256 px picture is not a PNG")

for failure in failures:
    print("FAIL:", failure, file=sys.stderr)
if failures:
    sys.exit(1)
print("the pictures and icons are as drawn, and every form of the icon is the same picture")
