#!/usr/bin/python3
# SPDX-FileCopyrightText: The lork developers
# SPDX-License-Identifier: GPL-3.0-or-later
"""A whole game as a blind player plays it with a screen reader, over AT-SPI.

The game runs on an X server of its own (Xvfb) with the accessibility bus of the D-Bus
session this runs in (scripts start it under dbus-run-session). Everything is done as a
screen reader does it: the handles and buttons are found by their names in the
accessibility tree and pressed with their press action, the boxes are read there and closed
with their OK button, and what the game says comes as object:announcement events.

The game: a turn of handle 8, the level "Легко!", the reverse deal, the hint (and a press
while its box is open, which must wait for the box), the hinted turns up to the win box, a
random deal, and a turn on a spoilt board file, which must say nothing but its error box. Every wait has a deadline, so a game that does not answer fails
the test instead of hanging it.

usage: screenreader_session.py GAME PICTURES_FOLDER
"""
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import GLib  # noqa: E402
import pyatspi  # noqa: E402

TURN_8 = "Ручка 8 повёрнута. Стоят: 4, 5, 7, 10, 11, 12, 16. Попытка 1."
WIN_MESSAGE = "CONGRATULATION, YOU OPENED IT"
HINT_PREFIX = "For open press "


class Failure(Exception):
    pass


