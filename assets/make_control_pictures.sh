#!/usr/bin/env bash
# Draws the small built-in pictures of the skinned controls, pixel by pixel, on a transparent
# ground:
#   check_box_frame 13×13  an empty box: dark one-pixel frame, white inside
#   check_box_tick  13×13  the same box with a dark green tick
#   arrow_down 7×4 · arrow_up 7×4 · arrow_left 4×7 · arrow_right 4×7   black triangles
#   secondary_arrow 7×5    a dark grey downward triangle over an empty bottom row
#   dialog_close 38×18     a thin grey cross, the close button of skinned message boxes
# Usage: make_control_pictures.sh OUTPUT_DIR
set -euo pipefail
out=$1
mkdir -p "$out"

# pixels NAME SIZE COLOUR RECTANGLE…: rectangles "x0,y0 x1,y1" of one colour on transparency.
pixels() {
    local name=$1 size=$2 colour=$3
    shift 3
    local args=()
    for r in "$@"; do args+=(-draw "rectangle $r"); done
    convert -size "$size" xc:none -stroke none -fill "$colour" "${args[@]}" "PNG32:$out/$name.png"
}

# The box: a frame of dark slate, a white inside with a faint shade along its top and left.
box() {
    convert -size 13x13 xc:none -stroke none \
        -fill '#3c4650' -draw 'rectangle 0,0 12,12' \
        -fill white -draw 'rectangle 1,1 11,11' \
        -fill '#e4e8ec' -draw 'rectangle 1,1 11,1' -draw 'rectangle 1,2 1,11' \
        "$@"
}
box "PNG32:$out/check_box_frame.png"
box -fill '#1e6b2a' \
    -draw 'rectangle 3,6 3,7' -draw 'rectangle 4,7 4,8' -draw 'rectangle 5,8 5,9' \
    -draw 'rectangle 6,7 6,8' -draw 'rectangle 7,6 7,7' -draw 'rectangle 8,5 8,6' \
    -draw 'rectangle 9,4 9,5' -draw 'rectangle 10,3 10,4' \
    "PNG32:$out/check_box_tick.png"

pixels arrow_down 7x4 black '0,0 6,0' '1,1 5,1' '2,2 4,2' '3,3 3,3'
pixels arrow_up 7x4 black '3,0 3,0' '2,1 4,1' '1,2 5,2' '0,3 6,3'
pixels arrow_left 4x7 black '0,3 0,3' '1,2 1,4' '2,1 2,5' '3,0 3,6'
pixels arrow_right 4x7 black '0,0 0,6' '1,1 1,5' '2,2 2,4' '3,3 3,3'
pixels secondary_arrow 7x5 '#404040' '0,0 6,0' '1,1 5,1' '2,2 4,2' '3,3 3,3'

# The cross sits in the middle of the 36-pixel close box the picture is drawn into.
convert -size 38x18 xc:none -stroke '#6a6a6a' -strokewidth 1.2 \
    -draw 'line 14,4 22,12' -draw 'line 22,4 14,12' "PNG32:$out/dialog_close.png"
