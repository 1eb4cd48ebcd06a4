#!/usr/bin/env bash
# The idle client's CPU: starts the vendor service and the client under Wine (as `make run` does),
# registers a member on a first start, rests the pointer on the main window's caption buttons,
# where the hover fades run, lets it settle and prints the CPU time the client and the Wine server
# used over 30 s, beside the goal. Prints; never fails on a figure.
# Needs the Windows build (build/windows/app/qinghe.exe).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
source scripts/client-session.sh

client="$root/build/windows/app/qinghe.exe"
if [ ! -f "$client" ]; then
    echo "idle CPU: skipped, $client is not built (make windows)"
    exit 0
fi
period=${QINGHE_IDLE_SECONDS:-30}
# The vendor service too, as `make run` starts it, so that a first start can register.
client_session_begin
client_session_start_client /dev/null

# The first visible window whose title matches, once it is on the screen.
find_window() {
    local found=""
    for _ in $(seq 150); do
        found=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -1 || true)
        [ -n "$found" ] && break
        sleep 0.2
    done
    echo "$found"
}
# The main window's title carries the member number; a first start shows the registration
# ("理性消费 享受生活") instead, which gets a number typed into its field and its button pressed.
window=$(find_window '会员号|理性消费')
if [ -n "$window" ] && ! xdotool getwindowname "$window" | grep -q '会员号'; then
    eval "$(xdotool getwindowgeometry --shell "$window")"
    xdotool mousemove --sync $((X + 245)) $((Y + 150)) click 1
    xdotool type --delay 30 12345678
    xdotool mousemove --sync $((X + 407)) $((Y + 222)) click 1
    window=$(find_window '会员号')
fi
if [ -z "$window" ]; then
    echo "idle CPU: the client's main window did not come up"
    exit 1
fi
eval "$(xdotool getwindowgeometry --shell "$window")"
# On the caption buttons at the top right (the close button is the last, 40 pixels wide).
xdotool mousemove --sync $((X + WIDTH - 60)) $((Y + 12))
sleep 3  # let the start and the fade-in settle before measuring

# utime + stime of a process, in clock ticks.
ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat" 2>/dev/null || echo 0; }
# This prefix's own Wine server: it works in /tmp/.wine-UID/server-DEV-INODE of the prefix.
server_dir="server-$(stat -c '%D' "$WINEPREFIX")-$(printf '%x' "$(stat -c '%i' "$WINEPREFIX")")"
server_pid=""
for candidate in $(pgrep -f wineserver || true); do
    case "$(readlink "/proc/$candidate/cwd" 2>/dev/null)" in
    */"$server_dir") server_pid=$candidate ;;
    esac
done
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
