#!/usr/bin/env python3
# SPDX-FileCopyrightText: The lork developers
# SPDX-License-Identifier: GPL-3.0-or-later
"""The web page as a blind player meets it, in a real headless Chromium.

usage: accessibility_test.py FOLDER   (the unpacked page, as scripts/web.sh packs it)

Everything is read from Chromium's accessibility tree (the DevTools protocol's
Accessibility.getFullAXTree), which is what a screen reader reads, and the game's sentences
from the page's live region; everything is done as a reader does it: a press is a click on
the control's element, a key goes to the element that has the focus. The game is played
from what the reader hears alone: the hint box's text names the turns that open the lock.
"""
import functools
import http.server
import json
import os
import re
import sys
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import serve  # noqa: E402
from browser_test import TIMEOUT, WINDOWS_JS, Browser  # noqa: E402

SOURCE = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
HANDLE_NAME = re.compile(r"^Ручка (\d+) (стоит|лежит)$")
LEVELS = ("Легко!", "Сложно", "Очень сложно")
# Qt keeps its windows, and the elements that stand for their controls, in a shadow tree.
GAME = "document.getElementById('qt-shadow-container').shadowRoot"
SPOKEN = "Array.from(document.querySelectorAll('#lork-spoken p'), p => p.textContent)"
# Whether the page's focus is on an OK of a box, and what has it, with how many elements of
# the game share its identifier.
BOX_OK_JS = f"({GAME}.activeElement || {{}}).textContent === 'OK'"
FOCUSED_JS = f"""(() => {{
    const a = {GAME}.activeElement || document.activeElement;
    if (!a) return 'nothing';
    const twins = a.id ? {GAME}.querySelectorAll('[id="' + CSS.escape(a.id) + '"]').length : 0;
    return a.tagName + ' id=' + JSON.stringify(a.id) + ' text=' + JSON.stringify(a.textContent)
        + ' label=' + JSON.stringify(a.ariaLabel) + ' elements with its id: ' + twins;
}})()"""

failures = []


def check(condition, what):
    print(("ok    " if condition else "FAIL  ") + what, flush=True)
    if not condition:
        failures.append(what)
    return condition


def game_text(path, name):
    """A text of the game's own source, so that the test never retypes it."""
    with open(os.path.join(SOURCE, path), encoding="utf-8") as source:
        return re.search(name + r' = QStringLiteral\("([^"]*)"\)', source.read()).group(1)


def handle_grid():
    """Each handle's left and top in the lock, from the game's own table."""
    with open(os.path.join(SOURCE, "board/handleboard.h"), encoding="utf-8") as source:
        table = re.search(r"kGrid = \{\{(.*?)\}\};", source.read(), re.S).group(1)
    places = [tuple(map(int, pair)) for pair in re.findall(r"\{(\d+), (\d+)\}", table)]
    assert len(places) == 16, places
    return {n + 1: place for n, place in enumerate(places)}


