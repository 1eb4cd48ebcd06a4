#!/usr/bin/env bash
# Draws the built-in caption-button pictures: crisp white symbols with a faint dark shadow on a
# transparent ground, one state each (glow, pressed and hover looks are drawn by the skin engine).
#   help 26×18 speech bubble · menu 26×18 framed menu symbol · minimize 26×18 bar ·
#   maximize 26×18 window · restore 26×18 two overlapping windows · close 38×18 cross in a dark box
# Usage: make_caption_buttons.sh OUTPUT_DIR
set -euo pipefail
out=$1
mkdir -p "$out"

# draw NAME RECTANGLE…: white pixel rectangles "x0,y0 x1,y1" over their shadow, one pixel down
# and right.
draw() {
    local name=$1
    shift
    local args=()
    for r in "$@"; do args+=(-draw "rectangle $r"); done
    convert -size 26x18 xc:none -stroke none -fill white "${args[@]}" \
        \( +clone -fill black -colorize 100 -channel A -evaluate multiply 0.45 +channel \
           -roll +1+1 \) +swap -background none -compose over -flatten "PNG32:$out/$name.png"
}

draw help  '8,3 17,3' '8,12 17,12' '7,4 7,11' '18,4 18,11' '9,13 10,13' '9,14 9,14' \
           '11,5 14,5' '14,6 14,7' '12,8 13,8' '12,10 12,10'
draw menu  '8,3 17,3' '8,14 17,14' '8,4 8,13' '17,4 17,13' '10,6 15,6' '10,8 15,8' '10,11 15,11'
draw minimize '9,11 17,12'
draw maximize '8,4 17,5' '8,13 17,13' '8,6 8,12' '17,6 17,12'
draw restore '11,3 18,4' '18,5 18,9' '11,5 11,6' '15,9 17,9' \
             '7,7 14,8' '7,13 14,13' '7,9 7,12' '14,9 14,12'

# The close button carries its own dark box, so the cross reads on any background.
convert -size 38x18 xc:none \
    -fill '#20202099' -stroke '#00000066' -strokewidth 1 -draw 'roundrectangle 0.5,-4 37.5,17.5 4,4' \
    -stroke white -strokewidth 2 -draw 'line 15,5 23,13' -draw 'line 23,5 15,13' \
    "PNG32:$out/close.png"
