#!/usr/bin/env python3
# SPDX-FileCopyrightText: The lork developers
# SPDX-License-Identifier: GPL-3.0-or-later
"""Installs the game with its installer under wine, plays it, and uninstalls it.

    windows/setup_test.py SETUP ZIP

SETUP is lork-VERSION-windows-x86_64-setup.exe, ZIP the zip made with it, whose folder the
installer must install, file for file. In one wine folder, for each row of CASES: the
installer runs silently (/S), as the player's own user; the game is then in
%LOCALAPPDATA%\\Programs\\lork with the zip's files and an uninstaller; Windows' list of
programs (HKCU's Uninstall key) names it "Лорк" with its version and the uninstaller;
the Start menu holds "Лорк.lnk", whose working folder is the install folder. The game is
started through that shortcut from another folder, so that only the shortcut's working
folder can bring it to its pictures and board: a click on a handle flips its column and
row on the screen and pict\\code.dat in the install folder holds the board shown. The
session then ends, and the uninstaller runs silently with the row's arguments: the
shortcut, the list entry and every installed file go, and the board file stays or goes
as the row says. The second row installs over the board the first one kept.
"""
import os
import pathlib
import re
import shutil
import subprocess
import sys
import tempfile
import zipfile

from zip_test import GRID, HEIGHT, TITLE, WIDTH, fail, grab, read_bmp, states_on, turned, wait_for, xdotool

UNINSTALL_KEY = r"HKEY_CURRENT_USER\Software\Microsoft\Windows\CurrentVersion\Uninstall\lork"

# (what the row shows, the handle turned, the uninstaller's arguments, whether the board
# file stays); the handles differ, so that each row's turn saves another board.
CASES = [
    ("the uninstaller keeps the board", 8, ["/S"], True),
    ("the uninstaller removes the board when asked", 14, ["/S", "/REMOVEBOARD"], False),
]


def wine(env, *arguments, check=True, cwd=None):
    result = subprocess.run(["wine", *arguments], env=env, cwd=cwd, stdout=subprocess.PIPE,
                            stderr=subprocess.DEVNULL)
    subprocess.run(["wineserver", "-w"], env=env, check=True)
    if check and result.returncode != 0:
        fail(f"wine {' '.join(arguments)} failed with exit status {result.returncode}")
    return result


def unix_path(env, windows_path):
    return pathlib.Path(subprocess.run(["winepath", "-u", windows_path], env=env, check=True,
                                       stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                                       text=True).stdout.strip())


def uninstall_entry(env, scratch):
    """The values of the game's Uninstall key, or None where there is no such key."""
    exported = scratch / "entry.reg"
    exported.unlink(missing_ok=True)
    if wine(env, "reg", "export", UNINSTALL_KEY, str(exported), check=False).returncode != 0 \
            or not exported.exists():
        return None
    text = exported.read_bytes().decode("utf-16")
    values = {}
    for name, kind, value in re.findall(r'^"([^"]+)"=(?:"((?:[^"\\]|\\.)*)"|dword:([0-9a-f]+))', text, re.M):
        values[name] = kind.replace('\\\\', '\\').replace('\\"', '"') if value == "" else int(value, 16)
    return values


def shortcut_working_folder(lnk):
    """The working folder a shell link (.lnk) names, from its string data."""
    data = lnk.read_bytes()
    if data[:4] != b"\x4c\0\0\0":
        fail(f"{lnk.name} is no shell link")
    flags = int.from_bytes(data[0x14:0x18], "little")
    at = 0x4C
    if flags & 0x1:  # a target ID list
        at += 2 + int.from_bytes(data[at:at + 2], "little")
    if flags & 0x2:  # link info
        at += int.from_bytes(data[at:at + 4], "little")
    unicode = bool(flags & 0x80)
    for bit in (0x4, 0x8, 0x10):  # name, relative path, working folder, in this order
        if not flags & bit:
            if bit == 0x10:
                fail(f"{lnk.name} names no working folder")
            continue
        count = int.from_bytes(data[at:at + 2], "little")
        size = count * (2 if unicode else 1)
        text = data[at + 2:at + 2 + size].decode("utf-16-le" if unicode else "cp1252")
        at += 2 + size
        if bit == 0x10:
            # wine counts the terminating zero too; Windows does not.
            return text.rstrip("\0")
    return None


def files_below(folder):
    return sorted(p.relative_to(folder).as_posix() for p in folder.rglob("*") if p.is_file())


