#!/bin/sh
# SPDX-FileCopyrightText: The lork developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs the installed launcher as a player would: it must make the per-user working folder,
# fill its pict/ with the pictures that are missing or the game's own older ones, and start
# the game there with the arguments untouched; with no folder to play in, start the game
# with the reason, which it shows in a box; and pass --help and --version to the game
# making nothing. LORK_BINARY swaps the game for a stub that records where and how it was
# started; the last cases start the real game off screen.
# Usage: launcher_test.sh LAUNCHER DATA_PICT_DIR WORK_DIR
set -eu
launcher=$1 data=$2 work=$3

rm -rf -- "$work"
mkdir -p -- "$work"
# A relative XDG_STATE_HOME would name a folder in here, which the test then looks for.
cd -- "$work"
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

stub="$work/stub game"
cat >"$stub" <<'STUB'
#!/bin/sh
# Asked whether the command line plays, as the game reads it.
if [ -n "${LORK_CHECK_COMMAND_LINE+set}" ]; then
    for argument in "$@"; do
        case $argument in
            -h | --help | --version | --bogus) exit 1 ;;
        esac
    done
    exit 0
fi
pwd >"$LORK_TEST_RECORD"
for argument in "$@"; do
    printf '<%s>\n' "$argument" >>"$LORK_TEST_RECORD"
done
if [ -n "${LORK_PLAYER_FOLDER+set}" ]; then
    printf '%s\n' "$LORK_PLAYER_FOLDER" >"$LORK_TEST_RECORD.folder"
fi
if [ -n "${LORK_LAUNCHER_ERROR+set}" ]; then
    printf '%s\n' "$LORK_LAUNCHER_ERROR" >"$LORK_TEST_RECORD.error"
fi
STUB
chmod +x "$stub"
record=$work/record

# run_case NAME EXPECTED_FOLDER [env assignments...]: runs the launcher with the stub under
# a clean environment plus the assignments, then checks the folder and the record. The
# arguments hold a space, an empty one, a quote and a '$HOME' that must reach the game as
# they are.
# shellcheck disable=SC2016
run_case() {
    name=$1 folder=$2
    shift 2
    rm -f -- "$record" "$record.error"
    if ! env -i PATH="$PATH" LORK_BINARY="$stub" LORK_TEST_RECORD="$record" "$@" \
        "$launcher" "two words" '$HOME' "" 'a"b'; then
        fail "$name: the launcher failed"
        return
    fi
    for picture in kol1.bmp kol2.bmp; do
        cmp -s "$data/$picture" "$folder/pict/$picture" \
            || fail "$name: $folder/pict/$picture is not the installed picture"
    done
    expected=$(printf '%s\n' "$folder" '<two words>' '<$HOME>' '<>' '<a"b>')
    actual=$(cat "$record" 2>/dev/null || true)
    [ "$actual" = "$expected" ] \
        || fail "$name: the game was started as «$actual», not as «$expected»"
    leftovers=$(find "$folder/pict" -name '.*' | head -n 1)
    [ -z "$leftovers" ] || fail "$name: a partial copy was left behind: $leftovers"
    [ ! -e "$record.error" ] || fail "$name: the game was told it cannot play: $(cat "$record.error")"
}

home="$work/home of a player"
mkdir -p -- "$home"

run_case "XDG_STATE_HOME set" "$work/my state/lork" HOME="$home" XDG_STATE_HOME="$work/my state"
run_case "XDG_STATE_HOME unset" "$home/.local/state/lork" HOME="$home"
# A reason left in the environment by someone else is not the launcher's.
run_case "a stray reason" "$home/.local/state/lork" HOME="$home" LORK_LAUNCHER_ERROR=stray
rm -rf -- "$home/.local"
run_case "XDG_STATE_HOME empty" "$home/.local/state/lork" HOME="$home" XDG_STATE_HOME=
rm -rf -- "$home/.local"
run_case "XDG_STATE_HOME relative" "$home/.local/state/lork" HOME="$home" XDG_STATE_HOME="relative/state"
[ ! -e "$work/relative" ] || fail "a relative XDG_STATE_HOME made a folder in the working folder"

# Through a link, as from another bin folder: the data is still found.
ln -s -- "$launcher" "$work/linked lork"
launcher_link="$work/linked lork"
saved=$launcher
launcher=$launcher_link
run_case "started through a link" "$work/linked state/lork" HOME="$home" XDG_STATE_HOME="$work/linked state"
launcher=$saved

