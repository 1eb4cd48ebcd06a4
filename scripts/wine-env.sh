# Sourced by the scripts that run Windows programs: where Wine is, the project prefix, and how
# that prefix and a display are made ready.
: "${QINGHE_ROOT:=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)}"
# The prefix. `make run` runs the client in the user's own, build/wineprefix (scripts/run.sh sets
# QINGHE_WINEPREFIX); tests and benchmarks run in prefixes of their own, so that nothing they write
# there (a logon user, a registered member, the client's files) changes what the user meets.
# QINGHE_WINE_DPI (e.g. 144 or 192) runs the program as on a display of that scale: Wine reads
# the scale from its prefix at start, so each scale has a prefix of its own.
if [ -n "${QINGHE_WINE_DPI:-}" ] && [ "$QINGHE_WINE_DPI" != 96 ]; then
    export WINEPREFIX="${QINGHE_WINEPREFIX:-$QINGHE_ROOT/build/wineprefix-dpi$QINGHE_WINE_DPI}"
else
    export WINEPREFIX="${QINGHE_WINEPREFIX:-$QINGHE_ROOT/build/wineprefix-tests}"
fi
export WINEDEBUG="${WINEDEBUG:--all}"
# No Mono or Gecko: nothing may ask to download them.
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
export WINEARCH=win64
WINE_LOADER=/usr/lib/wine/wine64
WINE_SERVER=/usr/lib/wine/wineserver64
[ -x "$WINE_SERVER" ] || WINE_SERVER=/usr/lib/wine/wineserver
export WINESERVER="$WINE_SERVER"
# The program's users run Chinese Windows, so Wine runs in a Chinese locale: system code page 936,
# "错误"/"确定"/"取消" in message boxes. Only Wine's processes get it (scripts/bootstrap.sh makes
# the locale); the Linux tools around them keep the caller's.
QINGHE_WINE_LOCALE=zh_CN.UTF-8
wine_run() { LC_ALL=$QINGHE_WINE_LOCALE LANG=$QINGHE_WINE_LOCALE "$WINE_LOADER" "$@"; }

# Creates the prefix once (under a lock, since CTest starts tests in parallel) and maps the
# Chinese font faces to WenQuanYi Zen Hei so that 宋体/SimSun and 黑体/SimHei render; the 宋体
# family goes to its "Sharp" face, whose tuned small sizes stay legible at 12 pixels where the
# plain face loses strokes. The faces are named in Chinese: in the Chinese locale that is the
# name the font reports, and GDI+ finds a substitute only by it. The system fonts of menus,
# tooltips, message boxes and captions are 12-pixel 宋体, as on Chinese Windows (Wine's own
# 11-pixel default loses strokes in every Chinese face). Windows are left unmanaged: Xvfb runs no
# window manager, and Wine would wait two seconds for one each time a top-level window is hidden
# or destroyed (the client draws its own frames anyway). The marker names the settings' version, so an older prefix gets
# the newer settings once.
WINE_PREFIX_MARKER=.qinghe-ready-5
wine_prepare_prefix() {
    [ -f "$WINEPREFIX/$WINE_PREFIX_MARKER" ] && return 0
    mkdir -p "$(dirname "$WINEPREFIX")"
    (
        flock 9
        [ -f "$WINEPREFIX/$WINE_PREFIX_MARKER" ] && exit 0
        DISPLAY= wine_run wineboot --init >/dev/null 2>&1 || true
        local reg="$WINEPREFIX/qinghe-fonts.reg"
        cat >"$reg" <<'REG'
Windows Registry Editor Version 5.00

[HKEY_LOCAL_MACHINE\Software\Microsoft\Windows NT\CurrentVersion\FontSubstitutes]
"SimSun"="文泉驿点阵正黑"
"宋体"="文泉驿点阵正黑"
"NSimSun"="文泉驿点阵正黑"
"新宋体"="文泉驿点阵正黑"
"SimHei"="文泉驿正黑"
"黑体"="文泉驿正黑"
"Microsoft YaHei"="文泉驿正黑"
"微软雅黑"="文泉驿正黑"
"MS Shell Dlg"="文泉驿点阵正黑"
"MS Shell Dlg 2"="文泉驿点阵正黑"

[HKEY_CURRENT_USER\Software\Wine\WineDbg]
"ShowCrashDialog"=dword:00000000

; Wine draws the window frames itself: there is no window manager on Xvfb.
[HKEY_CURRENT_USER\Software\Wine\X11 Driver]
"Managed"="N"
"Decorated"="N"

[HKEY_CURRENT_USER\Software\Wine\DllOverrides]
"winemenubuilder.exe"=""

REG
        if [ -n "${QINGHE_WINE_DPI:-}" ]; then
            printf '[HKEY_CURRENT_USER\\Control Panel\\Desktop]\n"LogPixels"=dword:%08x\n\n' \
                "$QINGHE_WINE_DPI" >>"$reg"
        fi
        # LOGFONTW of 12-pixel 宋体 (GB2312 character set), normal and bold.
        local songti='f4,ff,ff,ff,00,00,00,00,00,00,00,00,00,00,00,00,WEIGHT,00,00,00,00,00,86,00,00,00,22,8b,5b,53,4f'
        songti+=$(printf ',00%.0s' $(seq 60))
        {
            echo '[HKEY_CURRENT_USER\Control Panel\Desktop\WindowMetrics]'
            for font in MenuFont StatusFont MessageFont SmCaptionFont IconFont; do
                echo "\"$font\"=hex:${songti/WEIGHT/90,01}"
            done
            echo "\"CaptionFont\"=hex:${songti/WEIGHT/bc,02}"
            echo
        } >>"$reg"
        # regedit reads .reg files as UTF-16 when they carry a BOM; write one so the Chinese
        # face names survive.
        { printf '\xff\xfe'; iconv -f UTF-8 -t UTF-16LE "$reg"; } >"$reg.utf16"
        DISPLAY= wine_run regedit /S "$(winepath_of "$reg.utf16")" >/dev/null 2>&1
        "$WINE_SERVER" -w
        touch "$WINEPREFIX/$WINE_PREFIX_MARKER"
    ) 9>"$(dirname "$WINEPREFIX")/.wineprefix.lock"
}