def play_one_turn(env, install, lnk, pictures, scratch, handle):
    code = install / "pict" / "code.dat"
    before = code.read_bytes() if code.exists() else None
    # Started from another folder: only the shortcut's working folder leads to the game's.
    subprocess.run(["wine", "start", "/unix", str(lnk)], env=env, check=True, cwd=scratch)
    window = wait_for("the game's window",
                      lambda: xdotool("search", "--onlyvisible", "--name", f"^{TITLE}$"), 90)[0]
    board, frame = wait_for("the handles", lambda: (lambda r: r if r[0] else None)(
        states_on(grab(window), pictures)), 30)
    want = turned(board, handle)
    left, top = GRID[handle - 1]
    xdotool("mousemove", "--window", window, str(frame[0] + left // 15 + WIDTH // 2),
            str(frame[1] + top // 15 + HEIGHT // 2), "click", "1")
    wait_for(f"the turn of handle {handle} on the screen", lambda: (
        lambda s: s if s == want else None)(states_on(grab(window), pictures)[0]), 30)
    expected = b"".join(state.encode() + b"\r\n" for state in want)
    wait_for(f"{code} after the turn", lambda: code.exists() and code.read_bytes() == expected, 10)
    if before is not None and before == expected:
        fail("the board file held the new board before the turn")
    subprocess.run(["wineboot", "--end-session"], env=env, check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    wait_for("the game to end with the session", lambda: not xdotool(
        "search", "--onlyvisible", "--name", f"^{TITLE}$"), 30)
    subprocess.run(["wineserver", "-w"], env=env, check=True)
    return expected


def main(argv):
    if len(argv) != 3:
        sys.exit(__doc__)
    if not os.environ.get("DISPLAY"):
        fail("needs an X display (run it under xvfb-run)")
    setup = pathlib.Path(argv[1]).resolve()
    version = re.fullmatch(r"lork-([0-9.]+)-windows-x86_64-setup\.exe", setup.name)
    if not version:
        fail(f"{setup.name} is not named lork-VERSION-windows-x86_64-setup.exe")
    version = version.group(1)
    scratch = pathlib.Path(tempfile.mkdtemp(prefix="lork-setup-test-"))
    env = {k: v for k, v in os.environ.items() if not k.startswith(("QT_", "WINEQT_"))}
    env.pop("LANGUAGE", None)
    env.update(WINEPREFIX=str(scratch / "wine"), WINEDEBUG="-all",
               WINEDLLOVERRIDES="mscoree,mshtml=", LC_ALL="C.UTF-8")
    try:
        with zipfile.ZipFile(argv[2]) as archive:
            archive.extractall(scratch / "zip")
        game = next((scratch / "zip").iterdir())
        shipped = files_below(game)
        pictures = {"1": read_bmp(game / "pict" / "kol1.bmp"), "2": read_bmp(game / "pict" / "kol2.bmp")}

        subprocess.run(["wineboot", "--init"], env=env, check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        subprocess.run(["wineserver", "-w"], env=env, check=True)
        local = wine(env, "cmd", "/c", "echo %LOCALAPPDATA%").stdout.decode().strip()
        wanted_install = unix_path(env, local + r"\Programs\lork")
        menu = unix_path(env, wine(env, "cmd", "/c", "echo %APPDATA%").stdout.decode().strip()
                         + r"\Microsoft\Windows\Start Menu\Programs")
        lnk = menu / "Лорк.lnk"

        kept = None
        for what, handle, arguments, board_stays in CASES:
            print(f"--- {what}")
            wine(env, str(setup), "/S", cwd=scratch)
            entry = uninstall_entry(env, scratch)
            if entry is None:
                fail("the installer made no entry in the list of programs")
            for name, value in (("DisplayName", "Лорк"), ("DisplayVersion", version)):
                if entry.get(name) != value:
                    fail(f"the list of programs has {name} {entry.get(name)!r}, not {value!r}")
            install = unix_path(env, entry.get("InstallLocation", ""))
            if install != wanted_install:
                fail(f"the game went to {install}, not {wanted_install}")
            uninstaller = entry.get("UninstallString", "").strip('"')
            if unix_path(env, uninstaller) != install / "uninstall.exe":
                fail(f"the list of programs names the uninstaller {uninstaller}")
            installed = [f for f in files_below(install) if f != "pict/code.dat"]
            if installed != sorted(shipped + ["uninstall.exe"]):
                fail(f"the install folder holds {installed}, not the zip's files and uninstall.exe")
            code = install / "pict" / "code.dat"
            if kept is not None and (not code.exists() or code.read_bytes() != kept):
                fail("installing again did not keep the board file the uninstaller left")
            if not lnk.exists():
                fail(f"the Start menu holds no {lnk.name}")
            folder = shortcut_working_folder(lnk)
            if unix_path(env, folder) != install:
                fail(f"{lnk.name} starts the game in {folder}, not in the install folder")
            print(f"installed silently into {local}\\Programs\\lork, listed as Лорк {version}, "
                  f"with {lnk.name} in the Start menu working there")

            saved = play_one_turn(env, install, lnk, pictures, scratch, handle)
            print(f"started through {lnk.name}, a turn of handle {handle} saved the board in the install folder")

            wine(env, str(install / "uninstall.exe"), *arguments, cwd=scratch)
            if uninstall_entry(env, scratch) is not None:
                fail("the uninstaller left the game in the list of programs")
            if lnk.exists():
                fail(f"the uninstaller left {lnk.name} in the Start menu")
            left = files_below(install) if install.exists() else []
            kept = saved if board_stays else None
            if board_stays:
                if left != ["pict/code.dat"] or code.read_bytes() != saved:
                    fail(f"after {' '.join(arguments)} the install folder holds {left}, not the board alone")
            elif install.exists():
                fail(f"after {' '.join(arguments)} the install folder stays, with {left}")
            print(f"uninstalled with {' '.join(arguments)}: "
                  + ("only the board file stays" if board_stays else "the install folder is gone"))
    finally:
        subprocess.run(["wineserver", "-k"], env=env, stderr=subprocess.DEVNULL)
        shutil.rmtree(scratch, ignore_errors=True)


if __name__ == "__main__":
    main(sys.argv)
