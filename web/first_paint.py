#!/usr/bin/env python3
# SPDX-FileCopyrightText: The lork developers
# SPDX-License-Identifier: GPL-3.0-or-later
"""Measures the page's first paint in headless Chromium, as docs/performance.md gives it.

usage: first_paint.py FOLDER [RUNS]   (the unpacked page; 5 runs unless told)

Each run starts Chromium with a fresh profile, opens the page (a first visit: lork.wasm
downloaded and compiled) and then reloads it (the compiled code from Chromium's cache),
and reads the time from the start of each navigation to the first frame in which the
game's canvas holds a drawn pixel, and the size of the WebAssembly memory.
"""
import functools
import http.server
import os
import sys
import threading

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import browser_test  # noqa: E402
import serve  # noqa: E402


def main():
    if len(sys.argv) not in (2, 3):
        print(__doc__)
        return 2
    folder = os.path.abspath(sys.argv[1])
    runs = int(sys.argv[2]) if len(sys.argv) == 3 else 5
    handler = functools.partial(serve.PageHandler, directory=folder)
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    server.quiet = True
    threading.Thread(target=server.serve_forever, daemon=True).start()
    url = f"http://127.0.0.1:{server.server_address[1]}/"
    first, reload, memory = [], [], set()
    for _ in range(runs):
        with browser_test.Browser() as browser:
            tab = browser.new_tab()
            for times in (first, reload):
                tab.call("Page.navigate", url=url)
                times.append(tab.wait_for("window.lorkFirstPaint", "the first paint"))
                tab.wait_for("window.lorkLoaded === true", "the game loaded")
            memory.add(tab.evaluate("window.lorkModule.HEAP8.buffer.byteLength"))
    server.shutdown()
    print("first visit (ms):", ", ".join(f"{t:.0f}" for t in sorted(first)))
    print("reload (ms):", ", ".join(f"{t:.0f}" for t in sorted(reload)))
    print("WebAssembly memory (bytes):", ", ".join(str(m) for m in sorted(memory)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
