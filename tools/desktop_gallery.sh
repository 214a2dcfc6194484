#!/bin/sh
# SPDX-FileCopyrightText: The lork developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Renders the window under every desktop the tests try, into docs/; usage below says how.
set -eu
case ${1:-} in
-h | --help)
    cat <<'EOF'
usage: tools/desktop_gallery.sh [BUILD]   (BUILD is build-test/ unless given)
Renders the window under every font, style and scale that the desktop tests try, and
writes the gallery docs/desktops.md with the pictures in docs/desktops/, reduced to 256
colours so that they stay small.
EOF
    exit 0
    ;;
esac
cd "$(dirname "$0")/.."
build=${1:-build-test}

scripts/install-deps.sh imagemagick
cmake -S . -B "$build" >/dev/null
cmake --build "$build" -j"$(nproc)" --target desktops_test
ctest --test-dir "$build" -L desktops --output-on-failure -j"$(nproc)"

shots="$build/tests/desktops"
mkdir -p docs/desktops
rm -f docs/desktops/*.png
for shot in "$shots"/*.png; do
    convert "$shot" -colors 256 "PNG8:docs/desktops/$(basename "$shot")"
done

scales="1 1.25 1.5 1.75 2 120dpi"
cell() {
    if [ -f "docs/desktops/$1.png" ]; then
        printf ' [<img src="desktops/%s.png" width="155" alt="%s">](desktops/%s.png) |' "$1" "$1" "$1"
    else
        printf ' — |'
    fi
}
{
    cat <<'TEXT'
# The window on other desktops

The window keeps every place and size on every desktop; what adapts is how the text and the
pictures are drawn inside them. These are the windows that the desktop tests
(`tests/desktops_test.cpp`, run by `scripts/test.sh`) render without a screen and measure,
one for each font, style and scale. Click a picture for it at full size, pixel for pixel.

- **Fonts:** Liberation Sans, which the captions are sized for, and DejaVu Sans alone (a
  private fontconfig file that knows no other font), as on a system without
  `fonts-liberation2`. Where a caption would not fit its place, it and the captions that
  stand with it (the three buttons, the three level labels) are set smaller, down to 9 px.
- **Styles:** Fusion, Windows, and Adwaita and Adwaita-Dark from `adwaita-qt6`; and the GTK
  platform theme with GTK's dark Adwaita, which brings Fusion with a dark palette.
- **Scales:** `QT_SCALE_FACTOR` 1 to 2, and a 120 dpi screen with Qt's scaling off
  (`QT_ENABLE_HIGHDPI_SCALING=0`, `QT_FONT_DPI=120`), where a caption set in points would
  grow by a quarter.

What the tests measure in each: every caption's ink as wide as where nothing cuts it, on one
line, clear of the control's right edge (of a button's frame) and at least 4.5 : 1 against
what lies under it; the frame's line along all four sides; the pixels that ticking a box
changes inside its 17 × 17 place with a pixel to spare; every source pixel of a handle the
same width and height; every control at its place. The figures of the last run are in
`build-test/tests/desktops/*.txt` beside the full-colour pictures.

To render the gallery again: `tools/desktop_gallery.sh`.
TEXT
    for fonts in liberation dejavu; do
        case $fonts in
        liberation) title="Liberation Sans" ;;
        dejavu) title="DejaVu Sans only" ;;
        esac
        echo
        echo "## $title"
        echo
        printf '| style |'
        for scale in $scales; do
            case $scale in 120dpi) printf ' 120 dpi, unscaled |' ;; *) printf ' %s |' "$scale" ;; esac
        done
        echo
        printf '|---|'
        for scale in $scales; do printf -- '---|'; done
        echo
        for style in fusion windows adwaita adwaita-dark gtk-dark; do
            row=""
            for scale in $scales; do
                [ -f "docs/desktops/$fonts-$style-$scale.png" ] && row=yes
            done
            [ -n "$row" ] || continue
            printf '| %s |' "$style"
            for scale in $scales; do cell "$fonts-$style-$scale"; done
            echo
        done
    done
} >docs/desktops.md
echo "Wrote docs/desktops.md and $(find docs/desktops -name "*.png" | wc -l) pictures in docs/desktops/"
