#!/usr/bin/env bash
# Draws the program's own artwork with ImageMagick into OUTDIR:
#   login.jpg  540 × 490  registration background: pink blossoms over a pale green gradient
#   main.jpg   780 × 560  main window background: daisies and butterflies on light green
#   logo.png   200 × 80   the name 青禾 with a sprout
#   nav_*.png  50 × 50    the six navigation items: goods, rebates, queue, withdrawals, two malls
#   status_progress.ico 14 × 14, status_goods.ico 16 × 16   the status-band icons
# Flower and butterfly places come from a fixed-seed generator, so every build draws the same.
# Usage: make_artwork.sh OUTDIR
set -euo pipefail
out=$1
font=/usr/share/fonts/truetype/wqy/wqy-zenhei.ttc
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# ---- shapes as MVG, written by awk ------------------------------------------------------------
# blossom X Y R ROTATION PETAL_COLOUR  (five rounded petals, a darker heart, yellow stamens)
# daisy X Y R ROTATION                 (sixteen white petals around a yellow centre)
# butterfly X Y SIZE ROTATION COLOUR
# leaf X Y LENGTH ROTATION COLOUR
shapes_awk='
function blossom(x, y, r, a, c,   i) {
    printf "push graphic-context\ntranslate %.1f,%.1f\nrotate %.1f\n", x, y, a
    printf "fill \"%s\" stroke \"#e0789f\" stroke-width 0.8\n", c
    for (i = 0; i < 5; i++)
        printf "ellipse 0,%.1f %.1f,%.1f 0,360\nrotate 72\n", -r * 0.55, r * 0.36, r * 0.55
    printf "stroke none fill \"#d94f86\" circle 0,0 0,%.1f\n", r * 0.28
    for (i = 0; i < 7; i++)
        printf "fill \"#ffe27a\" circle %.1f,%.1f %.1f,%.1f\n", r * 0.18 * cos(i * 0.9), r * 0.18 * sin(i * 0.9), r * 0.18 * cos(i * 0.9) + r * 0.05, r * 0.18 * sin(i * 0.9)
    printf "pop graphic-context\n"
}
function daisy(x, y, r, a,   i) {
    printf "push graphic-context\ntranslate %.1f,%.1f\nrotate %.1f\n", x, y, a
    printf "fill \"#ffffff\" stroke \"#cfdcc4\" stroke-width 0.6\n"
    for (i = 0; i < 16; i++)
        printf "ellipse 0,%.1f %.1f,%.1f 0,360\nrotate 22.5\n", -r * 0.6, r * 0.13, r * 0.42
    printf "stroke \"#e3a21a\" stroke-width 0.8 fill \"#ffcc33\" circle 0,0 0,%.1f\n", r * 0.26
    printf "stroke none fill \"#fff2a8\" circle %.1f,%.1f %.1f,%.1f\n", -r * 0.07, -r * 0.07, -r * 0.07, -r * 0.16
    printf "pop graphic-context\n"
}
function butterfly(x, y, s, a, c) {
    printf "push graphic-context\ntranslate %.1f,%.1f\nrotate %.1f\n", x, y, a
    printf "fill \"%s\" fill-opacity 0.85 stroke \"#5a4a6a\" stroke-width 0.7\n", c
    printf "push graphic-context\nrotate -35\nellipse %.1f,0 %.1f,%.1f 0,360\npop graphic-context\n", -s * 0.55, s * 0.55, s * 0.36
    printf "push graphic-context\nrotate 35\nellipse %.1f,0 %.1f,%.1f 0,360\npop graphic-context\n", s * 0.55, s * 0.55, s * 0.36
    printf "push graphic-context\nrotate 30\nellipse %.1f,%.1f %.1f,%.1f 0,360\npop graphic-context\n", -s * 0.35, s * 0.35, s * 0.3, s * 0.24
    printf "push graphic-context\nrotate -30\nellipse %.1f,%.1f %.1f,%.1f 0,360\npop graphic-context\n", s * 0.35, s * 0.35, s * 0.3, s * 0.24
    printf "fill \"#ffffff\" fill-opacity 0.7 stroke none circle %.1f,%.1f %.1f,%.1f\n", -s * 0.6, -s * 0.3, -s * 0.6, -s * 0.2
    printf "circle %.1f,%.1f %.1f,%.1f\n", s * 0.6, -s * 0.3, s * 0.6, -s * 0.2
    printf "fill \"#4a3b55\" fill-opacity 1 ellipse 0,0 %.1f,%.1f 0,360\n", s * 0.07, s * 0.42
    printf "stroke \"#4a3b55\" stroke-width 0.8 fill none\n"
    printf "path \"M 0,%.1f Q %.1f,%.1f %.1f,%.1f\"\n", -s * 0.38, -s * 0.1, -s * 0.8, -s * 0.25, -s * 0.85
    printf "path \"M 0,%.1f Q %.1f,%.1f %.1f,%.1f\"\n", -s * 0.38, s * 0.1, -s * 0.8, s * 0.25, -s * 0.85
    printf "pop graphic-context\n"
}
function leaf(x, y, l, a, c) {
    printf "push graphic-context\ntranslate %.1f,%.1f\nrotate %.1f\n", x, y, a
    printf "fill \"%s\" stroke none\n", c
    printf "path \"M 0,0 Q %.1f,%.1f 0,%.1f Q %.1f,%.1f 0,0 Z\"\n", l * 0.35, -l * 0.5, -l, -l * 0.35, -l * 0.5
    printf "stroke \"#ffffff\" stroke-opacity 0.5 stroke-width 1 fill none path \"M 0,0 L 0,%.1f\"\n", -l * 0.85
    printf "pop graphic-context\n"
}
function rnd() { seed = (seed * 1103515245 + 12345) % 2147483648; return seed / 2147483648 }
'

