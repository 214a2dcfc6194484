#!/usr/bin/env python3
# SPDX-FileCopyrightText: The lork developers
# SPDX-License-Identifier: GPL-3.0-or-later
"""Plays the Windows zip as a player would, under wine on the X display it is given.

    windows/zip_test.py ZIP

The zip is unpacked into a new folder and lork.exe started there through wine's "start",
as Explorer starts a program on a double click, in a wine folder of its own. Then:
lork.exe is a windowed program and no console window comes up beside it; the window shows
the opening pattern; a click on a handle flips its column and its row on the screen, and
pict/code.dat holds the board shown, 16 lines of 48 bytes with CR LF; a second click does
it again, so the save replaced the file it made. The screen is read with xwd and the
handles found by their pictures, pict/kol1.bmp and pict/kol2.bmp of the zip. Then the
session ends as at a log-out (wineboot --end-session): the game ends, and takes its claim
of the folder, pict/code.dat.lock, with it. The zip is unpacked into a folder named in
Cyrillic, as a player's may be.

Before it plays: the zip carries the game's source, the release tarball in source/;
lork.exe carries a manifest (made for Windows 10 and 11, sharp at every screen's scale,
long paths) and its version in Russian with a copyright line; every text is a .txt with
CR LF line ends, and SOURCES.txt names the zip of sources that goes beside this one.
"""
import os
import pathlib
import shutil
import struct
import subprocess
import sys
import tarfile
import tempfile
import time
import zipfile

TITLE = "Открыть лорк!"
WIDTH, HEIGHT = 29, 23
# Handle N's place in its frame, in twips (15 to a pixel), and the opening pattern.
GRID = [(600, 2880), (600, 2160), (600, 1440), (600, 720), (1320, 720), (2160, 720),
        (3000, 720), (1320, 1440), (1320, 2160), (1320, 2880), (2160, 1440), (2160, 2160),
        (2160, 2880), (3000, 1440), (3000, 2160), (3000, 2880)]
OPENING = "2211221112212121"


def fail(message):
    sys.exit("zip_test.py: " + message)


def pe_subsystem(path):
    data = path.read_bytes()
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    if data[pe:pe + 4] != b"PE\0\0":
        fail(f"{path.name} is no Windows program")
    # The optional header follows the 20-byte file header; Subsystem is at its offset 68.
    return struct.unpack_from("<H", data, pe + 24 + 68)[0]


def pe_resources(data):
    """The resources of a PE file, as {(type, name): bytes}, the first language of each."""
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    sections, optional_size = struct.unpack_from("<H12xH", data, pe + 6)
    optional = pe + 24
    # PE32+: the data directories start at 112; the resource table is the third.
    rva, _ = struct.unpack_from("<II", data, optional + 112 + 2 * 8)
    table = optional + optional_size
    for n in range(sections):
        _, size, address, raw_size, raw = struct.unpack_from("<8sIIII", data, table + 40 * n)
        if address <= rva < address + max(size, raw_size):
            base, delta = raw + rva - address, address - raw
            break
    else:
        fail("lork.exe has no resources")

    def entries(offset):
        named, numbered = struct.unpack_from("<12xHH", data, base + offset)
        for k in range(named + numbered):
            key, target = struct.unpack_from("<II", data, base + offset + 16 + 8 * k)
            yield key, target

    found = {}
    for kind, types in entries(0):
        for name, names in entries(types & 0x7FFFFFFF):
            for _, leaf in entries(names & 0x7FFFFFFF):
                at, length = struct.unpack_from("<II", data, base + leaf)
                found[(kind, name)] = data[at - delta:at - delta + length]
                break
    return found


def check_exe(path):
    resources = pe_resources(path.read_bytes())
    manifest = resources.get((24, 1))
    if manifest is None:
        fail("lork.exe has no manifest (resource 1 of type 24)")
    for needed in (b'<supportedOS Id="{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"/>',
                   b">PerMonitorV2</dpiAwareness>", b">true</longPathAware>",
                   b'<requestedExecutionLevel level="asInvoker"'):
        if needed not in manifest:
            fail(f"lork.exe's manifest lacks {needed.decode()}")
    version = resources.get((16, 1))
    if version is None:
        fail("lork.exe has no version resource")
    for key, value in (("FileDescription", "Лорк — головоломка «замок с шестнадцатью ручками»"),
                       ("LegalCopyright", "© The lork developers, GPL-3.0-or-later")):
        # The key and its value, UTF-16 with a terminating zero each, the value aligned to
        # four bytes.
        at = version.find(f"{key}\0".encode("utf-16-le"))
        if at < 0:
            fail(f"lork.exe's version has no {key}")
        start = at + 2 * (len(key) + 1)
        start += (4 - start % 4) % 4
        end = version.find(b"\0\0", start)
        while end >= 0 and (end - start) % 2:
            end = version.find(b"\0\0", end + 1)
        shown = version[start:end].decode("utf-16-le")
        if shown != value:
            fail(f"lork.exe's {key} is \"{shown}\", not \"{value}\"")
    print("lork.exe has its manifest and its version in Russian")


