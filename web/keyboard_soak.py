#!/usr/bin/env python3
# SPDX-FileCopyrightText: The lork developers
# SPDX-License-Identifier: GPL-3.0-or-later
"""A long session of the page without a reload, every box closed from the keyboard.

usage: keyboard_soak.py [--rounds N] FOLDER   (the unpacked page, as scripts/web.sh packs it)

Each round, in headless Chromium, is a reverse deal, the hint box closed with Enter, and the
hinted turns pressed to the win, whose box is closed with Space (boxes that a deal brings
on its way are closed with Enter). For every box it notes whether the page's focus was on
the box's own OK, and whether the key closed the box at once. It takes some seconds a
round, so it is no part of the test stage; web/accessibility_test.py keeps a
shorter run of the same boxes.
"""
import argparse
import functools
import http.server
import os
import sys
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import serve  # noqa: E402
from accessibility_test import GAME, Reader, game_text, keyed_box  # noqa: E402
from browser_test import WINDOWS_JS, Browser  # noqa: E402


# Every line the page's log is given, kept here as the log keeps only its last ones.
SAID = "window.lorkSaid"
KEEP_SAID_JS = """(() => {
    window.lorkSaid = Array.from(document.querySelectorAll('#lork-spoken p'), p => p.textContent);
    new MutationObserver(changes => {
        for (const change of changes)
            for (const node of change.addedNodes)
                if (node.tagName === 'P') window.lorkSaid.push(node.textContent);
    }).observe(document.getElementById('lork-spoken'), {childList: true});
})()"""


class LongReader(Reader):
    def spoken(self):
        return self.tab.evaluate(SAID)

    def wait_spoken(self, count, what):
        self.wait_for(f"{SAID}.length > {count}", what)
        return self.spoken()


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--rounds", type=int, default=20)
    parser.add_argument("folder")
    arguments = parser.parse_args()
    handler = functools.partial(serve.PageHandler, directory=os.path.abspath(arguments.folder))
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    server.quiet = True
    threading.Thread(target=server.serve_forever, daemon=True).start()
    prefix = game_text("control/solutionhint.h", "kHintPrefix")
    boxes, missed = 0, []
    with Browser() as browser:
        reader = LongReader(browser.new_tab())
        reader.tab.call("Page.navigate", url=f"http://127.0.0.1:{server.server_address[1]}/")
        reader.wait_for(f"{GAME}.querySelectorAll('.qt-window-a11y-container button')"
                        ".length >= 19", "the tree of the game's window")
        reader.tab.evaluate(KEEP_SAID_JS)
        reader.press(reader.one("checkbox", "Легко!"))
        for round_ in range(1, arguments.rounds + 1):
            # A deal whose turns cancel leaves the lock open: its win box follows the deal's
            # sentence, and the round deals again.
            while True:
                lines = len(reader.spoken())
                reader.press(reader.one("button", "Обратное"))
                reader.wait_for(
                    f"{SAID}.slice({lines}).some(s => s.startsWith('Обратная расстановка. '))", f"round {round_}: the deal's sentence")
                time.sleep(1.5)
                if reader.tab.evaluate(f"({WINDOWS_JS}).length") == 1:
                    break
                boxes += 1
                outcome = keyed_box(reader, reader.enter)
                if outcome:
                    missed.append((round_, "a deal's win, Enter", outcome))
            lines = len(reader.spoken())
            reader.press(reader.one("button", "Открыть"))
            hint = reader.wait_spoken(lines, "the hint box's text")[-1]
            boxes += 1
            outcome = keyed_box(reader, reader.enter)
            if outcome:
                missed.append((round_, "the hint, Enter", outcome))
            turns = [int(n) for n in hint[len(prefix):].split()]
            for handle in turns:
                lines = len(reader.spoken())
                reader.press(reader.handles()[handle])
                spoken = reader.wait_spoken(lines, f"the sentence of the turn of handle {handle}")
                if handle != turns[-1]:
                    continue
                reader.wait_for(f"({WINDOWS_JS}).length > 1", "the win box")
                boxes += 1
                outcome = keyed_box(reader, reader.space)
                if outcome:
                    missed.append((round_, "the win, Space", outcome))
            print(f"round {round_}: {boxes} boxes, {len(missed)} missed", flush=True)
    server.shutdown()
    for round_, box, outcome in missed:
        print(f"missed: round {round_}, {box}: {outcome}")
    print(f"{boxes - len(missed)} passed, {len(missed)} failed")
    return 1 if missed else 0


if __name__ == "__main__":
    sys.exit(main())