class Session:
    def __init__(self, game, pictures):
        self.game_path = os.path.abspath(game)
        self.pictures = os.path.abspath(pictures)
        self.folder = tempfile.mkdtemp(prefix="lork-screenreader-")
        self.xvfb = None
        self.game = None
        self.game_log = None
        self.app = None
        # What the game sends, in order: ("said", text, politeness) for an announcement,
        # ("name", new name) for a name change, ("box", title) for a message box shown.
        self.events = []
        # When each sentence and box came, in the order of the events.
        self.heard_at = []
        self.listeners = []

    # --- waiting, with deadlines -----------------------------------------------------------

    def pump(self, seconds):
        """Lets the events of the next `seconds` come in."""
        context = GLib.MainContext.default()
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            while context.iteration(False):
                pass
            time.sleep(0.01)

    def wait_for(self, what, test, seconds=15):
        context = GLib.MainContext.default()
        end = time.monotonic() + seconds
        while True:
            while context.iteration(False):
                pass
            result = test()
            if result:
                return result
            if time.monotonic() > end:
                raise Failure(f"waited {seconds} s for {what}")
            time.sleep(0.02)

    # --- start and stop --------------------------------------------------------------------

    def start(self):
        os.makedirs(os.path.join(self.folder, "pict"))
        for name in ("kol1.bmp", "kol2.bmp"):
            shutil.copy(os.path.join(self.pictures, name), os.path.join(self.folder, "pict"))

        # Xvfb writes the number of the display it took into the pipe.
        read_end, write_end = os.pipe()
        self.xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-nolisten", "tcp", "-screen", "0",
             "640x480x24"],
            pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        display = b""
        end = time.monotonic() + 30
        while not display.endswith(b"\n"):
            if time.monotonic() > end or self.xvfb.poll() is not None:
                raise Failure("Xvfb did not start")
            chunk = os.read(read_end, 16)
            if not chunk:
                raise Failure("Xvfb did not say its display")
            display += chunk
        os.close(read_end)

        for kind in ("object:announcement", "object:property-change:accessible-name",
                     "object:state-changed:showing"):
            listener = pyatspi.Registry.registerEventListener(self.on_event, kind)
            self.listeners.append((listener, kind))

        environment = dict(os.environ)
        environment.update({
            "DISPLAY": ":" + display.decode().strip(),
            "QT_QPA_PLATFORM": "xcb",
            # As under a desktop whose screen reader is on.
            "QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1",
            "LANG": "C.UTF-8",
        })
        environment.pop("NO_AT_BRIDGE", None)
        self.game_log = open(os.path.join(self.folder, "game.log"), "w+")
        self.game = subprocess.Popen([self.game_path], cwd=self.folder, env=environment,
                                     stdout=self.game_log, stderr=subprocess.STDOUT)

        def find_app():
            if self.game.poll() is not None:
                raise Failure(f"the game ended with status {self.game.returncode}")
            desktop = pyatspi.Registry.getDesktop(0)
            for k in range(desktop.childCount):
                app = desktop.getChildAtIndex(k)
                if app is not None and app.get_process_id() == self.game.pid:
                    if self.find_name(app, "Ручка 16 ", quiet=True):
                        return app
            return None
        self.app = self.wait_for("the game on the accessibility bus", find_app, 60)

    def stop(self):
        for listener, kind in self.listeners:
            try:
                pyatspi.Registry.deregisterEventListener(self.on_event, kind)
            except Exception:
                pass
        for process in (self.game, self.xvfb):
            if process and process.poll() is None:
                process.send_signal(signal.SIGTERM)
                try:
                    process.wait(10)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.wait(10)

    def game_output(self):
        if not self.game_log:
            return ""
        self.game_log.flush()
        self.game_log.seek(0)
        return self.game_log.read()

    # --- what comes from the game ----------------------------------------------------------

    def on_event(self, event):
        try:
            if event.type.startswith("object:announcement"):
                self.events.append(("said", str(event.any_data), event.detail1))
                self.heard_at.append(time.monotonic())
            elif event.type.startswith("object:property-change"):
                self.events.append(("name", str(event.any_data)))
            elif event.detail1 and event.source.getRole() == pyatspi.ROLE_ALERT:
                self.events.append(("box", event.source.name))
                self.heard_at.append(time.monotonic())
        except Exception as error:  # a source gone in the meantime
            self.events.append(("error", str(error)))

    def said(self, since=0):
        return [e[1] for e in self.events[since:] if e[0] == "said"]

    # --- the accessibility tree, as a screen reader walks it ------------------------------

    def find_name(self, root, prefix, role=pyatspi.ROLE_PUSH_BUTTON, quiet=False):
        """The control of a role whose name starts with prefix."""
        found = pyatspi.findDescendant(root, lambda o: o is not None and o.getRole() == role
                                       and o.name and o.name.startswith(prefix),
                                       breadth_first=True)
        if not found and not quiet:
            raise Failure(f"no {role} named «{prefix}…» in the accessibility tree")
        return found

    def button(self, name):
        return self.find_name(self.app, name)

    def handle(self, n):
        return self.find_name(self.app, f"Ручка {n} ")

    def counter(self):
        # Its caption "Ваша попытка №" is hidden from screen readers; the counter says it.
        return self.find_name(self.app, "Ваша попытка № ", pyatspi.ROLE_LABEL).name

    def press(self, accessible, expected_action="Press"):
        """The press action, as a screen reader's left click or activate calls it."""
        action = accessible.queryAction()
        names = [action.getName(k) for k in range(action.nActions)]
        if expected_action not in names:
            raise Failure(f"«{accessible.name}» has the actions {names}, no {expected_action}")
        started = time.monotonic()
        if not action.doAction(names.index(expected_action)):
            raise Failure(f"«{accessible.name}» refused its {expected_action} action")
        # The game turns after the call has returned, so a box it opens is not inside it.
        took = time.monotonic() - started
        if took > 5:
            raise Failure(f"the press on «{accessible.name}» took {took:.1f} s to return")

    def boxes(self):
        """The message boxes that are open: top-level windows of the game but its own."""
        found = []
        for k in range(self.app.childCount):
            window = self.app.getChildAtIndex(k)
            if window is None or window.name == "Открыть лорк!":
                continue
            if window.getState().contains(pyatspi.STATE_SHOWING):
                found.append(window)
        return found

    def box_text(self, box):
        labels = pyatspi.findAllDescendants(box, lambda o: o.getRole() == pyatspi.ROLE_LABEL)
        return " ".join(label.name for label in labels if label.name)

    def close_box(self, box):
        ok = pyatspi.findDescendant(box, lambda o: o.getRole() == pyatspi.ROLE_PUSH_BUTTON)
        if not ok:
            raise Failure("the box has no button")
        self.press(ok)
        self.wait_for("the box to close", lambda: not self.boxes())

    def board_from_names(self):
        board = {}
        for n in range(1, 17):
            name = self.handle(n).name
            match = re.fullmatch(rf"Ручка {n} (стоит|лежит)", name)
            if not match:
                raise Failure(f"handle {n} is named «{name}»")
            board[n] = match.group(1) == "стоит"
        return board