def check_texts(game, zip_name):
    for path in sorted(game.rglob("*")):
        relative = path.relative_to(game).as_posix()
        if relative.startswith("licenses/") and path.is_file() \
                and path.suffix not in (".txt", ".cmake"):
            fail(f"{relative} is a text without .txt, which a double click would not open")
        if path.suffix == ".txt":
            text = path.read_bytes()
            if text.count(b"\n") != text.count(b"\r\n") or text.count(b"\r") != text.count(b"\r\n"):
                fail(f"{relative} has line ends other than CR LF")
    sources = (game / "licenses" / "SOURCES.txt").read_text(encoding="utf-8")
    wanted = zip_name[:-len(".zip")] + "-sources.zip"
    if wanted not in sources:
        fail(f"licenses/SOURCES.txt does not name {wanted}")
    print(f"every text is a .txt with CR LF, and SOURCES.txt names {wanted}")


def read_bmp(path):
    data = path.read_bytes()
    offset, = struct.unpack_from("<I", data, 10)
    width, height, _, bits = struct.unpack_from("<iiHH", data, 18)
    if bits != 24:
        fail(f"{path} is not a 24-bit picture")
    stride = (width * 3 + 3) & ~3
    rows = []
    for y in range(abs(height)):
        row_y = abs(height) - 1 - y if height > 0 else y
        start = offset + row_y * stride
        rows.append([tuple(data[start + 3 * x + 2 - c] for c in range(3)) for x in range(width)])
    return rows


def grab(window):
    """The window's pixels as rows of (r, g, b), read from an xwd dump."""
    dump = subprocess.run(["xwd", "-silent", "-id", window], check=True,
                          stdout=subprocess.PIPE).stdout
    (header_size, _, form, depth, width, height, _, byte_order, _, _, _, bits_per_pixel,
     bytes_per_line, _, red_mask, green_mask, blue_mask, _, _, ncolors) = struct.unpack_from(
        ">20I", dump, 0)[:20]
    if form != 2 or bits_per_pixel != 32:
        fail(f"xwd gave a picture of format {form} with {bits_per_pixel} bits a pixel")
    pixels = dump[header_size + 12 * ncolors:]
    order = "<" if byte_order == 0 else ">"

    def shift(mask):
        return (mask & -mask).bit_length() - 1

    shifts = [shift(m) for m in (red_mask, green_mask, blue_mask)]
    rows = []
    for y in range(height):
        line = struct.unpack_from(f"{order}{width}I", pixels, y * bytes_per_line)
        rows.append([tuple((p >> s) & 0xFF for s in shifts) for p in line])
    return rows


