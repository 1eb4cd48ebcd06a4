#!/usr/bin/env bash
# `make run`: starts the vendor service on loopback (when it is built) and the client under Wine,
# on $DISPLAY or, when there is none, on a private Xvfb display. A few seconds after the start it
# saves a screenshot and prints its path. With a real display the client then runs until it is
# closed; on Xvfb nobody can use it, so it is stopped after the screenshot.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
# The user's own prefix, which no test or benchmark uses.
export QINGHE_WINEPREFIX="${QINGHE_WINEPREFIX:-$root/build/wineprefix}"
source scripts/client-session.sh

client_session_begin
[ -n "$service_pid" ] && echo "vendor service: $service_address (log: $run_dir/service.log;" \
    "order report secret: $run_dir/service.secret)"
[ -n "$service_pid" ] && client_session_console_login
client_session_start_client "$run_dir/client.log"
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
