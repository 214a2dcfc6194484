#!/bin/sh
# SPDX-FileCopyrightText: The lork developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs the installed launcher as a player would: it must make the per-user working folder,
# fill its pict/ with the pictures that are missing, and start the game there with the
# arguments untouched. LORK_BINARY swaps the game for a stub that records where and how it
# was started; the last case starts the real game off screen.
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
pwd >"$LORK_TEST_RECORD"
for argument in "$@"; do
    printf '<%s>\n' "$argument" >>"$LORK_TEST_RECORD"
done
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
    rm -f -- "$record"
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
}

home="$work/home of a player"
mkdir -p -- "$home"

run_case "XDG_STATE_HOME set" "$work/my state/lork" HOME="$home" XDG_STATE_HOME="$work/my state"
run_case "XDG_STATE_HOME unset" "$home/.local/state/lork" HOME="$home"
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

# No folder to keep the game in: the launcher says so and does not start the game.
rm -f -- "$record"
if env -i PATH="$PATH" LORK_BINARY="$stub" LORK_TEST_RECORD="$record" "$launcher" 2>"$work/err"; then
    fail "no HOME: the launcher succeeded"
fi
[ ! -e "$record" ] || fail "no HOME: the game was started"
grep -q 'lork:' "$work/err" || fail "no HOME: the launcher gave no message"

printf 'not a folder' >"$work/a file"
if env -i PATH="$PATH" LORK_BINARY="$stub" LORK_TEST_RECORD="$record" HOME="$home" \
    XDG_STATE_HOME="$work/a file" "$launcher" 2>"$work/err"; then
    fail "state under a file: the launcher succeeded"
fi
[ ! -e "$record" ] || fail "state under a file: the game was started"

# The real game, off screen: still running after a few seconds means it started and waits
# for the player; timeout then ends it with 124.
status=0
env -i PATH="$PATH" HOME="$home" XDG_STATE_HOME="$work/real state" QT_QPA_PLATFORM=offscreen \
    timeout 5 "$launcher" >"$work/real.log" 2>&1 || status=$?
if [ "$status" -ne 124 ]; then
    fail "the real game ended by itself with status $status instead of running:"
    cat "$work/real.log" >&2
fi
for picture in kol1.bmp kol2.bmp; do
    cmp -s "$data/$picture" "$work/real state/lork/pict/$picture" \
        || fail "the real game: pict/$picture was not filled"
done

if [ "$failures" -ne 0 ]; then
    echo "$failures failures" >&2
    exit 1
fi
echo "launcher: all cases as expected"