# A picture the player already has, and the board, stay as they are; only the missing one
# is filled.
folder="$work/own state/lork"
mkdir -p -- "$folder/pict"
printf 'mine' >"$folder/pict/kol1.bmp"
printf '1\r\n' >"$folder/pict/code.dat"
rm -f -- "$record"
env -i PATH="$PATH" LORK_BINARY="$stub" LORK_TEST_RECORD="$record" HOME="$home" \
    XDG_STATE_HOME="$work/own state" "$launcher" || fail "own pictures: the launcher failed"
[ "$(cat "$folder/pict/kol1.bmp")" = mine ] || fail "own pictures: kol1.bmp was overwritten"
[ "$(cat "$folder/pict/code.dat")" = "$(printf '1\r\n')" ] || fail "own pictures: code.dat changed"
cmp -s "$data/kol2.bmp" "$folder/pict/kol2.bmp" || fail "own pictures: kol2.bmp was not filled"

# A copy of the install whose list of the game's pictures also holds an older drawing of
# each, as an upgrade leaves it: a player's copy that is such a picture is the game's own
# and is brought up to date, while one the player drew, or linked, stays.
rel=$(sed -n 's|^data="\$here/\(.*\)"$|\1|p' "$launcher")
upgraded="$work/upgraded install"
mkdir -p -- "$upgraded/games/$rel"
cp -- "$launcher" "$upgraded/games/lork"
cp -R -- "$data" "$data/../pictures.sha256" "$upgraded/games/$rel/"
for picture in kol1.bmp kol2.bmp; do
    { cat "$data/$picture"; printf 'older'; } >"$work/older $picture"
    sum=$(sha256sum <"$work/older $picture")
    printf '%s  %s\n' "${sum%% *}" "$picture" >>"$upgraded/games/$rel/pictures.sha256"
done
folder="$work/upgraded state/lork"
mkdir -p -- "$folder/pict"
cp -- "$work/older kol1.bmp" "$folder/pict/kol1.bmp"
cp -- "$work/older kol2.bmp" "$work/linked kol2.bmp"
ln -s -- "$work/linked kol2.bmp" "$folder/pict/kol2.bmp"
rm -f -- "$record"
env -i PATH="$PATH" LORK_BINARY="$stub" LORK_TEST_RECORD="$record" HOME="$home" \
    XDG_STATE_HOME="$work/upgraded state" "$upgraded/games/lork" || fail "upgrade: the launcher failed"
cmp -s "$data/kol1.bmp" "$folder/pict/kol1.bmp" || fail "upgrade: the game's older kol1.bmp was kept"
[ -L "$folder/pict/kol2.bmp" ] || fail "upgrade: the player's link kol2.bmp was replaced"
cmp -s "$work/older kol2.bmp" "$work/linked kol2.bmp" || fail "upgrade: the linked kol2.bmp was written"
# The same older picture under the other's name is the player's doing, not the game's.
cp -- "$work/older kol1.bmp" "$folder/pict/kol2.bmp.new" && mv -f -- "$folder/pict/kol2.bmp.new" "$folder/pict/kol2.bmp"
env -i PATH="$PATH" LORK_BINARY="$stub" LORK_TEST_RECORD="$record" HOME="$home" \
    XDG_STATE_HOME="$work/upgraded state" "$upgraded/games/lork" || fail "upgrade: the launcher failed"
cmp -s "$work/older kol1.bmp" "$folder/pict/kol2.bmp" || fail "upgrade: kol2.bmp holding an older kol1.bmp was replaced"
# The installed launcher knows no such older pictures: the player's copy stays.
folder="$work/not upgraded state/lork"
mkdir -p -- "$folder/pict"
cp -- "$work/older kol1.bmp" "$folder/pict/kol1.bmp"
env -i PATH="$PATH" LORK_BINARY="$stub" LORK_TEST_RECORD="$record" HOME="$home" \
    XDG_STATE_HOME="$work/not upgraded state" "$launcher" || fail "not upgraded: the launcher failed"
cmp -s "$work/older kol1.bmp" "$folder/pict/kol1.bmp" || fail "not upgraded: a picture not listed was replaced"

