#!/bin/sh
# Renders the program icon at the sizes the desktop's icon theme looks for, beside the SVG:
# kelvora-N.png for N in 16 .. 256. Run it after changing kelvora.svg and commit the pictures;
# the build installs them as they are (it needs no SVG renderer).
# Needs rsvg-convert (librsvg2-bin) and optipng if installed.
set -eu
cd "$(dirname "$0")"
for size in 16 22 24 32 48 64 128 256; do
    rsvg-convert -w "$size" -h "$size" kelvora.svg -o "kelvora-$size.png"
    if command -v optipng >/dev/null; then optipng -quiet -o7 -strip all "kelvora-$size.png"; fi
done