def states_on(screen, pictures):
    """The sixteen states the window shows, and where its frame is: the frame's corner is
    wherever all sixteen handles show one of the two pictures."""
    height, width = len(screen), len(screen[0])

    def state_at(x, y):
        for state, picture in pictures.items():
            if all(screen[y + dy][x:x + WIDTH] == picture[dy] for dy in range(HEIGHT)):
                return state
        return None

    for fy in range(0, height - 200):
        for fx in range(0, width - 250):
            first = state_at(fx + GRID[0][0] // 15, fy + GRID[0][1] // 15)
            if first is None:
                continue
            states = [state_at(fx + left // 15, fy + top // 15) for left, top in GRID]
            if None not in states:
                return "".join(states), (fx, fy)
    return None, None


def turned(board, n):
    left, top = GRID[n - 1]
    flipped = list(board)
    for k, (l, t) in enumerate(GRID):
        if l == left or t == top:
            flipped[k] = "1" if flipped[k] == "2" else "2"
    return "".join(flipped)


def wait_for(what, check, seconds):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        result = check()
        if result:
            return result
        time.sleep(0.5)
    fail(f"gave up waiting for {what} after {seconds} s")


def xdotool(*arguments):
    return subprocess.run(["xdotool", *arguments], stdout=subprocess.PIPE,
                          stderr=subprocess.DEVNULL, text=True).stdout.split()


def main(argv):
    if len(argv) != 2:
        sys.exit(__doc__)
    if not os.environ.get("DISPLAY"):
        fail("needs an X display (run it under xvfb-run)")
    started = time.monotonic()
    scratch = pathlib.Path(tempfile.mkdtemp(prefix="lork-zip-test-"))
    env = {k: v for k, v in os.environ.items() if not k.startswith(("QT_", "WINEQT_"))}
    # wine names files in the Unix locale's character set, which must be UTF-8 for the
    # folder below.
    env.pop("LANGUAGE", None)
    env.update(WINEPREFIX=str(scratch / "wine"), WINEDEBUG="-all",
               WINEDLLOVERRIDES="mscoree,mshtml=", LC_ALL="C.UTF-8")
    try:
        unpacked = scratch / "Игры"
        with zipfile.ZipFile(argv[1]) as archive:
            archive.extractall(unpacked)
        folders = list(unpacked.iterdir())
        if len(folders) != 1 or not (folders[0] / "lork.exe").is_file():
            fail("the zip holds no single folder with lork.exe in it")
        game = folders[0]
        if pe_subsystem(game / "lork.exe") != 2:
            fail("lork.exe is a console program; it must be a windowed one")
        print("lork.exe is a windowed program")
        tarballs = list((game / "source").glob("lork-*.tar.xz"))
        if len(tarballs) != 1:
            fail("the zip holds no single source tarball in source/")
        top = tarballs[0].name[:-len(".tar.xz")]
        with tarfile.open(tarballs[0]) as tarball:
            if f"{top}/CMakeLists.txt" not in tarball.getnames():
                fail(f"source/{tarballs[0].name} holds no {top}/CMakeLists.txt")
        print(f"the game's source is in source/{tarballs[0].name}")
        check_exe(game / "lork.exe")
        check_texts(game, pathlib.Path(argv[1]).name)
        pictures = {"1": read_bmp(game / "pict" / "kol1.bmp"),
                    "2": read_bmp(game / "pict" / "kol2.bmp")}

        subprocess.run(["wineboot", "--init"], env=env, check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        subprocess.run(["wineserver", "-w"], env=env, check=True)
        # As Explorer does: a console program would get a console window of its own.
        subprocess.run(["wine", "start", "/d", str(game), "/unix", str(game / "lork.exe")],
                       env=env, check=True, cwd=game)
        window = wait_for("the game's window",
                          lambda: xdotool("search", "--onlyvisible", "--name", f"^{TITLE}$"), 90)
        if len(window) != 1:
            fail(f"{len(window)} windows are called {TITLE}")
        window = window[0]
        time.sleep(2)
        others = [w for w in xdotool("search", "--onlyvisible", "--name", ".") if w != window]
        names = [" ".join(xdotool("getwindowname", w)) for w in others]
        # Wine's own desktop window, where there is one, is no window of the game's.
        names = [n for n in names if n and n != "Default - Wine desktop"]
        if names:
            fail(f"more windows than the game's came up: {names}")
        print(f"the window came up alone, {time.monotonic() - started:.0f} s after the start")

        board, frame = wait_for("the handles", lambda: (lambda r: r if r[0] else None)(
            states_on(grab(window), pictures)), 30)
        if board != OPENING:
            fail(f"the window shows {board}, not the opening pattern {OPENING}")
        print(f"the window shows the opening pattern, its frame at {frame}")

        code = game / "pict" / "code.dat"
        for n in (8, 14):
            want = turned(board, n)
            left, top = GRID[n - 1]
            x, y = frame[0] + left // 15 + WIDTH // 2, frame[1] + top // 15 + HEIGHT // 2
            xdotool("mousemove", "--window", window, str(x), str(y), "click", "1")
            board = wait_for(f"the turn of handle {n} on the screen", lambda: (
                lambda s: s if s == want else None)(states_on(grab(window), pictures)[0]), 30)
            expected = b"".join(state.encode() + b"\r\n" for state in want)
            saved = wait_for(f"{code.name} after the turn of handle {n}", lambda: (
                lambda b: b if b == expected else None)(code.read_bytes() if code.exists() else b""), 10)
            print(f"a click on handle {n} flipped its column and row: {want}; "
                  f"{code.name} holds it in {len(saved)} bytes with CR LF")

        # A log-out: the game ends as a closed window ends it, and frees its folder.
        claim = game / "pict" / "code.dat.lock"
        if not claim.exists():
            fail(f"the game holds no claim, {claim.name}, while it plays")
        subprocess.run(["wineboot", "--end-session"], env=env, check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        wait_for("the game to end with the session", lambda: not xdotool(
            "search", "--onlyvisible", "--name", f"^{TITLE}$"), 30)
        wait_for(f"{claim.name} to go", lambda: not claim.exists(), 10)
        if code.read_bytes() != expected:
            fail(f"{code.name} changed at the end of the session")
        print(f"the end of the session ended the game, and {claim.name} went with it")
        print(f"the zip plays under wine ({time.monotonic() - started:.0f} s)")
    finally:
        subprocess.run(["wineserver", "-k"], env=env, stderr=subprocess.DEVNULL)
        shutil.rmtree(scratch, ignore_errors=True)


if __name__ == "__main__":
    main(sys.argv)
