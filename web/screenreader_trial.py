#!/usr/bin/python3
# SPDX-FileCopyrightText: The lork developers
# SPDX-License-Identifier: GPL-3.0-or-later
"""The page played by a blind player with Orca, its speech taken from speech-dispatcher.

Everything runs in this D-Bus session (start it under dbus-run-session): an X server of its
own (Xvfb), speech-dispatcher with an output module that writes each utterance, when it
started and whether it was said to its end, instead of sounding it, Orca with its settings
as they come, the page served from FOLDER (scripts/web.sh's build-web/page/lork-*-web) and
the browser. The player uses Orca's keys only (sent through XTEST): "b" and Shift+b to go to
the next and previous button of the page, Enter to press it; what counts is what Orca said.

Rounds: a reverse deal at "Легко!", its hint read from the box, the hinted turns to the win;
each press is counted as one turn when exactly one turn's sentence followed it. Timing-bound
(a loaded machine makes Orca slower than the waits here), so it is no test: it prints what it
measured and the whole speech log.

usage: dbus-run-session -- web/screenreader_trial.py [--browser chromium|firefox]
                                                      [--rounds N] [--orca-debug FILE] FOLDER
"""
import argparse
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

WIN = "CONGRATULATION, YOU OPENED IT"
HINT = "For open press "
TURN = re.compile(r"Ручка (\d+) повёрнута\. .*?Попытка (\d+)\.")
DEAL = re.compile(r"Обратная расстановка\. .*?Попытка 1\.")
SPEECH_SECONDS_PER_CHARACTER = 0.05


def find(heard, pattern):
    """Where `pattern` is in what was heard, which Orca says in pieces (a sentence each):
    (index of the piece it starts in, index of the piece it ends in, every piece between
    said to its end), or None."""
    text, starts = "", []
    for _, piece, _ in heard:
        starts.append(len(text))
        text += piece + " "
    match = re.search(pattern, text)
    if not match:
        return None
    first = max(k for k, at in enumerate(starts) if at <= match.start())
    last = max(k for k, at in enumerate(starts) if at < match.end())
    return first, last, all(heard[k][2] for k in range(first, last + 1)), match


