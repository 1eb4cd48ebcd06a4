#!/usr/bin/env bash
# The idle client's CPU: starts the client under Wine (as `make run` does), rests the pointer on
# its caption buttons, where the hover fades run, lets it settle and prints the CPU time the
# client and the Wine server used over 30 s, beside the goal. Prints; never fails on a figure.
# Needs the Windows build (build/windows/app/qinghe.exe).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
source scripts/wine-env.sh

client="$root/build/windows/app/qinghe.exe"
if [ ! -f "$client" ]; then
    echo "idle CPU: skipped, $client is not built (make windows)"
    exit 0
fi
period=${QINGHE_IDLE_SECONDS:-30}
headless=0
[ -z "${DISPLAY:-}" ] && headless=1
wine_prepare_prefix
wine_ensure_display

client_pid=""
cleanup() {
    [ -n "$client_pid" ] && kill "$client_pid" 2>/dev/null || true
    "$WINE_SERVER" -k 2>/dev/null || true
    [ "$headless" -eq 1 ] && wine_stop_private_display
}
trap cleanup EXIT

"$WINE_LOADER" "$client" >/dev/null 2>&1 &
client_pid=$!

# The client's first window with the program's title, once it is on the screen.
window=""
for _ in $(seq 100); do
    window=$(xdotool search --onlyvisible --name '青禾' 2>/dev/null | head -1 || true)
    [ -n "$window" ] && break
    sleep 0.2
done
if [ -z "$window" ]; then
    echo "idle CPU: the client's window did not come up"
    exit 1
fi
eval "$(xdotool getwindowgeometry --shell "$window")"
# On the caption buttons at the top right (the close button is the last, 40 pixels wide).
xdotool mousemove --sync $((X + WIDTH - 60)) $((Y + 12))
sleep 3  # let the start and the fade-in settle before measuring

# utime + stime of a process, in clock ticks.
ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat" 2>/dev/null || echo 0; }
server_pid=$(pgrep -n -f "^$WINE_SERVER" || true)
client_start=$(ticks "$client_pid")
server_start=$([ -n "$server_pid" ] && ticks "$server_pid" || echo 0)
sleep "$period"
client_used=$(( $(ticks "$client_pid") - client_start ))
server_used=$(( $([ -n "$server_pid" ] && ticks "$server_pid" || echo 0) - server_start ))
hz=$(getconf CLK_TCK)
percent() { awk -v t="$1" -v hz="$hz" -v s="$period" 'BEGIN { printf "%.2f", 100 * t / hz / s }'; }
printf '%-34s %8s   %s\n' "idle, pointer on the caption" "CPU" "goal"
printf '%-34s %7s%%   < 0.5 %%\n' "client (qinghe.exe)" "$(percent "$client_used")"
printf '%-34s %7s%%\n' "Wine server" "$(percent "$server_used")"
