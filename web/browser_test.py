#!/usr/bin/env python3
# SPDX-FileCopyrightText: The lork developers
# SPDX-License-Identifier: GPL-3.0-or-later
"""The web page played in a real headless Chromium, through its DevTools protocol.

usage: browser_test.py FOLDER   (the unpacked page, as scripts/web.sh packs it)

The page is served on 127.0.0.1, and each check looks at the screen as a player would: the
handles are told apart by their pixels in a screenshot, compared with the game's own two
pictures; clicks and keys are the browser's own input events. The board file is read and
damaged through the module's file system, and the storage the game keeps it in is the
browser's own, so a reload and a second tab meet it as a player's would.
"""
import base64
import functools
import hashlib
import http.server
import json
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import threading
import time
import urllib.parse
import urllib.request
import zlib

import websocket

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import serve  # noqa: E402

# The handles' places in the lock (twips, 15 to a pixel), in handle order, and the lock's
# place in the window; the pictures are 29 by 23 pixels.
GRID = [(600, 2880), (600, 2160), (600, 1440), (600, 720), (1320, 720), (2160, 720), (3000, 720),
        (1320, 1440), (1320, 2160), (1320, 2880), (2160, 1440), (2160, 2160), (2160, 2880),
        (3000, 1440), (3000, 2160), (3000, 2880)]