class Trial:
    def __init__(self, folder, browser, orca_debug=None):
        self.folder = os.path.abspath(folder)
        self.browser = browser
        self.orca_debug = orca_debug
        self.root = tempfile.mkdtemp(prefix="lork-orca-")
        self.home = os.path.join(self.root, "home")
        self.log = os.path.join(self.root, "said.log")
        self.processes = []
        os.makedirs(os.path.join(self.home, ".config"))
        os.makedirs(os.path.join(self.root, "run"), mode=0o700)
        with open(os.path.join(self.home, ".libao"), "w") as ao:
            ao.write("default_driver=null\nquiet\n")
        self.env = dict(os.environ, HOME=self.home, XDG_RUNTIME_DIR=os.path.join(self.root, "run"),
                        XDG_CONFIG_HOME=os.path.join(self.home, ".config"),
                        LANG="ru_RU.UTF-8", LANGUAGE="ru", LORK_SPEECH_LOG=self.log,
                        NO_AT_BRIDGE="0", GTK_MODULES="gail:atk-bridge")
        open(self.log, "w").close()

    def start(self, *command, **options):
        process = subprocess.Popen(command, env=self.env, start_new_session=True,
                                   stdout=options.get("stdout", subprocess.DEVNULL),
                                   stderr=subprocess.STDOUT, cwd=self.root)
        self.processes.append(process)
        return process

    def speech_dispatcher(self):
        conf = os.path.join(self.root, "speechd")
        os.makedirs(os.path.join(conf, "modules"))
        with open(os.path.join(conf, "speechd.conf"), "w") as out:
            out.write('LogLevel 3\nLogDir "%s"\nAudioOutputMethod "libao"\n'
                      'AddModule "said" "sd_generic" "said.conf"\nDefaultModule said\n'
                      'DefaultLanguage "ru"\n' % self.root)
            for line in open("/etc/speech-dispatcher/speechd.conf", encoding="utf-8"):
                if line.startswith(("SymbolsPreproc", "Include")):
                    out.write(line)
        # Each utterance: "start TIME TEXT", then after as long as it takes to say it
        # "end TIME"; one that is cut off is killed in its sleep and has no end.
        synth = ("t0=$(date +%s.%N); text=\\'$DATA\\'; "
                 "printf 'start %s %s\\\\n' \\\"$t0\\\" \\\"$text\\\" >> \\\"$LORK_SPEECH_LOG\\\"; "
                 "n=$(printf %s \\\"$text\\\" | wc -m); "
                 f"sleep $(awk \\\"BEGIN{{print $n*{SPEECH_SECONDS_PER_CHARACTER}}}\\\"); "
                 "printf 'end %s\\\\n' \\\"$(date +%s.%N)\\\" >> \\\"$LORK_SPEECH_LOG\\\"")
        with open(os.path.join(conf, "modules", "said.conf"), "w") as out:
            out.write(f'GenericExecuteSynth "{synth}"\n'
                      'GenericLanguage "ru" "ru" "utf-8"\nGenericLanguage "en" "en" "utf-8"\n'
                      'AddVoice "ru" "MALE1" "ru"\nAddVoice "en" "MALE1" "en"\n')
        self.start("speech-dispatcher", "-C", conf, "-s", "-t", "0")

    def utterances(self):
        """[(start, text, said to its end)] so far."""
        said = []
        for line in open(self.log, encoding="utf-8", errors="replace"):
            line = line.rstrip("\n")
            if line.startswith("start "):
                _, at, text = (line.split(" ", 2) + [""])[:3]
                said.append([float(at), " ".join(text.split()), False])
            elif line.startswith("end ") and said:
                said[-1][2] = True
        return [tuple(u) for u in said]

    def wait_for(self, what, test, seconds=20):
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            result = test()
            if result:
                return result
            time.sleep(0.1)
        raise TimeoutError(f"waited {seconds} s for {what}")

    def quiet(self, seconds=1.5):
        """Waits until nothing new has been said for `seconds` and the last utterance has
        been said to its end (or cut off)."""
        count = -1
        while True:
            said = self.utterances()
            speaking = said and not said[-1][2] and time.time() < (
                said[-1][0] + len(said[-1][1]) * SPEECH_SECONDS_PER_CHARACTER + 0.5)
            if len(said) == count and not speaking:
                return
            count = len(said)
            time.sleep(seconds)

    def key(self, *keys):
        subprocess.run(["xdotool", "key", "--delay", "80", *keys], env=self.env, check=True)

    def setup(self):
        display = ":%d" % (80 + os.getpid() % 100)
        self.env["DISPLAY"] = display
        self.start("Xvfb", display, "-screen", "0", "1280x900x24", "-nolisten", "tcp")
        time.sleep(1.5)
        self.speech_dispatcher()
        time.sleep(1)
        server = self.start(sys.executable, os.path.join(os.path.dirname(__file__), "serve.py"),
                            "--port", "0", "--quiet", self.folder, stdout=subprocess.PIPE)
        line = server.stdout.readline().decode()
        port = re.search(r"(\d+)/?\s*$", line).group(1)
        self.url = f"http://127.0.0.1:{port}/"
        debug = ["--debug-file", os.path.abspath(self.orca_debug)] if self.orca_debug else []
        self.start("orca", "--replace", *debug)
        self.wait_for("Orca to speak", lambda: self.utterances(), 30)
        self.quiet()
        profile = os.path.join(self.root, "profile")
        if self.browser == "chromium":
            self.start("chromium", "--no-sandbox", "--no-first-run", "--disable-gpu",
                       "--disable-features=Translate", "--lang=ru",
                       "--force-renderer-accessibility", f"--user-data-dir={profile}",
                       "--window-position=0,0", "--window-size=1280,900", self.url)
        else:
            os.makedirs(profile)
            self.start("firefox-esr", "--no-remote", "--profile", profile, self.url)
        self.wait_for("the page's title", lambda: any("лорк" in t.lower()
                                                       for _, t, _ in self.utterances()), 60)
        time.sleep(5)  # the program loads, and its mirror is built
        subprocess.run(["xdotool", "mousemove", "640", "450"], env=self.env)
        self.quiet()

    def said_since(self, mark):
        return self.utterances()[mark:]

    def go_to(self, name, key="b", limit=40):
        """Orca's `key` ("b" for the next button, "x" for the next check box) until it says
        a control whose name starts with `name`, going round the page at most once."""
        wraps = 0
        for _ in range(limit):
            mark = len(self.utterances())
            self.key(key)
            self.quiet(0.8)
            heard = [t for _, t, _ in self.said_since(mark)]
            if any(t.startswith(name) for t in heard):
                return heard
            wraps += any(t.startswith(("Продолжение с", "Wrapping")) for t in heard)
            if wraps > 1:
                break
        raise TimeoutError(f"no control «{name}» reached")
    def press(self):
        mark = len(self.utterances())
        self.key("Return")
        time.sleep(0.3)
        self.quiet(1.5)
        return self.said_since(mark)

    def stop(self):
        for process in reversed(self.processes):
            try:
                os.killpg(process.pid, signal.SIGTERM)
            except ProcessLookupError:
                pass
        for process in self.processes:
            try:
                process.wait(5)
            except subprocess.TimeoutExpired:
                os.killpg(process.pid, signal.SIGKILL)
        shutil.rmtree(self.root, ignore_errors=True)