# No folder to play in: the launcher says why on its error output and starts the game with
# the reason, for a box, in the folder it was started in; the game's status is its own.
# no_folder_case NAME EXPECTED_WORDS [env assignments...]
no_folder_case() {
    name=$1 words=$2
    shift 2
    rm -f -- "$record" "$record.error"
    status=0
    env -i PATH="$PATH" LORK_BINARY="$stub" LORK_TEST_RECORD="$record" "$@" \
        "$launcher" -style fusion 2>"$work/err" || status=$?
    [ "$status" -eq 0 ] || fail "$name: the launcher ended with $status, not with the game's 0"
    if [ ! -e "$record" ]; then
        fail "$name: the game was not started"
        return
    fi
    expected=$(printf '%s\n' "$work" '<-style>' '<fusion>')
    [ "$(cat "$record")" = "$expected" ] || fail "$name: the game was started as «$(cat "$record")»"
    reason=$(cat "$record.error" 2>/dev/null || true)
    case $reason in
        "Игре негде играть: "*"$words"*) ;;
        *) fail "$name: the game was told «$reason», which does not name «$words»" ;;
    esac
    grep -qF "lork: ${reason#Игре негде играть: }" "$work/err" 2>/dev/null ||
        grep -qF "$words" "$work/err" || fail "$name: the launcher said nothing on its error output"
}
printf 'not a folder' >"$work/a file"
mkdir -p -- "$work/pict a file/lork"
printf 'not a folder' >"$work/pict a file/lork/pict"
no_folder_case "no HOME" "XDG_STATE_HOME"
no_folder_case "state under a file" "$work/a file/lork/pict" HOME="$home" XDG_STATE_HOME="$work/a file"
no_folder_case "pict a file" "$work/pict a file/lork/pict" HOME="$home" XDG_STATE_HOME="$work/pict a file"

# --help and --version go to the game from where the launcher was started, and no folder is
# made for them.
for asked in --help --version -h; do
    rm -f -- "$record"
    env -i PATH="$PATH" LORK_BINARY="$stub" LORK_TEST_RECORD="$record" HOME="$home" \
        XDG_STATE_HOME="$work/asked state" "$launcher" "$asked" >/dev/null ||
        fail "$asked: the launcher failed"
    [ "$(cat "$record" 2>/dev/null)" = "$(printf '%s\n' "$work" "<$asked>")" ] ||
        fail "$asked: the game was started as «$(cat "$record" 2>/dev/null)»"
    [ ! -e "$work/asked state" ] || fail "$asked: the launcher made the player's folder"
done

# play_a_while LOG [env assignments...]: the real game, off screen, asked to end after a
# few seconds; still running then means it started and waits for the player, and timeout
# then ends with 124. The launcher hands its own process to the game, so SIGTERM reaches
# the game alone (--foreground): without it timeout also sends SIGCONT to the whole
# group right after, and in a build with the leak checker a SIGCONT that comes while the
# checker stops the ending game's threads undoes that stop and leaves the game waiting for
# it for ever. A game that has not ended long after SIGTERM is killed and said so, rather
# than left for CTest to give up on.
play_a_while() {
    log=$1
    shift
    status=0
    env -i PATH="$PATH" HOME="$home" QT_QPA_PLATFORM=offscreen "$@" \
        timeout --foreground -k 20 5 "$launcher" >"$log" 2>&1 || status=$?
}

play_a_while "$work/real.log" XDG_STATE_HOME="$work/real state"
if [ "$status" -eq 137 ]; then
    fail "the real game did not end on SIGTERM:"
    cat "$work/real.log" >&2
elif [ "$status" -ne 124 ]; then
    fail "the real game ended by itself with status $status instead of running:"
    cat "$work/real.log" >&2
fi
for picture in kol1.bmp kol2.bmp; do
    cmp -s "$data/$picture" "$work/real state/lork/pict/$picture" \
        || fail "the real game: pict/$picture was not filled"
done

# The real game answers --help and --version with no display at all, and the launcher adds
# where it plays; nothing is made.
status=0
env -i PATH="$PATH" HOME="$home" XDG_STATE_HOME="$work/asked state" QT_QPA_PLATFORM=xcb \
    LC_ALL=C.UTF-8 "$launcher" --version >"$work/version" 2>&1 || status=$?
[ "$status" -eq 0 ] && [ "$(cat "$work/version")" = "lork 1.0" ] ||
    fail "the real game's --version ended with $status and said «$(cat "$work/version")»"
status=0
env -i PATH="$PATH" HOME="$home" XDG_STATE_HOME="$work/asked state" QT_QPA_PLATFORM=xcb \
    LC_ALL=C.UTF-8 "$launcher" --help >"$work/help" 2>&1 || status=$?
[ "$status" -eq 0 ] && head -n 1 "$work/help" | grep -q '^Использование: lork' &&
    grep -qF "$work/asked state/lork" "$work/help" ||
    fail "the real game's --help ended with $status and said «$(cat "$work/help")»"
[ ! -e "$work/asked state" ] || fail "--help or --version made the player's folder"
status=0
env -i PATH="$PATH" HOME="$home" XDG_STATE_HOME="$work/asked state" QT_QPA_PLATFORM=xcb \
    LC_ALL=C.UTF-8 "$launcher" --no-such-option >"$work/refused" 2>&1 || status=$?
[ "$status" -eq 2 ] || fail "the real game took --no-such-option, with status $status"
[ ! -e "$work/asked state" ] || fail "--no-such-option made the player's folder"