winepath_of() { printf 'Z:%s' "$(readlink -f "$1" | sed 's#/#\\#g')"; }

# Uses $DISPLAY when there is one; otherwise one Xvfb display for this checkout (its number is
# $QINGHE_XVFB_DISPLAY or comes from the checkout's path, so two checkouts on one machine do not
# share or stop each other's).
wine_ensure_display() {
    if [ -n "${DISPLAY:-}" ]; then return 0; fi
    local num
    num=$(wine_private_display_number)
    export DISPLAY=":$num"
    if ! xdpyinfo_ok; then
        (
            flock 8
            xdpyinfo_ok && exit 0
            nohup Xvfb ":$num" -screen 0 "$(wine_screen_size)x24" -nolisten tcp >/dev/null 2>&1 &
            for _ in $(seq 50); do xdpyinfo_ok && break; sleep 0.1; done
        ) 8>"/tmp/.qinghe-xvfb-$num.lock"
    fi
}

wine_private_display_number() {
    echo "${QINGHE_XVFB_DISPLAY:-$((100 + $(printf '%s' "$QINGHE_ROOT" | cksum | cut -d' ' -f1) % 800 + $(wine_scaled_display_offset)))}"
}

# A scaled run gets a display of its own, as much larger as its scale, so that windows keep the
# room they have at 96 DPI.
wine_scaled_display_offset() {
    if [ -n "${QINGHE_WINE_DPI:-}" ] && [ "$QINGHE_WINE_DPI" != 96 ]; then
        echo "$QINGHE_WINE_DPI"
    else
        echo 0
    fi
}

wine_screen_size() {
    local dpi=${QINGHE_WINE_DPI:-96}
    echo "$((1280 * dpi / 96))x$((1024 * dpi / 96))"
}

# Stops the private Xvfb display of this checkout, if it runs.
wine_stop_private_display() {
    local num
    num=$(wine_private_display_number)
    pkill -f "^Xvfb :$num " 2>/dev/null || true
}

# The display's socket alone is not enough: an Xvfb that was killed leaves it behind, and every
# window would then fail. Its lock file names the server's process.
xdpyinfo_ok() {
    local num=${DISPLAY#:}
    [ -e "/tmp/.X11-unix/X$num" ] && [ -r "/tmp/.X$num-lock" ] &&
        kill -0 "$(tr -d ' ' <"/tmp/.X$num-lock")" 2>/dev/null
}