def play(trial, rounds):
    presses = one_turn = sentences = wins = sentence_first = 0
    deals = deals_said = 0
    notes = []
    trial.go_to("Легко", "x")
    trial.key("space")
    trial.quiet()

    def close_box():
        # OK has the focus; once the box has gone the focus is back on the game. Should Orca
        # have gone into focus mode (as it did while the page had a field to type in),
        # Orca+A takes it back to browse mode, so that the round goes on.
        trial.key("Return")
        trial.quiet()
        modes = [t for _, t, _ in trial.utterances() if t.startswith(("Режим ", "Focus mode",
                                                                         "Browse mode"))]
        if modes and modes[-1].startswith(("Режим фокуса", "Focus mode")):
            trial.key("Insert+a")
            trial.quiet()

    for round_ in range(rounds):
        trial.go_to("Обратное")
        heard = trial.press()
        deals += 1
        deal = find(heard, DEAL.pattern)
        deals_said += deal is not None
        if deal is None:
            notes.append(f"round {round_ + 1}: the deal was not heard: {[t for _, t, _ in heard]}")
        box = find(heard, WIN)
        if box:
            wins += 1
            sentence_first += deal is not None and deal[1] < box[0] and deal[2]
            notes.append(f"round {round_ + 1}: the deal opened the lock: "
                         f"{[t for _, t, _ in heard]}")
            close_box()
            continue
        trial.go_to("Открыть")
        heard = trial.press()
        hint = find(heard, HINT + r"([0-9 ]+)")
        if not hint:
            notes.append(f"round {round_ + 1}: no hint heard: {[t for _, t, _ in heard]}")
            close_box()
            continue
        turns = [int(n) for n in hint[3].group(1).split()[:2]]
        close_box()
        for k, n in enumerate(turns):
            trial.go_to(f"Ручка {n} ")
            heard = trial.press()
            presses += 1
            text = " ".join(t for _, t, _ in heard)
            turned = TURN.findall(text)
            sentences += len(turned)
            one_turn += len(turned) == 1 and turned[0][0] == str(n)
            if k == len(turns) - 1:
                box = find(heard, WIN)
                said = find(heard, TURN.pattern)
                notes.append(f"round {round_ + 1}: the last turn: {[t for _, t, _ in heard]}")
                if box:
                    wins += 1
                    sentence_first += said is not None and said[1] < box[0] and said[2]
                    close_box()
    # How often Orca went into focus mode, where the player would have to leave it first.
    focus_mode = sum(t.startswith(("Режим фокуса", "Focus mode")) for _, t, _ in trial.utterances())
    return dict(presses=presses, one_turn=one_turn, sentences=sentences, deals=deals,
                deals_said=deals_said, wins=wins, sentence_first=sentence_first,
                focus_mode=focus_mode), notes


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--browser", choices=("chromium", "firefox"), default="chromium")
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--orca-debug", metavar="FILE",
                        help="Orca's own log of what it got from the browser and why it spoke")
    parser.add_argument("folder")
    arguments = parser.parse_args()
    trial = Trial(arguments.folder, arguments.browser, arguments.orca_debug)
    try:
        trial.setup()
        counts, notes = play(trial, arguments.rounds)
        print(*notes, sep="\n")
        print(counts)
        return 0
    finally:
        print("--- what Orca said ---")
        for at, text, whole in trial.utterances():
            print(f"{at:.3f} {'' if whole else '(cut) '}{text}")
        trial.stop()


if __name__ == "__main__":
    sys.exit(main())