# ---- login.jpg: pink blossoms over a pale green gradient ---------------------------------------
awk -v seed=20240501 "$shapes_awk"'
BEGIN {
    # soft light spots, blurred afterwards with the gradient
    for (i = 0; i < 18; i++)
        printf "fill \"#ffffff\" fill-opacity %.2f circle %.0f,%.0f %.0f,%.0f\n", 0.15 + rnd() * 0.25, x = rnd() * 540, y = rnd() * 490, x + 12 + rnd() * 30, y
}' >"$work/login-bokeh.mvg"
awk -v seed=7 "$shapes_awk"'
BEGIN {
    split("#f9b4cf #f7a1c4 #fbc7da #f48fb8 #fcd3e3", pink, " ")
    # a branch along the top-left and the bottom-right, with leaves
    print "stroke \"#8a6a4f\" stroke-width 5 fill none stroke-linecap round"
    print "path \"M -10,70 C 90,40 170,90 260,60 S 380,20 450,45\""
    print "path \"M 560,420 C 480,400 430,450 350,440 S 230,470 180,500\""
    print "stroke-width 3 path \"M 150,62 C 170,100 190,110 215,120\""
    for (i = 0; i < 14; i++) leaf(20 + rnd() * 440, 40 + rnd() * 40, 18 + rnd() * 10, rnd() * 360, "#7fbf6a")
    for (i = 0; i < 12; i++) leaf(200 + rnd() * 340, 420 + rnd() * 50, 18 + rnd() * 10, rnd() * 360, "#6fb35c")
    for (i = 0; i < 16; i++) blossom(10 + rnd() * 450, 30 + rnd() * 70, 16 + rnd() * 12, rnd() * 72, pink[1 + int(rnd() * 5)])
    for (i = 0; i < 14; i++) blossom(190 + rnd() * 360, 400 + rnd() * 80, 16 + rnd() * 12, rnd() * 72, pink[1 + int(rnd() * 5)])
    for (i = 0; i < 6; i++) blossom(rnd() * 540, 130 + rnd() * 260, 6 + rnd() * 5, rnd() * 72, pink[1 + int(rnd() * 5)])
}' >"$work/login-flowers.mvg"
# (Drawings are passed inline: the system's ImageMagick policy refuses "@file" arguments.)
convert -size 540x490 gradient:'#f4fbef-#cfe8c2' \
    -draw "$(<"$work/login-bokeh.mvg")" -blur 0x6 \
    -draw "$(<"$work/login-flowers.mvg")" \
    \( -size 540x52 gradient:'#3a8442d8-#3a844200' \) -geometry +0+0 -composite \
    -quality 88 -sampling-factor 4:2:0 -strip "$out/login.jpg"