def standing_in(sentence):
    """The handles that a sentence says stand."""
    if "Все стоят." in sentence:
        return set(range(1, 17))
    if "Все лежат." in sentence:
        return set()
    match = re.search(r"Сто(?:ит|ят): ([0-9, ]+)\.", sentence)
    if not match:
        raise Failure(f"no standing handles in «{sentence}»")
    return {int(n) for n in match.group(1).split(", ")}


def check(condition, what):
    if not condition:
        raise Failure(what)
    print(f"ok: {what}", flush=True)


def play(s):
    # The handles: buttons with one action, the press, and no focus to take.
    a8 = s.handle(8)
    check(a8.name == "Ручка 8 стоит", "handle 8 is read as «Ручка 8 стоит»")
    check(s.app.name == "Лорк", f"the application is named «Лорк»: «{s.app.name}»")
    check(a8.getRole() == pyatspi.ROLE_PUSH_BUTTON, "a handle is a button")
    action = a8.queryAction()
    check([action.getName(k) for k in range(action.nActions)] == ["Press"],
          "a handle has the press action and no other")
    check(not a8.getState().contains(pyatspi.STATE_FOCUSABLE), "a handle cannot take the focus")

    # A turn: said, and each of the seven handles it changed renamed once.
    mark = len(s.events)
    s.press(a8)
    s.wait_for("the turn of handle 8 to be said", lambda: s.said(mark))
    s.pump(0.5)
    check(s.said(mark) == [TURN_8], f"the turn is said: «{TURN_8}»")
    renamed = sorted(e[1] for e in s.events[mark:] if e[0] == "name" and e[1].startswith("Ручка"))
    expected = sorted(f"Ручка {n} {'стоит' if n in (5, 10, 11) else 'лежит'}"
                      for n in (3, 5, 8, 9, 10, 11, 14))
    check(renamed == expected, "each handle the turn changed is renamed once, no other is")
    polite = [e[2] for e in s.events[mark:] if e[0] == "said"]
    check(polite == [1], "the sentence is polite")
    check(s.board_from_names() == {n: n in standing_in(TURN_8) for n in range(1, 17)},
          "the handles' names agree with the sentence")

    # The level, by its check box's own action.
    easy = s.find_name(s.app, "Легко!", pyatspi.ROLE_CHECK_BOX)
    box_action = easy.queryAction()
    names = [box_action.getName(k) for k in range(box_action.nActions)]
    s.press(easy, "Toggle" if "Toggle" in names else "Press")
    s.wait_for("«Легко!» to be ticked", lambda: easy.getState().contains(pyatspi.STATE_CHECKED))

    # The reverse deal: one sentence for the deal, none for its recorded turns.
    mark = len(s.events)
    s.press(s.button("Обратное"))
    s.wait_for("the reverse deal to be said", lambda: s.said(mark))
    s.pump(1.5)
    if s.boxes():
        # Its two turns were of one handle: the last opened the lock, and the deal's
        # sentence came before the win box, with time for a reader to take it.
        box = s.boxes()[0]
        check(s.wait_for("the win box's text", lambda: s.box_text(box)) == WIN_MESSAGE,
              "the deal opened the lock, and its win box came up")
        heard = [e[0] for e in s.events[mark:] if e[0] in ("said", "box")]
        check(heard == ["said", "box"], "the deal is said before its win box comes up")
        said_at, box_at = s.heard_at[-2:]
        check(box_at - said_at > 0.4,
              f"the win box came {box_at - said_at:.2f} s after the deal's sentence")
        s.close_box(box)
        s.pump(0.5)
    dealt = s.said(mark)
    check(len(dealt) == 1 and dealt[0].startswith("Обратная расстановка. ")
          and dealt[0].endswith(" Попытка 1."), f"the reverse deal is said once: «{dealt}»")
    check(s.board_from_names() == {n: n in standing_in(dealt[0]) for n in range(1, 17)},
          "the handles' names agree with the deal's sentence")

    # The hint, read in its box and closed with its button.
    s.press(s.button("Открыть"))
    box = s.wait_for("the hint box", lambda: (s.boxes() or [None])[0])
    hint = s.wait_for("the hint's text", lambda: s.box_text(box))
    check(hint.startswith(HINT_PREFIX), f"the hint box reads «{hint}»")
    hinted = [int(n) for n in hint[len(HINT_PREFIX):].split()]
    check(len(hinted) == 2, "level 1 hints two turns")
    # The first hinted handle, pressed while the box is open, turns once the box has closed.
    mark = len(s.events)
    s.press(s.handle(hinted[0]))
    s.pump(1)
    check(s.said(mark) == [] and s.counter() == "Ваша попытка № 1",
          "a press while a box is open does nothing yet")
    s.close_box(box)

    # The hinted turns; the last opens the lock, and is said before the win box comes up.
    for k, n in enumerate(hinted):
        if k > 0:
            mark = len(s.events)
            s.press(s.handle(n))
        s.wait_for(f"the turn of handle {n} to be said", lambda: s.said(mark))
        s.pump(0.2)
        sentence = s.said(mark)
        check(len(sentence) == 1 and sentence[0].startswith(f"Ручка {n} повёрнута. ")
              and sentence[0].endswith(f" Попытка {k + 2}."), f"the turn is said once: «{sentence}»")
    check("Все стоят." in sentence[0] or "Все лежат." in sentence[0],
          "the last turn opens the lock")
    box = s.wait_for("the win box", lambda: (s.boxes() or [None])[0])
    check(s.wait_for("the win box's text", lambda: s.box_text(box)) == WIN_MESSAGE,
          f"the win box reads «{WIN_MESSAGE}»")
    heard = [e[0] for e in s.events[mark:] if e[0] in ("said", "box")]
    check(heard == ["said", "box"], "the winning turn is said before the win box comes up")
    # A reader takes a new window before a sentence still in its queue: the box waits 0.6 s.
    said_at, box_at = s.heard_at[-2:]
    check(box_at - said_at > 0.4,
          f"the win box came {box_at - said_at:.2f} s after the sentence, time for a reader to take it")
    s.close_box(box)
    check(s.counter() == "Ваша попытка № 3",
          "the counter reads «Ваша попытка № 3»")

    # A random deal.
    mark = len(s.events)
    s.press(s.button("Обновить"))
    s.wait_for("the random deal to be said", lambda: s.said(mark))
    dealt = s.said(mark)
    check(len(dealt) == 1 and dealt[0].startswith("Случайная расстановка. "),
          f"the random deal is said: «{dealt[0]}»")
    check(s.board_from_names() == {n: n in standing_in(dealt[0]) for n in range(1, 17)},
          "the handles' names agree with the deal's sentence")

    # A turn that fails says nothing but its error box.
    with open(os.path.join(s.folder, "pict", "code.dat"), "w") as board:
        board.write("x\r\n")
    mark = len(s.events)
    s.press(s.handle(1))
    box = s.wait_for("the error box", lambda: (s.boxes() or [None])[0])
    error = s.wait_for("the error box's text", lambda: s.box_text(box))
    check("code.dat" in error, f"the error box names the board file: «{error}»")
    s.pump(1)
    heard = [e[0] for e in s.events[mark:] if e[0] in ("said", "box")]
    check(heard == ["box"], "the failed turn says nothing more than its box")
    s.close_box(box)
    check(s.counter() == "Ваша попытка № 1",
          "the failed turn did not count")


def main():
    if len(sys.argv) != 3:
        print(__doc__.strip().splitlines()[-1], file=sys.stderr)
        return 2
    session = Session(sys.argv[1], sys.argv[2])
    try:
        session.start()
        play(session)
    except (Failure, GLib.GError) as failure:
        # A call the game did not answer in time comes as a GError.
        print(f"FAIL: {failure}", file=sys.stderr)
        print("what the game sent:", *session.events, sep="\n  ", file=sys.stderr)
        print("the game's output:\n" + session.game_output(), file=sys.stderr)
        return 1
    finally:
        session.stop()
        shutil.rmtree(session.folder, ignore_errors=True)
    print("the whole game was played through the screen reader's calls")
    return 0


if __name__ == "__main__":
    sys.exit(main())