FRAME = (360 // 15, 720 // 15)
PICTURE = (29, 23)
OPENING = "2211221112212121"  # "1" standing (kol1.bmp), "2" lying (kol2.bmp)
# The buttons' places (twips): "Обновить", "Обратное", "Открыть".
BUTTONS = {"Обновить": (3360, 4800, 975, 255), "Обратное": (120, 4800, 975, 255),
           "Открыть": (120, 5160, 975, 255)}
TIMEOUT = 60

failures = []
timings = {}


# The page's word on what the browser lacks, once it shows. Asked while the new page may not
# be there yet (the old one has no such paragraph), so a missing one only means "not yet".
PROBLEM_JS = ("(() => { const p = document.getElementById('problem'); "
              "return p !== null && p.offsetHeight > 0 && p.textContent; })()")

def check(condition, what):
    print(("ok    " if condition else "FAIL  ") + what, flush=True)
    if not condition:
        failures.append(what)
    return condition


# --- pictures ---------------------------------------------------------------------------
def read_bmp(path):
    """The pixels of a 24-bit BMP as rows of (r, g, b), top row first."""
    data = open(path, "rb").read()
    offset, = struct.unpack_from("<I", data, 10)
    width, height, _, bits = struct.unpack_from("<iiHH", data, 18)
    assert bits == 24, path
    stride = (width * 3 + 3) & ~3
    rows = []
    for y in range(abs(height)):
        start = offset + y * stride
        rows.append([tuple(data[start + 3 * x + 2 - c] for c in range(3)) for x in range(width)])
    if height > 0:
        rows.reverse()
    return rows


def read_png(data):
    """A PNG of 8-bit RGB or RGBA, as Chromium's screenshots are: (width, height, rows of
    bytes, bytes per pixel)."""
    assert data[:8] == b"\x89PNG\r\n\x1a\n"
    position, chunks, header = 8, [], None
    while position < len(data):
        length, kind = struct.unpack_from(">I4s", data, position)
        body = data[position + 8:position + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            chunks.append(body)
        position += 12 + length
    width, height, depth, colour, _, _, interlace = header
    assert depth == 8 and colour in (2, 6) and interlace == 0, header
    size = 3 if colour == 2 else 4
    raw = zlib.decompress(b"".join(chunks))
    stride = width * size
    rows, previous = [], bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for x in range(stride):
            left = line[x - size] if x >= size else 0
            up = previous[x]
            corner = previous[x - size] if x >= size else 0
            if kind == 1:
                line[x] = (line[x] + left) & 255
            elif kind == 2:
                line[x] = (line[x] + up) & 255
            elif kind == 3:
                line[x] = (line[x] + (left + up) // 2) & 255
            elif kind == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                line[x] = (line[x] + (left if pa <= pb and pa <= pc else up if pb <= pc else corner)) & 255
        rows.append(bytes(line))
        previous = line
    return width, height, rows, size


class Screen:
    def __init__(self, png):
        self.width, self.height, self.rows, self.size = read_png(png)

    def pixel(self, x, y):
        row = self.rows[y]
        return tuple(row[x * self.size + c] for c in range(3))

    def distance(self, picture, left, top):
        """The mean difference per colour channel between a picture and the screen at a place."""
        total = 0
        for y, row in enumerate(picture):
            for x, colour in enumerate(row):
                seen = self.pixel(left + x, top + y)
                total += sum(abs(a - b) for a, b in zip(colour, seen))
        return total / (len(picture) * len(picture[0]) * 3)


# --- the browser ------------------------------------------------------------------------
class Tab:
    """One page of the browser, driven through its DevTools socket."""

    def __init__(self, socket_url):
        self.socket = websocket.create_connection(socket_url, timeout=TIMEOUT, suppress_origin=True)
        self.next_id = 0
        self.console = []
        self.events = []
        self.call("Runtime.enable")
        self.call("Page.enable")

    def call(self, method, **params):
        self.next_id += 1
        self.socket.send(json.dumps({"id": self.next_id, "method": method, "params": params}))
        while True:
            message = json.loads(self.socket.recv())
            if message.get("method", "").startswith("ServiceWorker."):
                self.events.append(message)
            if message.get("method") == "Runtime.consoleAPICalled":
                self.console.append(" ".join(str(a.get("value", a.get("description", "")))
                                             for a in message["params"]["args"]))
            elif message.get("method") == "Runtime.exceptionThrown":
                details = message["params"]["exceptionDetails"]
                self.console.append("exception: " + details.get("exception", {}).get(
                    "description", details.get("text", "")))
            if message.get("id") == self.next_id:
                if "error" in message:
                    raise RuntimeError(f"{method}: {message['error']}")
                return message["result"]

    def evaluate(self, expression, wait=False):
        result = self.call("Runtime.evaluate", expression=expression, returnByValue=True,
                           awaitPromise=wait)
        if "exceptionDetails" in result:
            raise RuntimeError(f"{expression}: {result['exceptionDetails']}")
        return result["result"].get("value")

    def wait_for(self, expression, what, timeout=TIMEOUT, wait=False):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            value = self.evaluate(expression, wait)
            if value:
                return value
            time.sleep(0.05)
        raise RuntimeError(f"{what}: not within {timeout} s; console: {self.console[-10:]}")

    def screenshot(self):
        return Screen(base64.b64decode(self.call("Page.captureScreenshot", format="png")["data"]))

    def click(self, x, y):
        for kind in ("mousePressed", "mouseReleased"):
            self.call("Input.dispatchMouseEvent", type=kind, x=x, y=y, button="left", clickCount=1)

    def key(self, key, code, keycode, modifiers=0):
        for kind in ("keyDown", "keyUp"):
            self.call("Input.dispatchKeyEvent", type=kind, key=key, code=code,
                      windowsVirtualKeyCode=keycode, nativeVirtualKeyCode=keycode,
                      modifiers=modifiers)

    def tab(self, backwards=False):
        """Tab, or Shift+Tab, as the keyboard gives it."""
        self.key("Tab", "Tab", 9, 8 if backwards else 0)

    def navigate(self, url):
        self.call("Page.navigate", url=url)

    def close(self):
        self.socket.close()


class FirefoxTab:
    """The page in Firefox, driven through WebDriver BiDi: the same calls as a Tab's."""

    def __init__(self, socket_url):
        self.socket = websocket.create_connection(socket_url, timeout=TIMEOUT, suppress_origin=True)
        self.next_id = 0
        self.console = []
        self.call("session.new", capabilities={"alwaysMatch": {"acceptInsecureCerts": True}})
        self.call("session.subscribe", events=["log.entryAdded"])
        self.context = self.call("browsingContext.getTree")["contexts"][0]["context"]

    def call(self, method, **params):
        self.next_id += 1
        self.socket.send(json.dumps({"id": self.next_id, "method": method, "params": params}))
        while True:
            message = json.loads(self.socket.recv())
            if message.get("method") == "log.entryAdded":
                self.console.append(message["params"].get("text", ""))
            if message.get("id") == self.next_id:
                if message.get("type") == "error":
                    raise RuntimeError(f"{method}: {message.get('error')}: {message.get('message')}")
                return message["result"]

    @staticmethod
    def value(remote):
        kind = remote.get("type")
        if kind == "array":
            return [FirefoxTab.value(item) for item in remote["value"]]
        if kind == "object":
            return {FirefoxTab.value(key) if isinstance(key, dict) else key: FirefoxTab.value(item)
                    for key, item in remote["value"]}
        if kind in ("null", "undefined"):
            return None
        return remote.get("value")

    def evaluate(self, expression, wait=False):
        result = self.call("script.evaluate", expression=expression, awaitPromise=wait,
                           target={"context": self.context}, resultOwnership="none")
        if result.get("type") == "exception":
            raise RuntimeError(f"{expression}: {result['exceptionDetails'].get('text')}")
        return self.value(result["result"])

    wait_for = Tab.wait_for

    def navigate(self, url):
        self.call("browsingContext.navigate", context=self.context, url=url, wait="none")

    def screenshot(self):
        return Screen(base64.b64decode(self.call("browsingContext.captureScreenshot",
                                                 context=self.context)["data"]))

    def click(self, x, y):
        self.call("input.performActions", context=self.context, actions=[{
            "type": "pointer", "id": "mouse", "parameters": {"pointerType": "mouse"},
            "actions": [{"type": "pointerMove", "x": int(round(x)), "y": int(round(y))},
                        {"type": "pointerDown", "button": 0}, {"type": "pointerUp", "button": 0}]}])

    def tab(self, backwards=False):
        """Tab, or Shift+Tab, as the keyboard gives it."""
        shift, tab = "\ue008", "\ue004"
        keys = [{"type": "keyDown", "value": tab}, {"type": "keyUp", "value": tab}]
        if backwards:
            keys = [{"type": "keyDown", "value": shift}, *keys, {"type": "keyUp", "value": shift}]
        self.call("input.performActions", context=self.context,
                  actions=[{"type": "key", "id": "keyboard", "actions": keys}])

    def close(self):
        self.socket.close()


def end_browser(process, profile):
    """Ends a browser the test started, by force if it does not go, and removes its profile."""
    process.terminate()
    try:
        process.wait(timeout=20)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()
    shutil.rmtree(profile, ignore_errors=True)


class Firefox:
    """Headless Firefox with a fresh profile of its own, ended and removed on leaving."""

    def __enter__(self):
        self.profile = tempfile.mkdtemp(prefix="lork-firefox-")
        with open(os.path.join(self.profile, "user.js"), "w") as prefs:
            prefs.write('user_pref("browser.shell.checkDefaultBrowser", false);\n'
                        'user_pref("datareporting.policy.dataSubmissionEnabled", false);\n')
        command = [shutil.which("firefox-esr") or "firefox-esr", "--headless", "--no-remote",
                   "--profile", self.profile, "--remote-debugging-port=0",
                   "--window-size=800,800", "about:blank"]
        self.process = subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                                        text=True)
        deadline = time.monotonic() + TIMEOUT
        address = None
        for line in self.process.stderr:
            if "WebDriver BiDi listening on " in line:
                address = line.split("WebDriver BiDi listening on ")[1].strip()
                break
            if time.monotonic() > deadline:
                break
        if not address:
            self.__exit__(None, None, None)
            raise RuntimeError("Firefox did not start its WebDriver BiDi")
        threading.Thread(target=self.process.stderr.read, daemon=True).start()
        self.tab = FirefoxTab(address + "/session")
        return self

    def __exit__(self, *exception):
        if getattr(self, "tab", None):
            self.tab.close()
        end_browser(self.process, self.profile)
        return False


# The game's windows: Qt draws each into a canvas of the page, in the container's shadow
# root, with its title in the window's own title bar.
WINDOWS_JS = """(function () {
    var host = document.getElementById("qt-shadow-container");
    var root = host && host.shadowRoot;
    if (!root) return [];
    return Array.from(root.querySelectorAll(".qt-window")).filter(function (w) {
        return w.style.display !== "none" && w.getBoundingClientRect().width > 0;
    }).map(function (w) {
        var canvas = w.querySelector("canvas.qt-window-content");
        var r = (canvas || w).getBoundingClientRect();
        var title = w.querySelector(".window-name");
        return {x: r.left, y: r.top, width: r.width, height: r.height,
                title: title ? title.textContent : ""};
    });
})()"""


# Notes, in the page itself, the time from the start of the navigation to the first frame
# in which the game's window holds drawn pixels: its first paint.
FIRST_PAINT_JS = """(function () {
    function look() {
        var host = document.getElementById("qt-shadow-container");
        var canvas = host && host.shadowRoot && host.shadowRoot.querySelector("canvas.qt-window-content");
        if (canvas && canvas.width > 0) {
            var pixel = canvas.getContext("2d").getImageData(canvas.width / 2, 40, 1, 1).data;
            if (pixel[3] === 255) {
                window.lorkFirstPaint = performance.now();
                return;
            }
        }
        requestAnimationFrame(look);
    }
    requestAnimationFrame(look);
})();"""

# Whether this site holds a lock of the game's, in any tab.
LOCK_HELD_JS = """navigator.locks.query().then(function (state) {
    return state.held.some(function (lock) { return lock.name.indexOf("lork ") === 0; });
})"""


class Game:
    """The game in one tab: where its window is, what its handles show, its board file."""

    def __init__(self, tab, pictures):
        self.tab = tab
        self.pictures = pictures

    def load(self, url):
        started = time.monotonic()
        self.tab.navigate(url)
        self.tab.wait_for("window.lorkLoaded === true", "the game loaded")
        board = self.wait_for_board(lambda board: board is not None, "the lock drawn")
        return board, time.monotonic() - started

    def scroll_to_top(self):
        # Asked again until it holds: in Firefox a focus that moves just then (Qt's or the
        # page's) may scroll the page once more, now and then.
        self.tab.wait_for("(window.scrollTo({top: 0, behavior: 'instant'}), window.scrollY === 0)",
                          "the page scrolled to its top")

    def windows(self):
        return self.tab.evaluate(WINDOWS_JS) or []

    def main_window(self):
        windows = self.windows()
        return max(windows, key=lambda w: w["width"] * w["height"]) if windows else None

    def board_on_screen(self):
        """The sixteen handles as the screen shows them, "1" or "2" each; None while any
        handle matches neither picture."""
        window = self.main_window()
        if not window:
            return None
        screen = self.tab.screenshot()
        states = ""
        # A window at a fraction of a pixel is drawn at the pixel either side of it, as the
        # browser rounds it (Firefox, with the page's title above it in its own font).
        left, top = GRID[0]
        places = [(dx, dy) for dx in (0, -1, 1) for dy in (0, -1, 1)
                  if 0 <= int(round(window["x"])) + dx + FRAME[0] + left // 15
                  and int(round(window["x"])) + dx + FRAME[0] + left // 15 + PICTURE[0] <= screen.width
                  and 0 <= int(round(window["y"])) + dy + FRAME[1] + top // 15
                  and int(round(window["y"])) + dy + FRAME[1] + top // 15 + PICTURE[1] <= screen.height]
        if not places:
            return None
        dx, dy = min(places, key=lambda d: min(screen.distance(
            picture, int(round(window["x"])) + d[0] + FRAME[0] + left // 15,
            int(round(window["y"])) + d[1] + FRAME[1] + top // 15) for picture in self.pictures))
        for left, top in GRID:
            x = int(round(window["x"])) + dx + FRAME[0] + left // 15
            y = int(round(window["y"])) + dy + FRAME[1] + top // 15
            if x + PICTURE[0] > screen.width or y + PICTURE[1] > screen.height:
                return None
            distances = [screen.distance(picture, x, y) for picture in self.pictures]
            best = min(distances)
            if best > 6:
                return None
            states += str(distances.index(best) + 1)
        return states

    def wait_for_board(self, accept, what, timeout=TIMEOUT):
        deadline = time.monotonic() + timeout
        board = None
        while time.monotonic() < deadline:
            board = self.board_on_screen()
            if accept(board):
                return board
            time.sleep(0.1)
        raise RuntimeError(f"{what}: the screen shows {board}; console: {self.tab.console[-10:]}")

    def click_handle(self, number):
        window = self.main_window()
        left, top = GRID[number - 1]
        self.tab.click(window["x"] + FRAME[0] + left / 15 + PICTURE[0] / 2,
                       window["y"] + FRAME[1] + top / 15 + PICTURE[1] / 2)

    def click_button(self, caption):
        window = self.main_window()
        left, top, width, height = BUTTONS[caption]
        self.tab.click(window["x"] + (left + width / 2) / 15, window["y"] + (top + height / 2) / 15)

    def board_file(self):
        """The board file's bytes, read through the module's file system; None when it is
        not there."""
        value = self.tab.evaluate("""(function () {
            var fs = window.lorkModule.FS;
            if (!fs.analyzePath("/pict/code.dat").exists) return null;
            return Array.from(fs.readFile("/pict/code.dat"));
        })()""")
        return None if value is None else bytes(value)

    def write_board_file(self, data):
        self.tab.evaluate("window.lorkModule.FS.writeFile('/pict/code.dat', new Uint8Array(%s))"
                          % json.dumps(list(data)))

    def remove_board_file(self):
        self.tab.evaluate("window.lorkModule.FS.unlink('/pict/code.dat')")

    def boxes(self):
        """The windows open over the game's own: its message boxes."""
        windows = self.windows()
        if not windows:
            return []
        main = max(windows, key=lambda w: w["width"] * w["height"])
        return [w for w in windows if w != main]

    def wait_for_box(self, what):
        return self.tab.wait_for("(%s).length > 1 && (%s)" % (WINDOWS_JS, WINDOWS_JS), what)

    def close_box(self):
        self.tab.key("Enter", "Enter", 13)
        self.tab.wait_for("(%s).length === 1" % WINDOWS_JS, "the box closed")


class Browser:
    """Headless Chromium with a fresh profile of its own, ended and removed on leaving."""

    def __enter__(self):
        self.profile = tempfile.mkdtemp(prefix="lork-chromium-")
        command = [shutil.which("chromium") or "chromium", "--headless", "--disable-gpu",
                   "--no-first-run", "--disable-background-networking",
                   "--disable-component-update", "--disable-sync",
                   f"--user-data-dir={self.profile}", "--remote-debugging-port=0",
                   "--window-size=800,800", "about:blank"]
        # Chromium's sandbox refuses to run as root; anyone else keeps it.
        if os.geteuid() == 0:
            command.insert(1, "--no-sandbox")
        self.process = subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        self.tabs = []
        port_file = os.path.join(self.profile, "DevToolsActivePort")
        deadline = time.monotonic() + TIMEOUT
        while not os.path.exists(port_file) or os.path.getsize(port_file) == 0:
            if self.process.poll() is not None or time.monotonic() > deadline:
                self.__exit__(None, None, None)
                raise RuntimeError("Chromium did not start")
            time.sleep(0.1)
        self.devtools = f"http://127.0.0.1:{open(port_file).read().split()[0]}"
        return self

    def new_tab(self):
        request = urllib.request.Request(self.devtools + "/json/new?about:blank", method="PUT")
        target = json.load(urllib.request.urlopen(request))
        tab = Tab(target["webSocketDebuggerUrl"])
        tab.target = target["id"]
        tab.call("Page.addScriptToEvaluateOnNewDocument", source=FIRST_PAINT_JS)
        self.tabs.append(tab)
        return tab

    def close_tab(self, tab):
        urllib.request.urlopen(self.devtools + "/json/close/" + tab.target).read()
        self.tabs.remove(tab)
        tab.close()

    def __exit__(self, *exception):
        for tab in self.tabs:
            tab.close()
        end_browser(self.process, self.profile)
        return False


def flipped(board, number):
    """The board after a turn of handle number: its column and its row flip, it once."""
    left, top = GRID[number - 1]
    return "".join(("1" if state == "2" else "2")
                   if GRID[k][0] == left or GRID[k][1] == top else state
                   for k, state in enumerate(board))


def solution(board):
    """Handles whose turns open the lock: a turn of every handle in a handle's row and
    column flips that handle alone on a four-by-four lock."""
    presses = [0] * 16
    for k, state in enumerate(board):
        if state != "1":
            for n in range(16):
                if GRID[n][0] == GRID[k][0] or GRID[n][1] == GRID[k][1]:
                    presses[n] ^= 1
    return [n + 1 for n in range(16) if presses[n]]


def file_of(board):
    return b"".join(state.encode() + b"\r\n" for state in board)


def main():
    if len(sys.argv) != 2:
        print(__doc__)
        return 2
    folder = os.path.abspath(sys.argv[1])
    pictures = [read_bmp(os.path.join(folder, "pict", name)) for name in ("kol1.bmp", "kol2.bmp")]

    # The game as Chromium gets it (built for its stack switching, JSPI), with every check;
    # then, on a site of its own, the build for browsers without it (asyncify), asked for
    # by the page's query, through the turns, boxes, tabs and failed saves.
    with Browser() as browser:
        for game, query, whole in (("lork", "", True), ("lork-asyncify", "?asyncify", False)):
            handler = functools.partial(serve.PageHandler, directory=folder)
            server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
            server.quiet = True
            threading.Thread(target=server.serve_forever, daemon=True).start()
            url = f"http://127.0.0.1:{server.server_address[1]}/{query}"
            try:
                session(browser, url, pictures, game, whole)
            except Exception as error:  # noqa: BLE001 - the test reports what broke, and fails
                check(False, f"the session with {game}.wasm went through: {error}")
            server.shutdown()
            server.server_close()
    for run in (offline, release_replaced, slow_network, in_firefox):
        try:
            run(folder, pictures)
        except Exception as error:  # noqa: BLE001 - the test reports what broke, and fails
            check(False, f"{run.__name__.replace('_', ' ')} went through: {error}")
    for what, seconds in timings.items():
        print(f"timing: {what}: {seconds * 1000:.0f} ms")
    if failures:
        print(f"{len(failures)} checks failed")
        return 1
    print("all checks passed")
    return 0


def settled_deal(game):
    """The board a reverse deal ends on, once its file and the window hold still.

    A box that comes after a sentence waits a moment first, so the file has to hold still
    for longer than that wait, with no box open, before the deal counts as ended."""
    deadline = time.monotonic() + TIMEOUT
    while True:
        # A deal may open the lock on its way; its box holds the deal until it goes.
        if len(game.windows()) > 1:
            game.close_box()
        data = game.board_file()
        if data and len(data) == 48 and data != b"1\r\n2\r\nthree\r\n":
            time.sleep(1.5)
            if game.board_file() == data and len(game.windows()) == 1:
                return data.decode().replace("\r\n", "")
        if time.monotonic() > deadline:
            raise RuntimeError("the reverse deal did not end")
        time.sleep(0.1)


def session(browser, url, pictures, game, whole):
    """The whole session a player might have, with the page's build game: every check, in
    order, or (whole false) those of the game itself, not of the page around it."""
    new_tab, close_tab = browser.new_tab, browser.close_tab
    first = Game(new_tab(), pictures)
    board, seconds = first.load(url)
    check(first.tab.evaluate("window.lorkGame") == game, f"the page loads {game}.wasm")
    if whole:
        timings["first load to the lock drawn"] = seconds
    paints = [first.tab.wait_for("window.lorkFirstPaint", "the first paint")]
    check(board == OPENING, f"the opening pattern is on screen ({board}), in {seconds:.2f} s")
    check(first.board_file() is None, "no board file before the first turn")
    check(first.tab.evaluate("!!window.lorkModule.FS.analyzePath('/pict/kol1.bmp').exists"
                             " && !!window.lorkModule.FS.analyzePath('/pict/kol2.bmp').exists"),
          "the shipped pictures are in the board folder on a first visit")

    # A turn: the clicked handle's column and row flip on screen, and the board file
    # holds the new board, sixteen lines with CR LF.
    expected = flipped(OPENING, 8)
    first.click_handle(8)
    board = first.wait_for_board(lambda b: b == expected, "a turn of handle 8")
    check(board == expected, f"a click on handle 8 flips its column and row ({board})")
    data = first.board_file()
    check(data is not None and len(data) == 48 and data == file_of(expected),
          f"the board file holds the board in 48 bytes with CR LF ({data!r})")
    expected = flipped(expected, 1)
    first.click_handle(1)
    board = first.wait_for_board(lambda b: b == expected, "a turn of handle 1")
    check(first.board_file() == file_of(expected), "a second turn is saved too")

    # A reload reads the folder back from the browser's storage.
    saved = first.board_file()
    board, seconds = first.load(url)
    if whole:
        timings["reload to the lock drawn"] = seconds
    paints.append(first.tab.wait_for("window.lorkFirstPaint", "the first paint"))
    check(first.board_file() == saved, "the board file is the same after a reload")
    check(board == OPENING, "after a reload the window starts with the opening pattern")

    # A damaged board file: the turn shows its box and changes nothing.
    first.click_handle(16)
    turned = first.wait_for_board(lambda b: b == flipped(OPENING, 16), "a turn after the reload")
    first.write_board_file(b"1\r\n2\r\nthree\r\n")
    first.click_handle(4)
    boxes = first.wait_for_box("a box for the damaged board file")
    check([w["title"] for w in first.boxes()] == ["lork1.0"],
          f"a damaged board file gets the game's box ({[w['title'] for w in boxes]})")
    first.close_box()
    check(first.board_on_screen() == turned, "the handles stay as they were")
    check(first.board_file() == b"1\r\n2\r\nthree\r\n", "the damaged file is left as it was")
    # A deal does not replace it either, until the player has removed it.
    first.click_button("Обратное")
    first.wait_for_box("a box for the deal over the damaged board file")
    first.close_box()
    check(first.board_on_screen() == turned, "the deal leaves the handles as they were")
    check(first.board_file() == b"1\r\n2\r\nthree\r\n", "the deal leaves the damaged file as it was")
    first.remove_board_file()

    # A reverse deal, then the turns that open the lock, to the win box. The deal's turns
    # may cancel and leave the lock open (its win box comes after the deal's sentence, and
    # is closed here on the way): then it deals again.
    for _ in range(20):
        first.click_button("Обратное")
        dealt = settled_deal(first)
        presses = solution(dealt)
        if presses:
            break
    check(first.wait_for_board(lambda b: b == dealt, "the dealt board on screen") == dealt,
          f"the reverse deal's board is on screen and in the file ({dealt})")
    check(len(presses) > 0, f"a deal leaves the lock closed ({len(presses)} turns open it)")
    for number in presses[:-1]:
        before = first.board_on_screen()
        first.click_handle(number)
        first.wait_for_board(lambda b, before=before: b != before, f"a turn of handle {number}")
    if presses:
        first.click_handle(presses[-1])
        first.wait_for_box("the win box")
        check([w["title"] for w in first.boxes()] == ["lork1.0"], "the last turn brings up a box")
        first.close_box()
    board = first.board_on_screen()
    check(board == "1" * 16 and first.board_file() == file_of(board),
          f"the lock is open on screen and in the file ({board})")
    memory = first.tab.evaluate("window.lorkModule.HEAP8.buffer.byteLength")
    heap = first.tab.call("Runtime.getHeapUsage")
    print(f"measure: {game}.wasm: first paint {paints[0]:.0f} ms, after a reload {paints[1]:.0f} ms; "
          f"WebAssembly memory {memory / 1048576:.1f} MiB, JavaScript heap "
          f"{heap['usedSize'] / 1048576:.1f} MiB used of {heap['totalSize'] / 1048576:.1f} MiB")

    # A second tab on the same storage is refused while the first holds the folder,
    # and plays once the first is closed.
    second = Game(new_tab(), pictures)
    board, _ = second.load(url)
    saved = first.board_file()
    second.click_handle(8)
    second.wait_for_box("the second tab's refusal")
    check([w["title"] for w in second.boxes()] == ["lork1.0"], "a turn in a second tab gets a box")
    second.close_box()
    check(second.board_on_screen() == OPENING, "the second tab's handles stay as they were")
    check(second.board_file() == saved, "the board file is untouched by the second tab")
    check(second.tab.evaluate(LOCK_HELD_JS, wait=True), "the first tab holds the game's lock")
    close_tab(first.tab)
    second.tab.wait_for("(%s).then(function (held) { return !held; })" % LOCK_HELD_JS,
                        "the lock given up with its tab", wait=True)
    second.click_handle(8)
    board = second.wait_for_board(lambda b: b == flipped(OPENING, 8),
                                  "a turn once the first tab is closed")
    check(board == flipped(OPENING, 8) and len(second.windows()) == 1,
          f"once the first tab is closed, the second one plays ({board}, "
          f"{[w['title'] for w in second.windows()]})")
    # A tab that crashes gives the folder up too.
    try:
        second.tab.call("Page.crash")
    except (RuntimeError, websocket.WebSocketException):
        pass
    third = Game(new_tab(), pictures)
    third.load(url)
    third.tab.wait_for("(%s).then(function (held) { return !held; })" % LOCK_HELD_JS,
                       "the lock given up with its crashed tab", wait=True)
    third.click_handle(1)
    board = third.wait_for_board(lambda b: b == flipped(OPENING, 1),
                                 "a turn once the second tab crashed")
    check(board == flipped(OPENING, 1) and len(third.windows()) == 1,
          f"once the second tab has crashed, a third one plays ({board}, "
          f"{[w['title'] for w in third.windows()]})")

    close_tab(third.tab)
    storage_failures(new_tab, close_tab, url, pictures)
    if not whole:
        return
    screen_sizes(new_tab, close_tab, url)
    keyboard(new_tab, close_tab, url, pictures)
    installable(new_tab, close_tab, url)

    # A browser without WebAssembly, or without storage for the page, is told so plainly.
    bare = new_tab()
    bare.call("Page.addScriptToEvaluateOnNewDocument", source="delete window.WebAssembly;")
    bare.call("Page.navigate", url=url)
    text = bare.wait_for(PROBLEM_JS, "the page's word on WebAssembly")
    check("WebAssembly" in text, f"without WebAssembly the page says so ({text[:60]}…)")
    close_tab(bare)
    bare = Game(new_tab(), pictures)
    bare.tab.call("Page.addScriptToEvaluateOnNewDocument",
                  source="Object.defineProperty(window, 'indexedDB', {value: null});")
    board, _ = bare.load(url)
    text = bare.tab.wait_for(PROBLEM_JS, "the page's word on storage")
    check("хранилища" in text and board == OPENING,
          f"without storage the page says so and the game still comes up ({text[:60]}…)")
    bare.tab.wait_for("(%s).then(function (held) { return !held; })" % LOCK_HELD_JS,
                      "the lock given up with the closed tab", wait=True)
    bare.click_handle(8)
    board = bare.wait_for_board(lambda b: b == flipped(OPENING, 8), "a turn without storage")
    check(board == flipped(OPENING, 8) and len(bare.windows()) == 1,
          "without storage the game plays on a board kept in the page")


SPOKEN_JS = "Array.from(document.querySelectorAll('#lork-spoken p'), p => p.textContent).join('\\n')"

# What the browser does to the site's storage while the game is open, and the words the
# game's box gives for it: (what, a DevTools call or the page's script before the turn, the
# box's reason). A full storage is the browser's refusal of every write, as IndexedDB
# refuses one over the quota: Chromium checks its quota only on larger writes than these.
STORAGE_FAILURES = [
    ("the site's storage cleared while the tab is open",
     ("Storage.clearDataForOrigin", {"storageTypes": "indexeddb"}), "ошибка ввода-вывода"),
    ("the site's storage full",
     ("IDBObjectStore.prototype.put = function () { throw new DOMException("
      "'The quota has been exceeded.', 'QuotaExceededError'); }", None), "превышена дисковая квота"),
]


def storage_failures(new_tab, close_tab, url, pictures):
    """A save that does not reach the browser's storage is the save's failure: the game's
    box names the file in the browser's storage and says why, the handles stay as they
    were, and a reload finds the board the last kept save left."""
    origin = urllib.parse.urlsplit(url)._replace(path="", query="").geturl()
    for what, calls, reason in STORAGE_FAILURES:
        game = Game(new_tab(), pictures)
        game.load(url)
        game.tab.wait_for("(%s).then(function (held) { return !held; })" % LOCK_HELD_JS,
                          "the lock given up by the tab before", wait=True)
        game.click_handle(8)
        kept = game.wait_for_board(lambda b: b == flipped(OPENING, 8), f"a kept turn ({what})")
        saved = game.board_file()
        action, params = calls
        if params is None:
            game.tab.evaluate(action)
        else:
            game.tab.call(action, origin=origin, **params)
        game.click_handle(1)
        game.wait_for_box(f"the box for a save that failed ({what})")
        spoken = game.tab.wait_for(f"({SPOKEN_JS}).indexOf('pict/code.dat в хранилище браузера') >= 0"
                                   f" && {SPOKEN_JS}", f"the box's words ({what})")
        check("Не удаётся сохранить доску в файл «pict/code.dat в хранилище браузера»: " + reason
              in spoken, f"{what}: the box names the file in the browser's storage and says "
              f"why ({[line for line in spoken.splitlines() if 'pict/code.dat' in line][-1][:140]})")
        game.close_box()
        check(game.board_on_screen() == kept and game.board_file() == saved,
              f"{what}: the handles and the page's board file stay as they were")
        game.load(url)
        expected = None if "cleared" in what else saved
        check(game.board_file() == expected,
              f"{what}: a reload finds what the storage kept ({game.board_file()!r})")
        close_tab(game.tab)


# The window's canvas: its size on the page, and how many pixels it is drawn with.
CANVAS_JS = """(function () {
    var host = document.getElementById("qt-shadow-container");
    var canvas = host.shadowRoot.querySelector("canvas.qt-window-content");
    var r = canvas.getBoundingClientRect();
    return {x: r.left, y: r.top, width: r.width, height: r.height, pixels: canvas.width,
            scrolls: document.scrollingElement.scrollTop};
})()"""

# Screens the page is opened on: (what, width, height, device scale, a touch screen), each
# in CSS pixels of the page.
SCREENS = [
    ("a phone held upright", 390, 844, 3, True),
    ("a phone on its side", 844, 390, 3, True),
    ("a desktop", 800, 600, 1, False),
]
WINDOW = (309, 403)
# The controls' sizes in the window's own pixels: a handle's picture, a button, a level box
# (its tick box with its frame).
TARGETS = {"handle": PICTURE, "button": (BUTTONS["Открыть"][2] // 15, BUTTONS["Открыть"][3] // 15),
           "level box": (17, 17)}


def screen_sizes(new_tab, close_tab, url):
    """On a phone the window is magnified to the screen, whole, drawn with the device's own
    pixels, and a tap lands on the handle under it; on a desktop it keeps its own size."""
    for what, width, height, scale, touch in SCREENS:
        tab = new_tab()
        tab.call("Emulation.setDeviceMetricsOverride", width=width, height=height,
                 deviceScaleFactor=scale, mobile=touch)
        tab.call("Emulation.setTouchEmulationEnabled", enabled=touch)
        tab.call("Page.navigate", url=url)
        tab.wait_for("window.lorkLoaded === true", f"the game loaded on {what}")
        tab.wait_for("(%s).then(function (held) { return !held; }).then(function (free) {"
                     " return free && (%s).length === 1; })" % (LOCK_HELD_JS, WINDOWS_JS),
                     f"the window up on {what}", wait=True)
        canvas = tab.evaluate(CANVAS_JS)
        magnified = canvas["width"] / WINDOW[0]
        whole = (canvas["x"] >= 0 and canvas["y"] >= 0 and canvas["x"] + canvas["width"] <= width
                 and canvas["y"] + canvas["height"] <= height and canvas["scrolls"] == 0)
        sharp = canvas["pixels"] >= round(canvas["width"] * scale)
        if touch:
            check(whole and sharp and (width > height or canvas["width"] >= 0.9 * width),
                  f"on {what} the window is magnified {magnified:.2f} times, whole in the "
                  f"screen ({canvas['width']:.0f} of {width} px wide), drawn with "
                  f"{canvas['pixels']} pixels across")
            sizes = ", ".join(f"{name} {w * magnified:.0f}×{h * magnified:.0f}"
                              for name, (w, h) in TARGETS.items())
            print(f"measure: {what} ({width}×{height}): {sizes} CSS px "
                  f"(WCAG 2.2 2.5.8 asks 24×24)", flush=True)
            left, top = GRID[7]
            x = canvas["x"] + (FRAME[0] + left / 15 + PICTURE[0] / 2) * magnified
            y = canvas["y"] + (FRAME[1] + top / 15 + PICTURE[1] / 2) * magnified
            tab.call("Input.dispatchTouchEvent", type="touchStart", touchPoints=[{"x": x, "y": y}])
            tab.call("Input.dispatchTouchEvent", type="touchEnd", touchPoints=[])
            expected = file_of(flipped(OPENING, 8))
            data = tab.wait_for("(function () { var fs = window.lorkModule.FS;"
                                " if (!fs.analyzePath('/pict/code.dat').exists) return null;"
                                " var d = Array.from(fs.readFile('/pict/code.dat'));"
                                " return JSON.stringify(d) === '%s' && d; })()"
                                % json.dumps(list(expected)).replace(" ", ""),
                                f"a tap on handle 8 on {what}")
            check(bytes(data) == expected, f"on {what} a tap on handle 8 turns handle 8")
        else:
            check(canvas["width"] == WINDOW[0] and canvas["height"] == WINDOW[1]
                  and canvas["pixels"] == WINDOW[0] and whole,
                  f"on {what} the window keeps its own size, pixel for pixel "
                  f"({canvas['width']}×{canvas['height']}, {canvas['pixels']} pixels across)")
        close_tab(tab)


# The window's controls in its own Tab order, by their elements' identifiers (the object
# names Qt's platform gives them): "Обновить", "Обратное", "Открыть", the three level boxes.
TAB_ORDER = ["QApplication.Form1.Command1", "QApplication.Form1.Command2",
             "QApplication.Form1.Command3", "QApplication.Form1.ch1", "QApplication.Form1.ch2",
             "QApplication.Form1.ch3"]
# Where the page's focus is (inside the game's shadow tree too), and the game's own.
FOCUS_JS = """(function () {
    var a = document.activeElement;
    while (a && a.shadowRoot && a.shadowRoot.activeElement) a = a.shadowRoot.activeElement;
    return {page: a ? (a.id || a.tagName + (a.getAttribute("href") ? " " + a.getAttribute("href") : "")) : "",
            game: window.lorkModule.lorkFocusedControl()};
})()"""


def tab_walk(game, start=None, backwards=False):
    """From the drawing, with the game's focus first on `start` if named, Tab (Shift+Tab
    if backwards) goes through every control of the window in its own order (the other way
    round), from wherever the game's focus was, with the game's focus (its drawn frame) on
    the control the page's focus is on, and then leaves the game: forwards for the page's
    link after it, backwards for the page itself, nothing being before it."""
    game.tab.wait_for("!!document.getElementById('qt-shadow-container').shadowRoot"
                      ".getElementById('QApplication.Form1.Command1')", "the window's mirror")
    if start:
        game.tab.evaluate("window.lorkModule.lorkFocusControl(%s)" % json.dumps(start))
    # A walk before may have left the page scrolled down to its link.
    game.scroll_to_top()
    window = game.main_window()
    # The window's title, a label: a click there gives the drawing the page's focus.
    game.tab.click(window["x"] + window["width"] / 2, window["y"] + 10)
    time.sleep(0.2)
    # The control the page's focus is on before the first Tab, if any, is where the walk
    # starts; then each Tab's, until the focus is on no control of the window.
    steps = [game.tab.evaluate(FOCUS_JS)]
    while len(steps) <= len(TAB_ORDER) + 1 and (len(steps) == 1 or steps[-1]["page"] in TAB_ORDER):
        before = steps[-1]["page"]
        game.tab.tab(backwards)
        game.tab.wait_for("(%s).page !== %s" % (FOCUS_JS, json.dumps(before)),
                          "the focus moved by Tab")
        time.sleep(0.2)
        steps.append(game.tab.evaluate(FOCUS_JS))
    walked = [step for step in steps[:-1] if step["page"] in TAB_ORDER]
    visited = [step["page"] for step in walked]
    order = TAB_ORDER[::-1] if backwards else TAB_ORDER
    at = order.index(visited[0]) if visited else 0
    return (visited == order[at:] + order[:at]
            and all(step["game"] == step["page"] for step in walked)
            and steps[-1]["page"] == ("BODY" if backwards else "A SOURCES.txt"),
            [(s["page"].split(".")[-1], s["game"].split(".")[-1]) for s in steps])


def keyboard(new_tab, close_tab, url, pictures):
    for start, backwards in ((None, False), ("QApplication.Form1.ch2", False),
                             ("QApplication.Form1.Command2", True)):
        game = Game(new_tab(), pictures)
        # As the page of the window a player types in: a headless tab has no focus of its own.
        game.tab.call("Emulation.setFocusEmulationEnabled", enabled=True)
        game.load(url)
        game.tab.wait_for("(%s).then(function (held) { return !held; })" % LOCK_HELD_JS,
                          "the lock given up by the tab before", wait=True)
        walked, steps = tab_walk(game, start, backwards)
        check(walked, f"{'Shift+Tab' if backwards else 'Tab'} from the drawing"
              f"{' (the game on ' + start.split('.')[-1] + ')' if start else ''} goes through "
              f"the window's controls in its order{', backwards' if backwards else ''}, the "
              f"game's focus on each, and then leaves the game ({steps})")
        close_tab(game.tab)


def installable(new_tab, close_tab, url):
    """Chromium finds the page installable, with the game's Russian name; after one visit
    it opens and plays with no server at all."""
    tab = new_tab()
    tab.call("Page.navigate", url=url)
    tab.wait_for("window.lorkLoaded === true", "the game loaded")
    errors = tab.call("Page.getInstallabilityErrors")["installabilityErrors"]
    check(errors == [], f"Chromium sees no installability error ({errors})")
    manifest = tab.call("Page.getAppManifest")
    parsed = json.loads(manifest.get("data") or "{}")
    check(manifest.get("errors") == [] and parsed.get("name") == "Открыть лорк!"
          and parsed.get("display") == "standalone",
          f"the manifest names the game in Russian and opens it standalone ({manifest.get('errors')})")
    close_tab(tab)


def offline(folder, pictures):
    """After one visit the page opens and plays with its server gone: a server of its own,
    on a port of its own, so that it is a site of its own."""
    handler = functools.partial(serve.PageHandler, directory=folder)
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    server.quiet = True
    threading.Thread(target=server.serve_forever, daemon=True).start()
    url = f"http://127.0.0.1:{server.server_address[1]}/"
    with Browser() as browser:
        game = Game(browser.new_tab(), pictures)
        game.load(url)
        kept = game.tab.evaluate("window.lorkOffline", wait=True)
        check(kept is True, f"the page's files are kept for playing offline ({kept})")
        server.shutdown()
        server.server_close()
        board, _ = game.load(url)
        game.click_handle(8)
        board = game.wait_for_board(lambda b: b == flipped(OPENING, 8), "a turn offline")
        check(board == flipped(OPENING, 8) and game.board_file() == file_of(board),
              "with the server gone the page opens again and a turn is played and saved")


def replace_file(path, data):
    """Writes data over path as a server's new release would, its time of change at least a
    second later than the old file's: the server answers a browser's "changed since" by the
    second, and a release written within the second of the one before would pass for it."""
    before = os.stat(path).st_mtime if os.path.exists(path) else 0
    with open(path, "wb") as out:
        out.write(data)
    stamp = max(time.time(), int(before) + 1.0)
    os.utime(path, (stamp, stamp))


def marked_page(folder, mark):
    """The folder's index.html marked as release mark (and its compressed copies gone)."""
    page = os.path.join(folder, "index.html")
    text = re.sub(r'<p id="lork-release">\w*</p>', "", open(page, encoding="utf-8").read())
    for suffix in (".br", ".gz"):
        if os.path.exists(page + suffix):
            os.remove(page + suffix)
    return text.replace("</body>", f'<p id="lork-release">{mark}</p></body>').encode()


def write_worker(folder, mark, page):
    """The folder's worker, naming release mark with the hashes of the folder's files, and
    of page for index.html."""
    worker = os.path.join(folder, "lork-sw.js")
    text = open(worker, encoding="utf-8").read()
    head, rest = text.split("var files = ", 1)
    listed, tail = rest.split(";\n", 1)
    hashes = json.loads(listed)
    for name in hashes:
        if name == "index.html":
            hashes[name] = hashlib.sha256(page).hexdigest()
        else:
            with open(os.path.join(folder, name), "rb") as file:
                hashes[name] = hashlib.sha256(file.read()).hexdigest()
    head = re.sub(r'var release = "[^"]*";', f'var release = "lork-{mark}";', head)
    for suffix in (".br", ".gz"):
        if os.path.exists(worker + suffix):
            os.remove(worker + suffix)
    replace_file(worker, (head + "var files = " + json.dumps(hashes, indent=4) + ";\n" + tail).encode())


RELEASE_JS = "(document.getElementById('lork-release') || {}).textContent || null"
CACHES_JS = "caches.keys().then(function (names) { return names.sort().join(' '); })"


def release_replaced(folder, pictures):
    """A new release replaces the old one whole: a worker whose files are not all of its
    release (a server half updated) is not taken, and the old release plays on; a whole
    new one is taken once the old one's tab is closed, and the old files go."""
    with tempfile.TemporaryDirectory(prefix="lork-release-") as copy:
        root = os.path.join(copy, "page")
        shutil.copytree(folder, root)
        page_a, page_b = marked_page(root, "A"), marked_page(root, "B")
        replace_file(os.path.join(root, "index.html"), page_a)
        write_worker(root, "A", page_a)
        handler = functools.partial(serve.PageHandler, directory=root)
        server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
        server.quiet = True
        threading.Thread(target=server.serve_forever, daemon=True).start()
        url = f"http://127.0.0.1:{server.server_address[1]}/"
        with Browser() as browser:
            game = Game(browser.new_tab(), pictures)
            game.load(url)
            game.tab.evaluate("window.lorkOffline", wait=True)
            check(game.tab.evaluate(RELEASE_JS) == "A" and
                  game.tab.evaluate(CACHES_JS, wait=True) == "lork-A",
                  "a first visit keeps release A")
            # Half updated: the new worker names release B's page, the server still has A's.
            write_worker(root, "B", page_b)
            game.tab.evaluate("navigator.serviceWorker.getRegistration()"
                              ".then(function (r) { return r.update(); })"
                              ".then(function () { return true; }, function () { return false; })",
                              wait=True)
            time.sleep(1)
            check(game.tab.evaluate(CACHES_JS, wait=True) == "lork-A",
                  "a worker whose files are not all of its release is not taken")
            # The whole of release B on the server.
            replace_file(os.path.join(root, "index.html"), page_b)
            game.load(url)
            check(game.tab.evaluate(RELEASE_JS) == "A",
                  "while release A's tab is open, it is release A's page that opens")
            # The browser looks for a new worker on its own, on a later visit or within a
            # day; here it is asked to look now, as often as it takes.
            game.tab.wait_for("navigator.serviceWorker.getRegistration()"
                              ".then(function (r) { return r.update(); })"
                              ".then(function () {}, function () {})"
                              ".then(function () { return caches.keys(); })"
                              ".then(function (names) { return names.indexOf('lork-B') >= 0; })",
                              "release B taken in", wait=True)
            browser.close_tab(game.tab)
            # The new worker takes over once the old one has no page left: a tab opened on
            # the site before then would be the old one's again.
            game = Game(browser.new_tab(), pictures)
            game.tab.call("ServiceWorker.enable")
            deadline = time.monotonic() + TIMEOUT
            while True:
                versions = {}
                for event in game.tab.events:
                    for version in event["params"].get("versions", []):
                        versions[int(version["versionId"])] = version["status"]
                if versions and versions[max(versions)] == "activated":
                    break
                if time.monotonic() > deadline:
                    raise RuntimeError(f"release B's worker did not take over ({versions})")
                game.tab.evaluate("1")
                time.sleep(0.1)
            game.load(url)
            caches = game.tab.wait_for("(%s).then(function (names) { return names === 'lork-B' && names; })"
                                       % CACHES_JS, "release A's files gone", wait=True)
            check(game.tab.evaluate(RELEASE_JS) == "B" and caches == "lork-B",
                  f"once release A's tab is closed, release B's page opens and A's files are gone ({caches})")
        server.shutdown()
        server.server_close()


def slow_network(folder, pictures):
    """On an emulated slow mobile network, cold, the bar shows the share received as it
    grows, and then the step after; the times to the lock are measured, not bounded."""
    handler = functools.partial(serve.PageHandler, directory=folder)
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    server.quiet = True
    threading.Thread(target=server.serve_forever, daemon=True).start()
    url = f"http://127.0.0.1:{server.server_address[1]}/"
    with Browser() as browser:
        game = Game(browser.new_tab(), pictures)
        game.tab.call("Network.enable")
        game.tab.call("Network.emulateNetworkConditions", offline=False, latency=150,
                      downloadThroughput=1600000 / 8, uploadThroughput=750000 / 8)
        started = time.monotonic()
        game.tab.call("Page.navigate", url=url)
        while time.monotonic() - started < 10 * TIMEOUT:
            if game.tab.evaluate("window.lorkLoaded === true"):
                break
            time.sleep(0.05)
        game.wait_for_board(lambda b: b == OPENING, "the lock drawn on a slow network")
        cold = game.tab.wait_for("window.lorkFirstPaint", "the first paint") / 1000
        steps = game.tab.evaluate("window.lorkProgress")
        said = game.tab.evaluate("window.lorkLoadingSaid") or []
        check(len(steps) >= 3 and steps == sorted(steps) and steps[-1] == 100
              and any("запускается" in text for text in said),
              f"on a slow network the bar goes up as lork.wasm comes ({len(steps)} steps, "
              f"{steps[:3]}…{steps[-1:]}) and then says the game starts")
        game.tab.evaluate("window.lorkOffline", wait=True)
        game.load(url)
        again = game.tab.wait_for("window.lorkFirstPaint", "the first paint") / 1000
        print(f"measure: slow 4G (1.6 Mbit/s, 750 kbit/s, 150 ms), served by web/serve.py: "
              f"first paint cold {cold:.1f} s, again from the browser's own copy {again:.2f} s",
              flush=True)
    server.shutdown()
    server.server_close()


def in_firefox(folder, pictures):
    """The page played in Firefox: the opening pattern on screen, a click's turn on screen
    and in the board file, and the file kept through a reload."""
    handler = functools.partial(serve.PageHandler, directory=folder)
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    server.quiet = True
    threading.Thread(target=server.serve_forever, daemon=True).start()
    url = f"http://127.0.0.1:{server.server_address[1]}/"
    with Firefox() as firefox:
        game = Game(firefox.tab, pictures)
        board, seconds = game.load(url)
        check(board == OPENING, f"in Firefox the opening pattern is on screen ({board}), in {seconds:.2f} s")
        game_file = game.tab.evaluate("window.lorkGame")
        # Firefox now and then scrolls the page down just after it has come up, the window
        # partly above the view (2 runs in 49 at 1366×682; why was not found).
        game.scroll_to_top()
        check(game_file == "lork", f"Firefox gets lork.wasm, built for its stack switching ({game_file})")
        expected = flipped(OPENING, 8)
        game.click_handle(8)
        board = game.wait_for_board(lambda b: b == expected, "a turn of handle 8 in Firefox")
        check(board == expected and game.board_file() == file_of(expected),
              f"in Firefox a click on handle 8 flips its column and row, and the file holds it ({board})")
        board, _ = game.load(url)
        check(game.board_file() == file_of(expected) and board == OPENING,
              "in Firefox a reload keeps the board file and starts from the opening pattern")
        for backwards in (False, True):
            walked, steps = tab_walk(game, backwards=backwards)
            check(walked, f"in Firefox {'Shift+Tab' if backwards else 'Tab'} from the drawing "
                  f"goes through the window's controls in its order, the game's focus on each, "
                  f"and then leaves the game ({steps})")
    server.shutdown()
    server.server_close()


if __name__ == "__main__":
    sys.exit(main())