class Reader:
    """What a screen reader gets from one tab: the tree's controls, the spoken log, and
    presses and keys on the controls' elements."""

    def __init__(self, tab):
        self.tab = tab
        tab.call("Accessibility.enable")
        tab.call("DOM.enable")

    def wait_for(self, expression, what, timeout=TIMEOUT):
        return self.tab.wait_for(f"(() => {{ try {{ return {expression}; }}"
                                 " catch (e) { return false; } })()", what, timeout)

    def controls(self):
        """The tree's nodes that a reader meets: role, name, tick, focus and DOM node."""
        found = []
        for node in self.tab.call("Accessibility.getFullAXTree")["nodes"]:
            if node.get("ignored"):
                continue
            properties = {p["name"]: p["value"].get("value") for p in node.get("properties", [])}
            found.append({
                "role": node.get("role", {}).get("value"),
                "name": node.get("name", {}).get("value", ""),
                "checked": properties.get("checked"),
                "focused": properties.get("focused", False),
                "editable": properties.get("editable") and not properties.get("readonly"),
                "node": node.get("backendDOMNodeId"),
            })
        return found

    def one(self, role, name):
        matches = [c for c in self.controls() if c["role"] == role and c["name"] == name]
        if len(matches) != 1:
            raise RuntimeError(f"one {role} named {name!r} in the tree, found {len(matches)}")
        return matches[0]

    def handles(self):
        """Handle number: its control, and whether its name says it stands."""
        found = {}
        for control in self.controls():
            match = HANDLE_NAME.match(control["name"])
            if control["role"] == "button" and match:
                found[int(match.group(1))] = dict(control, standing=match.group(2) == "стоит")
        return found

    def ticks(self):
        return {name: self.one("checkbox", name)["checked"] for name in LEVELS}

    def press(self, control):
        """A reader's press: the element's own action, a click on it."""
        remote = self.tab.call("DOM.resolveNode", backendNodeId=control["node"])["object"]
        self.tab.call("Runtime.callFunctionOn", objectId=remote["objectId"],
                      functionDeclaration="function () { this.click(); }")

    def focus(self, control):
        self.tab.call("DOM.focus", backendNodeId=control["node"])

    def key(self, key, code, keycode, text):
        """A key as the keyboard gives it, to the element that has the focus."""
        for kind in ("keyDown", "keyUp"):
            params = {"type": kind, "key": key, "code": code, "windowsVirtualKeyCode": keycode,
                      "nativeVirtualKeyCode": keycode}
            if kind == "keyDown":
                params["text"] = text
            self.tab.call("Input.dispatchKeyEvent", **params)

    def space(self):
        self.key(" ", "Space", 32, " ")

    def enter(self):
        self.key("Enter", "Enter", 13, "\r")

    def spoken(self):
        return self.tab.evaluate(SPOKEN)

    def wait_spoken(self, count, what):
        """The spoken log once it holds more than `count` lines."""
        self.wait_for(f"{SPOKEN}.length > {count}", what)
        return self.spoken()

    def box_ok(self, what):
        """The OK of the box that is open, once it has the focus; None if another control
        has it."""
        self.wait_for(f"({GAME}.activeElement || {{}}).textContent === 'OK'", what)
        focused = [c for c in self.controls() if c["focused"] and c["role"] != "RootWebArea"]
        return focused[0] if len(focused) == 1 and focused[0]["name"] == "OK" else None

    def box_closed(self, what):
        self.wait_for(f"!Array.from({GAME}.querySelectorAll('.qt-window-a11y-container"
                      " button')).some(b => b.textContent === 'OK')", what)

    def fields(self):
        """What the tree holds that a reader takes for a place to type in ("role name"), a
        read-only caption not counted: a reader that finds the focus on one passes its own
        keys on to the page (Orca's focus mode), and the game has nothing to type."""
        return [f"{c['role']} {c['name']!r}" for c in self.controls() if c["editable"]]


def keyed_box(reader, key, wait=5):
    """Closes the box that is open with `key`, pressed once its OK has the focus. None where
    that went as it should; else what had the focus and whether the key closed the box (the
    box is then closed with Escape, so that a session goes on)."""
    one_window = f"({WINDOWS_JS}).length === 1"
    try:
        reader.wait_for(BOX_OK_JS, "the box's OK focused", wait)
        on_ok = True
    except RuntimeError:
        on_ok = False
    focused = reader.tab.evaluate(FOCUSED_JS)
    key()
    try:
        reader.wait_for(one_window, "the box closed by the key", wait)
        closed = True
    except RuntimeError:
        closed = False
    if on_ok and closed:
        time.sleep(0.2)
        return None
    if not closed:
        reader.key("Escape", "Escape", 27, "")
        reader.wait_for(one_window, "the box closed with Escape")
    time.sleep(0.2)
    return (f"{'the OK' if on_ok else 'not the OK'} had the focus ({focused}); "
            f"the key {'closed' if closed else 'did not close'} the box")


def turned(before, after, handle):
    """Whether exactly the column and the row of `handle` changed between two readings."""
    grid = handle_grid()
    left, top = grid[handle]
    expected = {n for n, (x, y) in grid.items() if x == left or y == top}
    return {n for n in before if before[n]["standing"] != after[n]["standing"]} == expected


def said_board(sentence):
    """The standing handles a sentence names."""
    match = re.search(r"Стоят: ([\d, ]+)\.|Стоит: (\d+)\.|(Все стоят)\.|(Все лежат)\.", sentence)
    if not match:
        return None
    if match.group(1) or match.group(2):
        return sorted(int(n) for n in (match.group(1) or match.group(2)).split(", "))
    return list(range(1, 17)) if match.group(3) else []


