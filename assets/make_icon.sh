#!/usr/bin/env bash
# Draws the program icon (a green sprout on a rounded leaf-green tile) at 16, 32, 48 and 256
# pixels and packs it into one .ico. Usage: make_icon.sh OUTPUT.ico
set -euo pipefail
out=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
convert -size 256x256 xc:none \
    -fill '#3f9b4a' -draw 'roundrectangle 8,8 247,247 48,48' \
    -fill '#6cc070' -draw 'roundrectangle 8,8 247,128 48,48' \
    -fill '#3f9b4a' -draw 'rectangle 8,100 247,128' \
    -stroke white -strokewidth 14 -fill none -draw 'path "M 128,224 C 128,170 128,130 120,96"' \
    -stroke none -fill white \
    -draw 'path "M 124,120 C 70,120 44,86 40,44 C 92,44 124,70 124,120 Z"' \
    -draw 'path "M 128,150 C 176,150 212,118 218,70 C 168,72 132,100 128,150 Z"' \
    "$work/icon-256.png"
for size in 16 32 48; do convert "$work/icon-256.png" -resize ${size}x${size} "$work/icon-$size.png"; done
convert "$work/icon-16.png" "$work/icon-32.png" "$work/icon-48.png" "$work/icon-256.png" "$out"