# An answer that cannot be written is a failure of the game and of the launcher alike: to
# an output with no room, and to a full pipe that is set not to wait.
for asked in --help --version; do
    status=0
    env -i PATH="$PATH" HOME="$home" XDG_STATE_HOME="$work/asked state" LC_ALL=C.UTF-8 \
        "$launcher" "$asked" >/dev/full 2>"$work/lost" || status=$?
    [ "$status" -eq 1 ] && grep -q '^lork: ответ не записан в стандартный вывод: ' "$work/lost" ||
        fail "$asked into /dev/full ended with $status and said «$(cat "$work/lost")»"
    status=0
    env -i PATH="$PATH" HOME="$home" XDG_STATE_HOME="$work/asked state" LC_ALL=C.UTF-8 \
        python3 -c '
import os, subprocess, sys
read, write = os.pipe()
os.set_blocking(write, False)
try:
    while True:
        os.write(write, b"x" * 4096)
except BlockingIOError:
    pass
sys.exit(subprocess.run(sys.argv[1:], stdout=write).returncode)
' "$launcher" "$asked" 2>"$work/lost" || status=$?
    [ "$status" -eq 1 ] && grep -q '^lork: ответ не записан в стандартный вывод: канал полон' "$work/lost" ||
        fail "$asked into a full pipe ended with $status and said «$(cat "$work/lost")»"
done
[ ! -e "$work/asked state" ] || fail "a lost answer made the player's folder"

# A Qt option's value is no request for help: the game is to play, and with no display it
# says so in Russian and fails, with no crash.
status=0
env -i PATH="$PATH" HOME="$home" XDG_STATE_HOME="$work/styled state" QT_QPA_PLATFORM=xcb \
    LC_ALL=C.UTF-8 "$launcher" -style --help >"$work/styled" 2>&1 || status=$?
[ "$status" -eq 1 ] && grep -q '^lork: игре негде открыть окно' "$work/styled" &&
    ! grep -q 'Использование' "$work/styled" ||
    fail "-style --help with no display ended with $status and said «$(cat "$work/styled")»"

# In a locale of another encoding the launcher's own words are in it too: the line its
# help adds, and the reason for a box, the system's words in it included.
for locale in ru_RU.KOI8-R ru_RU.CP1251; do
    charset=${locale#ru_RU.}
    if ! LC_ALL=$locale locale charmap 2>/dev/null | grep -qx "$charset"; then
        echo "launcher: the locale $locale is not installed here, left out" >&2
        continue
    fi
    env -i PATH="$PATH" HOME="$home" XDG_STATE_HOME="$work/asked state" LC_ALL=$locale \
        "$launcher" --help >"$work/help.$charset" 2>&1 || fail "$locale: --help failed"
    iconv -f "$charset" -t UTF-8 <"$work/help.$charset" >"$work/help.$charset.utf8" &&
        grep -qF "Из меню и командой lork игра запускается в папке" "$work/help.$charset.utf8" ||
        fail "$locale: the help is not in $charset: «$(cat "$work/help.$charset")»"
    rm -f -- "$record.error"
    env -i PATH="$PATH" LORK_BINARY="$stub" LORK_TEST_RECORD="$record" HOME="$home" \
        XDG_STATE_HOME="$work/a file" LC_ALL=$locale "$launcher" 2>"$work/err.$charset" ||
        fail "$locale: the launcher failed with no folder"
    for said in "$record.error" "$work/err.$charset"; do
        words=$(iconv -f "$charset" -t UTF-8 <"$said") ||
            fail "$locale: $said is not in $charset: «$(cat "$said")»"
        case $words in
            *"не удалось создать папку $work/a file/lork/pict ("*) ;;
            *) fail "$locale: $said reads «$words»" ;;
        esac
    done
    mkdir_words=$(LC_ALL=$locale mkdir -p -- "$work/a file/lork/pict" 2>&1 | iconv -f "$charset" -t UTF-8) || true
    iconv -f "$charset" -t UTF-8 <"$record.error" | grep -qF "${mkdir_words#mkdir: }" ||
        fail "$locale: the reason does not hold mkdir's own words «$mkdir_words»"
done

# With no folder, the real game shows the reason and waits for the player to close it.
play_a_while "$work/no folder.log" XDG_STATE_HOME="$work/a file"
if [ "$status" -eq 137 ]; then
    fail "with no folder, the real game did not end on SIGTERM:"
    cat "$work/no folder.log" >&2
elif [ "$status" -ne 124 ]; then
    fail "with no folder, the real game ended by itself with status $status instead of waiting:"
    cat "$work/no folder.log" >&2
fi

if [ "$failures" -ne 0 ]; then
    echo "$failures failures" >&2
    exit 1
fi
echo "launcher: all cases as expected"