def standing(handles):
    return sorted(n for n in handles if handles[n]["standing"])


def the_tree_at_the_start(reader):
    handles = reader.handles()
    check(sorted(handles) == list(range(1, 17)),
          f"the 16 handles are buttons named \"Ручка N стоит/лежит\" ({sorted(handles)})")
    # Orca's usual punctuation level says these signs as words ("двоеточие", "левая
    # кавычка ёлочка"): no control's or region's name holds one.
    signs = "\"()-_:;<>[]\\|`~{}#$%&*+/=@^\u2018\u2019\u201c\u201d\u2013\u201e\u201a\u00ab\u00bb"
    named = [c["name"] for c in reader.controls()
             if c["role"] in ("button", "checkbox", "region", "log") and c["name"]]
    spelt = [name for name in named if any(sign in name for sign in signs)]
    check(len(named) >= 22 and not spelt,
          f"no name of the {len(named)} controls and regions holds a sign a reader says ({spelt})")
    for caption in ("Обновить", "Обратное", "Открыть"):
        check(reader.one("button", caption) is not None, f"the button \"{caption}\" is there")
    ticks = reader.ticks()
    check(ticks == {"Легко!": "false", "Сложно": "false", "Очень сложно": "true"},
          f"the three level boxes carry their names and ticks ({ticks})")
    # Never empty: Orca 48 takes a log it has seen empty for one without text.
    live = reader.tab.evaluate("(() => { const log = document.getElementById('lork-spoken');"
                               " return log && [log.getAttribute('aria-live'),"
                               " log.querySelectorAll('p').length, log.textContent]; })()")
    check(live == ["polite", 0, "Сказанное игрой"],
          f"a polite live region is there before the first sentence, its name in it ({live})")
    fields = reader.fields()
    check(not fields, f"nothing in the page is a field to type in ({fields})")


def tab_from_the_drawing(reader):
    """A Tab on the game's drawing, where the page's focus lands first, goes on along the
    game's own order of the keyboard focus, and each control it reaches is the focused one
    of the tree; the next Tab goes on to the next one."""
    order = ["Обновить", "Обратное", "Открыть", *LEVELS]
    canvas = reader.tab.call("Runtime.evaluate", expression=f"{GAME}.querySelector("
                             "'.qt-window canvas.qt-window-content')")["result"]
    reader.tab.call("Runtime.callFunctionOn", objectId=canvas["objectId"],
                    functionDeclaration="function () { this.focus(); }")
    reached = []
    for _ in range(2):
        reader.key("Tab", "Tab", 9, "\t")
        reader.wait_for(f"['BUTTON', 'INPUT'].includes(({GAME}.activeElement || {{}}).tagName)"
                        f" && {GAME}.activeElement.textContent + {GAME}.activeElement.ariaLabel"
                        f" !== {json.dumps(''.join(reached[-1:]))}", "a control focused by Tab")
        time.sleep(0.2)
        reached += [c["name"] for c in reader.controls() if c["focused"] and c["name"] in order]
    check(len(reached) == 2 and reached[0] in order[:-1]
          and reached[1] == order[order.index(reached[0]) + 1],
          "Tab from the drawing goes along the game's controls, each focused in the tree"
          f" ({reached})")


def a_press_of_handle_8(reader):
    before = reader.handles()
    reader.press(before[8])
    spoken = reader.wait_spoken(0, "a sentence after the press of handle 8")
    check(len(spoken) == 1 and spoken[0].startswith("Ручка 8 повёрнута. ")
          and spoken[0].endswith(" Попытка 1."), f"the live region says the turn ({spoken})")
    time.sleep(0.3)
    after = reader.handles()
    check(turned(before, after, 8), "the press of handle 8's element turned its column and row")
    check(said_board(spoken[0]) == standing(after),
          f"the sentence names the handles that stand now ({standing(after)})")


