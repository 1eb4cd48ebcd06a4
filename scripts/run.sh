#!/usr/bin/env bash
# `make run`: starts the vendor service on loopback (when it is built) and the client under Wine,
# on $DISPLAY or, when there is none, on a private Xvfb display. A few seconds after the start it
# saves a screenshot and prints its path. With a real display the client then runs until it is
# closed; on Xvfb nobody can use it, so it is stopped after the screenshot.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
source scripts/wine-env.sh

headless=0
[ -z "${DISPLAY:-}" ] && headless=1
wine_prepare_prefix
wine_ensure_display

run_dir="$root/build/run"
mkdir -p "$run_dir"
service_pid=""
client_pid=""
cleanup() {
    [ -n "$client_pid" ] && kill "$client_pid" 2>/dev/null || true
    "$WINE_SERVER" -k 2>/dev/null || true
    [ -n "$service_pid" ] && kill "$service_pid" 2>/dev/null || true
    [ "$headless" -eq 1 ] && wine_stop_private_display
}
trap cleanup EXIT

service="$root/build/native/service/qinghe-service"
if [ -x "$service" ]; then
    port=$(sed -n 's/^QINGHE_SERVICE_PORT:STRING=//p' build/native/CMakeCache.txt)
    "$service" serve --db "$run_dir/service.db" --listen "127.0.0.1:${port:-17080}" \
        >>"$run_dir/service.log" 2>&1 &
    service_pid=$!
    echo "vendor service: http://127.0.0.1:${port:-17080} (log: $run_dir/service.log)"
fi

LC_ALL=$QINGHE_WINE_LOCALE LANG=$QINGHE_WINE_LOCALE "$WINE_LOADER" "$root/build/windows/app/qinghe.exe" \
    >>"$run_dir/client.log" 2>&1 &
client_pid=$!
sleep "${QINGHE_SCREENSHOT_DELAY:-6}"

shot="$run_dir/screenshot.png"
# ImageMagick reads the whole screen as it is composed (xwd shows shaped layered windows,
# such as the skinned message boxes, as black rectangles).
import -display "$DISPLAY" -window root "$shot"
echo "screenshot: $shot"

if [ "$headless" -eq 0 ]; then
    echo "青禾 is running on $DISPLAY; close its window to end."
    wait "$client_pid" || true
fi