# ---- main.jpg: daisies and butterflies in light green ------------------------------------------
awk -v seed=99 "$shapes_awk"'
BEGIN {
    for (i = 0; i < 26; i++)
        printf "fill \"#ffffff\" fill-opacity %.2f circle %.0f,%.0f %.0f,%.0f\n", 0.12 + rnd() * 0.2, x = rnd() * 780, y = rnd() * 560, x + 14 + rnd() * 36, y
}' >"$work/main-bokeh.mvg"
awk -v seed=4242 "$shapes_awk"'
BEGIN {
    # grass along the bottom
    for (i = 0; i < 140; i++) {
        x = rnd() * 780; h = 30 + rnd() * 60; bend = (rnd() - 0.5) * 40
        printf "stroke \"%s\" stroke-width %.1f fill none stroke-linecap round path \"M %.0f,565 Q %.0f,%.0f %.0f,%.0f\"\n", (rnd() < 0.5 ? "#8cc97a" : "#a6d893"), 1.5 + rnd() * 2, x, x + bend / 2, 565 - h / 2, x + bend, 565 - h
    }
    print "stroke none"
    for (i = 0; i < 9; i++) daisy(20 + rnd() * 740, 480 + rnd() * 70, 14 + rnd() * 12, rnd() * 30)
    for (i = 0; i < 7; i++) daisy(20 + rnd() * 740, 15 + rnd() * 90, 10 + rnd() * 10, rnd() * 30)
    for (i = 0; i < 5; i++) daisy(rnd() * 780, 150 + rnd() * 300, 5 + rnd() * 4, rnd() * 30)
    split("#f6b26b #9fc5f8 #d5a6e6 #ffd966 #f4a7b9", wing, " ")
    butterfly(640, 75, 30, 18, wing[1]); butterfly(115, 450, 26, -20, wing[2])
    butterfly(700, 430, 22, 30, wing[3]); butterfly(300, 45, 20, -12, wing[4])
    butterfly(470, 495, 16, 8, wing[5])
}' >"$work/main-meadow.mvg"
convert -size 780x560 gradient:'#f3fbec-#d3ecc6' \
    -draw "$(<"$work/main-bokeh.mvg")" -blur 0x8 \
    -draw "$(<"$work/main-meadow.mvg")" \
    \( -size 780x52 gradient:'#3a8442d8-#3a844200' \) -geometry +0+0 -composite \
    -quality 88 -sampling-factor 4:2:0 -strip "$out/main.jpg"

# ---- logo.png: 青禾 with a sprout --------------------------------------------------------------
convert -size 200x80 xc:none \
    -stroke '#2f7d3a' -strokewidth 4 -fill none -draw 'path "M 34,68 C 34,54 34,44 30,34"' \
    -stroke none -fill '#57b560' \
    -draw 'path "M 31,40 C 10,40 4,26 4,12 C 22,12 32,24 31,40 Z"' \
    -fill '#7fcf6f' -draw 'path "M 34,50 C 52,50 64,38 66,20 C 46,22 35,32 34,50 Z"' \
    \( -size 200x80 xc:none -font "$font" -pointsize 50 -fill '#1f5f2a' -annotate +76+60 '青禾' \
       -blur 0x2 \) -geometry +2+2 -composite \
    -font "$font" -pointsize 50 -stroke white -strokewidth 5 -fill white -annotate +74+58 '青禾' \
    -stroke none -fill '#3f9b4a' -annotate +74+58 '青禾' \
    -strip "PNG32:$out/logo.png"

# ---- navigation icons, 50 × 50 ----------------------------------------------------------------
icon() { convert -size 50x50 xc:none "$@"; }
# 宝贝列表: a shopping bag with a list on it
icon -stroke '#b5542a' -strokewidth 3 -fill none -draw 'arc 15,4 35,26 180,360' \
    -stroke '#c2602f' -strokewidth 1 -fill '#f39c5a' -draw 'roundrectangle 6,14 44,46 5,5' \
    -stroke white -strokewidth 2.5 -draw 'line 14,24 36,24' -draw 'line 14,31 36,31' \
    -draw 'line 14,38 28,38' -strip "PNG32:$out/nav_goods.png"