def space_on_a_handle(reader):
    before = reader.handles()
    lines = len(reader.spoken())
    reader.focus(before[5])
    reader.space()
    reader.wait_spoken(lines, "a sentence after Space on handle 5")
    time.sleep(0.5)
    spoken = reader.spoken()[lines:]
    check(len(spoken) == 1 and spoken[0].startswith("Ручка 5 повёрнута. "),
          f"Space on the focused handle 5 turns it, and does nothing else ({spoken})")
    check(turned(before, reader.handles(), 5), "Space turned handle 5's column and row")


def a_click_on_a_level_box(reader):
    reader.press(reader.one("checkbox", "Легко!"))
    reader.wait_for(f"{GAME}.querySelector('input[aria-label=\"Легко!\"]').checked",
                    "the easy level ticked")
    time.sleep(0.3)
    ticks = reader.ticks()
    check(ticks == {"Легко!": "true", "Сложно": "false", "Очень сложно": "false"},
          f"a reader's click on \"Легко!\" chooses that level, as the screen shows ({ticks})")


def close_win_boxes(reader, lines, win, key):
    """Lines said from `lines` on, with every win box among them closed by `key`."""
    while True:
        spoken = reader.spoken()
        if len(spoken) <= lines or spoken[-1] != win:
            return spoken
        check(reader.box_ok("the win box's OK focused") is not None,
              "the win box's OK has the focus")
        key()
        reader.box_closed("the win box closed")
        lines = len(spoken)
        time.sleep(0.2)


def a_game_to_the_win(reader):
    """A reverse deal, the hint read from what the reader hears and closed with Enter, then
    the hint's turns pressed: the winning turn's sentence comes before the win box's text,
    the box's OK has the focus, and Space closes it."""
    win = game_text("board/handleturn.h", "kWinMessage")
    prefix = game_text("control/solutionhint.h", "kHintPrefix")
    # A deal whose turns cancel leaves the lock open, with no hint to read: then it deals
    # again.
    for _ in range(20):
        lines = len(reader.spoken())
        reader.press(reader.one("button", "Обратное"))
        # The deal's turns may open the lock on their way; the win box holds the deal until
        # it has gone.
        deadline = time.monotonic() + TIMEOUT
        while True:
            spoken = close_win_boxes(reader, lines, win, reader.enter)
            dealt = len(spoken) > lines and spoken[-1].startswith("Обратная расстановка. ")
            if dealt or time.monotonic() > deadline:
                break
            time.sleep(0.1)
        if not dealt or said_board(spoken[-1]) != list(range(1, 17)):
            break
    check(spoken[-1].startswith("Обратная расстановка. ")
          and said_board(spoken[-1]) == standing(reader.handles()),
          f"the reverse deal says what it dealt ({spoken[-1]})")

    lines = len(spoken)
    reader.press(reader.one("button", "Открыть"))
    hint = reader.wait_spoken(lines, "the hint box's text")[-1]
    check(hint.startswith(prefix), f"the hint box's text is said ({hint})")
    check(reader.box_ok("the hint box's OK focused") is not None, "the hint box's OK has the focus")
    # A dialog, named: Orca 48 tells an alert that appears at once, over the sentence it
    # is saying, and goes into the box's text as into a field, where Enter closes nothing.
    boxes = [(c["role"], c["name"]) for c in reader.controls()
             if c["role"] in ("dialog", "alertdialog", "alert")]
    check(len(boxes) == 1 and boxes[0][0] == "dialog" and boxes[0][1],
          f"the open box is one named dialog, not an alert ({boxes})")
    reader.enter()
    reader.box_closed("the hint box closed with Enter")
    time.sleep(0.2)
    fields = reader.fields()
    check(not fields, f"once the box has gone, nothing is a field to type in ({fields})")
    turns = [int(n) for n in hint[len(prefix):].split()]
    won = []
    for k, handle in enumerate(turns):
        lines = len(reader.spoken())
        reader.press(reader.handles()[handle])
        spoken = reader.wait_spoken(lines, f"the sentence of turn {k + 1}, handle {handle}")
        if not spoken[lines].startswith(f"Ручка {handle} повёрнута. "):
            check(False, f"turn {k + 1} is said ({spoken[lines:]})")
            return
        if said_board(spoken[lines]) not in ([], list(range(1, 17))):
            continue
        spoken = reader.wait_spoken(lines + 1, "the win box's text")
        check(spoken[lines + 1:] == [win],
              f"the win box is said after the turn that opened the lock ({spoken[lines:]})")
        check(reader.box_ok("the win box's OK focused") is not None,
              "the win box's OK has the focus")
        reader.space()
        reader.box_closed("the win box closed with Space")
        won.append(k + 1)
    check(won and won[-1] == len(turns), f"the hint's last turn opened the lock (wins at {won})")


