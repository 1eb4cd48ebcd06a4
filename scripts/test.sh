#!/usr/bin/env bash
# Runs every test: the native suite, then the Windows suite under Wine (on $DISPLAY, or on a
# private Xvfb display when there is none). Fails when either fails.
set -uo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
source scripts/wine-env.sh
started_display=0
[ -z "${DISPLAY:-}" ] && started_display=1
wine_prepare_prefix
wine_ensure_display
# A run at another display scale needs a screen as much larger as its scale, so each Wine run picks
# its own private display by its scale (wine-exec starts it) instead of inheriting this one.
[ "$started_display" -eq 1 ] && unset DISPLAY

status=0
ctest --preset native || status=1
ctest --preset windows || status=1
"$WINE_SERVER" -k 2>/dev/null || true
if [ "$started_display" -eq 1 ]; then
    for dpi in 96 144 192; do QINGHE_WINE_DPI=$dpi wine_stop_private_display; done
fi
exit $status