# 返利中心: a gold coin with the yuan sign
icon -stroke '#c98e0a' -strokewidth 2 -fill '#ffd23f' -draw 'circle 25,25 25,3' \
    -stroke '#e8b020' -strokewidth 1.5 -fill none -draw 'circle 25,25 25,8' \
    -stroke none -fill '#b37400' -font DejaVu-Sans-Bold -pointsize 26 -gravity center \
    -annotate +0+1 '¥' -strip "PNG32:$out/nav_rebate.png"
# 排队翻钱: three people standing in a queue
icon -stroke none \
    -fill '#9fc5f8' -draw 'circle 40,17 40,12' -draw 'roundrectangle 33,23 47,46 5,5' \
    -fill '#5b9bd5' -draw 'circle 25,15 25,9' -draw 'roundrectangle 17,22 33,46 6,6' \
    -fill '#2e75b6' -draw 'circle 10,19 10,14' -draw 'roundrectangle 3,25 17,46 5,5' \
    -strip "PNG32:$out/nav_queue.png"
# 提现列表: a wallet with a coin clasp
icon -stroke '#2d7a3a' -strokewidth 1.5 -fill '#56b35e' -draw 'roundrectangle 4,12 46,44 6,6' \
    -fill '#6fc776' -draw 'roundrectangle 4,12 46,22 6,6' \
    -fill '#3d9447' -draw 'roundrectangle 28,24 48,36 4,4' \
    -stroke '#c98e0a' -fill '#ffd23f' -draw 'circle 35,30 35,26' \
    -strip "PNG32:$out/nav_withdrawals.png"
# 淘宝天猫: a shop front with a striped awning
icon -stroke '#a33a2a' -strokewidth 1 -fill '#fff4e6' -draw 'rectangle 7,20 43,46' \
    -fill '#e0533f' -draw 'polygon 3,20 10,6 40,6 47,20' \
    -fill white -stroke none -draw 'polygon 13,20 16,6 22,6 21,20' \
    -draw 'polygon 29,20 28,6 34,6 37,20' \
    -fill '#e0533f' -draw 'rectangle 14,28 24,46' -fill '#9fc5f8' -draw 'rectangle 28,27 39,37' \
    -strip "PNG32:$out/nav_taobao.png"
# 京东商城: a shopping cart with parcels
icon -stroke '#c0392b' -strokewidth 3 -fill none -draw 'path "M 3,8 L 10,8 L 16,34 L 42,34"' \
    -strokewidth 2 -fill '#f5b7b1' -draw 'polygon 12,14 46,14 42,30 15,30' \
    -stroke none -fill '#e67e22' -draw 'rectangle 19,8 29,20' \
    -fill '#f1c40f' -draw 'rectangle 30,4 40,20' \
    -fill '#c0392b' -draw 'circle 19,41 19,37' -draw 'circle 38,41 38,37' \
    -strip "PNG32:$out/nav_jd.png"

# ---- status-band icons ------------------------------------------------------------------------
# item 1 (progress of reading): a magnifying glass
convert -size 14x14 xc:none -stroke '#2e75b6' -strokewidth 2 -fill '#d6e9fb' \
    -draw 'circle 6,6 6,2' -strokewidth 2.5 -draw 'line 9,9 13,13' "$work/status_progress.png"
convert "$work/status_progress.png" "$out/status_progress.ico"
# item 2 (number of goods): a parcel
convert -size 16x16 xc:none -stroke '#8a5a1c' -strokewidth 1 -fill '#e6a756' \
    -draw 'polygon 8,1 15,4 15,12 8,15 1,12 1,4' -fill '#f6c27f' -draw 'polygon 8,1 15,4 8,7 1,4' \
    -draw 'line 8,7 8,15' "$work/status_goods.png"
convert "$work/status_goods.png" "$out/status_goods.ico"