def back_where_the_box_came(reader):
    """Enter on the focused "Открыть" opens the hint box; once Enter has closed it, the
    focus is back on "Открыть", where the player was, not on the game's drawing."""
    reader.focus(reader.one("button", "Открыть"))
    reader.wait_for(f"({GAME}.activeElement || {{}}).textContent === 'Открыть'",
                    "«Открыть» focused")
    reader.enter()
    check(reader.box_ok("the hint box's OK focused") is not None, "the hint box's OK has the focus")
    reader.enter()
    reader.box_closed("the hint box closed with Enter")
    try:
        reader.wait_for(f"({GAME}.activeElement || {{}}).textContent === 'Открыть'",
                        "the focus back on «Открыть»", 5)
    except RuntimeError:
        pass
    focused = [c["name"] for c in reader.controls() if c["focused"] and c["role"] != "RootWebArea"]
    check(focused == ["Открыть"], f"once the box has gone, the focus is back on «Открыть» ({focused})")


def boxes_in_a_row(reader, count=24):
    """Box after box in one session, each hint box closed from the keyboard (Enter and Space
    by turns) and a handle turned between them: every box's OK has the focus and its key
    closes it at once."""
    prefix = game_text("control/solutionhint.h", "kHintPrefix")
    missed = []
    for k in range(count):
        handle = 1 + (5 * k) % 16
        # The log keeps its last lines only: a new one is told by the last line.
        last = (reader.spoken() or [None])[-1]
        reader.press(reader.handles()[handle])
        reader.wait_for(f"{SPOKEN}.slice(-1)[0] !== {json.dumps(last)}",
                        f"the turn of handle {handle} said")
        if said_board(reader.spoken()[-1]) in ([], list(range(1, 17))):
            # The turn opened the lock: its box comes once the sentence has been said.
            reader.wait_for(f"({WINDOWS_JS}).length > 1", "the win box")
            outcome = keyed_box(reader, reader.space)
            if outcome:
                missed.append(f"the win: {outcome}")
        reader.press(reader.one("button", "Открыть"))
        reader.wait_for(f"({WINDOWS_JS}).length > 1 && {SPOKEN}.slice(-1)[0].startsWith("
                        f"{json.dumps(prefix)})", "the hint box")
        outcome = keyed_box(reader, reader.enter if k % 2 == 0 else reader.space)
        if outcome:
            missed.append(f"box {k + 1}: {outcome}")
    check(not missed, f"{count} hint boxes in a row, each closed at once by Enter or Space on"
                      f" its focused OK ({missed})")


def main():
    if len(sys.argv) != 2:
        print(__doc__)
        return 2
    folder = os.path.abspath(sys.argv[1])
    handler = functools.partial(serve.PageHandler, directory=folder)
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    server.quiet = True
    threading.Thread(target=server.serve_forever, daemon=True).start()

    with Browser() as browser:
        try:
            tab = browser.new_tab()
            reader = Reader(tab)
            tab.call("Page.navigate", url=f"http://127.0.0.1:{server.server_address[1]}/")
            reader.wait_for(f"{GAME}.querySelectorAll('.qt-window-a11y-container button')"
                            ".length >= 19", "the tree of the game's window, with no button"
                            " pressed first")
            for step in (the_tree_at_the_start, tab_from_the_drawing, a_press_of_handle_8,
                         space_on_a_handle, a_click_on_a_level_box, a_game_to_the_win,
                         back_where_the_box_came, boxes_in_a_row):
                try:
                    step(reader)
                except Exception as error:  # noqa: BLE001 - the test reports what broke, and fails
                    check(False, f"{step.__name__.replace('_', ' ')}: {error}")
        except Exception as error:  # noqa: BLE001
            check(False, f"the session went through: {error}")
    server.shutdown()
    if failures:
        print(f"{len(failures)} checks failed")
        return 1
    print("all checks passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
